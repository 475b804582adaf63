#include "wStatsFreqTerni.h"

wStatsFreqTerni::wStatsFreqTerni(QWidget* parent) : QDialog(parent) { setWindowTitle("Frequenza Terni"); }

wStatsFreqTerni::~wStatsFreqTerni() = default;
