// The chain of download steps: program data, the latest stored draw's page,
// the year pages, every new draw's page, their check, and the writes.
#include "SyncChain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <tuple>
#include <utility>

#include "App.h"
#include "ArchiveRebuild.h"
#include "ClsHttp.h"
#include "Log.h"
#include "Motivi.h"
#include "PageReader.h"
#include "ProgramData.h"
#include "data/archive/mDB.h"
#include "mFunz.h"



namespace {

QTimer* MakeTimer(QObject* parent, const char* name) {
  auto* t = new QTimer(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setInterval(1000);
  return t;
}

// The threads of the chains' worker tasks. A task of a chain that was
// dropped may still be ending when the next chain starts, so there are a
// few; at the program's end the tasks still ending are waited for (they end
// within milliseconds once dropped), so none touches the database while the
// program is torn down.
QThreadPool& Workers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    p->setExpiryTimeout(5000);
    qAddPostRoutine([] { Workers().waitForDone(15000); });
    return p;
  }();
  return *pool;
}

// A pause as a row says it: "1 s", "250 ms", "1,3 s" (beyond a second, to
// a tenth of a second, never shorter than it is).
QString Durata(qint64 ms) {
  if (ms < 1000) return QStringLiteral("%1 ms").arg(ms);
  const qint64 decimi = (ms + 99) / 100;
  if (decimi % 10 == 0) return QStringLiteral("%1 s").arg(decimi / 10);
  return QStringLiteral("%1,%2 s").arg(decimi / 10).arg(decimi % 10);
}

// A pace in seconds, as its row says it: "0,21 s", "1,05 s", "4 s".
QString SecondiDetti(qint64 ms) {
  if (ms >= 10000) return QStringLiteral("%1 s").arg((ms + 500) / 1000);
  const qint64 centesimi = (ms + 5) / 10;
  QString decimali = QStringLiteral("%1").arg(centesimi % 100, 2, 10, QLatin1Char('0'));
  while (decimali.endsWith(u'0')) decimali.chop(1);
  return decimali.isEmpty() ? QStringLiteral("%1 s").arg(centesimi / 100)
                            : QStringLiteral("%1,%2 s").arg(centesimi / 100).arg(decimali);
}

// "la pagina dell'estrazione n.162 - Anno 2026 - Data 09-10-2026"
QString PerLaPagina(const mConferma::Pagina& p) {
  QString cosa = p.Cosa();
  cosa[0] = cosa.at(0).toLower();
  return cosa;
}

const QString kOperatoriNonAggiornati = QStringLiteral("Operatori del gioco online non aggiornati");
const QString kEstrazioniNonAggiornate = QStringLiteral("Estrazioni non aggiornate");

}  // namespace

// What the worker tasks of one run share: their connection to the file of the
// working archive, opened by the first task and kept for the rest of the run
// (when the program's handle is not connected, it stays unconnected too, and
// every statement on it fails as it would there), the stop, and the chain
// their results go to. Owned together by the chain and by the task running:
// the chain may drop it while a task still uses it.
class SyncChain::Archivio {
 public:
  // Only the task running touches the connection.
  DbSQLite& Db(const QString& file) {
    if (!db_ || file_ != file) {
      db_.reset();
      file_ = file;
      // A statement running ends at the stop, and so does a wait for a lock,
      // the opening's included. Another program's lock is waited for from
      // one budget for the whole run: the update gives up within it, not
      // after a wait per write. A failure to open is logged, and fails the
      // statements.
      db_ = mDB::ConnessioneDelLavoro(file_, SyncChain::kAttesaArchivioMs, &fermato, SyncChain::kAttesaArchivioMs);
    }
    return *db_;
  }
  // Closes the connection (the archive file is about to be replaced); the
  // next task opens it again.
  void Chiudi() { db_.reset(); }
  // Drops the tasks: the chain hears no more of them, their writes give up,
  // a page being read is read no further.
  void Abbandona() {
    std::lock_guard<std::mutex> hold(lock_);
    chain_ = nullptr;
    fermato = true;
    fermaLettura = true;
  }
  // Hands a result to the chain on its thread, unless the tasks were dropped
  // meanwhile (checked again there).
  template <typename F>
  void Consegna(F&& then) {
    std::lock_guard<std::mutex> hold(lock_);
    if (SyncChain* chain = chain_) QMetaObject::invokeMethod(chain, std::forward<F>(then), Qt::QueuedConnection);
  }
  explicit Archivio(SyncChain* chain) : chain_(chain) {}

  std::atomic<bool> fermato{false};
  // Set by the stop and by the drop: a page being read ends at once (a write
  // under way goes on whole, unless dropped).
  std::atomic<bool> fermaLettura{false};
  // The draws already in the archive, read by the check of the pages and
  // told of every draw stored after: each page of the run is checked against
  // them without reading the archive again. Only the task running touches it.
  mDrawStoring::KnownDraws noti;
  // The values each page of the run gave its own draw: a draw is written
  // only when no other page gives another draw its values.
  mDrawStoring::KnownDraws pagine;

 private:
  QString file_;
  std::unique_ptr<DbSQLite> db_;
  std::mutex lock_;
  SyncChain* chain_;  // under lock_; cleared when the tasks are dropped
};

namespace {

// The row of what a step could not do and why: another program's lock said
// with the one text that asks to close it, any other reason as it is given.
QString NonFatto(const QString& what, bool occupato, const QString& motivo) {
  if (occupato) return what + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".");
  return what + QStringLiteral(": ") + motivo + QStringLiteral(".");
}

}  // namespace

std::shared_ptr<SyncChain::Archivio> SyncChain::Lavori() {
  if (!archivio_) archivio_ = std::make_shared<Archivio>(this);
  return archivio_;
}

template <typename T>
void SyncChain::AParte(std::function<T(DbSQLite&)> work, std::function<void(const T&)> then,
                       const QString& nonFatto) {
  std::shared_ptr<Archivio> tasks = Lavori();
  const QString file = mDB::FileDelLavoro();
  Workers().start([this, tasks, file, work = std::move(work), then = std::move(then), nonFatto] {
    if (tasks->fermato) return;
    // (A page is read without the archive: another program's hold on it
    // holds no reading.)
    if (nonFatto.isEmpty()) {
      DbSQLite none;
      T result = work(none);
      tasks->Consegna([tasks, then, result = std::move(result)] {
        if (!tasks->fermato) then(result);
      });
      return;
    }
    DbSQLite& archive = tasks->Db(file);
    if (!archive.IsConnected() && mDB::Occupato(archive)) {
      // Held by another program for the whole budget: nothing of the step is done.
      tasks->Consegna([this, tasks, nonFatto] {
        if (!tasks->fermato) Interrompi(NonFatto(nonFatto, true, QString()));
      });
      return;
    }
    T result = work(archive);
    tasks->Consegna([tasks, then, result = std::move(result)] {
      if (!tasks->fermato) then(result);
    });
  });
}

bool SyncChain::AttendiLavori(int ms) { return Workers().waitForDone(ms); }

SyncChain::SyncChain(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("SyncChain"));
  tmrSync4_Anno = MakeTimer(this, "tmrSync4_Anno");
  tmrSync5_Dett = MakeTimer(this, "tmrSync5_Dett");
  tmrSync3_UpdLastDett = MakeTimer(this, "tmrSync3_UpdLastDett");
  tmrSync1_ProgramData = MakeTimer(this, "tmrSync1_ProgramData");
  tmrRiprova = MakeTimer(this, "tmrRiprova");
  connect(tmrSync1_ProgramData, &QTimer::timeout, this, &SyncChain::tmrSync1_ProgramData_Action);
  connect(tmrSync3_UpdLastDett, &QTimer::timeout, this, &SyncChain::tmrSync3_UpdLastDett_Action);
  connect(tmrSync4_Anno, &QTimer::timeout, this, &SyncChain::tmrSync4_Anno_Action);
  connect(tmrSync5_Dett, &QTimer::timeout, this, &SyncChain::tmrSync5_Dett_Action);
  connect(tmrRiprova, &QTimer::timeout, this, &SyncChain::tmrRiprova_Action);
  // (Precise: a request's turn is not taken early.)
  tmrTurno_ = new QTimer(this);
  tmrTurno_->setSingleShot(true);
  tmrTurno_->setTimerType(Qt::PreciseTimer);
  connect(tmrTurno_, &QTimer::timeout, this, &SyncChain::Turno);
  orologio_.start();
}

SyncChain::~SyncChain() { FermaPassi(); }

// ---- Opening, start, stop ------------------------------------------------------------------

void SyncChain::Prepara() {
  FermaPassi();
  bInCorso = false;
  for (ClsHttp** c : {&cHttpAnno, &cHttpDett, &cHttpLastDett, &cHttpProgramData, &cHttpRiprova}) {
    delete *c;
    *c = new ClsHttp(this);
  }
  // A step handles its reply as soon as it arrives, not only at its next poll.
  const struct {
    ClsHttp* client;
    QTimer* timer;
    void (SyncChain::*action)();
  } steps[] = {{cHttpProgramData, tmrSync1_ProgramData, &SyncChain::tmrSync1_ProgramData_Action},
               {cHttpLastDett, tmrSync3_UpdLastDett, &SyncChain::tmrSync3_UpdLastDett_Action},
               {cHttpAnno, tmrSync4_Anno, &SyncChain::tmrSync4_Anno_Action},
               {cHttpDett, tmrSync5_Dett, &SyncChain::tmrSync5_Dett_Action},
               {cHttpRiprova, tmrRiprova, &SyncChain::tmrRiprova_Action}};
  for (const auto& step : steps) {
    auto poke = [this, timer = step.timer, action = step.action] {
      QMetaObject::invokeMethod(
          this,
          [this, timer, action] {
            if (timer->isActive()) (this->*action)();
          },
          Qt::QueuedConnection);
    };
    connect(step.client, &ClsHttp::ContentReceived, this, poke);
    connect(step.client, &ClsHttp::ErrorReceived, this, poke);
  }
  // Read on the window's thread while the window is being opened, without
  // waiting for another program's lock: one met is waited for, briefly, once
  // the window is up and painted, so the opening and the wait never add up.
  if (!LeggiPuntatoreAllApertura(1))
    QTimer::singleShot(50, this, [this] {
      if (!bInCorso) LeggiPuntatoreAllApertura(mDB::kAttesaBreveMs);
    });
}

bool SyncChain::LeggiPuntatoreAllApertura(int attesaMs) {
  DbSQLite& archive = mDB::Resolve();
  const int prima = archive.BusyTimeout();
  archive.SetBusyTimeout(std::min(attesaMs, prima > 0 ? prima : attesaMs));
  const Puntatore p = LeggiPuntatore(archive, UP01_LAST_ANNO, UP01_LAST_CONCORSO);
  archive.SetBusyTimeout(prima);
  if (!p.letto) {
    if (p.occupato && attesaMs < mDB::kAttesaBreveMs) return false;
    emit RigaLog(NonFatto(QStringLiteral("Ultima sincronizzazione non letta"), p.occupato, p.motivo));
    return true;
  }
  UP01_LAST_ANNO = p.anno;
  UP01_LAST_CONCORSO = p.concorso;
  // Nothing is being synchronised yet: the label names the last draw, not
  // the next one, which the site may not have published.
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO;
  Corrente(UP01_LAST_ANNO, UP01_LAST_CONCORSO);
  ScriviEtichette(false);
  return true;
}

void SyncChain::Avvia() {
  // One chain at a time.
  if (bInCorso) return;
  if (!cHttpProgramData) Prepara();
  FERMA = false;
  // An archive the program may not write takes no draw, nor the operators:
  // the update is refused before its first request, naming the file.
  const QString file = mDB::FileDelLavoro();
  const DbSQLite::Permesso permesso =
      file.isEmpty() ? DbSQLite::Permesso::Scrittura : DbSQLite::PermessoDiScrittura(file);
  if (permesso != DbSQLite::Permesso::Scrittura) {
    const bool cartella = permesso == DbSQLite::Permesso::CartellaSoloLettura;
    emit RigaLog((cartella ? QStringLiteral("La cartella dell'archivio delle estrazioni si può solo leggere: ")
                           : QStringLiteral("L'archivio delle estrazioni si può solo leggere: ")) +
                 QDir::toNativeSeparators(cartella ? QFileInfo(file).absolutePath() : file));
    // (The archive's file is opened as it is at the start: one the program
    // may only read stays so until the program starts again. A folder given
    // back its permission is written at the next press.)
    emit RigaLog(cartella ? QStringLiteral("Aggiornamento non avviato: per scaricare le nuove estrazioni dare il "
                                           "permesso di scrittura alla cartella e premere di nuovo \"Aggiorna "
                                           "estrazioni\".")
                          : QStringLiteral("Aggiornamento non avviato: per scaricare le nuove estrazioni chiudere il "
                                           "programma, dare il permesso di scrittura al file e riavviare il "
                                           "programma."));
    emit Fine(EsitoAggiornamento::Interrotto);
    return;
  }
  // What a rebuild killed before its end left beside the archive goes first.
  if (!file.isEmpty()) mArchiveRebuild::TogliAvanzi(file);
  bInCorso = true;
  // The update runs from the press: "Ferma aggiornamento" stops any step, the program data's included.
  emit PassoAvviato();
  emit RigaLog(QStringLiteral("Inizio Aggiornamento..."));
  bolAvviaProcessoSync = true;
  Avvia1_SyncDatiProgramma(true);
}

void SyncChain::Ferma() {
  Log::Write(QStringLiteral("FERMA"));
  FERMA = true;
  if (!bInCorso) return;
  // A page being read is read no further: the task says so and the chain ends.
  if (archivio_) archivio_->fermaLettura = true;
  // A page on its way (its step's timer waits for it) is not waited for: the
  // request ends now, and the chain with it. A write under way ends whole,
  // and the dispatch after it stops the chain.
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett, tmrRiprova}) {
    if (t && t->isActive()) {
      FermataUtente();
      return;
    }
  }
  // Nor is a pause before a page asked again, nor a request waiting for its turn.
  if (inPausa_ > 0 || !coda_.isEmpty()) FermataUtente();
}

void SyncChain::FermataUtente() {
  if (cHttpAnno) cHttpAnno->sData.clear();
  FineDatiProgramma();
  EtichetteAllaFine();
  NonSalvate(-1, QStringLiteral("l'aggiornamento è stato fermato"));
  emit RigaLog(QStringLiteral("Aggiornamento fermato dall'utente%1.").arg(DopoLeSalvate()));
  Termina(EsitoAggiornamento::Fermato);
}

void SyncChain::Chiudi() {
  FermaPassi();
  bInCorso = false;
}

void SyncChain::FermaPassi() {
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett, tmrRiprova})
    if (t) t->stop();
  for (ClsHttp* c : {cHttpProgramData, cHttpLastDett, cHttpAnno, cHttpDett, cHttpRiprova})
    if (c) c->CancelHttp();
  // The requests waiting for their turn are dropped, and the next update
  // starts unpaced.
  if (tmrTurno_) tmrTurno_->stop();
  coda_.clear();
  rigaAllInvio_.clear();
  riservaAllInvio_ = -1;
  riservate_.clear();
  ritmoDetto_ = 0;
  finestraDetta_ = false;
  ritmo_ = RitmoRichieste();
  inviataAlle_.clear();
  richiestaDi_.clear();
  prove_.clear();
  // A task under way ends on its own, its write whole or not at all.
  if (archivio_) archivio_->Abbandona();
  archivio_.reset();
  ultime_.clear();
  dellaCopia_.clear();
  impossibili_.clear();
  incomplete_.clear();
  giroRiletture_ = 0;
  altreDaRileggere_ = 0;
  pagine_.clear();
  ordine_.clear();
  prossima_ = 0;
  prima_ = diNuovo_ = riprova_ = -1;
  daRichiedere_.clear();
  daRiprovare_.clear();
  turnoDi_.clear();
  primeFinite_ = false;
  senzaRisposta_ = -1;
  ++generazione_;
  inPausa_ = 0;
  anno_ = datiProgramma_ = Tentativi();
  datiProgrammaAperti_ = false;
  esame_ = Esame();
  riferimentoConfrontato_ = false;
  confrontoDetto_ = false;
  ricostruzioni_ = 0;
  scritte_ = 0;
  salvate_ = 0;
  irraggiungibile_.clear();
  daScrivere_ = -1;
  nonSalvateDette_ = false;
  dataEtichetta_ = false;
}

void SyncChain::Termina(EsitoAggiornamento esito) {
  FermaPassi();
  bInCorso = false;
  emit Fine(esito);
}

void SyncChain::EtichetteAllaFine() {
  dataEtichetta_ = false;  // (the labels at the end name the draws alone)
  // The last draw written, and the first one listed or read and left
  // unwritten, else the last one written: never a draw the site has not
  // shown to exist.
  Corrente(UP01_LAST_ANNO, UP01_LAST_CONCORSO);
  for (int i = std::max(daScrivere_, 0); i < pagine_.size(); ++i) {
    if (pagine_.at(i).premi) continue;
    Corrente(pagine_.at(i).anno, pagine_.at(i).concorso);
    break;
  }
  ScriviEtichette(false);
}

void SyncChain::Interrompi(const QString& message) {
  EtichetteAllaFine();
  if (!message.isEmpty()) emit RigaLog(message);
  // (The program data's step, when the stop is its own, ends after its reason.)
  FineDatiProgramma();
  // What was listed or read and is not written, unless said already.
  if (!nonSalvateDette_) NonSalvate(-1, QStringLiteral("l'aggiornamento si è interrotto"));
  // A site that cannot be reached at all: what to check.
  if (!irraggiungibile_.isEmpty())
    emit RigaLog(QStringLiteral("Il sito dei risultati non si raggiunge (%1): controllare la connessione a Internet; "
                                "se funziona, il sito può essere fuori servizio per un po': riprovare più tardi.")
                     .arg(irraggiungibile_));
  emit RigaLog(QStringLiteral("Aggiornamento interrotto%1.").arg(DopoLeSalvate()));
  Termina(EsitoAggiornamento::Interrotto);
}

QString SyncChain::DopoLeSalvate() const {
  // (An update that ends before its end says what it stored: the new draws are kept.)
  const QString prima = mDrawStoring::DrawName(primaSalvata_.second, primaSalvata_.first);
  const QString ultima = mDrawStoring::DrawName(ultimaSalvata_.second, ultimaSalvata_.first);
  if (salvate_ == 1) return QStringLiteral(" dopo aver salvato una nuova estrazione (la %1)").arg(prima);
  if (salvate_ > 1)
    return QStringLiteral(" dopo aver salvato %1 nuove estrazioni (dalla %2 alla %3)").arg(salvate_).arg(prima, ultima);
  return {};
}

// ---- Dispatcher -----------------------------------------------------------------------------

SyncChain::Puntatore SyncChain::LeggiPuntatore(DbSQLite& archive, qint64 anno, qint64 concorso, bool riferimento,
                                               qint64 giro) {
  Puntatore p;
  p.anno = anno;
  p.concorso = concorso;
  auto fallita = [&archive, &p] {
    p.occupato = mDB::Occupato(archive);
    p.motivo = mDB::MotivoNonAperto(archive);
    return p;
  };
  if (auto rs = mDB::GetRs_UP01(archive)) {
    p.anno = rs->Field(QStringLiteral("UP01_LAST_ANNO")).IntegerValue();
    p.concorso = rs->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue();
  } else if (archive.Error) {
    return fallita();
  }
  if (p.anno == 0 && p.concorso == 0) {
    // No pointer yet: the update goes on from the newest stored draw.
    if (auto newest =
            mDB::GetRs_ES01(QStringLiteral("order by ES01_ANNO desc, ES01_CONCORSO desc\nlimit 1"), archive)) {
      p.anno = newest->Field(QStringLiteral("ES01_ANNO")).IntegerValue();
      p.concorso = newest->Field(QStringLiteral("ES01_CONCORSO")).IntegerValue();
    } else if (archive.Error) {
      return fallita();
    } else {
      p.anno = 2011;
      p.concorso = 0;
    }
    // A row that cannot be written is made again by the next reading, unless
    // another program holds the archive: then nothing can be read either.
    if (!mDB::Insert_UP01(p.anno, p.concorso, archive) && mDB::Occupato(archive)) return fallita();
  }
  if (auto rs = mDB::GetRs_ESXX(p.anno, p.concorso, archive)) {
    const QDate d = QDate::fromString(rs->Field(QStringLiteral("ES01_DATA")).StringValue().left(10), Qt::ISODate);
    if (d.isValid()) p.data = d;
  } else if (archive.Error) {
    return fallita();
  }
  // The newest stored draws up to it, whose pages the update reads again.
  if (p.data) {
    const auto ultime = mArchiveRebuild::UltimeInArchivio(archive, kStoriciRiletti, p.anno, p.concorso);
    if (!ultime) return fallita();
    p.ultime = *ultime;
  }
  if (riferimento) {
    p.dellaCopia = mArchiveRebuild::NelRiferimento(archive, p.anno, p.concorso + 1);
    const auto impossibili = mArchiveRebuild::ConValoriImpossibili(archive, p.anno, p.concorso);
    if (!impossibili) return fallita();
    for (const mArchiveRebuild::Impossibile& d : *impossibili)
      if (d.incompleta) p.incomplete.insert({d.valori.anno, d.valori.concorso});
    const auto scelte = mArchiveRebuild::DaRileggere(archive, *impossibili, kImpossibiliRiletti, giro);
    if (!scelte) return fallita();
    p.impossibili = scelte->scelte;
    p.giro = scelte->giro;
    p.altre = scelte->altre;
  }
  p.letto = true;
  return p;
}

void SyncChain::ScriviEtichette(bool withDate) {
  // (The date, once said by the dispatch, stays until another draw is stored.)
  dataEtichetta_ = withDate || dataEtichetta_;
  QString last = QStringLiteral("Ultima sincronizzazione: %1 - %2").arg(UP01_LAST_CONCORSO).arg(UP01_LAST_ANNO);
  if (dataEtichetta_) last += QStringLiteral(" - ") + mFunz::LongEuropeanDate(UP01_LAST_DATE, QStringLiteral("/"));
  emit Etichette(last, QStringLiteral("Sincronizzazione corrente: %1 - %2").arg(correnteConcorso_).arg(correnteAnno_));
}

void SyncChain::Avvia1_SyncDatiProgramma(bool) {
  emit RigaLog(QStringLiteral("Aggiorno dati programma - INI..."));
  datiProgrammaAperti_ = true;
  AvviaPasso(tmrSync1_ProgramData, &SyncChain::thrSync1_ProgramData_Run);
}

void SyncChain::Avvia2_ProcessoSync(bool first) {
  Log::Write(QStringLiteral("------------ AvviaProcessoSync() ---------"));
  if (FERMA) {
    FermataUtente();
    return;
  }
  emit PassoAvviato();
  // Before any page is read, the archive against the reference copy.
  if (first && !riferimentoConfrontato_) {
    ConfrontaRiferimento();
    return;
  }
  LeggiIlPuntatore(first);
}

void SyncChain::LeggiIlPuntatore(bool first) {
  if (FERMA) {
    FermataUtente();
    return;
  }
  // The pointer is read on the worker, with its connection: another
  // program's hold on the archive never holds this thread.
  AParte<Puntatore>(
      [anno = UP01_LAST_ANNO, concorso = UP01_LAST_CONCORSO, giro = giroRiletture_](DbSQLite& archive) {
        return LeggiPuntatore(archive, anno, concorso, true, giro);
      },
      [this, first](const Puntatore& p) { ProseguiProcessoSync(first, p); },
      QStringLiteral("Ultima estrazione sincronizzata non letta"));
}

void SyncChain::ProseguiProcessoSync(bool first, const Puntatore& p) {
  if (FERMA) {
    FermataUtente();
    return;
  }
  if (!p.letto) {
    Interrompi(NonFatto(QStringLiteral("Ultima estrazione sincronizzata non letta"), p.occupato, p.motivo));
    return;
  }
  UP01_LAST_ANNO = p.anno;
  UP01_LAST_CONCORSO = p.concorso;
  UP01_LAST_DATE = p.data ? QDateTime(*p.data, QTime(0, 0)) : QDateTime::currentDateTime();
  if (p.data) UP01_LAST_DETTAGLIO = mFunz::LongEuropeanDate(*p.data, QStringLiteral("-"));
  const bool stored = p.data.has_value();
  bUltimaInArchivio = stored;
  ultime_ = p.ultime;
  dellaCopia_ = p.dellaCopia;
  impossibili_ = p.impossibili;
  incomplete_ = p.incomplete;
  giroRiletture_ = p.giro;
  altreDaRileggere_ = p.altre;
  // The search starts after the newest stored draw.
  ultimoAnno_ = UP01_LAST_ANNO;
  ultimoConcorso_ = UP01_LAST_CONCORSO;
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO + 1;
  // (The label names the last draw stored until the site lists another.)
  Corrente(UP01_LAST_ANNO, UP01_LAST_CONCORSO);
  ScriviEtichette(first && stored);
  if (first && !stored)
    emit RigaLog(QStringLiteral("Ultima estrazione sincronizzata (n.%1 - Anno %2) non presente in archivio: "
                                "premi non aggiornati.")
                     .arg(UP01_LAST_CONCORSO)
                     .arg(UP01_LAST_ANNO));
  AvviaPasso(tmrSync4_Anno, &SyncChain::thrSync4_Anno_Run);
}

// ---- The reference copy ---------------------------------------------------------------------------

void SyncChain::ConfrontaRiferimento() {
  riferimentoConfrontato_ = true;
  AParte<Riparazione>(
      [tasks = Lavori()](DbSQLite& archive) {
        Riparazione out;
        const mArchiveRebuild::ConfrontoRiferimento c = mArchiveRebuild::ConfrontaConRiferimento(archive);
        if (!c.letto) {
          out.letto = false;
          out.occupato = mDB::Occupato(archive);
          out.motivo = mDB::MotivoNonAperto(archive);
          return out;
        }
        if (!c.copiaNonLetta.isEmpty()) {
          // The reason as a sentence of its own, the file named once.
          QString why = c.copiaNonLetta;
          why[0] = why.at(0).toUpper();
          if (!why.endsWith(u'.')) why += u'.';
          const QString file = QDir::toNativeSeparators(c.copia);
          out.copiaIlleggibile =
              (why.contains(file) ? QStringLiteral("Copia di riferimento del programma non letta. ")
                                  : QStringLiteral("Copia di riferimento del programma %1 non letta. ").arg(file)) +
              why +
              QStringLiteral(" Senza di essa le estrazioni in archivio non si confrontano con i valori del programma; "
                             "il programma la copia di nuovo dai suoi file al prossimo avvio.");
          return out;
        }
        if (!c.differenza) return out;
        out.differenza = c.differenza->riga;
        for (const auto& d : c.altre) out.altre << d.riga;
        out.aggiunte = c.aggiunte;
        out.primaAggiunta = c.primaAggiunta;
        out.ultimaAggiunta = c.ultimaAggiunta;
        // The copy's draws from the one that differs on, beside the archive;
        // the archive's draws after the copy's last as they are.
        mArchiveRebuild::Request request;
        request.archive = archive.DatabaseFile;
        request.anno = c.differenza->draw.anno;
        request.concorso = c.differenza->draw.concorso;
        request.valoriDelRiferimento = true;
        request.stop = &tasks->fermaLettura;
        request.attesaMs = request.budgetMs = kAttesaArchivioMs;
        auto prepared = std::make_shared<mArchiveRebuild::Prepared>(mArchiveRebuild::Prepare(request));
        if (!prepared->Ready()) {
          out.fermata = tasks->fermaLettura;
          out.motivo = prepared->outcome().message;
          return out;
        }
        // Every connection of the run to the archive closed before it is replaced.
        tasks->Chiudi();
        out.fatto = prepared->outcome();
        out.ricostruito = prepared;
        return out;
      },
      [this](const Riparazione& r) { DopoConfronto(r); },
      QStringLiteral("Archivio non confrontato con la copia di riferimento del programma"));
}

void SyncChain::DopoConfronto(const Riparazione& r) {
  if (r.fermata || FERMA) {
    if (r.ricostruito) r.ricostruito->Discard();
    FermataUtente();
    return;
  }
  if (!r.letto) {
    Interrompi(NonFatto(QStringLiteral("Archivio non confrontato con la copia di riferimento del programma"), r.occupato,
                        r.motivo));
    return;
  }
  if (!r.copiaIlleggibile.isEmpty()) {
    Interrompi(r.copiaIlleggibile);
    return;
  }
  if (r.differenza.isEmpty()) {
    LeggiIlPuntatore(true);
    return;
  }
  if (!r.ricostruito) {
    // It cannot be put back now: nothing is written, the next update tries again.
    QString why = r.motivo;
    if (!why.endsWith(u'.')) why += u'.';
    Interrompi(r.differenza + QStringLiteral(". ") + why);
    return;
  }
  MettiAlPosto(r.ricostruito, r.differenza, [this, r] {
    QString riga = r.differenza + QStringLiteral(": l'archivio è stato riportato ai valori della copia di riferimento");
    if (r.fatto.lastRight.anno > 0)
      riga += QStringLiteral(" fino alla sua ultima estrazione, la %1")
                  .arg(mDrawStoring::DrawName(r.fatto.lastRight.concorso, r.fatto.lastRight.anno));
    const QString tenute = mConferma::SuccessiveTenute(r.fatto);
    riga += tenute.isEmpty() ? QStringLiteral(".") : QStringLiteral("; ") + tenute + QStringLiteral(".");
    emit RigaLog(riga);
    // Every other draw the put-back changed, and the draws it added.
    constexpr int kDette = 20;
    for (int k = 0; k < r.altre.size() && k < kDette; ++k)
      emit RigaLog(r.altre.at(k));
    if (r.altre.size() > kDette)
      emit RigaLog(QStringLiteral("Altre %1 estrazioni in archivio, diverse da quelle della copia di riferimento del "
                                  "programma, riportate ai suoi valori fino alla sua ultima estrazione.")
                       .arg(r.altre.size() - kDette));
    if (r.aggiunte == 1)
      emit RigaLog(QStringLiteral("Estrazione %1 aggiunta all'archivio dalla copia di riferimento del programma.")
                       .arg(mDrawStoring::DrawName(r.primaAggiunta.concorso, r.primaAggiunta.anno)));
    else if (r.aggiunte > 1)
      emit RigaLog(QStringLiteral("Estrazioni dalla %1 alla %2 (%3) aggiunte all'archivio dalla copia di riferimento "
                                  "del programma.")
                       .arg(mDrawStoring::DrawName(r.primaAggiunta.concorso, r.primaAggiunta.anno),
                            mDrawStoring::DrawName(r.ultimaAggiunta.concorso, r.ultimaAggiunta.anno))
                       .arg(r.aggiunte));
    emit ArchivioRicostruito(r.fatto.last.anno, r.fatto.last.concorso);
    if (archivio_) archivio_->noti = mDrawStoring::KnownDraws();
    LeggiIlPuntatore(true);
  });
}

// ---- Step plumbing ----------------------------------------------------------------------------

void SyncChain::AvviaPasso(QTimer* timer, void (SyncChain::*run)()) {
  timer->start();
  (this->*run)();
}

void SyncChain::Richiedi(ClsHttp* client, qint64 timeout, const QString& url, const QString& cosa, bool senzaCache) {
  client->sData.clear();
  const Richiesta r{client, timeout, url, cosa, senzaCache, std::exchange(rigaAllInvio_, QString()),
                    std::exchange(riservaAllInvio_, -1)};
  // (A request whose turn is kept goes before those waiting theirs.)
  if (r.riservata >= 0) {
    coda_.prepend(r);
    Turno();
    return;
  }
  coda_.append(r);
  if (!tmrTurno_->isActive()) Turno();
}

bool SyncChain::InAttesaDelTurno(const QString& url) const {
  return std::any_of(coda_.cbegin(), coda_.cend(), [&url](const Richiesta& r) { return r.url == url; });
}

void SyncChain::Turno() {
  tmrTurno_->stop();
  while (!coda_.isEmpty()) {
    const qint64 ora = orologio_.elapsed();
    const qint64 turno = coda_.first().riservata;
    // A request whose turn was kept goes at it, as its row said: only a wait
    // the site asked for since holds it (a refusal that came after its turn
    // was given holds the others). A turn kept for it is not taken by another.
    qint64 attesa = turno >= 0 ? std::max(turno - ora, ritmo_.AttesaChiesta(ora)) : ritmo_.Attesa(ora);
    if (attesa == 0 && turno < 0)
      if (const qint64 tenuto = TurnoTenuto(ora); tenuto >= 0) attesa = std::max<qint64>(tenuto - ora, 1);
    // While the site refuses every request, one at a time tries it: the
    // others wait for the block's end (its answer starts the turns again).
    if (attesa == 0 && turno < 0 && ritmo_.InBlocco() && (!prove_.isEmpty() || !riservate_.isEmpty()))
      attesa = kRiguardaBloccoMs;
    if (attesa > 0) {
      // (Asked again when it ends: the turn may have moved meanwhile.)
      tmrTurno_->start(int(attesa));
      return;
    }
    const Richiesta r = coda_.takeFirst();
    if (r.riservata >= 0) riservate_.removeOne(r.riservata);
    Invia(r);
  }
}

qint64 SyncChain::Prenota(qint64 minimoMs) {
  const qint64 ora = orologio_.elapsed();
  // (While the site refuses every request, the turns are a wait apart: it is
  // tried once a wait, not by every page at once.)
  const qint64 spaziatura = std::max(ritmo_.Intervallo(), ritmo_.Trattenuta());
  // As the row says it: a whole tenth of a second from now (the tests' short
  // pauses, below it, as they are).
  auto detto = [ora](qint64 t) { return t - ora >= 100 ? ora + (t - ora + 99) / 100 * 100 : t; };
  qint64 turno = detto(ora + std::max(minimoMs, ritmo_.Attesa(ora)));
  // Apart from the turns kept for others, as the pace wants them.
  for (bool mosso = spaziatura > 0; mosso;) {
    mosso = false;
    for (const qint64 r : std::as_const(riservate_))
      if (turno > r - spaziatura && turno < r + spaziatura) {
        turno = detto(r + spaziatura);
        mosso = true;
      }
  }
  riservate_ << turno;
  return turno - ora;
}

qint64 SyncChain::TurnoTenuto(qint64 ora) {
  // A kept turn whose request did not come (its client still busy, a stop)
  // is let go a moment after it.
  constexpr qint64 kRitardo = 500;
  riservate_.removeIf([ora](qint64 r) { return r + kRitardo < ora; });
  // Without a spacing, a request now makes no other one wait.
  const qint64 spaziatura = ritmo_.Intervallo();
  if (spaziatura <= 0) return -1;
  qint64 primo = -1;
  for (const qint64 r : std::as_const(riservate_))
    if (ora + spaziatura > r && (primo < 0 || r < primo)) primo = r;
  if (primo < 0) return -1;
  // (When the kept turn has come and its request not yet, it is awaited a little.)
  return std::max(primo, ora + 10);
}

void SyncChain::Invia(const Richiesta& r) {
  ClsHttp* client = r.client;
  const qint64 timeout = r.timeout;
  const QString cosa = r.cosa;
  client->TimeOutSeconds = timeout;
  client->SenzaCache = r.senzaCache;
  client->sData.clear();
  // (A row that says the request is made is said as it leaves, not while it waits its turn.)
  if (!r.riga.isEmpty()) emit RigaLog(r.riga);
  client->CallHTTP(r.url, QStringLiteral("GET"));
  richiestaDi_[client] = ritmo_.Inviata(orologio_.elapsed());
  inviataAlle_[client] = orologio_.elapsed();
  if (ritmo_.InBlocco()) prove_.insert(client);
  else prove_.remove(client);
  // A site that keeps the window waiting is said, once per request, from its sending.
  const quint64 inviata = ++inviate_[client];
  if (iAvvisoAttesaMs > 0 && iAvvisoAttesaMs < timeout * 1000)
    QTimer::singleShot(iAvvisoAttesaMs, this, [this, client, inviata, cosa, timeout, g = generazione_] {
      if (g != generazione_ || inviate_.value(client) != inviata || !client->InCorso()) return;
      emit RigaLog(QStringLiteral("Nessuna risposta ancora dal sito per %1 dopo %2: attendo fino a %3 s in tutto.")
                       .arg(cosa, Durata(iAvvisoAttesaMs))
                       .arg(timeout));
    });
}

void SyncChain::DopoPausa(int ms, std::function<void()> poi) {
  ++inPausa_;
  QTimer::singleShot(std::max(ms, 0), this, [this, g = generazione_, poi = std::move(poi)] {
    if (g != generazione_) return;
    --inPausa_;
    poi();
  });
}

SyncChain::Mancata SyncChain::Mancanza(const ClsHttp* client) const {
  Mancata m;
  m.motivo = client->Errore();
  m.passeggera = client->Transitorio();
  const qint64 chiesta = client->AttesaChiesta();
  constexpr qint64 kMassima = RitmoRichieste::kAttesaMassimaMs / 1000;
  if (chiesta > kMassima) {
    // Too long to wait for: the request counts as failed.
    m.passeggera = false;
    m.motivo += QStringLiteral("; il sito chiede di attendere %1 s, oltre i %2 s che attendo al massimo")
                    .arg(chiesta)
                    .arg(kMassima);
  } else if (chiesta > 0) {
    m.attesaMs = int(chiesta * 1000);
  }
  if (m.passeggera && client->StatusHttp() == 429) {
    // A site that limits its rate refuses now and then whatever the pace:
    // its page is asked again at its turn, as long as requests still pass.
    const qint64 da = ritmo_.RifiutaDa(orologio_.elapsed());
    m.limitata = da < RitmoRichieste::kAttesaMassimaMs;
    if (!m.limitata)
      m.motivo += QStringLiteral("; il sito rifiuta ogni richiesta da %1").arg(Durata(da));
  }
  return m;
}

namespace {

// "il sito chiede di attendere 1 s: fino ad allora non invio altre richieste,
// e ", before the pause of a row, when it asked: the requests that other
// rows name meanwhile wait too.
QString AttesaDetta(int attesaMs) {
  return attesaMs > 0 ? QStringLiteral("il sito chiede di attendere %1: fino ad allora non invio altre richieste, e ")
                            .arg(Durata(attesaMs))
                      : QString();
}

}  // namespace

void SyncChain::Rallenta(const ClsHttp* client) {
  const qint64 ora = orologio_.elapsed();
  const int attesa = Mancanza(client).attesaMs;
  prove_.remove(client);
  if (client->StatusHttp() != 429) {
    ritmo_.Attendi(ora, attesa);
    // (A request that tried the site failed otherwise: another may try it.)
    if (ritmo_.InBlocco() && !coda_.isEmpty() && !tmrTurno_->isActive()) tmrTurno_->start(0);
    return;
  }
  if (ritmo_.TroppeRichieste(richiestaDi_.value(client), ora, attesa) != RitmoRichieste::Cambio::Iniziato) return;
  // Why the update slows down, once: what the site said, and what follows.
  const QString poi = QStringLiteral("poi le invio distanziate, al ritmo che il sito accetta.");
  const qint64 chiesta = client->AttesaChiesta();
  const QString senza = Durata(RitmoRichieste::kAttesaSenzaIndicazioneMs);
  if (attesa > 0)
    emit RigaLog(QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) e chiede di attendere %1: "
                                "fino ad allora non invio altre richieste, ")
                     .arg(Durata(attesa)) +
                 poi);
  else if (chiesta > 0)
    emit RigaLog(QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) e chiede di attendere %1 s, "
                                "oltre i %2 s che attendo al massimo: non invio altre richieste per %3, ")
                     .arg(chiesta)
                     .arg(RitmoRichieste::kAttesaMassimaMs / 1000)
                     .arg(senza) +
                 poi);
  else
    emit RigaLog(QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) senza dire quanto attendere: "
                                "non invio altre richieste per %1, ")
                     .arg(senza) +
                 poi);
}

void SyncChain::DiIlRitmo() {
  // The pace of the limits that stand, said again when it changes by half or more.
  const qint64 ritmo = ritmo_.RitmoCerto();
  if (ritmo > 0 && (ritmoDetto_ <= 0 || ritmo * 2 >= ritmoDetto_ * 3 || ritmo * 2 <= ritmoDetto_)) {
    emit RigaLog(QStringLiteral("Il sito limita il numero delle richieste: per questo l'aggiornamento va più piano, "
                                "ora con una richiesta ogni %1.")
                     .arg(SecondiDetti(ritmo)));
    ritmoDetto_ = ritmo;
  }
  // A window of refusals teaches nothing of the pace: said once.
  if (const qint64 finestra = ritmo_.FinestraFinita(); finestra > 0 && !std::exchange(finestraDetta_, true))
    emit RigaLog(QStringLiteral("Il sito ha rifiutato ogni richiesta per %1, qualunque fosse il ritmo, poi ha ripreso "
                                "ad accettarle: il ritmo delle richieste non cambia.")
                     .arg(Durata(finestra)));
}

bool SyncChain::Riprova(Tentativi& t, ClsHttp* client, const QString& nonScaricata, const QString& chiedo,
                        std::function<void()> ancora) {
  const Mancata m = Mancanza(client);
  t.motivi << m.motivo;
  // (A 429 under the pace is not counted: the site merely limits its rate.)
  if (!m.limitata) ++t.richieste;
  if (!m.passeggera || t.richieste > mConferma::Conferma::kRiprove) return false;
  const qint64 minimo =
      m.limitata ? m.attesaMs : std::max(mConferma::Conferma::PausaDopo(t.richieste, iPausaRiprovaMs), m.attesaMs);
  const qint64 pausa = Prenota(minimo);
  emit RigaLog(QStringLiteral("%1: %2; %3%4 di nuovo fra %5.")
                   .arg(nonScaricata, m.motivo, AttesaDetta(m.attesaMs), chiedo, Durata(pausa)));
  DopoPausa(int(pausa), [this, turno = orologio_.elapsed() + pausa, ancora = std::move(ancora)] {
    riservaAllInvio_ = turno;
    ancora();
  });
  return true;
}

SyncChain::Risposta SyncChain::Prendi(ClsHttp* client, QTimer* timer, QString* page) {
  if (!client || !timer->isActive()) return Risposta::Attesa;
  // A request waiting for its turn has no reply yet: what the client holds
  // is its request before's.
  if (std::any_of(coda_.cbegin(), coda_.cend(), [client](const Richiesta& r) { return r.client == client; }))
    return Risposta::Attesa;
  // (The results site answered: it can be reached.)
  const bool risultati = client != cHttpProgramData;
  if (!client->sData.trimmed().isEmpty()) {
    *page = client->sData;
    client->sData.clear();
    timer->stop();
    if (risultati) irraggiungibile_.clear();
    // (A site that limits its requests let it pass: what it says of the pace.)
    prove_.remove(client);
    const bool fineBlocco = ritmo_.Passata(richiestaDi_.value(client));
    DiIlRitmo();
    // The requests that waited for the block's end go.
    if (fineBlocco && !coda_.isEmpty()) tmrTurno_->start(0);
    return Risposta::Pagina;
  }
  if (client->StatoRichiesta() == ClsHttp::Stato::Errore) {
    timer->stop();
    if (risultati) irraggiungibile_ = client->Irraggiungibile() ? client->Errore() : QString();
    Rallenta(client);
    return Risposta::Errore;
  }
  return Risposta::Attesa;
}

QString SyncChain::Mancanze(const QStringList& missingKeys, const QStringList& unreadable) {
  // The values of some keys in a player's words, each said once, in the
  // order a page shows them.
  auto words = [](const QStringList& keys) {
    QStringList said;
    auto say = [&said](const QString& w) {
      if (!said.contains(w)) said << w;
    };
    QList<int> prizes, superstar;  // the points of the rows that lack their prizes
    bool jollyRow = false;
    for (const QString& key : keys) {
      if (key.startsWith(QLatin1String("vincitori_")) || key.startsWith(QLatin1String("quota_"))) {
        const QString category = key.section(u'_', 1);
        if (category == QLatin1String("5p")) jollyRow = true;
        else if (category.endsWith(QLatin1String("ss"))) superstar << category.left(1).toInt();
        else prizes << category.toInt();
      }
    }
    // A list of points, "4, 3 e 2 punti" ("1 punto" alone).
    const auto points = &mDrawStoring::PuntiDetti;
    const struct {
      const char* key;
      const char* words;
    } values[] = {{"num_1", "i numeri estratti"},      {"num_2", "i numeri estratti"},
                  {"num_3", "i numeri estratti"},      {"num_4", "i numeri estratti"},
                  {"num_5", "i numeri estratti"},      {"num_6", "i numeri estratti"},
                  {"num_j", "il numero Jolly"},         {"num_ss", "il numero SuperStar"},
                  {"numerototalevincite", "il totale dei vincitori"},
                  {"jackpot", "il jackpot"},           {"importototalevincite", "il totale delle vincite"},
                  {"montepremi", "il montepremi"}};
    for (const auto& v : values)
      if (keys.contains(QLatin1String(v.key))) say(QString::fromUtf8(v.words));
    if (prizes.size() >= 5 && jollyRow) {
      say(QStringLiteral("la tabella dei premi"));
    } else {
      if (!prizes.isEmpty()) say(QStringLiteral("i premi di ") + points(prizes));
      if (jollyRow) say(QStringLiteral("il premio del 5+1"));
    }
    if (superstar.size() >= 6) say(QStringLiteral("la tabella dei premi SuperStar"));
    else if (!superstar.isEmpty()) say(QStringLiteral("i premi SuperStar di ") + points(superstar));
    return said;
  };
  // "manca il jackpot", "mancano i numeri estratti e il jackpot".
  auto sentence = [](QStringList said, const QString& one, const QString& many) {
    const bool plural = said.size() > 1 || said.first().startsWith(QLatin1String("i "));
    const QString last = said.takeLast();
    const QString all = said.isEmpty() ? last : said.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
    return (plural ? many : one) + u' ' + all;
  };
  // What the page lacks, and what it shows in a form the reading rules do
  // not read (never called missing).
  QStringList lacking;
  for (const QString& key : missingKeys)
    if (!unreadable.contains(key)) lacking << key;
  QStringList parts;
  if (const QStringList said = words(lacking); !said.isEmpty())
    parts << sentence(said, QStringLiteral("manca"), QStringLiteral("mancano"));
  if (const QStringList said = words(unreadable); !said.isEmpty())
    parts << sentence(said, QStringLiteral("non si legge"), QStringLiteral("non si leggono"));
  if (parts.isEmpty()) return QStringLiteral("pagina incompleta");
  return parts.join(QStringLiteral("; "));
}

SyncChain::Lettura SyncChain::LeggiDettaglio(const QString& page, const QString& slug, qint64 concorso,
                                             const QString& what, bool ultimaDelSito, const std::atomic<bool>& ferma) {
  Lettura out;
  // "<what> non valida: <motivo>."
  auto refuse = [&out, &what](const QString& motivo, const QString& how = QStringLiteral("non valida")) {
    out.motivo = motivo;
    out.why = QStringLiteral("%1 %2: %3.").arg(what, how, motivo);
  };
  const auto day = mPageReader::DataDaSlug(slug);
  if (!day) {
    refuse(QStringLiteral("\"%1\" non è una data gg-mm-aaaa").arg(mDrawStoring::ShownValue(slug)));
    return out;
  }
  // A page of some megabytes is read no further once the update is stopped.
  const mPageReader::FermoLettura stop(ferma);
  // The page may show other draws besides its own (a ticker of the newest
  // draw, a box of latest results, another draw's prizes or whole article)
  // and may say which draw each is (nothing obliges it to): every value read
  // comes from the part of the page of the draw looked for, never from a box
  // of another draw, and a page whose own draw is another than the one the
  // link promised (its number, year and day) is the wrong page.
  const mPageReader::IdentitaPagina identity = mPageReader::LeggiIdentitaPagina(page);
  const mPageReader::SceltaNumeri chosen =
      mPageReader::ScegliNumeri(page, identity, concorso, *day, ultimaDelSito);
  QStringList missing, missingKeys;
  auto detail = mPageReader::LeggiPaginaDettaglio(page, slug, concorso, &missing, &missingKeys, &chosen.parte);
  QStringList unreadable;
  if (!missing.isEmpty()) unreadable = mPageReader::ChiaviIlleggibili(page, missingKeys, &identity);
  if (mPageReader::LetturaFermata()) {
    out.fermata = true;
    return out;
  }
  if (!missing.isEmpty()) {
    refuse(Mancanze(missingKeys, unreadable));
    return out;
  }
  switch (chosen.esito) {
    case mPageReader::SceltaNumeri::Esito::AltraEstrazione:
      refuse(chosen.dichiarazione, QStringLiteral("non corrisponde all'estrazione cercata"));
      return out;
    case mPageReader::SceltaNumeri::Esito::NumeriDiversi:
      refuse(QStringLiteral("un riquadro %1, ma con numeri diversi da quelli della pagina").arg(chosen.dichiarazione));
      return out;
    case mPageReader::SceltaNumeri::Esito::Indistinte:
      refuse(QStringLiteral("mostra più estrazioni, ognuna con i suoi premi, e non dice quale sia quella cercata"));
      return out;
    case mPageReader::SceltaNumeri::Esito::Dubbio:
      refuse(chosen.dichiarazione);
      return out;
    case mPageReader::SceltaNumeri::Esito::NumeriAltrui:
      refuse(QStringLiteral("non si leggono i numeri estratti: la pagina li mostra solo nel riquadro %1")
                 .arg(chosen.dichiarazione));
      return out;
    case mPageReader::SceltaNumeri::Esito::Letta:
      break;
  }
  out.detail = std::move(detail);
  return out;
}

// ---- Program data ------------------------------------------------------------------------------

void SyncChain::thrSync1_ProgramData_Run() {
  Richiedi(cHttpProgramData, iTimeOutDatiProgramma, App::ProductSiteUrl() + QStringLiteral("/get-program-data/"),
           QStringLiteral("i dati del programma"));
}

void SyncChain::tmrSync1_ProgramData_Action() {
  QString page;
  switch (Prendi(cHttpProgramData, tmrSync1_ProgramData, &page)) {
    case Risposta::Attesa:
      return;
    case Risposta::Errore:
      if (Riprova(datiProgramma_, cHttpProgramData, QStringLiteral("Dati del programma non scaricati"),
                  QStringLiteral("li chiedo"),
                  [this] { AvviaPasso(tmrSync1_ProgramData, &SyncChain::thrSync1_ProgramData_Run); }))
        return;
      // The operators are not needed to bring the draws up to date: the update goes on.
      emit RigaLog(QStringLiteral("Dati del programma non scaricati (%1): operatori non aggiornati.")
                       .arg(mConferma::MotiviDetti(datiProgramma_.motivi)));
      FineDatiProgramma();
      break;
    case Risposta::Pagina:
      AParte<DatiProgramma>(
          [json = page](DbSQLite& archive) {
            DatiProgramma out;
            QVector<TB01_GIOCAONLINE> rows;
            if (mProgramData::LeggiDatiProgramma(json, &rows, &out.why))
              out.stored = mProgramData::SalvaDatiProgramma(rows, archive);
            if (out.stored && !out.stored->ok) {
              out.occupato = mDB::Occupato(archive);
              out.motivo = mDB::MotivoNonAperto(archive);
            }
            return out;
          },
          [this](const DatiProgramma& done) { DopoDatiProgramma(done); }, kEstrazioniNonAggiornate);
      return;
  }
  Avvia2_ProcessoSync(bolAvviaProcessoSync);
}

void SyncChain::FineDatiProgramma() {
  if (std::exchange(datiProgrammaAperti_, false)) emit RigaLog(QStringLiteral("Aggiorno dati programma - END."));
}

void SyncChain::DopoDatiProgramma(const DatiProgramma& done) {
  if (!done.stored) {
    emit RigaLog(QStringLiteral("Dati del programma non validi (%1): operatori non aggiornati.").arg(done.why));
    FineDatiProgramma();
  } else if (!done.stored->ok) {
    // Nothing more can be stored while another program holds the archive:
    // the draws the player asked for are not brought up to date either.
    if (done.occupato) {
      Interrompi(NonFatto(kEstrazioniNonAggiornate, true, QString()));
      return;
    }
    emit RigaLog(NonFatto(kOperatoriNonAggiornati, done.occupato, done.motivo));
    FineDatiProgramma();
  } else {
    for (const QString& code : done.stored->scartati)
      emit RigaLog(QStringLiteral("Operatore %1 non salvato: il suo indirizzo non è https.")
                       .arg(mDrawStoring::ShownValue(code)));
    QStringList newer;
    for (const QString& version : done.stored->versioni)
      if (App::NonReleaseVersion < mProgramData::NumeroVersionePubblicata(version)) newer << version;
    emit DatiProgrammaSalvati(newer);
    FineDatiProgramma();
  }
  Avvia2_ProcessoSync(bolAvviaProcessoSync);
}

// ---- The pages asked for again ------------------------------------------------------------------

void SyncChain::thrSync3_UpdLastDett_Run() {
  // A page asked for again, once its reply before was read: past any cache.
  const Pagina& p = pagine_.at(diNuovo_);
  Richiedi(cHttpLastDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + p.slug,
           PerLaPagina(p), true);
}

void SyncChain::tmrSync3_UpdLastDett_Action() {
  RispostaDellaPagina(Canale::DiNuovo, cHttpLastDett, tmrSync3_UpdLastDett);
}

void SyncChain::RispostaDellaPagina(Canale canale, ClsHttp* client, QTimer* timer) {
  QString page;
  const Risposta got = Prendi(client, timer, &page);
  if (got == Risposta::Attesa) return;
  if (got == Risposta::Errore) {
    NonAvuta(Posto(canale), canale, Mancanza(client));
    return;
  }
  Arrivata(Posto(canale), canale, page);
}

void SyncChain::thrRiprova_Run() {
  // A page asked for again after a quick failure, at the turn its row said: past any cache.
  const Pagina& p = pagine_.at(riprova_);
  riservaAllInvio_ = turnoDi_.take(riprova_);
  Richiedi(cHttpRiprova, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + p.slug,
           PerLaPagina(p), true);
}

void SyncChain::tmrRiprova_Action() { RispostaDellaPagina(Canale::Riprova, cHttpRiprova, tmrRiprova); }

// ---- Year pages ----------------------------------------------------------------------------------------

void SyncChain::thrSync4_Anno_Run() {
  Richiedi(cHttpAnno, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/%1").arg(UP01_CURR_ANNO),
           QStringLiteral("la pagina delle estrazioni del %1").arg(UP01_CURR_ANNO));
}

void SyncChain::tmrSync4_Anno_Action() {
  QString page;
  const Risposta got = Prendi(cHttpAnno, tmrSync4_Anno, &page);
  if (got == Risposta::Attesa) return;
  if (got == Risposta::Errore) {
    // The year after the newest draw's may have no page yet: no further draw.
    if (cHttpAnno->StatusHttp() == 404 && ultimoAnno_ < UP01_CURR_ANNO) {
      cHttpAnno->sData.clear();
      anno_ = Tentativi();
      LeggiPagine();
      return;
    }
    const QString what = QStringLiteral("Pagina delle estrazioni del %1").arg(UP01_CURR_ANNO);
    if (Riprova(anno_, cHttpAnno, what + QStringLiteral(" non scaricata"), QStringLiteral("la chiedo"),
                [this] { AvviaPasso(tmrSync4_Anno, &SyncChain::thrSync4_Anno_Run); }))
      return;
    Interrompi(what + QStringLiteral(" non scaricata: %1.").arg(mConferma::MotiviDetti(anno_.motivi)));
    return;
  }
  anno_ = Tentativi();
  CercaNellAnno(page);
}

void SyncChain::CercaNellAnno(const QString& page) {
  const QString what = QStringLiteral("Pagina delle estrazioni del %1").arg(UP01_CURR_ANNO);
  // Every draw the page lists after the newest one the search has, one after
  // the other: its link names a day of the year, and the page links it to one
  // detail page that it links to no other draw.
  bool listed = false;
  for (;;) {
    const mPageReader::PaginaAnno found = mPageReader::CercaEstrazione(page, UP01_CURR_CONCORSO, UP01_CURR_ANNO);
    if (found.esito == mPageReader::PaginaAnno::EsitoRicerca::Malformata) {
      Interrompi(what +
                 QStringLiteral(" non valida: manca il collegamento dell'estrazione n.%1.").arg(UP01_CURR_CONCORSO));
      return;
    }
    if (found.esito != mPageReader::PaginaAnno::EsitoRicerca::Trovata) break;
    const auto date = mPageReader::DataDaSlug(found.slug);
    if (!date || date->year() != UP01_CURR_ANNO) {
      Interrompi(what + QStringLiteral(" non valida: il collegamento dell'estrazione n.%1 porta a \"%2\", che non è "
                                       "una data gg-mm-aaaa del %3.")
                            .arg(UP01_CURR_CONCORSO)
                            .arg(mDrawStoring::ShownValue(found.slug))
                            .arg(UP01_CURR_ANNO));
      return;
    }
    // A page that links the same detail page to two draws, or the draw to
    // two pages, cannot say which draw a page holds.
    const auto links = mPageReader::Collegamenti(page, UP01_CURR_CONCORSO, UP01_CURR_ANNO, found.slug);
    for (const qint64 other : links.concorsiDelloSlug) {
      if (other == UP01_CURR_CONCORSO) continue;
      Interrompi(what + QStringLiteral(" non valida: collega la pagina %1 sia all'estrazione n.%2 sia alla n.%3.")
                            .arg(found.slug)
                            .arg(UP01_CURR_CONCORSO)
                            .arg(other));
      return;
    }
    for (const QString& other : links.slugDelConcorso) {
      if (other == found.slug) continue;
      Interrompi(what + QStringLiteral(" non valida: collega l'estrazione n.%1 a due pagine, %2 e %3.")
                            .arg(UP01_CURR_CONCORSO)
                            .arg(found.slug, mDrawStoring::ShownValue(other)));
      return;
    }
    Pagina p;
    p.anno = UP01_CURR_ANNO;
    p.concorso = UP01_CURR_CONCORSO;
    p.slug = found.slug;
    p.dellaCopia = std::any_of(dellaCopia_.cbegin(), dellaCopia_.cend(), [&p](const mArchiveRebuild::DelRiferimento& d) {
      return d.valori.anno == p.anno && d.valori.concorso == p.concorso;
    });
    pagine_ << p;
    ultimoAnno_ = UP01_CURR_ANNO;
    ultimoConcorso_ = UP01_CURR_CONCORSO;
    ++UP01_CURR_CONCORSO;
    listed = true;
  }
  if (!listed) {
    // A page that lists draws, but none in the form the search reads, cannot
    // say whether the draw is there: the update does not take it for the end.
    const QString unread = QStringLiteral("Pagina dell'anno %1 non riconosciuta: ").arg(UP01_CURR_ANNO);
    if (ultimoAnno_ < UP01_CURR_ANNO) {
      if (mPageReader::HaLinkEstrazioni(page) && !mPageReader::HaChiaviEstrazioni(page)) {
        Interrompi(unread + QStringLiteral("elenca delle estrazioni, ma nessuna scritta come %1.")
                                .arg(mPageReader::ChiaveConcorso(UP01_CURR_CONCORSO, UP01_CURR_ANNO).mid(1).chopped(1)));
        return;
      }
      LeggiPagine();
      return;
    }
    // The page of the newest stored draw's year lists that draw: a page
    // without any draw is not a year page, and one without that draw in the
    // form the search reads is not read right.
    if (ultimoConcorso_ > 0 && !mPageReader::HaLinkEstrazioni(page)) {
      Interrompi(what + QStringLiteral(" non valida: nessuna estrazione elencata."));
      return;
    }
    if (ultimoConcorso_ > 0 && bUltimaInArchivio &&
        !page.contains(mPageReader::ChiaveConcorso(ultimoConcorso_, ultimoAnno_), Qt::CaseInsensitive)) {
      Interrompi(unread + QStringLiteral("manca l'estrazione %1 già in archivio.")
                              .arg(mPageReader::ChiaveConcorso(ultimoConcorso_, ultimoAnno_).mid(1).chopped(1)));
      return;
    }
  }
  UP01_CURR_ANNO += 1;
  UP01_CURR_CONCORSO = 1;
  // (The label names the newest draw listed, or stored: never draw 1 of a
  // year whose page the site has not given yet.)
  Corrente(ultimoAnno_, ultimoConcorso_);
  ScriviEtichette(false);
  AvviaPasso(tmrSync4_Anno, &SyncChain::thrSync4_Anno_Run);
}

// ---- The pages of the draws ------------------------------------------------------------------------

void SyncChain::LeggiPagine() {
  if (cHttpAnno) cHttpAnno->sData.clear();
  // The stored draws first, oldest first, each with its values in the
  // archive: those with values no draw of their time can have (each said),
  // then the newest ones; then the new draws the year pages listed.
  QVector<mDrawStoring::DrawValues> rilette;
  for (const mArchiveRebuild::Impossibile& d : impossibili_) {
    const bool tra = std::any_of(ultime_.cbegin(), ultime_.cend(), [&d](const mDrawStoring::DrawValues& v) {
      return v.anno == d.valori.anno && v.concorso == d.valori.concorso;
    });
    if (!d.cosa.isEmpty())
      emit RigaLog(QStringLiteral("Estrazione %1 in archivio con valori che nessuna estrazione del suo tempo può avere: "
                                  "%2. Rileggo la sua pagina a ogni aggiornamento finché due risposte uguali del sito "
                                  "non la correggono.")
                       .arg(mDrawStoring::DrawName(d.valori.concorso, d.valori.anno), mDrawStoring::Elenco(d.cosa)));
    // (A draw whose prizes were not all out is no damage: they are only not out yet.)
    if (!d.nonPubblicati.isEmpty())
      emit RigaLog(mDrawStoring::NonAncoraInArchivio(d.valori.concorso, d.valori.anno, d.nonPubblicati,
                                                     mDrawStoring::PremiNonPubblicati(d.valori)));
    else if (d.incompleta && d.cosa.isEmpty())
      emit RigaLog(QStringLiteral("Estrazione %1 in archivio da una pagina che non la mostrava completa. Rileggo la "
                                  "sua pagina a ogni aggiornamento finché due risposte uguali del sito non la "
                                  "mostrano completa.")
                       .arg(mDrawStoring::DrawName(d.valori.concorso, d.valori.anno)));
    if (!tra) rilette << d.valori;
  }
  // (The others are chosen by turns: those left now come before these next time.)
  if (altreDaRileggere_ > 0) {
    const int aggiornamenti = (altreDaRileggere_ + kImpossibiliRiletti - 1) / kImpossibiliRiletti;
    emit RigaLog(QStringLiteral("Altre %1 estrazioni in archivio attendono che la loro pagina sia riletta: se ne "
                                "rileggono al più %2 per aggiornamento, a turno, e queste %3.")
                     .arg(altreDaRileggere_)
                     .arg(kImpossibiliRiletti)
                     .arg(aggiornamenti == 1 ? QStringLiteral("si rileggeranno al prossimo")
                                             : QStringLiteral("si rileggeranno nei prossimi %1").arg(aggiornamenti)));
  }
  QVector<Pagina> stored;
  for (const mDrawStoring::DrawValues& v : rilette + ultime_) {
    Pagina p;
    p.premi = true;
    p.ultima = v.anno == UP01_LAST_ANNO && v.concorso == UP01_LAST_CONCORSO;
    p.incompleta = incomplete_.contains({v.anno, v.concorso});
    p.anno = v.anno;
    p.concorso = v.concorso;
    p.slug = mFunz::LongEuropeanDate(v.data, QStringLiteral("-"));
    p.conferma = mConferma::Conferma(v);
    stored << p;
  }
  pagine_ = stored + pagine_;
  // The site's newest draw's page first, when it is not the next one: a page
  // that shows a box of it in place of its own values is caught by it
  // whatever else goes wrong. Then the stored draws' pages, the latest
  // first, then the new draws in order.
  ordine_.clear();
  const int first = int(stored.size());
  const int last = int(pagine_.size()) - 1;
  if (last - first >= 1) ordine_ << last;
  for (int i = first - 1; i >= 0; --i) ordine_ << i;
  for (int i = first; i <= last; ++i)
    if (!ordine_.contains(i)) ordine_ << i;
  prossima_ = 0;
  Avanza();
}

void SyncChain::Avanza() {
  if (FERMA) {
    FermataUtente();
    return;
  }
  // The next page's first request, once the one before was read.
  while (prima_ < 0 && !primeFinite_ && prossima_ < ordine_.size()) {
    const int index = ordine_.at(prossima_++);
    Pagina& p = pagine_[index];
    if (p.conferma.stato() != mConferma::Conferma::Stato::DaChiedere) continue;
    prima_ = index;
    const bool ahead = prossima_ == 1 && index == pagine_.size() - 1 && !p.premi &&
                       std::count_if(pagine_.cbegin(), pagine_.cend(), [](const Pagina& q) { return !q.premi; }) > 1;
    if (p.premi)
      rigaAllInvio_ = QStringLiteral("Rileggo la pagina dell'estrazione n.%1 - Anno %2 - Data %3, già in archivio")
                          .arg(p.concorso)
                          .arg(p.anno)
                          .arg(p.slug);
    else
      rigaAllInvio_ = (ahead ? QStringLiteral("Leggo prima l'ultima estrazione pubblicata: n.%1 - Anno %2 - Data %3")
                             : QStringLiteral("Leggo la pagina dell'estrazione n.%1 - Anno %2 - Data %3"))
                          .arg(p.concorso)
                          .arg(p.anno)
                          .arg(p.slug);
    if (!p.premi) {
      UP01_CURR_DETTAGLIO = p.slug;
      Corrente(p.anno, p.concorso);
      ScriviEtichette(false);
    }
    if (!p.conferma.Chiedi()) {
      Incoerente(index, "Chiedi");
      return;
    }
    emit PassoAvviato();
    AvviaPasso(tmrSync5_Dett, &SyncChain::thrSync5_Dett_Run);
  }
  // A page asked for again, once its reply before was read (or after the
  // pause that followed a quick failure): beside the first request of the
  // next page.
  if (diNuovo_ < 0 && !daRichiedere_.isEmpty()) {
    diNuovo_ = daRichiedere_.takeFirst();
    Pagina& p = pagine_[diNuovo_];
    // (A page asked again after a failure was said with the failure.)
    const bool dopoErrore = p.conferma.stato() == mConferma::Conferma::Stato::DaRiprovare;
    const qsizetype lette = p.conferma.Letture().size();
    if (!dopoErrore && p.premi && lette == 1) {
      rigaAllInvio_ = QStringLiteral("Chiedo di nuovo la pagina dell'estrazione n.%1 - Anno %2 - Data %3, già in "
                                     "archivio, per conferma")
                          .arg(p.concorso)
                          .arg(p.anno)
                          .arg(p.slug);
    } else if (!dopoErrore && lette > 1) {
      rigaAllInvio_ = QStringLiteral("Chiedo ancora la pagina dell'estrazione n.%1 - Anno %2 - Data %3: le ultime due "
                                     "risposte del sito sono diverse")
                          .arg(p.concorso)
                          .arg(p.anno)
                          .arg(p.slug);
    }
    if (!p.conferma.Chiedi()) {
      Incoerente(diNuovo_, "Chiedi");
      return;
    }
    AvviaPasso(tmrSync3_UpdLastDett, &SyncChain::thrSync3_UpdLastDett_Run);
  }
  // A page asked for again after a quick failure, at the turn kept for it.
  if (riprova_ < 0 && !daRiprovare_.isEmpty()) {
    riprova_ = daRiprovare_.takeFirst();
    if (!pagine_[riprova_].conferma.Chiedi()) {
      Incoerente(riprova_, "Chiedi");
      return;
    }
    AvviaPasso(tmrRiprova, &SyncChain::thrRiprova_Run);
  }
  if (prima_ >= 0 || diNuovo_ >= 0 || riprova_ >= 0 || !daRichiedere_.isEmpty() || !daRiprovare_.isEmpty() ||
      inPausa_ > 0)
    return;
  if (!primeFinite_ && prossima_ < ordine_.size()) return;
  Esamina();
}

void SyncChain::thrSync5_Dett_Run() {
  Richiedi(cHttpDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + pagine_.at(prima_).slug,
           PerLaPagina(pagine_.at(prima_)));
}

void SyncChain::tmrSync5_Dett_Action() { RispostaDellaPagina(Canale::Prima, cHttpDett, tmrSync5_Dett); }

void SyncChain::NonAvuta(int index, Canale canale, const Mancata& m) {
  Posto(canale) = -1;
  Pagina& p = pagine_[index];
  if (!p.conferma.NonScaricata(m.motivo, m.passeggera, !m.limitata)) {
    Incoerente(index, "NonScaricata");
    return;
  }
  if (p.conferma.stato() == mConferma::Conferma::Stato::DaRiprovare) {
    // A failure that may pass: the page is asked for again after a pause
    // (at least the wait the site asked for; a 429 under the pace, at its
    // turn), on the client of its own, at the turn kept for it; the next
    // pages' requests go on meanwhile.
    const qint64 minimo = m.limitata ? m.attesaMs : std::max<qint64>(p.conferma.PausaMs(iPausaRiprovaMs), m.attesaMs);
    const qint64 pausa = Prenota(minimo);
    // (A page already read, asked again to confirm it, is said as such.)
    emit RigaLog(p.conferma.Letture().isEmpty()
                     ? QStringLiteral("%1 non scaricata: %2; %3la chiedo di nuovo fra %4.")
                           .arg(p.Cosa(), m.motivo, AttesaDetta(m.attesaMs), Durata(pausa))
                     : QStringLiteral("%1, già letta, non scaricata quando l'ho chiesta di nuovo per conferma: %2; "
                                      "%3la chiedo ancora fra %4.")
                           .arg(p.Cosa(), m.motivo, AttesaDetta(m.attesaMs), Durata(pausa)));
    DopoPausa(int(pausa), [this, index, turno = orologio_.elapsed() + pausa] {
      turnoDi_[index] = turno;
      daRiprovare_ << index;
      Avanza();
    });
  } else if (!p.premi && !p.dellaCopia && !primeFinite_) {
    // Without a new draw's page the draws after it cannot be written, nor
    // the draws before it checked against it: no further page is asked for
    // the first time, and once the replies on their way are in, the pages
    // read are checked. (A stored draw's page that cannot be had keeps what
    // is stored, and a new draw the reference copy holds is stored from the
    // copy: the new draws' pages are still read.)
    primeFinite_ = true;
    senzaRisposta_ = index;
  }
  Avanza();
}

void SyncChain::Arrivata(int index, Canale canale, const QString& page) {
  Pagina& p = pagine_[index];
  const mConferma::Conferma::Arrivo arrivo = p.conferma.Arrivata(page);
  if (arrivo == mConferma::Conferma::Arrivo::Rifiutato) {
    Incoerente(index, "Arrivata");
    return;
  }
  if (arrivo == mConferma::Conferma::Arrivo::LettaUguale) {
    // The text of the reply before: read alike.
    DopoLettura(index, canale);
    return;
  }
  // The site's newest draw, whose page a caption about the latest draw speaks of.
  const bool ultimaDelSito = index == pagine_.size() - 1;
  AParte<Lettura>(
      [page, slug = p.slug, concorso = p.concorso, what = p.Cosa(), ultimaDelSito, tasks = Lavori()](DbSQLite&) {
        return LeggiDettaglio(page, slug, concorso, what, ultimaDelSito, tasks->fermaLettura);
      },
      [this, index, canale](const Lettura& letta) {
        if (letta.fermata) {
          FermataUtente();
          return;
        }
        if (!pagine_[index].conferma.Letta(letta)) {
          Incoerente(index, "Letta");
          return;
        }
        DopoLettura(index, canale);
      },
      QString());
}

void SyncChain::Incoerente(int index, const char* chiamata) {
  // The replies of a page and what the chain did with them no longer agree
  // (a fault of the program): nothing of the update is written on them.
  Log::Write(QStringLiteral("SyncChain - %1 rifiutata per la pagina %2").arg(QLatin1String(chiamata)).arg(index));
  const QString cosa = index >= 0 && index < pagine_.size() ? pagine_.at(index).Cosa() : QStringLiteral("Pagina");
  Interrompi(cosa + QStringLiteral(": il programma ha perso il filo delle sue risposte (errore interno); nessuna "
                                   "estrazione è stata salvata su di esse. Premere di nuovo \"Aggiorna estrazioni\"."));
}

void SyncChain::DopoLettura(int index, Canale canale) {
  Posto(canale) = -1;
  if (pagine_.at(index).conferma.stato() == mConferma::Conferma::Stato::DaRichiedere) daRichiedere_ << index;
  Avanza();
}

// ---- The check of every page ---------------------------------------------------------------------------

void SyncChain::Esamina() {
  // (Said once: the check made again after a repair is said by the repair's row.)
  if (!confrontoDetto_) emit RigaLog(QStringLiteral("Confronto le pagine lette con l'archivio e tra loro."));
  confrontoDetto_ = true;
  AParte<Esame>([pagine = pagine_, oggi = Oggi.isValid() ? Oggi : QDate::currentDate(), senzaRisposta = senzaRisposta_,
                 riferimento = dellaCopia_, tasks = Lavori()](DbSQLite& archive) {
                  mConferma::Contesto c;
                  c.oggi = oggi;
                  c.archive = &archive;
                  c.noti = &tasks->noti;
                  c.pagine = &tasks->pagine;
                  c.senzaRisposta = senzaRisposta;
                  c.riferimento = &riferimento;
                  return mConferma::Esamina(pagine, c);
                },
                [this](const Esame& esame) { DopoEsame(esame); }, QStringLiteral("Estrazioni non salvate"));
}

void SyncChain::DopoEsame(const Esame& esame) {
  if (FERMA) {
    FermataUtente();
    return;
  }
  esame_ = esame;
  if (esame.occupato || !esame.motivoDb.isEmpty()) {
    Interrompi(NonFatto(QStringLiteral("Estrazioni non salvate"), esame.occupato, esame.motivoDb));
    return;
  }
  // Without the page of the site's newest draw nothing is written, nor put
  // right, but the new draws the reference copy holds (the check left no
  // repair and no page to read).
  // A few rebuilds a run at most: each one puts a draw right for good.
  constexpr int kRicostruzioni = 8;
  if (!esame.correzione.giuste.isEmpty()) {
    if (ricostruzioni_ >= kRicostruzioni) {
      const auto& g = esame.correzione.giuste.first();
      Interrompi(QStringLiteral("Estrazione %1 in archivio non corretta: l'archivio è già stato ricostruito %2 volte in "
                                "questo aggiornamento; l'estrazione resta in dubbio.")
                     .arg(mConferma::Nome(g.concorso, g.anno))
                     .arg(ricostruzioni_));
      return;
    }
    Correggi(esame.correzione, esame.inArchivio);
    return;
  }
  if (esame.rileggere) {
    // A stored draw an earlier update wrote, whose values a page shows: its
    // page is read, and decides; then every page is checked again.
    const mDrawStoring::DrawValues& d = *esame.rileggere;
    Pagina p;
    p.premi = true;
    p.anno = d.anno;
    p.concorso = d.concorso;
    p.slug = mFunz::LongEuropeanDate(d.data, QStringLiteral("-"));
    p.conferma = mConferma::Conferma(d);
    int at = 0;
    while (at < pagine_.size() && pagine_.at(at).premi && std::pair(pagine_.at(at).anno, pagine_.at(at).concorso) <
                                                                std::pair(d.anno, d.concorso))
      ++at;
    pagine_.insert(at, p);
    if (senzaRisposta_ >= at) ++senzaRisposta_;
    // (Its page is the one page left to ask for.)
    ordine_ = {at};
    prossima_ = 0;
    primeFinite_ = false;
    Avanza();
    return;
  }
  Scrivi(0);
}

void SyncChain::Correggi(const mConferma::Correzione& c, const QVector<mDrawStoring::DrawValues>& inArchivio) {
  const auto& primo = c.giuste.first();
  const QString nonFatto = QStringLiteral("Estrazione %1 in archivio non corretta").arg(mConferma::Nome(primo.concorso, primo.anno));
  struct Fatto {
    bool fermata = false;
    QString motivo;
    std::shared_ptr<mArchiveRebuild::Prepared> ricostruito;
  };
  AParte<Fatto>(
      [c, tasks = Lavori()](DbSQLite& archive) {
        Fatto out;
        mArchiveRebuild::Request request = c.Richiesta(archive.DatabaseFile);
        request.stop = &tasks->fermaLettura;  // ("Ferma" gives the rebuild up, the archive as it was)
        request.attesaMs = request.budgetMs = kAttesaArchivioMs;
        auto prepared = std::make_shared<mArchiveRebuild::Prepared>(mArchiveRebuild::Prepare(request));
        if (!prepared->Ready()) {
          out.fermata = tasks->fermaLettura;
          out.motivo = prepared->outcome().message;
          if (!out.motivo.endsWith(u'.')) out.motivo += u'.';
          return out;
        }
        // Every connection of the run to the archive closed before it is replaced.
        tasks->Chiudi();
        out.ricostruito = prepared;
        return out;
      },
      [this, c, inArchivio, nonFatto](const Fatto& f) {
        if (f.fermata || FERMA) {
          if (f.ricostruito) f.ricostruito->Discard();
          FermataUtente();
          return;
        }
        if (!f.ricostruito) {
          // It cannot be put right now: nothing is written, the next update tries again.
          Interrompi(f.motivo);
          return;
        }
        const mArchiveRebuild::Outcome fatto = f.ricostruito->outcome();
        MettiAlPosto(f.ricostruito, nonFatto, [this, c, inArchivio, fatto] {
          for (int g = 0; g < c.giuste.size(); ++g)
            emit RigaLog(mConferma::RigaCorretta(c.giuste.at(g), inArchivio.at(g),
                                                 g + 1 == c.giuste.size() ? fatto : mArchiveRebuild::Outcome()));
          emit ArchivioRicostruito(fatto.last.anno, fatto.last.concorso);
          ++ricostruzioni_;
          if (archivio_) archivio_->noti = mDrawStoring::KnownDraws();
          // The pages read are checked again against the archive put right; none is fetched again.
          Esamina();
        });
      },
      nonFatto);
}

void SyncChain::MettiAlPosto(const std::shared_ptr<mArchiveRebuild::Prepared>& prepared, const QString& nonFatto,
                             std::function<void()> fatto) {
  // The window's handle is opened again whatever becomes of the swap, also
  // when the window is closed meanwhile and the chain drops its end: the
  // task's last word, on the window's thread.
  struct Riapri {
    ~Riapri() {
      if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
          if (mDB::DB && !mDB::DB->IsConnected()) mArchiveRebuild::ReopenWindowHandle();
        }, Qt::QueuedConnection);
    }
  };
  // The window's handle closed meanwhile (PutInPlace wants every handle of
  // the program on the archive closed).
  mArchiveRebuild::CloseWindowHandle();
  AParte<mArchiveRebuild::Outcome>(
      [prepared, riapri = std::make_shared<Riapri>()](DbSQLite&) { return mArchiveRebuild::PutInPlace(*prepared); },
      [this, nonFatto, fatto = std::move(fatto)](const mArchiveRebuild::Outcome& done) {
        // The handle closed for the swap is opened again first, on whichever file now has the name.
        QString nonRiaperto;
        if (mDB::DB && !mDB::DB->IsConnected() && !mArchiveRebuild::ReopenWindowHandle()) {
          nonRiaperto = motivo::DatabaseNonAperto(*mDB::DB);
          if (!nonRiaperto.endsWith(u'.')) nonRiaperto += u'.';
        }
        if (!done.ok) {
          if (FERMA) {
            FermataUtente();
            return;
          }
          // (The rebuild's message is a sentence of its own, which may already
          // say what was not done.)
          QString why = done.message;
          if (!why.endsWith(u'.')) why += u'.';
          QString row = why.startsWith(nonFatto) ? why : nonFatto + QStringLiteral(". ") + why;
          if (!nonRiaperto.isEmpty()) row += QStringLiteral(" Archivio non riaperto: ") + nonRiaperto;
          Interrompi(row);
          return;
        }
        if (!nonRiaperto.isEmpty()) {
          Interrompi(QStringLiteral("Archivio non riaperto dopo la sua sostituzione: ") + nonRiaperto);
          return;
        }
        fatto();
      },
      QString());
}

// ---- The writes ---------------------------------------------------------------------------------------------

void SyncChain::Scrivi(int index) {
  daScrivere_ = index;
  if (FERMA) {
    FermataUtente();
    return;
  }
  // A refresh that is not written (its page refused, the stored prizes kept) says so and the writes go on.
  while (index < esame_.voci.size() && !esame_.voci.at(index).dubbio && !esame_.voci.at(index).scrivere) {
    if (!esame_.voci.at(index).detta.isEmpty()) emit RigaLog(esame_.voci.at(index).detta);
    if (!esame_.voci.at(index).riga.isEmpty()) emit RigaLog(esame_.voci.at(index).riga);
    daScrivere_ = ++index;
  }
  if (index >= esame_.voci.size() || esame_.voci.at(index).dubbio) {
    Concludi();
    return;
  }
  if (!esame_.voci.at(index).detta.isEmpty()) emit RigaLog(esame_.voci.at(index).detta);
  const Pagina p = pagine_.at(index);
  const mDrawStoring::DetailDictionary detail = esame_.voci.at(index).detail;
  const mDrawStoring::Amounts importi = esame_.voci.at(index).importi;
  const bool completa = esame_.voci.at(index).completa, incompleta = esame_.voci.at(index).incompleta;
  if (!p.premi) {
    emit RigaLog(QStringLiteral("Sincronizzo estrazione n.%1 - Anno %2 - Data %3").arg(p.concorso).arg(p.anno).arg(p.slug));
    Corrente(p.anno, p.concorso);
    ScriviEtichette(false);
  }
  emit PassoAvviato();
  const QDate oggi = Oggi.isValid() ? Oggi : QDate::currentDate();
  AParte<std::pair<mDrawStoring::Result, bool>>(
      [p, detail, importi, oggi, completa, incompleta, tasks = Lavori()](DbSQLite& archive) {
        mDrawStoring::Result r;
        if (p.premi) {
          r = mDrawStoring::UpdatePrizes(detail, p.anno, p.concorso, archive, &tasks->noti, &tasks->pagine, completa);
        } else {
          mDrawStoring::Options options;
          options.incompleta = incompleta;
          options.amounts = importi;
          options.oggi = oggi;
          options.known = &tasks->noti;
          options.pages = &tasks->pagine;
          options.syncAnno = p.anno;
          options.syncConcorso = p.concorso;
          r = mDrawStoring::StoreDraw(detail, options, archive);
          // The archive is ahead of its pointer: the pointer catches up, nothing else changes.
          if (r.outcome == mDrawStoring::Outcome::AlreadyStored) mDB::Update_UP01(p.anno, p.concorso, archive);
        }
        const bool occupato = r.outcome == mDrawStoring::Outcome::Failed && mDB::Occupato(archive);
        return std::pair(r, occupato);
      },
      [this, index](const std::pair<mDrawStoring::Result, bool>& done) {
        DopoScrittura(index, done.first, done.second);
      },
      p.ultima  ? QStringLiteral("Premi dell'ultima estrazione (n.%1 - Anno %2) non aggiornati").arg(p.concorso).arg(p.anno)
      : p.premi ? QStringLiteral("Premi dell'estrazione %1 non aggiornati").arg(mDrawStoring::DrawName(p.concorso, p.anno))
                : QStringLiteral("Estrazione n.%1 - Anno %2 non salvata").arg(p.concorso).arg(p.anno));
}

void SyncChain::DopoScrittura(int index, const mDrawStoring::Result& r, bool occupato) {
  const Pagina& p = pagine_.at(index);
  // (The refresh's rows speak of the latest stored draw; an earlier one's
  // prizes written again are said in a row of their own.) A step's INI has
  // its END, whatever became of the write.
  QStringList righe;
  for (const QString& line : r.log)
    if (p.ultima || !p.premi || !line.startsWith(QLatin1String("Aggiorno ultima estrazione"))) righe << line;
  for (const QString& ini : righe.filter(QStringLiteral(" - INI..."))) {
    const QString end = ini.chopped(6) + QStringLiteral("END.");
    if (!righe.contains(end)) righe << end;
  }
  for (const QString& line : righe) emit RigaLog(line);
  // Every value the write changed, from what to what.
  const QString cambi = index < esame_.voci.size() ? esame_.voci.at(index).cambi : QString();
  // (And what its page does not show yet, kept or still missing.)
  QString nonMostrati = index < esame_.voci.size() ? esame_.voci.at(index).nonMostrati : QString();
  if (!nonMostrati.isEmpty()) nonMostrati = u' ' + nonMostrati.at(0).toUpper() + nonMostrati.mid(1) + u'.';
  const Esame::Voce voce = index < esame_.voci.size() ? esame_.voci.at(index) : Esame::Voce();
  if (p.premi && r.stored() && p.incompleta && voce.completa && cambi.isEmpty() && !p.ultima)
    emit RigaLog(QStringLiteral("Premi dell'estrazione %1 confermati dalla sua pagina, ora completa: restano come in "
                                "archivio, e la pagina non si rilegge più.")
                     .arg(mDrawStoring::DrawName(p.concorso, p.anno)));
  else if (p.premi && r.stored() && (!p.ultima || !cambi.isEmpty()))
    emit RigaLog(QStringLiteral("Premi %1 aggiornati come li mostra la sua pagina%2.%3")
                     .arg(p.ultima ? QStringLiteral("dell'ultima estrazione in archivio, la %1,")
                                         .arg(mDrawStoring::DrawName(p.concorso, p.anno))
                                   : QStringLiteral("dell'estrazione %1").arg(mDrawStoring::DrawName(p.concorso, p.anno)),
                          cambi.isEmpty() ? QString() : QStringLiteral(": ") + cambi, nonMostrati));
  if (p.premi) {
    // The prizes of the stored draw are not needed to look for new draws: a
    // refresh refused keeps them and the writes go on, unless another program
    // holds the archive.
    if (occupato) {
      NonSalvate(index + 1, QStringLiteral("l'aggiornamento si è interrotto"));
      Interrompi(QString());
      return;
    }
    if (r.stored()) emit PremiAggiornati(p.anno, p.concorso);
    Scrivi(index + 1);
    return;
  }
  if (r.outcome != mDrawStoring::Outcome::AlreadyStored && !r.stored()) {
    NonSalvate(index + 1, QStringLiteral("vengono dopo l'estrazione %1, non salvata")
                              .arg(mDrawStoring::DrawName(p.concorso, p.anno)));
    Interrompi(QString());
    return;
  }
  ++scritte_;
  if (r.stored()) {
    if (salvate_++ == 0) primaSalvata_ = {p.anno, p.concorso};
    ultimaSalvata_ = {p.anno, p.concorso};
  }
  // A draw stored before its prizes were all out: read again until they are.
  if (r.stored() && mDrawStoring::PremiNonPubblicati(r.values))
    emit RigaLog(QStringLiteral("Estrazione %1 salvata senza premi: la sua pagina non li mostra ancora (ogni categoria "
                                "senza vincitori né quota). Un prossimo aggiornamento rilegge la pagina finché non li "
                                "mostra.")
                     .arg(mDrawStoring::DrawName(p.concorso, p.anno)));
  else if (const auto mancanti = r.stored() ? mDrawStoring::PremiNonAncoraPubblicati(r.values) : QVector<int>();
           !mancanti.isEmpty())
    emit RigaLog(QStringLiteral("Estrazione %1 salvata senza tutti i premi: la sua pagina non mostra ancora %2 (nessun "
                                "vincitore né quota). Un prossimo aggiornamento rilegge la pagina finché non li mostra.")
                     .arg(mDrawStoring::DrawName(p.concorso, p.anno), mDrawStoring::PremiDi(mancanti)));
  else if (r.stored() && voce.incompleta)
    emit RigaLog(QStringLiteral("Estrazione %1 salvata senza tutti i premi: la sua pagina non la mostra ancora "
                                "completa%2. Un prossimo aggiornamento rilegge la pagina finché non la mostra "
                                "completa.")
                     .arg(mDrawStoring::DrawName(p.concorso, p.anno),
                          voce.totali.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(voce.totali)));
  if (r.stored()) emit EstrazioneSalvata(p.anno, p.concorso);
  // The draw is in the archive and the pointer on it: the labels say so now,
  // also when a stop ends the chain right after.
  dataEtichetta_ = false;
  UP01_LAST_ANNO = p.anno;
  UP01_LAST_CONCORSO = p.concorso;
  ScriviEtichette(false);
  Scrivi(index + 1);
}

void SyncChain::NonSalvate(int from, const QString& why) {
  nonSalvateDette_ = true;
  if (from < 0) from = daScrivere_ >= 0 ? daScrivere_ : 0;
  from = std::max(from, 0);
  QVector<const Pagina*> left;
  for (int i = from; i < pagine_.size(); ++i) {
    if (pagine_.at(i).premi) {
      // (The prizes the update would have written: the latest stored draw's, and any that changed.)
      if (pagine_.at(i).ultima || (i < esame_.voci.size() && esame_.voci.at(i).scrivere))
        emit RigaLog(QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2.")
                         .arg(mDrawStoring::DrawName(pagine_.at(i).concorso, pagine_.at(i).anno), why));
      continue;
    }
    left << &pagine_.at(i);
  }
  if (left.isEmpty()) return;
  const QString first = mDrawStoring::DrawName(left.first()->concorso, left.first()->anno);
  const QString last = mDrawStoring::DrawName(left.last()->concorso, left.last()->anno);
  // ("vengono dopo" of several draws, "viene dopo" of one.)
  QString one = why;
  if (one.startsWith(QLatin1String("vengono "))) one.replace(0, 7, QStringLiteral("viene"));
  emit RigaLog(left.size() == 1 ? QStringLiteral("Estrazione %1 non salvata: %2.").arg(first, one)
                                : QStringLiteral("Estrazioni dalla %1 alla %2 non salvate: %3.").arg(first, last, why));
}

void SyncChain::Concludi() {
  dataEtichetta_ = false;
  const int doubt = esame_.primoDubbio;
  if (doubt < 0 || doubt >= pagine_.size()) {
    // Every draw read is stored: the draw synchronised last is the last one.
    Corrente(UP01_LAST_ANNO, UP01_LAST_CONCORSO);
    ScriviEtichette(false);
    emit RigaLog(QStringLiteral("Fine aggiornamento."));
    Termina(EsitoAggiornamento::Completato);
    return;
  }
  // Why the first draw in doubt is, then the draws after it, read and not written.
  const Pagina& p = pagine_.at(doubt);
  if (!p.premi) {
    Corrente(p.anno, p.concorso);
    ScriviEtichette(false);
  }
  // Each draw in doubt is said once: this row, or the row of the draws after it.
  nonSalvateDette_ = true;
  if (esame_.senzaUltima) {
    // No new draw can be checked without the site's newest draw's page: the
    // one row names that draw and why its page was not had (the pages never
    // asked for are not named).
    // (The new draws the reference copy holds are written: they need no page.)
    const int nuove = esame_.nuoveDaVerificare;
    const bool copia = nuove < std::count_if(pagine_.cbegin(), pagine_.cend(), [](const Pagina& q) { return !q.premi; });
    const QString perche = p.conferma.NonAvutaPerche();
    emit RigaLog(nuove > 1 ? QStringLiteral("Pagina dell'ultima estrazione pubblicata (n.%1 - Anno %2 - Data %3) %4. "
                                            "Senza di essa nessuna delle %5 nuove estrazioni%6 si può verificare, e "
                                            "nessuna è stata salvata: riprovare più tardi.")
                                 .arg(p.concorso)
                                 .arg(p.anno)
                                 .arg(p.slug, perche)
                                 .arg(nuove)
                                 .arg(copia ? QStringLiteral(" che la copia di riferimento del programma non ha")
                                            : QString())
                           : QStringLiteral("%1 %2. Estrazione non salvata: riprovare più tardi.").arg(p.Cosa(), perche));
    Interrompi(QString());
    return;
  }
  const QString row = esame_.voci.at(doubt).riga;
  emit RigaLog(row.isEmpty() ? QStringLiteral("Estrazione %1 non salvata: %2.")
                                   .arg(mDrawStoring::DrawName(p.concorso, p.anno), esame_.voci.at(doubt).motivo)
                             : row);
  int after = doubt + 1;
  // (A draw the row names with it is not named again.)
  while (after < pagine_.size() && esame_.voci.at(after).riga == row && !row.isEmpty()) ++after;
  if (after < pagine_.size())
    NonSalvate(after, p.premi ? (esame_.voci.at(doubt).numeri ? QStringLiteral("vengono dopo l'estrazione %1, in dubbio")
                                                              : QStringLiteral("vengono dopo l'estrazione %1, i cui premi "
                                                                               "sono in dubbio"))
                                    .arg(mDrawStoring::DrawName(p.concorso, p.anno))
                              : QStringLiteral("vengono dopo l'estrazione %1, non salvata")
                                    .arg(mDrawStoring::DrawName(p.concorso, p.anno)));
  Interrompi(QString());
}
