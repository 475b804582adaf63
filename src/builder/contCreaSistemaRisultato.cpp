// The builder page's result grid and saving.
//
// grdSistema is a GrigliaRidotto (RidottoModel.h): "Visualizza sistema
// elaborato" gives it a copy of the reduced system, whose rows it computes as
// it paints them; its marks read the page's condition state at every paint.
// "Salva sistema" stores the system with every setting of the page and all
// its columns in one transaction (SistemaSalvato.h) under the name confirmed
// in wNomeSistema, then the saved-systems page reloads its list on it.
// Both commands work only on a complete system: after a stopped, refused or
// empty run, or while a run goes on, they are disabled, and reached all the
// same (a push from code) they say why and do nothing.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>

#include "Numbers90.h"
#include "RidottoModel.h"
#include "SistemaSalvato.h"
#include "contCheckBox.h"
#include "contCreaSistema.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wNomeSistema.h"

namespace {

GrigliaRidotto* Griglia(QTableView* v) { return static_cast<GrigliaRidotto*>(v); }

// A sum field is read with the locale's separators (the other fields with a
// point): its number truncated, 0 when it holds none.
qint64 ValLocale(const QString& testo) {
  const QLocale loc;
  QString t = testo;
  t.remove(loc.groupSeparator());
  t.replace(loc.decimalPoint(), QStringLiteral("."));
  return mFunz::Val(t);
}

// Why the page has no complete system to show or save; empty when it has one.
QString MotivoSenzaSistema(const contCreaSistema& p) {
  if (p.ElaborazioneInCorso())
    return QStringLiteral("È in corso un'elaborazione: attendi che finisca o fermala.");
  if (p.SistemaDisponibile()) return {};
  const engine::Esito esito = p.oMotore.EsitoElaborazione();
  switch (esito.stato) {
    case engine::StatoEsito::Fermato:
      return QStringLiteral(
          "L'ultima elaborazione è stata fermata prima della fine: il sistema non è completo. "
          "Premi \"Elabora sistema\" per generarlo di nuovo.");
    case engine::StatoEsito::Vuoto:
      return QStringLiteral("L'ultima elaborazione non ha prodotto colonne: nessuna combinazione rispetta le condizioni.");
    case engine::StatoEsito::Rifiutato:
      return esito.sSpiegazione.isEmpty() ? QStringLiteral("L'ultima elaborazione non è stata eseguita.")
                                          : esito.sSpiegazione;
    case engine::StatoEsito::Completato:
      break;
  }
  return QStringLiteral("Non c'è un sistema elaborato con colonne: scegli i numeri e premi \"Elabora sistema\".");
}

// True when there is a complete system; otherwise tells the user why not.
bool SistemaPronto(const contCreaSistema& p, const QString& titolo, const QString& messaggio) {
  const QString motivo = MotivoSenzaSistema(p);
  if (motivo.isEmpty()) return true;
  mFunz::ShowDialog(titolo, messaggio, motivo, false);
  return false;
}

// The page's settings as they stand now.
salvataggio::ImpostazioniSistema ImpostazioniDaiControlli(const contCreaSistema& p) {
  using mFunz::Val;
  salvataggio::ImpostazioniSistema imp;
  imp.numeriSelezionati = p.oNumeri->GetNumeriSelezionati();
  imp.idxGaranzia = p.cboRiduzione->currentIndex();
  imp.somme = p.chkSomme->Value();
  imp.sommaMin = ValLocale(p.txtSommaMin->text());
  imp.sommaMax = ValLocale(p.txtSommaMax->text());
  imp.pariDispari = p.chkPariDispari->Value();
  const contCheckBox* split[7] = {p.chkPariDisp06, p.chkPariDisp15, p.chkPariDisp24, p.chkPariDisp33,
                                  p.chkPariDisp42, p.chkPariDisp51, p.chkPariDisp60};
  for (size_t i = 0; i < 7; ++i) imp.pariDisp[i] = split[i]->Value();
  imp.distanzaMin = p.chkDistanzaMin->Value();
  imp.distanzaMinVal = p.sldDistanzaMin->value();
  imp.distanzaMax = p.chkDistanzaMax->Value();
  imp.distanzaMaxVal = p.sldDistanzaMax->value();
  const auto intervalli = p.CampiIntervalli();
  for (size_t i = 0; i < intervalli.size(); ++i)
    imp.intervalli[i] = {intervalli[i].box->Value(), Val(intervalli[i].minimo->text()),
                         Val(intervalli[i].massimo->text())};
  imp.gemelli = p.chkGemelli->Value();
  imp.gemelliMin = Val(p.txtGemelliMin->text());
  imp.gemelliMax = Val(p.txtGemelliMax->text());
  imp.fissa1 = p.chkFissa1->Value();
  imp.fissa1Num = Val(p.txtFissa1->text());
  imp.fissa2 = p.chkFissa2->Value();
  imp.fissa2Num = Val(p.txtFissa2->text());
  imp.gruppi[0] = {p.chkGrpNum1->Value(), p.GrpNum1Min, p.GrpNum1Max, p.GrpNums1};
  imp.gruppi[1] = {p.chkGrpNum2->Value(), p.GrpNum2Min, p.GrpNum2Max, p.GrpNums2};
  imp.gruppi[2] = {p.chkGrpNum3->Value(), p.GrpNum3Min, p.GrpNum3Max, p.GrpNums3};
  return imp;
}

// What the result grid paints with: the page's colours and its current marks.
StatoPitturaRisultato StatoGriglia(const contCreaSistema& p) {
  StatoPitturaRisultato s;
  s.ColorCellDivider = p.ColorCellDivider;
  s.ColorRowBack = p.ColorRowBack;
  s.ColorRowBackAlt = p.ColorRowBackAlt;
  s.ColorRowBackSel = p.ColorRowBackSel;
  s.ColorCellText = p.ColorCellText;
  s.ColorCellTextSel = p.ColorCellTextSel;
  s.ColorSchedBack = p.ColorSchedBack;
  s.ColorSchedBackAlt = p.ColorSchedBackAlt;
  s.ColorSchedBackSel = p.ColorSchedBackSel;
  s.ColorTextPos = p.ColorTextPos;
  s.ColorTextPosSel = p.ColorTextPosSel;
  s.ColorRisBack = p.ColorRisBack;
  s.ColorRisBackAlt = p.ColorRisBackAlt;
  s.ColorRisBackSel = p.ColorRisBackSel;
  s.bGemelli = p.bGemelli;
  s.bGrpNum = {p.bGrpNum1, p.bGrpNum2, p.bGrpNum3};
  s.GrpNums = {p.GrpNums1, p.GrpNums2, p.GrpNums3};
  s.ColoreGruppo = {p.chkGrpNum1->ColorCheck, p.chkGrpNum2->ColorCheck, p.chkGrpNum3->ColorCheck};
  s.bUsaFissa = {p.bUsaFissa1, p.bUsaFissa2};
  s.Fissa = {mFunz::Val(p.txtFissa1->text()), mFunz::Val(p.txtFissa2->text())};
  return s;
}

}  // namespace

void contCreaSistema::CreaGrigliaRisultato() {
  auto* griglia = new GrigliaRidotto(this);
  grdSistema = griglia;
  grdSistema->setObjectName(QStringLiteral("grdSistema"));
  grdSistema->setGeometry(935, 330, 320, 344);
  griglia->Stato = [this] { return StatoGriglia(*this); };
  grdSistema_Open();
}

void contCreaSistema::grdSistema_Open() { RimuoviRigheRisultato(); }

void contCreaSistema::RimuoviRigheRisultato() { Griglia(grdSistema)->Modello()->Svuota(); }

void contCreaSistema::RichiediRidisegnoRisultato() { grdSistema->viewport()->update(); }

bool contCreaSistema::grdSistema_CellBackgroundPaint(QPainter& g, const QSize& cella, qint64 riga, qint64 colonna) {
  return Griglia(grdSistema)->CellBackgroundPaint(g, cella, riga, static_cast<int>(colonna));
}

bool contCreaSistema::grdSistema_CellTextPaint(QPainter& g, qint64 riga, qint64 colonna) {
  return Griglia(grdSistema)->CellTextPaint(g, riga, static_cast<int>(colonna));
}

bool contCreaSistema::grdSistema_SortColumn(qint64 colonna) {
  return GrigliaRidotto::SortColumn(static_cast<int>(colonna));
}

void contCreaSistema::VisualizzaRidotto() {
  RimuoviRigheRisultato();
  if (!SistemaPronto(*this, QStringLiteral("Visualizza sistema elaborato"),
                     QStringLiteral("Nessun sistema da visualizzare")))
    return;
  Griglia(grdSistema)->Modello()->Imposta(Ridotte());
}

void contCreaSistema::SalvaSistema() {
  const QString titolo = QStringLiteral("Salva sistema");
  if (!SistemaPronto(*this, titolo, QStringLiteral("Nessun sistema da salvare"))) return;

  SS01_SISTEMI record =
      salvataggio::RecordSistema(ImpostazioniDaiControlli(*this), Ridotte().Count(), QDate::currentDate());
  QWidget* proprietario = ParentWindow ? static_cast<QWidget*>(ParentWindow) : window();
  bool attesa = false;
  const auto chiediNome = [&](const QString& proposto) -> std::optional<QString> {
    wNomeSistema dlg;
    dlg.txtNome->setText(proposto);
    dlg.bDaSalvare = false;
    dlg.ShowModalWithin(proprietario);
    if (!dlg.bDaSalvare) return std::nullopt;
    // A large system takes a moment to write.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    attesa = true;
    return dlg.NomeSistema;
  };
  const salvataggio::Esito esito = salvataggio::Salva(record, Ridotte(), chiediNome);
  if (attesa) QApplication::restoreOverrideCursor();

  switch (esito.stato) {
    case salvataggio::Esito::Annullato:
      return;
    case salvataggio::Esito::NonSalvato:
      mFunz::ShowDialog(titolo, QStringLiteral("Sistema non salvato"), esito.messaggio, false);
      return;
    case salvataggio::Esito::Salvato:
      break;
  }
  // The saved-systems page reloads its list with the new system selected.
  wMain* principale = ParentWindow ? ParentWindow : (wMain::HasInstance() ? wMain::Instance() : nullptr);
  if (principale && principale->cntSistSalvati) principale->cntSistSalvati->RefreshData(esito.id);
}

void contCreaSistema::cmdVisualRidotto_Action() { VisualizzaRidotto(); }

void contCreaSistema::cmdSalvaSistema_Action() {
  // Reached while disabled: say why before touching the fixed numbers.
  if (!SistemaPronto(*this, QStringLiteral("Salva sistema"), QStringLiteral("Nessun sistema da salvare"))) return;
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
