// The chain of download steps: dispatcher, program data, refresh of the
// latest stored draw, year page search and new draw.
#include "SyncChain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <utility>

#include "App.h"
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
  // The draws already in the archive, read by the first task that stores a
  // draw or refreshes prizes and told of every draw stored after: each page
  // of the run is checked against them without reading the archive again.
  // Only the task running touches it.
  mDrawStoring::KnownDraws noti;
  // The values each page of the run gave its own draw, once read and checked
  // against the archive, whether stored yet or not: a held draw is written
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
  tmrSync6_Ultima = MakeTimer(this, "tmrSync6_Ultima");
  connect(tmrSync1_ProgramData, &QTimer::timeout, this, &SyncChain::tmrSync1_ProgramData_Action);
  connect(tmrSync6_Ultima, &QTimer::timeout, this, &SyncChain::tmrSync6_Ultima_Action);
  connect(tmrSync3_UpdLastDett, &QTimer::timeout, this, &SyncChain::tmrSync3_UpdLastDett_Action);
  connect(tmrSync4_Anno, &QTimer::timeout, this, &SyncChain::tmrSync4_Anno_Action);
  connect(tmrSync5_Dett, &QTimer::timeout, this, &SyncChain::tmrSync5_Dett_Action);
}

SyncChain::~SyncChain() { FermaPassi(); }

// ---- Opening, start, stop ------------------------------------------------------------------

void SyncChain::Prepara() {
  FermaPassi();
  bInCorso = false;
  for (ClsHttp** c : {&cHttpAnno, &cHttpDett, &cHttpLastDett, &cHttpProgramData, &cHttpUltima}) {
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
               {cHttpUltima, tmrSync6_Ultima, &SyncChain::tmrSync6_Ultima_Action}};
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
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett, tmrSync6_Ultima}) {
    if (t && t->isActive()) {
      FermataUtente();
      return;
    }
  }
}

void SyncChain::FermataUtente() {
  if (cHttpAnno) cHttpAnno->sData.clear();
  NonConclusa();
  emit RigaLog(QStringLiteral("Aggiornamento fermato dall'utente."));
  Termina(EsitoAggiornamento::Fermato);
}

void SyncChain::Chiudi() {
  FermaPassi();
  bInCorso = false;
}

void SyncChain::FermaPassi() {
  for (QTimer* t : {tmrSync1_ProgramData, tmrSync3_UpdLastDett, tmrSync4_Anno, tmrSync5_Dett, tmrSync6_Ultima})
    if (t) t->stop();
  for (ClsHttp* c : {cHttpProgramData, cHttpLastDett, cHttpAnno, cHttpDett, cHttpUltima})
    if (c) c->CancelHttp();
  // A task under way ends on its own, its write whole or not at all.
  if (archivio_) archivio_->Abbandona();
  archivio_.reset();
  trattenuta_.reset();
  rigaTrovata_.clear();
  paginaPremi_.reset();
  ultima_.reset();
  ultimaCercata_ = false;
  letturaUltima_.reset();
}

void SyncChain::Termina(EsitoAggiornamento esito) {
  FermaPassi();
  bInCorso = false;
  emit Fine(esito);
}

void SyncChain::NonConclusa(const QString& rifiutata) {
  // The latest stored draw's page fetched and not read yet waits like a held draw.
  std::optional<std::pair<qint64, qint64>> prizes;
  if (paginaPremi_) prizes = std::pair(paginaPremi_->anno, paginaPremi_->concorso);
  else if (trattenuta_ && trattenuta_->premi) prizes = std::pair(trattenuta_->anno, trattenuta_->concorso);
  const bool held = trattenuta_ || paginaPremi_;
  if (!held) return;
  const QString name = prizes ? mDrawStoring::DrawName(prizes->second, prizes->first)
                              : mDrawStoring::DrawName(trattenuta_->concorso, trattenuta_->anno);
  const QString why = rifiutata.isEmpty()
                          ? QStringLiteral("la pagina dell'estrazione successiva non è stata letta")
                          : QStringLiteral("la pagina dell'estrazione successiva è stata letta e rifiutata (%1)")
                                .arg(rifiutata);
  emit RigaLog((prizes ? QStringLiteral("Premi dell'estrazione %1 non aggiornati") :
                         QStringLiteral("Estrazione %1 non salvata"))
                   .arg(name) +
               QStringLiteral(": ") + why + u'.');
  trattenuta_.reset();
  paginaPremi_.reset();
}

void SyncChain::Interrompi(const QString& message, const QString& rifiutata) {
  if (!message.isEmpty()) emit RigaLog(message);
  NonConclusa(rifiutata);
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
  const bool held = trattenuta_ && !trattenuta_->premi;
  emit Etichette(last, QStringLiteral("Sincronizzazione corrente: %1 - %2")
                           .arg(held ? trattenuta_->concorso : UP01_CURR_CONCORSO)
                           .arg(held ? trattenuta_->anno : UP01_CURR_ANNO));
}

std::pair<qint64, qint64> SyncChain::UltimaNota() const {
  if (trattenuta_ && !trattenuta_->premi) return {trattenuta_->anno, trattenuta_->concorso};
  return {UP01_LAST_ANNO, UP01_LAST_CONCORSO};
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
  // The search goes on after the newest draw the run has, held or stored.
  const auto [anno, concorso] = UltimaNota();
  UP01_CURR_ANNO = anno;
  UP01_CURR_CONCORSO = concorso + 1;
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

// ---- Step plumbing ----------------------------------------------------------------------------

void SyncChain::AvviaPasso(QTimer* timer, void (SyncChain::*run)()) {
  timer->start();
  (this->*run)();
}

void SyncChain::Richiedi(ClsHttp* client, qint64 timeout, const QString& url) {
  client->TimeOutSeconds = timeout;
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

// ---- Latest stored draw ---------------------------------------------------------------------------

void SyncChain::thrSync3_UpdLastDett_Run() {
  Richiedi(cHttpLastDett, iTimeOutRisultati,
           App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + UP01_LAST_DETTAGLIO);
}

void SyncChain::tmrSync3_UpdLastDett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpLastDett, tmrSync3_UpdLastDett, &page);
  if (got == Risposta::Attesa) return;
  // The prizes of the stored draw are not needed to look for new draws: a
  // refresh that fails keeps them as they are, says so, and the search goes on.
  const QString what = QStringLiteral("Pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3)")
                           .arg(UP01_LAST_CONCORSO)
                           .arg(UP01_LAST_ANNO)
                           .arg(UP01_LAST_DETTAGLIO);
  if (got == Risposta::Errore) {
    emit RigaLog(what + QStringLiteral(" non scaricata: %1. Premi non aggiornati.").arg(cHttpLastDett->Errore()));
    Avvia2_ProcessoSync(false);
    return;
  }
  // The page is read once the year page has said which draw is the site's
  // newest (a caption about the latest draw speaks of that one); its prizes
  // are written once the next draw's page has been read too (or the search
  // has found none).
  paginaPremi_ = PaginaPremi{page, UP01_LAST_DETTAGLIO, UP01_LAST_ANNO, UP01_LAST_CONCORSO};
  Avvia2_ProcessoSync(false);
}

void SyncChain::LeggiPremi() {
  const PaginaPremi p = *paginaPremi_;
  const QString what = QStringLiteral("Pagina dell'ultima estrazione (n.%1 - Anno %2 - Data %3)")
                           .arg(p.concorso)
                           .arg(p.anno)
                           .arg(p.slug);
  AParte<Salvataggio>(
      [p, what, ultima = EUltimaDelSito(p.anno, p.concorso), tasks = Lavori()](DbSQLite& archive) {
        Salvataggio out;
        out.read = LeggiDettaglio(p.page, p.slug, p.concorso, what, ultima, tasks->fermaLettura);
        if (out.read.detail) {
          out.result = mDrawStoring::CheckPrizes(*out.read.detail, p.anno, p.concorso, archive, &tasks->noti);
          out.occupato = out.result.outcome == mDrawStoring::Outcome::Failed && mDB::Occupato(archive);
          if (out.result.outcome == mDrawStoring::Outcome::Accepted) tasks->pagine.Add(out.result.values);
        }
        return out;
      },
      [this](const Salvataggio& done) { DopoPremi(done); },
      QStringLiteral("Premi dell'ultima estrazione (n.%1 - Anno %2) non aggiornati").arg(p.concorso).arg(p.anno));
}

void SyncChain::DopoPremi(const Salvataggio& done) {
  const PaginaPremi p = *paginaPremi_;
  paginaPremi_.reset();
  if (done.read.fermata) {
    FermataUtente();
    return;
  }
  if (!done.read.detail) {
    emit RigaLog(done.read.why + QStringLiteral(" Premi non aggiornati."));
  } else if (done.result.outcome == mDrawStoring::Outcome::Accepted) {
    trattenuta_ = Trattenuta{true, p.anno, p.concorso, *done.read.detail, {}};
  } else {
    for (const QString& line : done.result.log) emit RigaLog(line);
    // Nothing more can be stored while another program holds the archive.
    if (done.occupato) {
      Interrompi(QString());
      return;
    }
  }
  Avanti(trovata_);
}

mDrawStoring::Result SyncChain::Concludi(const Trattenuta& held, DbSQLite& archive, Archivio& tasks, bool* occupato) {
  mDrawStoring::Result r;
  if (held.premi) {
    r = mDrawStoring::UpdatePrizes(held.detail, held.anno, held.concorso, archive, &tasks.noti, &tasks.pagine);
  } else {
    mDrawStoring::Options options = held.options;
    options.known = &tasks.noti;
    options.pages = &tasks.pagine;
    r = mDrawStoring::StoreDraw(held.detail, options, archive);
    // The archive is ahead of its pointer: the pointer catches up, nothing else changes.
    if (r.outcome == mDrawStoring::Outcome::AlreadyStored)
      mDB::Update_UP01(options.syncAnno, options.syncConcorso, archive);
  }
  *occupato = r.outcome == mDrawStoring::Outcome::Failed && mDB::Occupato(archive);
  return r;
}

bool SyncChain::DopoTrattenuta(const Trattenuta& held, const mDrawStoring::Result& r, bool occupato) {
  for (const QString& line : r.log) emit RigaLog(line);
  if (held.premi) {
    // The prizes of the stored draw are not needed to look for new draws: a
    // refresh refused keeps them and the search goes on, unless another page
    // of the update contradicts its page, or another program holds the archive.
    if (occupato || r.contradicted) {
      Interrompi(QString());
      return false;
    }
    if (r.stored()) emit PremiAggiornati(held.anno, held.concorso);
    return true;
  }
  if (r.outcome != mDrawStoring::Outcome::AlreadyStored && !r.stored()) {
    Interrompi(QString());
    return false;
  }
  if (r.stored()) emit EstrazioneSalvata(r.values.anno, r.values.concorso);
  // The draw is in the archive and the pointer on it: the labels say so now,
  // also when a stop ends the chain at the dispatch that follows.
  UP01_LAST_ANNO = held.anno;
  UP01_LAST_CONCORSO = held.concorso;
  return true;
}

void SyncChain::FineAggiornamento() {
  auto fine = [this] {
    emit RigaLog(QStringLiteral("Fine aggiornamento."));
    Termina(EsitoAggiornamento::Completato);
  };
  if (!trattenuta_) {
    fine();
    return;
  }
  // The newest draw: no page comes after it.
  const Trattenuta held = *trattenuta_;
  trattenuta_.reset();
  AParte<Salvataggio>(
      [held, tasks = Lavori()](DbSQLite& archive) {
        Salvataggio out;
        out.held = Concludi(held, archive, *tasks, &out.heldOccupato);
        return out;
      },
      [this, held, fine](const Salvataggio& done) {
        if (!DopoTrattenuta(held, *done.held, done.heldOccupato)) return;
        ScriviEtichette(false);
        fine();
      },
      held.premi ? QStringLiteral("Premi dell'ultima estrazione (n.%1 - Anno %2) non aggiornati")
                       .arg(held.concorso)
                       .arg(held.anno)
                 : QStringLiteral("Estrazione n.%1 - Anno %2 non salvata").arg(held.concorso).arg(held.anno));
}

// ---- Year page ----------------------------------------------------------------------------------------

void SyncChain::thrSync4_Anno_Run() {
  Richiedi(cHttpAnno, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/%1").arg(UP01_CURR_ANNO));
}

void SyncChain::tmrSync4_Anno_Action() {
  QString page;
  const Risposta got = Prendi(cHttpAnno, tmrSync4_Anno, &page);
  if (got == Risposta::Attesa) return;
  const QString what = QStringLiteral("Pagina delle estrazioni del %1").arg(UP01_CURR_ANNO);
  auto fine = [this] {
    if (cHttpAnno) cHttpAnno->sData.clear();
    Avanti(false);
  };
  // The search starts in the year of the newest draw the run has (held or
  // stored) and ends in the year after.
  const auto [ultimoAnno, ultimoConcorso] = UltimaNota();
  if (got == Risposta::Pagina) {
    // The newest draw the year page lists, when its link names a day of the
    // year: the newest of the site, as far as the search has seen.
    const auto newest = mPageReader::UltimaDellAnno(page, UP01_CURR_ANNO);
    const auto day = newest ? mPageReader::DataDaSlug(newest->slug) : std::nullopt;
    if (newest && day && day->year() == UP01_CURR_ANNO &&
        (!ultima_ || ultima_->anno != UP01_CURR_ANNO || ultima_->concorso != newest->concorso)) {
      ultima_ = UltimaDelSito{UP01_CURR_ANNO, newest->concorso, newest->slug};
      ultimaCercata_ = false;
      letturaUltima_.reset();
    }
  }
  if (got == Risposta::Errore) {
    // The year after the last stored draw's may have no page yet: no further draw.
    if (cHttpAnno->StatusHttp() == 404 && ultimoAnno < UP01_CURR_ANNO) {
      fine();
      return;
    }
    Interrompi(what + QStringLiteral(" non scaricata: %1.").arg(cHttpAnno->Errore()));
    return;
  }
  const mPageReader::PaginaAnno found = mPageReader::CercaEstrazione(page, UP01_CURR_CONCORSO, UP01_CURR_ANNO);
  switch (found.esito) {
    case mPageReader::PaginaAnno::EsitoRicerca::Trovata: {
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
      UP01_LAST_DETTAGLIO = UP01_CURR_DETTAGLIO;
      UP01_CURR_DETTAGLIO = found.slug;
      // Said when the draw is taken in hand (once the draw held is written).
      rigaTrovata_ = QStringLiteral("Sincronizzo estrazione n.%1 - Anno %2 - Data %3")
                         .arg(UP01_CURR_CONCORSO)
                         .arg(UP01_CURR_ANNO)
                         .arg(found.slug.trimmed());
      Avanti(true);
      return;
    }
    case mPageReader::PaginaAnno::EsitoRicerca::Malformata:
      Interrompi(what +
                 QStringLiteral(" non valida: manca il collegamento dell'estrazione n.%1.").arg(UP01_CURR_CONCORSO));
      return;
    case mPageReader::PaginaAnno::EsitoRicerca::NonTrovata:
      break;
  }
  // A page that lists draws, but none in the form the search reads, cannot
  // say whether the draw is there: the update does not take it for the end.
  const QString unread = QStringLiteral("Pagina dell'anno %1 non riconosciuta: ").arg(UP01_CURR_ANNO);
  if (ultimoAnno < UP01_CURR_ANNO) {
    if (mPageReader::HaLinkEstrazioni(page) && !mPageReader::HaChiaviEstrazioni(page)) {
      Interrompi(unread + QStringLiteral("elenca delle estrazioni, ma nessuna scritta come %1.")
                              .arg(mPageReader::ChiaveConcorso(UP01_CURR_CONCORSO, UP01_CURR_ANNO).mid(1).chopped(1)));
      return;
    }
    fine();
    return;
  }
  // The page of the newest draw's year lists that draw: a page without any
  // draw is not a year page, and one without that draw in the form the
  // search reads is not read right.
  if (ultimoConcorso > 0 && !mPageReader::HaLinkEstrazioni(page)) {
    Interrompi(what + QStringLiteral(" non valida: nessuna estrazione elencata."));
    return;
  }
  const bool held = trattenuta_ && !trattenuta_->premi;
  if (ultimoConcorso > 0 && (held || bUltimaInArchivio) &&
      !page.contains(mPageReader::ChiaveConcorso(ultimoConcorso, ultimoAnno), Qt::CaseInsensitive)) {
    Interrompi(unread + QStringLiteral("manca l'estrazione %1 %2.")
                            .arg(mPageReader::ChiaveConcorso(ultimoConcorso, ultimoAnno).mid(1).chopped(1),
                                 held ? QStringLiteral("appena letta") : QStringLiteral("già in archivio")));
    return;
  }
  UP01_CURR_ANNO += 1;
  UP01_CURR_CONCORSO = 1;
  ScriviEtichette(false);
  AvviaPasso(tmrSync4_Anno, &SyncChain::thrSync4_Anno_Run);
}

// ---- Between the year page and the draw -----------------------------------------------------------

bool SyncChain::EUltimaDelSito(qint64 anno, qint64 concorso) const {
  return ultima_ && ultima_->anno == anno && ultima_->concorso == concorso;
}

void SyncChain::Avanti(bool trovata) {
  trovata_ = trovata;
  if (FERMA) {
    FermataUtente();
    return;
  }
  // The latest stored draw's page, now that the newest draw is known.
  if (paginaPremi_) {
    LeggiPremi();
    return;
  }
  // The site's newest draw's page, before any draw is written, when the draw
  // found is not that one.
  if (trovata && ultima_ && !ultimaCercata_ &&
      std::pair(ultima_->anno, ultima_->concorso) > std::pair(UP01_CURR_ANNO, UP01_CURR_CONCORSO)) {
    ultimaCercata_ = true;
    emit RigaLog(QStringLiteral("Leggo prima l'ultima estrazione pubblicata: n.%1 - Anno %2 - Data %3")
                     .arg(ultima_->concorso)
                     .arg(ultima_->anno)
                     .arg(ultima_->slug));
    AvviaPasso(tmrSync6_Ultima, &SyncChain::thrSync6_Ultima_Run);
    return;
  }
  if (trovata) PrendiEstrazione();
  else FineAggiornamento();
}

void SyncChain::thrSync6_Ultima_Run() {
  Richiedi(cHttpUltima, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + ultima_->slug);
}

void SyncChain::tmrSync6_Ultima_Action() {
  QString page;
  const Risposta got = Prendi(cHttpUltima, tmrSync6_Ultima, &page);
  if (got == Risposta::Attesa) return;
  const UltimaDelSito u = *ultima_;
  const QString what =
      QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3").arg(u.concorso).arg(u.anno).arg(u.slug);
  if (got == Risposta::Errore) {
    // The update goes on with the checks it has; the page is asked for again
    // when the search reaches its draw.
    emit RigaLog(what + QStringLiteral(" non scaricata: %1. Le estrazioni precedenti non sono confrontate con "
                                       "essa.")
                            .arg(cHttpUltima->Errore()));
    Avanti(true);
    return;
  }
  Trattenuta newest;
  newest.anno = u.anno;
  newest.concorso = u.concorso;
  newest.options.oggi = Oggi.isValid() ? Oggi : QDate::currentDate();
  AParte<Salvataggio>(
      [page, slug = u.slug, what, newest, tasks = Lavori()](DbSQLite& archive) {
        return LeggiEConcludi(std::nullopt, page, slug, what, true, newest, std::nullopt, archive, *tasks);
      },
      [this](const Salvataggio& done) { DopoUltima(done); },
      QStringLiteral("Estrazione n.%1 - Anno %2 non salvata").arg(u.concorso).arg(u.anno));
}

void SyncChain::DopoUltima(const Salvataggio& done) {
  if (done.read.fermata) {
    FermataUtente();
    return;
  }
  if (done.occupato) {
    for (const QString& line : done.result.log) emit RigaLog(line);
    Interrompi(QString());
    return;
  }
  // Kept, read or refused, for when the search reaches its draw; a page
  // refused now is said then.
  letturaUltima_ = done.read;
  Avanti(true);
}

void SyncChain::PrendiEstrazione() {
  // Said now, or once the draw held is written and this one taken in hand.
  if (!trattenuta_) emit RigaLog(std::exchange(rigaTrovata_, QString()));
  if (!EUltimaDelSito(UP01_CURR_ANNO, UP01_CURR_CONCORSO) || !letturaUltima_ || ultima_->slug != UP01_CURR_DETTAGLIO) {
    AvviaPasso(tmrSync5_Dett, &SyncChain::thrSync5_Dett_Run);
    return;
  }
  // The site's newest draw, its page read ahead: not fetched again.
  const Lettura letta = *std::exchange(letturaUltima_, std::nullopt);
  const Trattenuta next = NuovaEstrazione();
  const QString what = QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3")
                           .arg(UP01_CURR_CONCORSO)
                           .arg(UP01_CURR_ANNO)
                           .arg(UP01_CURR_DETTAGLIO);
  AParte<Salvataggio>(
      [letta, what, slug = UP01_CURR_DETTAGLIO, next, held = trattenuta_, tasks = Lavori()](DbSQLite& archive) {
        return LeggiEConcludi(letta, QString(), slug, what, true, next, held, archive, *tasks);
      },
      [this, next](const Salvataggio& done) { DopoEstrazione(next, done); },
      QStringLiteral("Estrazione n.%1 - Anno %2 non salvata").arg(UP01_CURR_CONCORSO).arg(UP01_CURR_ANNO));
}

// ---- New draw -------------------------------------------------------------------------------------------

void SyncChain::thrSync5_Dett_Run() {
  Richiedi(cHttpDett, iTimeOutRisultati, App::ResultsSiteUrl() + QStringLiteral("/estrazioni/") + UP01_CURR_DETTAGLIO);
}

SyncChain::Trattenuta SyncChain::NuovaEstrazione() const {
  Trattenuta next;
  next.anno = UP01_CURR_ANNO;
  next.concorso = UP01_CURR_CONCORSO;
  next.options.amounts = mDrawStoring::Amounts::AsPublished;
  next.options.syncAnno = UP01_CURR_ANNO;
  next.options.syncConcorso = UP01_CURR_CONCORSO;
  next.options.oggi = Oggi.isValid() ? Oggi : QDate::currentDate();
  return next;
}

SyncChain::Salvataggio SyncChain::LeggiEConcludi(const std::optional<Lettura>& letta, const QString& page,
                                                 const QString& slug, const QString& what, bool ultimaDelSito,
                                                 const Trattenuta& next, const std::optional<Trattenuta>& held,
                                                 DbSQLite& archive, Archivio& tasks) {
  Salvataggio out;
  out.read = letta ? *letta : LeggiDettaglio(page, slug, next.concorso, what, ultimaDelSito, tasks.fermaLettura);
  // A stop while the page was read: the draw held is not written either.
  if (tasks.fermaLettura) out.read.fermata = true;
  if (out.read.fermata || !out.read.detail) return out;
  mDrawStoring::Options options = next.options;
  options.known = &tasks.noti;
  out.result = mDrawStoring::CheckDraw(*out.read.detail, options, archive);
  const auto outcome = out.result.outcome;
  if (outcome != mDrawStoring::Outcome::Accepted && outcome != mDrawStoring::Outcome::AlreadyStored) {
    out.occupato = outcome == mDrawStoring::Outcome::Failed && mDB::Occupato(archive);
    return out;
  }
  tasks.pagine.Add(out.result.values);
  if (held) out.held = Concludi(*held, archive, tasks, &out.heldOccupato);
  return out;
}

void SyncChain::tmrSync5_Dett_Action() {
  QString page;
  const Risposta got = Prendi(cHttpDett, tmrSync5_Dett, &page);
  if (got == Risposta::Attesa) return;
  const QString what = QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3")
                           .arg(UP01_CURR_CONCORSO)
                           .arg(UP01_CURR_ANNO)
                           .arg(UP01_CURR_DETTAGLIO);
  if (got == Risposta::Errore) {
    Interrompi(what + QStringLiteral(" non scaricata: %1. Estrazione non salvata.").arg(cHttpDett->Errore()));
    return;
  }
  // The page is read and checked against the archive; the draw held is
  // written after it, checked also against it, and this draw is held next.
  const Trattenuta next = NuovaEstrazione();
  AParte<Salvataggio>(
      [page, slug = UP01_CURR_DETTAGLIO, what, next, ultima = EUltimaDelSito(next.anno, next.concorso),
       held = trattenuta_, tasks = Lavori()](DbSQLite& archive) {
        return LeggiEConcludi(std::nullopt, page, slug, what, ultima, next, held, archive, *tasks);
      },
      [this, next](const Salvataggio& done) { DopoEstrazione(next, done); },
      QStringLiteral("Estrazione n.%1 - Anno %2 non salvata").arg(UP01_CURR_CONCORSO).arg(UP01_CURR_ANNO));
}

// The reason a refusal of the storing gives, as a clause, its full stop
// taken away: what follows "non salvata: " ("la pagina mostra i numeri
// dell'estrazione 52/2026, già in archivio") or "non salvata. " ("importo
// non valido ..."); the whole message otherwise.
QString SyncChain::MotivoDi(const QString& message) {
  QString m = message.trimmed();
  for (const QString& after : {QStringLiteral(" non salvata: "), QStringLiteral(" non salvata. ")}) {
    const qsizetype at = m.indexOf(after);
    if (at < 0) continue;
    m = m.mid(at + after.size());
    if (!m.isEmpty() && after.endsWith(QLatin1String(". "))) m[0] = m.at(0).toLower();
    break;
  }
  if (m.endsWith(u'.')) m.chop(1);
  return m;
}

void SyncChain::DopoEstrazione(const Trattenuta& next, const Salvataggio& done) {
  if (done.read.fermata) {
    FermataUtente();
    return;
  }
  if (!done.read.detail) {
    Interrompi(done.read.why + QStringLiteral(" Estrazione non salvata."), done.read.motivo);
    return;
  }
  const auto outcome = done.result.outcome;
  if (outcome != mDrawStoring::Outcome::Accepted && outcome != mDrawStoring::Outcome::AlreadyStored) {
    for (const QString& line : done.result.log) emit RigaLog(line);
    Interrompi(QString(), outcome == mDrawStoring::Outcome::Refused ? MotivoDi(done.result.message) : QString());
    return;
  }
  if (trattenuta_) {
    // (The task that read this page wrote the draw held, and said how.)
    Q_ASSERT(done.held);
    const Trattenuta held = *trattenuta_;
    trattenuta_.reset();
    if (!DopoTrattenuta(held, *done.held, done.heldOccupato)) return;
  }
  // The page read ahead is the draw in hand now.
  trattenuta_ = next;
  trattenuta_->detail = *done.read.detail;
  if (!rigaTrovata_.isEmpty()) emit RigaLog(std::exchange(rigaTrovata_, QString()));
  ScriviEtichette(false);
  Avvia2_ProcessoSync(false);
}
