#include "wStatsFreqGemelli.h"

wStatsFreqGemelli::wStatsFreqGemelli(QWidget* parent) : QDialog(parent) { setWindowTitle("Frequenza Gemelli"); }

wStatsFreqGemelli::~wStatsFreqGemelli() = default;
