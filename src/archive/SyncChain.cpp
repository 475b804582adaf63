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
    emit RigaLog(QStringLiteral("Aggiornamento non avviato: per scaricare le nuove estrazioni chiudere il programma, "
                                "dare il permesso di scrittura ") +
                 (cartella ? QStringLiteral("alla cartella") : QStringLiteral("al file")) +
                 QStringLiteral(" e riavviare il programma."));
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
  // The labels: the last draw written, and the first one left unwritten.
  for (int i = std::max(daScrivere_, 0); daScrivere_ >= 0 && i < pagine_.size(); ++i) {
    if (pagine_.at(i).premi) continue;
    UP01_CURR_ANNO = pagine_.at(i).anno;
    UP01_CURR_CONCORSO = pagine_.at(i).concorso;
    ScriviEtichette(false);
    break;
  }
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
  paginaPremi_.reset();
  pagine_.clear();
  ordine_.clear();
  prossima_ = 0;
  lette_.clear();
  esame_ = Esame();
  rilettura_.reset();
  primaLettura_.reset();
  secondaLettura_.reset();
  senzaCache_ = false;
  confermaPremi_ = false;
  riferimentoConfrontato_ = false;
  ricostruzioni_ = 0;
  scritte_ = 0;
  daScrivere_ = -1;
  nonSalvateDette_ = false;
}

void SyncChain::Termina(EsitoAggiornamento esito) {
  FermaPassi();
  bInCorso = false;
  emit Fine(esito);
}

void SyncChain::Interrompi(const QString& message) {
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
  p.letto = true;
  return p;
}

void SyncChain::ScriviEtichette(bool withDate) {
  QString last = QStringLiteral("Ultima sincronizzazione: %1 - %2").arg(UP01_LAST_CONCORSO).arg(UP01_LAST_ANNO);
  if (withDate) last += QStringLiteral(" - ") + mFunz::LongEuropeanDate(UP01_LAST_DATE, QStringLiteral("/"));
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
  // The search starts after the newest stored draw.
  ultimoAnno_ = UP01_LAST_ANNO;
  ultimoConcorso_ = UP01_LAST_CONCORSO;
  UP01_CURR_ANNO = UP01_LAST_ANNO;
  UP01_CURR_CONCORSO = UP01_LAST_CONCORSO + 1;
  ScriviEtichette(first && stored);
  if (first && stored) {
    AvviaPasso(tmrSync3_UpdLastDett, &SyncChain::thrSync3_UpdLastDett_Run);
    return;
  }
  if (first)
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
        if (!c.differenza) return out;
        out.differenza = c.differenza->riga;
        // The copy's draws from the one that differs on, beside the archive.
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
        out.anno = prepared->outcome().last.anno;
        out.concorso = prepared->outcome().last.concorso;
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
  if (r.differenza.isEmpty()) {
    LeggiIlPuntatore(true);
    return;
  }
  if (!r.ricostruito) {
    // It cannot be put back now: nothing is written, the next update tries again.
    QString why = r.motivo;
    if (!why.endsWith(u'.')) why += u'.';
    Interrompi(r.differenza + QStringLiteral(": ") + why);
    return;
  }
  MettiAlPosto(r.ricostruito, r.differenza, [this, r] {
    emit RigaLog(r.differenza + QStringLiteral(": l'archivio è stato riportato ai valori della copia di riferimento "
                                               "e riparte dalla sua ultima estrazione, la %1; l'aggiornamento "
                                               "riprende da lì.")
                                    .arg(mDrawStoring::DrawName(r.concorso, r.anno)));
    emit ArchivioRicostruito(r.anno, r.concorso);
    if (archivio_) archivio_->noti = mDrawStoring::KnownDraws();
    UP01_LAST_ANNO = r.anno;
    UP01_LAST_CONCORSO = r.concorso;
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
          [this](const DatiProgramma& done) { DopoDatiProgramma(done); }, kOperatoriNonAggiornati);
      return;
  }
  Avvia2_ProcessoSync(bolAvviaProcessoSync);
}

void SyncChain::DopoDatiProgramma(const DatiProgramma& done) {
  if (!done.stored) {
    emit RigaLog(QStringLiteral("Dati del programma non validi (%1): operatori non aggiornati.").arg(done.why));
  } else if (!done.stored->ok) {
    const QString row = NonFatto(kOperatoriNonAggiornati, done.occupato, done.motivo);
    // Nothing more can be stored while another program holds the archive.
    if (done.occupato) {
      Interrompi(row);
      return;
    }
    emit RigaLog(row);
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

// ---- The latest stored draw's page ----------------------------------------------------------------

void SyncChain::thrSync3_UpdLastDett_Run() {
  // The latest stored draw's page, or the page of a stored draw in doubt,
  // read again (asked past any cache when it is the second reply).
  const QString slug = rilettura_ ? rilettura_->slug : UP01_LAST_DETTAGLIO;
  Richiedi(cHttpLastDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + slug, senzaCache_);
}

void SyncChain::tmrSync3_UpdLastDett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpLastDett, tmrSync3_UpdLastDett, &page);
  if (got == Risposta::Attesa) return;
  const bool seconda = std::exchange(senzaCache_, false);
  if (confermaPremi_) {
    // The latest stored draw's page asked for again before its prizes change.
    confermaPremi_ = false;
    const int index = 0;
    const Pagina& p = pagine_.at(index);
    if (got == Risposta::Errore) {
      Esame::Voce& v = esame_.voci[index];
      v.scrivere = false;
      v.riga = p.Cosa() + QStringLiteral(" non scaricata di nuovo: %1. Premi non aggiornati.").arg(cHttpLastDett->Errore());
      Scrivi(0);
      return;
    }
    // Read as its first reply was: as the site's newest draw's page when no draw follows it.
    const bool ultimaDelSito = pagine_.size() == 1;
    AParte<Lettura>(
        [page, slug = p.slug, concorso = p.concorso, what = p.Cosa(), ultimaDelSito, tasks = Lavori()](DbSQLite&) {
          return LeggiDettaglio(page, slug, concorso, what, ultimaDelSito, tasks->fermaLettura);
        },
        [this](const Lettura& letta) { DopoConfermaPremi(letta); }, QString());
    return;
  }
  if (rilettura_) {
    // The page of the stored draw in doubt: read on the worker, then judged.
    const Esame::DaRileggere r = *rilettura_;
    const QString what = QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3")
                             .arg(r.stessi.draw.concorso)
                             .arg(r.stessi.draw.anno)
                             .arg(r.slug);
    if (got == Risposta::Errore) {
      Rilettura none;
      none.riga = what +
                  (seconda ? QStringLiteral(" non scaricata di nuovo: %1. L'estrazione in archivio resta com'è.")
                           : QStringLiteral(" non scaricata: %1. L'estrazione in archivio resta com'è."))
                      .arg(cHttpLastDett->Errore());
      DopoRilettura(none);
      return;
    }
    const qint64 concorso = r.stessi.draw.concorso;
    // Read as the site's newest draw's page when it is that draw (no draw after it listed).
    const bool ultimaDelSito = !pagine_.isEmpty() && pagine_.last().anno == r.stessi.draw.anno &&
                               pagine_.last().concorso == r.stessi.draw.concorso;
    AParte<Lettura>(
        [page, slug = r.slug, concorso, what, ultimaDelSito, tasks = Lavori()](DbSQLite&) {
          return LeggiDettaglio(page, slug, concorso, what, ultimaDelSito, tasks->fermaLettura);
        },
        [this, seconda](const Lettura& letta) {
          if (letta.fermata) {
            FermataUtente();
            return;
          }
          lette_.insert(rilettura_->slug, letta);
          (seconda ? secondaLettura_ : primaLettura_) = letta;
          Rileggi();
        },
        QString());
    return;
  }
  // The prizes of the stored draw are not needed to look for new draws: a
  // page that cannot be had keeps them as they are, says so, and the search
  // goes on. A page had is read once the year pages have said which draw is
  // the site's newest (a caption about the latest draw speaks of that one).
  if (got == Risposta::Errore) {
    emit RigaLog(QStringLiteral("Pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3) non scaricata: %4. Premi "
                                "non aggiornati.")
                     .arg(UP01_LAST_CONCORSO)
                     .arg(UP01_LAST_ANNO)
                     .arg(UP01_LAST_DETTAGLIO, cHttpLastDett->Errore()));
  } else {
    paginaPremi_ = page;
    Pagina premi;
    premi.premi = true;
    premi.anno = UP01_LAST_ANNO;
    premi.concorso = UP01_LAST_CONCORSO;
    premi.slug = UP01_LAST_DETTAGLIO;
    pagine_.prepend(premi);
  }
  AvviaPasso(tmrSync4_Anno, &SyncChain::thrSync4_Anno_Run);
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
  if (premi)
    return QStringLiteral("Pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3)").arg(concorso).arg(anno).arg(slug);
  return QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3").arg(concorso).arg(anno).arg(slug);
}

void SyncChain::LeggiPagine() {
  if (cHttpAnno) cHttpAnno->sData.clear();
  // The site's newest draw's page first, when it is not the next one: a page
  // that shows a box of it in place of its own values is caught by it
  // whatever else goes wrong. Then the latest stored draw's page, then the
  // new draws in order.
  ordine_.clear();
  const int first = !pagine_.isEmpty() && pagine_.first().premi ? 1 : 0;
  const int last = int(pagine_.size()) - 1;
  if (last - first >= 1) ordine_ << last;
  if (first == 1) ordine_ << 0;
  for (int i = first; i <= last; ++i)
    if (!ordine_.contains(i)) ordine_ << i;
  prossima_ = 0;
  LeggiProssima();
}

void SyncChain::LeggiProssima() {
  if (FERMA) {
    FermataUtente();
    return;
  }
  // Pages read earlier in the run (before the archive was taken back) are not fetched again.
  while (prossima_ < ordine_.size()) {
    Pagina& p = pagine_[ordine_.at(prossima_)];
    if (p.premi || !lette_.contains(p.slug)) break;
    p.lettura = lette_.value(p.slug);
    ++prossima_;
  }
  if (prossima_ >= ordine_.size()) {
    Esamina();
    return;
  }
  const int index = ordine_.at(prossima_);
  const Pagina& p = pagine_.at(index);
  if (p.premi) {
    const QString page = *paginaPremi_;
    paginaPremi_.reset();
    LeggiPagina(index, page);
    return;
  }
  const bool ahead = prossima_ == 0 && index == pagine_.size() - 1 && index > (pagine_.first().premi ? 1 : 0);
  emit RigaLog((ahead ? QStringLiteral("Leggo prima l'ultima estrazione pubblicata: n.%1 - Anno %2 - Data %3")
                      : QStringLiteral("Leggo la pagina dell'estrazione n.%1 - Anno %2 - Data %3"))
                   .arg(p.concorso)
                   .arg(p.anno)
                   .arg(p.slug));
  UP01_CURR_ANNO = p.anno;
  UP01_CURR_CONCORSO = p.concorso;
  UP01_CURR_DETTAGLIO = p.slug;
  ScriviEtichette(false);
  emit PassoAvviato();
  AvviaPasso(tmrSync5_Dett, &SyncChain::thrSync5_Dett_Run);
}

void SyncChain::thrSync5_Dett_Run() {
  Richiedi(cHttpDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + UP01_CURR_DETTAGLIO);
}

void SyncChain::tmrSync5_Dett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpDett, tmrSync5_Dett, &page);
  if (got == Risposta::Attesa) return;
  const int index = ordine_.at(prossima_);
  if (got == Risposta::Errore) {
    // Without this page the draws before it cannot be checked against it:
    // the pages read are checked, and the draws before the first one in
    // doubt (this one at the latest) written.
    pagine_[index].nonScaricata = cHttpDett->Errore();
    prossima_ = int(ordine_.size());
    Esamina();
    return;
  }
  LeggiPagina(index, page);
}

void SyncChain::LeggiPagina(int index, const QString& page) {
  const Pagina& p = pagine_.at(index);
  // The site's newest draw, whose page a caption about the latest draw speaks of.
  const bool ultimaDelSito = index == pagine_.size() - 1;
  AParte<Lettura>(
      [page, slug = p.slug, concorso = p.concorso, what = p.Cosa(), ultimaDelSito, tasks = Lavori()](DbSQLite&) {
        return LeggiDettaglio(page, slug, concorso, what, ultimaDelSito, tasks->fermaLettura);
      },
      [this, index](const Lettura& letta) {
        if (letta.fermata) {
          FermataUtente();
          return;
        }
        Pagina& p = pagine_[index];
        p.lettura = letta;
        lette_.insert(p.slug, letta);
        ++prossima_;
        LeggiProssima();
      },
      QString());
}

// ---- The check of every page ---------------------------------------------------------------------------

namespace {

// A stored draw's values as KnownDraws tells them, read from the archive.
std::optional<mDrawStoring::DrawValues> Salvata(DbSQLite& archive, qint64 anno, qint64 concorso) {
  const auto rs = mDB::GetRs_ESXX(anno, concorso, archive);
  if (!rs) return std::nullopt;
  mDrawStoring::DrawValues v;
  v.anno = anno;
  v.concorso = concorso;
  for (int i = 0; i < 6; ++i)
    v.numbers[size_t(i)] = rs->Field(QStringLiteral("ES01_NUM%1").arg(i + 1)).IntegerValue();
  std::sort(v.numbers.begin(), v.numbers.end());
  v.jolly = rs->Field(QStringLiteral("ES01_NUMJ")).IntegerValue();
  v.superstar = rs->Field(QStringLiteral("ES01_NUMSS")).IntegerValue();
  for (size_t c = 0; c < mDrawStoring::kCategoryCount; ++c)
    v.winners[c] = rs->Field(QStringLiteral("ES02_NUMWIN_") + QString::fromLatin1(mDrawStoring::kCategoryKeys[c]).toUpper())
                       .IntegerValue();
  v.jackpot = rs->Field(QStringLiteral("ES02_JACKPOT")).DoubleValue();
  v.totalWinners = rs->Field(QStringLiteral("ES03_NUMTOTWIN")).IntegerValue();
  v.totalWon = rs->Field(QStringLiteral("ES03_IMPTOTWIN")).DoubleValue();
  v.data = QDate::fromString(rs->Field(QStringLiteral("ES01_DATA")).StringValue().left(10), Qt::ISODate);
  return v;
}

}  // namespace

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

SyncChain::Esame SyncChain::Esamina(const QVector<Pagina>& pagine, const QDate& oggi, DbSQLite& archive,
                                    Archivio& tasks) {
  Esame out;
  out.voci.resize(pagine.size());
  auto failed = [&out, &archive] {
    out.occupato = mDB::Occupato(archive);
    out.motivoDb = MotivoDb(archive);
    return out;
  };
  mDrawStoring::KnownDraws& noti = tasks.noti;
  if (!noti.IsRead() && !noti.Read(archive)) return failed();
  // The latest stored draw's prizes as its page gives them, when they are
  // written again: what a new page shows of the old ones is no longer in the
  // archive when it is stored.
  std::optional<mDrawStoring::DrawValues> premi;
  QVector<std::optional<mDrawStoring::DrawValues>> valori(pagine.size());
  // The stored draw whose values each page shows in place of its own, if any.
  QVector<std::optional<mDrawStoring::KnownDraws::Draw>> inArchivio(pagine.size());
  std::optional<mDrawStoring::Options::Precedente> prima;  // the draw before the next new one
  auto candidate = [&out](int index, const mDrawStoring::Result& r) {
    if (out.rileggere || !r.archivio || !r.archivio->daAggiornamento) return;
    out.rileggere = Esame::DaRileggere{index, r.archivio->stessi, {}, {}};
  };

  // 1. Each page on its own, against the archive and the draw before it.
  for (int i = 0; i < pagine.size(); ++i) {
    const Pagina& p = pagine.at(i);
    Esame::Voce& v = out.voci[i];
    const QString outcome = p.premi ? QStringLiteral(" Premi non aggiornati.") : QStringLiteral(" Estrazione non salvata.");
    if (!p.premi) {
      // (Its order is checked against the draw before it, read or not.)
      const auto before = prima;
      const auto day = mPageReader::DataDaSlug(p.slug);
      prima = mDrawStoring::Options::Precedente{p.anno, p.concorso, day.value_or(QDate())};
      if (!p.lettura) {
        v.dubbio = true;
        if (!p.nonScaricata.isEmpty()) {
          v.riga = p.Cosa() + QStringLiteral(" non scaricata: %1.").arg(p.nonScaricata) + outcome;
          v.motivo = QStringLiteral("la sua pagina non è stata scaricata");
        } else {
          v.motivo = QStringLiteral("la sua pagina non è stata letta");
        }
        continue;
      }
      if (!p.lettura->detail) {
        v.dubbio = true;
        v.riga = p.lettura->why + outcome;
        v.motivo = p.lettura->motivo;
        continue;
      }
      v.detail = *p.lettura->detail;
      mDrawStoring::Options options;
      options.amounts = mDrawStoring::Amounts::AsPublished;
      options.oggi = oggi;
      options.known = &noti;
      options.dopo = before;
      options.syncAnno = p.anno;
      options.syncConcorso = p.concorso;
      mDrawStoring::Result r = mDrawStoring::CheckDraw(v.detail, options, archive);
      if (r.outcome == mDrawStoring::Outcome::Refused && r.archivio && premi &&
          r.archivio->stessi.genere != mDrawStoring::Genere::Numeri &&
          r.archivio->stessi.draw.anno == premi->anno && r.archivio->stessi.draw.concorso == premi->concorso &&
          mDrawStoring::ValoriDiversi(r.archivio->stessi.genere, *premi, r.values))
        r.outcome = mDrawStoring::Outcome::Accepted;  // (checked against the other pages below)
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
          candidate(i, r);
          break;
        case mDrawStoring::Outcome::Failed:
        case mDrawStoring::Outcome::Stored:  // (a check writes nothing)
          return failed();
      }
      continue;
    }
    // The latest stored draw's prizes: a page that cannot be read, or that
    // shows what the archive cannot take, keeps the stored ones, and the
    // update goes on.
    if (!p.lettura) continue;
    if (!p.lettura->detail) {
      v.riga = p.lettura->why + outcome;
      continue;
    }
    v.detail = *p.lettura->detail;
    const mDrawStoring::Result r = mDrawStoring::CheckPrizes(v.detail, p.anno, p.concorso, archive, &noti);
    if (r.outcome == mDrawStoring::Outcome::Failed) return failed();
    if (r.outcome != mDrawStoring::Outcome::Accepted) {
      v.riga = r.message;
      candidate(i, r);
      continue;
    }
    // The reference copy's values stand for its draws: a page that would
    // make a draw of the copy say otherwise keeps the stored prizes.
    if (r.cambia) {
      const QString altro = mArchiveRebuild::DiversoDalRiferimento(archive, r.values);
      if (!altro.isEmpty()) {
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: la pagina mostra %2 rispetto alla copia di "
                                "riferimento del programma, che vale per le sue estrazioni; restano quelli in archivio.")
                     .arg(mDrawStoring::DrawName(p.concorso, p.anno), altro);
        continue;
      }
    }
    v.scrivere = true;
    v.conferma = r.cambia;
    valori[i] = r.values;
    premi = r.values;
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
  }

  // 3. The first draw in doubt; a stored draw to read again, when a page
  // before it (or it) shows that draw's values.
  for (int i = 0; i < out.voci.size() && out.primoDubbio < 0; ++i)
    if (out.voci.at(i).dubbio) out.primoDubbio = i;
  if (out.rileggere && out.primoDubbio >= 0 && out.rileggere->pagina > out.primoDubbio &&
      !pagine.at(out.rileggere->pagina).premi)
    out.rileggere.reset();
  if (out.rileggere) {
    const auto stored = Salvata(archive, out.rileggere->stessi.draw.anno, out.rileggere->stessi.draw.concorso);
    if (!stored) return failed();
    out.rileggere->data = stored->data;
    out.rileggere->slug = mFunz::LongEuropeanDate(stored->data, QStringLiteral("-"));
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
  // A stored draw in doubt: its page read (the reply the run has, else a
  // new request), and asked for again before anything stored changes; a few
  // times a run at most: each time the archive goes back further.
  constexpr int kRicostruzioni = 8;
  if (esame.rileggere) {
    const QString name = mDrawStoring::DrawName(esame.rileggere->stessi.draw.concorso, esame.rileggere->stessi.draw.anno);
    if (ricostruzioni_ >= kRicostruzioni) {
      Interrompi(QStringLiteral("Estrazione %1 in archivio non sostituita: l'archivio è già stato ricostruito %2 volte "
                                "in questo aggiornamento; l'estrazione resta in dubbio.")
                     .arg(name)
                     .arg(ricostruzioni_));
      return;
    }
    rilettura_ = esame.rileggere;
    primaLettura_.reset();
    secondaLettura_.reset();
    if (lette_.contains(rilettura_->slug)) {
      primaLettura_ = lette_.value(rilettura_->slug);
      Rileggi();
      return;
    }
    emit RigaLog(QStringLiteral("Rileggo la pagina dell'estrazione n.%1 - Anno %2 - Data %3, già in archivio")
                     .arg(rilettura_->stessi.draw.concorso)
                     .arg(rilettura_->stessi.draw.anno)
                     .arg(rilettura_->slug));
    AvviaPasso(tmrSync3_UpdLastDett, &SyncChain::thrSync3_UpdLastDett_Run);
    return;
  }
  ConfermaPremi();
}

// ---- A stored draw in doubt ----------------------------------------------------------------------------

SyncChain::Rilettura SyncChain::Rileggi(const Esame::DaRileggere& r, const Lettura& letta,
                                        const std::optional<Lettura>& seconda, const QVector<Pagina>& pagine,
                                        DbSQLite& archive, Archivio& tasks) {
  Rilettura out;
  const auto& draw = r.stessi.draw;
  const QString name = mDrawStoring::DrawName(draw.concorso, draw.anno);
  const QString kept = QStringLiteral(" L'estrazione in archivio resta com'è.");
  // A reply's values, or the row that says why it gives none.
  auto values = [&](const Lettura& l) -> std::optional<mDrawStoring::DrawValues> {
    if (!l.detail) {
      out.riga = l.why + kept;
      return std::nullopt;
    }
    QString why;
    auto v = mDrawStoring::ReadDetail(*l.detail, mDrawStoring::Amounts::AsPublished, &why);
    if (!v || v->anno != draw.anno || v->concorso != draw.concorso) {
      out.riga = QStringLiteral("Pagina dell'estrazione %1 non valida: %2.").arg(name, why) + kept;
      return std::nullopt;
    }
    return v;
  };
  const auto page = values(letta);
  if (!page) return out;
  const auto stored = Salvata(archive, draw.anno, draw.concorso);
  if (!stored) {
    out.occupato = mDB::Occupato(archive);
    if (!out.occupato) out.riga = QStringLiteral("Estrazione %1 in archivio non letta: %2.").arg(name, MotivoDb(archive));
    return out;
  }
  if (!mDrawStoring::ValoriDiversi(r.stessi.genere, *page, *stored)) {
    out.confermata = true;
    return out;
  }
  // Its page shows other values: nothing stored changes on one reply. The
  // second, asked for past any cache once the first was read, must read
  // alike.
  if (seconda) {
    const auto again = values(*seconda);
    if (!again) return out;
    if (!mDrawStoring::TuttiUguali(*page, *again)) {
      QString said;
      if (r.stessi.genere == mDrawStoring::Genere::Numeri && mDrawStoring::ValoriDiversi(r.stessi.genere, *page, *again))
        said = QStringLiteral(" (prima i numeri %1, poi %2)")
                   .arg(mDrawStoring::NumbersSaid(*page), mDrawStoring::NumbersSaid(*again));
      out.diverse = QStringLiteral("Estrazione %1 in archivio non sostituita: il sito ha dato due pagine diverse per "
                                   "l'estrazione %1%2.")
                        .arg(name, said);
      // The second shows what the archive holds: the draw stands.
      out.confermata = !mDrawStoring::ValoriDiversi(r.stessi.genere, *again, *stored);
      if (!out.confermata) out.riga = out.diverse;
      return out;
    }
  }
  // Its page now says otherwise: believed when no draw kept before it and no
  // other page of the update gives those values.
  const QString notReplaced = QStringLiteral("Estrazione %1 in archivio non sostituita: la sua pagina ora mostra %2 ");
  if (const auto same = mDrawStoring::StessiValoriDi(tasks.noti, *page))
    if (std::pair(same->draw.anno, same->draw.concorso) < std::pair(draw.anno, draw.concorso)) {
      out.riga = notReplaced.arg(name, mDrawStoring::ValoriDi(same->genere)) +
                 QStringLiteral("dell'estrazione %1, già in archivio.").arg(mDrawStoring::DrawName(same->draw.concorso, same->draw.anno));
      return out;
    }
  for (const Pagina& other : pagine) {
    if (!other.lettura || !other.lettura->detail || (other.anno == draw.anno && other.concorso == draw.concorso)) continue;
    QString why;
    const auto theirs = mDrawStoring::ReadDetail(*other.lettura->detail, mDrawStoring::Amounts::AsPublished, &why);
    if (!theirs) continue;
    mDrawStoring::KnownDraws one;
    one.Add(*theirs);
    if (const auto same = mDrawStoring::StessiValoriDi(one, *page)) {
      out.riga = notReplaced.arg(name, mDrawStoring::ValoriDi(same->genere)) +
                 QStringLiteral("della pagina dell'estrazione %1.").arg(mDrawStoring::DrawName(other.concorso, other.anno));
      return out;
    }
  }
  if (!seconda) {
    out.daConfermare = true;
    return out;
  }
  // The archive taken back to the draw before it, beside the archive; put in
  // its place by the chain, once every connection to it is closed.
  mArchiveRebuild::Request request;
  request.archive = archive.DatabaseFile;
  request.anno = draw.anno;
  request.concorso = draw.concorso;
  request.stop = &tasks.fermaLettura;  // ("Ferma" gives the rebuild up, the archive as it was)
  request.attesaMs = request.budgetMs = kAttesaArchivioMs;
  auto prepared = std::make_shared<mArchiveRebuild::Prepared>(mArchiveRebuild::Prepare(request));
  if (!prepared->Ready()) {
    out.fermata = tasks.fermaLettura;
    out.riga = QStringLiteral("Estrazione %1 in archivio non sostituita: %2").arg(name, prepared->outcome().message);
    if (!out.riga.endsWith(u'.')) out.riga += u'.';
    return out;
  }
  out.sostituita = true;
  out.ricostruito = prepared;
  out.anno = prepared->outcome().last.anno;
  out.concorso = prepared->outcome().last.concorso;
  QString now, before;
  switch (r.stessi.genere) {
    case mDrawStoring::Genere::Numeri:
      now = QStringLiteral("i numeri ") + mDrawStoring::NumbersSaid(*page);
      before = mDrawStoring::NumbersSaid(*stored);
      break;
    case mDrawStoring::Genere::Vincitori:
      now = QStringLiteral("altri vincitori");
      break;
    case mDrawStoring::Genere::Riepilogo:
      now = QStringLiteral("un altro riepilogo (jackpot, vincitori e totale vinto)");
      break;
  }
  out.riga = QStringLiteral("Estrazione %1 in archivio sostituita: la sua pagina ora mostra %2%3. L'archivio "
                            "riparte dall'estrazione %4 e l'aggiornamento riprende da lì.")
                 .arg(name, now,
                      before.isEmpty() ? QString() : QStringLiteral(" (in archivio: %1)").arg(before),
                      mDrawStoring::DrawName(out.concorso, out.anno));
  return out;
}

void SyncChain::Rileggi() {
  const Esame::DaRileggere r = *rilettura_;
  const Lettura letta = primaLettura_.value_or(lette_.value(r.slug));
  AParte<Rilettura>(
      [r, letta, seconda = secondaLettura_, pagine = pagine_, tasks = Lavori()](DbSQLite& archive) {
        Rilettura out = Rileggi(r, letta, seconda, pagine, archive, *tasks);
        // Every connection of the run to the archive closed before it is replaced.
        if (out.sostituita) tasks->Chiudi();
        return out;
      },
      [this](const Rilettura& done) { DopoRilettura(done); },
      QStringLiteral("Estrazione %1 in archivio non sostituita")
          .arg(mDrawStoring::DrawName(r.stessi.draw.concorso, r.stessi.draw.anno)));
}

void SyncChain::DopoRilettura(const Rilettura& r) {
  if (r.fermata || FERMA) {
    if (r.ricostruito) r.ricostruito->Discard();
    rilettura_.reset();
    FermataUtente();
    return;
  }
  if (r.occupato) {
    rilettura_.reset();
    Interrompi(NonFatto(QStringLiteral("Estrazioni non salvate"), true, QString()));
    return;
  }
  if (r.daConfermare) {
    // Other values than the archive holds, on one reply: the page is asked
    // for again, past any cache, before anything changes.
    RichiediConferma(QStringLiteral("Chiedo di nuovo la pagina dell'estrazione n.%1 - Anno %2 - Data %3, già in "
                                    "archivio, per conferma")
                         .arg(rilettura_->stessi.draw.concorso)
                         .arg(rilettura_->stessi.draw.anno)
                         .arg(rilettura_->slug));
    return;
  }
  const std::optional<Esame::DaRileggere> riletta = std::exchange(rilettura_, std::nullopt);
  primaLettura_.reset();
  secondaLettura_.reset();
  const QString name = riletta ? mDrawStoring::DrawName(riletta->stessi.draw.concorso, riletta->stessi.draw.anno)
                               : QString();
  if (r.sostituita) {
    // The new archive put in its place; the update starts again from the
    // draw the archive now ends with.
    MettiAlPosto(r.ricostruito, QStringLiteral("Estrazione %1 in archivio non sostituita").arg(name), [this, r] {
      emit RigaLog(r.riga);
      emit ArchivioRicostruito(r.anno, r.concorso);
      ++ricostruzioni_;
      if (archivio_) archivio_->noti = mDrawStoring::KnownDraws();
      pagine_.clear();
      ordine_.clear();
      prossima_ = 0;
      esame_ = Esame();
      UP01_LAST_ANNO = r.anno;
      UP01_LAST_CONCORSO = r.concorso;
      Avvia2_ProcessoSync(false);
    });
    return;
  }
  if (!r.confermata) {
    // The draw in doubt cannot be put right: nothing of the update is
    // written, and the next update tries again.
    Interrompi(r.riga.isEmpty() ? QStringLiteral("Estrazione %1 in archivio non sostituita.").arg(name) : r.riga);
    return;
  }
  if (!r.diverse.isEmpty()) emit RigaLog(r.diverse);
  // Its page shows what the archive holds: the page that contradicts it is
  // the one refused (a page of the draw itself keeps its own row).
  if (riletta && !(pagine_.at(riletta->pagina).anno == riletta->stessi.draw.anno &&
                   pagine_.at(riletta->pagina).concorso == riletta->stessi.draw.concorso)) {
    Esame::Voce& v = esame_.voci[riletta->pagina];
    const Pagina& p = pagine_.at(riletta->pagina);
    const QString shows = QStringLiteral("la pagina mostra %1 dell'estrazione %2, già in archivio, che la sua pagina "
                                         "conferma")
                              .arg(mDrawStoring::ValoriDi(riletta->stessi.genere), name);
    v.riga = p.premi ? QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2; restano quelli in archivio.")
                           .arg(mDrawStoring::DrawName(p.concorso, p.anno), shows)
                     : QStringLiteral("Estrazione %1 non salvata: %2.").arg(mDrawStoring::DrawName(p.concorso, p.anno), shows);
    v.motivo = shows;
  }
  ConfermaPremi();
}

void SyncChain::RichiediConferma(const QString& riga) {
  emit RigaLog(riga);
  senzaCache_ = true;
  emit PassoAvviato();
  AvviaPasso(tmrSync3_UpdLastDett, &SyncChain::thrSync3_UpdLastDett_Run);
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
          QString why = done.message;
          if (!why.endsWith(u'.')) why += u'.';
          QString row = nonFatto + QStringLiteral(": ") + why;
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

// ---- The prizes of the latest stored draw, when they change ---------------------------------------------------

void SyncChain::ConfermaPremi() {
  // A refresh that would change the stored prizes is written only on a
  // second reply of its page, asked for past any cache, that reads alike.
  if (FERMA) {
    FermataUtente();
    return;
  }
  if (esame_.voci.isEmpty() || !pagine_.at(0).premi || !esame_.voci.at(0).scrivere || !esame_.voci.at(0).conferma ||
      esame_.primoDubbio == 0) {
    Scrivi(0);
    return;
  }
  esame_.voci[0].conferma = false;
  const Pagina& p = pagine_.at(0);
  confermaPremi_ = true;
  emit RigaLog(QStringLiteral("Chiedo di nuovo la pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3) per "
                              "conferma dei premi cambiati")
                   .arg(p.concorso)
                   .arg(p.anno)
                   .arg(p.slug));
  senzaCache_ = true;
  emit PassoAvviato();
  AvviaPasso(tmrSync3_UpdLastDett, &SyncChain::thrSync3_UpdLastDett_Run);
}

void SyncChain::DopoConfermaPremi(const Lettura& seconda) {
  if (seconda.fermata || FERMA) {
    FermataUtente();
    return;
  }
  Esame::Voce& v = esame_.voci[0];
  const Pagina& p = pagine_.at(0);
  const QString name = mDrawStoring::DrawName(p.concorso, p.anno);
  QString why;
  const auto prima = mDrawStoring::ReadDetail(v.detail, mDrawStoring::Amounts::AsPublished, &why);
  const auto poi = seconda.detail ? mDrawStoring::ReadDetail(*seconda.detail, mDrawStoring::Amounts::AsPublished, &why)
                                  : std::nullopt;
  if (!seconda.detail) {
    v.scrivere = false;
    v.riga = seconda.why + QStringLiteral(" Premi non aggiornati.");
  } else if (!prima || !poi || !mDrawStoring::TuttiUguali(*prima, *poi)) {
    // (Alike in every value, the second passes every check the first passed.)
    v.scrivere = false;
    v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: il sito ha dato due pagine diverse per "
                            "l'estrazione %1; restano quelli in archivio.")
                 .arg(name);
  }
  Scrivi(0);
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
    if (!esame_.voci.at(index).riga.isEmpty()) emit RigaLog(esame_.voci.at(index).riga);
    daScrivere_ = ++index;
  }
  if (index >= esame_.voci.size() || esame_.voci.at(index).dubbio) {
    Concludi();
    return;
  }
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
      p.premi ? QStringLiteral("Premi dell'ultima estrazione (n.%1 - Anno %2) non aggiornati").arg(p.concorso).arg(p.anno)
              : QStringLiteral("Estrazione n.%1 - Anno %2 non salvata").arg(p.concorso).arg(p.anno));
}

void SyncChain::DopoScrittura(int index, const mDrawStoring::Result& r, bool occupato) {
  const Pagina& p = pagine_.at(index);
  for (const QString& line : r.log) emit RigaLog(line);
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
    NonSalvate(after, p.premi ? QStringLiteral("vengono dopo l'estrazione %1, i cui premi sono in dubbio")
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
