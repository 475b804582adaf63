#include "wStatsPronNumSpia.h"

wStatsPronNumSpia::wStatsPronNumSpia(QWidget* parent) : QDialog(parent) { setWindowTitle("Pronostico numeri Spia e Simpatici"); }

wStatsPronNumSpia::~wStatsPronNumSpia() = default;
