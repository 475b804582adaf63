// The draw replay and the system-win simulation of the download window: thin
// adapters over the simulator's model (simulation/Simulazione.h). The model
// keeps each replay's counter, values and announcements; the two 100 ms timers
// tick it, the canvas paints its frames and the speech queue says what it
// announces, its engine on a thread of its own, so the window never waits for
// it. A replay runs only on a stored draw: with none, the window says
// so and nothing starts.
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QVariantMap>

#include "CustButton.h"
#include "Log.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "simulation/PitturaSimulazione.h"
#include "simulation/VoceQt.h"
#include "wSync.h"

namespace {

void NessunaEstrazione(const QString& titolo) {
  mFunz::ShowDialog(titolo, QStringLiteral("Nessuna estrazione in archivio."),
                    QStringLiteral("Aggiorna le estrazioni, poi riprova."), false);
}

}  // namespace

void wSync::picReal_Paint(QPainter& g) {
  const simulazione::Replay& r = iTipoSimulazione == simulazione::Replay::VerificaSistema ? simSistema : simEstrazione;
  simulazione::DisegnaReplay(g, picReal->size(), BackColor, static_cast<int>(iTipoSimulazione), r.Fotogramma());
}

void wSync::MostraReplay(qint64 tipo) {
  iTipoSimulazione = tipo;
  lstInfo->hide();
  lblLog->hide();
  picReal->setEnabled(true);
  picReal->show();
  picReal->update();
}

void wSync::PreparaVoce() {
  if (!voce) voce = simulazione::CreaVoce();
  voce->Prepara();
}

void wSync::Annuncia(const QStringList& testi) {
  if (testi.isEmpty()) return;
  if (!voce) voce = simulazione::CreaVoce();
  for (const QString& t : testi) voce->Annuncia(t);
}

// ---- draw replay ---------------------------------------------------------------------------

void wSync::cmdSimulaEstrazione_Action() { SimulaEstrazioneReale(); }

bool wSync::SimulaEstrazioneReale() {
  const std::optional<simulazione::DatiEstrazione> e = simulazione::UltimaEstrazione();
  if (!e) {
    NessunaEstrazione(QStringLiteral("Simula estrazione reale"));
    return false;
  }
  LastEstrazione = *e;
  simEstrazione.Avvia(simulazione::ValoriEstrazione(*e));
  PreparaVoce();
  MostraReplay(simulazione::Replay::Estrazione);
  tmrSimulaEstraz->start();
  AbilitaPulsantiEstrazione(false);
  return true;
}

void wSync::tmrSimulaEstraz_Action() {
  const simulazione::Replay::Passo p = simEstrazione.Tick();
  Annuncia(p.DaDire);
  picReal->update();
  if (!simEstrazione.InCorso()) {
    tmrSimulaEstraz->stop();
    AbilitaPulsantiEstrazione(true);
  }
}

void wSync::cmdPausaEstraz_Action() {
  if (!simEstrazione.PausaRiprendi()) return;  // never started, or ended
  if (simEstrazione.InCorso()) {
    MostraReplay(simulazione::Replay::Estrazione);
    tmrSimulaEstraz->start();
    AbilitaPulsantiEstrazione(false);
  } else {
    tmrSimulaEstraz->stop();
    AbilitaPulsantiEstrazione(true);
  }
}

// ---- system-win replay ---------------------------------------------------------------------

void wSync::cboSistemi_Open() {
  cboSistemi->clear();
  cmdPausaVerSist->setEnabled(false);
  cmdSimulaSistema->setEnabled(false);
  const std::optional<RecordSet> rs = userDB::GetRs_SS01(3000);
  if (!rs || rs->RecordCount() == 0) return;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    QVariantMap tag;
    for (int c = 0; c < rs->FieldCount(); ++c) tag.insert(rs->ColumnName(c), rs->Field(r, c).Value());
    cboSistemi->addItem(simulazione::TestoSistema(*rs, r), tag);
  }
  cboSistemi->setCurrentIndex(0);
  cmdPausaVerSist->setEnabled(true);
  cmdSimulaSistema->setEnabled(true);
}

void wSync::cmdSimulaSistema_Action() {
  if (cboSistemi->currentIndex() < 0) return;
  const QVariantMap tag = cboSistemi->currentData().toMap();
  if (!tag.contains(QStringLiteral("SS01_ID"))) return;
  const std::optional<simulazione::DatiEstrazione> e = simulazione::UltimaEstrazione();
  if (!e) {
    NessunaEstrazione(QStringLiteral("Simula vincite sistema"));
    return;
  }
  LastEstrazione = *e;
  CaricaColonneSistema(tag.value(QStringLiteral("SS01_ID")).toLongLong());
  SimulaVerificaSistema();
}

void wSync::CaricaColonneSistema(qint64 id) {
  Ridotte.clear();
  for (const ClsColonna& c : userDB::CaricaColonne(id)) Ridotte.append(c);
}

void wSync::SimulaVerificaSistema() {
  const QString numeri = cboSistemi->currentData().toMap().value(QStringLiteral("SS01_NUMERI")).toString();
  LastVincite = simulazione::ContaVincite(LastEstrazione, numeri, std::vector<ClsColonna>(Ridotte.begin(), Ridotte.end()));
  simSistema.Avvia(simulazione::ValoriVincite(LastVincite));
  PreparaVoce();
  MostraReplay(simulazione::Replay::VerificaSistema);
  tmrSimulaVerSist->start();
  AbilitaPulsantiVerSist(false);
}

void wSync::tmrSimulaVerSist_Action() {
  const simulazione::Replay::Passo p = simSistema.Tick();
  Annuncia(p.DaDire);
  picReal->update();
  if (!simSistema.InCorso()) {
    tmrSimulaVerSist->stop();
    AbilitaPulsantiVerSist(true);
  }
}

void wSync::cmdPausaVerSist_Action() {
  if (!simSistema.PausaRiprendi()) return;  // never started, or ended
  if (simSistema.InCorso()) {
    MostraReplay(simulazione::Replay::VerificaSistema);
    tmrSimulaVerSist->start();
    AbilitaPulsantiVerSist(false);
  } else {
    tmrSimulaVerSist->stop();
    AbilitaPulsantiVerSist(true);
  }
}

// ---- buttons around a replay -------------------------------------------------------------------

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
