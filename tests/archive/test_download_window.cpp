// The download window against the local results site: a stale archive
// catches up draw by draw and then equals the archive built from the whole
// history, also when the site writes only what the reading rules read, or
// writes a dash for prizes nobody won; pages that misuse the euro sign or
// their charset still give their real prizes; every bad reply (a bad status,
// a transfer cut short, a reset, a bad chunk, a huge page, a redirect off the
// site or in a loop, a page that says it is another draw, a year page that
// links a page to two draws, a draw dated after today, a value that cannot be
// read) stores nothing, says why in the log and leaves the buttons idle; a
// failed refresh of the latest draw, or one whose page gives only zeros,
// keeps its prizes and the search goes on; "Ferma aggiornamento" ends the
// page on its way at once; an archive held by another program is said and
// never holds the window; closing aborts the pending reply; a process
// killed in the middle of a catch-up leaves a consistent archive that catches
// up afterwards.
#include <sqlite3.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QTableView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "App.h"
#include "ArchiveRebuild.h"
#include "AppMain.h"
#include "ClsHttp.h"
#include "CustButton.h"
#include "DiscoPiccolo.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "mFunz.h"
#include "PageReader.h"
#include "ResultsSite.h"
#include "SingleWindow.h"
#include "SyncChain.h"
#include "SyncTestSupport.h"
#include "TestSupport.h"
#include "contStorico.h"
#include "Controlli.h"
#include "ListGrid.h"
#include "simulation/VoceProcesso.h"
#include "wMain.h"
#include "wSync.h"

namespace {

const QStringList kNoOperators{QStringLiteral("TB01_GIOCAONLINE")};

// The pause before a page is asked again after a quick failure, in the
// tests (the program waits 1, 2 and 4 s).
constexpr int kPausaProva = 10;
// The rows of a page asked again after each of three quick failures, as
// `nonScaricata` and `chiedo` start and end them: "<nonScaricata>: <why>;
// <chiedo> di nuovo fra 10 ms."
QStringList AskedAgain(const QString& nonScaricata, const QString& why, const QString& chiedo = QStringLiteral("la chiedo"),
                       int times = 3) {
  QStringList rows;
  for (int i = 0; i < times; ++i)
    rows << QStringLiteral("%1: %2; %3 di nuovo fra %4 ms.").arg(nonScaricata, why, chiedo).arg(kPausaProva << i);
  return rows;
}

// The row of the draws after draw 63, when its page is refused: read and
// checked, they are not written.
const QString kDrawsAfter63NotWritten = QStringLiteral(
    "Estrazioni dalla 64/2026 alla 162/2026 non salvate: vengono dopo l'estrazione 63/2026, non salvata.");

QString SlugOf(const mHistory::Draw& d) {
  const QString data = d.detail.value(QStringLiteral("data"));
  return data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
}

class DownloadWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::StartProgram(); }

  void SetUp() override {
    synctest::WithoutProxy();
    QString error;
    ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
    ASSERT_TRUE(site.Listen());
    qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
    qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
    total = int(synctest::History().size());
  }

  void TearDown() override {
    if (w) w->close();
    guitest::WaitUntil([this] { return w.isNull(); }, 5000);
  }

  // Opens the window on the archive file as the archive page's button does.
  void Open(const QString& archive) {
    synctest::UseArchive(archive);
    OpenWindow();
  }
  // ... on the archive the program has open.
  void OpenWindow() {
    w = SingleInstance<wSync>();
    w->ParentWindow = wMain::Instance();
    w->BackColor = wMain::Instance()->Stato().cColorBackground;
    w->bAggiornaStorico = false;
    w->Prepara();
    // A page asked again after a quick failure waits little here.
    w->sync->iPausaRiprovaMs = kPausaProva;
    w->show();
    // The archive page's reading that the window's close starts is over by
    // the time the window is gone: the next case may replace the archive file.
    QObject::connect(w, &QObject::destroyed, [] {
      if (wMain::HasInstance()) wMain::Instance()->cntStorico()->AttendiLetturaInBackground();
    });
  }

  // Presses "Aggiorna estrazioni" and waits for the update to end.
  void RunUpdate(int timeoutMs = 180000) {
    w->cmdSync->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !w->AggiornamentoInCorso(); }, timeoutMs));
  }

  // An update in a process of its own (DownloadChild) on `archive`, against
  // this site, killed `delayMs` after the draw page `killAfterPage` is asked
  // for, or as soon as `killWhen` says so (asked every 2 ms); its end.
  std::pair<QProcess::ExitStatus, int> RunChild(const QString& archive, int killAfterPage, int delayMs,
                                                const std::function<bool()>& killWhen = {}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUINTORA_TEST_ARCHIVIO_FIGLIO"), archive);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    int pages = 0;
    site.onRequest = [&](const QString& path) {
      if (mPageReader::DataDaSlug(path.mid(12)) && ++pages == killAfterPage)
        QTimer::singleShot(delayMs, &child, [&child] { child.kill(); });
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &child, [&] {
      if (killWhen && child.state() == QProcess::Running && killWhen()) child.kill();
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DownloadChild.DISABLED_CatchUp")});
    EXPECT_TRUE(child.waitForStarted());
    watch.start(2);
    EXPECT_TRUE(guitest::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 240000));
    watch.stop();
    site.onRequest = nullptr;
    return {child.exitStatus(), child.exitCode()};
  }

  // The window grabbed with its log scrolled to `row` (if found), as the player reads it.
  void GrabAtRow(int row, const char* file) {
    if (row >= 0) w->lstInfo->scrollTo(w->lstInfo->model()->index(row, 1), QAbstractItemView::PositionAtTop);
    guitest::SaveArtifact(w, QStringLiteral("download"), QString::fromLatin1(file));
  }

  void ExpectIdle() {
    EXPECT_TRUE(w->cmdSync->isEnabled());
    EXPECT_TRUE(w->cmdClose->isEnabled());
    EXPECT_FALSE(w->cmdFerma->isEnabled());
    const SyncChain* c = w->sync;
    for (QTimer* t : {c->tmrSync1_ProgramData, c->tmrSync3_UpdLastDett, c->tmrSync4_Anno, c->tmrSync5_Dett, c->tmrRiprova})
      EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    for (ClsHttp* h : {c->cHttpProgramData, c->cHttpLastDett, c->cHttpAnno, c->cHttpDett, c->cHttpRiprova})
      EXPECT_FALSE(h->InCorso());
  }

  const mHistory::Draw& Draw(int index) const { return synctest::History().at(index); }

  // The site serving its pages with `faults`, three draws more than an archive
  // 100 behind (copied to `name`): the update ends by itself having stored
  // three, and the archive's dump is then `expected`.
  void CatchUpOfThree(const ResultsSite::Faults& faults, const QString& name, const QString& expected) {
    site.faults = faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), name);
    Open(archive);
    RunUpdate(60000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(QStringLiteral("Aggiorno ultima estrazione - END."))) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 3);
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
  }

  // The row of the draws after draw 63 that the site publishes, when its
  // page is refused: read and checked, they are not written.
  QString DrawsAfter63NotWritten() const {
    return QStringLiteral("Estrazioni dalla 64/2026 alla %1/2026 non salvate: vengono dopo l'estrazione 63/2026, non "
                          "salvata.")
        .arg(site.Draws().last().value(QStringLiteral("concorso")));
  }

  // The site serving its pages with `faults` to an archive 100 behind (copied
  // to `name`): the update stops at draw 63's page with `refusal`, stores no
  // draw (the latest stored draw's prizes, written again, are those it
  // holds), and the archive's dump stays `before`. The window is grabbed to
  // `artifact` when one is named.
  void RefusedPage(const ResultsSite::Faults& faults, const QString& name, const QString& refusal,
                   const QString& before, const QString& artifact) {
    site.faults = faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), name);
    Open(archive);
    RunUpdate(60000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    const QStringList last{refusal, DrawsAfter63NotWritten(), "Aggiornamento interrotto."};
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.mid(log.size() - last.size()), last) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Sincronizzo estrazione - END.")));
    if (!artifact.isEmpty()) guitest::SaveArtifact(w, QStringLiteral("download"), artifact);
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }

  // The site right again: the next update ends with "Fine aggiornamento.",
  // and once the window is closed the archive's dump is `fresh`.
  void RightAgainCatchesUp(const QString& archive, const QString& fresh, int timeoutMs) {
    site.faults = {};
    RunUpdate(timeoutMs);
    const QStringList log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }

  ResultsSite site;
  QPointer<wSync> w;
  guitest::DialogCapture dialogs;
  int total = 0;
};

}  // namespace

// The site writes only what the page reader's rules read: no heading, no
// paragraph naming the draw, no attribute. The draws are caught up all the
// same, and the replays of the window then show the newest of them.
TEST_F(DownloadWindow, CatchUpEqualsTheArchiveOfTheWholeHistory) {
  const int base = total - 100;
  site.faults.contractOnly = true;
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("aggiornato.s3db"));
  Open(archive);
  const mHistory::Draw& last = Draw(base - 1);
  const QString lastConcorso = last.detail.value(QStringLiteral("concorso"));
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: %1 - 2026").arg(lastConcorso));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: %1 - 2026").arg(lastConcorso));
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_apertura.png"));

  // The first label while the latest stored draw's prizes are read again.
  QString labelAtRefresh;
  site.onRequest = [&](const QString& path) {
    if (path == QStringLiteral("/estrazioni/") + SlugOf(last)) labelAtRefresh = w->lblLastSync->text();
  };
  int refreshed = 0;
  QObject refreshed_context;  // the window goes with its close; the page's refresh comes after
  QObject::connect(wMain::Instance()->cntStorico(), &contStorico::AfterRefreshData, &refreshed_context, [&] { ++refreshed; });

  RunUpdate();
  ExpectIdle();

  QStringList expected{QStringLiteral("Inizio Aggiornamento..."), QStringLiteral("Aggiorno dati programma - INI..."),
                       QStringLiteral("Aggiorno dati programma - END."),
                       QStringLiteral("Leggo prima l'ultima estrazione pubblicata: n.162 - Anno 2026 - Data ") +
                           SlugOf(Draw(total - 1))};
  // Every page read, the newest first, then the last six stored draws' pages
  // again, then checked, before anything is written.
  for (int i = base - 1; i >= base - 6; --i)
    expected << QStringLiteral("Rileggo la pagina dell'estrazione n.%1 - Anno 2026 - Data %2, già in archivio")
                    .arg(Draw(i).detail.value(QStringLiteral("concorso")), SlugOf(Draw(i)));
  for (int i = base; i < total - 1; ++i)
    expected << QStringLiteral("Leggo la pagina dell'estrazione n.%1 - Anno 2026 - Data %2")
                    .arg(Draw(i).detail.value(QStringLiteral("concorso")), SlugOf(Draw(i)));
  expected << QStringLiteral("Confronto le pagine lette con l'archivio e tra loro.")
           << QStringLiteral("Aggiorno ultima estrazione - INI...") << QStringLiteral("Aggiorno ultima estrazione - END.");
  for (int i = base; i < total; ++i)
    expected << QStringLiteral("Sincronizzo estrazione n.%1 - Anno 2026 - Data %2")
                    .arg(Draw(i).detail.value(QStringLiteral("concorso")), SlugOf(Draw(i)))
             << QStringLiteral("Sincronizzo estrazione - INI...") << QStringLiteral("Sincronizzo estrazione - END.");
  expected << QStringLiteral("Fine aggiornamento.");
  EXPECT_EQ(w->LogMessages(), expected);
  const QRegularExpression stamp(QStringLiteral("^\\d{2}/\\d{2}/\\d{4} - \\d{2}:\\d{2}:\\d{2}$"));
  for (int r = 0; r < w->LogCount(); ++r) EXPECT_TRUE(stamp.match(w->LogStamp(r)).hasMatch()) << w->LogStamp(r).toStdString();
  EXPECT_EQ(labelAtRefresh, QStringLiteral("Ultima sincronizzazione: %1 - 2026 - %2")
                                .arg(lastConcorso, mFunz::LongEuropeanDate(
                                                       QDate::fromString(last.detail.value("data"), Qt::ISODate),
                                                       QStringLiteral("/"))));
  // Every draw stored: the draw synchronised last is the newest one.
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: 162 - 2026"));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: 162 - 2026"));
  // The program data, the year pages, then every new draw's page twice, the
  // newest first, the second time past any cache once the first was read;
  // the last six stored draws' pages once each (they show what is stored).
  const QStringList requests = site.Requests();
  ASSERT_EQ(requests.size(), 3 + 6 + 2 * 100);
  EXPECT_EQ(requests.mid(0, 4), QStringList({QStringLiteral("/get-program-data/"), QStringLiteral("/estrazioni/2026"),
                                              QStringLiteral("/estrazioni/2027"),
                                              QStringLiteral("/estrazioni/") + SlugOf(Draw(total - 1))}));
  for (int i = base - 6; i < total; ++i)
    EXPECT_EQ(requests.count(QStringLiteral("/estrazioni/") + SlugOf(Draw(i))), i < base ? 1 : 2) << i;
  QStringList uncached = site.UncachedRequests();
  std::sort(uncached.begin(), uncached.end());
  QStringList news;
  for (int i = base; i < total; ++i) news << QStringLiteral("/estrazioni/") + SlugOf(Draw(i));
  std::sort(news.begin(), news.end());
  EXPECT_EQ(uncached, news);
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_dopo_aggiornamento.png"));

  // Table by table the archive of the whole history (the operators come from
  // the product site, not from the history).
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));
  auto ops = mDB::GetRs_TB01();
  ASSERT_TRUE(ops);
  QStringList codes;
  for (int r = 0; r < ops->RecordCount(); ++r) codes << ops->Field(r, QStringLiteral("TB01_CODICE")).StringValue();
  EXPECT_EQ(codes, QStringList({"VERSIONE", "OPERATORE_UNO", "OPERATORE_DUE"}));
  EXPECT_EQ(App::dicGiocaOnline().size(), 3);
  EXPECT_DOUBLE_EQ(wMain::Instance()->Stato().dTotJackpot, 37900000.0);

  // Again on the archive now up to date: nothing more to store.
  RunUpdate();
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));

  // The draw replay runs on the newest draw stored (with a voice that says nothing).
  struct Silent : simulazione::Voce {
    void Annuncia(const QString&) override {}
  };
  const auto voice = simulazione::SetFabbricaVoce([] { return std::make_unique<Silent>(); });
  guitest::Controllo<CustButton>(w, QStringLiteral("cmdSimulaEstrazione"))->Push();
  const auto& newest = Draw(total - 1).detail;
  std::array<qint64, 6> numbers{};
  for (int i = 0; i < 6; ++i) numbers[size_t(i)] = newest.value(QStringLiteral("num_%1").arg(i + 1)).toLongLong();
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(w->LastEstrazione.Num, numbers);
  EXPECT_EQ(w->LastEstrazione.NumJ, newest.value(QStringLiteral("num_j")).toLongLong());
  EXPECT_EQ(w->LastEstrazione.NumSS, newest.value(QStringLiteral("num_ss")).toLongLong());
  guitest::Controllo<CustButton>(w, QStringLiteral("cmdPausaEstraz"))->Push();
  simulazione::SetFabbricaVoce(voice);

  // Closing after an update reloads the archive page once (read on a worker,
  // then filled): its newest row is the newest draw.
  w->close();
  EXPECT_TRUE(guitest::WaitUntil([&] { return refreshed == 1; }, 10000));
  guitest::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(refreshed, 1);
  auto* draws = guitest::Controllo<ListGrid>(wMain::Instance()->cntStorico(), QStringLiteral("grdEstrazioni"));
  ASSERT_TRUE(draws);
  EXPECT_EQ(draws->ListCount(), std::min(5000, total));
  EXPECT_EQ(draws->Cell(0, 1), QString::number(numbers[0]));
}

// Log rows in call order, the newest selected; the cell colours of even, odd
// and selected rows; the two button states.
TEST_F(DownloadWindow, LogListAndButtonStates) {
  Open(synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("log.s3db")));
  w->AddLogInfo(QStringLiteral("uno"));
  w->AddLogInfo(QStringLiteral("due"));
  w->AddLogInfo(QString());
  EXPECT_EQ(w->LogMessages(), QStringList({"uno", "due", ""}));
  EXPECT_EQ(w->lstInfo->selectionModel()->currentIndex().row(), 2);
  EXPECT_TRUE(w->LogStamp(0).startsWith(mFunz::LongEuropeanDate(QDate::currentDate(), QStringLiteral("/")) + " - "));
  const QImage cells = w->lstInfo->viewport()->grab().toImage();
  auto at = [&](int x, int row) { return QColor(cells.pixel(x, row * 20 + 3)).rgb() & 0xFFFFFF; };
  EXPECT_EQ(at(166, 0), 0xEEEEEEu);
  EXPECT_EQ(at(800, 0), 0xFFFFFFu);
  EXPECT_EQ(at(166, 1), 0xDDDDDDu);
  EXPECT_EQ(at(800, 1), 0xFFFBECu);
  EXPECT_EQ(at(166, 2), 0x808080u);
  EXPECT_EQ(at(800, 2), 0x0F7FFEu);
  EXPECT_EQ(at(170, 0), 0xC0C0C0u);  // the divider at the left edge of the message cell
  EXPECT_EQ(at(0, 1), 0xC0C0C0u);

  // No system is saved: the system's replay and its pause stay off when the
  // others come on.
  ASSERT_EQ(w->cboSistemi->count(), 0);
  const QList<QWidget*> five{w->cmdSimulaEstrazione, w->cmdPausaEstraz, w->cboSistemi, w->cmdClose, w->cmdSync};
  for (bool idle : {false, true, false, true}) {
    w->AbilitaPulsantiPerSync(idle);
    for (QWidget* c : five) EXPECT_EQ(c->isEnabled(), idle) << c->objectName().toStdString();
    EXPECT_FALSE(w->cmdSimulaSistema->isEnabled());
    EXPECT_FALSE(w->cmdPausaVerSist->isEnabled());
    EXPECT_EQ(w->cmdFerma->isEnabled(), !idle);
  }
}

namespace {

// The page of a draw with one value written as the site should never write
// it: the value's Italian form replaced, as text, by `raw`.
QByteArray PageWithRaw(const mHistory::Draw& draw, const char* key, const QString& raw) {
  auto d = draw.detail;
  const bool count = QByteArray(key).startsWith("vincitori_") || QByteArray(key) == "numerototalevincite";
  const QString marker = count ? QStringLiteral("987654") : QStringLiteral("987654.32");
  d.insert(QString::fromLatin1(key), marker);
  QByteArray page = ResultsSite::DetailPageOf(d);
  const QByteArray shown = (count ? QStringLiteral("987.654") : QStringLiteral("987.654,32")).toUtf8();
  EXPECT_EQ(page.count(shown), 1) << key;
  return page.replace(shown, raw.toUtf8());
}

// The site with one fault switched on.
ResultsSite::Faults Fault(const std::function<void(ResultsSite::Faults&)>& set) {
  ResultsSite::Faults f;
  set(f);
  return f;
}

// The site serving the wrong page at the address of `draw`, in the way `how` says.
ResultsSite::Faults WrongPageFor(int draw, ResultsSite::Faults::WrongPage how, bool markersOnly = false) {
  return Fault([=](auto& f) {
    f.wrongPageFor = draw;
    f.wrongPage = how;
    f.contractOnly = markersOnly;
  });
}

}  // namespace

// Each bad reply stores nothing, ends the update with a clear row and leaves
// the window idle.
TEST_F(DownloadWindow, BadRepliesStoreNothing) {
  const int base = total - 100;
  const QString slug63 = SlugOf(Draw(base));
  const QString slug64 = SlugOf(Draw(base + 1));
  const QString path63 = QStringLiteral("/estrazioni/") + slug63;
  const QString what63 = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data ") + slug63;
  auto pageWith = [&](const char* key, const QString& value) {
    auto d = Draw(base).detail;
    d.insert(QString::fromLatin1(key), value);
    return ResultsSite::DetailPageOf(d);
  };
  const QByteArray fullPage = ResultsSite::DetailPageOf(Draw(base).detail);
  QByteArray yearPage = site.YearPage(2026);
  const qsizetype yearPageSize = yearPage.size();
  yearPage.replace(("/estrazioni/" + slug63).toUtf8(), "/estrazioni/2026-05-12");
  const QString day64 = mFunz::LongEuropeanDate(QDate::fromString(Draw(base + 1).detail.value("data"), Qt::ISODate),
                                                QStringLiteral("/"));
  // Draw 63 dated 25 December 2026, after the day the test takes as today.
  const QString christmas = QStringLiteral("/estrazioni/25-12-2026");
  QByteArray futureYearPage = site.YearPage(2026);
  futureYearPage.replace(("/estrazioni/" + slug63).toUtf8(), christmas.toUtf8());
  auto future = Draw(base).detail;
  future.insert(QStringLiteral("data"), QStringLiteral("2026-12-25"));

  const struct {
    const char* name;
    QString path;  // a fixed reply for this path, when given
    ResultsSite::Reply reply;
    ResultsSite::Faults faults;
    QString row;  // the row before "Aggiornamento interrotto."
  } cases[] = {
      // (A status that would only come again is not asked again.)
      {"404 for the new draw's page", path63, {404, "<html>Non trovata</html>"}, {},
       what63 + " non scaricata: HTTP 404 (pagina non trovata). Estrazione non salvata."},
      {"error page with status 200", path63, {200, "<html><h1>Errore del server</h1></html>"}, {},
       what63 + " non valida: mancano i numeri estratti, il numero Jolly, il numero SuperStar, il totale dei "
                 "vincitori, il jackpot, il totale delle vincite, il montepremi, la tabella dei premi e la tabella "
                 "dei premi SuperStar. Estrazione non salvata."},
      {"truncated detail page", path63, {200, fullPage.left(fullPage.indexOf("3 punti"))}, {},
       what63 + " non valida: mancano i premi di 3 e 2 punti e la tabella dei premi SuperStar. Estrazione non "
                 "salvata."},
      {"a page without its SuperStar", path63,
       {200, fullPage.left(fullPage.indexOf("<span class=\"superstar\"")) +
                 fullPage.mid(fullPage.indexOf("</span>", fullPage.indexOf("<span class=\"superstar\"")) + 7)},
       {}, what63 + " non valida: manca il numero SuperStar. Estrazione non salvata."},
      // Labels the reading rules do not read as written (markup inside them)
      // are not said to be missing: they are on the page.
      {"prize labels with the word in markup, no winners' block", path63,
       {200, QString::fromUtf8(fullPage)
                 .replace(" punti</th>", " <b>punti</b></th>")
                 .remove(QRegularExpression("<div class=\"total-winners\">.*?</div>"))
                 .toUtf8()},
       {},
       what63 + " non valida: manca il totale dei vincitori; non si leggono i premi di 6, 5, 4, 3 e 2 punti. "
                "Estrazione non salvata."},
      {"time-out", path63, {200, "", "text/html", true}, {},
       what63 + " non scaricata: tempo scaduto dopo 1 s. Estrazione non salvata."},
      {"bad slug on the year page", "/estrazioni/2026", {200, yearPage}, {},
       "Pagina delle estrazioni del 2026 non valida: il collegamento dell'estrazione n.63 porta a \"2026-05-12\", che "
       "non è una data gg-mm-aaaa del 2026."},
      {"year page lost", "/estrazioni/2026", {500, "<html>Errore</html>"}, {},
       "Pagina delle estrazioni del 2026 non scaricata: HTTP 500 (errore interno del server), a ognuna delle 4 richieste."},
      {"year page without draws", "/estrazioni/2026", {200, "<html><p>Manutenzione in corso</p></html>"}, {},
       "Pagina delle estrazioni del 2026 non valida: nessuna estrazione elencata."},
      // Year pages that list their draws in forms the search does not read:
      // the newest stored draw is not found on them, and they are not taken
      // for the end of the draws.
      {"a year page that writes 63/2026", {}, {}, Fault([](auto& f) { f.yearForm = ResultsSite::Faults::YearForm::FullYear; }),
       "Pagina dell'anno 2026 non riconosciuta: manca l'estrazione 62/26 già in archivio."},
      {"a year page that writes > 63/26 <", {}, {}, Fault([](auto& f) { f.yearForm = ResultsSite::Faults::YearForm::Spaced; }),
       "Pagina dell'anno 2026 non riconosciuta: manca l'estrazione 62/26 già in archivio."},
      {"a draw of 2026 without its SuperStar", path63, {200, pageWith("num_ss", "-")}, {},
       "Estrazione 63/2026 non salvata. La pagina non mostra ancora il numero SuperStar (\"-\"; si estrae dal "
       "28/03/2006): un prossimo aggiornamento la rilegge."},
      {"a draw of 2026 whose SuperStar is \"n.d.\"", path63, {200, pageWith("num_ss", "n.d.")}, {},
       "Estrazione 63/2026 non salvata. La pagina non mostra ancora il numero SuperStar (\"n.d.\"; si estrae dal "
       "28/03/2006): un prossimo aggiornamento la rilegge."},
      {"Jolly among the six", path63, {200, pageWith("num_j", Draw(base).detail.value("num_4"))}, {},
       QStringLiteral("Estrazione 63/2026 non salvata. Numero Jolly non valido: %1 è già tra i sei numeri estratti.")
           .arg(Draw(base).detail.value("num_4"))},
      {"a negative prize", path63, {200, pageWith("quota_4", "-402.88")}, {},
       "Estrazione 63/2026 non salvata. Importo non valido (quota dei 4 punti = \"-402.88\")."},
      // Amount texts that are not numbers are refused, never read as 0 or as their first digits.
      {"an amount with SQL after it", path63, {200, PageWithRaw(Draw(base), "quota_2", "271179' or '1'='1")}, {},
       "Estrazione 63/2026 non salvata. Importo non valido (quota dei 2 punti = \"271179' or '1'='1\")."},
      {"an amount with an exponent", path63, {200, PageWithRaw(Draw(base), "jackpot", "1e308")}, {},
       "Estrazione 63/2026 non salvata. Importo non valido (jackpot = \"1e308\")."},
      {"a hexadecimal count", path63, {200, PageWithRaw(Draw(base), "vincitori_3", "0x1F")}, {},
       "Estrazione 63/2026 non salvata. Numero di vincitori non valido (vincitori dei 3 punti = \"0x1F\")."},
      {"a run of & as the total winners", path63,
       {200, PageWithRaw(Draw(base), "numerototalevincite", QString(40, u'&'))}, {},
       "Estrazione 63/2026 non salvata. Numero di vincitori non valido (numero totale dei vincitori = "
       "\"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&...\")."},
      // (The row's own category named, whatever order the rows come in.)
      {"a run of & as the prize of 5 punti, the rows ascending", path63, {200, [&] {
         auto d = Draw(base).detail;
         d.insert(QStringLiteral("quota_5"), QStringLiteral("987654.32"));
         QByteArray p = ResultsSite::DetailPageOf(d, Fault([](auto& f) { f.ascendingPrizes = f.contractOnly = true; }));
         return p.replace("987.654,32", QByteArray(40, '&'));
       }()},
       {},
       "Estrazione 63/2026 non salvata. Importo non valido (quota dei 5 punti = "
       "\"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&...\")."},
      {"a run of & as the prize of 5 punti", path63, {200, PageWithRaw(Draw(base), "quota_5", QString(40, u'&'))}, {},
       "Estrazione 63/2026 non salvata. Importo non valido (quota dei 5 punti = "
       "\"&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&...\")."},
      {"an amount in markup", path63, {200, PageWithRaw(Draw(base), "quota_5p", "<b>12</b>")}, {},
       "Estrazione 63/2026 non salvata. Importo non valido (quota del 5+1 = \"<b>12</b>\")."},
      {"an amount left blank", path63, {200, PageWithRaw(Draw(base), "quota_3", "")}, {},
       "Estrazione 63/2026 non salvata. La pagina non mostra ancora la quota dei 3 punti: un prossimo aggiornamento la "
       "rilegge."},
      {"a prize written \"n.d.\" where it was won", path63, {200, PageWithRaw(Draw(base), "quota_4", "n.d.")}, {},
       "Estrazione 63/2026 non salvata. La pagina non mostra ancora la quota dei 4 punti (\"n.d.\"): un prossimo "
       "aggiornamento la rilegge."},
      // Transfers cut short are failed downloads, whatever part of them arrived.
      {"detail page cut short", {}, {}, Fault([&](auto& f) {
         f.cutPath = path63;
         f.cutAfter = 1000;
       }),
       what63 + QStringLiteral(" non scaricata: trasferimento incompleto (ricevuti 1000 byte su %1), a ognuna delle 4 "
                               "richieste. Estrazione non salvata.")
                    .arg(fullPage.size())},
      {"year page cut short", {}, {}, Fault([](auto& f) {
         f.cutPath = QStringLiteral("/estrazioni/2026");
         f.cutAfter = 8000;
       }),
       QStringLiteral("Pagina delle estrazioni del 2026 non scaricata: trasferimento incompleto (ricevuti 8000 byte "
                      "su %1), a ognuna delle 4 richieste.")
           .arg(yearPageSize)},
      // The year page links draw 63 to the page of draw 64 (and draw 64 to it
      // too), on the site as it is and on a site of the reading rules' markers
      // only: the year page alone shows the contradiction.
      {"year page linking one page to two draws", {}, {}, Fault([](auto& f) { f.swappedDraw = 63; }),
       QStringLiteral("Pagina delle estrazioni del 2026 non valida: collega la pagina %1 sia all'estrazione n.63 sia "
                      "alla n.64.")
           .arg(slug64)},
      {"the same on a site of markers only", {}, {}, Fault([](auto& f) {
         f.swappedDraw = 63;
         f.contractOnly = true;
       }),
       QStringLiteral("Pagina delle estrazioni del 2026 non valida: collega la pagina %1 sia all'estrazione n.63 sia "
                      "alla n.64.")
           .arg(slug64)},
      // The page of draw 63 is the page of draw 64, which says so next to its
      // numbers in one of the forms the reader knows; the refusal quotes the
      // statement that names most, whole.
      {"the page of the next draw", path63, {200, ResultsSite::DetailPageOf(Draw(base + 1).detail)}, {},
       what63 + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 64/26\". "
                "Estrazione non salvata."},
      {"the page of the next draw, its day in words, no title", path63,
       {200, ResultsSite::DetailPageOf(Draw(base + 1).detail, Fault([](auto& f) {
               f.identity = ResultsSite::Faults::Identity::Long;
               f.noDrawParagraph = true;
             })).replace(QStringLiteral("<title>SuperEnalotto - estrazione n. 64 del %1</title>").arg(day64).toUtf8(), "")},
       {}, what63 + QStringLiteral(" non corrisponde all'estrazione cercata: l'intestazione dell'estrazione dice "
                                   "\"Estrazione SuperEnalotto di %1\". Estrazione non salvata.")
                        .arg(QLocale(QLocale::Italian, QLocale::Italy)
                                 .toString(QDate::fromString(Draw(base + 1).detail.value("data"), Qt::ISODate),
                                           QStringLiteral("dddd d MMMM yyyy")))},
      {"the page of the next draw, in attributes, no title", path63,
       {200, ResultsSite::DetailPageOf(Draw(base + 1).detail,
                                       Fault([](auto& f) { f.identity = ResultsSite::Faults::Identity::Attributes; }))
                 .replace(QStringLiteral("<title>SuperEnalotto - estrazione n. 64 del %1</title>").arg(day64).toUtf8(), "")},
       {}, what63 + " non corrisponde all'estrazione cercata: i dati della pagina indicano il concorso 64 del "
                    "2026. Estrazione non salvata."},
      // The site serves the page of its newest draw at the slug of draw 63: its
      // title, heading, paragraph and attributes name draw 162, and a table of
      // earlier draws in it names draw 63.
      {"the newest draw's page at the slug", {}, {}, Fault([](auto& f) { f.wrongPageFor = 63; }),
       what63 + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 162/26\". "
                "Estrazione non salvata."},
      // The year page links draw 63 to a page of Christmas, a day still to come.
      {"a draw dated after today", "/estrazioni/2026", {200, futureYearPage}, {},
       "Estrazione 63/2026 non salvata: data del 25/12/2026 successiva a oggi."},
      // Replies cut short without a length, and redirects that go nowhere.
      {"a chunk whose size is no number", {}, {}, Fault([&](auto& f) {
         f.badChunkPath = path63;
         f.badChunkAfter = 1000;
       }),
       what63 + " non scaricata: trasferimento interrotto: risposta a blocchi non valida, a ognuna delle 4 richieste. "
                "Estrazione non salvata."},
      {"a year page reset without its length", {}, {}, Fault([](auto& f) {
         f.resetPath = QStringLiteral("/estrazioni/2026");
         f.resetAfter = 8000;
       }),
       "Pagina delle estrazioni del 2026 non scaricata: trasferimento interrotto: connessione interrotta bruscamente "
       "dal server, a ognuna delle 4 richieste."},
      {"a redirect loop", {}, {}, Fault([&](auto& f) {
         f.redirectPath = path63;
         f.redirectTo = site.BaseUrl() + path63;
       }),
       what63 + " non scaricata: troppi reindirizzamenti. Estrazione non salvata."},
      {"a page of 100 MB", {}, {}, Fault([&](auto& f) {
         f.hugePath = path63;
         f.hugeBytes = 100ll * 1024 * 1024;
       }),
       what63 + " non scaricata: pagina troppo grande (oltre 4 MB). Estrazione non salvata."},
      {"a redirect to another host", {}, {}, Fault([&](auto& f) {
         f.redirectPath = path63;
         f.redirectTo = QStringLiteral("http://localhost:%1%2").arg(site.Port()).arg(path63);
       }),
       what63 + QStringLiteral(" non scaricata: reindirizzamento non ammesso verso http://localhost:%1%2. "
                               "Estrazione non salvata.")
                    .arg(site.Port())
                    .arg(path63)},
  };
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("risposte.s3db"));
    site.ClearReplies();
    site.SetReply(christmas, {200, ResultsSite::DetailPageOf(future)});
    if (!c.path.isEmpty()) site.SetReply(c.path, c.reply);
    site.faults = c.faults;
    Open(archive);
    w->sync->iTimeOutRisultati = 1;
    w->sync->Oggi = QDate(2026, 12, 14);
    RunUpdate(30000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), 3);
    // A year page that fails ends the update before any draw's page is read.
    // A detail page that fails puts its draw in doubt: the prizes are written
    // again, and the draws after it, read and checked, are said unwritten.
    const bool yearPage = c.row.startsWith(QStringLiteral("Pagina delle ")) || c.row.startsWith(QStringLiteral("Pagina dell'anno"));
    const QStringList last = yearPage ? QStringList({c.row, "Aggiornamento interrotto."})
                                      : QStringList({c.row, kDrawsAfter63NotWritten, "Aggiornamento interrotto."});
    EXPECT_EQ(log.mid(log.size() - last.size()), last) << log.join(u'\n').toStdString();
    if (yearPage) EXPECT_EQ(log.filter(QStringLiteral("Leggo")), QStringList()) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Sincronizzo estrazione - END.")));
    const QString name = QString::fromLatin1(c.name);
    if (name == QLatin1String("truncated detail page"))
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_pagina_troncata.png"));
    if (name == QLatin1String("the page of the next draw"))
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_pagina_contraddittoria.png"));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }
  site.faults = {};
}

// Each way the site can write its pages without what the reading rules do not
// name, or with prizes nobody won as a dash, or saying which draw it is in
// another form: the catch-up stores the draws exactly, the latest stored
// draw's prizes read again.
TEST_F(DownloadWindow, PagesWithOnlyWhatTheRulesReadCatchUp) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  using F = ResultsSite::Faults;
  const struct {
    const char* name;
    F faults;
  } cases[] = {
      {"no heading", Fault([](auto& f) { f.noHeading = true; })},
      {"no paragraph with the draw number", Fault([](auto& f) { f.noDrawParagraph = true; })},
      {"prizes nobody won as a dash", Fault([](auto& f) { f.unwonPrize = QStringLiteral("-"); })},
      {"prizes nobody won as n.d.", Fault([](auto& f) { f.unwonPrize = QStringLiteral("n.d."); })},
      {"prizes nobody won left blank", Fault([](auto& f) { f.unwonPrize = QString(); })},
      {"the day in words", Fault([](auto& f) { f.identity = F::Identity::Long; })},
      {"the draw in attributes", Fault([](auto& f) { f.identity = F::Identity::Attributes; })},
      {"markers only, prizes nobody won as a dash", Fault([](auto& f) {
         f.contractOnly = true;
         f.unwonPrize = QStringLiteral("\u2013");
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CatchUpOfThree(c.faults, QStringLiteral("interruttori.s3db"), expected);
  }
  site.faults = {};
}

// Pages that write the euro sign as a character reference, that lie about
// their charset or that move within the site still give their real prizes:
// the archive ends equal to one built from the history with those draws, the
// latest stored draw's prizes included.
TEST_F(DownloadWindow, MisleadingPagesStillGiveTheRealPrizes) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString path63 = QStringLiteral("/estrazioni/") + SlugOf(Draw(base));
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  const struct {
    const char* name;
    ResultsSite::Faults faults;
  } cases[] = {
      {"euro as &euro;&nbsp;", Fault([](auto& f) { f.euro = ResultsSite::Faults::Euro::NamedEntity; })},
      {"euro as &#8364;", Fault([](auto& f) { f.euro = ResultsSite::Faults::Euro::NumericEntity; })},
      {"UTF-8 labelled ISO-8859-1", Fault([](auto& f) { f.charset = ResultsSite::Faults::Charset::Utf8LabelledLatin1; })},
      {"Windows-1252 labelled UTF-8",
       Fault([](auto& f) { f.charset = ResultsSite::Faults::Charset::Cp1252LabelledUtf8; })},
      {"a redirect within the site", Fault([&](auto& f) {
         f.redirectPath = path63;
         f.redirectTo = QStringLiteral("%1/copia%2").arg(site.BaseUrl(), path63);
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.SetReply(QStringLiteral("/copia") + path63, {200, ResultsSite::DetailPageOf(Draw(base).detail)});
    site.faults = c.faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("fuorviante.s3db"));
    Open(archive);
    RunUpdate(60000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(QStringLiteral("Aggiorno ultima estrazione - END.")));
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 3);
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
  }
  site.faults = {};
}

// A refresh of the latest stored draw that fails keeps that draw's prizes as
// they are, says why, and the search for new draws goes on.
TEST_F(DownloadWindow, FailedPrizeRefreshKeepsThePrizesAndTheSearchGoesOn) {
  const int base = total - 100;
  site.LimitDraws(base + 2);
  const QString slugLast = SlugOf(Draw(base - 1));
  const QString pathLast = QStringLiteral("/estrazioni/") + slugLast;
  const QString what = QStringLiteral("Pagina dell'ultima estrazione in archivio (n.62 - Anno 2026 - Data %1)").arg(slugLast);
  const QByteArray lastPage = ResultsSite::DetailPageOf(Draw(base - 1).detail);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 2, QStringLiteral("due_in_piu.s3db")), kNoOperators);
  // The latest stored draw's page with every amount and count at 0.
  auto zeros = Draw(base - 1).detail;
  for (auto it = zeros.begin(); it != zeros.end(); ++it)
    if (it.key().startsWith(QLatin1String("quota_")) || it.key().startsWith(QLatin1String("vincitori_")) ||
        it.key() == QLatin1String("montepremi") || it.key() == QLatin1String("jackpot") ||
        it.key().endsWith(QLatin1String("totalevincite")))
      *it = QStringLiteral("0");
  const struct {
    const char* name;
    ResultsSite::Reply reply;
    ResultsSite::Faults faults;
    QString row;  // the row that says why the prizes stay as they are
  } cases[] = {
      {"page lost", {404, "<html>Non trovata</html>"}, {},
       what + " non scaricata: HTTP 404 (pagina non trovata). Premi non aggiornati."},
      {"page cut short", {}, Fault([&](auto& f) {
         f.cutPath = pathLast;
         f.cutAfter = 1000;
       }),
       what + QStringLiteral(" non scaricata: trasferimento incompleto (ricevuti 1000 byte su %1), a ognuna delle 4 "
                             "richieste. Premi non aggiornati.")
                  .arg(lastPage.size())},
      {"an amount that cannot be read", {200, PageWithRaw(Draw(base - 1), "quota_2", "<b>12</b>")}, {},
       "Premi dell'estrazione 62/2026 non aggiornati. Importo non valido (quota dei 2 punti = \"<b>12</b>\")."},
      {"a page of nothing but zeros", {200, ResultsSite::DetailPageOf(zeros)}, {},
       "Premi dell'estrazione 62/2026 non aggiornati: la sua pagina non mostra ancora i premi (ogni categoria senza "
       "vincitori né quota); restano quelli in archivio."},
      {"the page of another draw", {200, ResultsSite::DetailPageOf(Draw(base - 2).detail)}, {},
       what + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 61/26\". "
              "Premi non aggiornati."},
      // Pages that show another stored draw's values as the draw's: its
      // numbers under the draw's own heading and attributes, or with nothing
      // saying which draw they are; its winners under the draw's own numbers.
      // That draw's page, read again too, shows what the archive holds.
      {"the previous draw's values under the draw's own heading and attributes", {}, Fault([](auto& f) {
         f.wrongPageFor = 62;
         f.wrongPage = ResultsSite::Faults::WrongPage::PreviousUnderOwnHeading;
       }),
       "Premi dell'estrazione 62/2026 non aggiornati: la pagina mostra i numeri dell'estrazione 61/2026, già in "
       "archivio, che la sua pagina conferma; restano quelli in archivio."},
      {"the previous draw's page of the markers only",
       {200, ResultsSite::DetailPageOf(Draw(base - 2).detail, Fault([](auto& f) { f.contractOnly = true; }))}, {},
       "Premi dell'estrazione 62/2026 non aggiornati: la pagina mostra i numeri dell'estrazione 61/2026, già in "
       "archivio, che la sua pagina conferma; restano quelli in archivio."},
      {"the previous draw's prizes under the draw's own numbers", {200, [&] {
         auto mixed = Draw(base - 2).detail;
         for (const char* key : {"data", "anno", "concorso", "num_1", "num_2", "num_3", "num_4", "num_5", "num_6",
                                 "num_j", "num_ss"})
           mixed.insert(QString::fromLatin1(key), Draw(base - 1).detail.value(QString::fromLatin1(key)));
         return ResultsSite::DetailPageOf(mixed);
       }()},
       {},
       "Premi dell'estrazione 62/2026 non aggiornati: la pagina mostra i vincitori dell'estrazione 61/2026, già in "
       "archivio, che la sua pagina conferma; restano quelli in archivio."},
      // The page's own article lacks the winners and the prize pool, which a
      // box of the newest draw before it shows: they are not taken from there.
      {"the winners and the pool only in a box of the newest draw", {200, [&] {
         site.faults = Fault([](auto& f) { f.latestSummary = true; });
         QByteArray page = site.DetailPage(slugLast);
         site.faults = {};
         const qsizetype article = page.indexOf("<article");
         const qsizetype winners = page.indexOf("<div class=\"total-winners\">", article);
         page.remove(winners, page.indexOf("</div>", winners) + 6 - winners);
         const qsizetype pool = page.indexOf("<table class=\"riepilogo\">", article);
         page.remove(pool, page.indexOf("</table>", pool) + 8 - pool);
         return page;
       }()},
       {}, what + " non valida: non si leggono il totale dei vincitori e il montepremi. Premi non aggiornati."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    if (!c.reply.body.isEmpty()) site.SetReply(pathLast, c.reply);
    site.faults = c.faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("premi.s3db"));
    Open(archive);
    RunUpdate(60000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(c.row)) << log.join(u'\n').toStdString();
    if (c.faults.wrongPage == ResultsSite::Faults::WrongPage::PreviousUnderOwnHeading)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_premi_non_riscritti.png"));
    EXPECT_FALSE(log.contains(QStringLiteral("Aggiorno ultima estrazione - END.")));
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 2);
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
  }
  site.faults = {};
}

// "Aggiorna estrazioni" on an archive file, or in a folder, the program may
// not write: refused before the first request, in two rows that name the file
// (or the folder) and what to do; the archive keeps every byte and the window
// is idle.
TEST_F(DownloadWindow, AReadOnlyArchiveIsRefusedBeforeAnyRequest) {
  const QString base = synctest::ArchiveWithout(100);
  const struct {
    const char* name;
    bool folder;
  } cases[] = {{"the file read-only", false}, {"the folder read-only", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("Quintora.s3db"));
    ASSERT_TRUE(QFile::copy(base, archive));
    const QByteArray before = [&] {
      QFile f(archive);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString locked = c.folder ? dir.path() : archive;
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
                          (c.folder ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther : QFile::Permissions());
    Open(archive);
    ASSERT_TRUE(QFile::setPermissions(locked, readOnly));
    site.ClearReplies();
    const qsizetype asked = site.Requests().size();
    {
      // Root, whom permissions do not stop, is bound by them as a player is.
      testsupport::PermissionsBind bound;
      RunUpdate(30000);
    }
    ExpectIdle();
    const QStringList expected =
        c.folder ? QStringList{"La cartella dell'archivio delle estrazioni si può solo leggere: " +
                                   QDir::toNativeSeparators(dir.path()),
                               "Aggiornamento non avviato: per scaricare le nuove estrazioni dare il permesso di "
                               "scrittura alla cartella e premere di nuovo \"Aggiorna estrazioni\"."}
                 : QStringList{"L'archivio delle estrazioni si può solo leggere: " + QDir::toNativeSeparators(archive),
                               "Aggiornamento non avviato: per scaricare le nuove estrazioni chiudere il programma, dare "
                               "il permesso di scrittura al file e riavviare il programma."};
    EXPECT_EQ(w->LogMessages(), expected);
    EXPECT_EQ(site.Requests().size(), asked) << site.Requests().join(u' ').toStdString();
    if (!c.folder) guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_archivio_sola_lettura.png"));
    if (c.folder) {
      // As the row says: the folder given back its permission, the next
      // press brings the archive up to date, with no restart.
      {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
      }
      QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      RunUpdate(120000);
      EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento.")) << w->LogMessages().join(u'\n').toStdString();
      w->close();
      ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
                synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));
      continue;
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
  }
}

// The product site's data: a body that is not the operators' JSON changes no
// operator and the update goes on; an operator without https is not stored;
// a newer version posts the notice.
TEST_F(DownloadWindow, ProgramData) {
  const struct {
    const char* name;
    ResultsSite::Reply reply;
    const char* version;
    QStringList rows;  // the rows after "Aggiorno dati programma - INI..."
    QStringList operators;
    bool notice;
  } cases[] = {
      {"the site's own data", {}, "2.48", {"Aggiorno dati programma - END."},
       {"VERSIONE", "OPERATORE_UNO", "OPERATORE_DUE"}, false},
      {"a newer version", {}, "2.49", {"Aggiorno dati programma - END."},
       {"VERSIONE", "OPERATORE_UNO", "OPERATORE_DUE"}, true},
      {"an error page", {200, "<html>Errore interno</html>"}, "2.48",
       {"Dati del programma non validi (il testo ricevuto non è JSON valido): operatori non aggiornati.",
        "Aggiorno dati programma - END."},
       {}, false},
      {"a row without its fields",
       {200, R"([{"TB01_ID": 1, "TB01_CODICE": "UNO"}])", "application/json"}, "2.48",
       {"Dati del programma non validi (riga 1: manca TB01_DATAREG): operatori non aggiornati.",
        "Aggiorno dati programma - END."},
       {}, false},
      // A site down for good is asked four times, then the update goes on without it.
      {"the site down", {503, "<html>Fuori servizio</html>"}, "2.48",
       AskedAgain("Dati del programma non scaricati", "HTTP 503 (servizio non disponibile)", "li chiedo")
           << "Dati del programma non scaricati (HTTP 503 (servizio non disponibile), a ognuna delle 4 richieste): operatori "
              "non aggiornati."
           << "Aggiorno dati programma - END.",
       {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    if (!c.reply.body.isEmpty()) site.SetReply(QStringLiteral("/get-program-data/"), c.reply);
    site.Versione = QString::fromLatin1(c.version);
    const QString archive = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("programma.s3db"));
    Open(archive);
    Log::Capture debug;
    RunUpdate(30000);
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), 2 + c.rows.size());
    EXPECT_EQ(log.at(1), QStringLiteral("Aggiorno dati programma - INI..."));
    EXPECT_EQ(log.mid(2, c.rows.size()), c.rows) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));  // the draws are looked for all the same
    auto ops = mDB::GetRs_TB01();
    QStringList codes;
    for (int r = 0; ops && r < ops->RecordCount(); ++r) codes << ops->Field(r, QStringLiteral("TB01_CODICE")).StringValue();
    EXPECT_EQ(codes, c.operators);
    EXPECT_EQ(debug.Contains(QStringLiteral("wMain.ShowMessagePopup")), c.notice);
    w->close();
    guitest::WaitUntil([this] { return w.isNull(); });
  }
}

// No synchronisation row: the window starts from the newest stored draw; a
// pointer to a draw that is not stored skips the prize refresh.
TEST_F(DownloadWindow, PointerWithoutItsDraw) {
  const QString archive = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("puntatore.s3db"));
  {
    DbSQLite db(archive);
    ASSERT_TRUE(db.Connect());
    db.SQLExecute(QStringLiteral("delete from UP01_SYNC;"));
    ASSERT_FALSE(db.Error);
  }
  Open(archive);
  // (Draw 163 is not known to exist: nothing is being synchronised yet.)
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: 162 - 2026"));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: 162 - 2026"));
  auto up = mDB::GetRs_UP01();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Field(QStringLiteral("UP01_LAST_ANNO")).IntegerValue(), 2026);
  EXPECT_EQ(up->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue(), 162);
  w->close();
  guitest::WaitUntil([this] { return w.isNull(); });

  mDB::Update_UP01(2026, 170);
  const QString before = synctest::DumpFile(archive, {QStringLiteral("TB01_GIOCAONLINE")});
  Open(archive);
  RunUpdate(30000);
  const QStringList log = w->LogMessages();
  EXPECT_TRUE(log.contains(QStringLiteral(
      "Ultima estrazione sincronizzata (n.170 - Anno 2026) non presente in archivio: premi non aggiornati.")));
  EXPECT_FALSE(log.contains(QStringLiteral("Aggiorno ultima estrazione - INI...")));
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  w->close();
  guitest::WaitUntil([this] { return w.isNull(); });

  // A pointer behind the archive: the draws after it are found stored, the
  // pointer catches up, nothing else changes.
  mDB::Update_UP01(2026, 158);
  Open(archive);
  RunUpdate(30000);
  const QStringList again = w->LogMessages();
  for (int c = 159; c <= 162; ++c)
    EXPECT_TRUE(again.contains(QStringLiteral("Estrazione %1/2026 già presente in archivio: nessuna modifica.").arg(c)));
  EXPECT_EQ(again.last(), QStringLiteral("Fine aggiornamento."));
  // (The pointer row is the one the window made above, so it is compared by its values.)
  const QStringList skip{QStringLiteral("TB01_GIOCAONLINE"), QStringLiteral("UP01_SYNC"),
                         QStringLiteral("sqlite_sequence")};
  EXPECT_EQ(synctest::DumpFile(archive, skip), synctest::DumpFile(synctest::ReferenceArchive(), skip));
  auto pointer = mDB::GetRs_UP01();
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue(), 162);
}

// "Ferma aggiornamento" pressed while a draw's page trickles in: the request
// ends at once (the next page is never asked for, nothing of the draw is
// stored, nor the prizes held for its page) and the row says that the user
// stopped the update, within a second.
// A second press of "Aggiorna estrazioni" while the first chain runs starts
// nothing; the next update starts cleanly and catches up the rest.
TEST_F(DownloadWindow, StopEndsTheRequestInFlightAtOnce) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString slug63 = SlugOf(Draw(base));
  ResultsSite::Reply slow{200, ResultsSite::DetailPageOf(Draw(base).detail)};
  slow.trickleMs = 50;  // 64 bytes every 50 ms: many seconds for the page
  site.SetReply(QStringLiteral("/estrazioni/") + slug63, slow);
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("fermato.s3db"));
  const QString before = synctest::DumpFile(archive, kNoOperators);
  Open(archive);
  bool asked = false;
  site.onRequest = [&](const QString& path) { asked = asked || path == QStringLiteral("/estrazioni/") + slug63; };
  w->cmdSync->Push();
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return asked; }, 30000));
  guitest::WaitUntil([] { return false; }, 1500);  // the page is trickling in
  ASSERT_TRUE(w->AggiornamentoInCorso());
  ASSERT_TRUE(w->sync->cHttpDett->InCorso());
  const int rows = w->LogCount();
  QElapsedTimer clock;
  clock.start();
  w->cmdFerma->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return w->LogCount() > rows && !w->AggiornamentoInCorso(); }, 1000));
  EXPECT_LT(clock.elapsed(), 1000);
  ExpectIdle();
  // Nothing is written before every page is read: the latest stored draw's
  // prizes stay as they are, and no draw is stored.
  EXPECT_EQ(w->LogMessages().mid(rows),
            QStringList({QStringLiteral("Premi dell'estrazione 62/2026 non aggiornati: l'aggiornamento è stato fermato."),
                         QStringLiteral("Estrazioni dalla 63/2026 alla 65/2026 non salvate: l'aggiornamento è stato "
                                        "fermato."),
                         QStringLiteral("Aggiornamento fermato dall'utente.")}));
  guitest::WaitUntil([] { return false; }, 1000);  // nothing of the dropped page comes later
  EXPECT_EQ(w->LogCount(), rows + 3);
  EXPECT_EQ(site.Requests().count(QStringLiteral("/get-program-data/")), 1);
  EXPECT_EQ(site.Requests().last(), QStringLiteral("/estrazioni/") + slug63);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_fermato.png"));

  site.onRequest = nullptr;
  site.ClearReplies();
  RunUpdate(60000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, "tre_in_piu.s3db"),
                               kNoOperators));
}

// "Ferma aggiornamento" pressed while a draw is being stored: the draw is
// stored whole, the update stops at the dispatch after it, and the label of
// the last synchronisation names that draw, as the archive's pointer does
// (not the draw before it); the next update looks for the one after.
TEST_F(DownloadWindow, AfterAStopTheLabelNamesTheLastDrawStored) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("fermato_salvato.s3db"));
  Open(archive);
  int salvate = 0;
  // The player's press comes while the first new draw is written (the step's
  // page is in, its worker stores the draw).
  QObject::connect(w->sync, &SyncChain::EstrazioneSalvata, w, [this, &salvate] {
    if (++salvate == 1) w->cmdFerma->Push();
  });
  RunUpdate(60000);
  ExpectIdle();
  EXPECT_EQ(salvate, 1);
  // (The stop says the new draw it stored before.)
  EXPECT_EQ(w->LogMessages().last(),
            QStringLiteral("Aggiornamento fermato dall'utente dopo aver salvato una nuova estrazione (la 63/2026)."));
  auto pointer = mDB::GetRs_UP01();
  ASSERT_TRUE(pointer);
  const qint64 anno = pointer->Field(QStringLiteral("UP01_LAST_ANNO")).IntegerValue();
  const qint64 concorso = pointer->Field(QStringLiteral("UP01_LAST_CONCORSO")).IntegerValue();
  auto newest = mDB::GetRs_ES01(QStringLiteral("order by ES01_ANNO desc, ES01_CONCORSO desc\nlimit 1"));
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->Field(QStringLiteral("ES01_CONCORSO")).IntegerValue(), concorso);
  EXPECT_EQ(newest->Field(QStringLiteral("ES01_ANNO")).IntegerValue(), anno);
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: %1 - %2").arg(concorso).arg(anno));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: %1 - %2").arg(concorso + 1).arg(anno));
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_fermato_dopo_salvataggio.png"));
}

// The archive held by another program (an exclusive hold, or a write begun
// with BEGIN IMMEDIATE), from before the window opens or from the second new
// draw on: the window never waits for it; the update gives up within about
// ten seconds in all, not ten seconds per write, with a row that names the
// held archive and asks to close the other program (never that a stored draw
// is missing), and stores nothing of the step that met it; once the archive
// is free the next update goes on from where it stands.
TEST_F(DownloadWindow, AHeldArchiveIsSaidAndNeverHoldsTheWindow) {
  const int base = total - 100;
  site.LimitDraws(base + 4);
  const QString held = QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".");
  const QString slug64 = SlugOf(Draw(base + 1));
  const struct {
    const char* name;
    const char* hold;
    bool fromDraw64;  // else from before the window opens
    QStringList rows;  // the last rows of the update
  } cases[] = {
      // (The player asked for the draws: the row speaks of them. Each
      // step's INI has its END, after the reason.)
      {"exclusive, from the opening", "begin exclusive", false,
       {QStringLiteral("Aggiorno dati programma - INI..."), QStringLiteral("Estrazioni non aggiornate") + held,
        QStringLiteral("Aggiorno dati programma - END."), QStringLiteral("Aggiornamento interrotto.")}},
      {"a write begun, from the opening", "begin immediate", false,
       {QStringLiteral("Aggiorno dati programma - INI..."), QStringLiteral("Estrazioni non aggiornate") + held,
        QStringLiteral("Aggiorno dati programma - END."), QStringLiteral("Aggiornamento interrotto.")}},
      {"a write begun, from draw 64", "begin immediate", true,
       {QStringLiteral("Sincronizzo estrazione n.64 - Anno 2026 - Data ") + slug64,
        QStringLiteral("Sincronizzo estrazione - INI..."), QStringLiteral("Estrazione 64/2026 non salvata") + held,
        QStringLiteral("Sincronizzo estrazione - END."),
        QStringLiteral("Estrazioni dalla 65/2026 alla 66/2026 non salvate: vengono dopo l'estrazione 64/2026, non "
                       "salvata."),
        QStringLiteral("Aggiornamento interrotto dopo aver salvato una nuova estrazione (la 63/2026).")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("tenuto.s3db"));
    const QString before = synctest::DumpFile(archive);
    DbSQLite other(archive);
    ASSERT_TRUE(other.Connect());
    auto hold = [&] {
      other.SQLExecute(QString::fromLatin1(c.hold));
      ASSERT_FALSE(other.Error) << other.ErrorMessage.toStdString();
    };
    synctest::UseArchive(archive);  // opened by the program before the other one took it
    if (!c.fromDraw64) hold();

    // The longest the window's thread does not answer, from the opening to the end.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
    });
    clock.start();
    tick.start();
    OpenWindow();
    // Every page read and checked, draw 63 stored: the hold begins before draw 64 is written.
    bool held64 = false;
    QObject::connect(w->sync, &SyncChain::EstrazioneSalvata, w, [&] {
      if (c.fromDraw64 && !held64) {
        held64 = true;
        hold();
      }
    });
    if (QString::fromLatin1(c.hold) == QLatin1String("begin exclusive") && !c.fromDraw64) {
      // The pointer cannot be read: said once the window is up, and the labels claim nothing.
      ASSERT_TRUE(guitest::WaitUntil([this] { return w->LogCount() > 0; }, 1000));
      EXPECT_EQ(w->LogMessages().value(0), QStringLiteral("Ultima sincronizzazione non letta") + held);
      EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione:"));
      // The draw replay cannot read the newest draw: it says why, never that there is none.
      dialogs.shown.clear();
      w->cmdSimulaEstrazione->Push();
      ASSERT_EQ(dialogs.shown.size(), 1);
      EXPECT_EQ(dialogs.shown[0].message, QStringLiteral("Simulazione non avviata."));
      EXPECT_EQ(dialogs.shown[0].explanation, QStringLiteral("L'ultima estrazione non è stata letta") + held);
      EXPECT_FALSE(w->tmrSimulaEstraz->isActive());
    }
    QElapsedTimer run;
    run.start();
    RunUpdate(60000);
    tick.stop();
    EXPECT_LT(run.elapsed(), 20000) << "one budget for the whole update";
    EXPECT_LT(longest, 500) << "the window was held";
    ExpectIdle();
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), c.rows.size());
    EXPECT_EQ(log.mid(log.size() - c.rows.size()), c.rows) << log.join(u'\n').toStdString();
    for (const QString& row : log) {
      EXPECT_FALSE(row.contains(QLatin1String("non presente in archivio"))) << row.toStdString();
      EXPECT_FALSE(row.contains(QLatin1String("locked"))) << row.toStdString();
    }
    if (c.fromDraw64) guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_archivio_tenuto.png"));

    // Nothing of the step that met the hold was stored.
    other.SQLExecute(QStringLiteral("rollback"));
    if (c.fromDraw64)
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
                synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 1, "tenuto_63.s3db"),
                                   kNoOperators));
    else
      EXPECT_EQ(synctest::DumpFile(archive), before);

    // Free again: the next update goes on from the archive as it stands.
    RunUpdate(60000);
    EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
              synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 4, "tenuto_66.s3db"),
                                 kNoOperators));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  }
}

// Closing the window while a page is on its way: no late reply or tick
// touches the closed window or the archive; the archive page is reloaded.
TEST_F(DownloadWindow, ClosingDuringAStep) {
  const int base = total - 100;
  const QString slug63 = SlugOf(Draw(base));
  site.SetReply(QStringLiteral("/estrazioni/") + slug63,
                {200, ResultsSite::DetailPageOf(Draw(base).detail), "text/html; charset=utf-8", false, 1000});
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("chiuso.s3db"));
  Open(archive);
  // A refresh that the close of the test before left on its way is dropped by this one.
  wMain::Instance()->cntStorico()->RefreshData();
  int refreshed = 0;
  QObject counting;  // the count ends with the test
  QObject::connect(wMain::Instance()->cntStorico(), &contStorico::AfterRefreshData, &counting,
                   [&] { ++refreshed; });
  bool closed = false;
  site.onRequest = [&](const QString& path) {
    if (path == QStringLiteral("/estrazioni/") + slug63)
      QTimer::singleShot(0, w, [&] {
        w->close();  // the close box stays available while a step runs
        closed = true;
      });
  };
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return closed; }, 30000));
  ASSERT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }));
  guitest::WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators));
}

// "Ferma aggiornamento", or the window's close, while draw 64's page of 3.9
// MB (headings 10,000 elements deep, or another shape that held the reader)
// is taken and read: the update ends within half a second, the reading with
// it; nothing is written and, after the stop, the rows say so; nothing of the
// page comes later.
TEST_F(DownloadWindow, AStopOrACloseWhileABigPageIsReadEndsItAtOnce) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString path64 = QStringLiteral("/estrazioni/") + SlugOf(Draw(base + 1));
  const QByteArray ordinary = ResultsSite::DetailPageOf(Draw(base + 1).detail);
  auto deep = [&](qsizetype size) {
    QByteArray page = ordinary;
    QByteArray headings = QByteArray("<div>").repeated(10'000);
    for (int i = 0; page.size() + headings.size() < size; ++i)
      headings += QStringLiteral("<h3>Concorso n. %1 del 2025</h3>\n").arg(i % 160 + 1).toUtf8();
    return page.insert(page.indexOf("<article class=\"estrazione\">") + 29, headings + QByteArray("</div>").repeated(10'000));
  };
  // Besides headings deep in nesting, the pages that held the reader: a
  // title of "&" that end no reference, the same run as the total winners,
  // tags each writing "data-concorso=" and 20,000 blanks (read at once now:
  // with headings, so that the stop finds the page still read), groups of
  // numbers under many levels each headed in a table of its own.
  auto after = [&](const char* at, const QByteArray& what, const QByteArray& page) {
    return QByteArray(page).insert(page.indexOf(at) + qsizetype(strlen(at)), what);
  };
  QByteArray levels;
  for (int i = 0; levels.size() < 3'850'000; ++i)
    levels += QStringLiteral("<div><table><tr><td><h3>Concorso n. %1 del 2025</h3></td></tr></table><div class=\"numeri\">"
                             "<span class=\"ball\">1</span><span class=\"ball\">2</span><span class=\"ball\">3</span>"
                             "<span class=\"ball\">4</span><span class=\"ball\">5</span><span class=\"ball\">6</span>"
                             "<span class=\"jolly\">7</span><span class=\"superstar\">8</span></div>\n")
                  .arg(i % 160 + 1)
                  .toUtf8();
  const std::pair<const char*, QByteArray> pages[] = {
      {"headings deep in nesting", deep(3'850'000)},
      {"a title of \"&\"", after("<title>", QByteArray(3'850'000, '&'), ordinary)},
      {"a run of \"&\" as the total winners", after("<span class=\"elem2\">", QByteArray(3'850'000, '&'), ordinary)},
      {"\"data-concorso=\" and 20,000 blanks in every tag",
       after("<body>", ("<div data-concorso=" + QByteArray(20'000, ' ') + '>').repeated(95), deep(1'900'000))},
      {"groups under many levels", after("<body>", levels, ordinary)},
  };
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  QVector<std::tuple<const char*, QByteArray, bool>> runs;
  for (const auto& [shape, reply] : pages)
    for (const bool close : {false, true}) runs.push_back({shape, reply, close});
  for (const auto& [shape, reply, closing] : runs) {
    const bool close = closing;
    SCOPED_TRACE(shape);
    site.SetReply(path64, {200, reply});
    SCOPED_TRACE(close ? "the window's close" : "Ferma aggiornamento");
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("pagina_grande.s3db"));
    Open(archive);
    QElapsedTimer clock;
    site.onRequest = [&](const QString& path) {
      if (path != path64) return;
      // The page is on its way, then read on the worker.
      QTimer::singleShot(60, w, [&] {
        clock.start();
        if (close) w->close();
        else w->cmdFerma->Push();
      });
    };
    w->cmdSync->Push();
    ASSERT_TRUE(guitest::WaitUntil([&] { return clock.isValid(); }, 30000));
    // The read ends, and nothing of the page is written. (How soon the
    // reader stops, within half a second, is bench_page_reader's figure.)
    if (close) {
      ASSERT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }, 30000));
      EXPECT_TRUE(SyncChain::AttendiLavori(30000));
    } else {
      ASSERT_TRUE(guitest::WaitUntil([&] { return !w->AggiornamentoInCorso(); }, 30000));
      ExpectIdle();
      const QStringList log = w->LogMessages();
      EXPECT_EQ(log.mid(log.size() - 3),
                QStringList({"Premi dell'estrazione 62/2026 non aggiornati: l'aggiornamento è stato fermato.",
                             "Estrazioni dalla 63/2026 alla 65/2026 non salvate: l'aggiornamento è stato fermato.",
                             "Aggiornamento fermato dall'utente."}))
          << log.join(u'\n').toStdString();
      const int rows = w->LogCount();
      guitest::WaitUntil([] { return false; }, 1000);  // nothing of the page comes later
      EXPECT_EQ(w->LogCount(), rows);
      w->close();
      ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    }
    site.onRequest = nullptr;
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }
}

// Run by KillMidCatchUp in a process of its own (disabled, so that only that
// test starts it): the catch-up of the archive named by
// QUINTORA_TEST_ARCHIVIO_FIGLIO, with no main window.
TEST(DownloadChild, DISABLED_CatchUp) {
  const QByteArray archive = qgetenv("QUINTORA_TEST_ARCHIVIO_FIGLIO");
  if (archive.isEmpty()) GTEST_SKIP() << "started by DownloadWindow.KillMidCatchUp";
  Log::SetSink([](const QString&) {});
  synctest::UseArchive(QString::fromLocal8Bit(archive));
  QPointer<wSync> w = new wSync;
  w->Prepara();
  w->show();
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !w->AggiornamentoInCorso(); }, 300000));
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  delete w;
}

// A catch-up killed at several moments (waiting for a page, storing a draw)
// leaves each time the archive of the history's first draws, whatever their
// number, and catches up afterwards to the archive of the whole history. (No
// draw is written before every page is read: the kills while pages come
// leave the archive as it was, those once draws are stored leave a prefix.)
TEST_F(DownloadWindow, KillMidCatchUpLeavesAConsistentArchive) {
  const QString base = synctest::ArchiveWithout(100);
  const QString archive = synctest::Copy(base, QStringLiteral("ucciso.s3db"));
  mDB::DB->Close();  // the children write it
  auto storedDraws = [&] {
    DbSQLite db(archive);
    EXPECT_TRUE(db.Connect());
    auto rs = db.SQLSelect(QStringLiteral("select count(*) from ES01_ESTRAZIONI"));
    return rs ? int(rs->Field(0, 0).IntegerValue()) : -1;
  };
  // The child killed `delayMs` after the page `killAfterPage` is asked for,
  // or once it has stored `killAtStored` draws (the archive read meanwhile).
  auto runChild = [&](int killAfterPage, int delayMs, int killAtStored = -1) {
    return RunChild(archive, killAfterPage, delayMs, [&] { return killAtStored >= 0 && storedDraws() >= killAtStored; });
  };

  int previous = total - 100;
  const struct {
    int page;
    int delayMs;
    int stored;
  } kills[] = {{3, 1, -1}, {10, 4, -1}, {24, 13, -1}, {-1, 0, total - 95}, {-1, 0, total - 60}, {-1, 0, total - 20}};
  for (const auto& k : kills) {
    SCOPED_TRACE(k.page >= 0 ? k.page : k.stored);
    const auto [status, code] = runChild(k.page, k.delayMs, k.stored);
    EXPECT_EQ(status, QProcess::CrashExit);
    const int stored = storedDraws();  // the open rolls back what a kill left half done
    EXPECT_GE(stored, previous);
    EXPECT_LT(stored, total);
    previous = stored;
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
              synctest::DumpFile(synctest::ExtendTo(base, stored, QStringLiteral("prefisso.s3db")), kNoOperators))
        << stored << " draws";
  }
  EXPECT_GT(previous, total - 100);

  const auto [status, code] = runChild(-1, 0);
  EXPECT_EQ(status, QProcess::NormalExit);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators));
}

// Pages that speak of other draws besides their own, as real result pages do
// (boxes of the newest draws before or after the draw, a link to the previous
// draw, a banner for the next one, a year selector, a site header, a portal's
// heading about another game), on their own and all together, with and
// without an <article> around the draw: the catch-up stores the draws
// exactly, as a fresh build of the same history rows.
TEST_F(DownloadWindow, PagesThatMentionOtherDrawsCatchUp) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  using F = ResultsSite::Faults;
  auto everything = [](F& f) {
    f.newestBox = F::NewestBox::CellsBefore;
    f.previousLink = f.nextBanner = f.yearSelector = f.siteHeader = f.portalHeading = true;
  };
  const struct {
    const char* name;
    F faults;
  } cases[] = {
      {"the newest draws before the article", Fault([](auto& f) { f.newestBox = F::NewestBox::CellsBefore; })},
      {"the newest draws after the article", Fault([](auto& f) { f.newestBox = F::NewestBox::CellsAfter; })},
      {"the newest draws in rows with attributes", Fault([](auto& f) { f.newestBox = F::NewestBox::RowsAfter; })},
      {"the previous draw linked", Fault([](auto& f) { f.previousLink = true; })},
      {"the next draw's banner", Fault([](auto& f) { f.nextBanner = true; })},
      {"a year selector", Fault([](auto& f) { f.yearSelector = true; })},
      {"a site header naming the next draw's day", Fault([](auto& f) { f.siteHeader = true; })},
      {"a portal's heading about another game", Fault([](auto& f) { f.portalHeading = true; })},
      {"a site header, no article", Fault([](auto& f) {
         f.siteHeader = true;
         f.noArticle = true;
       })},
      {"a portal's heading, no article", Fault([](auto& f) {
         f.portalHeading = true;
         f.noArticle = true;
       })},
      {"the newest draws on a page of the markers only", Fault([](auto& f) {
         f.contractOnly = true;
         f.newestBox = F::NewestBox::CellsBefore;
       })},
      {"all of them, the draw in attributes", Fault([&](auto& f) {
         everything(f);
         f.identity = F::Identity::Attributes;
       })},
      {"all of them, no article", Fault([&](auto& f) {
         everything(f);
         f.noArticle = true;
         f.newestBox = F::NewestBox::RowsAfter;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CatchUpOfThree(c.faults, QStringLiteral("menzioni.s3db"), expected);
  }
  site.faults = {};
}

// Pages that show the numbers of other draws besides their own (a ticker of
// the site's newest draw before the content, with or without its heading,
// on full pages and on pages of the markers only), that put a headed box of
// the newest draw before the draw's own heading, a heading of the next draw
// first, or the numbers in a section of the article, under a generic title or
// one that names another draw: each page's own draw is stored, and the
// archive equals a fresh build of the same history rows. A page whose numbers
// are another draw's stores nothing, whatever its title says, and the refusal
// quotes the statement next to those numbers.
TEST_F(DownloadWindow, TheNumbersOfEachPagesOwnDrawAreStored) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  const QString what63 = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data ") + SlugOf(Draw(base));
  using F = ResultsSite::Faults;
  const struct {
    const char* name;
    F faults;
    QString refusal;  // the row before "Aggiornamento interrotto."; empty: the three draws are stored
  } cases[] = {
      {"a ticker of the newest draw with its heading", Fault([](auto& f) { f.ticker = F::Ticker::WithHeading; }), {}},
      {"a bare ticker of the newest draw", Fault([](auto& f) { f.ticker = F::Ticker::Bare; }), {}},
      {"a ticker with its heading, pages of the markers only", Fault([](auto& f) {
         f.ticker = F::Ticker::WithHeading;
         f.contractOnly = true;
       }),
       {}},
      {"a bare ticker, pages of the markers only: nothing tells its numbers from the draw's", Fault([](auto& f) {
         f.ticker = F::Ticker::Bare;
         f.contractOnly = true;
       }),
       what63 + " non valida: la pagina mostra due gruppi di numeri diversi e nulla dice quale è dell'estrazione "
                "63/2026. Estrazione non salvata."},
      {"a ticker, no article", Fault([](auto& f) {
         f.ticker = F::Ticker::WithHeading;
         f.noArticle = true;
       }),
       {}},
      {"a <main> with a headed box of the newest draw, a generic title", Fault([](auto& f) {
         f.layout = F::Layout::MainWithBox;
         f.title = F::Title::Generic;
       }),
       {}},
      {"a next-draw heading first in the article", Fault([](auto& f) { f.nextHeadingFirst = true; }), {}},
      {"the numbers in a section, a generic title", Fault([](auto& f) {
         f.layout = F::Layout::Section;
         f.title = F::Title::Generic;
       }),
       {}},
      {"the numbers in a section, a title naming another draw", Fault([](auto& f) {
         f.layout = F::Layout::Section;
         f.title = F::Title::Other;
       }),
       {}},
      {"all of them with the other draws' boxes, the day in words", Fault([](auto& f) {
         f.ticker = F::Ticker::WithHeading;
         f.layout = F::Layout::MainWithBox;
         f.nextHeadingFirst = true;
         f.title = F::Title::Other;
         f.identity = F::Identity::Long;
         f.newestBox = F::NewestBox::CellsBefore;
         f.previousLink = f.nextBanner = f.yearSelector = f.siteHeader = f.portalHeading = true;
       }),
       {}},
      // The previous draw's page with only its title changed to the draw looked for.
      {"the previous draw's page under the title of the draw looked for", Fault([](auto& f) {
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::PreviousUnderItsTitle;
       }),
       what63 + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 62/26\". "
                "Estrazione non salvata."},
      {"the same with a ticker of the newest draw", Fault([](auto& f) {
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::PreviousUnderItsTitle;
         f.ticker = F::Ticker::WithHeading;
       }),
       what63 + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 62/26\". "
                "Estrazione non salvata."},
      {"the next draw's page, its numbers in a section, a generic title", Fault([](auto& f) {
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::Next;
         f.layout = F::Layout::Section;
         f.title = F::Title::Generic;
       }),
       what63 + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 64/26\". "
                "Estrazione non salvata."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refusal.isEmpty()) {
      CatchUpOfThree(c.faults, QStringLiteral("numeri_propri.s3db"), expected);
      continue;
    }
    RefusedPage(c.faults, QStringLiteral("numeri_altrui.s3db"), c.refusal, before,
                c.faults.ticker != F::Ticker::None ? QStringLiteral("wSync_pagina_precedente_rifiutata.png") : QString());
  }
  site.faults = {};
}

// Pages that show other draws' prizes, summaries or whole articles next to
// the draw's own (a box of the newest draw's prize table or of its summary
// before the article, both inside a <main> without an article, the previous
// draw's whole article before or after the draw's own), a box naming another
// draw between the draw's heading and its numbers (as a div, a section or an
// aside), the heading in a <header> of the article, and the shapes read
// before all this: every value stored (numbers, prizes, pool, jackpot,
// totals) equals a fresh build of the same history rows, the refresh of the
// latest stored draw keeping that draw's own prizes; so do the previous
// draw's section inside the draw's article (before its summary or after its
// prizes, its summary section left open), the next draw's jackpot box
// captioned by a <p>, ascending prize rows and a box holding another draw's
// "concorso" element, on full pages and on pages of the markers only. A page
// of another draw among the same boxes stores nothing, and says in words
// which statement showed it; a page whose every value is a stored draw's
// (the archive's, or one stored earlier in the same update) is refused
// naming that draw, whatever it says of itself.
TEST_F(DownloadWindow, EveryValueComesFromThePagesPartOfTheDraw) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  const QString what63 = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data ") + SlugOf(Draw(base));
  using F = ResultsSite::Faults;
  auto boxes = [](F& f) { f.latestPrizes = f.latestSummary = true; };
  const struct {
    const char* name;
    F faults;
    QString refusal;  // the row before "Aggiornamento interrotto."; empty: the three draws are stored
  } cases[] = {
      {"a box of the newest draw's prize table before the article", Fault([](auto& f) { f.latestPrizes = true; }), {}},
      {"a box of the newest draw's summary before the article", Fault([](auto& f) { f.latestSummary = true; }), {}},
      {"both boxes inside a <main>, no article", Fault([&](auto& f) {
         boxes(f);
         f.layout = F::Layout::Main;
       }),
       {}},
      {"the previous draw's whole article first", Fault([](auto& f) { f.otherArticle = F::OtherArticle::Before; }), {}},
      {"the previous draw's whole article last", Fault([](auto& f) { f.otherArticle = F::OtherArticle::After; }), {}},
      {"a box naming the newest draw before the numbers, as a div", Fault([](auto& f) { f.promo = F::Promo::Div; }), {}},
      {"... as a section", Fault([](auto& f) { f.promo = F::Promo::Section; }), {}},
      {"... as an aside", Fault([](auto& f) { f.promo = F::Promo::Aside; }), {}},
      {"the heading in a <header> of the article, a box naming another draw after it", Fault([](auto& f) {
         f.headingInHeader = true;
         f.promo = F::Promo::Div;
       }),
       {}},
      // Shapes read before, with the new boxes and on their own.
      {"the boxes, the previous draw's article first, a ticker, a generic title", Fault([&](auto& f) {
         boxes(f);
         f.otherArticle = F::OtherArticle::Before;
         f.ticker = F::Ticker::WithHeading;
         f.promo = F::Promo::Section;
         f.title = F::Title::Generic;
       }),
       {}},
      {"the boxes, the numbers in a section, the day in words", Fault([&](auto& f) {
         boxes(f);
         f.layout = F::Layout::Section;
         f.identity = F::Identity::Long;
         f.newestBox = F::NewestBox::RowsAfter;
       }),
       {}},
      {"the boxes in a <main> after a box of the newest draw", Fault([&](auto& f) {
         boxes(f);
         f.layout = F::Layout::MainWithBox;
         f.promo = F::Promo::Aside;
       }),
       {}},
      // A ticker of the newest draw's numbers alone on pages of the markers
      // only: nothing but where they stand tells them from the draw's own.
      {"pages of the markers only, a bare ticker", Fault([&](auto& f) {
         boxes(f);
         f.contractOnly = true;
         f.ticker = F::Ticker::Bare;
       }),
       what63 + " non valida: la pagina mostra due gruppi di numeri diversi e nulla dice quale è dell'estrazione "
                "63/2026. Estrazione non salvata."},
      {"the newest draw whole in a column beside the draw's own, its heading naming it", Fault([](auto& f) {
         f.latestAlongside = true;
       }),
       {}},
      // The previous draw whole in a section of the draw's own article: headed
      // by its number between the draw's numbers and its summary, or headed
      // only "Estrazione precedente" after the draw's prizes (also with the
      // draw's summary section left open before it, and on pages of the
      // markers only); the next draw's jackpot in a box captioned by a <p>
      // on pages without an article; the prize rows ascending; the box
      // before the numbers holding its draw's number in a "concorso" element.
      {"the previous draw's section between the numbers and the summary", Fault([](auto& f) {
         f.previousSection = F::PreviousSection::BeforeSummary;
       }),
       {}},
      {"the previous draw's section after the prizes, headed \"Estrazione precedente\"", Fault([](auto& f) {
         f.previousSection = F::PreviousSection::AfterPrizes;
       }),
       {}},
      {"... the draw's summary section left open before it", Fault([](auto& f) {
         f.previousSection = F::PreviousSection::AfterPrizes;
         f.summaryLeftOpen = true;
       }),
       {}},
      {"... on pages of the markers only", Fault([](auto& f) {
         f.previousSection = F::PreviousSection::AfterPrizes;
         f.contractOnly = true;
       }),
       {}},
      {"the next draw's jackpot box captioned by a <p>, no article", Fault([](auto& f) {
         f.nextJackpot = true;
         f.layout = F::Layout::Main;
       }),
       {}},
      {"... on pages of the markers only", Fault([](auto& f) {
         f.nextJackpot = true;
         f.contractOnly = true;
       }),
       {}},
      {"the prize rows ascending", Fault([](auto& f) { f.ascendingPrizes = true; }), {}},
      {"... on pages of the markers only", Fault([](auto& f) {
         f.ascendingPrizes = true;
         f.contractOnly = true;
       }),
       {}},
      {"a box with its draw's \"concorso\" element before the numbers, as a div", Fault([](auto& f) {
         f.promo = F::Promo::Div;
         f.promoConcorso = true;
       }),
       {}},
      {"... as a section", Fault([](auto& f) {
         f.promo = F::Promo::Section;
         f.promoConcorso = true;
       }),
       {}},
      {"all of them with the boxes of the newest draw", Fault([&](auto& f) {
         boxes(f);
         f.previousSection = F::PreviousSection::BeforeSummary;
         f.ascendingPrizes = true;
         f.promo = F::Promo::Section;
         f.promoConcorso = true;
         f.ticker = F::Ticker::WithHeading;
       }),
       {}},
      // One value of another draw alone next to the draw's own: the next
      // draw's summary, its prize table or its numbers, read where a caption
      // about the latest draw or the other draw's day (without its year) says
      // whose they are, refused where nothing does (a site whose every page
      // carries the following draw's numbers in a box of their own stores
      // nothing); the previous draw's numbers under its day; the newest
      // draw's boxes captioned without its number on pages without an
      // article; a copy of the summary where a browser does not show it;
      // prize labels whose blanks a browser shows as one.
      {"the next draw's summary alone before the draw's own, captioned \"Ultimo concorso\"",
       Fault([](auto& f) { f.nextSummary = F::NextBox::Captioned; }), {}},
      {"... uncaptioned", Fault([](auto& f) { f.nextSummary = F::NextBox::Bare; }),
       what63 + " non valida: la pagina mostra due riepiloghi diversi e nulla dice quale è dell'estrazione "
                "63/2026. Estrazione non salvata."},
      {"the next draw's prize table alone before the draw's own, captioned \"Quote ultimo concorso\"",
       Fault([](auto& f) { f.nextPrizes = F::NextBox::Captioned; }), {}},
      {"... uncaptioned", Fault([](auto& f) { f.nextPrizes = F::NextBox::Bare; }),
       what63 + " non valida: la pagina mostra due tabelle dei premi diverse e nulla dice quale è dell'estrazione "
                "63/2026. Estrazione non salvata."},
      {"the next draw's numbers alone between the draw's own and its summary, captioned \"Ultimo concorso\"",
       Fault([](auto& f) { f.otherNumbers = F::OtherNumbers::NextLatest; }), {}},
      {"... captioned by its day without the year", Fault([](auto& f) { f.otherNumbers = F::OtherNumbers::NextDay; }),
       {}},
      {"... uncaptioned", Fault([](auto& f) { f.otherNumbers = F::OtherNumbers::NextBare; }),
       what63 + " non valida: la pagina mostra due gruppi di numeri diversi e nulla dice quale è dell'estrazione "
                "63/2026. Estrazione non salvata."},
      {"the previous draw's numbers alone captioned by its day without the year",
       Fault([](auto& f) { f.otherNumbers = F::OtherNumbers::PreviousDay; }), {}},
      {"no article, the newest draw's summary in an aside and its prize table captioned without its number",
       Fault([&](auto& f) {
         boxes(f);
         f.latestUnnamed = true;
         f.noArticle = true;
       }),
       {}},
      {"... in a <main>", Fault([&](auto& f) {
         boxes(f);
         f.latestUnnamed = true;
         f.layout = F::Layout::Main;
       }),
       {}},
      {"a copy of the summary with another prize pool in a <template> and a <script>",
       Fault([](auto& f) { f.hiddenCopies = true; }), {}},
      {"prize labels written \"6&nbsp;punti\"", Fault([](auto& f) { f.labelBlank = F::LabelBlank::Nbsp; }), {}},
      {"prize labels written with two blanks", Fault([](auto& f) { f.labelBlank = F::LabelBlank::Two; }), {}},
      // A box of the latest draw is another draw's wherever it stands, and a
      // value comes from the block its marker opens: what the draw's own part
      // lacks, or shows in a form the rules do not read, is said and the
      // page refused (the newest draw's own page reads its box). The draw's
      // own values after its article are its own.
      {"the prize pool only in a box \"Quote dell'ultimo concorso\" of the newest draw",
       Fault([](auto& f) { f.poolInLatestBox = true; }),
       what63 + " non valida: non si legge il montepremi. Estrazione non salvata."},
      {"the jackpot only in a box \"Ultima estrazione\", the draw's own block without its class",
       Fault([](auto& f) { f.jackpotInLatestBox = true; }),
       what63 + " non valida: non si leggono il jackpot e il totale delle vincite. Estrazione non salvata."},
      {"the winners count outside an elem2", Fault([](auto& f) { f.winnersWithoutElem2 = true; }),
       what63 + " non valida: non si legge il totale dei vincitori. Estrazione non salvata."},
      {"the draw's own prize tables after its article", Fault([](auto& f) { f.afterArticle = F::AfterArticle::Prizes; }),
       {}},
      {"... its summary, prize pool and prize tables too", Fault([](auto& f) { f.afterArticle = F::AfterArticle::All; }),
       {}},
      // Every value of the page the previous draw's, under the heading,
      // paragraph, title and data attributes of the draw looked for, or with
      // nothing saying which draw it is: the archive holds those values, and
      // the previous draw's own page, read again, shows them.
      {"the previous draw's values under the draw's own heading and attributes", Fault([](auto& f) {
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::PreviousUnderOwnHeading;
       }),
       "Estrazione 63/2026 non salvata: la pagina mostra i numeri dell'estrazione 62/2026, già in archivio, che la "
       "sua pagina conferma."},
      {"... on pages of the markers only", Fault([](auto& f) {
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::PreviousUnderOwnHeading;
         f.contractOnly = true;
       }),
       "Estrazione 63/2026 non salvata: la pagina mostra i numeri dell'estrazione 62/2026, già in archivio, che la "
       "sua pagina conferma."},
      // Two draws side by side, each with its numbers, summary and prizes, and
      // nothing near either saying which it is: the page cannot tell which is
      // the draw looked for.
      {"pages of the markers only, the newest draw whole in a column beside the draw's own", Fault([](auto& f) {
         f.contractOnly = true;
         f.latestAlongside = true;
       }),
       what63 + " non valida: mostra più estrazioni, ognuna con i suoi premi, e non dice quale sia quella cercata. "
                "Estrazione non salvata."},
      // The previous draw's page at draw 63's address, under its title, among the same boxes.
      {"the previous draw's page under the title of the draw looked for, with the boxes", Fault([&](auto& f) {
         boxes(f);
         f.promo = F::Promo::Div;
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::PreviousUnderItsTitle;
       }),
       what63 + " non corrisponde all'estrazione cercata: la pagina indica il concorso \"Concorso n. 62/26\". "
                "Estrazione non salvata."},
      {"the next draw's page, its heading in a <header>, a box naming the newest draw after it", Fault([&](auto& f) {
         boxes(f);
         f.headingInHeader = true;
         f.noDrawParagraph = true;
         f.promo = F::Promo::Section;
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::Next;
       }),
       what63 + " non corrisponde all'estrazione cercata: l'intestazione dell'estrazione dice \"Estrazione "
                "SuperEnalotto del " +
           QDate::fromString(Draw(base + 1).detail.value("data"), Qt::ISODate).toString("dd/MM/yyyy") +
           "\". Estrazione non salvata."},
      {"the next draw's page in attributes, with the boxes", Fault([&](auto& f) {
         boxes(f);
         f.identity = F::Identity::Attributes;
         f.wrongPageFor = 63;
         f.wrongPage = F::WrongPage::Next;
       }),
       what63 + " non corrisponde all'estrazione cercata: i dati della pagina indicano il concorso 64 del 2026. "
                "Estrazione non salvata."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refusal.isEmpty()) {
      CatchUpOfThree(c.faults, QStringLiteral("parte_propria.s3db"), expected);
      continue;
    }
    QString artifact;
    if (c.faults.identity == F::Identity::Attributes) artifact = QStringLiteral("wSync_pagina_altrui_in_parole.png");
    if (c.faults.wrongPage == F::WrongPage::PreviousUnderOwnHeading && !c.faults.contractOnly)
      artifact = QStringLiteral("wSync_valori_di_un_estrazione_in_archivio.png");
    if (c.faults.nextSummary == F::NextBox::Bare) artifact = QStringLiteral("wSync_due_riepiloghi_diversi.png");
    RefusedPage(c.faults, QStringLiteral("parte_altrui.s3db"), c.refusal, before, artifact);
  }

  // The page of draw 64 shows the values of draw 63, read in the same update:
  // one of the two pages is another draw's, so neither is stored, and the row
  // names both draws; the archive stays as it was.
  site.faults = Fault([](auto& f) {
    f.wrongPageFor = 64;
    f.wrongPage = F::WrongPage::PreviousUnderOwnHeading;
  });
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("stesso_aggiornamento.s3db"));
  Open(archive);
  RunUpdate(60000);
  ExpectIdle();
  const QStringList log = w->LogMessages();
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log.mid(log.size() - 3),
            QStringList({"Estrazioni 63/2026 e 64/2026 non salvate: le loro pagine mostrano gli stessi numeri, e una "
                         "delle due non è la pagina della sua estrazione.",
                         "Estrazione 65/2026 non salvata: viene dopo l'estrazione 63/2026, non salvata.",
                         "Aggiornamento interrotto."}))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 0);
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  site.faults = {};
}

// A page whose values are those the next draw's page gives it: draw 63's page
// with draw 64's numbers (balls, Jolly and SuperStar) and its own prizes, on
// a full page and on one of the markers only, or its summary; the page of the
// newest stored draw with the winners of every category (its prize tables)
// or the summary of the draw after it. No check against the archive can see
// it, the next draw not being stored yet: the next draw's page, read before
// any draw is written, shows it. Neither draw is stored nor written again,
// the update stops, its row names both draws, the label still names the last
// draw stored, and the archive stays as it was.
TEST_F(DownloadWindow, APageWithTheNextDrawsValuesStoresNothing) {
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  using F = ResultsSite::Faults;
  const QString draws = QStringLiteral("Estrazioni 63/2026 e 64/2026 non salvate: le loro pagine mostrano %1, e una "
                                       "delle due non è la pagina della sua estrazione.");
  const QString prizes = QStringLiteral("Premi dell'estrazione 62/2026 non aggiornati ed estrazione 63/2026 non "
                                        "salvata: le loro pagine mostrano %1, e una delle due non è la pagina della sua "
                                        "estrazione; restano i premi in archivio.");
  const QString after63 = QStringLiteral("Estrazioni dalla 65/2026 alla 162/2026 non salvate: vengono dopo "
                                         "l'estrazione 63/2026, non salvata.");
  const QString after62 = QStringLiteral("Estrazioni dalla 64/2026 alla 162/2026 non salvate: vengono dopo "
                                         "l'estrazione 62/2026, i cui premi sono in dubbio.");
  const QString summary = QStringLiteral("lo stesso riepilogo (jackpot, vincitori e totale vinto)");
  const struct {
    const char* name;
    F faults;
    QStringList rows;  // the rows before "Aggiornamento interrotto."
  } cases[] = {
      {"draw 63's page with draw 64's numbers", WrongPageFor(63, F::WrongPage::NextNumbers),
       {draws.arg(QStringLiteral("gli stessi numeri")), after63}},
      {"... on pages of the markers only", WrongPageFor(63, F::WrongPage::NextNumbers, true),
       {draws.arg(QStringLiteral("gli stessi numeri")), after63}},
      {"draw 63's page with draw 64's summary", WrongPageFor(63, F::WrongPage::NextSummary),
       {draws.arg(summary), after63}},
      {"the newest stored draw's page with draw 63's prize tables", WrongPageFor(62, F::WrongPage::NextPrizes),
       {prizes.arg(QStringLiteral("gli stessi vincitori")), after62}},
      {"the newest stored draw's page with draw 63's summary", WrongPageFor(62, F::WrongPage::NextSummary),
       {prizes.arg(summary), after62}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.faults = c.faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("pagina_seguente.s3db"));
    Open(archive);
    int signalled = 0;
    QObject::connect(w->sync, &SyncChain::EstrazioneSalvata, w, [&signalled] { ++signalled; });
    QObject::connect(w->sync, &SyncChain::PremiAggiornati, w, [&signalled, &c] {
      if (c.faults.wrongPageFor == 62) ++signalled;
    });
    RunUpdate(60000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 3), c.rows + QStringList{"Aggiornamento interrotto."}) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Sincronizzo estrazione - END.")));
    EXPECT_EQ(signalled, 0);
    EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: 62 - 2026"));
    if (c.faults.wrongPage == F::WrongPage::NextNumbers && !c.faults.contractOnly)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_numeri_della_pagina_seguente.png"));
    if (c.faults.wrongPage == F::WrongPage::NextPrizes)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_premi_della_pagina_seguente.png"));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }
  site.faults = {};
}

// A page wrong once, in place of its own values a bare box of the site's
// newest draw's at the top of its <main>, before its article: draw 63's page
// without its numbers, or without its summary; the newest stored draw's page
// without its prize tables. The value is not in the page's part of its draw:
// the page is refused in words that say so (the newest stored draw's prizes
// stay as they are, and the draws are stored), nothing wrong is stored, and
// once the site is right the next update catches up to a fresh build,
// fetching each page once.
TEST_F(DownloadWindow, APageWrongOnceNeverBlocksTheArchive) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  const QString what63 = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data ") + SlugOf(Draw(base));
  const QString after63 = QStringLiteral("Estrazioni dalla 64/2026 alla 65/2026 non salvate: vengono dopo l'estrazione "
                                         "63/2026, non salvata.");
  using F = ResultsSite::Faults;
  const struct {
    const char* name;
    F faults;
    QStringList rows;  // the last rows of the update
    bool stored;       // the draws are stored all the same
  } cases[] = {
      {"draw 63's page without its numbers, the newest draw's in a bare box", WrongPageFor(63, F::WrongPage::NewestNumbersInstead),
       {what63 + " non valida: non si leggono i numeri estratti, il numero Jolly e il numero SuperStar. Estrazione non "
                 "salvata.",
        after63, "Aggiornamento interrotto."},
       false},
      {"draw 63's page without its summary, the newest draw's in a bare box", WrongPageFor(63, F::WrongPage::NewestSummaryInstead),
       {what63 + " non valida: non si leggono il totale dei vincitori, il jackpot, il totale delle vincite e il "
                 "montepremi. Estrazione non salvata.",
        after63, "Aggiornamento interrotto."},
       false},
      {"the newest stored draw's page without its prize tables, the newest draw's in a bare box",
       WrongPageFor(62, F::WrongPage::NewestPrizesInstead),
       {QStringLiteral("Pagina dell'ultima estrazione in archivio (n.62 - Anno 2026 - Data %1) non valida: non si leggono la "
                       "tabella dei premi e la tabella dei premi SuperStar. Premi non aggiornati.")
            .arg(SlugOf(Draw(base - 1))),
        "Sincronizzo estrazione n.63 - Anno 2026 - Data " + SlugOf(Draw(base))},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.faults = c.faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("sbagliata_una_volta.s3db"));
    Open(archive);
    RunUpdate(60000);
    ExpectIdle();
    QStringList log = w->LogMessages();
    if (c.stored) {
      const int row = int(log.indexOf(c.rows.first()));
      ASSERT_GE(row, 0) << log.join(u'\n').toStdString();
      EXPECT_EQ(log.mid(row, c.rows.size()), c.rows);
      EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
    } else {
      ASSERT_GE(log.size(), c.rows.size());
      EXPECT_EQ(log.mid(log.size() - c.rows.size()), c.rows) << log.join(u'\n').toStdString();
      EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 0);
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
    }
    if (c.faults.wrongPage == F::WrongPage::NewestNumbersInstead)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_riquadro_dell_ultima.png"));
    // The site right again: the next update catches up, each new draw's page
    // fetched twice (the second time to confirm the first).
    site.faults = {};
    const int asked = int(site.Requests().size());
    RunUpdate(60000);
    ExpectIdle();
    log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    const QStringList requests = site.Requests().mid(asked);
    for (int i = 0; i < 3 && !c.stored; ++i)
      EXPECT_EQ(requests.count(QStringLiteral("/estrazioni/") + SlugOf(Draw(base + i))), 2) << i;
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
  }
}

// "Ferma aggiornamento" pressed while the page after a held draw trickles in
// (draw 63's and 64's pages read, draw 65's on its way): the request ends at
// once, no draw is stored and a row says so before the stop's,
// the labels name draw 62 as the last stored and draw 63 as the first left
// unwritten, and the archive is a fresh build of the draws up to 62. The
// next update stores the rest, fetching each new draw's page twice (the site's newest
// draw's, 66, first of the new ones).
TEST_F(DownloadWindow, AStopBeforeThePageAheadLeavesTheHeldDrawUnstored) {
  const int base = total - 100;
  site.LimitDraws(base + 4);
  const QString path65 = QStringLiteral("/estrazioni/") + SlugOf(Draw(base + 2));
  ResultsSite::Reply slow{200, ResultsSite::DetailPageOf(Draw(base + 2).detail)};
  slow.trickleMs = 50;  // 64 bytes every 50 ms: many seconds for the page
  site.SetReply(path65, slow);
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("fermato_in_mano.s3db"));
  Open(archive);
  bool asked = false;
  site.onRequest = [&](const QString& path) { asked = asked || path == path65; };
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return asked; }, 30000));
  guitest::WaitUntil([] { return false; }, 1000);  // the page is trickling in
  ASSERT_TRUE(w->sync->cHttpDett->InCorso());
  const int rows = w->LogCount();
  w->cmdFerma->Push();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !w->AggiornamentoInCorso(); }, 1000));
  ExpectIdle();
  EXPECT_EQ(w->LogMessages().mid(rows),
            QStringList({QStringLiteral("Premi dell'estrazione 62/2026 non aggiornati: l'aggiornamento è stato fermato."),
                         QStringLiteral("Estrazioni dalla 63/2026 alla 66/2026 non salvate: l'aggiornamento è stato "
                                        "fermato."),
                         QStringLiteral("Aggiornamento fermato dall'utente.")}));
  EXPECT_EQ(w->LogMessages().count(QStringLiteral("Sincronizzo estrazione - END.")), 0);
  EXPECT_EQ(w->lblLastSync->text(), QStringLiteral("Ultima sincronizzazione: 62 - 2026"));
  EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: 63 - 2026"));
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_fermato_in_mano.png"));
  site.onRequest = nullptr;
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators));

  site.ClearReplies();
  const qsizetype asking = site.Requests().size();
  RunUpdate(60000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  QStringList pages;
  for (const QString& path : site.Requests().mid(asking))
    if (mPageReader::DataDaSlug(path.mid(12))) pages << path;
  // The site's newest draw's page first; each new draw's page twice, the
  // stored draws' pages once.
  ASSERT_FALSE(pages.isEmpty());
  EXPECT_EQ(pages.first(), QStringLiteral("/estrazioni/") + SlugOf(Draw(base + 3)));
  for (int i = base - 6; i < base + 4; ++i)
    EXPECT_EQ(pages.count(QStringLiteral("/estrazioni/") + SlugOf(Draw(i))), i < base ? 1 : 2) << i;
  EXPECT_EQ(pages.size(), 6 + 2 * 4);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(100), base + 4, "quattro_in_piu.s3db"),
                               kNoOperators));
}

// The page of the year after the newest stored draw's: without draws, or
// with only a box of last year's, it has no further draw yet; one that lists
// its draws in a form the search does not read stops the update, which is
// not taken for ended.
TEST_F(DownloadWindow, TheNextYearsPageIsReadOrSaidUnreadable) {
  auto row = [](const QString& key, const QString& slug) {
    return QStringLiteral("<tr><td class=\"concorso\">%1</td><td><a href=\"/estrazioni/%2\">%2</a></td></tr>\n")
        .arg(key, slug);
  };
  const QByteArray unreadable =
      ("<html><body><h1>Estrazioni del 2027</h1><table>" + row("2/2027", "05-01-2027") + row("1/2027", "02-01-2027") +
       "</table><p><a href=\"/estrazioni/2026\">2026</a></p></body></html>")
          .toUtf8();
  const QByteArray lastYearsBox =
      ("<html><body><h1>Estrazioni del 2027</h1><p>Nessuna estrazione.</p><h2>Ultime</h2><table>" +
       row("162/26", "09-10-2026") + row("161/26", "07-10-2026") + "</table></body></html>")
          .toUtf8();
  const struct {
    const char* name;
    QByteArray page;
    QString last;  // the row that stops the update, or "" for the end of the draws
  } cases[] = {
      {"the site's page without draws", {}, ""},
      {"a page with a box of last year's draws", lastYearsBox, ""},
      {"a page that writes its draws 1/2027", unreadable,
       "Pagina dell'anno 2027 non riconosciuta: elenca delle estrazioni, ma nessuna scritta come 1/27."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    if (!c.page.isEmpty()) site.SetReply(QStringLiteral("/estrazioni/2027"), {200, c.page});
    const QString archive = synctest::Copy(synctest::ReferenceArchive(), QStringLiteral("anno_dopo.s3db"));
    const QString before = synctest::DumpFile(archive, kNoOperators);
    Open(archive);
    RunUpdate(30000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    ASSERT_GE(log.size(), 2);
    if (c.last.isEmpty()) {
      EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
    } else {
      // Nothing is read nor written before the year pages are read.
      EXPECT_EQ(log.mid(log.size() - 2), QStringList({c.last, "Aggiornamento interrotto."}));
      EXPECT_EQ(log.filter(QStringLiteral("Rileggo")), QStringList());
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_anno_non_riconosciuto.png"));
    }
    EXPECT_TRUE(site.Requests().contains(QStringLiteral("/estrazioni/2027")));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  }
}

// An archive of 2005 caught up across the first draws with a SuperStar, from
// a site that writes "-" for the SuperStar the draws before it did not have:
// they read 0, as the history file leaves them, and the archive equals a
// fresh build of the same rows.
TEST_F(DownloadWindow, ACatchUpAcross2006WithDashSuperStars) {
  int firstOf2006 = -1, afterStart = -1;
  for (int i = 0; i < total && afterStart < 0; ++i) {
    const QDate day = QDate::fromString(Draw(i).detail.value(QStringLiteral("data")), Qt::ISODate);
    if (firstOf2006 < 0 && day.year() == 2006) firstOf2006 = i;
    if (day > mDrawStoring::SuperStarStart().addDays(3)) afterStart = i;
  }
  ASSERT_GT(firstOf2006, 3);
  ASSERT_GT(afterStart, firstOf2006);
  const int from = firstOf2006 - 3, to = afterStart + 1;  // the last three draws of 2005 on
  site.LimitDraws(to);
  site.faults.noSuperStar = QStringLiteral("-");
  // The site does write the dash for the draws before the SuperStar.
  const QString oldPage = QString::fromUtf8(site.DetailPage(SlugOf(Draw(from))));
  EXPECT_TRUE(oldPage.contains(QStringLiteral("<span class=\"superstar\">-</span>"))) << oldPage.toStdString();
  const QString base = synctest::ArchiveWithout(total - from);
  const QString archive = synctest::Copy(base, QStringLiteral("duemilasei.s3db"));
  Open(archive);
  RunUpdate(120000);
  ExpectIdle();
  const QStringList log = w->LogMessages();
  EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), to - from) << log.join(u'\n').toStdString();
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
            synctest::DumpFile(synctest::ExtendTo(base, to, QStringLiteral("duemilasei_atteso.s3db")), kNoOperators));
  site.faults = {};
}

// Closing the window while a draw's write waits for another program's lock on
// the archive: the close returns at once (measured against 100 ms in
// bench_catch_up; here loosely), the write gives up whole, and nothing of it
// reaches the closed window.
TEST_F(DownloadWindow, ClosingDuringALockedWriteReturnsAtOnce) {
  const int base = total - 100;
  const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("bloccato.s3db"));
  const QString before = synctest::DumpFile(archive, kNoOperators);
  Open(archive);
  synctest::BusyFile other;
  // Every page read and the prizes written again: draw 63's write waits for the file.
  QObject::connect(w->sync, &SyncChain::PremiAggiornati, w, [&] {
    if (!other.Holding()) other.Hold(archive);
  });
  Log::Capture debug;
  w->cmdSync->Push();
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return other.Holding() && debug.Contains(QStringLiteral("Sincronizzo estrazione - INI...")); }, 30000));
  guitest::WaitUntil([] { return false; }, 300);  // the write waits for the file
  EXPECT_TRUE(w->AggiornamentoInCorso());
  QElapsedTimer clock;
  clock.start();
  w->close();
  EXPECT_LT(clock.elapsed(), 1000);
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_TRUE(SyncChain::AttendiLavori(2000));
  EXPECT_LT(clock.elapsed(), 3000);  // the write gave up; the other program still holds the file
  other.ReleaseIn(0);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
}

namespace {

// A forward proxy for plain HTTP on 127.0.0.1: it takes the absolute address
// a client sends it ("GET http://host:port/path HTTP/1.1"), notes it, asks
// 127.0.0.1:port for the path, whatever the host, and passes the reply back.
class Proxy {
 public:
  Proxy() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
  }
  bool Listen() { return server_.listen(QHostAddress::LocalHost); }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  QStringList requests;

 private:
  void Accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
      QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
        QByteArray head = client->property("head").toByteArray() + client->readAll();
        client->setProperty("head", head);
        if (!head.contains("\r\n\r\n") || client->property("sent").toBool()) return;
        client->setProperty("sent", true);
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        requests << QString::fromLatin1(line.value(0) + ' ' + line.value(1));
        const QUrl url(QString::fromLatin1(line.value(1)));
        auto* upstream = new QTcpSocket(client);
        QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, url] {
          upstream->write("GET " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: " +
                          url.authority().toLatin1() + "\r\nConnection: close\r\n\r\n");
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, client] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, upstream, [upstream, client] {
          client->write(upstream->readAll());
          client->disconnectFromHost();
        });
        upstream->connectToHost(QHostAddress::LocalHost, quint16(url.port()));
      });
    }
  }
  QTcpServer server_;
};

}  // namespace

// The download goes through the proxy the desktop names in http_proxy: the
// site's address names a host only the proxy reaches, the proxy sees every
// request, and the draws are stored; a host named in no_proxy is reached
// directly.
TEST_F(DownloadWindow, TheDesktopsProxyCarriesTheRequests) {
  const int base = total - 100;
  site.LimitDraws(base + 2);
  Proxy proxy;
  ASSERT_TRUE(proxy.Listen());
  const QString hidden = QStringLiteral("http://sito-risultati.invalid:%1").arg(site.Port());
  qputenv("QUINTORA_RESULTS_URL", hidden.toUtf8());
  qputenv("QUINTORA_SITE_URL", hidden.toUtf8());
  qputenv("http_proxy", proxy.Url().toUtf8());
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 2, QStringLiteral("due_in_piu.s3db")), kNoOperators);
  QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("proxy.s3db"));
  Open(archive);
  RunUpdate(60000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento.")) << w->LogMessages().join(u'\n').toStdString();
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
  QStringList asked;
  for (const QString& path : site.Requests()) asked << QStringLiteral("GET ") + hidden + path;
  EXPECT_EQ(proxy.requests, asked);
  EXPECT_TRUE(proxy.requests.contains(QStringLiteral("GET %1/get-program-data/").arg(hidden)));
  EXPECT_TRUE(proxy.requests.contains(QStringLiteral("GET %1/estrazioni/2026").arg(hidden)));
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));

  // The site's own address, named in no_proxy: straight to it.
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
  qputenv("no_proxy", "127.0.0.1");
  const qsizetype seen = proxy.requests.size();
  archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("proxy.s3db"));
  Open(archive);
  RunUpdate(60000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(proxy.requests.size(), seen);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
  synctest::WithoutProxy();
}

// A page that lacks one of its own values, with another draw's in its place
// (a bare box of the draw four later, as a page cached while that draw was
// the site's newest shows it; at the top of the <main>, or in an <aside>
// after the article; the newest draw's jackpot and prize pool in bare boxes
// before the article; another draw's whole result hidden after a raw-text
// element written self-closing): the draw's own part lacks the value, so the
// page is refused in words that say so, and the draws before it are stored.
// On a page of the markers only, where nothing tells the box from the draw's
// own part, the other page that shows the same numbers is read in the same
// update: both draws are named, neither is stored. The site right again, the
// next update ends equal to a fresh build.
TEST_F(DownloadWindow, APageWithoutItsOwnValuesIsNeverStoredWrong) {
  const int base = total - 100;
  site.LimitDraws(base + 20);
  const QString fresh = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 20, QStringLiteral("venti_in_piu.s3db")), kNoOperators);
  const QString upTo68 = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 5, QStringLiteral("fino_alla_67.s3db")), kNoOperators);
  const QString upTo62 = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
  const QString what68 = QStringLiteral("Pagina dell'estrazione n.68 - Anno 2026 - Data ") + SlugOf(Draw(base + 5));
  const QString what63 = QStringLiteral("Pagina dell'estrazione n.63 - Anno 2026 - Data ") + SlugOf(Draw(base));
  using F = ResultsSite::Faults;
  auto fourLater = [](bool aside, bool markersOnly) {
    return Fault([=](auto& f) {
      f.wrongPageFor = 68;
      f.wrongPage = F::WrongPage::NewestNumbersInstead;
      f.insteadLater = 4;
      f.insteadInAside = aside;
      f.contractOnly = markersOnly;
    });
  };
  auto hidden = [](F::SelfClosing how) {
    return Fault([=](auto& f) {
      f.wrongPageFor = 68;
      f.wrongPage = F::WrongPage::NewestAfterSelfClosing;
      f.selfClosing = how;
    });
  };
  const QString numbersUnread = what68 + " non valida: non si leggono i numeri estratti, il numero Jolly e il numero "
                                         "SuperStar. Estrazione non salvata.";
  const QString numbersMissing = what68 + " non valida: mancano i numeri estratti, il numero Jolly e il numero "
                                          "SuperStar. Estrazione non salvata.";
  const struct {
    const char* name;
    F faults;
    QString row;     // the row before the draws left unwritten
    QString stored;  // the archive after the update
  } cases[] = {
      {"draw 68's page without its numbers, draw 72's in a bare box at the top of <main>", fourLater(false, false),
       numbersUnread, upTo68},
      {"... in an <aside> after the article", fourLater(true, false), numbersUnread, upTo68},
      {"... on pages of the markers only", fourLater(false, true),
       "Estrazioni 68/2026 e 72/2026 non salvate: le loro pagine mostrano gli stessi numeri, e una delle due non è la "
       "pagina della sua estrazione.",
       upTo68},
      {"draw 68's page without its numbers, the newest draw's whole result after a <script/>",
       hidden(F::SelfClosing::Script), numbersMissing, upTo68},
      {"... after a <textarea/>", hidden(F::SelfClosing::Textarea), numbersMissing, upTo68},
      {"... after a <title/>", hidden(F::SelfClosing::Title), numbersMissing, upTo68},
      {"every page without its jackpot and prize pool, the newest draw's in bare boxes before the article",
       Fault([](auto& f) { f.poolInLatestBox = f.jackpotInLatestBox = f.latestBoxesBare = true; }),
       what63 + " non valida: non si leggono il jackpot, il totale delle vincite e il montepremi. Estrazione non "
                "salvata.",
       upTo62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.faults = c.faults;
    const QString archive = synctest::Copy(synctest::ArchiveWithout(100), QStringLiteral("senza_i_propri.s3db"));
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    QStringList log = w->LogMessages();
    const int row = int(log.indexOf(c.row));
    EXPECT_GE(row, 0) << log.join(u'\n').toStdString();
    // (Said with the new draws stored before it.)
    EXPECT_EQ(log.last(), c.stored == upTo68 ? QStringLiteral("Aggiornamento interrotto dopo aver salvato 5 nuove "
                                                              "estrazioni (dalla 63/2026 alla 67/2026).")
                                             : QStringLiteral("Aggiornamento interrotto."));
    EXPECT_EQ(row, log.size() - 3) << log.join(u'\n').toStdString();
    if (c.faults.wrongPage == F::WrongPage::NewestNumbersInstead && c.faults.insteadInAside)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_numeri_nel_riquadro_di_un_altra.png"));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), c.stored);
    RightAgainCatchesUp(archive, fresh, 120000);
  }
}

// A catch-up across New Year (165 draws missing: from 206/2025 to 162/2026)
// where one page of 2025 lacks its own numbers, summary or prize tables and
// shows the site's newest draw's (162/2026) in a bare box instead, on pages
// of the markers only: every page of both years is read before any draw is
// written, so the newest draw's page shows it; nothing after 205/2025 is
// stored, and the next update on the right site ends equal to a fresh build.
TEST_F(DownloadWindow, ACatchUpAcrossNewYearChecksEveryPageOfBothYears) {
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(165), kNoOperators);
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  using F = ResultsSite::Faults;
  const QString same = QStringLiteral("Estrazioni 206/2025 e 162/2026 non salvate: le loro pagine mostrano %1, e una "
                                      "delle due non è la pagina della sua estrazione.");
  const struct {
    F::WrongPage how;
    QString row;
  } cases[] = {
      {F::WrongPage::NewestNumbersInstead, same.arg(QStringLiteral("gli stessi numeri"))},
      {F::WrongPage::NewestSummaryInstead, same.arg(QStringLiteral("lo stesso riepilogo (jackpot, vincitori e totale vinto)"))},
      {F::WrongPage::NewestPrizesInstead, same.arg(QStringLiteral("gli stessi vincitori"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.how));
    site.faults = Fault([&](auto& f) {
      f.wrongPageFor = 206;
      f.wrongPageYear = 2025;
      f.wrongPage = c.how;
      f.contractOnly = true;
    });
    const QString archive = synctest::Copy(synctest::ArchiveWithout(165), QStringLiteral("capodanno.s3db"));
    Open(archive);
    RunUpdate(300000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(c.row)) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Aggiornamento interrotto."));
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 0);
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
    RightAgainCatchesUp(archive, fresh, 300000);
  }
}

// A table of the site's five newest draws at the top of every page's <main>,
// each row with its number, day and numbers, the page's own draw among them
// on the newest pages: captioned "Ultimi 5 concorsi" or with a caption that
// names nothing; each row also with its draw's jackpot block, on full pages
// and on pages of the markers only. And the draw's summary in a box that
// also holds, in an <aside>, another prize pool. Every draw is read right,
// the newest included.
TEST_F(DownloadWindow, ATableOfTheLatestDrawsOnEveryPage) {
  const int base = total - 100;
  site.LimitDraws(base + 3);
  const QString expected = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 3, QStringLiteral("tre_in_piu.s3db")), kNoOperators);
  using F = ResultsSite::Faults;
  const struct {
    const char* name;
    F faults;
  } cases[] = {
      {"captioned \"Ultimi 5 concorsi\"", Fault([](auto& f) { f.lastFive = F::LastFive::Captioned; })},
      {"captioned \"Archivio recente\"", Fault([](auto& f) { f.lastFive = F::LastFive::Uncaptioned; })},
      {"each row with its jackpot", Fault([](auto& f) {
         f.lastFive = F::LastFive::Captioned;
         f.lastFiveJackpot = true;
       })},
      {"each row with its jackpot, \"Archivio recente\", pages of the markers only", Fault([](auto& f) {
         f.lastFive = F::LastFive::Uncaptioned;
         f.lastFiveJackpot = f.contractOnly = true;
       })},
      {"another prize pool in an <aside> of the summary's box", Fault([](auto& f) { f.poolAside = true; })},
      {"... on pages of the markers only", Fault([](auto& f) { f.poolAside = f.contractOnly = true; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CatchUpOfThree(c.faults, QStringLiteral("ultimi_cinque.s3db"), expected);
  }
}

// A draw an earlier update stored wrong (draw 67 with draw 71's numbers, the
// reference copy beside the archive holding the draws up to 62): once the
// site is right, draw 67's page, read again with the last six stored draws',
// shows its own numbers on two replies alike, so draw 67 is put right (a row
// says so) and draws 68 to 70 are kept as they were stored; the update goes
// on and ends equal to a fresh build. The same when the wrong draw is the
// latest stored (draw 70 with a number of no draw's). Where the stored
// draw's page shows what the archive holds (draw 67 stored right, draw 71's
// page showing its numbers), nothing is changed and the page that
// contradicts it is the one refused. The program has looked at the
// archive's locks, as it does at every start.
TEST_F(DownloadWindow, ADrawStoredWrongByAnEarlierUpdateIsCorrected) {
  const int base = total - 100;
  site.LimitDraws(base + 12);
  const QString fresh = synctest::DumpFile(
      synctest::ExtendTo(synctest::ArchiveWithout(100), base + 12, QStringLiteral("dodici_in_piu.s3db")), kNoOperators);
  const QStringList numberKeys{"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"};
  enum class Caso { StoredWrong, LatestStoredWrong, PageWrong };
  const struct {
    Caso caso;
    const char* name;
    int wrong;  // the draw stored wrong or shown by a wrong page
  } cases[] = {
      {Caso::StoredWrong, "draw 67 stored wrong", base + 4},
      {Caso::LatestStoredWrong, "draw 70, the latest stored, stored wrong", base + 7},
      {Caso::PageWrong, "draw 71's page wrong", base + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool storedWrong = c.caso != Caso::PageWrong;
    site.ClearReplies();
    // The working archive and its reference copy in a folder of their own,
    // draws 63 to 70 stored by an earlier update.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("Quintora.s3db"));
    ASSERT_TRUE(QFile::copy(synctest::ArchiveWithout(100), archive));
    ASSERT_TRUE(QFile::copy(synctest::ArchiveWithout(100), dir.filePath(QStringLiteral("Quintora_ini.s3db"))));
    QFile(archive).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
      DbSQLite db(archive);
      ASSERT_TRUE(db.Connect());
      for (int i = base; i < base + 8; ++i) {
        mDrawStoring::DetailDictionary d = Draw(i).detail;
        if (i == c.wrong && c.caso == Caso::StoredWrong)
          for (const QString& key : numberKeys) d.insert(key, Draw(base + 8).detail.value(key));
        if (i == c.wrong && c.caso == Caso::LatestStoredWrong) {
          // Its first number one that is not among its own.
          QSet<qint64> own;
          for (const QString& key : numberKeys.mid(0, 7)) own.insert(d.value(key).toLongLong());
          qint64 other = 1;
          while (own.contains(other)) ++other;
          d.insert(QStringLiteral("num_1"), QString::number(other));
        }
        mDrawStoring::Options o;
        o.amounts = mDrawStoring::Amounts::InEuro;
        ASSERT_TRUE(mDrawStoring::StoreDraw(d, o, db).stored());
      }
    }
    const QString before = synctest::DumpFile(archive, kNoOperators);
    if (!storedWrong) {
      mDrawStoring::DetailDictionary d = Draw(base + 8).detail;
      for (const QString& key : numberKeys) d.insert(key, Draw(base + 4).detail.value(key));
      site.SetReply(QStringLiteral("/estrazioni/") + SlugOf(Draw(base + 8)), {200, ResultsSite::DetailPageOf(d)});
    }
    ASSERT_EQ(DbSQLite::PresaDiAltri(archive), DbSQLite::Presa::Nessuna);
    const qsizetype asked = site.Requests().size();
    const qsizetype askedUncached = site.UncachedRequests().size();
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    const QString replaced = QStringLiteral("Estrazione %1/2026 in archivio corretta: la sua pagina mostra i numeri ")
                                 .arg(c.wrong - base + 63);
    const auto replacements = std::count_if(log.cbegin(), log.cend(), [&](const QString& r) { return r.startsWith(replaced); });
    if (storedWrong) {
      EXPECT_EQ(replacements, 1) << log.join(u'\n').toStdString();
      // The draws after it kept as they were: none of them is read again
      // from the site for it, nor taken out.
      const QString kept = c.caso == Caso::StoredWrong
                               ? QStringLiteral(" Le 3 estrazioni successive, dalla 68/2026 alla 70/2026, restano come erano.")
                               : QStringLiteral(").");
      EXPECT_EQ(log.filter(replaced).value(0).endsWith(kept), true) << log.join(u'\n').toStdString();
      EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
      if (c.caso == Caso::StoredWrong)
        guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_estrazione_sostituita.png"));
      // The stored draw's page twice, the second time past any cache, before
      // the archive changed; the other stored draws' pages once; each new
      // draw's twice.
      const QStringList requests = site.Requests().mid(asked);
      for (int i = base + 2; i < base + 12; ++i)
        EXPECT_EQ(requests.count(QStringLiteral("/estrazioni/") + SlugOf(Draw(i))), i == c.wrong || i >= base + 8 ? 2 : 1)
            << i;
      EXPECT_EQ(site.UncachedRequests().mid(askedUncached).count(QStringLiteral("/estrazioni/") + SlugOf(Draw(c.wrong))), 1);
      EXPECT_TRUE(log.contains(QStringLiteral("Chiedo di nuovo la pagina dell'estrazione n.%1 - Anno 2026 - Data %2, "
                                              "già in archivio, per conferma")
                                   .arg(c.wrong - base + 63)
                                   .arg(SlugOf(Draw(c.wrong)))))
          << log.join(u'\n').toStdString();
    } else {
      EXPECT_EQ(replacements, 0);
      EXPECT_EQ(log.mid(log.size() - 3),
                QStringList({"Estrazione 71/2026 non salvata: la pagina mostra i numeri dell'estrazione 67/2026, già in "
                             "archivio, che la sua pagina conferma.",
                             "Estrazioni dalla 72/2026 alla 74/2026 non salvate: vengono dopo l'estrazione 71/2026, non "
                             "salvata.",
                             "Aggiornamento interrotto."}))
          << log.join(u'\n').toStdString();
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), storedWrong ? fresh : before);
    EXPECT_FALSE(QFileInfo::exists(mArchiveRebuild::TemporaryFile(archive)));
  }
  site.ClearReplies();
}

namespace {

// A data folder (`folder`, "/" at the end) holding a copy of `archive` as the
// working archive and a copy of `reference` beside it as the reference copy,
// as the program's data folder holds them; the working archive's path.
QString DataFolder(const QString& folder, const QString& archive, const QString& reference) {
  const QString working = folder + QStringLiteral("Quintora.s3db");
  const QString copy = folder + QStringLiteral("Quintora_ini.s3db");
  QFile::remove(working);
  QFile::remove(copy);
  EXPECT_TRUE(QFile::copy(archive, working)) << archive.toStdString();
  EXPECT_TRUE(QFile::copy(reference, copy)) << reference.toStdString();
  QFile(working).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return working;
}

// Stores the history's draw `draw` in the archive file as an earlier update
// did, its values changed by `change` first.
void StoreAsAnUpdateDid(const QString& archive, const mHistory::Draw& draw,
                        const std::function<void(mDrawStoring::DetailDictionary&)>& change = {}) {
  DbSQLite db(archive);
  ASSERT_TRUE(db.Connect());
  mDrawStoring::DetailDictionary d = draw.detail;
  if (change) change(d);
  mDrawStoring::Options o;
  o.amounts = mDrawStoring::Amounts::InEuro;
  const auto r = mDrawStoring::StoreDraw(d, o, db);
  ASSERT_TRUE(r.stored()) << r.message.toStdString();
}

// The six numbers, Jolly and SuperStar of a history draw as the rows say
// them, each one higher (90 becomes 1) when `higher`.
QString NumbersOf(const mHistory::Draw& draw, bool higher = false) {
  mDrawStoring::DetailDictionary d = draw.detail;
  if (higher)
    for (const char* key : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"}) {
      const qint64 n = d.value(QLatin1String(key)).toLongLong();
      if (n > 0) d.insert(QLatin1String(key), QString::number(n % 90 + 1));
    }
  QString why;
  const auto v = mDrawStoring::ReadDetail(d, mDrawStoring::Amounts::InEuro, &why);
  EXPECT_TRUE(v.has_value()) << why.toStdString();
  return v ? mDrawStoring::NumbersSaid(*v) : QString();
}

// A count as the rows write it: "14.562".
QString Conteggio(qint64 n) { return QLocale(QLocale::Italian, QLocale::Italy).toString(n); }

// How many values a row sets side by side when draw `a`'s page stands at
// draw `b`'s address (its date then `b`'s): the numbers one, the prize pool
// of the reference copy none.
int ValoriDiversi(const mHistory::Draw& a, const mHistory::Draw& b) {
  QString why;
  auto va = mDrawStoring::ReadDetail(a.detail, mDrawStoring::Amounts::InEuro, &why);
  const auto vb = mDrawStoring::ReadDetail(b.detail, mDrawStoring::Amounts::InEuro, &why);
  EXPECT_TRUE(va && vb) << why.toStdString();
  if (!va || !vb) return 0;
  va->data = vb->data;
  return int(mDrawStoring::Cambi(*va, *vb, QString(), false).size());
}

// The last row of an update that ends before its end, having stored
// `salvate` new draws of 2026 from `primo` on.
QString Interrotto(int salvate, int primo) {
  if (salvate == 0) return QStringLiteral("Aggiornamento interrotto.");
  if (salvate == 1)
    return QStringLiteral("Aggiornamento interrotto dopo aver salvato una nuova estrazione (la %1/2026).").arg(primo);
  return QStringLiteral("Aggiornamento interrotto dopo aver salvato %1 nuove estrazioni (dalla %2/2026 alla %3/2026).")
      .arg(salvate)
      .arg(primo)
      .arg(primo + salvate - 1);
}

// Whether `rows` holds every row of `expected`, in their order (with
// `starts`, a row that starts with it).
::testing::AssertionResult RowsInOrder(const QStringList& rows, const QStringList& expected, bool starts = false) {
  qsizetype from = 0;
  for (const QString& row : expected) {
    qsizetype at = -1;
    for (qsizetype i = from; i < rows.size() && at < 0; ++i)
      if (starts ? rows.at(i).startsWith(row) : rows.at(i) == row) at = i;
    if (at < 0)
      return ::testing::AssertionFailure() << "missing, in its place: " << row.toStdString() << "\n--- log:\n"
                                           << rows.join(u'\n').toStdString();
    from = at + 1;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// The newest stored draw, 159/2026 (stored by an earlier update: the
// reference copy beside the archive ends 20 draws before the site's newest),
// whose page is wrong once: every number one higher, on the first request
// (or on every request a cache may answer, as a cache in front of the site
// that keeps the wrong page), or other prizes. A stored value changes only on
// two replies alike, each asked for past any cache once the one before was
// read: the page is asked for until two replies in a row agree, which here
// show what the archive holds; the draw and its prizes stay as they are, a
// row says the site gave it once otherwise, and the update ends equal to a
// fresh build, again on the next update. Stored with the prizes of an earlier
// day, its prizes are written from two replies alike.
TEST_F(DownloadWindow, AStoredValueChangesOnlyOnTwoRepliesAlike) {
  const int last = total - 4;  // 159/2026
  const mHistory::Draw& d = Draw(last);
  const QString path = QStringLiteral("/estrazioni/") + SlugOf(d);
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const QString what = QStringLiteral("n.159 - Anno 2026 - Data ") + SlugOf(d);
  using F = ResultsSite::Faults;
  auto wrongOnce = [](bool prizes, bool cached) {
    return Fault([=](F& f) {
      f.wrongOnceFor = 159;
      f.wrongOnceYear = 2026;
      f.wrongOncePrizes = prizes;
      f.wrongOnceCached = cached;
    });
  };
  const QString again =
      QStringLiteral("Chiedo di nuovo la pagina dell'estrazione ") + what + QStringLiteral(", già in archivio, per conferma");
  const QString onceMore = QStringLiteral("Chiedo ancora la pagina dell'estrazione ") + what +
                           QStringLiteral(": le ultime due risposte del sito sono diverse");
  const QString confirmed = QStringLiteral("Estrazione 159/2026 in archivio confermata dalla sua pagina: il sito l'ha "
                                           "data prima %1, poi due volte come l'archivio la ha.");
  const QString next = QStringLiteral("Sincronizzo estrazione n.160 - Anno 2026 - Data ") + SlugOf(Draw(last + 1));
  const QStringList numbersRows{again, onceMore, confirmed.arg(QStringLiteral("con i numeri ") + NumbersOf(d, true)),
                                "Aggiorno ultima estrazione - INI...", "Aggiorno ultima estrazione - END.", next};
  // The total won of 159 with 1,500 fewer winners of the 2 and of the 3 points.
  const double quote = d.detail.value("quota_2").toDouble() + d.detail.value("quota_3").toDouble();
  const double menoVinto = std::round((d.detail.value("importototalevincite").toDouble() - 1500 * quote) * 100) / 100;
  const struct {
    const char* name;
    F faults;
    bool oldPrizes;  // 159 stored with fewer winners of 2 and 3 punti, as they were counted first
    QStringList rows;
    int requests;  // of 159's page
  } cases[] = {
      {"159's page once with every number one higher", wrongOnce(false, false), false, numbersRows, 3},
      {"... on every request a cache may answer", wrongOnce(false, true), false, numbersRows, 3},
      {"159's page once with other prizes", wrongOnce(true, false), false,
       {again, onceMore, confirmed.arg(QStringLiteral("con altri premi")), "Aggiorno ultima estrazione - INI...",
        "Aggiorno ultima estrazione - END.", next},
       3},
      // Every value the write changes is said, from what to what.
      {"159 stored with the prizes of an earlier day, its page right", {}, true,
       {again, "Aggiorno ultima estrazione - INI...", "Aggiorno ultima estrazione - END.",
        QStringLiteral("Premi dell'ultima estrazione in archivio, la 159/2026, aggiornati come li mostra la sua "
                       "pagina: il numero totale dei vincitori %1 (in archivio: %2), l'importo totale delle vincite %7 "
                       "(in archivio: %8), i vincitori dei 2 punti %3 (in archivio: %4) e i vincitori dei 3 punti %5 "
                       "(in archivio: %6).")
            .arg(Conteggio(d.detail.value("numerototalevincite").toLongLong()),
                 Conteggio(d.detail.value("numerototalevincite").toLongLong() - 3000),
                 Conteggio(d.detail.value("vincitori_2").toLongLong()),
                 Conteggio(d.detail.value("vincitori_2").toLongLong() - 1500),
                 Conteggio(d.detail.value("vincitori_3").toLongLong()),
                 Conteggio(d.detail.value("vincitori_3").toLongLong() - 1500),
                 mDrawStoring::ImportoDetto(d.detail.value("importototalevincite").toDouble()),
                 mDrawStoring::ImportoDetto(menoVinto)),
        next},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = c.faults;
    QTemporaryDir dir;
    const QString archive =
        DataFolder(dir.path() + u'/', synctest::ArchiveWithout(4), synctest::ArchiveWithout(20));
    StoreAsAnUpdateDid(archive, d, [&](mDrawStoring::DetailDictionary& v) {
      if (!c.oldPrizes) return;
      // (Its totals counting them.)
      for (const char* key : {"vincitori_2", "vincitori_3"})
        v.insert(QLatin1String(key), QString::number(v.value(QLatin1String(key)).toLongLong() - 1500));
      v.insert(QStringLiteral("numerototalevincite"),
               QString::number(v.value(QStringLiteral("numerototalevincite")).toLongLong() - 3000));
      v.insert(QStringLiteral("importototalevincite"), QString::number(menoVinto, 'f', 2));
    });
    const qsizetype asked = site.Requests().size();
    const qsizetype askedUncached = site.UncachedRequests().size();
    Open(archive);
    RunUpdate(60000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, c.rows));
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 3);
    EXPECT_EQ(log.filter(QStringLiteral("in archivio corretta")).size(), 0) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    EXPECT_EQ(w->lblNewSync->text(), QStringLiteral("Sincronizzazione corrente: 162 - 2026"));
    // Its page asked for until two replies in a row agreed, every time after
    // the first past any cache.
    const QStringList requests = site.Requests().mid(asked);
    EXPECT_EQ(requests.count(path), c.requests);
    EXPECT_EQ(site.UncachedRequests().mid(askedUncached).count(path), c.requests - 1);
    if (c.faults.wrongOnceFor > 0 && !c.faults.wrongOncePrizes)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_due_pagine_diverse.png"));
    // The next update on the same site changes nothing.
    RunUpdate(60000);
    EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }
  site.ClearReplies();
  site.faults = {};
}

// The newest stored draw, 159/2026, stored wrong by an earlier update (its
// first number one that is none of its own), the site right, and the archive
// cannot be put right: the disk full (a small disk of the test's own), or
// another program holding the archive at the swap. Nothing after it is
// written, nor its prizes: the window's log says the true reason, the update
// ends "Aggiornamento interrotto.", the archive is as it was and the window
// still reads it; the full disk's row says what to do. With room again (the
// other program gone) the next update puts it right and ends equal to a
// fresh build.
TEST_F(DownloadWindow, ARepairThatCannotBeMadeStopsTheUpdate) {
  testsupport::DiscoPiccolo disk(48);
  if (!disk.Montato()) GTEST_SKIP() << disk.Perche().toStdString();
  const int last = total - 4;  // 159/2026
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const QString notReplaced = QStringLiteral("Estrazione 159/2026 in archivio non corretta");
  enum class Guasto { DiscoPieno, TenutoAlloScambio };
  const struct {
    const char* name;
    Guasto guasto;
    QString row;
  } cases[] = {
      {"a full disk", Guasto::DiscoPieno,
       notReplaced + QStringLiteral(": il disco è pieno (archivio non modificato). Libera spazio sul disco e "
                                    "riprova.")},
      {"another program holding the archive at the swap", Guasto::TenutoAlloScambio,
       notReplaced + QStringLiteral(" perché l'archivio delle estrazioni è usato da un altro programma: chiudi l'altro "
                                    "programma e riprova.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = DataFolder(disk.Cartella(), synctest::ArchiveWithout(4), synctest::ArchiveWithout(20));
    StoreAsAnUpdateDid(archive, Draw(last), [](mDrawStoring::DetailDictionary& v) {
      QSet<QString> own;
      for (const char* key : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j"})
        own.insert(v.value(QLatin1String(key)));
      int other = 1;
      while (own.contains(QString::number(other))) ++other;
      v.insert(QStringLiteral("num_1"), QString::number(other));
    });
    const QString before = synctest::DumpFile(archive, kNoOperators);
    Open(archive);
    // Another connection takes the archive whole (nothing else reads or
    // writes it) once the rebuild is ready to be put in its place: the
    // rebuild's last line waits for it. (SQLite's own calls, which write
    // nothing to the debug log the line is being written to.)
    std::atomic<bool> tried{false}, taken{false}, release{false};
    std::thread other;
    Log::Sink previous;
    const bool watching = c.guasto == Guasto::TenutoAlloScambio;
    if (watching)
      previous = Log::SetSink([&](const QString& line) {
        if (previous) previous(line);
        if (!line.startsWith(QLatin1String("mArchiveRebuild.Prepare - END")) || other.joinable()) return;
        other = std::thread([&, file = archive.toUtf8()] {
          sqlite3* db = nullptr;
          if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 20000);
            taken = sqlite3_exec(db, "begin exclusive;", nullptr, nullptr, nullptr) == SQLITE_OK;
          }
          tried = true;
          while (taken && !release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          if (taken) sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
          sqlite3_close(db);
        });
        while (!tried) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
    else
      ASSERT_TRUE(disk.LasciaLiberi(2 * 1024 * 1024));
    w->cmdSync->Push();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !w->AggiornamentoInCorso(); }, 60000));
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_EQ(log.mid(log.size() - 4),
              QStringList({c.row, "Premi dell'estrazione 159/2026 non aggiornati: l'aggiornamento si è interrotto.",
                           "Estrazioni dalla 160/2026 alla 162/2026 non salvate: l'aggiornamento si è interrotto.",
                           "Aggiornamento interrotto."}))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 0);
    EXPECT_EQ(log.filter(QStringLiteral("non riaperto")).size(), 0);
    // The window's handle still reads the archive.
    EXPECT_TRUE(mDB::DB->IsConnected());
    if (c.guasto == Guasto::DiscoPieno)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_riparazione_non_riuscita.png"));
    if (watching) {
      EXPECT_TRUE(other.joinable()) << "the rebuild was never ready";
      EXPECT_TRUE(taken) << "the other connection never held the archive";
      Log::SetSink(previous);
      release = true;
      if (other.joinable()) other.join();
    }
    const auto stored = mDB::GetRs_ESXX(2026, 159);
    EXPECT_TRUE(stored && stored->RecordCount() == 1) << "the window's handle does not read the archive";
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
    EXPECT_FALSE(QFileInfo::exists(mArchiveRebuild::TemporaryFile(archive)));
    // Room again: the next update puts it right.
    QFile::remove(disk.Cartella() + QStringLiteral("riempimento.bin"));
    RightAgainCatchesUp(archive, fresh, 120000);
  }
}

// The reference copy beside the archive holds every draw of the site; the
// archive holds them up to 62/2026. With the site started "--essenziale
// --pagina-sbagliata 63:successiva --taglia <64's page>:300", draw 63's page
// shows draw 64's values, alike at both requests: the new draw is stored
// with the copy's values all the same, and a row says what its page showed.
// Stored with draw 64's numbers (as a build that stored new draws from the
// site did), or a stored draw of the copy's range with other winners than
// the copy's (as a refresh from a wrong page could have written them): the
// next update, on the right site, puts the draw back to the copy's values
// before any page is read (no page of it asked for), says so, and ends
// equal to a fresh build.
// A draw equal to the copy's is never replaced: the newest stored draw's page
// showing other numbers once, or other prizes always, leaves it as it is.
TEST_F(DownloadWindow, TheReferenceCopysValuesStandForItsDraws) {
  const int base = total - 100;  // 63/2026
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const QString to162 = QStringLiteral(": l'archivio è stato riportato ai valori della copia di riferimento fino "
                                       "alla sua ultima estrazione, la 162/2026.");
  using F = ResultsSite::Faults;
  enum class Caso { Ricetta, AltriVincitori, PaginaSbagliataUnaVolta, AltriPremiSempre, AltriNumeriSempre };
  const struct {
    const char* name;
    Caso caso;
    QString row;  // the row of the update on the right site
    int asked162 = 1;  // the requests of 162's page, all but the first past any cache
  } cases[] = {
      {"a new draw the copy holds, its page another draw's; then stored with that draw's numbers", Caso::Ricetta,
       QStringLiteral("Estrazione 63/2026 in archivio diversa da quella della copia di riferimento del programma, che "
                      "ha i numeri %1 (in archivio: %2)")
               .arg(NumbersOf(Draw(base)), NumbersOf(Draw(base + 1))) +
           to162},
      // Said from what to what: the archive's winners, then the copy's.
      {"40/2026 stored with other winners", Caso::AltriVincitori,
       QStringLiteral("Estrazione 40/2026 in archivio diversa da quella della copia di riferimento del programma, che "
                      "ha i vincitori dei 3 punti %1 (in archivio: %2)")
               .arg(Conteggio(Draw(base - 23).detail.value("vincitori_3").toLongLong()),
                    Conteggio(Draw(base - 23).detail.value("vincitori_3").toLongLong() + 7)) +
           to162},
      // Asked for again until two replies in a row agree: they show what the
      // archive holds.
      {"the newest stored draw's page once with every number one higher", Caso::PaginaSbagliataUnaVolta,
       QStringLiteral("Estrazione 162/2026 in archivio confermata dalla sua pagina: il sito l'ha data prima con i "
                      "numeri %1, poi due volte come l'archivio la ha.")
           .arg(NumbersOf(Draw(total - 1), true)),
       3},
      // Two replies alike, with other prizes than the copy's: the copy's stand.
      // (Said value by value from what to what, the first four and how many more.)
      {"the newest stored draw's page always with other prizes", Caso::AltriPremiSempre,
       QStringLiteral("Premi dell'estrazione 162/2026 non aggiornati: rispetto alla copia di riferimento del programma, "
                      "che vale per le sue estrazioni, la pagina mostra i vincitori dei 2 punti %1 (nella copia: %2), la "
                      "quota dei 2 punti %3 (nella copia: %4), i vincitori dei 3 punti %5 (nella copia: %6), la quota "
                      "dei 3 punti %7 (nella copia: %8) e altri 20 valori; restano quelli in archivio.")
           .arg(Conteggio(Draw(total - 1).detail.value("vincitori_2").toLongLong() + 1),
                Conteggio(Draw(total - 1).detail.value("vincitori_2").toLongLong()),
                mDrawStoring::ImportoDetto(Draw(total - 1).detail.value("quota_2").toDouble() + 1),
                mDrawStoring::ImportoDetto(Draw(total - 1).detail.value("quota_2").toDouble()),
                Conteggio(Draw(total - 1).detail.value("vincitori_3").toLongLong() + 1),
                Conteggio(Draw(total - 1).detail.value("vincitori_3").toLongLong()),
                mDrawStoring::ImportoDetto(Draw(total - 1).detail.value("quota_3").toDouble() + 1),
                mDrawStoring::ImportoDetto(Draw(total - 1).detail.value("quota_3").toDouble())),
       2},
      // A stored draw of the copy whose page shows other numbers at every
      // request: the row gives the page's numbers, then the copy's.
      {"draw 160's page always with every number one higher", Caso::AltriNumeriSempre,
       QStringLiteral("Estrazione 160/2026 in archivio non cambiata: rispetto alla copia di riferimento del programma, "
                      "che vale per le sue estrazioni, la pagina mostra i numeri %1 (nella copia: %2).")
           .arg(NumbersOf(Draw(total - 3), true), NumbersOf(Draw(total - 3)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = {};
    QTemporaryDir dir;
    const bool caughtUp = c.caso == Caso::PaginaSbagliataUnaVolta || c.caso == Caso::AltriPremiSempre ||
                          c.caso == Caso::AltriNumeriSempre;
    const QString archive = DataFolder(dir.path() + u'/', caughtUp ? synctest::ReferenceArchive()
                                                                   : synctest::ArchiveWithout(100),
                                       synctest::ReferenceArchive());
    const QString path63 = QStringLiteral("/estrazioni/") + SlugOf(Draw(base));
    switch (c.caso) {
      case Caso::Ricetta: {
        // The recipe's site: draw 63's address serves draw 64's page, draw 64's reply is cut short.
        site.faults = Fault([&](F& f) {
          f.contractOnly = true;
          f.wrongPageFor = 63;
          f.wrongPage = F::WrongPage::Next;
          f.cutPath = QStringLiteral("/estrazioni/") + SlugOf(Draw(base + 1));
          f.cutAfter = 300;
        });
        Open(archive);
        RunUpdate(120000);
        const QStringList log = w->LogMessages();
        // Every new draw is the copy's, whatever its page does: 64's, cut
        // short at every request, stops nothing.
        EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
        EXPECT_TRUE(RowsInOrder(
            log, {QStringLiteral("Estrazione 63/2026 presa dalla copia di riferimento del programma, che vale per le sue "
                                 "estrazioni: la sua pagina mostra i numeri %1 (nella copia: %2), il jackpot %3 (nella "
                                 "copia: %4), il numero totale dei vincitori %5 (nella copia: %6), l'importo totale "
                                 "delle vincite %7 (nella copia: %8) e altri %9 valori.")
                      .arg(NumbersOf(Draw(base + 1)), NumbersOf(Draw(base)))
                      .arg(mDrawStoring::ImportoDetto(Draw(base + 1).detail.value("jackpot").toDouble()),
                           mDrawStoring::ImportoDetto(Draw(base).detail.value("jackpot").toDouble()),
                           Conteggio(Draw(base + 1).detail.value("numerototalevincite").toLongLong()),
                           Conteggio(Draw(base).detail.value("numerototalevincite").toLongLong()),
                           mDrawStoring::ImportoDetto(Draw(base + 1).detail.value("importototalevincite").toDouble()),
                           mDrawStoring::ImportoDetto(Draw(base).detail.value("importototalevincite").toDouble()))
                      .arg(ValoriDiversi(Draw(base + 1), Draw(base)) - 4),
                  QStringLiteral("Estrazione 64/2026 presa dalla copia di riferimento del programma, che vale per le sue "
                                 "estrazioni: la sua pagina non è stata scaricata: trasferimento incompleto (ricevuti "
                                 "300 byte su %1), a ognuna delle 4 richieste.")
                      .arg(site.DetailPage(SlugOf(Draw(base + 1))).size())}));
        guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_nuova_dalla_copia.png"));
        w->close();
        ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
        EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
        site.faults = {};
        // As a build that took new draws from the site alone stored it: with draw 64's numbers.
        DbSQLite db(archive);
        ASSERT_TRUE(db.Connect());
        const auto& next = Draw(base + 1).detail;
        db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUM1 = %1, ES01_NUM2 = %2, ES01_NUM3 = %3, "
                                     "ES01_NUM4 = %4, ES01_NUM5 = %5, ES01_NUM6 = %6, ES01_NUMJ = %7, ES01_NUMSS = %8 "
                                     "where ES01_ANNO = 2026 and ES01_CONCORSO = 63;")
                          .arg(next.value("num_1"), next.value("num_2"), next.value("num_3"), next.value("num_4"),
                               next.value("num_5"), next.value("num_6"), next.value("num_j"), next.value("num_ss")));
        ASSERT_FALSE(db.Error);
        break;
      }
      case Caso::AltriVincitori: {
        DbSQLite db(archive);
        ASSERT_TRUE(db.Connect());
        db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set ES02_NUMWIN_3 = ES02_NUMWIN_3 + 7 "
                                     "where ES02_ANNO = 2026 and ES02_CONCORSO = 40;"));
        ASSERT_FALSE(db.Error);
        break;
      }
      case Caso::PaginaSbagliataUnaVolta:
        site.faults = Fault([](F& f) {
          f.wrongOnceFor = 162;
          f.wrongOnceYear = 2026;
        });
        break;
      case Caso::AltriPremiSempre: {
        site.faults = Fault([](F& f) {
          f.wrongOnceFor = 162;
          f.wrongOnceYear = 2026;
          f.wrongOncePrizes = true;
          f.wrongAlways = true;
        });
        break;
      }
      case Caso::AltriNumeriSempre:
        site.faults = Fault([](F& f) {
          f.wrongOnceFor = 160;
          f.wrongOnceYear = 2026;
          f.wrongAlways = true;
        });
        break;
    }
    const qsizetype asked = site.Requests().size();
    const qsizetype askedUncached = site.UncachedRequests().size();
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(c.row)) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    // Draw 63's page is never asked for; the last six stored draws' pages
    // are read again, and the newest's asked for again while it shows other
    // values than the archive holds.
    const QStringList requests = site.Requests().mid(asked);
    EXPECT_FALSE(requests.contains(path63));
    const QString path162 = QStringLiteral("/estrazioni/") + SlugOf(Draw(total - 1));
    EXPECT_EQ(requests.count(path162), c.asked162);
    EXPECT_EQ(site.UncachedRequests().mid(askedUncached).count(path162), c.asked162 - 1);
    for (int i = total - 6; i < total - 1; ++i)
      EXPECT_EQ(requests.count(QStringLiteral("/estrazioni/") + SlugOf(Draw(i))),
                c.caso == Caso::AltriNumeriSempre && i == total - 3 ? 2 : 1)
          << i;
    if (c.caso == Caso::Ricetta)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_copia_di_riferimento.png"));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
    EXPECT_FALSE(QFileInfo::exists(mArchiveRebuild::TemporaryFile(archive)));
  }
  site.ClearReplies();
  site.faults = {};
}

// A rebuild killed before its end left its file (and a journal) beside the
// archive: the next update removes them before anything else, and goes on.
TEST_F(DownloadWindow, TheUpdateRemovesALeftoverRebuild) {
  QTemporaryDir dir;
  const QString archive = DataFolder(dir.path() + u'/', synctest::ReferenceArchive(), synctest::ReferenceArchive());
  const QString leftover = mArchiveRebuild::TemporaryFile(archive);
  for (const QString& f : {leftover, leftover + QStringLiteral("-journal")}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  Open(archive);
  RunUpdate(60000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_FALSE(QFileInfo::exists(leftover));
  EXPECT_FALSE(QFileInfo::exists(leftover + QStringLiteral("-journal")));
  EXPECT_TRUE(QFileInfo::exists(archive));
}

namespace {

// The values of a history draw as stored in the archive file, read on a
// connection of the test's own: whether the archive holds the draw with
// those values (none: it does not hold it).
std::optional<bool> StoredRight(const QString& archive, const mHistory::Draw& draw) {
  DbSQLite db(archive);
  if (!db.ConnectForWorker(true)) return std::nullopt;
  const qint64 anno = draw.detail.value(QStringLiteral("anno")).toLongLong();
  const qint64 concorso = draw.detail.value(QStringLiteral("concorso")).toLongLong();
  const auto stored = mArchiveRebuild::InArchivio(db, anno, concorso);
  if (!stored) return std::nullopt;
  QString why;
  const auto right = mDrawStoring::ReadDetail(draw.detail, mDrawStoring::Amounts::InEuro, &why);
  return right && mDrawStoring::TuttiUguali(*stored, *right);
}

// The number of draws the archive file holds.
int DrawsIn(const QString& archive) {
  DbSQLite db(archive);
  if (!db.ConnectForWorker(true)) return -1;
  const auto rs = db.SQLSelect(QStringLiteral("select count(*) from ES01_ESTRAZIONI;"));
  return rs ? int(rs->Field(0, 0).IntegerValue()) : -1;
}

}  // namespace

// New draws past the reference copy (the copy ends at 142/2026, the archive
// at 157/2026), draw 160's page wrong at some requests (every number one
// higher): wrong at the first, at the second only, or at every other one. A
// new draw is stored only when two replies in a row read alike, each asked
// for past any cache once the one before was read, up to four requests; so
// draw 160 is stored right, never wrong even for a moment (each draw is
// looked at in the archive as it is stored), and the update ends equal to a
// fresh build. Four replies never alike two in a row leave it unstored, in
// a row that names it and both readings, and nothing after it; the next
// update, on the site right again, ends equal.
TEST_F(DownloadWindow, ANewDrawIsStoredOnlyOnTwoRepliesAlike) {
  const int d160 = total - 3;
  const mHistory::Draw& draw = Draw(d160);
  const QString path = QStringLiteral("/estrazioni/") + SlugOf(draw);
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const QString what = QStringLiteral("n.160 - Anno 2026 - Data ") + SlugOf(draw);
  using F = ResultsSite::Faults;
  enum class Quando { Prima, Seconda, UnaSiUnaNo };
  const struct {
    const char* name;
    Quando quando;
    int requests;  // of 160's page
  } cases[] = {
      {"wrong at its first request", Quando::Prima, 3},
      {"right, wrong at its second request, then right", Quando::Seconda, 4},
      {"wrong at every other request", Quando::UnaSiUnaNo, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = {};
    QTemporaryDir dir;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(5), synctest::ArchiveWithout(20));
    switch (c.quando) {
      case Quando::Prima:
      case Quando::Seconda:
        site.faults = Fault([&](F& f) {
          f.wrongOnceFor = 160;
          f.wrongOnceYear = 2026;
          f.wrongOnceRequest = c.quando == Quando::Prima ? 1 : 2;
        });
        break;
      case Quando::UnaSiUnaNo: {
        site.faults.wrongOnceFor = 160;  // (only for WrongOncePage: the replies are the test's)
        site.faults.wrongOnceYear = 2026;
        const QByteArray wrong = site.WrongOncePage(SlugOf(draw));
        site.faults = {};
        auto asked = std::make_shared<int>(0);
        site.onRequest = [this, path, wrong, asked](const QString& p) {
          if (p != path) return;
          if (++*asked % 2 == 1) site.SetReply(path, {200, wrong});
          else site.ClearReplies();
        };
        break;
      }
    }
    const qsizetype asked = site.Requests().size();
    Open(archive);
    // Nothing wrong is stored at any moment: each draw as it is stored.
    QStringList storedWrong;
    QObject::connect(w->sync, &SyncChain::EstrazioneSalvata, w, [&](qint64, qint64 concorso) {
      const int index = total - 1 - int(162 - concorso);
      if (StoredRight(archive, Draw(index)) != std::optional<bool>(true)) storedWrong << QString::number(concorso);
    });
    RunUpdate(120000);
    ExpectIdle();
    site.onRequest = nullptr;
    const QStringList log = w->LogMessages();
    EXPECT_EQ(storedWrong, QStringList()) << log.join(u'\n').toStdString();
    EXPECT_EQ(site.Requests().mid(asked).count(path), c.requests);
    EXPECT_TRUE(log.contains(QStringLiteral("Chiedo ancora la pagina dell'estrazione ") + what +
                             QStringLiteral(": le ultime due risposte del sito sono diverse")))
        << log.join(u'\n').toStdString();
    if (c.quando != Quando::UnaSiUnaNo) {
      EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
      w->close();
      ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
      continue;
    }
    const QString wrongNumbers = NumbersOf(draw, true), rightNumbers = NumbersOf(draw);
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({QStringLiteral("Estrazione 160/2026 non salvata: il sito ha dato 4 risposte per "
                                          "l'estrazione 160/2026, mai due uguali una dopo l'altra (prima i numeri %1, "
                                          "poi %2, poi %1, poi %2).")
                               .arg(wrongNumbers, rightNumbers),
                           "Estrazioni dalla 161/2026 alla 162/2026 non salvate: vengono dopo l'estrazione 160/2026, "
                           "non salvata.",
                           Interrotto(2, 158)}))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(StoredRight(archive, draw).has_value()) << "160 was stored";
    EXPECT_EQ(StoredRight(archive, Draw(d160 - 1)), std::optional<bool>(true)) << "159, before it, was not stored";
    guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_pagine_sempre_diverse.png"));
    RightAgainCatchesUp(archive, fresh, 120000);
  }
  site.ClearReplies();
  site.faults = {};
}

// A stored draw put right keeps every draw after it as it was stored, and
// nothing is read again from the site for them:
// - draw 160, which the site published wrong and corrected later, stored by
//   an earlier update as it was first published, and not the newest: the
//   next update reads it again (one of the last six stored draws), and puts
//   it right;
// - draw 152 stored with the numbers of 160 by an earlier update, 153 to 157
//   right, the reference copy ending at 142/2026; its page, read again, puts
//   it right, while draw 154's page is wrong once at that moment;
// - draw 145, older than the last six stored, stored the same way: draw
//   160's page shows its numbers, so its page is read and puts it right;
// - a draw of the reference copy's (140/2026) with other winners in the
//   archive, put back to the copy's values, draw 155's page wrong once;
// - the same put back with the site unreachable (the copy ending at
//   170/2025, a prize of 70/2025 changed): no draw is lost.
// Each update ends equal to a fresh build, every table and statistic, and
// the archive never holds fewer draws than it did.
TEST_F(DownloadWindow, AStoredDrawIsPutRightAndTheLaterOnesKept) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto index = [this](int concorso) { return total - 1 - (162 - concorso); };  // (draws of 2026)
  auto name = [this](int i) {
    return mDrawStoring::DrawName(Draw(i).detail.value(QStringLiteral("concorso")).toLongLong(),
                                  Draw(i).detail.value(QStringLiteral("anno")).toLongLong());
  };
  using F = ResultsSite::Faults;
  auto wrongOnce = [](int concorso) {
    return Fault([=](F& f) {
      f.wrongOnceFor = concorso;
      f.wrongOnceYear = 2026;
    });
  };
  auto confirmed = [&](int concorso) {
    return QStringLiteral("Estrazione %1/2026 in archivio confermata dalla sua pagina: il sito l'ha data prima con i "
                          "numeri %2, poi due volte come l'archivio la ha.")
        .arg(concorso)
        .arg(NumbersOf(Draw(index(concorso)), true));
  };
  enum class Caso { CorrettaDalSito, Riparazione, RiparazioneVecchia, Riferimento, RiferimentoSenzaSito };
  const struct {
    const char* name;
    Caso caso;
  } cases[] = {
      {"a draw the site corrected after it was stored", Caso::CorrettaDalSito},
      {"a draw stored wrong, a later draw's page wrong once", Caso::Riparazione},
      {"a draw stored wrong before the last six, whose values a new page shows", Caso::RiparazioneVecchia},
      {"a draw put back to the reference copy, a later draw's page wrong once", Caso::Riferimento},
      {"a put back with the site unreachable", Caso::RiferimentoSenzaSito},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = {};
    QTemporaryDir dir;
    QString archive, expected = fresh;
    QStringList rows;
    switch (c.caso) {
      case Caso::CorrettaDalSito: {
        // The earlier update, while the site showed 160 wrong at every request.
        archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(5), synctest::ArchiveWithout(20));
        site.faults = Fault([](F& f) {
          f.wrongOnceFor = 160;
          f.wrongOnceYear = 2026;
          f.wrongAlways = true;
        });
        Open(archive);
        RunUpdate(120000);
        EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
        EXPECT_EQ(StoredRight(archive, Draw(index(160))), std::optional<bool>(false));
        w->close();
        ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
        site.faults = {};
        rows << QStringLiteral("Chiedo di nuovo la pagina dell'estrazione n.160 - Anno 2026 - Data %1, già in "
                               "archivio, per conferma")
                    .arg(SlugOf(Draw(index(160))))
             << QStringLiteral("Estrazione 160/2026 in archivio corretta: la sua pagina mostra i numeri %1 (in "
                               "archivio: %2). Le 2 estrazioni successive, dalla 161/2026 alla 162/2026, restano "
                               "come erano.")
                    .arg(NumbersOf(Draw(index(160))), NumbersOf(Draw(index(160)), true))
             << QStringLiteral("Fine aggiornamento.");
        break;
      }
      case Caso::Riparazione:
      case Caso::RiparazioneVecchia: {
        const int wrong = c.caso == Caso::Riparazione ? 152 : 145;
        archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(20), synctest::ArchiveWithout(20));
        for (int i = index(143); i <= index(157); ++i)
          StoreAsAnUpdateDid(archive, Draw(i), [&](mDrawStoring::DetailDictionary& v) {
            if (i != index(wrong)) return;
            for (const char* key : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"})
              v.insert(QLatin1String(key), Draw(index(160)).detail.value(QLatin1String(key)));
          });
        if (c.caso == Caso::RiparazioneVecchia)
          rows << QStringLiteral("Rileggo la pagina dell'estrazione n.145 - Anno 2026 - Data %1, già in archivio")
                      .arg(SlugOf(Draw(index(145))));
        rows << QStringLiteral("Estrazione %1/2026 in archivio corretta: la sua pagina mostra i numeri %2 (in "
                               "archivio: %3). Le %4 estrazioni successive, dalla %5/2026 alla 157/2026, restano "
                               "come erano.")
                    .arg(wrong)
                    .arg(NumbersOf(Draw(index(wrong))), NumbersOf(Draw(index(160))))
                    .arg(157 - wrong)
                    .arg(wrong + 1);
        if (c.caso == Caso::Riparazione) {
          site.faults = wrongOnce(154);
          rows << confirmed(154);
        }
        rows << QStringLiteral("Fine aggiornamento.");
        break;
      }
      case Caso::Riferimento:
      case Caso::RiferimentoSenzaSito: {
        const bool offline = c.caso == Caso::RiferimentoSenzaSito;
        // The copy 20 draws behind the site (100 with the site unreachable),
        // the archive 5 (100) behind it.
        const int copyBehind = offline ? 200 : 20, archiveBehind = offline ? 100 : 5;
        archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(archiveBehind),
                             synctest::ArchiveWithout(copyBehind));
        const int copyLast = total - 1 - copyBehind, archiveLast = total - 1 - archiveBehind;
        // (70/2025, 100 draws before the copy's last; 140/2026.)
        const int changed = offline ? copyLast - 100 : index(140);
        {
          DbSQLite db(archive);
          ASSERT_TRUE(db.Connect());
          db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set ES02_NUMWIN_3 = ES02_NUMWIN_3 + 7 "
                                       "where ES02_ANNO = ? and ES02_CONCORSO = ?;"),
                        {Draw(changed).detail.value(QStringLiteral("anno")).toLongLong(),
                         Draw(changed).detail.value(QStringLiteral("concorso")).toLongLong()});
          ASSERT_FALSE(db.Error);
        }
        // Said from what to what: the archive's winners, then the copy's.
        const qint64 winners3 = Draw(changed).detail.value(QStringLiteral("vincitori_3")).toLongLong();
        rows << QStringLiteral("Estrazione %1 in archivio diversa da quella della copia di riferimento del programma, "
                               "che ha i vincitori dei 3 punti %6 (in archivio: %7): l'archivio è stato riportato ai "
                               "valori della copia di riferimento fino alla sua ultima estrazione, la %2; le %3 "
                               "estrazioni successive, dalla %4 alla %5, restano come erano.")
                    .arg(name(changed), name(copyLast))
                    .arg(archiveLast - copyLast)
                    .arg(name(copyLast + 1), name(archiveLast), Conteggio(winners3), Conteggio(winners3 + 7));
        if (offline) {
          // Nothing answers at the sites' address.
          QTcpServer closed;
          ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
          const QByteArray nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()).toUtf8();
          closed.close();
          qputenv("QUINTORA_RESULTS_URL", nowhere);
          qputenv("QUINTORA_SITE_URL", nowhere);
          rows << QStringLiteral("Aggiornamento interrotto.");
          expected = synctest::DumpFile(synctest::ArchiveWithout(100), kNoOperators);
        } else {
          site.faults = wrongOnce(155);
          rows << confirmed(155) << QStringLiteral("Fine aggiornamento.");
        }
        break;
      }
    }
    const int before = DrawsIn(archive);
    Open(archive);
    // No draw is taken out at any moment.
    int fewest = before;
    QObject::connect(w->sync, &SyncChain::ArchivioRicostruito, w,
                     [&] { fewest = std::min(fewest, DrawsIn(archive)); });
    RunUpdate(120000);
    ExpectIdle();
    qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
    qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, rows));
    EXPECT_EQ(log.last(), rows.last()) << log.join(u'\n').toStdString();
    // A draw put right is not then said confirmed as it was.
    for (const char* put : {"160/2026 in archivio confermata", "152/2026 in archivio confermata",
                            "145/2026 in archivio confermata"})
      EXPECT_EQ(log.filter(QString::fromUtf8(put)), QStringList()) << log.join(u'\n').toStdString();
    EXPECT_EQ(fewest, before);
    if (c.caso == Caso::Riparazione) {
      GrabAtRow(int(log.indexOf(rows.first())), "wSync_estrazione_corretta.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), expected);
    EXPECT_FALSE(QFileInfo::exists(mArchiveRebuild::TemporaryFile(archive)));
  }
  site.ClearReplies();
  site.faults = {};
}

// A reference copy beside the archive that cannot be read (a file of
// something else under its name) cannot vouch for its draws: the update
// says so, naming it, before any draw's page is read, and changes nothing;
// with the copy whole again the next update goes on.
TEST_F(DownloadWindow, ADamagedReferenceCopyIsSaidAndChangesNothing) {
  QTemporaryDir dir;
  const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(3), synctest::ReferenceArchive());
  const QString copy = dir.filePath(QStringLiteral("Quintora_ini.s3db"));
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("Questo non è un archivio.\n").repeated(400));
  }
  const QString before = synctest::DumpFile(archive, kNoOperators);
  Open(archive);
  RunUpdate(60000);
  ExpectIdle();
  const QStringList log = w->LogMessages();
  ASSERT_GE(log.size(), 2);
  // The file named once, the reason a sentence of its own.
  EXPECT_TRUE(log.at(log.size() - 2).startsWith(QStringLiteral("Copia di riferimento del programma non letta. Il file ")))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(log.at(log.size() - 2).count(QDir::toNativeSeparators(copy)), 1) << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.at(log.size() - 2).endsWith(QStringLiteral("il programma la copia di nuovo dai suoi file al "
                                                             "prossimo avvio.")))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(log.last(), QStringLiteral("Aggiornamento interrotto."));
  EXPECT_EQ(log.filter(QStringLiteral("Leggo")), QStringList());
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_copia_illeggibile.png"));
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  // The copy whole again, as the next start puts it: the update goes on.
  QFile::remove(copy);
  ASSERT_TRUE(QFile::copy(synctest::ReferenceArchive(), copy));
  Open(archive);
  RightAgainCatchesUp(archive, synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators), 60000);
}

// A request that fails quickly in a way that may pass (an error status of
// the page or of its year page, a cache's passing error, a connection closed
// with no reply) is asked again after a pause that grows, up to three times,
// beside the replies that confirm the page: the newest draw's page failing
// once costs a second, a page failing three times and then right is
// confirmed like any other, and every draw is stored, equal to a fresh
// build. The same page failing at every request stores nothing:
// one row names that draw and the reason, and no row names a draw whose page
// was never asked for. A site that cannot be reached at all is not asked
// again: the player offline waits no longer.
TEST_F(DownloadWindow, APageThatFailsIsAskedAgainAndEveryRowNamesItsTrueDraw) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(20), kNoOperators);
  auto page = [this](int concorso) {
    return QStringLiteral("Pagina dell'estrazione n.%1 - Anno 2026 - Data %2")
        .arg(concorso)
        .arg(SlugOf(Draw(total - 1 - (162 - concorso))));
  };
  auto path = [this](int concorso) {
    return QStringLiteral("/estrazioni/") + SlugOf(Draw(total - 1 - (162 - concorso)));
  };
  const QString newestNotHad =
      QStringLiteral("Pagina dell'ultima estrazione pubblicata (n.162 - Anno 2026 - Data %1) non scaricata: HTTP 500 "
                     "(errore interno del server), a ognuna delle 4 richieste. Senza di essa nessuna delle 20 nuove "
                     "estrazioni si può verificare, e nessuna è stata salvata: riprovare più tardi.")
          .arg(SlugOf(Draw(total - 1)));
  // The same row for another reason.
  auto newestNotHadBecause = [&newestNotHad](const QString& why) {
    return QString(newestNotHad)
        .replace(QStringLiteral("HTTP 500 (errore interno del server), a ognuna delle 4 richieste"), why);
  };
  const struct {
    const char* name;
    QString path;
    int times;  // the first requests that fail (0: every one)
    int status;       // 0: the connection closed with no reply; -1: a page over the size cap
    bool realPause;   // the program's own pause, not the tests' short one
    QStringList rows;  // rows of the update, in this order
    bool stored;       // every draw stored, else none
    int asked;         // the requests of the path
    QByteArray retryAfter = {};  // the wait the failures ask for (Retry-After)
    int pauseAtLeastMs = 0;      // between the first failure and the request after it
  } cases[] = {
      {"the newest draw's page 500 once", path(162), 1, 500, true,
       {page(162) + " non scaricata: HTTP 500 (errore interno del server); la chiedo di nuovo fra 1 s.",
        "Fine aggiornamento."},
       true, 3},
      {"the newest draw's page 503 twice", path(162), 2, 503, false,
       AskedAgain(page(162) + " non scaricata", "HTTP 503 (servizio non disponibile)", "la chiedo", 2)
           << "Fine aggiornamento.",
       true, 4},
      // A 429 without a wait: every request waits a second, the page's too.
      {"draw 150's page 429 once", path(150), 1, 429, false,
       {"Il sito risponde che le richieste sono troppe (HTTP 429) senza dire quanto attendere: non invio altre "
        "richieste per 1 s, poi le invio distanziate, al ritmo che il sito accetta.",
        page(150) + " non scaricata: HTTP 429 (troppe richieste); la chiedo di nuovo fra 1 s.", "Fine aggiornamento."},
       true, 3, {}, 900},
      // A busy site that recovers within a page's requests: the requests
      // asked again use up none of the replies that confirm the page.
      {"draw 152's page 500 three times", path(152), 3, 500, false,
       AskedAgain(page(152) + " non scaricata", "HTTP 500 (errore interno del server)") << "Fine aggiornamento.",
       true, 5},
      {"draw 152's page closed with no reply three times", path(152), 3, 0, false,
       AskedAgain(page(152) + " non scaricata", "nessuna risposta dal server") << "Fine aggiornamento.", true, 5},
      {"the newest draw's page 503 three times", path(162), 3, 503, false,
       AskedAgain(page(162) + " non scaricata", "HTTP 503 (servizio non disponibile)") << "Fine aggiornamento.", true,
       5},
      {"the stored draw 140's page 500 three times", path(140), 3, 500, false,
       AskedAgain(page(140) + " non scaricata", "HTTP 500 (errore interno del server)") << "Fine aggiornamento.",
       true, 4},
      {"draw 150's page 408 once", path(150), 1, 408, false,
       AskedAgain(page(150) + " non scaricata", "HTTP 408 (il server non ha atteso la richiesta)", "la chiedo", 1)
           << "Fine aggiornamento.",
       true, 3},
      {"draw 150's page 504 once", path(150), 1, 504, false,
       AskedAgain(page(150) + " non scaricata", "HTTP 504 (nessuna risposta in tempo a un server intermedio)",
                  "la chiedo", 1)
           << "Fine aggiornamento.",
       true, 3},
      // The wait the site asks for is kept, whatever the program's pause,
      // and from the first 429 on every request waits its turn.
      {"draw 150's page 429 once, asking for 1 s", path(150), 1, 429, false,
       {"Il sito risponde che le richieste sono troppe (HTTP 429) e chiede di attendere 1 s: fino ad allora non invio "
        "altre richieste, poi le invio distanziate, al ritmo che il sito accetta.",
        page(150) + " non scaricata: HTTP 429 (troppe richieste); il sito chiede di attendere 1 s: fino ad allora "
                    "non invio altre richieste, e la chiedo di nuovo fra 1 s.",
        "Fine aggiornamento."},
       true, 3, "1", 900},
      {"the year page 503 once, asking for 1 s", QStringLiteral("/estrazioni/2026"), 1, 503, false,
       {"Pagina delle estrazioni del 2026 non scaricata: HTTP 503 (servizio non disponibile); il sito chiede di "
        "attendere 1 s: fino ad allora non invio altre richieste, e la chiedo di nuovo fra 1 s.",
        "Fine aggiornamento."},
       true, 2, "1", 900},
      {"the year page 502 once", QStringLiteral("/estrazioni/2026"), 1, 502, false,
       AskedAgain("Pagina delle estrazioni del 2026 non scaricata", "HTTP 502 (risposta non valida da un server intermedio)", "la chiedo", 1)
           << "Fine aggiornamento.",
       true, 2},
      {"the newest draw's page 500 at every request", path(162), 0, 500, false,
       AskedAgain(page(162) + " non scaricata", "HTTP 500 (errore interno del server)")
           << newestNotHad << "Aggiornamento interrotto.",
       false, 4},
      // A wait longer than two minutes is not waited for: the request fails,
      // and the row of the first 429 says what the site asked.
      {"the newest draw's page 429, asking for 5 minutes", path(162), 0, 429, false,
       {"Il sito risponde che le richieste sono troppe (HTTP 429) e chiede di attendere 300 s, oltre i 120 s che "
        "attendo al massimo: non invio altre richieste per 1 s, poi le invio distanziate, al ritmo che il sito accetta.",
        newestNotHadBecause(QStringLiteral("HTTP 429 (troppe richieste); il sito chiede di attendere 300 s, oltre i 120 s "
                                           "che attendo al massimo")),
        "Aggiornamento interrotto."},
       false, 1, "300"},
      {"the newest draw's page 503, asking for 10 minutes", path(162), 0, 503, false,
       {newestNotHadBecause(QStringLiteral("HTTP 503 (servizio non disponibile); il sito chiede di attendere 600 s, "
                                           "oltre i 120 s che attendo al massimo")),
        "Aggiornamento interrotto."},
       false, 1, "600"},
      // A status that would only come again is not asked again, and said once.
      {"the newest draw's page 404", path(162), 0, 404, false,
       {newestNotHadBecause(QStringLiteral("HTTP 404 (pagina non trovata)")),
        "Aggiornamento interrotto."},
       false, 1},
      {"the newest draw's page 403", path(162), 0, 403, false,
       {newestNotHadBecause(QStringLiteral("HTTP 403 (accesso negato)")),
        "Aggiornamento interrotto."},
       false, 1},
      {"the stored draw 140's page 400", path(140), 0, 400, false,
       {page(140) + " non scaricata: HTTP 400 (richiesta non valida). L'estrazione in archivio resta com'è.",
        "Fine aggiornamento."},
       true, 1},
      // (A page over the size cap would only be as large again: asked once.)
      {"the newest draw's page of 100 MB", path(162), 0, -1, false,
       {newestNotHadBecause(QStringLiteral("pagina troppo grande (oltre 4 MB)")),
        "Aggiornamento interrotto."},
       false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = Fault([&](auto& f) {
      if (c.status < 0) {
        f.hugePath = c.path;
        f.hugeBytes = 100ll * 1024 * 1024;
        return;
      }
      f.errorPath = c.path;
      f.errorTimes = c.times;
      f.errorStatus = c.status;
      f.errorRetryAfter = c.retryAfter;
    });
    QElapsedTimer clock;
    clock.start();
    QVector<qint64> askedAt;  // when the requests of the path came
    site.onRequest = [&](const QString& p) {
      if (p == c.path) askedAt << clock.elapsed();
    };
    QTemporaryDir dir;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(20), synctest::ArchiveWithout(20));
    const qsizetype asked = site.Requests().size();
    Open(archive);
    if (c.realPause) w->sync->iPausaRiprovaMs = mConferma::Conferma::kPausaMs;
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, c.rows)) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), c.rows.last());
    const QStringList requests = site.Requests().mid(asked);
    EXPECT_EQ(requests.count(c.path), c.asked);
    site.onRequest = nullptr;
    // (Measured loosely: only the site's wait makes the pause that long.)
    if (c.pauseAtLeastMs > 0) {
      ASSERT_GE(askedAt.size(), 2);
      EXPECT_GE(askedAt.at(1) - askedAt.at(0), c.pauseAtLeastMs);
    }
    // A page not asked again is said once (and the first 429, in a row of its own).
    if (c.asked == 1 && c.status > 0)
      EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^(?!Il sito risponde).*HTTP %1").arg(c.status))).size(), 1)
          << log.join(u'\n').toStdString();
    if (!c.stored) {
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_ultima_non_scaricata.png"));
      // No row names a draw whose page was never asked for, and none is said twice.
      for (int concorso = 143; concorso < 162; ++concorso) {
        if (requests.contains(path(concorso))) continue;
        const QString number = QStringLiteral("n.%1 ").arg(concorso), name = QStringLiteral("%1/2026").arg(concorso);
        for (const QString& row : log)
          EXPECT_FALSE(row.contains(number) || row.contains(name)) << row.toStdString();
      }
      EXPECT_EQ(log.filter(QStringLiteral("n.162 ")).filter(QStringLiteral("salvat")).size(), 1)
          << log.join(u'\n').toStdString();
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), c.stored ? fresh : before);
  }
  site.faults = {};

  // "Ferma aggiornamento" during the pause before a page is asked again
  // ends the update at once; so it does during a wait the site asked for,
  // while the next page's request waits for it too (nothing goes meanwhile).
  for (const bool siteWait : {false, true}) {
    SCOPED_TRACE(siteWait ? "a wait the site asked for" : "the program's pause");
    site.faults = Fault([&](auto& f) {
      f.errorPath = path(162);
      f.errorStatus = 503;
      if (siteWait) f.errorRetryAfter = "100";
    });
    const QString archive = synctest::Copy(synctest::ArchiveWithout(20), QStringLiteral("ferma_in_pausa.s3db"));
    Open(archive);
    w->sync->iPausaRiprovaMs = siteWait ? kPausaProva : 60000;
    const QString said = siteWait ? QStringLiteral("; il sito chiede di attendere 100 s: fino ad allora non invio altre "
                                                   "richieste, e la chiedo di nuovo fra 100 s.")
                                  : QStringLiteral("; la chiedo di nuovo fra 60 s.");
    w->cmdSync->Push();
    ASSERT_TRUE(guitest::WaitUntil([&] { return !w->LogMessages().filter(said).isEmpty(); }, 60000))
        << w->LogMessages().join(u'\n').toStdString();
    if (siteWait) {
      const qsizetype sent = site.Requests().size();
      guitest::WaitUntil([] { return false; }, 500);
      EXPECT_EQ(site.Requests().size(), sent);
      EXPECT_TRUE(w->sync->tmrSync5_Dett->isActive());  // the next page's request waits its turn
      EXPECT_FALSE(w->sync->cHttpDett->InCorso());
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_attesa_chiesta_dal_sito.png"));
    }
    w->cmdFerma->Push();
    EXPECT_FALSE(w->AggiornamentoInCorso());
    EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Aggiornamento fermato dall'utente."));
    ExpectIdle();
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
    site.faults = {};
  }

  // Nothing listens at the sites' address: each page is asked for once, and
  // the update ends saying what to check.
  quint16 closed = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closed = probe.serverPort();
  }
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed);
  qputenv("QUINTORA_RESULTS_URL", nowhere.toUtf8());
  qputenv("QUINTORA_SITE_URL", nowhere.toUtf8());
  const QString archive = synctest::Copy(synctest::ArchiveWithout(20), QStringLiteral("fuori_linea.s3db"));
  Open(archive);
  w->sync->iPausaRiprovaMs = mConferma::Conferma::kPausaMs;
  RunUpdate(60000);
  const QStringList log = w->LogMessages();
  EXPECT_EQ(log, QStringList({"Inizio Aggiornamento...", "Aggiorno dati programma - INI...",
                              "Dati del programma non scaricati (connessione rifiutata): operatori non aggiornati.",
                              "Aggiorno dati programma - END.",
                              "Pagina delle estrazioni del 2026 non scaricata: connessione rifiutata.",
                              "Il sito dei risultati non si raggiunge (connessione rifiutata): controllare la "
                              "connessione a Internet; se funziona, il sito può essere fuori servizio per un po': "
                              "riprovare più tardi.",
                              "Aggiornamento interrotto."}))
      << log.join(u'\n').toStdString();
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
}

// A site that answers 429 beyond 5 requests a second (those it refused
// counted too), with "Retry-After: 1" and without it; one that refuses every
// request for 3 s of every 10 s from the first draw's page asked for, and
// the same 8 s of every 20 s on a site of 5 a second (40 draws); and one
// that allows 10 requests in any 5 s (20 draws). The first 429 is said in
// one row; a limit of the site's, once found, in one row that says how far
// apart the requests go ("0,21 s" for 5 a second); a window of refusals in
// one row that says the pace does not change. Every later request of the
// update waits its turn and the site's wait (a second when it says none),
// the pace finding the site's rate with a few refusals, and the draws are
// caught up in one press, equal to a fresh build. Each refused page is asked
// again when its row says (the time the row names, to the tenth of a second
// above it), never later, however many wait. (The program's own pauses:
// about a minute each against 5 a second, some seconds against the bursts,
// half a minute against the 5 s.)
TEST_F(DownloadWindow, ASiteThatLimitsItsRequestsIsCaughtUpInOnePress) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const struct {
    const char* name;
    int retryAfter;  // below 0: none
    QString first;   // the row of the first refusal
    QString wait;    // what a refusal's row says of the wait
    int burstMs = 0, burstPeriodMs = 0;  // refusing every request so long of every so long
    int perWindow = 5, windowMs = 1000;  // the limit: so many requests in any so many ms (0: none)
    int missing = 100;                   // the draws to catch up
    QString pace;                        // how far apart the row of the site's limit says the requests go
  } cases[] = {
      {"with Retry-After: 1", 1,
       QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) e chiede di attendere 1 s: fino ad "
                      "allora non invio altre richieste, poi le invio distanziate, al ritmo che il sito accetta."),
       QStringLiteral("HTTP 429 (troppe richieste); il sito chiede di attendere 1 s: fino ad allora non invio altre "
                      "richieste, e "),
       0, 0, 5, 1000, 100, QStringLiteral("0,21 s")},
      {"without Retry-After", -1,
       QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) senza dire quanto attendere: non invio "
                      "altre richieste per 1 s, poi le invio distanziate, al ritmo che il sito accetta."),
       QStringLiteral("HTTP 429 (troppe richieste); "), 0, 0, 5, 1000, 100, QStringLiteral("0,21 s")},
      {"refusing every request 3 s of every 10 s", -1,
       QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) senza dire quanto attendere: non invio "
                      "altre richieste per 1 s, poi le invio distanziate, al ritmo che il sito accetta."),
       QStringLiteral("HTTP 429 (troppe richieste); "), 3000, 10000, 0},
      {"5 requests a second, refusing every request 8 s of every 20 s", -1,
       QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) senza dire quanto attendere: non invio "
                      "altre richieste per 1 s, poi le invio distanziate, al ritmo che il sito accetta."),
       QStringLiteral("HTTP 429 (troppe richieste); "), 8000, 20000, 5, 1000, 40, QStringLiteral("0,21 s")},
      // (Counting over a time the pace does not learn: long runs of
      // refusals, several pages asked again at once.)
      {"10 requests in any 5 s, without Retry-After", -1,
       QStringLiteral("Il sito risponde che le richieste sono troppe (HTTP 429) senza dire quanto attendere: non invio "
                      "altre richieste per 1 s, poi le invio distanziate, al ritmo che il sito accetta."),
       QStringLiteral("HTTP 429 (troppe richieste); "), 0, 0, 10, 5000, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.faults = {};
    site.faults.rateLimit = c.perWindow;
    site.faults.rateWindowMs = c.windowMs;
    site.faults.rateRetryAfter = c.retryAfter;
    site.faults.burstRefuseMs = c.burstMs;
    site.faults.burstPeriodMs = c.burstPeriodMs;
    site.faults.burstsFromFirstDetail = true;
    const int refusedBefore = site.Refused();
    const qsizetype asked = site.Requests().size();
    const QString archive = synctest::Copy(synctest::ArchiveWithout(c.missing), QStringLiteral("sito_limitato.s3db"));
    Open(archive);
    w->sync->iPausaRiprovaMs = mConferma::Conferma::kPausaMs;
    // A row that says a page is read is said as its request leaves, not while
    // it waits its turn: once the step that said it is over, no request for
    // that page waits its turn. (Checked in the program, not at the site: the
    // newest draw's page and the others are asked on two connections, whose
    // requests may reach the site in either order.)
    QStringList saidEarly;
    // When each row was said, and when each request reached the site.
    QElapsedTimer clock;
    clock.start();
    QVector<std::pair<qint64, QString>> rows, requests;
    site.onRequest = [&](const QString& path) { requests.push_back({clock.elapsed(), path}); };
    const QPointer<SyncChain> sync = w->sync;
    const QMetaObject::Connection said = QObject::connect(sync, &SyncChain::RigaLog, sync, [&, sync](const QString& row) {
      rows.push_back({clock.elapsed(), row});
      if (!row.startsWith(QLatin1String("Leggo ")) && !row.startsWith(QLatin1String("Rileggo ")) &&
          !row.startsWith(QLatin1String("Chiedo ")))
        return;
      const QString url = site.BaseUrl() + QStringLiteral("/estrazioni/") + row.section(QStringLiteral(" - Data "), 1).left(10);
      QMetaObject::invokeMethod(
          sync, [&, sync, url, row] {
            if (sync && sync->InAttesaDelTurno(url)) saidEarly << row;
          },
          Qt::QueuedConnection);
    });
    // (The bursts begin with the first draw's page asked for.)
    site.RestartBursts();
    w->cmdSync->Push();
    // The window as the spacing begins: the rows of the refusals.
    if (guitest::WaitUntil([this] { return !w->LogMessages().filter(QStringLiteral("HTTP 429")).isEmpty(); }, 60000) &&
        c.retryAfter > 0)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_sito_che_limita_le_richieste.png"));
    ASSERT_TRUE(guitest::WaitUntil([this] { return !w->AggiornamentoInCorso(); }, 300000));
    QObject::disconnect(said);
    site.onRequest = nullptr;
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(c.first), 1) << log.join(u'\n').toStdString();
    // The site's own limit said once, with its pace; no other.
    const QString limited = QStringLiteral("Il sito limita il numero delle richieste: per questo l'aggiornamento va "
                                           "più piano, ora con una richiesta ogni ");
    if (c.pace.isEmpty()) EXPECT_TRUE(log.filter(limited).isEmpty()) << log.join(u'\n').toStdString();
    else EXPECT_EQ(log.filter(limited), QStringList(limited + c.pace + u'.')) << log.join(u'\n').toStdString();
    // A window of refusals, said once: it does not change the pace.
    const QStringList windows = log.filter(QStringLiteral("Il sito ha rifiutato ogni richiesta per "));
    if (c.burstMs > 0) EXPECT_EQ(windows.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_LE(windows.size(), 1) << log.join(u'\n').toStdString();
    for (const QString& row : windows)
      EXPECT_TRUE(row.endsWith(QLatin1String(", qualunque fosse il ritmo, poi ha ripreso ad accettarle: il ritmo delle "
                                             "richieste non cambia.")))
          << row.toStdString();
    EXPECT_TRUE(saidEarly.isEmpty()) << saidEarly.first().toStdString();
    // Each refusal said with its page, the site's wait (when it said one) and
    // when the page is asked again: then it is, not later.
    // (A draw's page, a year page or the program data: what is asked, then the wait.)
    const QRegularExpression retry(QStringLiteral("^(?:Pagina dell'(?:ultima )?estrazione.* - Data (\\d\\d-\\d\\d-\\d{4})\\)?"
                                                  "(?:, già letta,)? non scaricata(?: quando l'ho chiesta di nuovo per "
                                                  "conferma)?|Pagina delle estrazioni del (\\d{4}) non scaricata|(Dati) del "
                                                  "programma non scaricati): (.*)(?:la|li) chiedo (?:di nuovo|ancora) fra "
                                                  "(?:(\\d+)(?:,(\\d))? s|(\\d+) ms)\\.$"));
    int refusedRows = 0;
    for (const auto& [at, row] : rows) {
      if (!row.contains(QStringLiteral("HTTP 429")) || row.startsWith(QLatin1String("Il sito"))) continue;
      ++refusedRows;
      const QRegularExpressionMatch m = retry.match(row);
      EXPECT_TRUE(m.hasMatch()) << row.toStdString();
      if (!m.hasMatch()) continue;
      EXPECT_EQ(m.captured(4), c.wait) << row.toStdString();
      const qint64 pause =
          m.captured(5).toLongLong() * 1000 + m.captured(6).toLongLong() * 100 + m.captured(7).toLongLong();
      const QString path = !m.captured(3).isEmpty() ? QStringLiteral("/get-program-data/")
                                                    : QStringLiteral("/estrazioni/") + m.captured(1) + m.captured(2);
      const auto next = std::find_if(requests.cbegin(), requests.cend(),
                                     [&, at = at](const auto& r) { return r.first > at && r.second == path; });
      EXPECT_NE(next, requests.cend()) << row.toStdString();
      if (next == requests.cend()) continue;
      EXPECT_GE(next->first - at, pause - 100) << row.toStdString();
      if (next->first - at > pause + 1000) {
        // What went meanwhile, to tell why.
        QStringList meanwhile;
        for (const auto& r : rows)
          if (r.first >= at - 2000 && r.first <= next->first) meanwhile << QString::number(r.first - at) + u' ' + r.second;
        for (const auto& r : requests)
          if (r.first >= at - 2000 && r.first <= next->first) meanwhile << QString::number(r.first - at) + u' ' + r.second;
        ADD_FAILURE() << row.toStdString() << " asked again after " << next->first - at << " ms\n"
                      << meanwhile.join(u'\n').toStdString();
      }
    }
    // Never more than 4 s between two requests, however long the site refuses.
    for (qsizetype i = 1; i < requests.size(); ++i)
      EXPECT_LE(requests.at(i).first - requests.at(i - 1).first, RitmoRichieste::kIntervalloMassimoMs + 1000)
          << requests.at(i).second.toStdString();
    // The pace finds the site's rate: a few refusals, not one at every turn.
    const int refusals = site.Refused() - refusedBefore;
    EXPECT_EQ(refusedRows, refusals);
    EXPECT_LE(refusals, c.windowMs > 1000 || c.burstMs > 0 ? 30 : 12) << log.join(u'\n').toStdString();
    EXPECT_EQ(site.Requests().size() - asked, 3 + 6 + 2 * c.missing + refusals);
    EXPECT_GT(refusals, 0);
    if (c.retryAfter > 0)
      guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_sito_che_limita_le_richieste_fine.png"));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }
  site.faults = {};
}

// A page that does not show the SuperStar of a draw of its time (its cell
// empty, or 0) at every request: the new draw is not stored, a stored draw
// keeps every value it has, and the row says why; nothing is read as 0. With
// the site right again the next update catches up, equal to a fresh build.
TEST_F(DownloadWindow, ASuperStarThePageDoesNotShowIsNeverStored) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const QString before = synctest::DumpFile(synctest::ArchiveWithout(1), kNoOperators);
  const QString missing = QStringLiteral("La pagina non mostra ancora il numero SuperStar (si estrae dal 28/03/2006): un "
                                         "prossimo aggiornamento la rilegge.");
  const QString zero = QStringLiteral("Numero SuperStar non valido: \"0\" (il SuperStar si estrae dal 28/03/2006); un "
                                      "prossimo aggiornamento rilegge la pagina.");
  const struct {
    const char* name;
    int concorso;
    QString text;  // in the SuperStar's cell
    QString row;
    bool caughtUp;  // every other draw stored, the draw's own values kept
  } cases[] = {
      {"the new draw 162's cell empty", 162, QString(), QStringLiteral("Estrazione 162/2026 non salvata. ") + missing,
       false},
      {"the new draw 162's cell 0", 162, QStringLiteral("0"), QStringLiteral("Estrazione 162/2026 non salvata. ") + zero,
       false},
      {"the stored draw 161's cell empty", 161, QString(),
       QStringLiteral("Premi dell'estrazione 161/2026 non aggiornati. ") + missing, true},
      {"the stored draw 159's cell 0", 159, QStringLiteral("0"),
       QStringLiteral("Premi dell'estrazione 159/2026 non aggiornati. ") + zero, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = Fault([&](auto& f) {
      f.emptySuperStarFor = c.concorso;
      f.emptySuperStarYear = 2026;
      f.emptySuperStarText = c.text;
    });
    // The page as the site writes it.
    const QString shown = QString::fromUtf8(site.DetailPage(SlugOf(Draw(total - 1 - (162 - c.concorso)))));
    EXPECT_TRUE(shown.contains(QStringLiteral("<span class=\"superstar\" title=\"Numero SuperStar\">%1</span>").arg(c.text)))
        << shown.toStdString();
    // The reference copy lacks the last 5 draws, the archive the newest.
    QTemporaryDir dir;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(1), synctest::ArchiveWithout(5));
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(c.row)) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), c.caughtUp ? QStringLiteral("Fine aggiornamento.") : QStringLiteral("Aggiornamento interrotto."))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("corretta")).isEmpty()) << log.join(u'\n').toStdString();
    if (c.concorso == 161) guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_senza_superstar.png"));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), c.caughtUp ? fresh : before);
    if (!c.caughtUp) {
      Open(archive);
      RightAgainCatchesUp(archive, fresh, 60000);
    }
  }
  site.ClearReplies();
  site.faults = {};
}

// A new draw that the reference copy holds is stored from the copy, whatever
// its page does: not had at any request, over the size cap, or the newest
// draw's; a row says what the page did. The pages of the draws the copy
// lacks are still read and stored, and the update ends equal to a fresh
// build. Without the newest draw's page, which the copy lacks, the copy's
// draws are stored and none after them.
TEST_F(DownloadWindow, ANewDrawTheCopyHoldsIsStoredFromItWhateverItsPageDoes) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto path = [this](int concorso) {
    return QStringLiteral("/estrazioni/") + SlugOf(Draw(total - 1 - (162 - concorso)));
  };
  const QString taken = QStringLiteral("Estrazione %1/2026 presa dalla copia di riferimento del programma, che vale per "
                                       "le sue estrazioni: la sua pagina non è stata scaricata: %2.");
  const struct {
    const char* name;
    int concorso;
    bool huge;  // else 503 at every request
    int copyBehind;
    QString row;
    int stored = 20;  // the draws stored, the first ones (all: the update ends by itself)
  } cases[] = {
      {"152's page 503 at every request, the copy whole", 152, false, 0,
       taken.arg(152).arg("HTTP 503 (servizio non disponibile), a ognuna delle 4 richieste")},
      {"152's page 503 at every request, the copy 5 draws behind", 152, false, 5,
       taken.arg(152).arg("HTTP 503 (servizio non disponibile), a ognuna delle 4 richieste")},
      {"161's page over 4 MB", 161, true, 0, taken.arg(161).arg("pagina troppo grande (oltre 4 MB)")},
      {"the newest draw's page 503 at every request", 162, false, 0,
       taken.arg(162).arg("HTTP 503 (servizio non disponibile), a ognuna delle 4 richieste")},
      {"the newest draw's page 503 at every request, the copy 5 draws behind", 162, false, 5,
       QStringLiteral("Pagina dell'ultima estrazione pubblicata (n.162 - Anno 2026 - Data %1) non scaricata: HTTP 503 "
                      "(servizio non disponibile), a ognuna delle 4 richieste. Senza di essa nessuna delle 5 nuove "
                      "estrazioni che la copia di riferimento del programma non ha si può verificare, e nessuna è "
                      "stata salvata: riprovare più tardi.")
           .arg(SlugOf(Draw(total - 1))),
       15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = Fault([&](auto& f) {
      if (c.huge) {
        f.hugePath = path(c.concorso);
        f.hugeBytes = 8ll * 1024 * 1024;
        return;
      }
      f.errorPath = path(c.concorso);
      f.errorStatus = 503;
    });
    QTemporaryDir dir;
    const QString archive =
        DataFolder(dir.path() + u'/', synctest::ArchiveWithout(20),
                   c.copyBehind == 0 ? synctest::ReferenceArchive() : synctest::ArchiveWithout(c.copyBehind));
    const qsizetype asked = site.Requests().size();
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(c.row)) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), c.stored == 20 ? QStringLiteral("Fine aggiornamento.") : Interrotto(c.stored, 143))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), c.stored) << log.join(u'\n').toStdString();
    // Every new draw's page was asked for, the failed one too.
    const QStringList requests = site.Requests().mid(asked);
    for (int concorso = 143; concorso <= 162 && c.stored == 20; ++concorso)
      EXPECT_TRUE(requests.contains(path(concorso))) << concorso;
    if (c.concorso == 152 && c.copyBehind == 0) {
      GrabAtRow(int(log.indexOf(c.row)), "wSync_nuova_dalla_copia_senza_pagina.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
              c.stored == 20 ? fresh
                             : synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(20), total - 20 + c.stored,
                                                                     QStringLiteral("fino_alla_copia.s3db")),
                                                  kNoOperators));
  }
  site.ClearReplies();
  site.faults = {};
}

// From the press of "Aggiorna estrazioni" the update is running: "Ferma
// aggiornamento" is enabled and "Aggiorna estrazioni" not, while the product
// site has not answered yet; a site that keeps the window waiting is said in
// a row; "Ferma aggiornamento" ends the wait for the program data at once.
TEST_F(DownloadWindow, TheWindowSaysWhatItWaitsFor) {
  ResultsSite::Reply never;
  never.never = true;
  site.SetReply(QStringLiteral("/get-program-data/"), never);
  const QString archive = synctest::Copy(synctest::ArchiveWithout(1), QStringLiteral("in_attesa.s3db"));
  const QString before = synctest::DumpFile(archive, kNoOperators);
  Open(archive);
  w->sync->iAvvisoAttesaMs = 300;
  w->sync->iTimeOutDatiProgramma = 20;
  w->cmdSync->Push();
  EXPECT_TRUE(w->AggiornamentoInCorso());
  EXPECT_TRUE(w->cmdFerma->isEnabled());
  EXPECT_FALSE(w->cmdSync->isEnabled());
  const QString waiting =
      QStringLiteral("Nessuna risposta ancora dal sito per i dati del programma dopo 300 ms: attendo fino a 20 s in tutto.");
  ASSERT_TRUE(guitest::WaitUntil([this, &waiting] { return w->LogMessages().contains(waiting); }, 10000))
      << w->LogMessages().join(u'\n').toStdString();
  guitest::SaveArtifact(w, QStringLiteral("download"), QStringLiteral("wSync_in_attesa_del_sito.png"));
  w->cmdFerma->Push();
  EXPECT_FALSE(w->AggiornamentoInCorso());
  EXPECT_EQ(w->LogMessages(), QStringList({"Inizio Aggiornamento...", "Aggiorno dati programma - INI...", waiting,
                                           "Aggiorno dati programma - END.", "Aggiornamento fermato dall'utente."}));
  ExpectIdle();
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), before);
  site.ClearReplies();
}

// A page whose own values contradict each other (a prize of 0 beside its
// winners, winners 0 beside a prize, a total of 0 beside categories that show
// winners) stores and changes nothing: a new draw in the middle of a
// catch-up stops the writes there, a stored draw keeps its values, and the
// row names the values that disagree and that the next update reads the page
// again. On the site right again the next update ends equal to a fresh build.
TEST_F(DownloadWindow, APageThatContradictsItselfStoresAndChangesNothing) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto value = [this](int concorso, const char* key) {
    return Draw(total - 1 - (162 - concorso)).detail.value(QString::fromLatin1(key));
  };
  const QString again = QStringLiteral(" Un prossimo aggiornamento la rilegge.");
  const struct {
    const char* name;
    int concorso;
    const char* key;  // shown as 0
    int missing;      // the draws the archive lacks (the reference copy lacks 10)
    QString row;
    int stored;  // the new draws stored (all: the update ends by itself)
  } cases[] = {
      {"the new draw 157's prize of the 5 points 0 beside its winners, a catch-up of 10", 157, "quota_5", 10,
       QStringLiteral("Estrazione 157/2026 non salvata. La pagina si contraddice: la quota dei 5 punti è € 0,00 con %1 "
                      "vincitori.")
               .arg(value(157, "vincitori_5")) +
           again,
       4},
      {"the stored draw 159's winners of the 4 points 0 beside their prize", 159, "vincitori_4", 1,
       QStringLiteral("Premi dell'estrazione 159/2026 non aggiornati. La pagina si contraddice: i vincitori dei 4 punti "
                      "sono 0 con una quota di %1.")
               .arg(mDrawStoring::ImportoDetto(value(159, "quota_4").toDouble())) +
           again,
       1},
      {"the newest stored draw 161's total of winners 0", 161, "numerototalevincite", 1,
       QStringLiteral("Premi dell'estrazione 161/2026 non aggiornati. La pagina si contraddice: il numero totale dei "
                      "vincitori è 0, ma le categorie ne contano %1.")
               .arg(Conteggio(value(161, "numerototalevincite").toLongLong())) +
           again,
       1},
      {"the newest new draw 162's total won 0", 162, "importototalevincite", 1,
       QStringLiteral("Estrazione 162/2026 non salvata. La pagina si contraddice: l'importo totale delle vincite è "
                      "€ 0,00, ma le categorie contano %1 vincitori.")
               .arg(Conteggio(value(162, "numerototalevincite").toLongLong())) +
           again,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = Fault([&](auto& f) {
      f.zeroFor = c.concorso;
      f.zeroYear = 2026;
      f.zeroKey = QString::fromLatin1(c.key);
    });
    QTemporaryDir dir;
    const QString archive =
        DataFolder(dir.path() + u'/', synctest::ArchiveWithout(c.missing), synctest::ArchiveWithout(10));
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(log.contains(c.row)) << log.join(u'\n').toStdString();
    const bool caughtUp = c.stored == c.missing;
    EXPECT_EQ(log.last(), caughtUp ? QStringLiteral("Fine aggiornamento.") : Interrotto(c.stored, 163 - c.missing))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), c.stored) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("aggiornati come li mostra")).isEmpty()) << log.join(u'\n').toStdString();
    if (c.concorso == 157) {
      GrabAtRow(int(log.indexOf(c.row)), "wSync_pagina_contraddittoria.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    // The draws before the page are stored, the page's own draw and those after it are not.
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators),
              caughtUp ? fresh
                       : synctest::DumpFile(synctest::ExtendTo(synctest::ArchiveWithout(c.missing),
                                                               total - c.missing + c.stored,
                                                               QStringLiteral("fino_alla_contraddizione.s3db")),
                                            kNoOperators));
    if (!caughtUp) {
      Open(archive);
      RightAgainCatchesUp(archive, fresh, 120000);
    }
  }
  site.ClearReplies();
  site.faults = {};
}

namespace {

// A draw's page as a site shows it minutes after the draw: its numbers, its
// jackpot and its prize pool out, every category 0 with nobody winning, the
// totals 0.
void SenzaPremiAncora(mDrawStoring::DetailDictionary& d) {
  for (size_t c = 0; c + 2 < mDrawStoring::kCategoryKeys.size(); ++c) {
    d.insert(QStringLiteral("vincitori_") + QLatin1String(mDrawStoring::kCategoryKeys[c]), QStringLiteral("0"));
    d.insert(QStringLiteral("quota_") + QLatin1String(mDrawStoring::kCategoryKeys[c]), QStringLiteral("0"));
  }
  d.insert(QStringLiteral("numerototalevincite"), QStringLiteral("0"));
  d.insert(QStringLiteral("importototalevincite"), QStringLiteral("0"));
}

}  // namespace

// A page whose prizes are not out yet, at every request, never changes the
// prizes stored: of a stored draw among the last six read again, of the
// newest stored draw (refreshed at every update), and of a stored draw put
// right from it (its numbers taken, its prizes kept); the row says the page
// does not show them yet. A new draw's such page is stored, said, and read
// again by the next update, which writes its prizes once the site shows them.
TEST_F(DownloadWindow, APageWithoutItsPrizesYetNeverChangesStoredPrizes) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto index = [this](int concorso) { return total - 1 - (162 - concorso); };
  auto kept = [](int concorso) { return mDrawStoring::SenzaPremi(concorso, 2026, true); };
  const struct {
    const char* name;
    int concorso;          // its page without prizes
    int missing;           // the draws the archive lacks (the reference copy lacks 10)
    int storedWrong;       // a draw an earlier update stored with other numbers (0: none)
    QStringList rows;      // in this order
  } cases[] = {
      {"the stored draw 156, among the last six", 156, 1, 0, {kept(156)}},
      {"the newest stored draw 161", 161, 1, 0, {kept(161)}},
      {"the stored draw 158, stored with other numbers", 158, 1, 158,
       {QStringLiteral("Estrazione 158/2026 in archivio corretta: la sua pagina mostra i numeri %1 (in archivio: %2).")
            .arg(NumbersOf(Draw(index(158))), NumbersOf(Draw(index(158)), true)),
        kept(158)}},
      {"the new draw 162", 162, 1, 0,
       {QStringLiteral("Estrazione 162/2026 salvata senza premi: la sua pagina non li mostra ancora (ogni categoria "
                       "senza vincitori né quota). Un prossimo aggiornamento rilegge la pagina finché non li mostra.")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = Fault([&](auto& f) {
      f.noPrizesFor = c.concorso;
      f.noPrizesYear = 2026;
    });
    QTemporaryDir dir;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(c.storedWrong ? 5 : c.missing),
                                       synctest::ArchiveWithout(10));
    if (c.storedWrong)
      for (int concorso = 158; concorso <= 162 - c.missing; ++concorso)
        StoreAsAnUpdateDid(archive, Draw(index(concorso)), [&](mDrawStoring::DetailDictionary& d) {
          if (concorso != c.storedWrong) return;
          for (const char* key : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"})
            d.insert(QLatin1String(key), QString::number(d.value(QLatin1String(key)).toLongLong() % 90 + 1));
        });
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, c.rows, true)) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), c.missing);
    EXPECT_TRUE(log.filter(QStringLiteral("Premi dell'estrazione %1/2026 aggiornati").arg(c.concorso)).isEmpty() &&
                log.filter(QStringLiteral("la %1/2026, aggiornati").arg(c.concorso)).isEmpty())
        << log.join(u'\n').toStdString();
    if (c.concorso == 156) {
      GrabAtRow(int(log.indexOf(c.rows.first())), "wSync_pagina_senza_premi.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    if (c.concorso != 162) {
      // Every stored prize as it was: the archive of the whole history.
      EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
      continue;
    }
    EXPECT_NE(synctest::DumpFile(archive, kNoOperators), fresh);
    // The site shows its prizes: the next update writes them.
    Open(archive);
    site.faults = {};
    RunUpdate(120000);
    const QStringList again = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(again, {QStringLiteral("Premi dell'ultima estrazione in archivio, la 162/2026, aggiornati "
                                                   "come li mostra la sua pagina: "),
                                    QStringLiteral("Fine aggiornamento.")},
                            true));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }
  site.ClearReplies();
  site.faults = {};
}

// An archive an earlier build left with a value no draw of its time can have,
// on draw 150/2026, past the reference copy and more than six draws back:
// without a SuperStar, or with no prizes at all (stored before they were
// out); and a put-back from the copy needed before it (a prize of draw
// 120/2026 changed). The put-back keeps 150 as stored and the update goes on
// and ends; a row names the value, and 150's page is read at every update.
// While the site does not show the value it stays; once the site shows it,
// two replies alike put it right, said from what to what, and the archive is
// then a fresh build's; the next update reads it no more.
TEST_F(DownloadWindow, AValueNoDrawOfItsTimeCanHaveNeverStopsAnUpdate) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto index = [this](int concorso) { return total - 1 - (162 - concorso); };
  const QString readAgain = QStringLiteral(". Rileggo la sua pagina a ogni aggiornamento finché due risposte uguali del "
                                           "sito non la correggono.");
  const QString prefix = QStringLiteral("Estrazione 150/2026 in archivio con valori che nessuna estrazione del suo tempo "
                                        "può avere: ");
  const struct {
    const char* name;
    std::function<void(mDrawStoring::DetailDictionary&)> stored;  // 150 as the earlier build stored it
    std::function<void(ResultsSite::Faults&)> site;               // the site not showing the value yet
    QString said;      // the row of the value, at every update until it is right
    QString still;     // the row of its page while the site does not show the value
    QString fixed;     // how the row that puts it right starts
    QString fixedHas;  // ... and what it says among the rest
  } cases[] = {
      {"without a SuperStar", [](auto& d) { d.insert(QStringLiteral("num_ss"), QStringLiteral("0")); },
       [](auto& f) {
         f.emptySuperStarFor = 150;
         f.emptySuperStarYear = 2026;
       },
       prefix + QStringLiteral("nessun numero SuperStar (il SuperStar si estrae dal 28/03/2006)") + readAgain,
       QStringLiteral("Premi dell'estrazione 150/2026 non aggiornati. La pagina non mostra ancora il numero SuperStar "
                      "(si estrae dal 28/03/2006): un prossimo aggiornamento la rilegge."),
       QStringLiteral("Estrazione 150/2026 in archivio corretta: la sua pagina mostra i numeri %1 (in archivio: %2, "
                      "senza SuperStar).")
           .arg(NumbersOf(Draw(index(150))))
           .arg(NumbersOf(Draw(index(150))).section(QStringLiteral(", SuperStar"), 0, 0)),
       QString()},
      {"with no prizes, stored before they were out", SenzaPremiAncora,
       [](auto& f) {
         f.noPrizesFor = 150;
         f.noPrizesYear = 2026;
       },
       // (No damage: its prizes were only not out yet.)
       QStringLiteral("Estrazione 150/2026 in archivio senza premi: la sua pagina non li mostrava ancora quando è stata "
                      "salvata. Rileggo la sua pagina a ogni aggiornamento finché due risposte uguali del sito non li "
                      "mostrano."),
       mDrawStoring::SenzaPremi(150, 2026, false),
       QStringLiteral("Premi dell'estrazione 150/2026 aggiornati come li mostra la sua pagina: "),
       QStringLiteral("i vincitori dei 2 punti %1 (in archivio: 0)")
           .arg(Conteggio(Draw(index(150)).detail.value(QStringLiteral("vincitori_2")).toLongLong()))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(20), synctest::ArchiveWithout(20));
    {
      // 143..157 as the earlier build stored them, then a prize of 120 changed.
      DbSQLite db(archive);
      ASSERT_TRUE(db.Connect());
      QStringList kept;
      mDrawStoring::Options o;
      o.amounts = mDrawStoring::Amounts::InEuro;
      o.impossibili = &kept;
      for (int concorso = 143; concorso <= 157; ++concorso) {
        mDrawStoring::DetailDictionary d = Draw(index(concorso)).detail;
        if (concorso == 150) c.stored(d);
        const auto r = mDrawStoring::StoreDraw(d, o, db);
        ASSERT_TRUE(r.stored()) << r.message.toStdString();
      }
      db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set ES02_QUOTA_3 = ES02_QUOTA_3 + 1 "
                                   "where ES02_ANNO = 2026 and ES02_CONCORSO = 120;"));
      ASSERT_FALSE(db.Error);
    }
    const QString page150 = QStringLiteral("/estrazioni/") + SlugOf(Draw(index(150)));

    // The site does not show 150's value either: the update ends all the same, 150 as it was.
    site.faults = Fault(c.site);
    qsizetype asked = site.Requests().size();
    Open(archive);
    RunUpdate(180000);
    ExpectIdle();
    QStringList log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    EXPECT_TRUE(RowsInOrder(log, {QStringLiteral("Estrazione 120/2026 in archivio diversa da quella della copia di "
                                                 "riferimento del programma"),
                                  c.said, c.still, QStringLiteral("Fine aggiornamento.")},
                            true))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("non si salva di nuovo")).isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 5);
    EXPECT_TRUE(site.Requests().mid(asked).contains(page150));
    if (c.fixedHas.isEmpty()) {
      GrabAtRow(int(log.indexOf(c.said)), "wSync_valore_impossibile_in_archivio.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    {
      // (150 as it was stored.)
      DbSQLite db(archive);
      ASSERT_TRUE(db.Connect());
      const auto v = mArchiveRebuild::InArchivio(db, 2026, 150);
      ASSERT_TRUE(v.has_value());
      EXPECT_FALSE(mDrawStoring::ValoriImpossibili(*v).isEmpty() && mDrawStoring::PremiNonAncoraPubblicati(*v).isEmpty());
    }

    // The site right: two replies alike put 150 right, and only it.
    site.faults = {};
    asked = site.Requests().size();
    Open(archive);
    RunUpdate(180000);
    log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    EXPECT_TRUE(RowsInOrder(log, {c.said, c.fixed}, true)) << log.join(u'\n').toStdString();
    const QStringList fixedRows = log.filter(c.fixed);
    ASSERT_EQ(fixedRows.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(fixedRows.first().contains(c.fixedHas)) << fixedRows.first().toStdString();
    EXPECT_EQ(site.Requests().mid(asked).count(page150), 2);
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);

    // Nothing left to read again.
    asked = site.Requests().size();
    Open(archive);
    RunUpdate(60000);
    log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    EXPECT_FALSE(log.contains(c.said));
    EXPECT_FALSE(site.Requests().mid(asked).contains(page150));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  }
  site.faults = {};
}

namespace {

// The categories (indexes of kCategoryKeys) among `keys` that the history's
// draw has with winners.
QVector<int> WithWinners(const mHistory::Draw& draw, const QStringList& keys) {
  QVector<int> out;
  for (int c = 0; c < mDrawStoring::kCategoryCount - 2; ++c) {
    const QString k = QLatin1String(mDrawStoring::kCategoryKeys[size_t(c)]);
    if (keys.contains(k) && draw.detail.value(QStringLiteral("vincitori_") + k).toLongLong() > 0) out << c;
  }
  return out;
}

const QStringList kSuperStar{"0ss", "1ss", "2ss", "3ss", "4ss", "5ss"};
const QStringList kPrincipali{"2", "3", "4", "5", "6", "5p"};

}  // namespace

// A page that shows some prize categories empty (nobody winning, no prize),
// as a site that publishes its prize table in stages, at every request: a
// category the archive has with winners is never replaced, and the row names
// those the page does not show yet; the page's other values change as they
// always do, each said from what to what. The right stored 156 (among the
// last six) with its 6, 5+1 and 5 points empty; the newest stored 161 with
// its SuperStar categories empty; 158, stored by an earlier update with
// another jackpot, with its SuperStar categories empty (the jackpot is
// written); 158 stored with other numbers, its main categories empty (its
// numbers are put right, its prizes kept). Each time the archive is then a
// fresh build's. So it is with a jackpot the page shows as 0 (no draw has
// one of 0): the newest stored 161's.
TEST_F(DownloadWindow, ACategoryThePageShowsEmptyNeverReplacesAStoredOne) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto index = [this](int concorso) { return total - 1 - (162 - concorso); };
  const QString kept = QStringLiteral(" (nessun vincitore né quota); restano quelli in archivio");
  enum class Archivio { Giusto, AltroJackpot, AltriNumeri };
  const struct {
    const char* name;
    int concorso;           // its page with `empty` categories empty (none: its jackpot 0)
    QStringList empty;
    Archivio stored;        // how an earlier update stored it
    QString row;            // the row that says it (how it starts, with `ends`)
    QString ends;
  } cases[] = {
      {"the right stored 156, its 6, 5+1 and 5 points empty", 156, {"6", "5p", "5"}, Archivio::Giusto,
       QStringLiteral("Premi dell'estrazione 156/2026 non aggiornati: la sua pagina non mostra ancora ") +
           mDrawStoring::PremiDi(WithWinners(Draw(index(156)), {"6", "5p", "5"})) + kept + u'.',
       QString()},
      {"the newest stored 161, its SuperStar categories empty", 161, kSuperStar, Archivio::Giusto,
       QStringLiteral("Premi dell'estrazione 161/2026 non aggiornati: la sua pagina non mostra ancora ") +
           mDrawStoring::PremiDi(WithWinners(Draw(index(161)), kSuperStar)) + kept + u'.',
       QString()},
      {"158 stored with another jackpot, its SuperStar categories empty", 158, kSuperStar, Archivio::AltroJackpot,
       QStringLiteral("Premi dell'estrazione 158/2026 aggiornati come li mostra la sua pagina: il jackpot "),
       QStringLiteral(". La sua pagina non mostra ancora ") +
           mDrawStoring::PremiDi(WithWinners(Draw(index(158)), kSuperStar)) + kept + u'.'},
      {"158 stored with other numbers, its main categories empty", 158, kPrincipali, Archivio::AltriNumeri,
       QStringLiteral("Estrazione 158/2026 in archivio corretta: la sua pagina mostra i numeri %1 (in archivio: %2).")
           .arg(NumbersOf(Draw(index(158))), NumbersOf(Draw(index(158)), true)),
       QString()},
      {"the newest stored 161, its jackpot 0", 161, {}, Archivio::Giusto,
       QStringLiteral("Premi dell'estrazione 161/2026 non aggiornati: la sua pagina non mostra ancora il jackpot (€ "
                      "0,00); restano quelli in archivio."),
       QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearReplies();
    site.faults = Fault([&](auto& f) {
      if (c.empty.isEmpty()) {
        f.zeroFor = c.concorso;
        f.zeroYear = 2026;
        f.zeroKey = QStringLiteral("jackpot");
        return;
      }
      f.emptyCategoriesFor = c.concorso;
      f.emptyCategoriesYear = 2026;
      f.emptyCategories = c.empty;
    });
    QTemporaryDir dir;
    // The reference copy ends at 152: the draws after it are the archive's own.
    const bool earlier = c.stored != Archivio::Giusto;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(earlier ? 5 : 1),
                                       synctest::ArchiveWithout(10));
    if (earlier)
      for (int concorso = 158; concorso <= 161; ++concorso)
        StoreAsAnUpdateDid(archive, Draw(index(concorso)), [&](mDrawStoring::DetailDictionary& d) {
          if (concorso != c.concorso) return;
          if (c.stored == Archivio::AltroJackpot)
            d.insert(QStringLiteral("jackpot"), QString::number(d.value(QStringLiteral("jackpot")).toDouble() + 1000, 'f', 2));
          else
            for (const char* key : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"})
              d.insert(QLatin1String(key), QString::number(d.value(QLatin1String(key)).toLongLong() % 90 + 1));
        });
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    const QStringList said = log.filter(c.row);
    ASSERT_EQ(said.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(said.first().startsWith(c.row) && said.first().endsWith(c.ends)) << said.first().toStdString();
    // No stored category replaced by an empty one, whatever the row.
    for (const QString& row : log)
      EXPECT_FALSE(row.contains(QStringLiteral("SuperStar 0 (in archivio")) || row.contains(QStringLiteral(" 0 (in archivio: ")))
          << row.toStdString();
    if (c.concorso == 156) {
      GrabAtRow(int(log.indexOf(said.first())), "wSync_pagina_con_categorie_vuote.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }
  site.ClearReplies();
  site.faults = {};
}

// A new draw whose page shows categories that have winners in every draw of
// their time empty (its SuperStar's, or its main ones, on a page of the
// markers alone) is stored as its page shows it, said in one row; while the
// site ends at it and its page stays so, the next update writes nothing and
// says so, and so does the one that stores the 10 draws published after it;
// once its page shows every prize, 10 draws back, one update puts its prizes
// right, said from what to what, and the archive is a fresh build's.
TEST_F(DownloadWindow, ANewDrawWhosePrizesAreNotAllOutIsReadAgainUntilTheyAre) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const int at152 = total - 11;
  const struct {
    const char* name;
    QStringList empty;
    bool markersOnly;
    QVector<int> missing;  // the categories said missing (every draw of 2026 has them with winners)
  } cases[] = {
      {"its SuperStar categories empty", kSuperStar, false, {6, 7, 8, 9}},
      {"its main categories empty, a page of the markers alone", kPrincipali, true, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString prizes = mDrawStoring::PremiDi(c.missing);
    site.LimitDraws(at152 + 1);
    site.faults = Fault([&](auto& f) {
      f.emptyCategoriesFor = 152;
      f.emptyCategoriesYear = 2026;
      f.emptyCategories = c.empty;
      f.contractOnly = c.markersOnly;
    });
    QTemporaryDir dir;
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(11), synctest::ArchiveWithout(20));

    // Stored as its page shows it.
    Open(archive);
    RunUpdate(120000);
    QStringList log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, {QStringLiteral("Estrazione 152/2026 salvata senza tutti i premi: la sua pagina non "
                                                 "mostra ancora %1 (nessun vincitore né quota). Un prossimo "
                                                 "aggiornamento rilegge la pagina finché non li mostra.")
                                      .arg(prizes),
                                  QStringLiteral("Fine aggiornamento.")}))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 1);
    if (!c.markersOnly) {
      GrabAtRow(int(log.indexOf(QRegularExpression(QStringLiteral("^Estrazione 152/2026 salvata")))),
                "wSync_salvata_senza_tutti_i_premi.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    const QString stored = synctest::DumpFile(archive, kNoOperators);

    // The site still ends at it, its page still so: nothing changes, said.
    Open(archive);
    RunUpdate(120000);
    log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, {QStringLiteral("Estrazione 152/2026 in archivio senza %1: la sua pagina non li "
                                                 "mostrava ancora quando è stata salvata. Rileggo la sua pagina a ogni "
                                                 "aggiornamento finché due risposte uguali del sito non li mostrano.")
                                      .arg(prizes),
                                  QStringLiteral("Premi dell'estrazione 152/2026 non aggiornati: la sua pagina non "
                                                 "mostra ancora %1 (nessun vincitore né quota), e l'archivio non li "
                                                 "ha: un prossimo aggiornamento la rilegge.")
                                      .arg(prizes),
                                  QStringLiteral("Fine aggiornamento.")}))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("nessuna estrazione del suo tempo")).isEmpty()) << log.join(u'\n').toStdString();
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), stored);

    // 10 more draws out, its page still so: they are stored, it stays, said.
    QString error;
    ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
    Open(archive);
    RunUpdate(120000);
    log = w->LogMessages();
    EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 10);
    EXPECT_TRUE(log.contains(QStringLiteral("Premi dell'estrazione 152/2026 non aggiornati: la sua pagina non mostra "
                                            "ancora %1 (nessun vincitore né quota), e l'archivio non li ha: un "
                                            "prossimo aggiornamento la rilegge.")
                                 .arg(prizes)))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));

    // Its page whole, 10 draws back: one update puts it right, said from what to what.
    site.faults = {};
    const qsizetype asked = site.Requests().size();
    Open(archive);
    RunUpdate(120000);
    log = w->LogMessages();
    EXPECT_TRUE(RowsInOrder(log, {QStringLiteral("Premi dell'estrazione 152/2026 aggiornati come li mostra la sua "
                                                 "pagina: "),
                                  QStringLiteral("Fine aggiornamento.")},
                            true))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(site.Requests().mid(asked).count(QStringLiteral("/estrazioni/") + SlugOf(Draw(at152))), 2);
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }
  site.faults = {};
}

namespace {

// Whether every stored draw's totals count its categories (the total
// winners their winners, the total won their prizes), as in every draw of
// the history: the draws that do not, named.
QStringList TotaliCheNonContano(const QString& archive) {
  DbSQLite db(archive);
  if (!db.Connect()) return {QStringLiteral("archivio non aperto")};
  const auto draws = mArchiveRebuild::UltimeInArchivio(db, 100000);
  if (!draws) return {QStringLiteral("archivio non letto")};
  QStringList out;
  for (const mDrawStoring::DrawValues& v : *draws)
    if (!mDrawStoring::TotaliContano(v)) out << mDrawStoring::DrawName(v.concorso, v.anno);
  return out;
}

}  // namespace

// A complete page says who won: 158, stored by an earlier update with a 5+1
// of 1 winner of € 531.144,82 and its totals counting it, its page (two
// alike replies) showing nobody winning the 5+1, every other category as in
// the history and its totals the sum of its categories. One update puts it
// right, said from what to what, and the archive is a fresh build's: on a
// page as the site writes it and on one of the markers alone.
TEST_F(DownloadWindow, ACompletePageSaysWhoWon) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  auto index = [this](int concorso) { return total - 1 - (162 - concorso); };
  for (const bool markersOnly : {false, true}) {
    SCOPED_TRACE(markersOnly ? "the markers alone" : "as the site writes it");
    site.ClearReplies();
    site.faults = Fault([&](auto& f) { f.contractOnly = markersOnly; });
    QTemporaryDir dir;
    // The reference copy ends at 152: the draws after it are the archive's own.
    const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(5), synctest::ArchiveWithout(10));
    for (int concorso = 158; concorso <= 161; ++concorso)
      StoreAsAnUpdateDid(archive, Draw(index(concorso)), [&](mDrawStoring::DetailDictionary& d) {
        if (concorso != 158) return;
        d.insert(QStringLiteral("vincitori_5p"), QStringLiteral("1"));
        d.insert(QStringLiteral("quota_5p"), QStringLiteral("531144.82"));
        d.insert(QStringLiteral("numerototalevincite"),
                 QString::number(d.value(QStringLiteral("numerototalevincite")).toLongLong() + 1));
        d.insert(QStringLiteral("importototalevincite"),
                 QString::number(d.value(QStringLiteral("importototalevincite")).toDouble() + 531144.82, 'f', 2));
      });
    Open(archive);
    RunUpdate(120000);
    ExpectIdle();
    const QStringList log = w->LogMessages();
    EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
    const QStringList said =
        log.filter(QStringLiteral("Premi dell'estrazione 158/2026 aggiornati come li mostra la sua pagina: "));
    ASSERT_EQ(said.size(), 1) << log.join(u'\n').toStdString();
    for (const QString& part : {QStringLiteral("i vincitori del 5+1 0 (in archivio: 1)"),
                                QStringLiteral("la quota del 5+1 € 0,00 (in archivio: € 531.144,82)"),
                                QStringLiteral("il numero totale dei vincitori ")})
      EXPECT_TRUE(said.first().contains(part)) << said.first().toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("restano quelli in archivio")).isEmpty()) << log.join(u'\n').toStdString();
    if (!markersOnly) {
      GrabAtRow(int(log.indexOf(said.first())), "wSync_pagina_completa.png");
    }
    w->close();
    ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
    EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  }
  site.ClearReplies();
  site.faults = {};
}

// A new draw from a page with the 6, 5+1 and 5 points empty and its totals
// whole (they count 1 winner of the 5+1 and 3 of the 5 points more than its
// categories show), in the middle of a catch-up: stored as its page shows
// it, its totals counting its categories as stored, said; read again while
// its page stays so, and once the site has published 10 draws after it,
// still read again, more than six back; its page whole, one update puts it
// right, said from what to what, and the archive is a fresh build's. At
// every step every stored draw's totals count its categories.
TEST_F(DownloadWindow, ANewDrawFromAPageNotWholeIsReadAgainUntilItIs) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const int at152 = total - 11;
  const QString totali = QStringLiteral("i suoi totali contano 4 vincitori (€ 702.745,45) più delle sue categorie");
  site.LimitDraws(at152 + 1);
  site.faults = Fault([&](auto& f) {
    f.emptyCategoriesFor = 152;
    f.emptyCategoriesYear = 2026;
    f.emptyCategories = QStringList{"6", "5p", "5"};
  });
  QTemporaryDir dir;
  const QString archive = DataFolder(dir.path() + u'/', synctest::ArchiveWithout(13), synctest::ArchiveWithout(20));

  // Three draws caught up, 152 the last: stored as its page shows it.
  Open(archive);
  RunUpdate(120000);
  QStringList log = w->LogMessages();
  EXPECT_TRUE(RowsInOrder(log, {QStringLiteral("Estrazione 152/2026 salvata senza tutti i premi: la sua pagina non la "
                                               "mostra ancora completa (%1). Un prossimo aggiornamento rilegge la "
                                               "pagina finché non la mostra completa.")
                                    .arg(totali),
                                QStringLiteral("Fine aggiornamento.")}))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 3);
  GrabAtRow(int(log.indexOf(QRegularExpression(QStringLiteral("^Estrazione 152/2026 salvata")))),
            "wSync_pagina_non_completa.png");
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(TotaliCheNonContano(archive), QStringList());

  // 10 more draws out, its page still so: they are stored, it is read again and stays, said.
  QString error;
  ASSERT_TRUE(site.LoadHistory(synctest::HistoryPath(), &error)) << error.toStdString();
  Open(archive);
  RunUpdate(120000);
  log = w->LogMessages();
  EXPECT_EQ(log.count(QStringLiteral("Sincronizzo estrazione - END.")), 10);
  EXPECT_TRUE(log.contains(QStringLiteral("Premi dell'estrazione 152/2026 non aggiornati: la sua pagina non la mostra "
                                          "ancora completa (%1), e l'archivio non ne ha di più: un prossimo "
                                          "aggiornamento la rilegge.")
                               .arg(totali)))
      << log.join(u'\n').toStdString();
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento."));
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(TotaliCheNonContano(archive), QStringList());

  // Its page whole, 10 draws back: read again (said), and one update puts it right.
  site.faults = {};
  const qsizetype asked = site.Requests().size();
  Open(archive);
  RunUpdate(120000);
  log = w->LogMessages();
  EXPECT_TRUE(RowsInOrder(log, {QStringLiteral("Estrazione 152/2026 in archivio da una pagina che non la mostrava "
                                               "completa. Rileggo la sua pagina a ogni aggiornamento finché due "
                                               "risposte uguali del sito non la mostrano completa."),
                                QStringLiteral("Premi dell'estrazione 152/2026 aggiornati come li mostra la sua "
                                               "pagina: "),
                                QStringLiteral("Fine aggiornamento.")},
                          true))
      << log.join(u'\n').toStdString();
  const QStringList said =
      log.filter(QStringLiteral("Premi dell'estrazione 152/2026 aggiornati come li mostra la sua pagina: "));
  ASSERT_EQ(said.size(), 1);
  for (const QString& part : {QStringLiteral("i vincitori del 5+1 1 (in archivio: 0)"),
                              QStringLiteral("i vincitori dei 5 punti 3 (in archivio: 0)")})
    EXPECT_TRUE(said.first().contains(part)) << said.first().toStdString();
  EXPECT_EQ(site.Requests().mid(asked).count(QStringLiteral("/estrazioni/") + SlugOf(Draw(at152))), 2);
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);

  // Nothing waits any more: the next update reads it no more.
  const qsizetype after = site.Requests().size();
  Open(archive);
  RunUpdate(120000);
  EXPECT_EQ(w->LogMessages().last(), QStringLiteral("Fine aggiornamento."));
  EXPECT_EQ(site.Requests().mid(after).count(QStringLiteral("/estrazioni/") + SlugOf(Draw(at152))), 0);
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
  site.faults = {};
}

// Killed at any moment, an update never leaves a draw from a page not whole
// without the mark that has its page read again, nor one put right with it:
// 152 (its 6, 5+1 and 5 points empty, its totals whole) caught up by a child
// killed before, at and after its write, then put right by children killed
// while they read the pages; each time 152 is stored empty only with its
// mark, and every stored draw's totals count its categories. A last update
// leaves a fresh build's archive.
TEST_F(DownloadWindow, AKillNeverLeavesADrawFromAPageNotWholeWithoutItsMark) {
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), kNoOperators);
  const int at152 = total - 11;
  const QString archive = synctest::Copy(synctest::ArchiveWithout(20), QStringLiteral("ucciso_152.s3db"));
  mDB::DB->Close();  // the children write it
  const size_t cinquePiuUno = size_t(std::find_if(mDrawStoring::kCategoryKeys.cbegin(), mDrawStoring::kCategoryKeys.cend(),
                                                  [](const char* k) { return qstrcmp(k, "5p") == 0; }) -
                                     mDrawStoring::kCategoryKeys.cbegin());
  // How many draws are stored, whether 152 is among them, with its 5+1 empty,
  // and whether it is marked as a draw whose page is read again.
  struct Stato {
    int stored = -1;
    bool has152 = false, empty152 = false, marked = false;
  };
  auto stato = [&] {
    Stato st;
    DbSQLite db(archive);
    EXPECT_TRUE(db.Connect());
    const auto draws = mArchiveRebuild::UltimeInArchivio(db, 100000);
    const auto marks = mDrawStoring::Incomplete(db);
    EXPECT_TRUE(draws && marks);
    if (!draws || !marks) return st;
    st.stored = int(draws->size());
    for (const mDrawStoring::DrawValues& v : *draws)
      if (v.anno == 2026 && v.concorso == 152) {
        st.has152 = true;
        st.empty152 = v.winners[cinquePiuUno] == 0;
      }
    st.marked = marks->contains({2026, 152});
    return st;
  };
  // (Asked every 2 ms while a child runs: one count, not the draws.)
  auto storedDraws = [&] {
    DbSQLite db(archive);
    EXPECT_TRUE(db.Connect());
    auto rs = db.SQLSelect(QStringLiteral("select count(*) from ES01_ESTRAZIONI"));
    return rs ? int(rs->Field(0, 0).IntegerValue()) : -1;
  };
  auto expectSound = [&](const Stato& st) {
    EXPECT_EQ(st.marked, st.has152 && st.empty152) << st.stored << " draws";
    EXPECT_EQ(TotaliCheNonContano(archive), QStringList());
  };

  site.faults = Fault([&](auto& f) {
    f.emptyCategoriesFor = 152;
    f.emptyCategoriesYear = 2026;
    f.emptyCategories = QStringList{"6", "5p", "5"};
  });
  for (const int killAt : {at152 - 1, at152, at152 + 5}) {
    SCOPED_TRACE(killAt);
    const auto [status, code] = RunChild(archive, -1, 0, [&] { return storedDraws() >= killAt; });
    EXPECT_EQ(status, QProcess::CrashExit);
    expectSound(stato());
  }
  const auto [status, code] = RunChild(archive, -1, 0);
  EXPECT_EQ(status, QProcess::NormalExit);
  Stato st = stato();
  EXPECT_EQ(st.stored, total);
  EXPECT_TRUE(st.marked && st.empty152);
  expectSound(st);

  // Its page whole: killed while the pages come, the draw is put right with
  // its mark gone, or left empty with it.
  site.faults = {};
  for (const int delayMs : {5, 40, 120, 250}) {
    SCOPED_TRACE(delayMs);
    RunChild(archive, 1, delayMs);
    st = stato();
    EXPECT_EQ(st.stored, total);
    expectSound(st);
  }
  const auto [lastStatus, lastCode] = RunChild(archive, -1, 0);
  EXPECT_EQ(lastStatus, QProcess::NormalExit);
  EXPECT_EQ(lastCode, 0);
  EXPECT_FALSE(stato().marked);
  EXPECT_EQ(synctest::DumpFile(archive, kNoOperators), fresh);
}

// 22 draws stored with every prize 0 (before their prizes were out), past the
// reference copy, the pages of the oldest 20 gone (404): an update reads 20
// of them, the newest first, puts right the two whose pages it has, and says
// that the other two wait and are read at the next update, which reads them;
// the pages back, the next update puts them all right, and the archive is a
// fresh build's. No row calls them damaged: their prizes were only not out.
TEST_F(DownloadWindow, TheDrawsReadAgainNeverStarve) {
  const QStringList skip{QStringLiteral("TB01_GIOCAONLINE"), QStringLiteral("UP02_RILETTURE")};
  const QString fresh = synctest::DumpFile(synctest::ReferenceArchive(), skip);
  auto index = [this](int concorso) { return total - 1 - (162 - concorso); };
  auto path = [&](int concorso) { return QStringLiteral("/estrazioni/") + SlugOf(Draw(index(concorso))); };
  QTemporaryDir dir;
  const QString archive =
      DataFolder(dir.path() + u'/', synctest::ReferenceArchive(), synctest::ArchiveWithout(30));
  {
    DbSQLite db(archive);
    ASSERT_TRUE(db.Connect());
    synctest::SenzaPremi(db, 2026, 133, 154);
  }
  for (int concorso = 133; concorso <= 152; ++concorso)
    site.SetReply(path(concorso), {404, QByteArrayLiteral("<h1>Pagina non trovata</h1>")});
  auto waitRow = [](int concorso) {
    return QStringLiteral("Estrazione %1/2026 in archivio senza premi: la sua pagina non li mostrava ancora quando è "
                          "stata salvata. Rileggo la sua pagina a ogni aggiornamento finché due risposte uguali del sito "
                          "non li mostrano.")
        .arg(concorso);
  };
  const QString others = QStringLiteral("Altre 2 estrazioni in archivio attendono che la loro pagina sia riletta: se ne "
                                        "rileggono al più 20 per aggiornamento, a turno, e queste si rileggeranno al "
                                        "prossimo.");

  // The newest 20: the two with their pages put right, the two oldest left for the next update.
  qsizetype asked = site.Requests().size();
  Open(archive);
  RunUpdate(120000);
  QStringList log = w->LogMessages();
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
  EXPECT_TRUE(RowsInOrder(log, {waitRow(135), waitRow(154), others})) << log.join(u'\n').toStdString();
  EXPECT_FALSE(log.contains(waitRow(133)) || log.contains(waitRow(134)));
  for (const int concorso : {153, 154})
    EXPECT_EQ(log.filter(QStringLiteral("Premi dell'estrazione %1/2026 aggiornati come li mostra la sua pagina: ")
                             .arg(concorso))
                  .size(),
              1)
        << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.filter(QStringLiteral("nessuna estrazione del suo tempo")).isEmpty()) << log.join(u'\n').toStdString();
  QStringList requests = site.Requests().mid(asked);
  EXPECT_FALSE(requests.contains(path(133)) || requests.contains(path(134)));
  EXPECT_TRUE(requests.contains(path(135)));
  GrabAtRow(int(log.indexOf(others)), "wSync_riletture_a_turno.png");
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));

  // The next update reads the two left, as said.
  asked = site.Requests().size();
  Open(archive);
  RunUpdate(120000);
  log = w->LogMessages();
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.contains(waitRow(133)) && log.contains(waitRow(134))) << log.join(u'\n').toStdString();
  EXPECT_FALSE(log.contains(waitRow(153)) || log.contains(waitRow(154)));
  requests = site.Requests().mid(asked);
  EXPECT_TRUE(requests.contains(path(133)) && requests.contains(path(134)));
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));

  // The pages back: one update puts the 20 right.
  site.ClearReplies();
  Open(archive);
  RunUpdate(120000);
  log = w->LogMessages();
  EXPECT_EQ(log.last(), QStringLiteral("Fine aggiornamento.")) << log.join(u'\n').toStdString();
  EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^Premi dell'estrazione 1[345]\\d/2026 aggiornati come li "
                                                         "mostra la sua pagina: ")))
                .size(),
            20)
      << log.join(u'\n').toStdString();
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }));
  EXPECT_EQ(synctest::DumpFile(archive, skip), fresh);
}
