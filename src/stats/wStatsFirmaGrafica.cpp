#include "wStatsFirmaGrafica.h"

wStatsFirmaGrafica::wStatsFirmaGrafica(QWidget* parent) : QDialog(parent) { setWindowTitle("Firma Grafica estrazioni"); }

wStatsFirmaGrafica::~wStatsFirmaGrafica() = default;
