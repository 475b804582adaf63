#include "contStorico.h"

contStorico::contStorico(QWidget* parent) : QWidget(parent) {}

contStorico::~contStorico() = default;

void contStorico::RefreshData() { emit AfterRefreshData(); }
void contStorico::RefreshRitardatari() {}
void contStorico::RefreshFrequenti() {}
qint64 contStorico::GetPosRitardo(qint64) const { return 0; }
qint64 contStorico::GetPosFrequenza(qint64) const { return 0; }
