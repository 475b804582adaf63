#include "wStatsFreqAmbi.h"

wStatsFreqAmbi::wStatsFreqAmbi(QWidget* parent) : QDialog(parent) { setWindowTitle("Frequenza Ambi"); }

wStatsFreqAmbi::~wStatsFreqAmbi() = default;
