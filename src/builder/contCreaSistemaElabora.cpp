// The builder page's run control: "Elabora sistema" takes a snapshot of the
// chosen numbers, the conditions and the guarantee, and one worker thread runs
// the engine's four stages one after the other; the stage timers show each
// stage's column count, elapsed time and progress every 300 ms; "Ferma" asks
// the worker to stop. The worker tells this thread when it has ended, so the
// end (or the stop) is handled at once, not at the next tick.
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "Log.h"
#include "Numbers90.h"
#include "contCreaSistema.h"
#include "mFunz.h"

namespace {

const QString kTitolo = QStringLiteral("Elaborazione sistema");

// Microseconds of a steady clock.
qint64 Adesso() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString Conteggio(qint64 n) { return QLocale(QLocale::Italian, QLocale::Italy).toString(n); }

int PerBarra(qint64 v) { return static_cast<int>(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max())); }

const char* const kNomiTimer[4] = {"tmrMatrice", "tmrIntegrali", "tmrCondizionate", "tmrRidotte"};
const char* const kTestiStadio[4] = {"Matrice: (", "Sistema integrale: (", "Sistema condizionato: (",
                                     "Sistema ridotto: ("};

}  // namespace

QString contCreaSistema::HHMMSS(qint64 secondi) {
  const qint64 ore = static_cast<qint64>(secondi / 3600.0);
  const qint64 minuti = static_cast<qint64>((secondi - ore * 3600) / 60.0);
  const qint64 resto = secondi - ore * 3600 - minuti * 60;
  auto due = [](qint64 v) { return (QStringLiteral("00") + QString::number(v)).right(2); };
  return due(ore) + ":" + due(minuti) + ":" + due(resto);
}

// ---- Start ----------------------------------------------------------------------------

void contCreaSistema::cmdElabora_Action() {
  if (bInCorso_ || bSalvataggio_) return;
  // A fixed-number field at 0 or less switches its condition off.
  ControllaNumeriFissi();
  // What this run's system will be saved with (the controls stay disabled
  // until it ends).
  impRisultato_ = ImpostazioniCorrenti();
  risultatoIncompleto_.clear();
  risultatoCaricato_ = false;

  engine::Richiesta richiesta;
  richiesta.numeriSelezionati = oNumeri->GetNumeriSelezionati();
  richiesta.condizioni = stato_.oCondizioni;
  richiesta.iGaranzia = cboRiduzione->currentIndex();
  richiesta.bSistemaDaRiElaborare = stato_.bSistemaDaRiElaborare;
  if (!oMotore.Avvia(richiesta)) {
    // Too few numbers, or a system larger than the engine keeps: nothing starts.
    // The engine has dropped the previous result, so the run area says so too.
    AzzeraAreaElaborazione(false);
    RimuoviRigheRisultato();
    AbilitaComandiRisultato();
    const engine::EsitoElaborazione esito = oMotore.UltimoEsito();
    mFunz::ShowDialog(kTitolo, esito.messaggio, esito.spiegazione, false);
    return;
  }

  // From here on whatever changes the selection or a condition (a statistics
  // window, a restore) sets the flag again, and the run's end keeps it.
  bRicostruisciAllAvvio_ = stato_.bSistemaDaRiElaborare;
  selezioneAllAvvio_ = richiesta.numeriSelezionati;
  stato_.bSistemaDaRiElaborare = false;
  stato_.iGaranziaRidotto = richiesta.iGaranzia;
  stato_.bIsCondizionato = oMotore.bIsCondizionato();
  bInCorso_ = true;
  AbilitaOggettiPerElaborazione(false);
  AvviaProcessoMatrice();
}

void contCreaSistema::cmdFerma_Action() {
  // "Ferma" stops whatever long work the page is doing: a save or a run.
  if (bSalvataggio_)
    avanzamento_.ferma = true;
  else
    oMotore.bFerma = true;
}

void contCreaSistema::AvviaProcessoMatrice() {
  const qint64 ora = Adesso();
  stato_.dbTimeElabIni = static_cast<double>(ora);
  RimuoviRigheRisultato();
  for (QLabel* l : {lblColMatriceNum, lblColIntegraliNum, lblColCondizionateNum, lblColRidottoNum})
    l->setText(QStringLiteral("0"));
  QLabel* didascalie[4] = {lblColSistMat, lblColSistInt, lblColSistCond, lblColSistRid};
  for (int s = 0; s < 4; ++s) didascalie[s]->setText(QString::fromUtf8(kTestiStadio[s]) + HHMMSS(0) + ")");
  for (QProgressBar* p : {prgInt, prgCond, prgRid}) p->setValue(0);
  prgMat->setEnabled(true);
  prgMat->setRange(0, 0);  // no counter: a busy bar

  // The integral stage's time counts on from the start of the matrix stage.
  inizioStadio_[0] = ora;
  inizioStadio_[1] = ora;
  for (int s = 0; s < 4; ++s) fineStadio_[s] = 0;
  inizioStadio_[2] = 0;
  inizioStadio_[3] = 0;
  stadioMostrato_ = 0;
  tmrMatrice->start();
  if (thrElabora_.joinable()) thrElabora_.join();
  thrElabora_ = std::thread(&contCreaSistema::LavoroElaborazione, this);
}

void contCreaSistema::AvviaProcessoIntegrali() {
  stadioMostrato_ = 1;
  stato_.dbTimeElabIni = static_cast<double>(InizioStadio(1));
  prgInt->setRange(0, PerBarra(oMotore.NumColonneMatrice()));
  prgInt->setValue(0);
  tmrIntegrali->start();
}

void contCreaSistema::AvviaProcessoCondizionate() {
  // The conditions were taken when the run started; the controls have
  // stayed disabled since.
  stadioMostrato_ = 2;
  stato_.dbTimeElabIni = static_cast<double>(InizioStadio(2));
  prgCond->setRange(0, PerBarra(oMotore.NumColonneIntegrali()));
  prgCond->setValue(0);
  tmrCondizionate->start();
}

void contCreaSistema::AvviaProcessoRidotte() {
  stadioMostrato_ = 3;
  stato_.dbTimeElabIni = static_cast<double>(InizioStadio(3));
  prgRid->setRange(0, PerBarra(oMotore.NumColonneCondizionate()));
  prgRid->setValue(0);
  tmrRidotte->start();
}

// ---- Worker ---------------------------------------------------------------------------

void contCreaSistema::LavoroElaborazione() {
  // Runs on its own thread: it touches no widget and reads nothing of the page
  // but the engine, whose request was taken when the run started.
  bool ok = oMotore.EseguiMatrice();
  fineStadio_[0] = Adesso();
  if (ok) {
    ok = oMotore.EseguiIntegrali();
    fineStadio_[1] = Adesso();
  }
  if (ok) {
    inizioStadio_[2] = Adesso();
    ok = oMotore.EseguiCondizionate();
    fineStadio_[2] = Adesso();
  }
  if (ok) {
    inizioStadio_[3] = Adesso();
    oMotore.EseguiRidotte();
    fineStadio_[3] = Adesso();
  }
  QMetaObject::invokeMethod(this, [this] { FineLavoro(); }, Qt::QueuedConnection);
}

qint64 contCreaSistema::InizioStadio(int stadio) const {
  const qint64 t = inizioStadio_[static_cast<size_t>(stadio)];
  return t > 0 ? t : Adesso();
}

// ---- Timers ---------------------------------------------------------------------------

QTimer* contCreaSistema::TimerStadio(int stadio) const {
  QTimer* const t[4] = {tmrMatrice, tmrIntegrali, tmrCondizionate, tmrRidotte};
  return t[stadio];
}

void contCreaSistema::MostraStadio(int stadio, qint64 ora) {
  QLabel* const numeri[4] = {lblColMatriceNum, lblColIntegraliNum, lblColCondizionateNum, lblColRidottoNum};
  QLabel* const didascalie[4] = {lblColSistMat, lblColSistInt, lblColSistCond, lblColSistRid};
  const qint64 conteggi[4] = {oMotore.NumColonneMatrice(), oMotore.NumColonneIntegrali(),
                              oMotore.NumColonneCondizionate(), oMotore.NumColonneRidotte()};
  for (int s = 0; s <= stadio; ++s) numeri[s]->setText(Conteggio(conteggi[s]));
  const qint64 secondi = std::max<qint64>(0, (ora - InizioStadio(stadio)) / 1000000);
  didascalie[stadio]->setText(QString::fromUtf8(kTestiStadio[stadio]) + HHMMSS(secondi) + ")");
  if (stadio == 1) prgInt->setValue(PerBarra(oMotore.iCurrIntegr.load()));
  if (stadio == 2) prgCond->setValue(PerBarra(oMotore.iCurrCond.load()));
  if (stadio == 3) prgRid->setValue(PerBarra(oMotore.iCurrRid.load()));
}

void contCreaSistema::ChiudiStadio(int stadio) {
  TimerStadio(stadio)->stop();
  Log::Write(QString::fromLatin1(kNomiTimer[stadio]) + " - end");
  // A stage that has ended leaves its bar empty for the next run. A bar with
  // nothing to count (the matrix's, or a stage that had no column to go
  // through: a maximum of 0) is a busy bar while its stage runs; it stops
  // with its stage rather than going on as if work were still under way.
  QProgressBar* const barre[4] = {prgMat, prgInt, prgCond, prgRid};
  QProgressBar* b = barre[stadio];
  if (stadio == 0 || b->maximum() <= 0) b->setRange(0, 100);
  b->setValue(0);
}

void contCreaSistema::AggiornaStadio(int stadio) {
  // A stop is handled as soon as the worker has ended (FineLavoro).
  if (oMotore.bFerma || stadio != stadioMostrato_) return;
  MostraStadio(stadio, Adesso());
  const std::atomic<bool>* const fine[4] = {&oMotore.bFineElabMatrice, &oMotore.bFineElabIntegrali,
                                            &oMotore.bFineElabCondizionate, &oMotore.bFineElabRidotte};
  // The last stage's end comes with the worker's own notice.
  if (stadio == 3 || !fine[stadio]->load()) return;
  ChiudiStadio(stadio);
  if (stadio == 0) AvviaProcessoIntegrali();
  if (stadio == 1) AvviaProcessoCondizionate();
  if (stadio == 2) AvviaProcessoRidotte();
}

void contCreaSistema::tmrMatrice_Action() { AggiornaStadio(0); }
void contCreaSistema::tmrIntegrali_Action() { AggiornaStadio(1); }
void contCreaSistema::tmrCondizionate_Action() { AggiornaStadio(2); }
void contCreaSistema::tmrRidotte_Action() { AggiornaStadio(3); }

// ---- End --------------------------------------------------------------------------------

void contCreaSistema::FineLavoro() {
  if (thrElabora_.joinable()) thrElabora_.join();
  for (int s = 0; s < 4; ++s) TimerStadio(s)->stop();

  // A stop wins also over a worker that had already finished: nothing of the
  // run is kept, and the flag is as it was (or set by a change meanwhile).
  if (oMotore.bFerma || !oMotore.bFineElabRidotte) {
    oMotore.Annulla();
    if (bRicostruisciAllAvvio_) stato_.bSistemaDaRiElaborare = true;
    FermaElaborazione();
    return;
  }

  // The stages that ended between two ticks are shown as they ended.
  for (int s = std::max(stadioMostrato_, 0); s < 4; ++s) {
    stadioMostrato_ = s;
    MostraStadio(s, fineStadio_[static_cast<size_t>(s)] > 0 ? fineStadio_[static_cast<size_t>(s)].load() : Adesso());
    ChiudiStadio(s);
  }
  // Numbers pushed into the grid during the run are not in this system: the
  // next run rebuilds (the flag stays set when anything else changed too).
  if (oNumeri->GetNumeriSelezionati() != selezioneAllAvvio_) stato_.bSistemaDaRiElaborare = true;
  FineElaborazione();
}

void contCreaSistema::FineElaborazione() {
  bInCorso_ = false;
  AbilitaOggettiPerElaborazione(true);
  const engine::EsitoElaborazione esito = oMotore.UltimoEsito();
  // The run ends by itself: a dialog the player opened meanwhile is answered first.
  mFunz::DiDaSolo(kTitolo, esito.messaggio, esito.spiegazione);
}

void contCreaSistema::FermaElaborazione() {
  bInCorso_ = false;
  AzzeraAreaElaborazione(true);
  AbilitaOggettiPerElaborazione(true);
  const engine::EsitoElaborazione esito = oMotore.UltimoEsito();
  mFunz::ShowDialog(kTitolo, esito.messaggio, esito.spiegazione, false);
}

void contCreaSistema::AzzeraAreaElaborazione(bool didascalieFerma) {
  for (QLabel* l : {lblColMatriceNum, lblColIntegraliNum, lblColCondizionateNum, lblColRidottoNum})
    l->setText(QStringLiteral("0"));
  if (didascalieFerma) {
    lblColSistMat->setText(QStringLiteral("Matrice:"));
    lblColSistInt->setText(QStringLiteral("Colonne integrale:"));
    lblColSistCond->setText(QStringLiteral("Colonne condizionato:"));
    lblColSistRid->setText(QStringLiteral("Colonne ridotto:"));
  } else {
    lblColSistMat->setText(QStringLiteral("Matrice"));
    lblColSistInt->setText(QStringLiteral("Sistema integrale:"));
    lblColSistCond->setText(QStringLiteral("Sistema condizionato:"));
    lblColSistRid->setText(QStringLiteral("Sistema ridotto:"));
  }
  prgMat->setRange(0, 100);
  prgMat->setValue(0);
  prgMat->setEnabled(false);
  for (QProgressBar* p : {prgInt, prgCond, prgRid}) p->setValue(0);
}
