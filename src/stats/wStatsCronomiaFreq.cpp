#include "wStatsCronomiaFreq.h"

wStatsCronomiaFreq::wStatsCronomiaFreq(QWidget* parent) : QDialog(parent) { setWindowTitle("Cronomia Frequenze"); }

wStatsCronomiaFreq::~wStatsCronomiaFreq() = default;
