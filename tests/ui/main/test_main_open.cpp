// The main window's start on the shipped data files: copy, version check,
// replacement of an older archive, user database.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "AppMain.h"
#include "Log.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

class NullCenter : public NotificationCenter {
 public:
  void deliverNotification(const UserNotification&) override {}
};

qint64 Count(DbSQLite& db, const QString& table) {
  auto rs = db.SQLSelect("select count(*) as N from " + table);
  return rs ? rs->Field("N").IntegerValue() : -1;
}

class MainOpen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new QTemporaryDir;
    dialogs = new QStringList;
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
  EXPECT_GT(Count(*mDB::DB, "ES01_ESTRAZIONI"), 4000);
  ASSERT_NE(userDB::uDB(), nullptr);
  EXPECT_TRUE(userDB::uDB()->IsConnected());
  EXPECT_EQ(userDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(wMain::Instance()->windowTitle(), "Quintora - Ver. 2.48");
}

TEST_F(MainOpen, OlderArchiveIsReplacedByTheReferenceCopy) {
  DbSQLite& db = *mDB::DB;
  db.SQLExecute("delete from ES01_ESTRAZIONI where ES01_ANNO = 2026; update IM01_SETTINGS set IM01_VERSION = '2.40';");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  const qint64 before = Count(db, "ES01_ESTRAZIONI");
  Log::Capture log;
  wMain::Instance()->OpenDatabases(dataFolder);
  EXPECT_TRUE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_GT(Count(*mDB::DB, "ES01_ESTRAZIONI"), before);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_FALSE(QFile::exists(dataFolder + "Quintora.s3db.new"));
  EXPECT_FALSE(QFile::exists(dataFolder + "Quintora.s3db.old"));
}

TEST_F(MainOpen, CurrentArchiveIsKeptAsItIs) {
  DbSQLite& db = *mDB::DB;
  db.SQLExecute("delete from ES01_ESTRAZIONI where ES01_ANNO = 2026 and ES01_CONCORSO = 162");
  const qint64 before = Count(db, "ES01_ESTRAZIONI");
  Log::Capture log;
  wMain::Instance()->OpenDatabases(dataFolder);
  EXPECT_FALSE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_EQ(Count(*mDB::DB, "ES01_ESTRAZIONI"), before);
}

TEST_F(MainOpen, StoredVersionDecidesReplacementAndUpgrade) {
  struct Case {
    const char* stored;
    bool replaced;   // "bSovrascriviDB: SI"
    bool below213;   // "iDbAppVersion <= 212"
  };
  const Case cases[] = {{"2.12", true, true}, {"2.13", true, false}, {" 2.47 ", true, false},
                        {"", true, true},     {"2.48", false, false}, {"2.50", false, false}};
  for (const Case& c : cases) {
    mDB::DB->SQLExecute("update IM01_SETTINGS set IM01_VERSION = '" + QString(c.stored) + "'");
    ASSERT_FALSE(mDB::DB->Error) << mDB::DB->ErrorMessage.toStdString();
    Log::Capture log;
    wMain::Instance()->OpenDatabases(dataFolder);
    EXPECT_EQ(log.Contains("bSovrascriviDB: SI"), c.replaced) << c.stored;
    EXPECT_EQ(log.Contains("iDbAppVersion <= 212"), c.below213) << c.stored;
    if (c.replaced) EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48") << c.stored;
  }
}

TEST_F(MainOpen, OperatorsDictionaryFollowsTheTable) {
  DbSQLite& db = *mDB::DB;
  db.SQLExecute(
      "insert into TB01_GIOCAONLINE (TB01_ID, TB01_CODICE, TB01_URL, TB01_HTMLFOCUS_MAC, TB01_TABFORSS_MAC)"
      " values (1, 'SISAL', 'https://a.test/', 1, 2), (2, 'LOTTO', 'https://b.test/', 0, 1)");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  App::dicGiocaOnline().insert("VECCHIO", TB01_GIOCAONLINE());
  wMain::Instance()->RefreshDicGiocaOnline();
  const auto& ops = App::dicGiocaOnline();
  ASSERT_EQ(ops.size(), 2) << "the old dictionary is replaced";
  EXPECT_EQ(ops.value("SISAL").TB01_URL, "https://a.test/");
  EXPECT_TRUE(ops.value("SISAL").TB01_HTMLFOCUS_MAC);
  EXPECT_FALSE(ops.value("SISAL").TB01_TABFORSS_MAC) << "a flag is true only for a stored 1";
  EXPECT_TRUE(ops.value("LOTTO").TB01_TABFORSS_MAC);

  db.SQLExecute("delete from TB01_GIOCAONLINE");
  wMain::Instance()->RefreshDicGiocaOnline();
  EXPECT_TRUE(App::dicGiocaOnline().isEmpty());
}

// An archive whose delay history was written without each number's first
// output (as earlier versions wrote it) gets it written anew at the next
// start, exactly as the reference copy holds it; the draws downloaded since
// stay. A complete history is left alone.
TEST_F(MainOpen, AnIncompleteDelayHistoryIsWrittenAnewAtStart) {
  auto history = [](DbSQLite& db) {
    QStringList rows;
    auto rs = db.SQLSelect("select ST05_NUMBER, ST05_RITARDO from ST05_NUM_RITARDI order by ST05_ID");
    for (int r = 0; rs && r < rs->RecordCount(); ++r)
      rows << rs->Field(r, 0).StringValue() + "," + rs->Field(r, 1).StringValue();
    return rows;
  };
  DbSQLite reference(dataFolder + "Quintora_ini.s3db");
  ASSERT_TRUE(reference.Connect());
  const QStringList expected = history(reference);
  ASSERT_EQ(expected.size(), 6 * Count(reference, "ES01_ESTRAZIONI"));

  DbSQLite& db = *mDB::DB;
  db.SQLExecute("delete from ST05_NUM_RITARDI where ST05_ID in "
                "(select min(ST05_ID) from ST05_NUM_RITARDI group by ST05_NUMBER)");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  ASSERT_EQ(Count(db, "ST05_NUM_RITARDI"), expected.size() - 90);
  {
    Log::Capture log;
    wMain::Instance()->OpenDatabases(dataFolder);
    EXPECT_TRUE(log.AnyStartsWith("Storico dei ritardi ricostruito"));
    EXPECT_FALSE(log.Contains("bSovrascriviDB: SI")) << "the archive itself is kept";
  }
  EXPECT_EQ(history(*mDB::DB), expected);
  EXPECT_TRUE(dialogs->isEmpty()) << dialogs->join("; ").toStdString();

  Log::Capture again;
  wMain::Instance()->OpenDatabases(dataFolder);
  EXPECT_FALSE(again.AnyStartsWith("Storico dei ritardi ricostruito"));
}

TEST_F(MainOpen, MissingReferenceCopyLeavesTheArchiveAlone) {
  DbSQLite& db = *mDB::DB;
  db.SQLExecute("update IM01_SETTINGS set IM01_VERSION = '2.40'");
  const qint64 before = Count(db, "ES01_ESTRAZIONI");
  ASSERT_TRUE(QFile::remove(dataFolder + "Quintora_ini.s3db"));
  wMain::Instance()->OpenDatabases(dataFolder);
  EXPECT_EQ(Count(*mDB::DB, "ES01_ESTRAZIONI"), before);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48") << "the old archive is upgraded in place";
}

}  // namespace
