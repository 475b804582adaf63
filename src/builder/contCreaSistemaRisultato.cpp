// The builder page's result grid and saving. The grid is in place, with the
// page's reduced system reachable through Ridotte(); showing the columns in it
// and saving the system come with the result view.
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>

#include "contCreaSistema.h"

void contCreaSistema::CreaGrigliaRisultato() {
  grdSistema = new QTableView(this);
  grdSistema->setObjectName(QStringLiteral("grdSistema"));
  QFont f = grdSistema->font();
  f.setPixelSize(13);
  grdSistema->setFont(f);
  grdSistema->setSelectionMode(QAbstractItemView::SingleSelection);
  grdSistema->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdSistema->setSortingEnabled(false);
  grdSistema->setDragEnabled(false);
  grdSistema->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grdSistema->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grdSistema->verticalHeader()->setVisible(false);
  grdSistema->verticalHeader()->setDefaultSectionSize(24);
  grdSistema->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grdSistema->horizontalHeader()->setSectionsMovable(false);
  grdSistema->setGeometry(935, 330, 320, 344);
}

void contCreaSistema::RimuoviRigheRisultato() {}

void contCreaSistema::RichiediRidisegnoRisultato() { grdSistema->viewport()->update(); }

void contCreaSistema::VisualizzaRidotto() {}

void contCreaSistema::SalvaSistema() {}

void contCreaSistema::cmdVisualRidotto_Action() { VisualizzaRidotto(); }

void contCreaSistema::cmdSalvaSistema_Action() {
  ControllaNumeriFissi();
  SalvaSistema();
}

qint64 contCreaSistema::CaricaRidotte(const QList<ClsColonna>& colonne) {
  // The worker owns the engine while a run goes on.
  if (bInCorso_) return -1;
  const qint64 scartate = oMotore.CaricaRidotte(colonne);
  lblColRidottoNum->setText(QLocale(QLocale::Italian, QLocale::Italy).toString(oMotore.Ridotte().Count()));
  AbilitaComandiRisultato();
  return scartate;
}
