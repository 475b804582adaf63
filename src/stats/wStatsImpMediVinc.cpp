#include "wStatsImpMediVinc.h"

wStatsImpMediVinc::wStatsImpMediVinc(QWidget* parent) : QDialog(parent) { setWindowTitle("Importi Medi per Vincita"); }

wStatsImpMediVinc::~wStatsImpMediVinc() = default;
