// Start-up on damaged data folders: a missing, unreadable or damaged archive,
// a replacement by the reference copy that fails, a user database that cannot
// be opened, is empty or lacks tables. A damaged archive is kept aside and
// replaced by the reference copy; the user is told once, about that and about
// what stays unopened, and the window works on with empty pages.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "CustTabButton.h"
#include "AppMain.h"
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
#include "Controlli.h"

namespace {

const QString kArchiveNotOpen = "Impossibile aprire l'archivio delle estrazioni.";
const QString kUserNotOpen = "Impossibile aprire i sistemi salvati.";
const QString kRestored = "L'archivio delle estrazioni era danneggiato ed è stato sostituito con la copia di riferimento.";
const QString kNotRestored = "L'archivio delle estrazioni è danneggiato e non è stato possibile ripristinarlo.";

// Missing; not a database at all; a database with one page overwritten (its
// version row still reads); older than the reference copy.
enum class Archive { Missing, Garbage, DamagedPage, Old };

// Overwrites one 4 KB page of a database file (numbered from 1) with bytes.
void OverwritePage(const QString& path, int page, char byte) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
  f.write(QByteArray(4096, byte));
}

// The files of the folder that keep a damaged archive aside.
QStringList KeptAside(const QString& folder) {
  return QDir(folder).entryList({"Quintora-danneggiato-*"}, QDir::Files, QDir::Name);
}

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
    for (const QString& f : KeptAside(folder)) QFile::remove(folder + f);
    QDir(folder + "Quintora.s3db.part").removeRecursively();
    if (archive == Archive::Garbage) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(8192, 'x'));
    } else if (archive == Archive::DamagedPage) {
      ASSERT_TRUE(QFile::copy(shipped + "Quintora.s3db", path));
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
      OverwritePage(path, 800, '\x5a');
      ASSERT_EQ(StoredVersion(path), "2.48") << "the version row still reads";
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

TEST_F(MainStartup, ArchiveIsReportedOnlyWhenItStaysUnopenedOrWasDamaged) {
  struct Case {
    const char* name;
    Archive archive;
    bool reference, blocked;
    bool open;            // the archive is open afterwards
    bool replaced;        // it holds the reference copy's draws
    const char* version;  // its stored version afterwards
    QString message;      // the one message the user sees, if any
    bool keptAside;       // the damaged file kept under a dated name
  };
  const Case cases[] = {
      {"missing, restored from the reference copy", Archive::Missing, true, false, true, true, "2.48", {}, false},
      {"unreadable, restored from the reference copy", Archive::Garbage, true, false, true, true, "2.48", kRestored,
       true},
      {"one page damaged, restored from the reference copy", Archive::DamagedPage, true, false, true, true, "2.48",
       kRestored, true},
      {"missing, no reference copy", Archive::Missing, false, false, false, false, "", kArchiveNotOpen, false},
      {"older, replacement failed", Archive::Old, true, true, true, false, "2.40", {}, false},
      {"unreadable, replacement failed", Archive::Garbage, true, true, false, false, "", kNotRestored, false},
      {"one page damaged, no reference copy", Archive::DamagedPage, false, false, false, false, "", kNotRestored,
       false},
      {"older, no reference copy", Archive::Old, false, false, true, false, "2.48", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.archive, c.reference, c.blocked);
    const QByteArray before = [&] {
      QFile f(folder + "Quintora.s3db");
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    guitest::DialogCapture dialogs;
    Log::Capture log;
    EXPECT_EQ(w->OpenArchive(folder), c.open);
    EXPECT_EQ(mDB::DB->IsConnected(), c.open);
    EXPECT_EQ(dialogs.Messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    if (c.open) {
      EXPECT_EQ(Draws(*mDB::DB), c.replaced ? referenceDraws : oldDraws);
      EXPECT_EQ(mDB::GetDatabaseVersion(), c.version);
      EXPECT_EQ(mDB::DB->CheckIntegrity(), DbSQLite::Integrity::Intact);
    }
    if (c.blocked) {
      EXPECT_TRUE(log.AnyStartsWith("wMain.Open - archivio")) << log.Lines().join(" | ").toStdString();
    }
    if (c.archive == Archive::Missing && !c.open) {
      EXPECT_FALSE(QFile::exists(folder + "Quintora.s3db")) << "never created empty";
    }
    // A damaged archive is kept, byte for byte: aside under a dated name when
    // restored, in its place otherwise.
    const QStringList aside = KeptAside(folder);
    if (c.keptAside) {
      ASSERT_EQ(aside.size(), 1);
      EXPECT_TRUE(aside[0].contains(QRegularExpression(R"(^Quintora-danneggiato-\d{4}-\d{2}-\d{2}_\d{6}\.s3db$)")))
          << aside[0].toStdString();
      QFile kept(folder + aside[0]);
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), before);
      EXPECT_EQ(dialogs.shown.value(0).explanation.count(aside[0]), 1) << "the message names the kept file";
    } else {
      EXPECT_TRUE(aside.isEmpty());
      if (!c.open && c.archive != Archive::Missing) {
        QFile same(folder + "Quintora.s3db");
        ASSERT_TRUE(same.open(QIODevice::ReadOnly));
        EXPECT_EQ(same.readAll(), before) << "left as it was";
      }
    }
  }
}

// Healed once, the archive is told about once: the next start finds it sound
// and says nothing.
TEST_F(MainStartup, ARestoredArchiveIsToldOnce) {
  Prepare(Archive::DamagedPage, true, false);
  guitest::DialogCapture dialogs;
  ASSERT_TRUE(w->OpenArchive(folder));
  ASSERT_EQ(dialogs.Messages(), QStringList{kRestored});
  EXPECT_EQ(KeptAside(folder).size(), 1);
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
  // The message says how the draws stored since come back.
  EXPECT_TRUE(dialogs.shown[0].explanation.contains("Scarica estrazioni"));

  w->OpenArchive(folder);
  EXPECT_EQ(dialogs.Messages(), QStringList{kRestored}) << "nothing more at the next start";
  EXPECT_EQ(KeptAside(folder).size(), 1);
}

// The check started early, while the program starts, counts only for the file
// it checked: damage done after it began is found, and a damaged file
// replaced meanwhile by a sound one is kept.
TEST_F(MainStartup, AnEarlyCheckCountsOnlyForTheFileItChecked) {
  const QString path = folder + "Quintora.s3db";
  struct Case {
    const char* name;
    Archive before;        // the file the early check reads
    bool damageAfter;      // one page damaged once the check has begun
    QStringList messages;  // what the user is told when the archive opens
  };
  const Case cases[] = {
      {"damaged after the check began", Archive::Old, true, {kRestored}},
      {"sound file put in place of a damaged one", Archive::DamagedPage, false, {}},
      {"sound and unchanged", Archive::Old, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.before, true, false);
    if (c.before == Archive::Old) {
      DbSQLite db(path);
      ASSERT_TRUE(db.Connect());
      db.SQLExecute("update IM01_SETTINGS set IM01_VERSION = '2.48'");  // no replacement by version
    }
    wMain::StartArchiveCheck(folder);
    QThread::msleep(300);  // the check is done by now
    if (c.damageAfter) OverwritePage(path, 800, '\x5a');
    if (c.before == Archive::DamagedPage) {
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(QFile::copy(shipped + "Quintora.s3db", path));
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    guitest::DialogCapture dialogs;
    EXPECT_TRUE(w->OpenArchive(folder));
    EXPECT_EQ(dialogs.Messages(), c.messages);
    EXPECT_EQ(mDB::DB->CheckIntegrity(), DbSQLite::Integrity::Intact);
  }
}

// A dated name is never one already taken.
TEST(DamagedArchiveName, IsDatedAndNeverTaken) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const QDateTime when(QDate(2026, 10, 9), QTime(21, 30, 5));
  EXPECT_EQ(wMain::DamagedArchiveName(folder, when), "Quintora-danneggiato-2026-10-09_213005.s3db");
  QFile(folder + "Quintora-danneggiato-2026-10-09_213005.s3db").open(QIODevice::WriteOnly);
  EXPECT_EQ(wMain::DamagedArchiveName(folder, when), "Quintora-danneggiato-2026-10-09_213005-2.s3db");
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

// A user database without any of its tables holds nothing to lose: the shipped
// one takes its place, the user is told, and saving works. One that lacks some
// tables gets them, keeping what it holds.
TEST_F(MainStartup, AUserDatabaseWithoutItsTablesIsMadeAnew) {
  const QString path = folder + "UserData.s3db";
  const QString kRemade = "L'archivio dei sistemi salvati era vuoto ed è stato ricreato.";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    QStringList messages;
    qint64 algorithmsBefore;  // kept from the old file
  };
  const Case cases[] = {
      {"an empty file", [&] { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, {kRemade}, 0},
      {"only the version table an earlier start made",
       [&] {
         DbSQLite db(path);
         ASSERT_TRUE(db.CreateDatabaseFile());
         db.SQLExecute("create table IM00_SETTINGS (IM00_ID integer primary key, IM00_VERSION text);"
                       "insert into IM00_SETTINGS values (1, '1.00');");
         ASSERT_FALSE(db.Error);
       },
       {kRemade}, 0},
      {"a table missing among others",
       [&] {
         ASSERT_TRUE(QFile::copy(shipped + "UserData.s3db", path));
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
         DbSQLite db(path);
         ASSERT_TRUE(db.Connect());
         AL01_ALGORITMI a;
         a.AL01_NOME = "Mio";
         ASSERT_TRUE(userDB::Insert_AL01(a, nullptr, &db));
         db.SQLExecute("drop table AL02_REGOLE;");
         ASSERT_FALSE(db.Error);
       },
       {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    userDB::uDB()->Close();
    QFile::remove(path);
    c.prepare();
    guitest::DialogCapture dialogs;
    ASSERT_TRUE(w->OpenUserDatabase(folder));
    EXPECT_EQ(dialogs.Messages(), c.messages);
    DbSQLite& user = *userDB::uDB();
    EXPECT_EQ(userDB::TabelleUtentePresenti(user), userDB::TabelleUtente().size());
    EXPECT_EQ(userDB::GetDatabaseVersion(), "2.48");
    auto before = userDB::GetRs_AL01(0);
    EXPECT_EQ(before ? before->RecordCount() : 0, c.algorithmsBefore);
    // Saving works.
    AL01_ALGORITMI a;
    a.AL01_NOME = "Nuovo";
    EXPECT_TRUE(userDB::Insert_AL01(a));
    AL02_REGOLE r;
    r.AL02_ID_AL01 = 1;
    EXPECT_TRUE(userDB::Insert_AL02(r));
  }

  // Without a shipped user database to copy the user is told it failed.
  userDB::uDB()->Close();
  QFile::remove(path);
  QFile(path).open(QIODevice::WriteOnly);
  QTemporaryDir noShipped;
  const QString previous = App::cStart()->overrideContIni;
  App::cStart()->overrideContIni = noShipped.path() + "/";
  guitest::DialogCapture dialogs;
  w->OpenUserDatabase(folder);
  App::cStart()->overrideContIni = previous;
  EXPECT_EQ(dialogs.Messages(), QStringList{"Impossibile creare l'archivio dei sistemi salvati."});
  EXPECT_EQ(QFile(path).size(), 0) << "the empty file stays as it was";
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
  // The archive cannot be restored without a reference copy; a user database
  // that is no database is never replaced, only reported.
  EXPECT_EQ(dialogs.Messages(), (QStringList{kNotRestored, kUserNotOpen}));
  {
    QFile user(folder + "UserData.s3db");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), QByteArray(4096, 'y'));
  }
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
  for (CustTabButton* tab : {guitest::Controllo<CustTabButton>(w, "cmdCreaSistema"), guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati"), guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi"), guitest::Controllo<CustTabButton>(w, "cmdTestStampa"), guitest::Controllo<CustTabButton>(w, "cmdStorico")})
    tab->Push();
  wInfo* about = SingleInstance<wInfo>();
  EXPECT_EQ(about->lblVersDB->text(), "(-)");
  about->close();
  guitest::SaveArtifact(w, "main", "wMain-senza-archivio.png");
  EXPECT_EQ(dialogs.Messages().size(), 2) << dialogs.Messages().join(" | ").toStdString();
}

}  // namespace
