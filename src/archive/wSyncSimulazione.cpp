// The draw replay and the system-win simulation of the download window: thin
// adapters over the simulator's model (simulation/Simulazione.h). The model
// keeps each replay's counter, values and announcements; the two 100 ms timers
// tick it, the canvas paints its frames and the speech queue says what it
// announces, its engine in a process of its own, so the window never waits
// for it. A replay runs only on a stored draw: with none, the window says so
// and nothing starts.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QVariantMap>

#include "CustButton.h"
#include "Log.h"
#include "Motivi.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "simulation/PitturaSimulazione.h"
#include "simulation/VoceProcesso.h"
#include "wMain.h"
#include "wSync.h"

namespace {

const QString kTitoloSistema = QStringLiteral("Simula vincite sistema");
// How long a worker's reading of a system waits for another connection's lock
// (a save being committed holds the file for a moment).
constexpr int kAttesaLetturaMs = 2000;

// No newest draw read from the archive: none there, or the archive held.
void NessunaEstrazione(const QString& titolo) {
  if (mDB::Occupato()) {
    mFunz::ShowDialog(titolo, QStringLiteral("Simulazione non avviata."),
                      QStringLiteral("L'ultima estrazione non è stata letta perché ") + mDB::MotivoOccupato() +
                          QStringLiteral("."),
                      false);
    return;
  }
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
  lblVoce->setVisible(senzaVoce_);
  picReal->setEnabled(true);
  picReal->show();
  picReal->update();
}

QString wSync::kSenzaVoce() {
  return QStringLiteral("Sintesi vocale non disponibile: la simulazione prosegue senza voce.");
}

simulazione::Voce& wSync::VoceFinestra() {
  if (!voce) {
    voce = simulazione::CreaVoce();
    voce->SenzaVoce = [this](bool silenziosa) { VoceSilenziosa(silenziosa); };
  }
  return *voce;
}

void wSync::VoceSilenziosa(bool silenziosa) {
  if (silenziosa == senzaVoce_) return;
  senzaVoce_ = silenziosa;
  // Said where the player looks during a replay, and kept in the log list.
  lblVoce->setVisible(silenziosa && lstInfo->isHidden() && !picReal->isHidden());
  if (silenziosa) AddLogInfo(kSenzaVoce());
}

void wSync::PreparaVoce() { VoceFinestra().Prepara(); }

void wSync::Annuncia(const QStringList& testi) {
  for (const QString& t : testi) VoceFinestra().Annuncia(t);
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
  // A user database the start found held is opened now if it is free (the
  // list follows SQLite's check of the file when that takes a moment).
  userDB::ConDatabaseAperto(this, [this] { RiempiSistemi(); });
}

void wSync::RiempiSistemi() {
  // While the file's opening waits (another program held it at the start),
  // there is nothing to read yet: said as a failed reading is.
  const bool inAttesa = !userDB::Resolve().IsConnected() && userDB::InAttesa();
  const std::optional<RecordSet> rs = inAttesa ? std::nullopt : userDB::GetRs_SS01(3000);
  if (!rs) {
    // Said where the player looks, not left as an empty list with no reason.
    // (No row reads as none too: only a failed reading is said.)
    if (!userDB::UltimaLetturaFallita() && !userDB::InAttesa()) return;
    const bool tenuto = userDB::Occupato();
    // Held, the list is read once the file is free (looked at off the
    // window's thread); said once.
    if (tenuto && !sistemiInAttesa_) {
      sistemiInAttesa_ = true;
      userDB::QuandoLibero(this, [this] {
        sistemiInAttesa_ = false;
        // A user database the start found held is opened first.
        userDB::ConDatabaseAperto(this, [this] { RiempiSistemi(); });
      });
    }
    if (elencoNonLetto_ && tenuto) return;
    elencoNonLetto_ = true;
    // Held, nothing is left for the player to do: the list comes by itself.
    AddLogInfo(QStringLiteral("Elenco dei sistemi salvati non letto: ") +
               (tenuto ? userDB::ChiTieneIlFile() + QStringLiteral(". L'elenco sarà letto appena il file è libero.")
                       : userDB::Motivo() + QStringLiteral(".")));
    return;
  }
  if (std::exchange(elencoNonLetto_, false)) AddLogInfo(QStringLiteral("Elenco dei sistemi salvati letto."));
  if (rs->RecordCount() == 0) return;
  cboSistemi->clear();
  for (int r = 0; r < rs->RecordCount(); ++r) {
    QVariantMap tag;
    for (int c = 0; c < rs->FieldCount(); ++c) tag.insert(rs->ColumnName(c), rs->Field(r, c).Value());
    cboSistemi->addItem(simulazione::TestoSistema(*rs, r), tag);
  }
  cboSistemi->setCurrentIndex(0);
  // Its commands as the window stands: not while a replay, a reading or an
  // update goes on (their ends enable them).
  const bool libero = !tmrSimulaEstraz->isActive() && !tmrSimulaVerSist->isActive() && !letturaSistema_ &&
                      !AggiornamentoInCorso();
  cmdPausaVerSist->setEnabled(libero);
  cmdSimulaSistema->setEnabled(libero);
}

bool wSync::SistemiInAttesa() const { return sistemiInAttesa_; }

void wSync::cmdSimulaSistema_Action() {
  if (cboSistemi->currentIndex() < 0 || letturaSistema_) return;
  const QVariantMap tag = cboSistemi->currentData().toMap();
  if (!tag.contains(QStringLiteral("SS01_ID"))) return;
  const std::optional<simulazione::DatiEstrazione> e = simulazione::UltimaEstrazione();
  if (!e) {
    NessunaEstrazione(kTitoloSistema);
    return;
  }
  LastEstrazione = *e;
  const qint64 id = tag.value(QStringLiteral("SS01_ID")).toLongLong();
  const qint64 previste = tag.value(QStringLiteral("SS01_TOT_COLONNE")).toLongLong();
  const QString numeri = tag.value(QStringLiteral("SS01_NUMERI")).toString();
  const DbSQLite& db = userDB::Resolve();
  if (!db.IsConnected()) {
    FineLetturaSistema({userDB::NonAperte(), {}}, previste);
    return;
  }
  // Read and scored on a worker with its own connection, however few the
  // columns (a file without the index of the columns by system is read whole
  // to find them); closing the window stops it. Millions of columns take
  // seconds: the log says so.
  AbilitaPulsantiVerSist(false);
  if (previste > kColonneSubito)
    AddLogInfo(QStringLiteral("Lettura delle ") + QLocale(QLocale::Italian, QLocale::Italy).toString(previste) +
               QStringLiteral(" colonne del sistema per la simulazione..."));
  letturaSistema_ = Compito::Avvia<SistemaLetto>(
      this,
      [file = db.DatabaseFile, id, previste, numeri, estrazione = *e](Compito::Controllo& c) {
        SistemaLetto s;
        s.lette = userDB::LeggiColonneDalFile(file, id, previste, kAttesaLetturaMs, nullptr, c.Bandiera());
        if (s.lette.stato == userDB::ColonneLette::Lette && s.lette.colonne && !c.Fermato())
          s.vincite = simulazione::ContaVincite(estrazione, numeri, *s.lette.colonne);
        return s;
      },
      [this, previste](SistemaLetto s) {
        letturaSistema_.reset();
        AbilitaPulsantiVerSist(true);
        FineLetturaSistema(std::move(s), previste);
      });
}

void wSync::FineLetturaSistema(SistemaLetto s, qint64 previste) {
  const userDB::ColonneLette& l = s.lette;
  if (l.stato == userDB::ColonneLette::Fermata) return;
  QString testo;
  if (l.stato != userDB::ColonneLette::Lette) {
    if (l.occupato)
      testo = QStringLiteral("Le colonne del sistema non sono state lette perché ") + l.motivo +
              QStringLiteral(". Riprova tra poco.");
    else if (l.danno)
      testo = QStringLiteral("Le colonne del sistema non si possono leggere: il ") + userDB::NomeFile() +
              QStringLiteral(" è danneggiato. Chiudi il programma e rimetti al suo posto una copia di sicurezza del "
                             "file ") +
              QDir::toNativeSeparators(userDB::Resolve().DatabaseFile) + QStringLiteral(".");
    else
      testo = QStringLiteral("Le colonne del sistema non si possono leggere dal ") + userDB::NomeFile() + ": " +
              l.motivo + QStringLiteral(".");
    Log::Write(QStringLiteral("wSync.cmdSimulaSistema - ") + testo + QStringLiteral(" ") + l.dettaglio);
    mFunz::ShowDialog(kTitoloSistema, QStringLiteral("Simulazione non avviata."),
                      motivo::ConDettaglio(testo, l.dettaglio), false);
    return;
  }
  if ((!l.colonne || l.colonne->Count() == 0) && previste > 0) {
    // A user database that lost its columns: no replay of a system with no wins.
    mFunz::ShowDialog(kTitoloSistema, QStringLiteral("Simulazione non avviata."),
                      (QStringLiteral("Le colonne di questo sistema mancano nel ") + userDB::NomeFile() +
                       QStringLiteral(" (%1 secondo il sistema). Una copia di sicurezza del file "))
                              .arg(QLocale(QLocale::Italian, QLocale::Italy).toString(previste)) +
                          QDir::toNativeSeparators(userDB::Resolve().DatabaseFile) +
                          QStringLiteral(" può riportarle."),
                      false);
    return;
  }
  Ridotte = l.colonne ? l.colonne : std::make_shared<const ColonneCompatte>();
  LastVincite = s.vincite;
  SimulaVerificaSistema();
}

void wSync::SimulaVerificaSistema() {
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
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSimulaEstrazione, cboSistemi, cmdSync, cmdFerma, cmdClose})
    w->setEnabled(b);
  for (QWidget* w : {cmdSimulaSistema, cmdPausaVerSist}) w->setEnabled(b && SistemiInElenco());
}

void wSync::AbilitaPulsantiVerSist(bool b) {
  for (QWidget* w : std::initializer_list<QWidget*>{cmdSimulaEstrazione, cmdPausaEstraz, cboSistemi, cmdSync,
                                                    cmdFerma, cmdClose})
    w->setEnabled(b);
  cmdSimulaSistema->setEnabled(b && SistemiInElenco());
}

bool wSync::SistemiInElenco() const {
  for (int i = 0; i < cboSistemi->count(); ++i)
    if (cboSistemi->itemData(i).toMap().contains(QStringLiteral("SS01_ID"))) return true;
  return false;
}
