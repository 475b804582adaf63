#include "wStatsAndamentoRitardi.h"

wStatsAndamentoRitardi::wStatsAndamentoRitardi(QWidget* parent) : QDialog(parent) { setWindowTitle("Andamento dei ritardi per numero"); }

wStatsAndamentoRitardi::~wStatsAndamentoRitardi() = default;
