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

// SQLite's failure on the handle in the player's words.
QString MotivoDb(const DbSQLite& db) {
  const QString m = motivo::Database(db.ErrorCode, db.ErrorMessage);
  return m.isEmpty() ? QStringLiteral("errore del database") : m;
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
  connect(tmrSync1_ProgramData, &QTimer::timeout, this, &SyncChain::tmrSync1_ProgramData_Action);
  connect(tmrSync3_UpdLastDett, &QTimer::timeout, this, &SyncChain::tmrSync3_UpdLastDett_Action);
  connect(tmrSync4_Anno, &QTimer::timeout, this, &SyncChain::tmrSync4_Anno_Action);
  connect(tmrSync5_Dett, &QTimer::timeout, this, &SyncChain::tmrSync5_Dett_Action);
}

SyncChain::~SyncChain() { FermaPassi(); }

// ---- Opening, start, stop ------------------------------------------------------------------

void SyncChain::Prepara() {
  FermaPassi();
  bInCorso = false;
  for (ClsHttp** c : {&cHttpAnno, &cHttpDett, &cHttpLastDett, &cHttpProgramData}) {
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
               {cHttpDett, tmrSync5_Dett, &SyncChain::tmrSync5_Dett_Action}};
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
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO + 1;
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
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett}) {
    if (t && t->isActive()) {
      FermataUtente();
      return;
    }
  }
}

void SyncChain::FermataUtente() {
  if (cHttpAnno) cHttpAnno->sData.clear();
  dataEtichetta_ = false;  // (the labels at the end name the draws alone)
  // The labels: the last draw written, and the first one left unwritten.
  for (int i = std::max(daScrivere_, 0); daScrivere_ >= 0 && i < pagine_.size(); ++i) {
    if (pagine_.at(i).premi) continue;
    UP01_CURR_ANNO = pagine_.at(i).anno;
    UP01_CURR_CONCORSO = pagine_.at(i).concorso;
    break;
  }
  ScriviEtichette(false);
  NonSalvate(-1, QStringLiteral("l'aggiornamento è stato fermato"));
  emit RigaLog(QStringLiteral("Aggiornamento fermato dall'utente."));
  Termina(EsitoAggiornamento::Fermato);
}

void SyncChain::Chiudi() {
  FermaPassi();
  bInCorso = false;
}

void SyncChain::FermaPassi() {
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett})
    if (t) t->stop();
  for (ClsHttp* c : {cHttpProgramData, cHttpLastDett, cHttpAnno, cHttpDett})
    if (c) c->CancelHttp();
  // A task under way ends on its own, its write whole or not at all.
  if (archivio_) archivio_->Abbandona();
  archivio_.reset();
  ultime_.clear();
  pagine_.clear();
  ordine_.clear();
  prossima_ = 0;
  prima_ = diNuovo_ = -1;
  daRichiedere_.clear();
  primeFinite_ = false;
  esame_ = Esame();
  riferimentoConfrontato_ = false;
  ricostruzioni_ = 0;
  scritte_ = 0;
  daScrivere_ = -1;
  nonSalvateDette_ = false;
  dataEtichetta_ = false;
}

void SyncChain::Termina(EsitoAggiornamento esito) {
  FermaPassi();
  bInCorso = false;
  emit Fine(esito);
}

void SyncChain::Interrompi(const QString& message) {
  dataEtichetta_ = false;
  // The labels: the last draw written, and the first one read and left
  // unwritten (else the last one written).
  if (!pagine_.isEmpty()) {
    UP01_CURR_ANNO = UP01_LAST_ANNO;
    UP01_CURR_CONCORSO = UP01_LAST_CONCORSO;
    for (int i = std::max(daScrivere_, 0); i < pagine_.size(); ++i) {
      if (pagine_.at(i).premi) continue;
      UP01_CURR_ANNO = pagine_.at(i).anno;
      UP01_CURR_CONCORSO = pagine_.at(i).concorso;
      break;
    }
    ScriviEtichette(false);
  }
  if (!message.isEmpty()) emit RigaLog(message);
  // What was listed or read and is not written, unless said already.
  if (!nonSalvateDette_) NonSalvate(-1, QStringLiteral("l'aggiornamento si è interrotto"));
  emit RigaLog(QStringLiteral("Aggiornamento interrotto."));
  Termina(EsitoAggiornamento::Interrotto);
}

// ---- Dispatcher -----------------------------------------------------------------------------

SyncChain::Puntatore SyncChain::LeggiPuntatore(DbSQLite& archive, qint64 anno, qint64 concorso) {
  Puntatore p;
  p.anno = anno;
  p.concorso = concorso;
  auto fallita = [&archive, &p] {
    p.occupato = mDB::Occupato(archive);
    p.motivo = MotivoDb(archive);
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
  p.letto = true;
  return p;
}

void SyncChain::ScriviEtichette(bool withDate) {
  // (The date, once said by the dispatch, stays until another draw is stored.)
  dataEtichetta_ = withDate || dataEtichetta_;
  QString last = QStringLiteral("Ultima sincronizzazione: %1 - %2").arg(UP01_LAST_CONCORSO).arg(UP01_LAST_ANNO);
  if (dataEtichetta_) last += QStringLiteral(" - ") + mFunz::LongEuropeanDate(UP01_LAST_DATE, QStringLiteral("/"));
  emit Etichette(last, QStringLiteral("Sincronizzazione corrente: %1 - %2").arg(UP01_CURR_CONCORSO).arg(UP01_CURR_ANNO));
}

void SyncChain::Avvia1_SyncDatiProgramma(bool) {
  emit RigaLog(QStringLiteral("Aggiorno dati programma - INI..."));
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
      [anno = UP01_LAST_ANNO, concorso = UP01_LAST_CONCORSO](DbSQLite& archive) {
        return LeggiPuntatore(archive, anno, concorso);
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
  // The search starts after the newest stored draw.
  ultimoAnno_ = UP01_LAST_ANNO;
  ultimoConcorso_ = UP01_LAST_CONCORSO;
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO + 1;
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
          out.motivo = MotivoDb(archive);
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

void SyncChain::Richiedi(ClsHttp* client, qint64 timeout, const QString& url, bool senzaCache) {
  client->TimeOutSeconds = timeout;
  client->SenzaCache = senzaCache;
  client->sData.clear();
  client->CallHTTP(url, QStringLiteral("GET"));
}

SyncChain::Risposta SyncChain::Prendi(ClsHttp* client, QTimer* timer, QString* page) {
  if (!client || !timer->isActive()) return Risposta::Attesa;
  if (!client->sData.trimmed().isEmpty()) {
    *page = client->sData;
    client->sData.clear();
    timer->stop();
    return Risposta::Pagina;
  }
  if (client->StatoRichiesta() == ClsHttp::Stato::Errore) {
    timer->stop();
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
    auto points = [](QList<int> list) {
      std::sort(list.begin(), list.end(), std::greater<int>());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      QStringList n;
      for (const int p : list) n << QString::number(p);
      const QString last = n.takeLast();
      const QString all = n.isEmpty() ? last : n.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
      return all + (list.size() == 1 && list.first() == 1 ? QStringLiteral(" punto") : QStringLiteral(" punti"));
    };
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
  Richiedi(cHttpProgramData, iTimeOutDatiProgramma, App::ProductSiteUrl() + QStringLiteral("/get-program-data/"));
}

void SyncChain::tmrSync1_ProgramData_Action() {
  QString page;
  switch (Prendi(cHttpProgramData, tmrSync1_ProgramData, &page)) {
    case Risposta::Attesa:
      return;
    case Risposta::Errore:
      // The operators are not needed to bring the draws up to date: the update goes on.
      emit RigaLog(QStringLiteral("Dati del programma non scaricati (%1): operatori non aggiornati.")
                       .arg(cHttpProgramData->Errore()));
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
              out.motivo = MotivoDb(archive);
            }
            return out;
          },
          [this](const DatiProgramma& done) { DopoDatiProgramma(done); }, kEstrazioniNonAggiornate);
      return;
  }
  Avvia2_ProcessoSync(bolAvviaProcessoSync);
}

void SyncChain::DopoDatiProgramma(const DatiProgramma& done) {
  if (!done.stored) {
    emit RigaLog(QStringLiteral("Dati del programma non validi (%1): operatori non aggiornati.").arg(done.why));
  } else if (!done.stored->ok) {
    // Nothing more can be stored while another program holds the archive:
    // the draws the player asked for are not brought up to date either.
    if (done.occupato) {
      Interrompi(NonFatto(kEstrazioniNonAggiornate, true, QString()));
      return;
    }
    emit RigaLog(NonFatto(kOperatoriNonAggiornati, done.occupato, done.motivo));
  } else {
    for (const QString& code : done.stored->scartati)
      emit RigaLog(QStringLiteral("Operatore %1 non salvato: il suo indirizzo non è https.")
                       .arg(mDrawStoring::ShownValue(code)));
    QStringList newer;
    for (const QString& version : done.stored->versioni)
      if (App::NonReleaseVersion < mProgramData::NumeroVersionePubblicata(version)) newer << version;
    emit DatiProgrammaSalvati(newer);
    emit RigaLog(QStringLiteral("Aggiorno dati programma - END."));
  }
  Avvia2_ProcessoSync(bolAvviaProcessoSync);
}

// ---- The pages asked for again ------------------------------------------------------------------

void SyncChain::thrSync3_UpdLastDett_Run() {
  // A page asked for again, once its reply before was read: past any cache.
  const Pagina& p = pagine_.at(diNuovo_);
  Richiedi(cHttpLastDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + p.slug, true);
}

void SyncChain::tmrSync3_UpdLastDett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpLastDett, tmrSync3_UpdLastDett, &page);
  if (got == Risposta::Attesa) return;
  if (got == Risposta::Errore) {
    NonAvuta(diNuovo_, true, cHttpLastDett->Errore());
    return;
  }
  Arrivata(diNuovo_, true, page);
}

// ---- Year pages ----------------------------------------------------------------------------------------

void SyncChain::thrSync4_Anno_Run() {
  Richiedi(cHttpAnno, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/%1").arg(UP01_CURR_ANNO));
}

void SyncChain::tmrSync4_Anno_Action() {
  QString page;
  const Risposta got = Prendi(cHttpAnno, tmrSync4_Anno, &page);
  if (got == Risposta::Attesa) return;
  if (got == Risposta::Errore) {
    // The year after the newest draw's may have no page yet: no further draw.
    if (cHttpAnno->StatusHttp() == 404 && ultimoAnno_ < UP01_CURR_ANNO) {
      cHttpAnno->sData.clear();
      LeggiPagine();
      return;
    }
    Interrompi(QStringLiteral("Pagina delle estrazioni del %1 non scaricata: %2.")
                   .arg(UP01_CURR_ANNO)
                   .arg(cHttpAnno->Errore()));
    return;
  }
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
  ScriviEtichette(false);
  AvviaPasso(tmrSync4_Anno, &SyncChain::thrSync4_Anno_Run);
}

// ---- The pages of the draws ------------------------------------------------------------------------

QString SyncChain::Pagina::Cosa() const {
  if (ultima)
    return QStringLiteral("Pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3)").arg(concorso).arg(anno).arg(slug);
  return QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3").arg(concorso).arg(anno).arg(slug);
}

void SyncChain::LeggiPagine() {
  if (cHttpAnno) cHttpAnno->sData.clear();
  // The newest stored draws first, oldest first, each with its values in
  // the archive; then the new draws the year pages listed.
  QVector<Pagina> stored;
  for (const mDrawStoring::DrawValues& v : ultime_) {
    Pagina p;
    p.premi = true;
    p.ultima = v.anno == UP01_LAST_ANNO && v.concorso == UP01_LAST_CONCORSO;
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
      emit RigaLog(QStringLiteral("Rileggo la pagina dell'estrazione n.%1 - Anno %2 - Data %3, già in archivio")
                       .arg(p.concorso)
                       .arg(p.anno)
                       .arg(p.slug));
    else
      emit RigaLog((ahead ? QStringLiteral("Leggo prima l'ultima estrazione pubblicata: n.%1 - Anno %2 - Data %3")
                          : QStringLiteral("Leggo la pagina dell'estrazione n.%1 - Anno %2 - Data %3"))
                       .arg(p.concorso)
                       .arg(p.anno)
                       .arg(p.slug));
    if (!p.premi) {
      UP01_CURR_ANNO = p.anno;
      UP01_CURR_CONCORSO = p.concorso;
      UP01_CURR_DETTAGLIO = p.slug;
      ScriviEtichette(false);
    }
    p.conferma.Chiedi();
    emit PassoAvviato();
    AvviaPasso(tmrSync5_Dett, &SyncChain::thrSync5_Dett_Run);
  }
  // A page asked for again, once its reply before was read: beside the
  // first request of the next page.
  if (diNuovo_ < 0 && !daRichiedere_.isEmpty()) {
    diNuovo_ = daRichiedere_.takeFirst();
    Pagina& p = pagine_[diNuovo_];
    if (p.premi && p.conferma.Richieste() == 1)
      emit RigaLog(QStringLiteral("Chiedo di nuovo la pagina dell'estrazione n.%1 - Anno %2 - Data %3, già in "
                                  "archivio, per conferma")
                       .arg(p.concorso)
                       .arg(p.anno)
                       .arg(p.slug));
    else if (p.conferma.Richieste() > 1)
      emit RigaLog(QStringLiteral("Chiedo ancora la pagina dell'estrazione n.%1 - Anno %2 - Data %3: le ultime due "
                                  "risposte del sito sono diverse")
                       .arg(p.concorso)
                       .arg(p.anno)
                       .arg(p.slug));
    p.conferma.Chiedi();
    AvviaPasso(tmrSync3_UpdLastDett, &SyncChain::thrSync3_UpdLastDett_Run);
  }
  if (prima_ >= 0 || diNuovo_ >= 0 || !daRichiedere_.isEmpty()) return;
  if (!primeFinite_ && prossima_ < ordine_.size()) return;
  Esamina();
}

void SyncChain::thrSync5_Dett_Run() {
  Richiedi(cHttpDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + pagine_.at(prima_).slug);
}

void SyncChain::tmrSync5_Dett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpDett, tmrSync5_Dett, &page);
  if (got == Risposta::Attesa) return;
  if (got == Risposta::Errore) {
    NonAvuta(prima_, false, cHttpDett->Errore());
    return;
  }
  Arrivata(prima_, false, page);
}

void SyncChain::NonAvuta(int index, bool diNuovo, const QString& why) {
  // Without a new draw's page the draws before it cannot be checked against
  // it: no further page is asked for, and once the replies on their way are in,
  // the pages read are checked and the draws before the first one in doubt
  // (this one at the latest) written.
  pagine_[index].conferma.NonScaricata(why);
  // (A stored draw's page that cannot be had keeps what is stored; the new
  // draws' pages are still read.)
  if (!pagine_.at(index).premi) primeFinite_ = true;
  (diNuovo ? diNuovo_ : prima_) = -1;
  Avanza();
}

void SyncChain::Arrivata(int index, bool diNuovo, const QString& page) {
  Pagina& p = pagine_[index];
  if (p.conferma.Arrivata(page)) {
    // The text of the reply before: read alike.
    DopoLettura(index, diNuovo);
    return;
  }
  // The site's newest draw, whose page a caption about the latest draw speaks of.
  const bool ultimaDelSito = index == pagine_.size() - 1;
  AParte<Lettura>(
      [page, slug = p.slug, concorso = p.concorso, what = p.Cosa(), ultimaDelSito, tasks = Lavori()](DbSQLite&) {
        return LeggiDettaglio(page, slug, concorso, what, ultimaDelSito, tasks->fermaLettura);
      },
      [this, index, diNuovo](const Lettura& letta) {
        if (letta.fermata) {
          FermataUtente();
          return;
        }
        pagine_[index].conferma.Letta(letta);
        DopoLettura(index, diNuovo);
      },
      QString());
}

void SyncChain::DopoLettura(int index, bool diNuovo) {
  (diNuovo ? diNuovo_ : prima_) = -1;
  if (pagine_.at(index).conferma.stato() == mConferma::Conferma::Stato::DaRichiedere) daRichiedere_ << index;
  Avanza();
}

// ---- The check of every page ---------------------------------------------------------------------------

QString SyncChain::StessiValoriRiga(const Pagina& a, const Pagina& b, mDrawStoring::Genere genere) {
  // Neither page can be believed: one of the two is another draw's, and
  // nothing tells which.
  const QString same = mDrawStoring::GliStessi(genere);
  const QString nameA = mDrawStoring::DrawName(a.concorso, a.anno), nameB = mDrawStoring::DrawName(b.concorso, b.anno);
  const QString why = QStringLiteral("le loro pagine mostrano %1, e una delle due non è la pagina della sua estrazione")
                          .arg(same);
  if (a.premi)
    return QStringLiteral("Premi dell'estrazione %1 non aggiornati ed estrazione %2 non salvata: %3; restano i premi in "
                          "archivio.")
        .arg(nameA, nameB, why);
  return QStringLiteral("Estrazioni %1 e %2 non salvate: %3.").arg(nameA, nameB, why);
}

namespace {

// "Estrazione 63/2026": how the rows of a page's draw start.
QString Nome(qint64 concorso, qint64 anno) { return mDrawStoring::DrawName(concorso, anno); }

// The replies of a page that never agreed, as a clause: "il sito ha dato 4
// pagine diverse per l'estrazione 164/2026, mai due uguali una dopo l'altra
// (prima i numeri ..., poi ...)".
QString MaiUguali(const mConferma::Conferma& c, qint64 concorso, qint64 anno) {
  const QString differenze = c.Differenze();
  return QStringLiteral("il sito ha dato %1 pagine diverse per l'estrazione %2, mai due uguali una dopo l'altra%3")
      .arg(c.Richieste())
      .arg(Nome(concorso, anno), differenze.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(differenze));
}

}  // namespace

SyncChain::Esame SyncChain::Esamina(const QVector<Pagina>& pagine, const QDate& oggi, DbSQLite& archive,
                                    Archivio& tasks) {
  using Stato = mConferma::Conferma::Stato;
  Esame out;
  out.voci.resize(pagine.size());
  auto failed = [&out, &archive] {
    out.occupato = mDB::Occupato(archive);
    out.motivoDb = MotivoDb(archive);
    return out;
  };
  mDrawStoring::KnownDraws& noti = tasks.noti;
  if (!noti.IsRead() && !noti.Read(archive)) return failed();
  // The stored draws whose prizes are written again, as their pages give
  // them: what a new page shows of the old ones is no longer in the archive
  // when it is stored.
  QVector<mDrawStoring::DrawValues> riscritte;
  QVector<std::optional<mDrawStoring::DrawValues>> valori(pagine.size());
  // The stored draw whose values each page shows in place of its own, if any.
  QVector<std::optional<mDrawStoring::KnownDraws::Draw>> inArchivio(pagine.size());
  std::optional<mDrawStoring::Options::Precedente> prima;  // the draw before the next new one
  // The stored page of a draw, when the update read it again.
  auto paginaDi = [&pagine](const mDrawStoring::KnownDraws::Draw& d) {
    for (int k = 0; k < pagine.size(); ++k)
      if (pagine.at(k).premi && pagine.at(k).anno == d.anno && pagine.at(k).concorso == d.concorso) return k;
    return -1;
  };
  // "Pagina dell'estrazione ... non scaricata (di nuovo): <why>."
  auto nonScaricata = [](const Pagina& p) {
    const mConferma::Conferma& c = p.conferma;
    return p.Cosa() +
           (c.Richieste() > 1 ? QStringLiteral(" non scaricata di nuovo: %1.") : QStringLiteral(" non scaricata: %1."))
               .arg(c.Mancata());
  };
  int rileggerePagina = -1;
  // A page refused for showing the values of a stored draw: when that draw's
  // page confirms what the archive holds, the page is the one refused, and
  // its row says so; when an earlier update stored that draw and its page was
  // not read, its page is to be read.
  auto inDubbioAltrui = [&](int index, const mDrawStoring::Result& r) {
    if (!r.archivio) return;
    const auto& same = r.archivio->stessi;
    const int k = paginaDi(same.draw);
    const Pagina& p = pagine.at(index);
    if (k >= 0 && k != index) {
      const mConferma::Conferma& c = pagine.at(k).conferma;
      const auto letta = c.Decisa() ? mConferma::Valori(c.Decisione()) : std::nullopt;
      const auto stored = mArchiveRebuild::InArchivio(archive, same.draw.anno, same.draw.concorso);
      if (letta && stored && !mDrawStoring::ValoriDiversi(same.genere, *letta, *stored)) {
        const QString shows = QStringLiteral("la pagina mostra %1 dell'estrazione %2, già in archivio, che la sua "
                                             "pagina conferma")
                                  .arg(mDrawStoring::ValoriDi(same.genere), Nome(same.draw.concorso, same.draw.anno));
        Esame::Voce& v = out.voci[index];
        v.riga = p.premi ? QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2; restano quelli in archivio.")
                               .arg(Nome(p.concorso, p.anno), shows)
                         : QStringLiteral("Estrazione %1 non salvata: %2.").arg(Nome(p.concorso, p.anno), shows);
        v.motivo = shows;
      }
      return;
    }
    if (k < 0 && r.archivio->daAggiornamento && rileggerePagina < 0) {
      rileggerePagina = index;
      out.rileggere = mDrawStoring::DrawValues();
      out.rileggere->anno = same.draw.anno;
      out.rileggere->concorso = same.draw.concorso;
    }
  };

  // 1. Each page on its own, against the archive and the draw before it.
  for (int i = 0; i < pagine.size(); ++i) {
    const Pagina& p = pagine.at(i);
    const mConferma::Conferma& c = p.conferma;
    Esame::Voce& v = out.voci[i];
    const QString name = Nome(p.concorso, p.anno);
    if (!p.premi) {
      // (Its order is checked against the draw before it, read or not.)
      const auto before = prima;
      const auto day = mPageReader::DataDaSlug(p.slug);
      prima = mDrawStoring::Options::Precedente{p.anno, p.concorso, day.value_or(QDate())};
      const QString outcome = QStringLiteral(" Estrazione non salvata.");
      if (c.stato() == Stato::NonAvuta) {
        v.dubbio = true;
        v.riga = nonScaricata(p) + outcome;
        v.motivo = QStringLiteral("la sua pagina non è stata scaricata");
        continue;
      }
      if (c.stato() == Stato::Discorde) {
        v.dubbio = true;
        v.motivo = MaiUguali(c, p.concorso, p.anno);
        v.riga = QStringLiteral("Estrazione %1 non salvata: %2.").arg(name, v.motivo);
        continue;
      }
      if (!c.Decisa()) {
        v.dubbio = true;
        v.motivo = QStringLiteral("la sua pagina non è stata letta");
        continue;
      }
      const Lettura& lettura = c.Decisione();
      if (!lettura.detail) {
        v.dubbio = true;
        v.riga = lettura.why + outcome;
        v.motivo = lettura.motivo;
        continue;
      }
      v.detail = *lettura.detail;
      mDrawStoring::Options options;
      options.amounts = mDrawStoring::Amounts::AsPublished;
      options.oggi = oggi;
      options.known = &noti;
      options.dopo = before;
      options.syncAnno = p.anno;
      options.syncConcorso = p.concorso;
      mDrawStoring::Result r = mDrawStoring::CheckDraw(v.detail, options, archive);
      // A stored draw whose prizes are written again no longer has the values
      // the archive holds (checked against the other pages below).
      if (r.outcome == mDrawStoring::Outcome::Refused && r.archivio &&
          r.archivio->stessi.genere != mDrawStoring::Genere::Numeri)
        for (const mDrawStoring::DrawValues& w : riscritte)
          if (r.archivio->stessi.draw.anno == w.anno && r.archivio->stessi.draw.concorso == w.concorso &&
              mDrawStoring::ValoriDiversi(r.archivio->stessi.genere, w, r.values))
            r.outcome = mDrawStoring::Outcome::Accepted;
      switch (r.outcome) {
        case mDrawStoring::Outcome::Accepted:
        case mDrawStoring::Outcome::AlreadyStored:
          v.scrivere = true;
          valori[i] = r.values;
          break;
        case mDrawStoring::Outcome::Refused:
          v.dubbio = true;
          v.riga = r.message;
          v.motivo = MotivoDi(r.message);
          if (r.values.anno != 0) valori[i] = r.values;
          if (r.archivio) inArchivio[i] = r.archivio->stessi.draw;
          inDubbioAltrui(i, r);
          break;
        case mDrawStoring::Outcome::Failed:
        case mDrawStoring::Outcome::Stored:  // (a check writes nothing)
          return failed();
      }
      continue;
    }

    // A stored draw's page read again. What it says changes the archive only
    // once decided; a page that cannot be had or read keeps what is stored,
    // and the update goes on.
    const QString kept = p.ultima ? QStringLiteral(" Premi non aggiornati.")
                                  : QStringLiteral(" L'estrazione in archivio resta com'è.");
    if (c.stato() == Stato::NonAvuta) {
      v.riga = nonScaricata(p) + kept;
      continue;
    }
    if (c.stato() == Stato::Discorde) {
      if (!c.Differenze().isEmpty()) {
        // Its numbers in doubt: nothing after it is written.
        v.dubbio = v.numeri = true;
        v.motivo = MaiUguali(c, p.concorso, p.anno);
        v.riga = QStringLiteral("Estrazione %1 in archivio in dubbio: %2; l'estrazione resta com'è.").arg(name, v.motivo);
      } else {
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2; restano quelli in archivio.")
                     .arg(name, MaiUguali(c, p.concorso, p.anno));
      }
      continue;
    }
    if (!c.Decisa()) continue;
    const Lettura& lettura = c.Decisione();
    if (!lettura.detail) {
      v.riga = lettura.why + kept;
      continue;
    }
    v.detail = *lettura.detail;
    const auto stored = mArchiveRebuild::InArchivio(archive, p.anno, p.concorso);
    if (!stored) return failed();
    const auto letti = mConferma::Valori(lettura);
    const bool uguale = letti && mDrawStoring::TuttiUguali(*letti, *stored);
    // (Its first reply said otherwise than the archive holds now: not a draw
    // just put right as its replies say.)
    if (const QString prima = uguale && c.ChiestaDiNuovo() ? c.PrimaDiversa(*stored) : QString(); !prima.isEmpty())
      v.detta = QStringLiteral("Estrazione %1 in archivio confermata dalla sua pagina: il sito l'ha data prima %2, poi "
                               "due volte come l'archivio la ha.")
                    .arg(name, prima);
    if (uguale && !p.ultima) continue;
    const mDrawStoring::Result r = mDrawStoring::CheckPrizes(v.detail, p.anno, p.concorso, archive, &noti);
    if (r.outcome == mDrawStoring::Outcome::Failed) return failed();
    if (r.outcome != mDrawStoring::Outcome::Accepted) {
      const bool propri = r.archivio && r.archivio->stessi.genere == mDrawStoring::Genere::Numeri &&
                          r.archivio->stessi.draw.anno == p.anno && r.archivio->stessi.draw.concorso == p.concorso;
      if (!propri || !letti) {
        v.riga = r.message;
        inDubbioAltrui(i, r);
        continue;
      }
      // Its own page shows other numbers, on two replies alike: the draw is
      // put right, unless the reference copy holds it (its values stand), or
      // another draw has those values.
      if (const QString altro = mArchiveRebuild::DiversoDalRiferimento(archive, *letti); !altro.isEmpty()) {
        v.riga = QStringLiteral("Estrazione %1 in archivio non cambiata: la sua pagina mostra %2 rispetto alla copia di "
                                "riferimento del programma, che vale per le sue estrazioni.")
                     .arg(name, altro);
        continue;
      }
      if (const auto same = mDrawStoring::StessiValoriDi(noti, *letti)) {
        v.dubbio = v.numeri = true;
        v.motivo = QStringLiteral("la sua pagina mostra %1 dell'estrazione %2, già in archivio")
                       .arg(mDrawStoring::ValoriDi(same->genere), Nome(same->draw.concorso, same->draw.anno));
        v.riga = QStringLiteral("Estrazione %1 in archivio in dubbio: %2; l'estrazione resta com'è.").arg(name, v.motivo);
        continue;
      }
      out.correzione.giuste << *letti;
      out.inArchivio << *stored;
      valori[i] = *letti;
      continue;
    }
    // The reference copy's values stand for its draws: a page that would
    // make a draw of the copy say otherwise keeps the stored prizes.
    if (r.cambia) {
      const QString altro = mArchiveRebuild::DiversoDalRiferimento(archive, r.values);
      if (!altro.isEmpty()) {
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: la pagina mostra %2 rispetto alla copia di "
                                "riferimento del programma, che vale per le sue estrazioni; restano quelli in archivio.")
                     .arg(name, altro);
        continue;
      }
    }
    v.scrivere = p.ultima || r.cambia;
    valori[i] = r.values;
    riscritte << r.values;
  }

  // 2. Every page against the others: two pages that give two draws the
  // same values are both in doubt.
  mDrawStoring::KnownDraws& viste = tasks.pagine;
  viste = mDrawStoring::KnownDraws();
  for (const auto& v : valori)
    if (v) viste.Add(*v);
  for (int i = 0; i < pagine.size(); ++i) {
    if (!valori.at(i)) continue;
    const auto same = mDrawStoring::StessiValoriDi(viste, *valori.at(i));
    if (!same) continue;
    int j = -1;
    for (int k = 0; k < pagine.size() && j < 0; ++k)
      if (k != i && valori.at(k) && valori.at(k)->anno == same->draw.anno && valori.at(k)->concorso == same->draw.concorso)
        j = k;
    if (j < 0) continue;
    // A page that shows a stored draw's values is refused for it: the page of
    // that draw, which shows them too, agrees with the archive.
    auto isDrawOf = [&](int page, int other) {
      return inArchivio.at(page) && inArchivio.at(page)->anno == pagine.at(other).anno &&
             inArchivio.at(page)->concorso == pagine.at(other).concorso;
    };
    if (isDrawOf(i, j) || isDrawOf(j, i)) continue;
    const int a = std::min(i, j), b = std::max(i, j);
    const QString row = StessiValoriRiga(pagine.at(a), pagine.at(b), same->genere);
    for (const int k : {a, b}) {
      Esame::Voce& v = out.voci[k];
      if (v.dubbio && !v.riga.isEmpty()) continue;
      v.dubbio = true;
      v.scrivere = false;
      v.riga = row;
      v.motivo = MotivoDi(row);
    }
    // A draw to put right whose page contradicts another page is not put right.
    for (const int k : {a, b}) {
      for (int g = 0; g < out.correzione.giuste.size(); ++g)
        if (out.correzione.giuste.at(g).anno == pagine.at(k).anno &&
            out.correzione.giuste.at(g).concorso == pagine.at(k).concorso) {
          out.correzione.giuste.remove(g);
          out.inArchivio.remove(g);
          break;
        }
    }
  }

  // 3. The first draw in doubt; a stored draw whose page is to be read, when
  // a page before it (or it) shows that draw's values.
  for (int i = 0; i < out.voci.size() && out.primoDubbio < 0; ++i)
    if (out.voci.at(i).dubbio) out.primoDubbio = i;
  // Nothing is put right beyond a stored draw in doubt.
  if (out.primoDubbio >= 0 && pagine.at(out.primoDubbio).premi) {
    for (int g = int(out.correzione.giuste.size()) - 1; g >= 0; --g)
      if (std::pair(out.correzione.giuste.at(g).anno, out.correzione.giuste.at(g).concorso) >
          std::pair(pagine.at(out.primoDubbio).anno, pagine.at(out.primoDubbio).concorso)) {
        out.correzione.giuste.remove(g);
        out.inArchivio.remove(g);
      }
  }
  if (out.rileggere && out.primoDubbio >= 0 && rileggerePagina > out.primoDubbio && !pagine.at(rileggerePagina).premi)
    out.rileggere.reset();
  if (out.rileggere) {
    const auto stored = mArchiveRebuild::InArchivio(archive, out.rileggere->anno, out.rileggere->concorso);
    if (!stored) return failed();
    out.rileggere = stored;
  }
  return out;
}

void SyncChain::Esamina() {
  emit RigaLog(QStringLiteral("Confronto le pagine lette con l'archivio e tra loro."));
  AParte<Esame>([pagine = pagine_, oggi = Oggi.isValid() ? Oggi : QDate::currentDate(),
                 tasks = Lavori()](DbSQLite& archive) { return Esamina(pagine, oggi, archive, *tasks); },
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
  // A few rebuilds a run at most: each one puts a draw right for good.
  constexpr int kRicostruzioni = 8;
  if (!esame.correzione.giuste.isEmpty()) {
    if (ricostruzioni_ >= kRicostruzioni) {
      const auto& g = esame.correzione.giuste.first();
      Interrompi(QStringLiteral("Estrazione %1 in archivio non corretta: l'archivio è già stato ricostruito %2 volte in "
                                "questo aggiornamento; l'estrazione resta in dubbio.")
                     .arg(Nome(g.concorso, g.anno))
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
    ordine_ = {at};
    prossima_ = 0;
    Avanza();
    return;
  }
  Scrivi(0);
}

void SyncChain::Correggi(const mConferma::Correzione& c, const QVector<mDrawStoring::DrawValues>& inArchivio) {
  const auto& primo = c.giuste.first();
  const QString nonFatto = QStringLiteral("Estrazione %1 in archivio non corretta").arg(Nome(primo.concorso, primo.anno));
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
  if (!p.premi) {
    emit RigaLog(QStringLiteral("Sincronizzo estrazione n.%1 - Anno %2 - Data %3").arg(p.concorso).arg(p.anno).arg(p.slug));
    UP01_CURR_ANNO = p.anno;
    UP01_CURR_CONCORSO = p.concorso;
    ScriviEtichette(false);
  }
  emit PassoAvviato();
  const QDate oggi = Oggi.isValid() ? Oggi : QDate::currentDate();
  AParte<std::pair<mDrawStoring::Result, bool>>(
      [p, detail, oggi, tasks = Lavori()](DbSQLite& archive) {
        mDrawStoring::Result r;
        if (p.premi) {
          r = mDrawStoring::UpdatePrizes(detail, p.anno, p.concorso, archive, &tasks->noti, &tasks->pagine);
        } else {
          mDrawStoring::Options options;
          options.amounts = mDrawStoring::Amounts::AsPublished;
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
  // prizes written again are said in a row of their own.)
  for (const QString& line : r.log)
    if (p.ultima || !p.premi || !line.startsWith(QLatin1String("Aggiorno ultima estrazione"))) emit RigaLog(line);
  if (p.premi && !p.ultima && r.stored())
    emit RigaLog(QStringLiteral("Premi dell'estrazione %1 aggiornati come li mostra la sua pagina.")
                     .arg(mDrawStoring::DrawName(p.concorso, p.anno)));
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
    UP01_CURR_ANNO = UP01_LAST_ANNO;
    UP01_CURR_CONCORSO = UP01_LAST_CONCORSO;
    ScriviEtichette(false);
    emit RigaLog(QStringLiteral("Fine aggiornamento."));
    Termina(EsitoAggiornamento::Completato);
    return;
  }
  // Why the first draw in doubt is, then the draws after it, read and not written.
  const Pagina& p = pagine_.at(doubt);
  if (!p.premi) {
    UP01_CURR_ANNO = p.anno;
    UP01_CURR_CONCORSO = p.concorso;
    ScriviEtichette(false);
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

// The reason a refusal of the storing gives, as a clause, its full stop
// taken away: what follows "non salvata: " ("la pagina mostra i numeri
// dell'estrazione 52/2026, già in archivio") or "non salvata. " ("importo
// non valido ..."); the whole message otherwise.
QString SyncChain::MotivoDi(const QString& message) {
  QString m = message.trimmed();
  for (const QString& after : {QStringLiteral(" non salvata: "), QStringLiteral(" non salvata. "),
                               QStringLiteral(" non salvate: ")}) {
    const qsizetype at = m.indexOf(after);
    if (at < 0) continue;
    m = m.mid(at + after.size());
    if (!m.isEmpty() && after.endsWith(QLatin1String(". "))) m[0] = m.at(0).toLower();
    break;
  }
  if (m.endsWith(u'.')) m.chop(1);
  return m;
}
