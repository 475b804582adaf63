// Start-up on damaged data folders: a missing or unreadable archive, a
// replacement by the reference copy that fails, a user database that cannot be
// opened. The user is told once, only about what stays unopened, and the
// window works on with empty pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "SingleWindow.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/contStorico.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "wInfo.h"
#include "wMain.h"

namespace {

const QString kArchiveNotOpen = "Impossibile aprire l'archivio delle estrazioni.";
const QString kUserNotOpen = "Impossibile aprire i sistemi salvati.";

enum class Archive { Missing, Garbage, Old };

qint64 Draws(DbSQLite& db) {
  auto rs = db.SQLSelect("select count(*) as N from ES01_ESTRAZIONI");
  return rs ? rs->Field("N").IntegerValue() : -1;
}

QString StoredVersion(const QString& file) {
  DbSQLite db(file);
  if (!db.Connect()) return "<chiuso>";
  return mDB::GetDatabaseVersionIni(db);
}

class MainStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    shipped = guitest::StartProgram();
    w = wMain::Instance();
    folder = dir.path() + "/";
    DbSQLite reference(shipped + "Quintora_ini.s3db");
    ASSERT_TRUE(reference.Connect());
    referenceDraws = Draws(reference);
  }

  // A data folder with the archive in the given state, the reference copy
  // when wanted, and a blocker that makes the replacement fail.
  void Prepare(Archive archive, bool reference, bool blockReplacement) {
    const QString path = folder + "Quintora.s3db";
    QFile::remove(path);
    QFile::remove(folder + "Quintora_ini.s3db");
    QDir(folder + "Quintora.s3db.part").removeRecursively();
    if (archive == Archive::Garbage) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(8192, 'x'));
    } else if (archive == Archive::Old) {
      ASSERT_TRUE(QFile::copy(shipped + "Quintora.s3db", path));
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
      DbSQLite db(path);
      ASSERT_TRUE(db.Connect());
      db.SQLExecute("delete from ES01_ESTRAZIONI where ES01_ANNO = 2026; update IM01_SETTINGS set IM01_VERSION = '2.40';");
      ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
      oldDraws = Draws(db);
    }
    if (reference) {
      ASSERT_TRUE(QFile::copy(shipped + "Quintora_ini.s3db", folder + "Quintora_ini.s3db"));
    }
    if (blockReplacement) {
      ASSERT_TRUE(QDir().mkpath(folder + "Quintora.s3db.part"));
      QFile f(folder + "Quintora.s3db.part/occupato");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }

  QTemporaryDir dir;
  QString shipped, folder;
  wMain* w = nullptr;
  qint64 referenceDraws = 0, oldDraws = 0;
};

TEST_F(MainStartup, ArchiveIsReportedOnlyWhenItStaysUnopened) {
  struct Case {
    const char* name;
    Archive archive;
    bool reference, blocked;
    bool open;          // the archive is open afterwards
    bool replaced;      // it holds the reference copy's draws
    const char* version;  // its stored version afterwards
  };
  const Case cases[] = {
      {"missing, restored from the reference copy", Archive::Missing, true, false, true, true, "2.48"},
      {"unreadable, restored from the reference copy", Archive::Garbage, true, false, true, true, "2.48"},
      {"missing, no reference copy", Archive::Missing, false, false, false, false, ""},
      {"older, replacement failed", Archive::Old, true, true, true, false, "2.40"},
      {"unreadable, replacement failed", Archive::Garbage, true, true, false, false, ""},
      {"older, no reference copy", Archive::Old, false, false, true, false, "2.48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.archive, c.reference, c.blocked);
    guitest::DialogCapture dialogs;
    Log::Capture log;
    EXPECT_EQ(w->OpenArchive(folder), c.open);
    EXPECT_EQ(mDB::DB->IsConnected(), c.open);
    EXPECT_EQ(dialogs.Messages(), c.open ? QStringList() : QStringList{kArchiveNotOpen});
    if (c.open) {
      EXPECT_EQ(Draws(*mDB::DB), c.replaced ? referenceDraws : oldDraws);
      EXPECT_EQ(mDB::GetDatabaseVersion(), c.version);
    }
    if (c.blocked) {
      EXPECT_TRUE(log.Contains("bSovrascriviDB: SI"));
      EXPECT_TRUE(log.AnyStartsWith("wMain.Open - archivio non sostituito")) << log.Lines().join(" | ").toStdString();
    }
    if (c.archive == Archive::Missing && !c.open) {
      EXPECT_FALSE(QFile::exists(folder + "Quintora.s3db")) << "never created empty";
    }
    if (c.archive == Archive::Garbage && !c.open) {
      EXPECT_EQ(QFile(folder + "Quintora.s3db").size(), 8192) << "left as it was";
    }
  }
}

TEST_F(MainStartup, FailedReplacementIsTriedAgainAtTheNextStart) {
  Prepare(Archive::Old, true, true);
  w->OpenArchive(folder);
  EXPECT_EQ(Draws(*mDB::DB), oldDraws);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.40") << "the version row still asks for the replacement";

  QDir(folder + "Quintora.s3db.part").removeRecursively();
  Log::Capture log;
  w->OpenArchive(folder);
  EXPECT_TRUE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(StoredVersion(folder + "Quintora.s3db"), "2.48");
}

TEST_F(MainStartup, WindowWorksOnWithNeitherDatabaseOpen) {
  Prepare(Archive::Garbage, false, false);
  {
    QFile f(folder + "UserData.s3db");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'y'));
  }
  guitest::DialogCapture dialogs;
  w->OpenDatabases(folder);
  EXPECT_EQ(dialogs.Messages(), (QStringList{kArchiveNotOpen, kUserNotOpen}));
  EXPECT_FALSE(mDB::DB->IsConnected());
  ASSERT_NE(userDB::uDB(), nullptr);
  EXPECT_FALSE(userDB::uDB()->IsConnected());

  // Every later step runs on the unopened handles without failing hard and
  // without telling the user again.
  w->RefreshMontepremio();
  w->RefreshDicGiocaOnline();
  w->cntStorico->RefreshData();
  w->cntSistSalvati->RefreshData(0);
  w->cntAlgoritmi->RefreshData();
  for (CustTabButton* tab : {w->cmdCreaSistema, w->cmdSistemiSalvati, w->cmdAlgoritmi, w->cmdTestStampa, w->cmdStorico})
    tab->Push();
  wInfo* about = SingleInstance<wInfo>();
  EXPECT_EQ(about->lblVersDB->text(), "(-)");
  about->close();
  guitest::SaveArtifact(w, "main", "wMain-senza-archivio.png");
  EXPECT_EQ(dialogs.Messages().size(), 2) << dialogs.Messages().join(" | ").toStdString();
}

}  // namespace
