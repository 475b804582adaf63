#include "wStatsAndamentoNumeri.h"

wStatsAndamentoNumeri::wStatsAndamentoNumeri(QWidget* parent) : QDialog(parent) { setWindowTitle("Andamento dei numeri nel tempo"); }

wStatsAndamentoNumeri::~wStatsAndamentoNumeri() = default;
