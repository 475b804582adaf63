// The draw replay and the system-win simulation of the download window. The
// controls are on the form (wSync.cpp); their handlers come with the replay.
#include <QComboBox>
#include <QPainter>

#include "CustButton.h"
#include "wSync.h"

void wSync::picReal_Paint(QPainter& /*g*/) {}

void wSync::cmdSimulaEstrazione_Action() {}

void wSync::tmrSimulaEstraz_Action() {}

void wSync::cmdSimulaSistema_Action() {}

void wSync::tmrSimulaVerSist_Action() {}

void wSync::cboSistemi_Open() {}

void wSync::cmdPausaEstraz_Action() {}

void wSync::cmdPausaVerSist_Action() {}

void wSync::SimulaEstrazioneReale() {}

void wSync::SimulaVerificaSistema() {}

void wSync::CaricaColonneSistema() {}

void wSync::AbilitaPulsantiEstrazione(bool b) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSimulaEstrazione, cmdSimulaSistema, cmdPausaVerSist, cboSistemi,
                                                    cmdSync, cmdFerma, cmdClose})
    w->setEnabled(b);
}

void wSync::AbilitaPulsantiVerSist(bool b) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSimulaEstrazione, cmdPausaEstraz, cmdSimulaSistema, cboSistemi,
                                                    cmdSync, cmdFerma, cmdClose})
    w->setEnabled(b);
}
