// The chain of download steps on its own, with no window: against the local
// results site it says each step in its rows, signals each stored draw and
// its end once, and leaves the archive of the draws the site publishes; a
// stop ends a request in flight at once; dropping it stores nothing and says
// nothing more; a draw that waits for a busy archive file leaves the chain's
// thread free meanwhile, and a stop or a drop while it is stored keeps it
// whole.
#include <QCoreApplication>
#include <algorithm>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include "ClsHttp.h"
#include "Log.h"
#include "ResultsSite.h"
#include "SyncChain.h"
#include "SyncTestSupport.h"

namespace {

using synctest::BusyFile;
using testsupport::WaitUntil;

const QStringList kNoOperators{QStringLiteral("TB01_GIOCAONLINE")};

// What the chain said and signalled.
struct Recording {
  explicit Recording(SyncChain& chain) {
    QObject::connect(&chain, &SyncChain::RigaLog, &context, [this](const QString& m) { rows << m; });
    QObject::connect(&chain, &SyncChain::Etichette, &context,
                     [this](const QString& last, const QString& next) {
                       labels = {last, next};
                       current << next;
                     });
    QObject::connect(&chain, &SyncChain::PassoAvviato, &context, [this] { ++steps; });
    QObject::connect(&chain, &SyncChain::DatiProgrammaSalvati, &context,
                     [this](const QStringList& newer) { versions << newer.join(u','); });
    QObject::connect(&chain, &SyncChain::PremiAggiornati, &context,
                     [this](qint64 anno, qint64 concorso) { refreshed << QStringLiteral("%1/%2").arg(concorso).arg(anno); });
    QObject::connect(&chain, &SyncChain::EstrazioneSalvata, &context,
                     [this](qint64 anno, qint64 concorso) { stored << QStringLiteral("%1/%2").arg(concorso).arg(anno); });
    QObject::connect(&chain, &SyncChain::Fine, &context, [this](SyncChain::EsitoAggiornamento e) { ends << e; });
  }
  QObject context;
  QStringList rows, labels, versions, refreshed, stored;
  QStringList current;  // every text of the label of the current synchronisation, in order
  int steps = 0;
  QList<SyncChain::EsitoAggiornamento> ends;
};

class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink([](const QString&) {});
    synctest::WithoutProxy();
    QString error;
    ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
    ASSERT_TRUE(site.Listen());
    qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
    qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
    base = int(synctest::History().size()) - 100;
    Publish(2);
    archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("catena.s3db"));
    synctest::UseArchive(archive);
  }

  // The site publishes `count` draws more than the archive holds.
  void Publish(int count) {
    QString error;
    ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
    site.LimitDraws(base + count);
  }

  // "Rileggo la pagina dell'estrazione n.62 ...": a stored draw's page read again.
  QString Rileggo(int concorso, int index) const {
    return QStringLiteral("Rileggo la pagina dell'estrazione n.%1 - Anno 2026 - Data %2, già in archivio")
        .arg(concorso)
        .arg(Slug(index));
  }

  QString Slug(int index) const {
    const QString data = synctest::History().at(index).detail.value(QStringLiteral("data"));
    return data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
  }

  ResultsSite site;
  int base = 0;
  QString archive;
};

}  // namespace

TEST_F(Chain, SaysEveryStepAndStoresWhatTheSitePublishes) {
  SyncChain chain;
  Recording rec(chain);
  chain.Prepara();
  EXPECT_EQ(rec.labels, QStringList({QStringLiteral("Ultima sincronizzazione: 62 - 2026"),
                                     QStringLiteral("Sincronizzazione corrente: 62 - 2026")}));
  chain.Avvia();
  chain.Avvia();  // a second start while it runs changes nothing
  ASSERT_TRUE(WaitUntil([&] { return !chain.InCorso(); }, 60000));

  EXPECT_EQ(rec.rows, QStringList({QStringLiteral("Inizio Aggiornamento..."),
                                   QStringLiteral("Aggiorno dati programma - INI..."),
                                   QStringLiteral("Aggiorno dati programma - END."),
                                   QStringLiteral("Leggo prima l'ultima estrazione pubblicata: n.64 - Anno 2026 - Data ") +
                                       Slug(base + 1),
                                   Rileggo(62, base - 1), Rileggo(61, base - 2), Rileggo(60, base - 3),
                                   Rileggo(59, base - 4), Rileggo(58, base - 5), Rileggo(57, base - 6),
                                   QStringLiteral("Leggo la pagina dell'estrazione n.63 - Anno 2026 - Data ") + Slug(base),
                                   QStringLiteral("Confronto le pagine lette con l'archivio e tra loro."),
                                   QStringLiteral("Aggiorno ultima estrazione - INI..."),
                                   QStringLiteral("Aggiorno ultima estrazione - END."),
                                   QStringLiteral("Sincronizzo estrazione n.63 - Anno 2026 - Data ") + Slug(base),
                                   QStringLiteral("Sincronizzo estrazione - INI..."),
                                   QStringLiteral("Sincronizzo estrazione - END."),
                                   QStringLiteral("Sincronizzo estrazione n.64 - Anno 2026 - Data ") + Slug(base + 1),
                                   QStringLiteral("Sincronizzo estrazione - INI..."),
                                   QStringLiteral("Sincronizzo estrazione - END."),
                                   QStringLiteral("Fine aggiornamento.")}));
  // Every page is fetched before any draw is written: the year pages up to
  // the year after the newest draw's, the newest draw's page first, then the
  // six stored draws' pages once each (they show what the archive holds) and
  // the new draws' pages twice each, the second time past any cache.
  const QStringList requests = site.Requests();
  ASSERT_EQ(requests.size(), 3 + 6 + 2 * 2);
  EXPECT_EQ(requests.mid(0, 4), QStringList({QStringLiteral("/get-program-data/"), QStringLiteral("/estrazioni/2026"),
                                              QStringLiteral("/estrazioni/2027"),
                                              QStringLiteral("/estrazioni/") + Slug(base + 1)}));
  for (int i = base - 6; i < base + 2; ++i)
    EXPECT_EQ(requests.count(QStringLiteral("/estrazioni/") + Slug(i)), i < base ? 1 : 2) << i;
  QStringList uncached = site.UncachedRequests();
  std::sort(uncached.begin(), uncached.end());
  EXPECT_EQ(uncached, QStringList({QStringLiteral("/estrazioni/") + Slug(base), QStringLiteral("/estrazioni/") + Slug(base + 1)}));
  EXPECT_EQ(rec.versions, QStringList({QString()}));  // the operators stored, no newer version
  EXPECT_EQ(rec.refreshed, QStringList({QStringLiteral("62/2026")}));
  EXPECT_EQ(rec.stored, QStringList({QStringLiteral("63/2026"), QStringLiteral("64/2026")}));
  // The start, the dispatch after the program data, each page's first request and each write.
  EXPECT_EQ(rec.steps, 1 + 1 + 8 + 3);
  EXPECT_EQ(rec.ends, QList<SyncChain::EsitoAggiornamento>({SyncChain::EsitoAggiornamento::Completato}));
  // Every draw stored: the draw synchronised last is the newest one.
  EXPECT_EQ(rec.labels, QStringList({QStringLiteral("Ultima sincronizzazione: 64 - 2026"),
                                     QStringLiteral("Sincronizzazione corrente: 64 - 2026")}));
  for (QTimer* t : {chain.tmrSync1_ProgramData, chain.tmrSync3_UpdLastDett, chain.tmrSync4_Anno, chain.tmrSync5_Dett})
    EXPECT_FALSE(t->isActive());
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 2, "catena_attesa.s3db"),
                               kNoOperators));
}

// The refresh of the latest stored draw reads that draw's page as the new
// draws' pages are read: boxes of the newest draw's prizes and summary in the
// same <main> as the draw, with no article around it, and a box naming the
// newest draw before its numbers leave the stored draw's prizes as they are,
// and the draws after it are stored exactly.
TEST_F(Chain, TheRefreshKeepsTheLatestDrawsOwnPrizes) {
  site.faults.latestPrizes = site.faults.latestSummary = true;
  site.faults.layout = ResultsSite::Faults::Layout::Main;
  site.faults.promo = ResultsSite::Faults::Promo::Div;
  auto prizesOf62 = [](const QString& file) {
    DbSQLite db(file);
    EXPECT_TRUE(db.Connect());
    auto rs = db.SQLSelect(QStringLiteral("select * from ES02_MONTEPREMI join ES03_INFO on ES03_ANNO = ES02_ANNO and "
                                          "ES03_CONCORSO = ES02_CONCORSO where ES02_ANNO = 2026 and ES02_CONCORSO = 62"));
    QStringList row;
    for (int i = 0; rs && i < rs->FieldCount(); ++i) row << rs->Field(0, i).StringValue();
    return row.join(u'|');
  };
  const QString stored = prizesOf62(archive);
  ASSERT_FALSE(stored.isEmpty());
  SyncChain chain;
  Recording rec(chain);
  chain.Prepara();
  chain.Avvia();
  ASSERT_TRUE(WaitUntil([&] { return !chain.InCorso(); }, 60000));
  EXPECT_TRUE(rec.rows.contains(QStringLiteral("Aggiorno ultima estrazione - END."))) << rec.rows.join(u'\n').toStdString();
  EXPECT_EQ(rec.refreshed, QStringList({QStringLiteral("62/2026")}));
  EXPECT_EQ(rec.stored, QStringList({QStringLiteral("63/2026"), QStringLiteral("64/2026")}));
  EXPECT_EQ(prizesOf62(archive), stored);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 2, "catena_riquadri.s3db"),
                               kNoOperators));
}

// A stop asked while the year page is on its way ends its request and the
// chain at once: nothing is stored, and the row says the user stopped it.
// Dropping a chain while a page is on its way ends it with no further row,
// signal or write.
TEST_F(Chain, StopOrDropEndTheRequestInFlight) {
  {
    const QString before = synctest::DumpFile(archive, kNoOperators);
    SyncChain chain;
    Recording rec(chain);
    chain.Prepara();
    bool stopped = false;
    site.onRequest = [&](const QString& path) {
      if (path != QLatin1String("/estrazioni/2026")) return;
      chain.Ferma();
      stopped = true;
      EXPECT_FALSE(chain.InCorso());
      EXPECT_FALSE(chain.cHttpAnno->InCorso());
    };
    chain.Avvia();
    ASSERT_TRUE(WaitUntil([&] { return stopped; }, 60000));
    WaitUntil([] { return false; }, 500);  // the year page has come and gone
    EXPECT_TRUE(rec.stored.isEmpty());
    EXPECT_EQ(rec.rows.value(rec.rows.size() - 1), QStringLiteral("Aggiornamento fermato dall'utente."));
    EXPECT_EQ(rec.ends, QList<SyncChain::EsitoAggiornamento>({SyncChain::EsitoAggiornamento::Fermato}));
    EXPECT_EQ(site.Requests().last(), QStringLiteral("/estrazioni/2026"));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }
  site.onRequest = nullptr;
  // (A third new draw: the newest, read first, is not the page dropped.)
  Publish(3);
  QString atDrop;
  {
    SyncChain chain;
    Recording rec(chain);
    chain.Prepara();
    const QString path64 = QStringLiteral("/estrazioni/") + Slug(base + 1);
    site.SetReply(path64, {200, ResultsSite::DetailPageOf(synctest::History().at(base + 1).detail),
                           "text/html; charset=utf-8", false, 500});
    bool asked = false;
    site.onRequest = [&](const QString& path) { asked = asked || path == path64; };
    chain.Avvia();
    ASSERT_TRUE(WaitUntil([&] { return asked; }, 30000));
    const int rows = int(rec.rows.size());
    chain.Chiudi();
    EXPECT_FALSE(chain.InCorso());
    atDrop = synctest::DumpFile(archive, kNoOperators);
    WaitUntil([] { return false; }, 1000);  // the late page has come and gone
    EXPECT_EQ(rec.rows.size(), rows);
    // Nothing is written before every page is read: neither the prizes nor a draw.
    EXPECT_TRUE(rec.refreshed.isEmpty());
    EXPECT_TRUE(rec.stored.isEmpty());
    EXPECT_TRUE(rec.ends.isEmpty());
  }
  site.onRequest = nullptr;
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), atDrop);
  EXPECT_EQ(atDrop, synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators));
}

// Another program writing to the archive file holds the draw's storing until
// it is done: the chain's thread goes on handling events meanwhile (the window
// stays responsive), and the draw is stored once the file is free.
TEST_F(Chain, ADrawWaitingForABusyArchiveLeavesTheThreadFree) {
  // (A third new draw: the newest, read first, is not the page after draw 63.)
  Publish(3);
  SyncChain chain;
  Recording rec(chain);
  chain.Prepara();
  DbSQLite other(archive);
  ASSERT_TRUE(other.Connect());
  // The file held once the latest stored draw's prizes are written: draw 63's write waits.
  QObject::connect(&chain, &SyncChain::PremiAggiornati, &chain, [&] { ASSERT_TRUE(other.BeginTransaction()); });
  Log::Capture log;
  chain.Avvia();
  ASSERT_TRUE(WaitUntil([&] { return log.Contains(QStringLiteral("Sincronizzo estrazione - INI...")); }, 30000));
  int ticks = 0;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start();
  EXPECT_TRUE(WaitUntil([&] { return ticks >= 20; }, 8000));
  EXPECT_TRUE(chain.InCorso());
  EXPECT_TRUE(rec.stored.isEmpty());
  other.RollbackTransaction();

  ASSERT_TRUE(WaitUntil([&] { return !chain.InCorso(); }, 60000));
  EXPECT_EQ(rec.stored, QStringList({QStringLiteral("63/2026"), QStringLiteral("64/2026"), QStringLiteral("65/2026")}));
  EXPECT_EQ(rec.rows.value(rec.rows.size() - 1), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(rec.ends, QList<SyncChain::EsitoAggiornamento>({SyncChain::EsitoAggiornamento::Completato}));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, "catena_occupata.s3db"),
                               kNoOperators));
}

// A stop, or the drop of a closing window, that comes while the worker thread
// is storing a draw (held by another program's write on the file): the draw is
// stored whole, never half. After a stop the chain says so, waits for the
// file and ends; a drop returns at once, the write gives up whole, and the
// chain says and signals nothing more.
TEST_F(Chain, StopOrDropWhileADrawIsBeingStoredKeepsItWhole) {
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 1, "catena_una_in_piu.s3db"), kNoOperators);
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  // (A third new draw: the newest, read first, is not the page after draw 63.)
  Publish(3);
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "Chiudi" : "Ferma");
    archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("catena_ferma.s3db"));
    synctest::UseArchive(archive);
    SyncChain chain;
    Recording rec(chain);
    chain.Prepara();
    BusyFile other;
    // Every page read and the prizes written again, the file is held: draw 63's write waits for it.
    QObject::connect(&chain, &SyncChain::PremiAggiornati, &chain, [&] {
      if (!other.Holding()) other.Hold(archive);
    });
    chain.Avvia();
    ASSERT_TRUE(WaitUntil([&] { return other.Holding() && !chain.tmrSync5_Dett->isActive(); }, 30000));
    WaitUntil([] { return false; }, 300);
    ASSERT_TRUE(rec.stored.isEmpty());
    const int rows = int(rec.rows.size());
    if (drop) {
      // The other program holds the file for seconds more: the drop does not wait for it.
      other.ReleaseIn(3000);
      QElapsedTimer clock;
      clock.start();
      chain.Chiudi();
      EXPECT_LT(clock.elapsed(), 1000);
      EXPECT_FALSE(chain.InCorso());
      // The write gives up as soon as it is dropped, and leaves nothing of the draw.
      EXPECT_TRUE(SyncChain::AttendiLavori(2000));
      EXPECT_LT(clock.elapsed(), 2500);  // before the other program let the file go
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
      WaitUntil([] { return false; }, 300);  // anything the worker would still post
      EXPECT_EQ(rec.rows.size(), rows);
      EXPECT_TRUE(rec.stored.isEmpty());
      EXPECT_TRUE(rec.ends.isEmpty());
    } else {
      other.ReleaseIn(300);
      chain.Ferma();
      ASSERT_TRUE(WaitUntil([&] { return !chain.InCorso(); }, 30000));
      EXPECT_EQ(rec.stored, QStringList({QStringLiteral("63/2026")}));
      // Draws 64 and 65, read and checked, are not written after the stop.
      EXPECT_EQ(rec.rows.mid(rows),
                QStringList({QStringLiteral("Sincronizzo estrazione - INI..."),
                             QStringLiteral("Sincronizzo estrazione - END."),
                             QStringLiteral("Estrazioni dalla 64/2026 alla 65/2026 non salvate: l'aggiornamento è "
                                            "stato fermato."),
                             QStringLiteral("Aggiornamento fermato dall'utente dopo aver salvato una nuova estrazione "
                                            "(la 63/2026).")}));
      EXPECT_EQ(rec.ends, QList<SyncChain::EsitoAggiornamento>({SyncChain::EsitoAggiornamento::Fermato}));
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
    }
  }
}

// The same page shape as the latest stored draw's page, whose prizes are
// written again, and as a new draw's: the rows give the same reason in the
// same words (here, prize rows written "Punti 6" and the SuperStar table left
// out, and the winners' block without its value).
TEST_F(Chain, TheRefreshAndANewDrawSayAPageAlike) {
  Publish(1);
  auto shaped = [](const mDrawStoring::DetailDictionary& d) {
    QString page = QString::fromUtf8(ResultsSite::DetailPageOf(d));
    for (int points = 2; points <= 6; ++points)
      page.replace(QStringLiteral(">%1 punti<").arg(points), QStringLiteral(">Punti %1<").arg(points));
    page.remove(QRegularExpression(QStringLiteral("<table class=\"quote-superstar\">.*?</table>\n"),
                                   QRegularExpression::DotMatchesEverythingOption));
    page.replace(QRegularExpression(QStringLiteral("(<div class=\"total-winners\">.*?)<span class=\"elem2\">[^<]*</span>")),
                 QStringLiteral("\\1"));
    return page.toUtf8();
  };
  site.SetReply(QStringLiteral("/estrazioni/") + Slug(base - 1), {200, shaped(synctest::History().at(base - 1).detail)});
  site.SetReply(QStringLiteral("/estrazioni/") + Slug(base), {200, shaped(synctest::History().at(base).detail)});
  SyncChain chain;
  Recording rec(chain);
  chain.Prepara();
  chain.Avvia();
  ASSERT_TRUE(WaitUntil([&] { return !chain.InCorso(); }, 60000));
  const QString refresh = QStringLiteral("Pagina dell'ultima estrazione in archivio (n.62 - Anno 2026 - Data %1) non valida: ").arg(Slug(base - 1));
  const QString draw = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data %1 non valida: ").arg(Slug(base));
  QString said62, said63;
  for (const QString& row : rec.rows) {
    if (row.startsWith(refresh)) said62 = row.mid(refresh.size()).section(QStringLiteral(". "), 0, 0);
    if (row.startsWith(draw)) said63 = row.mid(draw.size()).section(QStringLiteral(". "), 0, 0);
  }
  EXPECT_FALSE(said62.isEmpty()) << rec.rows.join(u'\n').toStdString();
  EXPECT_EQ(said62, said63) << rec.rows.join(u'\n').toStdString();
  EXPECT_EQ(said63, QStringLiteral("manca la tabella dei premi SuperStar; non si leggono il totale dei vincitori e i "
                                   "premi di 6, 5, 4, 3 e 2 punti"));
}

// The label of the current synchronisation names the last draw stored, or a
// draw the site has listed: never the next draw while the site has not
// answered, nor draw 1 of the next year while its page is asked for, nor while
// the newest draw's page waits to be asked again.
TEST_F(Chain, TheCurrentLabelNamesOnlyADrawListedOrStored) {
  const QString path2026 = QStringLiteral("/estrazioni/2026");
  const QString path64 = QStringLiteral("/estrazioni/") + Slug(base + 1);
  const struct {
    const char* name;
    std::function<void(ResultsSite&)> set;
    bool stop;  // "Ferma" once the year page is asked for
  } cases[] = {
      {"a catch-up of two draws, then the year after's page", [](ResultsSite&) {}, false},
      {"the year page never answered", [&](ResultsSite& s) {
         ResultsSite::Reply never;
         never.never = true;
         s.SetReply(path2026, never);
       },
       true},
      {"the newest draw's page failing twice, then right", [&](ResultsSite& s) {
         s.faults.errorPath = path64;
         s.faults.errorTimes = 2;
         s.faults.errorStatus = 503;
       },
       false},
  };
  const QStringList allowed{QStringLiteral("Sincronizzazione corrente: 62 - 2026"),
                            QStringLiteral("Sincronizzazione corrente: 63 - 2026"),
                            QStringLiteral("Sincronizzazione corrente: 64 - 2026")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = {};
    c.set(site);
    synctest::UseArchive(synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("etichetta.s3db")));
    SyncChain chain;
    chain.iPausaRiprovaMs = 200;
    Recording rec(chain);
    bool stopped = false;
    site.onRequest = [&](const QString& path) {
      if (c.stop && path == path2026 && !stopped) {
        stopped = true;
        QTimer::singleShot(1500, &rec.context, [&chain] { chain.Ferma(); });
      }
    };
    chain.Prepara();
    chain.Avvia();
    ASSERT_TRUE(WaitUntil([&] { return !chain.InCorso(); }, 60000));
    site.onRequest = nullptr;
    ASSERT_FALSE(rec.current.isEmpty());
    for (const QString& label : rec.current) EXPECT_TRUE(allowed.contains(label)) << label.toStdString();
    if (c.stop) {
      EXPECT_EQ(QSet<QString>(rec.current.cbegin(), rec.current.cend()), QSet<QString>({allowed.first()}));
    } else {
      EXPECT_EQ(rec.stored, QStringList({QStringLiteral("63/2026"), QStringLiteral("64/2026")}));
      EXPECT_EQ(rec.current.last(), allowed.last());
    }
  }
  site.ClearReplies();
  site.faults = {};
}
