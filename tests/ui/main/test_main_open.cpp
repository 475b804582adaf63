// The main window's start on the shipped data files: both databases open,
// the title, the operators dictionary. The version checks and replacements
// are tested on the start-up's own unit (tests/app/test_avvio_dati.cpp).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "AppMain.h"
#include "Log.h"
#include "QuintoraLogo.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

// Swallows what the program would notify, so that the start under test posts nothing to the
// desktop.
class NullCenter : public NotificationCenter {
 public:
  void deliverNotification(const UserNotification&) override {}
};

// Gives -1 when the select returns no record set, so that a failed query is not taken for an empty
// table. The table name goes into the SQL as it is: pass only fixed names.
qint64 Count(DbSQLite& db, const QString& table) {
  auto rs = db.SQLSelect("select count(*) as N from " + table);
  return rs ? rs->Field("N").IntegerValue() : -1;
}

// The program is started once for the whole suite, and the tests share its databases, window and
// dictionary: what one test changes is there for the next. The statics are therefore set before
// the first test and hold until the last.
class MainOpen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new QTemporaryDir;
    dialogs = new QStringList;
    // Keeps the text of each message instead of showing it. Like the notification centre and the
    // folders below, it has to be in place before Event_Open, which is what the tests look at.
    mFunz::DialogHandler h;
    h.showDialog = [](const QString&, const QString& m, const QString&, bool) { *dialogs << m; };
    mFunz::SetDialogHandler(h);
    App::SetNotificationCenterFactory([] { return std::make_unique<NullCenter>(); });
    App::SetStartupOverrides(testsupport::BinaryPath("share/quintora/IniFiles/"), root->filePath("data/"));
    App::Event_Open();
    dataFolder = App::cStart()->pathAppIni();
  }
  // The data folder goes with the suite, its databases closed first.
  static void TearDownTestSuite() {
    // Either may be missing if the start failed, hence the checks.
    if (mDB::DB) mDB::DB->Close();
    if (userDB::uDB()) userDB::uDB()->Close();
    delete root;
    root = nullptr;
  }
  static QTemporaryDir* root;
  static QStringList* dialogs;
  static QString dataFolder;
};
QTemporaryDir* MainOpen::root = nullptr;
QStringList* MainOpen::dialogs = nullptr;
QString MainOpen::dataFolder;

TEST_F(MainOpen, FirstStartOpensTheShippedArchiveAndUserDatabase) {
  EXPECT_TRUE(dialogs->isEmpty()) << dialogs->join("; ").toStdString();
  for (const char* f : {"Quintora.s3db", "Quintora_ini.s3db", "UserData.s3db", "QNT_128.png"})
    EXPECT_TRUE(QFile::exists(dataFolder + f)) << f;
  ASSERT_TRUE(mDB::DB && mDB::DB->IsConnected());
  EXPECT_EQ(mDB::DB->currVersionDB, "2.48");
  // The lower bound tells the shipped archive from an empty one, and fails on Count's -1 too.
  EXPECT_GT(Count(*mDB::DB, "ES01_ESTRAZIONI"), 4000);
  ASSERT_NE(userDB::uDB(), nullptr);
  EXPECT_TRUE(userDB::uDB()->IsConnected());
  EXPECT_EQ(userDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(wMain::Instance()->windowTitle(), "Quintora - Ver. 2.48");
}

TEST_F(MainOpen, OperatorsDictionaryFollowsTheTable) {
  DbSQLite& db = *mDB::DB;
  db.SQLExecute(
      "insert into TB01_GIOCAONLINE (TB01_ID, TB01_CODICE, TB01_URL, TB01_HTMLFOCUS_MAC, TB01_TABFORSS_MAC)"
      " values (1, 'SISAL', 'https://a.test/', 1, 2), (2, 'LOTTO', 'https://b.test/', 0, 1)");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  // A stale entry: a refresh that only added rows would leave 3 entries, not 2.
  App::dicGiocaOnline().insert("VECCHIO", TB01_GIOCAONLINE());
  wMain::Instance()->RefreshDicGiocaOnline();
  const auto& ops = App::dicGiocaOnline();
  ASSERT_EQ(ops.size(), 2) << "the old dictionary is replaced";
  EXPECT_EQ(ops.value("SISAL").TB01_URL, "https://a.test/");
  EXPECT_TRUE(ops.value("SISAL").TB01_HTMLFOCUS_MAC);
  // The row stores 2 here, so a plain "not zero" test would wrongly give true.
  EXPECT_FALSE(ops.value("SISAL").TB01_TABFORSS_MAC) << "a flag is true only for a stored 1";
  EXPECT_TRUE(ops.value("LOTTO").TB01_TABFORSS_MAC);

  db.SQLExecute("delete from TB01_GIOCAONLINE");
  wMain::Instance()->RefreshDicGiocaOnline();
  EXPECT_TRUE(App::dicGiocaOnline().isEmpty());
}

// The banner's icon is read from the shipped QNT_128.png rather than painted
// again at every start: the banner looks the same either way, and a picture
// that is not the 128 x 128 icon gets the painted one.
TEST_F(MainOpen, TheBannerFromTheShippedIconIsThePaintedOne) {
  const QImage shipped(testsupport::BinaryPath("share/quintora/IniFiles/QNT_128.png"));
  ASSERT_EQ(shipped.size(), QSize(128, 128));
  const QImage painted = QuintoraLogo::Banner().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage read = QuintoraLogo::Banner(shipped).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The loop takes its bounds from the painted banner and reads both images, so the sizes must
  // agree first.
  ASSERT_EQ(read.size(), painted.size());
  int worst = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) {
      const QRgb a = painted.pixel(x, y), b = read.pixel(x, y);
      // Keeps the largest difference of a single channel over the whole banner: 10 against 12 in
      // red and 30 against 29 in blue give 2, within the limit of 3.
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    }
  EXPECT_LE(worst, 3) << "the shipped icon is the painted one, saved without loss";
  // A null image and one of the wrong size; the second's pixels are never filled, so the result
  // must not depend on them.
  for (const QImage& other : {QImage(), QImage(64, 64, QImage::Format_ARGB32)})
    EXPECT_EQ(QuintoraLogo::Banner(other), QuintoraLogo::Banner());
}

}  // namespace
