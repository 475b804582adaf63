#include "wStatsPronNumRit.h"

wStatsPronNumRit::wStatsPronNumRit(QWidget* parent) : QDialog(parent) { setWindowTitle("Pronostico numeri in base ai ritardi"); }

wStatsPronNumRit::~wStatsPronNumRit() = default;
