// The main window on the real archive: start-up state, banner, size and
// anchors, tabs, help button, menus and the operators dictionary.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "PaginaWeb.h"
#include "AppMain.h"
#include "BuildInfo.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "NoBrowser.h"
#include "Log.h"
#include "MainMenuBar.h"
#include "NotificationCenter.h"
#include "SingleWindow.h"
#include "TestSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "stats/StatsWindows.h"
#include "systems/contSistemiSalvati.h"
#include "wInfo.h"
#include "wMain.h"
#include "Controlli.h"

namespace {

using testsupport::UrlRecorder;

// The events go straight to the widget with sendEvent, so its handlers have run by the time Click
// returns and the tests can check results on the next line. A 180 x 30 button is hit at (90, 15).
// The release names the left button as the one that changed but lists none as still held, as Qt
// does for a real click.
void Click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// The window comes from wMain::Instance() and lives on from one test to the next. Tests that
// change its page, size or fields therefore put them back before they end, and a new test must do
// the same.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before StartProgram, so that whatever the program reads at start already sees the test
    // address. The links expected below are built on this host.
    qputenv("QUINTORA_SITE_URL", "https://sito.test/");
    dataFolder = guitest::StartProgram();
    w = wMain::Instance();
    // Links opened during a test are recorded in `urls` instead of starting a browser. TearDown
    // takes the recorder out again before `urls` is destroyed with the fixture.
    App::SetBrowser(urls.Browser());
  }
  void TearDown() override { App::SetBrowser(nullptr); }

  // Same order as Pages(): the tab at index i shows the page at index i, and the tab tests index
  // both lists with one number.
  QList<CustTabButton*> Tabs() const {
    return {guitest::Controllo<CustTabButton>(w, "cmdStorico"), guitest::Controllo<CustTabButton>(w, "cmdCreaSistema"), guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati"), guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi"), guitest::Controllo<CustTabButton>(w, "cmdTestStampa")};
  }
  QList<QWidget*> Pages() const {
    return {w->cntStorico(), w->cntCreaSist(), w->cntSistSalvati(), w->cntAlgoritmi(), w->cntImpStampa()};
  }

  QString dataFolder;
  wMain* w = nullptr;
  UrlRecorder urls;
};

TEST_F(MainWindow, StartsOnTheArchivePageWithTheNewestDrawInTheBanner) {
  EXPECT_TRUE(guitest::StartDialogs().isEmpty()) << guitest::StartDialogs().join("; ").toStdString();
  EXPECT_EQ(w->windowTitle(), "Quintora - Ver. 2.48");
  EXPECT_TRUE(w->isVisible());

  // The archive page first, with its tab the only one selected.
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentIndex(), 0);
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentWidget(), w->cntStorico());
  // One comparison checks both sides: the archive tab must be selected, and each of the other four
  // must not be.
  for (CustTabButton* t : Tabs()) EXPECT_EQ(t->Selected(), t == guitest::Controllo<CustTabButton>(w, "cmdStorico")) << t->Caption.toStdString();
  // Every page knows its window, but the print-settings page.
  EXPECT_EQ(w->cntStorico()->ParentWindow, w);
  EXPECT_EQ(w->cntCreaSist()->ParentWindow, w);
  EXPECT_EQ(w->cntSistSalvati()->ParentWindow, w);
  EXPECT_EQ(w->cntAlgoritmi()->ParentWindow, w);
  EXPECT_TRUE(w->cntCreaSist()->Stato().bSistemaDaRiElaborare) << "the conditions were reset at start";

  // The banner holds the row of the highest year and, in it, the highest draw.
  auto rs = mDB::DB->SQLSelect(
      "select ES02_JACKPOT, ES02_MONTEPREMIO from ES02_MONTEPREMI order by ES02_ANNO desc, ES02_CONCORSO desc limit 1");
  // An assertion, because the lines below dereference `rs`. The query's limit makes one row the
  // most it can return, so this fails only on a failed read or an empty table.
  ASSERT_TRUE(rs && rs->RecordCount() == 1);
  // Without this check, a banner left at 0 would agree with a row that holds 0.
  EXPECT_GT(w->Stato().dTotJackpot, 0);
  EXPECT_EQ(w->Stato().dTotJackpot, rs->Field("ES02_JACKPOT").DoubleValue());
  EXPECT_EQ(w->Stato().dTotMontepremi, rs->Field("ES02_MONTEPREMIO").DoubleValue());
  // One to three digits, then groups of a dot and three digits: "€ 12.500.000" matches, "€
  // 12500000" does not.
  static const QRegularExpression italianAmount("^€ \\d{1,3}(\\.\\d{3})*$");
  EXPECT_TRUE(italianAmount.match(wMain::FormatAmount(w->Stato().dTotJackpot)).hasMatch())
      << wMain::FormatAmount(w->Stato().dTotJackpot).toStdString();

  // Both databases at the program's version; a second pass writes nothing.
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(userDB::GetDatabaseVersion(), "2.48");
  // The capture starts only now, so lines logged while the program first opened the databases are
  // not counted. The second OpenDatabases gets the same folder.
  Log::Capture log;
  w->OpenDatabases(dataFolder);
  EXPECT_TRUE(log.Lines().filter(QRegularExpression("bSovrascriviDB|iDbAppVersion|wMain\\.Open|ErrorCode")).isEmpty())
      << log.Lines().join(" | ").toStdString();

  guitest::SaveArtifact(w, "main", "wMain.png");
}

TEST_F(MainWindow, AmountsAreWholeEurosGroupedTheItalianWay) {
  struct Case {
    double euros;
    const char* text;
  };
  // Rounding to whole euros comes before grouping: 999.7 becomes 1000 and so gains a dot, while
  // 1234567.4 drops its decimals. The literals hold the euro sign in UTF-8, hence fromUtf8 in the
  // comparison.
  const Case cases[] = {{0, "€ 0"},
                        {2345678.6, "€ 2.345.679"},
                        {1234567.4, "€ 1.234.567"},
                        {999.7, "€ 1.000"},
                        {37900000, "€ 37.900.000"},
                        {1234567890123.0, "€ 1.234.567.890.123"}};
  for (const Case& c : cases) EXPECT_EQ(wMain::FormatAmount(c.euros), QString::fromUtf8(c.text)) << c.euros;
}

TEST_F(MainWindow, BannerTakesTheNewestPrizeRowAndKeepsItsValuesWhenNoneIsRead) {
  QTemporaryDir dir;
  auto fixture = std::make_unique<DbSQLite>(dir.filePath("archivio.s3db"));
  ASSERT_TRUE(fixture->CreateDatabaseFile());
  ASSERT_TRUE(mDB::CreateArchive(*fixture));
  // RefreshMontepremio reads through the global mDB::DB, so the real archive is held here while an
  // empty one takes its place. It has to go back before the test ends, or the following tests
  // would run on the fixture.
  std::unique_ptr<DbSQLite> real = std::move(mDB::DB);
  mDB::DB = std::move(fixture);

  // An empty prize table: the banner keeps the amounts it shows.
  const double jackpot = w->Stato().dTotJackpot, montepremi = w->Stato().dTotMontepremi;
  w->RefreshMontepremio();
  EXPECT_EQ(w->Stato().dTotJackpot, jackpot);
  EXPECT_EQ(w->Stato().dTotMontepremi, montepremi);

  // Year first, then draw number: 2020/3 wins over 2019/150.
  mDB::DB->SQLExecute(
      "insert into ES02_MONTEPREMI (ES02_ANNO, ES02_CONCORSO, ES02_MONTEPREMIO, ES02_JACKPOT) values"
      " (2019, 150, 1111111, 99000000), (2020, 3, 2345678.6, 12500000), (2020, 2, 5, 5)");
  // The rows are chosen so that only the right order passes: 2019/150 has the highest draw number
  // and the largest jackpot, and 2020/2 is inserted last, yet 2020/3 must win.
  ASSERT_FALSE(mDB::DB->Error) << mDB::DB->ErrorMessage.toStdString();
  w->RefreshMontepremio();
  // The state keeps the amount unrounded; the rounding to 2.345.679 belongs to FormatAmount.
  EXPECT_EQ(w->Stato().dTotMontepremi, 2345678.6);
  EXPECT_EQ(w->Stato().dTotJackpot, 12500000);

  // A failed read keeps what the banner shows.
  mDB::DB->SQLExecute("drop table ES02_MONTEPREMI");
  w->RefreshMontepremio();
  EXPECT_EQ(w->Stato().dTotMontepremi, 2345678.6);
  EXPECT_EQ(w->Stato().dTotJackpot, 12500000);

  // The assignment destroys the fixture database while `dir` still exists, so its file is closed
  // before the temporary folder is removed. The refresh that follows brings the real amounts back
  // into the window that later tests use.
  mDB::DB = std::move(real);
  w->RefreshMontepremio();
}

// The rightmost white pixel of the version line's band, on a banner painted
// `width` points wide.
int VersionLineEnd(wMain* w, int width) {
  // 44 is the banner's height, the same as that of cnvTop in the window.
  QImage img(width, 44, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; without the fill, leftover pixels could count as
  // white.
  img.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter g(&img);
    w->cnvTop_Paint(g, width);
  }
  // Stays -1 when no white pixel is found, which then fails the caller's lower bound instead of
  // passing unnoticed.
  int right = -1;
  // Only rows 2 to 23 from x = 700 on are searched. A pixel counts when it is more than half
  // opaque with both red and blue high, so yellow is left out and so is the faint edge of a
  // smoothed letter; the result can fall slightly short of the text's real end.
  for (int y = 2; y < 24; ++y)
    for (int x = 700; x < width; ++x)
      if (qAlpha(img.pixel(x, y)) > 128 && qRed(img.pixel(x, y)) > 200 && qBlue(img.pixel(x, y)) > 200)
        right = std::max(right, x);
  return right;
}

TEST_F(MainWindow, WindowSizeMinimumAndAnchors) {
  QWidget* client = w->centralWidget();
  ASSERT_NE(client, nullptr);
  // resize() sets the size of the whole window, menu bar included. The difference between window
  // and client is that extra part, so adding it back gives the central widget exactly 1260 x 800.
  w->resize(w->size() - client->size() + QSize(1260, 800));
  QApplication::processEvents();
  EXPECT_EQ(client->size(), QSize(1260, 800));
  // The pages start below the banner and the tab row, at y = 81, and take what is left: 800 - 81 =
  // 719.
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->geometry(), QRect(0, 81, 1260, 719));
  EXPECT_EQ(w->cntCreaSist()->size(), QSize(1260, 719));
  // Anchored to the right edge with a margin of 5: 1260 - 5 - 180 = 1075. The print-settings tab
  // follows the same rule, while the other tabs stay at fixed places from the left, 155 points
  // apart: 5 + 3 * 155 = 470.
  EXPECT_EQ(guitest::Controllo<CustButton>(w, "cmdGuida")->geometry(), QRect(1075, 7, 180, 30));
  EXPECT_EQ(guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->geometry(), QRect(1075, 51, 180, 30));
  EXPECT_EQ(guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->geometry(), QRect(470, 51, 150, 30));

  // The client area cannot be made smaller than 1100 x 686.
  w->resize(600, 400);
  QApplication::processEvents();
  EXPECT_EQ(client->size(), QSize(1100, 686));

  struct Case {
    int width, height;
  };
  // The smallest size allowed and one larger than the usual, so that both shrinking and growing
  // move the anchored controls.
  for (const Case& c : {Case{1100, 686}, Case{1500, 900}}) {
    w->resize(w->size() - client->size() + QSize(c.width, c.height));
    QApplication::processEvents();
    ASSERT_EQ(client->size(), QSize(c.width, c.height));
    EXPECT_EQ(guitest::Controllo<QWidget>(w, "cnvTop")->geometry(), QRect(0, 0, c.width, 44));
    // QRect::right() is left + width - 1, so the 1 is added back to get the true edge. At 1100
    // wide the button spans 915 to 1095, which is 1100 - 5.
    EXPECT_EQ(guitest::Controllo<CustButton>(w, "cmdGuida")->geometry().right() + 1, c.width - 5) << c.width;
    EXPECT_EQ(guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->geometry().right() + 1, c.width - 5) << c.width;
    EXPECT_EQ(guitest::Controllo<CustTabButton>(w, "cmdStorico")->geometry(), QRect(5, 51, 150, 30));
    EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->geometry(), QRect(0, 81, c.width, c.height - 81));
    for (QWidget* page : Pages()) EXPECT_EQ(page->size(), QSize(c.width, c.height - 81));
  }
  // Back to the usual size, for the checks below and for the tests that follow.
  w->resize(w->size() - client->size() + QSize(1260, 800));
  QApplication::processEvents();

  // The version line ends 200 points before the banner's right edge.
  for (int width : {1260, 1100}) {
    const int end = VersionLineEnd(w, width);
    // At 1260 wide the last white pixel must lie between 1056 and 1060, at 1100 between 896 and
    // 900. The 4 points of play cover the blank beside the last letter and its faint edge.
    EXPECT_LE(end, width - 200) << width;
    EXPECT_GE(end, width - 204) << width;
  }
}

TEST_F(MainWindow, TabsSwitchPagesAndKeepOneSelected) {
  int actions = 0;
  // Counted while the test runs: the connections go with `counting`, before
  // `actions` does (the tabs live on into the next tests of the program).
  QObject counting;
  for (CustTabButton* t : Tabs()) QObject::connect(t, &CustTabButton::Action, &counting, [&actions] { ++actions; });
  const QList<int> pageOfTab = {0, 1, 2, 3, 4};
  // Starts away from tab 0, which is already selected, and never names the same tab twice in a
  // row. Each of the 7 clicks therefore changes the page and counts as one action.
  const QList<int> order = {1, 2, 3, 4, 0, 3, 1};
  for (int i : order) {
    Click(Tabs()[i]);
    EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentIndex(), pageOfTab[i]) << i;
    EXPECT_EQ(w->Stato().iPagina, pageOfTab[i]) << i;
    EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentWidget(), Pages()[i]) << i;
    for (CustTabButton* t : Tabs()) EXPECT_EQ(t->Selected(), t == Tabs()[i]) << i << t->Caption.toStdString();
  }
  EXPECT_EQ(actions, order.size());
  // A click on the selected tab runs nothing.
  Click(guitest::Controllo<CustTabButton>(w, "cmdCreaSistema"));
  EXPECT_EQ(actions, order.size());
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentIndex(), 1);

  // The saved-systems tab gives its page the window again.
  w->cntSistSalvati()->ParentWindow = nullptr;
  Click(guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati"));
  EXPECT_EQ(w->cntSistSalvati()->ParentWindow, w);
  Click(guitest::Controllo<CustTabButton>(w, "cmdStorico"));
  guitest::SaveArtifact(w, "main", "wMain-storico.png");
}

TEST_F(MainWindow, PrintSettingsTabReloadsTheCalibrationAndFocusesItsFirstField) {
  // focusWidget() is null while the application has no active window, so the focus check below
  // depends on this.
  QApplication::setActiveWindow(w);
  ASSERT_NE(guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX"), nullptr);
  // Values that differ from the expected ones are put in first, so that the checks after the click
  // show that the tab really reloaded colours and zoom.
  w->cntImpStampa()->ImpostaColori(Qt::black, Qt::black);
  guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText("9999");

  Click(guitest::Controllo<CustTabButton>(w, "cmdTestStampa"));
  QApplication::processEvents();
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentIndex(), 4);
  EXPECT_EQ(w->cntImpStampa()->Stato().BackColor, QColor(0x4E, 0x9F, 0x43));
  EXPECT_EQ(w->cntImpStampa()->Stato().BorderColor, QColor(0xFD, 0xC3, 0x00));
  EXPECT_EQ(QApplication::focusWidget(), guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX"));
  // What the tab shows is what a fresh load of the stored calibration gives.
  const QString shown = guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->text();
  // If the click had left the "9999" in place, this load would replace it and the two texts would
  // differ.
  w->cntImpStampa()->LoadSettings();
  EXPECT_EQ(guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->text(), shown);
  guitest::SaveArtifact(w, "main", "wMain-stampa.png");

  // A second click on the selected tab leaves the typed value alone.
  guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText("typed");
  Click(guitest::Controllo<CustTabButton>(w, "cmdTestStampa"));
  EXPECT_EQ(guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->text(), "typed");
  Click(guitest::Controllo<CustTabButton>(w, "cmdStorico"));
  // Throws away the "typed" text, so the field shows the stored calibration again.
  w->cntImpStampa()->LoadSettings();
}

TEST_F(MainWindow, HelpButtonOpensTheGuideOfThePageShown) {
  struct Case {
    int page;
    const char* url;
  };
  const Case cases[] = {{0, "https://sito.test/come-iniziare/"},
                        {1, "https://sito.test/sistemi/"},
                        {2, "https://sito.test/verifica-sistema/"},
                        {3, "https://sito.test/algoritmi/"},
                        {4, "https://sito.test/impostazioni-stampante/"}};
  for (const Case& c : cases) {
    // Only the page shown decides, however it was reached.
    guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentIndex(c.page);
    urls.urls.clear();
    Click(guitest::Controllo<CustButton>(w, "cmdGuida"));
    EXPECT_EQ(urls.urls, QStringList{c.url}) << c.page;
  }
  // Just outside the five pages on either side there is no guide.
  EXPECT_EQ(wMain::GuidaPath(5), "");
  EXPECT_EQ(wMain::GuidaPath(-1), "");
  // setCurrentIndex moves the page without touching the tabs. Going back to page 0 makes page and
  // selected tab agree again.
  guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentIndex(0);
}

TEST_F(MainWindow, HelpMenuOpensTheSitePages) {
  struct Case {
    const char* item;
    const char* url;
  };
  const Case cases[] = {{"mnuVideoTutorial", "https://sito.test/come-iniziare/"},
                        {"mnuGuidaAiSistemi", "https://sito.test/sistemi/"},
                        {"mnuGuidaAgliAlgoritmi", "https://sito.test/algoritmi/"},
                        {"mnuGuidaVerificaSistema", "https://sito.test/verifica-sistema/"},
                        {"mnuGuidaGiocaOnLine", "https://sito.test/gioca-online/"},
                        {"mnuGuidaSettingStampante", "https://sito.test/impostazioni-stampante/"},
                        {"mnuGuidaStatistiche", "https://sito.test/statistiche/"},
                        // The home address exactly: no "/" at the end.
                        {"mnuSitoWeb", "https://sito.test"}};
  for (const Case& c : cases) {
    QAction* item = MainMenuBar::Instance()->ItemNamed(c.item);
    ASSERT_NE(item, nullptr) << c.item;
    urls.urls.clear();
    item->trigger();
    EXPECT_EQ(urls.urls, QStringList{c.url}) << c.item;
  }
}

// Every link to a page of the web that no browser can open says so in a
// message that gives the address to open by hand; where a browser opens it,
// nothing is said. The window it was asked from goes on as it would (the
// about window closes, as after any press of its button).
TEST_F(MainWindow, ALinkThatNoBrowserCanOpenIsToldWithItsAddress) {
  struct Case {
    const char* link;
    std::function<void()> press;
    const char* title;
    const char* url;
  };
  // Turns null by itself when the window is deleted. It is declared outside the table because the
  // about window's case fills it through a reference, once in each of the two loops below.
  QPointer<wInfo> info;
  const Case cases[] = {
      {"the banner's Guida",
       [this] {
         guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentIndex(0);
         Click(guitest::Controllo<CustButton>(w, "cmdGuida"));
       },
       "Guida", "https://sito.test/come-iniziare/"},
      {"a guide of the Help menu", [] { MainMenuBar::Instance()->ItemNamed("mnuGuidaAiSistemi")->trigger(); }, "Guida",
       "https://sito.test/sistemi/"},
      {"the Help menu's site", [] { MainMenuBar::Instance()->ItemNamed("mnuSitoWeb")->trigger(); },
       "Visita il sito web", "https://sito.test"},
      {"a statistics window's Guida",
       [] {
         // Built on the stack and never shown: pressing its button is enough, and it is gone when
         // the lambda returns.
         wStatsImpMediVinc window;
         window.cmdGuida->Push();
       },
       "Guida", "https://sito.test/importi-medi/"},
      {"the about window's review page",
       [&info] {
         info = SingleInstance<wInfo>();
         info->show();
         info->cmdGameSisal->Push();
         // The closed window is deleted later, through a posted event. Sending those events here
         // runs the deletion now, so the check sees it and the second loop starts from a new
         // window.
         QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         EXPECT_TRUE(info.isNull());
       },
       "Informazioni su...", "https://it.trustpilot.com/evaluate/sito.test"},
      {"a new version's notification",
       [] {
         MyNSUserNotificationCenterDelegateMBS delegate;
         UserNotification n;
         n.activationType = 1;
         delegate.didActivateNotification(nullptr, n);
       },
       "Nuova versione disponibile", "https://sito.test/download/?mov=upd"},
  };
  // Collects the messages the program would show, so each can be read as data and none waits for
  // someone to close it. It serves both loops, which is why `shown` is cleared before each press.
  guitest::DialogCapture dialogs;
  {
    // Holds only for this block; the recorder is set again after it for the second pass.
    guitest::NoBrowser none;
    Log::Capture log;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.link);
      dialogs.shown.clear();
      c.press();
      // An assertion, because the lines below read shown[0].
      ASSERT_EQ(dialogs.shown.size(), 1);
      EXPECT_EQ(dialogs.shown[0].title, c.title);
      EXPECT_EQ(dialogs.shown[0].message, "La pagina non si è aperta nel browser.");
      EXPECT_EQ(dialogs.shown[0].explanation,
                QString("Non è stato trovato un browser web con cui aprirla. Per leggerla, apri a mano questo "
                        "indirizzo in un browser:\n\n") +
                    c.url);
      EXPECT_FALSE(dialogs.shown[0].question);
      EXPECT_TRUE(log.Contains(QString("App.ApriPaginaWeb - nessun browser ha aperto ") + c.url))
          << log.Lines().join('\n').toStdString();
    }
  }
  // The same links are now pressed with a browser that accepts them: the address must reach it and
  // no message may appear.
  App::SetBrowser(urls.Browser());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    dialogs.shown.clear();
    urls.urls.clear();
    c.press();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(urls.urls, QStringList{c.url});
  }
  guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentIndex(0);
}

// The desktop's opener with no browser behind it (or one that dies) ends in
// failure: once it has ended the player is told so with the address, the
// window never waited for it, and nothing it wrote reaches the terminal.
// Where it opens the page, nothing is said.
TEST_F(MainWindow, AnOpenerThatFailsIsToldWithTheAddressAndNeverReachesTheTerminal) {
  const QString url = "https://sito.test/come-iniziare/";
  const struct {
    const char* caso;
    // A shell command. In "kill -9 $$" the shell kills itself, so the opener ends by a signal and
    // has no exit code, which the log words differently from "exit 3".
    const char* fine;  // how the opener ends
    const char* come;  // as the log says it; none when the page opened
  } casi[] = {
      {"no browser behind it", "exit 3", "uscita 3"},
      {"an opener that dies", "kill -9 $$", "terminato da un segnale"},
      {"a browser opens the page", "exit 0", nullptr},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    guitest::FakeOpener opener(c.fine);
    guitest::DialogCapture dialogs;
    Log::Capture log;
    guitest::TerminaleCatturato terminale;
    guitest::Controllo<QStackedWidget>(w, "tbPage")->setCurrentIndex(0);
    Click(guitest::Controllo<CustButton>(w, "cmdGuida"));
    // The window goes on while the opener still holds the address.
    const bool subito = dialogs.shown.isEmpty() && !opener.Finito();
    // The result is kept, not asserted at once: the opener must still be let go and the terminal
    // given back before a failure can leave the test.
    const bool avviato = guitest::WaitUntil([&] { return opener.Avviato(); }, 20000);
    // Until this call the opener does not end, which is how `subito` can tell that the click
    // returned without waiting for it.
    opener.LasciaAndare();
    // A failure is awaited through its message. A success shows nothing to wait for, so the test
    // waits for the opener to end and then lets events run for 300 ms more, on a condition that
    // never comes true, to give a wrong message time to appear.
    if (c.come) {
      guitest::WaitUntil([&] { return !dialogs.shown.isEmpty(); }, 30000);
    } else {
      guitest::WaitUntil([&] { return opener.Finito(); }, 30000);
      guitest::WaitUntil([] { return false; }, 300);
    }
    // Comes before the checks, so that what they print on failure goes to the real terminal and
    // not into the capture.
    const QString scritto = terminale.Rilascia();
    EXPECT_TRUE(subito) << "the window waited for the opener";
    ASSERT_TRUE(avviato);
    EXPECT_EQ(opener.Argomenti(), url);
    EXPECT_FALSE(scritto.contains("dell'apritore")) << scritto.toStdString();
    if (!c.come) {
      EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join(" | ").toStdString();
      EXPECT_FALSE(log.AnyStartsWith("App.ApriPaginaWeb")) << log.Lines().join('\n').toStdString();
      // A page that opened has no message to examine, so the rest of the checks are for the
      // failing cases only.
      continue;
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Guida");
    EXPECT_EQ(dialogs.shown[0].message, "La pagina non si è aperta nel browser.");
    EXPECT_EQ(dialogs.shown[0].explanation,
              "Il programma che la passa al browser (xdg-open) non è riuscito ad aprirla: forse non c'è un browser "
              "web da usare. Per leggerla, apri a mano questo indirizzo in un browser:\n\n" +
                  url);
    EXPECT_FALSE(dialogs.shown[0].question);
    EXPECT_TRUE(log.Contains("App.ApriPaginaWeb - xdg-open non ha aperto " + url + " (" + c.come + ")"))
        << log.Lines().join('\n').toStdString();
  }
}

// Chooses a menu item whose handler shows a modal window, and reports the
// class of that window; the window is closed again at once.
QString ModalWindowOf(const char* item) {
  QString shown;
  // Queued before the item is chosen, because trigger() returns only once the modal window is
  // closed. The timer fires inside that window's own event loop, reads its class and closes it,
  // which lets trigger() return.
  QTimer::singleShot(0, [&shown] {
    QWidget* modal = QApplication::activeModalWidget();
    // With no modal window the name stays empty, and the caller's comparison fails.
    if (!modal) return;
    shown = modal->metaObject()->className();
    modal->close();
  });
  MainMenuBar::Instance()->ItemNamed(item)->trigger();
  // When the item opens no modal window the timer is still pending here. It must fire before this
  // function returns, since it writes to the local `shown` by reference.
  QApplication::processEvents();
  return shown;
}

TEST_F(MainWindow, StatisticsMenuOpensEachWindowModallyAndDiscardsItAfterwards) {
  struct Case {
    const char* item;
    const char* window;
  };
  const Case cases[] = {{"mnuStatsFreqAmbi", "wStatsFreqAmbi"},
                        {"mnuStatsFreqTerni", "wStatsFreqTerni"},
                        {"mnuStatsFreqGemelli", "wStatsFreqGemelli"},
                        {"mnuStatsCronomiaFreq", "wStatsCronomiaFreq"},
                        {"mnuStatsCronomiaRit", "wStatsCronomiaRit"},
                        {"mnuStatsAndamentoNumeri", "wStatsAndamentoNumeri"},
                        {"mnuStatsNumeriInUscitaRit", "wStatsAndamentoRitardi"},
                        {"mnuStatsPronNumRit", "wStatsPronNumRit"},
                        {"mnuStatsPronNumSpia", "wStatsPronNumSpia"},
                        {"mnuStatsFirmaGrafica", "wStatsFirmaGrafica"},
                        {"mnuStatsMediaVincite", "wStatsImpMediVinc"},
                        {"mnuInfoSu", "wInfo"}};
  for (const Case& c : cases) EXPECT_EQ(ModalWindowOf(c.item), c.window) << c.item;
  // A closed window is gone: the next choice builds a new one.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // OpenSingleInstance gives the window already open, or null when there is none. It finds none
  // here because the line above ran the pending deletions.
  EXPECT_EQ(OpenSingleInstance<wStatsFreqAmbi>(), nullptr);
  EXPECT_EQ(OpenSingleInstance<wInfo>(), nullptr);
}

TEST_F(MainWindow, OperatorsDictionaryIsReplacedOnlyByRowsThatWereRead) {
  DbSQLite& db = *mDB::DB;
  db.SQLExecute(
      "insert into TB01_GIOCAONLINE (TB01_ID, TB01_CODICE, TB01_URL, TB01_HTMLFOCUS_WIN, TB01_HTMLFOCUS_MAC,"
      " TB01_TABAFTERDOUBLENUN_MAC, TB01_TABFORSS_MAC, TB01_TABAFTERSS_WIN, TB01_DATAREG) values"
      " (0, 'VERSIONE', '2.49', 0, 0, 0, 0, 0, '2026-10-09 10:00:00'),"
      " (1, 'SISAL', 'https://a.test/', 1, 2, -1, 1, 7, NULL),"
      " (2, 'LOTTO', 'https://b.test/', 0, 1, 1, 0, 3, NULL)");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  w->RefreshDicGiocaOnline();
  const auto& ops = App::dicGiocaOnline();
  // Exactly the three rows just inserted. A key that is missing would give a default value below,
  // so the checks on it would fail without crashing.
  ASSERT_EQ(ops.size(), 3);
  EXPECT_EQ(ops.value("VERSIONE").TB01_ID, 0);
  EXPECT_EQ(ops.value("VERSIONE").TB01_URL, "2.49");
  // Asserted before the date is read through the optional. The other two rows leave this column
  // NULL.
  ASSERT_TRUE(ops.value("VERSIONE").TB01_DATAREG.has_value());
  EXPECT_EQ(ops.value("VERSIONE").TB01_DATAREG->date(), QDate(2026, 10, 9));
  EXPECT_EQ(ops.value("SISAL").TB01_URL, "https://a.test/");
  EXPECT_TRUE(ops.value("SISAL").TB01_HTMLFOCUS_WIN);
  // The flag columns are true only for exactly 1, so 2 and -1 both read as false.
  // TB01_TABAFTERSS_WIN is a number and keeps its 7.
  EXPECT_FALSE(ops.value("SISAL").TB01_HTMLFOCUS_MAC) << "2 is not 1";
  EXPECT_FALSE(ops.value("SISAL").TB01_TABAFTERDOUBLENUN_MAC) << "-1 is not 1";
  EXPECT_EQ(ops.value("SISAL").TB01_TABAFTERSS_WIN, 7);
  EXPECT_TRUE(ops.value("LOTTO").TB01_HTMLFOCUS_MAC);

  // A failed read keeps the operators known so far and says why in the log.
  db.SQLExecute("alter table TB01_GIOCAONLINE rename to TB01_ALTROVE");
  ASSERT_FALSE(db.Error);
  {
    Log::Capture log;
    w->RefreshDicGiocaOnline();
    EXPECT_EQ(App::dicGiocaOnline().size(), 3);
    EXPECT_TRUE(log.AnyStartsWith("wMain.RefreshDicGiocaOnline - ErrorCode: ")) << log.Lines().join(" | ").toStdString();
  }
  db.SQLExecute("alter table TB01_ALTROVE rename to TB01_GIOCAONLINE");

  // An empty table is read fine: no operator is left.
  db.SQLExecute("delete from TB01_GIOCAONLINE");
  Log::Capture log;
  w->RefreshDicGiocaOnline();
  EXPECT_TRUE(App::dicGiocaOnline().isEmpty());
  EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join(" | ").toStdString();
}

TEST_F(MainWindow, CloseClosesBothDatabases) {
  // `w` would dangle once the window is deleted, while a QPointer turns null and can be tested.
  // This test stands last because gtest runs tests in the order they are defined, and it destroys
  // the window the others use.
  QPointer<wMain> window = w;
  window->close();
  // Closing the window disconnects the databases but leaves their objects in place, so they can
  // still be asked for their state.
  EXPECT_FALSE(mDB::DB->IsConnected());
  ASSERT_NE(userDB::uDB(), nullptr);
  EXPECT_FALSE(userDB::uDB()->IsConnected());
  // close() only schedules the deletion; sending the posted delete events carries it out before
  // the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
