#include "contImpStampante.h"

#include <QLineEdit>

contImpStampante::contImpStampante(QWidget* parent) : QWidget(parent) {
  txtZoomX = new QLineEdit(this);
  txtZoomX->setObjectName("txtZoomX");
}

contImpStampante::~contImpStampante() = default;

void contImpStampante::RefreshColor() {}
void contImpStampante::LoadSettings() {}
