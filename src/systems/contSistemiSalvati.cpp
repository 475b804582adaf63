#include "contSistemiSalvati.h"

#include <QComboBox>
#include <QLineEdit>

contSistemiSalvati::contSistemiSalvati(QWidget* parent) : QWidget(parent) {
  cboAnno = new QComboBox(this);
  cboAnno->setObjectName("cboAnno");
  cboConcorso = new QComboBox(this);
  cboConcorso->setObjectName("cboConcorso");
  QLineEdit** fields[] = {&txtNum1, &txtNum2, &txtNum3, &txtNum4, &txtNum5, &txtNum6, &txtNumJ, &txtNumSS};
  for (QLineEdit** f : fields) *f = new QLineEdit(this);
}

contSistemiSalvati::~contSistemiSalvati() = default;

void contSistemiSalvati::RefreshData(qint64) { emit AfterRefreshData(); }
