#include "contCreaSistema.h"

#include <QComboBox>
#include <QLabel>

#include "CustButton.h"
#include "Numbers90.h"

contCreaSistema::contCreaSistema(QWidget* parent) : QWidget(parent) {
  oNumeri = new Numbers90(this);
  oNumeri->setObjectName("oNumeri");
  oNumeri->setGeometry(5, 5, 384, 352);
  lblNumSel = new QLabel("Numeri selezionati: 0", this);
  lblNumSel->setObjectName("lblNumSel");
  lblNumDesel = new QLabel("Numeri liberi: 90", this);
  lblNumDesel->setObjectName("lblNumDesel");
  lblNumDis = new QLabel("Numeri disabilitati: 0", this);
  lblNumDis->setObjectName("lblNumDis");
  cmdAzzeraCondizioni = new CustButton(this);
  cmdAzzeraCondizioni->setObjectName("cmdAzzeraCondizioni");
  connect(cmdAzzeraCondizioni, &CustButton::Action, this, &contCreaSistema::cmdAzzeraCondizioni_Action);
  cboAlgoritmi = new QComboBox(this);
  cboAlgoritmi->setObjectName("cboAlgoritmi");
  cboRiduzione = new QComboBox(this);
  cboRiduzione->setObjectName("cboRiduzione");
}

contCreaSistema::~contCreaSistema() = default;

bool contCreaSistema::ElaborazioneInCorso() const { return false; }

void contCreaSistema::AggiornaLabel() {
  oNumeri->GetNumeriStats();
  lblNumSel->setText("Numeri selezionati: " + QString::number(oNumeri->TotNumSelezionati));
  lblNumDesel->setText("Numeri liberi: " + QString::number(oNumeri->TotNumNonSelezionati));
  lblNumDis->setText("Numeri disabilitati: " + QString::number(oNumeri->TotNumDisabilitati));
}

void contCreaSistema::AzzeraCondizioni() {}

void contCreaSistema::cmdAzzeraCondizioni_Action() {
  bSistemaDaRiElaborare = true;
  AzzeraCondizioni();
}
