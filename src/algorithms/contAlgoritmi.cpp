#include "contAlgoritmi.h"

contAlgoritmi::contAlgoritmi(QWidget* parent) : QWidget(parent) {}

contAlgoritmi::~contAlgoritmi() = default;

void contAlgoritmi::RefreshData() {}
