// The about window: its form, its version lines, how it closes and its
// review button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "PaginaWeb.h"
#include "BuildInfo.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "GuiTestSupport.h"
#include "SingleWindow.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "wInfo.h"

namespace {

using testsupport::UrlRecorder;

// Starts the program for each test with a site address of its own and a recorder in place of the
// browser, so the review button opens no real page. Tests open the window with Open, close it
// through its controls, then call Flush and look at a QPointer to see whether it is gone.
class AboutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("QUINTORA_SITE_URL", "https://www.sito.test");
    guitest::StartProgram();
    App::SetBrowser(urls.Browser());
  }
  // The recorder is a member and dies with the test, so the program must stop using it before
  // then.
  void TearDown() override { App::SetBrowser(nullptr); }

  // A window built as the menu builds it, shown without blocking.
  static wInfo* Open() {
    wInfo* w = SingleInstance<wInfo>();
    w->show();
    QApplication::processEvents();
    return w;
  }
  // A window closed with deleteLater lives on until its DeferredDelete event is delivered, and
  // processEvents does not deliver it when called outside a running event loop. Without this call
  // the QPointer checks would still find the window.
  static void Flush() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  UrlRecorder urls;
};

TEST_F(AboutWindow, FormAndTheValuesOfThisBuild) {
  QPointer<wInfo> w = Open();
  EXPECT_EQ(w->size(), QSize(580, 350));
  // Equal minimum and maximum sizes keep the player from resizing the window.
  EXPECT_EQ(w->minimumSize(), QSize(580, 350));
  EXPECT_EQ(w->maximumSize(), QSize(580, 350));
  EXPECT_TRUE(w->windowTitle().isEmpty());
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0x4E, 0x9F, 0x43));

  struct Control {
    QWidget* widget;
    QRect where;
  };
  // The last button ends at x = -150 + 80 = -70, so it lies wholly outside the window and is never
  // seen, though it exists and carries the same caption as the visible close button.
  const Control controls[] = {{w->IMG_LOGO, {10, 10, 128, 128}},      {w->Label1, {160, 10, 200, 40}},
                              {w->lblVersion, {165, 55, 280, 25}},    {w->cmdGameSisal, {450, 10, 120, 60}},
                              {w->cmdClose, {10, 292, 170, 30}},      {w->lblCopyright, {10, 325, 450, 20}},
                              {w->lblVersDB, {480, 325, 90, 20}},     {w->pushChiudi, {-150, -100, 80, 22}}};
  for (const Control& c : controls) EXPECT_EQ(c.widget->geometry(), c.where) << c.widget->objectName().toStdString();
  EXPECT_EQ(w->Label1->text(), "Quintora");
  EXPECT_EQ(w->cmdClose->Caption(), "Chiudi");
  EXPECT_EQ(w->pushChiudi->text(), "Chiudi");
  EXPECT_TRUE(w->lblVersDB->alignment() & Qt::AlignRight);

  // Version and build date, with day and month on two digits.
  const QDate built = BuildInfo::BuildDate();
  ASSERT_TRUE(built.isValid());
  EXPECT_EQ(w->lblVersion->text(), "Ver. 2.48 del " + built.toString("dd/MM/yyyy"));
  // Checks the shape apart from the build date itself: a fifth day must read 05, and nothing may
  // follow the year.
  EXPECT_TRUE(QRegularExpression("^Ver\\. 2\\.48 del \\d\\d/\\d\\d/\\d{4}$").match(w->lblVersion->text()).hasMatch());
  EXPECT_EQ(BuildInfo::VersionLine(), w->lblVersion->text()) << "the banner shows the same line";
  // The archive's version comes first, then the one of the user's database.
  EXPECT_EQ(w->lblVersDB->text(), "(2.48-2.48)");

  // The current year, plain digits, in place of the placeholder.
  const QString year = QString::number(QDate::currentDate().year());
  EXPECT_TRUE(wInfo::CopyrightTemplate().contains("YYYY"));
  EXPECT_FALSE(w->lblCopyright->text().contains("YYYY"));
  EXPECT_TRUE(w->lblCopyright->text().contains(year)) << w->lblCopyright->text().toStdString();
  EXPECT_TRUE(w->lblCopyright->text().contains("SuperEnalottoOggi.com")) << "the history's attribution";
  EXPECT_LE(w->lblCopyright->fontMetrics().horizontalAdvance(w->lblCopyright->text()), 450) << "fits its label";

  guitest::SaveArtifact(w, "main", "wInfo.png");
  w->cmdClose->Push();
  Flush();
  EXPECT_TRUE(w.isNull());
}

TEST_F(AboutWindow, EachOpeningReadsTheStoredVersionsAfresh) {
  struct Case {
    const char* archiveSql;
    const char* userSql;
    const char* shown;
  };
  // The cases run in this order on the same databases. The first removes the archive's version,
  // the second puts it back and removes the user's, the third puts that back too, so both are
  // stored again at the end. An empty statement leaves that database as the previous case left it.
  const Case cases[] = {
      {"delete from IM01_SETTINGS where IM01_ID = 1", "", "(n.d.-2.48)"},
      {"insert into IM01_SETTINGS (IM01_ID, IM01_VERSION) values (1, '2.48')", "delete from IM00_SETTINGS",
       "(2.48-n.d.)"},
      {"", "insert into IM00_SETTINGS (IM00_ID, IM00_VERSION) values (1, '2.48')", "(2.48-2.48)"},
  };
  for (const Case& c : cases) {
    if (*c.archiveSql) mDB::DB->SQLExecute(c.archiveSql);
    ASSERT_FALSE(mDB::DB->Error) << mDB::DB->ErrorMessage.toStdString();
    if (*c.userSql) userDB::uDB()->SQLExecute(c.userSql);
    ASSERT_FALSE(userDB::uDB()->Error) << userDB::uDB()->ErrorMessage.toStdString();
    // A new window each time: the text can follow the change just made only if the versions are
    // read again at opening.
    QPointer<wInfo> w = Open();
    EXPECT_EQ(w->lblVersDB->text(), c.shown);
    w->cmdClose->Push();
    Flush();
    EXPECT_TRUE(w.isNull()) << "closing discards the window";
  }
}

TEST_F(AboutWindow, EscapeClosesItAndReturnDoesNothing) {
  QPointer<wInfo> w = Open();
  int closes = 0;
  QObject::connect(w->cmdClose, &CustButton::Action, [&closes] { ++closes; });

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  // Delivers any pending deletion first; otherwise a window that Return had closed would still
  // look alive in the next check.
  Flush();
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(closes, 0);

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w, &escape);
  // sendEvent is synchronous, so the button's action has already been counted here, while the
  // window itself goes only with the Flush below.
  EXPECT_EQ(closes, 1) << "Escape goes through the close button";
  Flush();
  EXPECT_TRUE(w.isNull());
}

TEST_F(AboutWindow, ReviewButtonOpensTheReviewPageAndCloses) {
  QPointer<wInfo> w = Open();
  w->cmdGameSisal->Push();
  // The address ends with the host of the site set in SetUp, without its scheme. Comparing the
  // whole list also proves that one push opens one page.
  EXPECT_EQ(urls.urls, QStringList{"https://it.trustpilot.com/evaluate/www.sito.test"});
  Flush();
  EXPECT_TRUE(w.isNull());
}

// A version that cannot be read (a database another program holds, its
// check under way) reads "n.d.", whole in its label, and says why when
// pointed at; read again while the window is open, it shows once it can be.
TEST_F(AboutWindow, OpensWhenNeitherDatabaseIsOpen) {
  // Both are closed before the window is built, so its first reading finds neither version.
  mDB::DB->Close();
  userDB::uDB()->Close();
  QPointer<wInfo> w = Open();
  EXPECT_EQ(w->lblVersDB->text(), "(n.d.-n.d.)");
  EXPECT_LE(w->lblVersDB->fontMetrics().horizontalAdvance(w->lblVersDB->text()), w->lblVersDB->width());
  EXPECT_TRUE(w->lblVersDB->toolTip().contains("non disponibile")) << w->lblVersDB->toolTip().toStdString();
  guitest::SaveArtifact(w, "main", "about_versions_not_readable.png");
  // Connecting again serves the rest of this test and leaves the databases open for the tests that
  // follow.
  ASSERT_TRUE(mDB::DB->Connect());
  ASSERT_TRUE(userDB::uDB()->Connect());
  // Nothing here touches the window after the two connections: it has to read the versions again
  // by itself, hence the wait instead of an immediate check.
  EXPECT_TRUE(guitest::WaitUntil([&w] { return w->lblVersDB->text() == "(2.48-2.48)"; }, 10000))
      << w->lblVersDB->text().toStdString();
  EXPECT_TRUE(w->lblVersDB->toolTip().isEmpty());
  w->cmdClose->Push();
  Flush();
  EXPECT_TRUE(w.isNull());
}

}  // namespace
