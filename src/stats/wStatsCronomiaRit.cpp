#include "wStatsCronomiaRit.h"

wStatsCronomiaRit::wStatsCronomiaRit(QWidget* parent) : QDialog(parent) { setWindowTitle("Cronomia Ritardi"); }

wStatsCronomiaRit::~wStatsCronomiaRit() = default;
