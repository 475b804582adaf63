// The start-up's work on the databases of the data folder, without a window:
// the archive replaced by a newer reference copy, its version row, its delay
// history; a missing, unreadable, damaged or incomplete archive, or a folder
// in its place, kept aside and replaced by the reference copy; a user
// database that is empty, belongs to another program, is damaged or lacks
// tables or columns. What is stored is never lost: a file the start-up
// cannot use is kept, byte for byte, in its place or aside under a dated
// name, and the player is told where.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "App.h"
#include "AvvioDati.h"
#include "FileUtente.h"
#include "Log.h"
#include "STARTUP.h"
#include "TestSupport.h"
#include "archive/DrawStoring.h"
#include "data/archive/mDB.h"
#include "DamagedDataFolders.h"
#include "DiscoPiccolo.h"
#include "data/user/userDB.h"

namespace {

using namespace damagedfolders;

QString Shipped() { return testsupport::BinaryPath("share/quintora/IniFiles/"); }

QStringList Texts(const QList<avvio::Messaggio>& messages) {
  QStringList out;
  for (const avvio::Messaggio& m : messages) out << m.testo;
  return out;
}

qint64 Count(DbSQLite& db, const QString& table) {
  auto rs = db.SQLSelect("select count(*) as N from " + table);
  return rs ? rs->Field("N").IntegerValue() : -1;
}

qint64 Draws(DbSQLite& db) { return Count(db, "ES01_ESTRAZIONI"); }

QString StoredVersion(const QString& file) {
  DbSQLite db(file);
  if (!db.Connect()) return "<chiuso>";
  return mDB::GetDatabaseVersionIni(db);
}

// The delay history as rows "number,delay" in their order.
QStringList DelayHistory(DbSQLite& db) {
  QStringList rows;
  auto rs = db.SQLSelect("select ST05_NUMBER, ST05_RITARDO from ST05_NUM_RITARDI order by ST05_ID");
  for (int r = 0; rs && r < rs->RecordCount(); ++r)
    rows << rs->Field(r, 0).StringValue() + "," + rs->Field(r, 1).StringValue();
  return rows;
}

// FileUtente's watch hands its answers to the event loop of the thread that
// made it.
void EventLoop() {
  static int argc = 1;
  static char nome[] = "test_app_avvio";
  static char* argv[] = {nome, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

qint64 SavedSystems() {
  auto rs = userDB::GetRs_SS01(0);
  return rs ? rs->RecordCount() : 0;
}

// A data folder of its own for each test, its databases closed at the end.
class StartupData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    start.overrideContIni = Shipped();
    start.overrideAppData = root.filePath("data/");
    folder = start.pathAppIni();
    ASSERT_TRUE(QDir().mkpath(folder));
    DbSQLite reference(Shipped() + "Quintora_ini.s3db");
    ASSERT_TRUE(reference.Connect());
    referenceDraws = Draws(reference);
  }
  void TearDown() override {
    mDB::SegnaInAttesa(QString());
    if (mDB::DB) mDB::DB->Close();
    if (userDB::uDB()) userDB::uDB()->Close();
    avvio::DimenticaControlli();
    userDB::SegnaDanneggiato(false);
  }

  // The start as the program makes it: the early checks, the copy of the
  // shipped files, the archive, the user database.
  struct Start {
    avvio::EsitoArchivio archive;
    avvio::EsitoUtente user;
    QStringList Messages() const { return Texts(archive.messaggi) + Texts(user.messaggi); }
  };
  Start StartProgram() {
    avvio::AvviaControlli(folder);
    start.CreaCartelleProgramma();
    avvio::LeggiRiferimentoInAnticipo(folder);
    Start s;
    s.archive = avvio::ApriArchivio(folder);
    s.user = avvio::ApriDatabaseUtente(folder, Shipped());
    avvio::DimenticaControlli();
    return s;
  }

  QTemporaryDir root;
  STARTUP start;
  QString folder;
  qint64 referenceDraws = 0;
};

// ---- the archive ----------------------------------------------------------------

// Missing; not a database at all; a database with one page overwritten (its
// version row still reads); older than the reference copy.
enum class Archive { Missing, Garbage, DamagedPage, Old };

class ArchiveStartup : public StartupData {
 protected:
  // A data folder with the archive in the given state, the reference copy
  // when wanted, and a blocker that makes the replacement fail.
  void Prepare(Archive archive, bool reference, bool blockReplacement) {
    const QString path = folder + "Quintora.s3db";
    QFile::remove(path);
    QFile::remove(folder + "Quintora_ini.s3db");
    for (const QString& f : KeptAside(folder, "Quintora-danneggiato-*")) QFile::remove(folder + f);
    QDir(folder + "Quintora.s3db.part").removeRecursively();
    if (archive == Archive::Garbage) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(8192, 'x'));
    } else if (archive == Archive::DamagedPage) {
      ASSERT_TRUE(QFile::copy(Shipped() + "Quintora.s3db", path));
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
      OverwritePage(path, 800, '\x5a');
      ASSERT_EQ(StoredVersion(path), "2.48") << "the version row still reads";
    } else if (archive == Archive::Old) {
      ASSERT_TRUE(QFile::copy(Shipped() + "Quintora.s3db", path));
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
      DbSQLite db(path);
      ASSERT_TRUE(db.Connect());
      Exec(db, "delete from ES01_ESTRAZIONI where ES01_ANNO = 2026; update IM01_SETTINGS set IM01_VERSION = '2.40';");
      oldDraws = Draws(db);
    }
    if (reference) {
      ASSERT_TRUE(QFile::copy(Shipped() + "Quintora_ini.s3db", folder + "Quintora_ini.s3db"));
    }
    if (blockReplacement) {
      ASSERT_TRUE(QDir().mkpath(folder + "Quintora.s3db.part"));
      QFile f(folder + "Quintora.s3db.part/occupato");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
  }

  qint64 oldDraws = 0;
};

TEST_F(ArchiveStartup, ArchiveIsReportedOnlyWhenItStaysUnopenedOrWasDamaged) {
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
    const QByteArray before = Bytes(folder + "Quintora.s3db");
    Log::Capture log;
    const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
    EXPECT_EQ(e.aperto, c.open);
    EXPECT_EQ(mDB::DB->IsConnected(), c.open);
    EXPECT_EQ(Texts(e.messaggi), c.message.isEmpty() ? QStringList() : QStringList{c.message});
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
    const QStringList aside = KeptAside(folder, "Quintora-danneggiato-*");
    if (c.keptAside) {
      ASSERT_EQ(aside.size(), 1);
      EXPECT_TRUE(aside[0].contains(QRegularExpression(R"(^Quintora-danneggiato-\d{4}-\d{2}-\d{2}_\d{6}\.s3db$)")))
          << aside[0].toStdString();
      EXPECT_EQ(e.messoDaParte, aside[0]);
      EXPECT_EQ(Bytes(folder + aside[0]), before);
      EXPECT_EQ(e.messaggi.value(0).spiegazione.count(aside[0]), 1) << "the message names the kept file";
    } else {
      EXPECT_TRUE(aside.isEmpty());
      if (!c.open && c.archive != Archive::Missing) {
        EXPECT_EQ(Bytes(folder + "Quintora.s3db"), before) << "left as it was";
      }
    }
  }
}

// Healed once, the archive is told about once: the next start finds it sound
// and says nothing.
TEST_F(ArchiveStartup, ARestoredArchiveIsToldOnce) {
  Prepare(Archive::DamagedPage, true, false);
  avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  ASSERT_TRUE(e.aperto);
  ASSERT_EQ(Texts(e.messaggi), QStringList{kRestored});
  EXPECT_EQ(KeptAside(folder, "Quintora-danneggiato-*").size(), 1);
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
  // The message says how the draws stored since come back.
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains("Scarica estrazioni"));

  e = avvio::ApriArchivio(folder);
  EXPECT_TRUE(e.messaggi.isEmpty()) << "nothing more at the next start";
  EXPECT_EQ(KeptAside(folder, "Quintora-danneggiato-*").size(), 1);
}

// The check started early, while the program starts, counts only for the file
// it checked: damage done after it began is found, and a damaged file
// replaced meanwhile by a sound one is kept.
TEST_F(ArchiveStartup, AnEarlyCheckCountsOnlyForTheFileItChecked) {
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
      Exec(db, "update IM01_SETTINGS set IM01_VERSION = '2.48'");  // no replacement by version
    }
    avvio::AvviaControlli(folder);
    // The check has given its verdict.
    EXPECT_EQ(avvio::IntegroAlControlloAnticipato(path), c.before == Archive::Old);
    if (c.damageAfter) OverwritePage(path, 800, '\x5a');
    if (c.before == Archive::DamagedPage) {
      ASSERT_TRUE(QFile::remove(path));
      ASSERT_TRUE(QFile::copy(Shipped() + "Quintora.s3db", path));
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
    EXPECT_TRUE(e.aperto);
    EXPECT_EQ(Texts(e.messaggi), c.messages);
    EXPECT_EQ(mDB::DB->CheckIntegrity(), DbSQLite::Integrity::Intact);
  }
}

// A dated name is never one already taken.
TEST(DamagedArchiveName, IsDatedAndNeverTaken) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const QDateTime when(QDate(2026, 10, 9), QTime(21, 30, 5));
  EXPECT_EQ(avvio::NomeArchivioDanneggiato(folder, when), "Quintora-danneggiato-2026-10-09_213005.s3db");
  QFile(folder + "Quintora-danneggiato-2026-10-09_213005.s3db").open(QIODevice::WriteOnly);
  EXPECT_EQ(avvio::NomeArchivioDanneggiato(folder, when), "Quintora-danneggiato-2026-10-09_213005-2.s3db");
  // A folder takes a name as well.
  QDir().mkpath(folder + "Quintora-cartella-2026-10-09_213005");
  EXPECT_EQ(avvio::NomeLibero(folder, "Quintora-cartella", when, QString()), "Quintora-cartella-2026-10-09_213005-2");
}

// An archive another program holds for the whole of the opening's wait
// cannot be read: nothing of it is known, so it is neither replaced by the
// reference copy (that would lose the draws downloaded since) nor written;
// the player is told once that another program uses it, the window's handle
// stays closed and every reading on it is told as the hold, and no worker
// opens the file. The opening then waits off the window's thread and, once
// the archive is free, does what the start does (here the replacement due),
// and the window's handle takes the archive.
TEST_F(ArchiveStartup, AHeldArchiveIsNeverReplacedNorWrittenAndIsOpenedOnceFree) {
  Prepare(Archive::Old, true, false);  // older than the reference copy: a replacement is due
  const QString path = folder + "Quintora.s3db";
  const QByteArray before = Bytes(path);
  auto other = std::make_unique<DbSQLite>(path);
  ASSERT_TRUE(other->Connect());
  other->SQLExecute("begin exclusive");
  ASSERT_FALSE(other->Error);
  Log::Capture log;
  const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_FALSE(e.aperto);
  EXPECT_TRUE(e.occupato);
  EXPECT_FALSE(e.sostituito);
  EXPECT_FALSE(e.ripristinato);
  ASSERT_EQ(Texts(e.messaggi), QStringList{"L'archivio delle estrazioni è usato da un altro programma."});
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains(
      "Le estrazioni saranno lette appena l'altro programma lascia libero il file: chiudi l'altro programma."))
      << e.messaggi[0].spiegazione.toStdString();
  EXPECT_TRUE(avvio::AperturaArchivioSospesa());
  EXPECT_FALSE(mDB::DB->IsConnected());
  // A reading on the window's handle fails as the hold, with its one text.
  EXPECT_FALSE(mDB::GetRs_ESXX(5).has_value());
  EXPECT_TRUE(mDB::Occupato());
  // A worker's connection is not even opened.
  const std::unique_ptr<DbSQLite> worker = mDB::ConnessioneDelLavoro(path, mDB::kAttesaLavoroMs);
  EXPECT_FALSE(worker->IsConnected());
  EXPECT_TRUE(mDB::Occupato(*worker));

  // The opening that waits, on a thread of its own, until the file is free.
  std::atomic<bool> stop{false};
  auto waiting = std::async(std::launch::async, [&] { return avvio::AttendiArchivioLibero(folder, &stop); });
  EXPECT_EQ(Bytes(path), before) << "left as it was";
  EXPECT_FALSE(log.Contains("bSovrascriviDB: SI"));
  other.reset();
  avvio::EsitoArchivio opened = waiting.get();
  EXPECT_TRUE(opened.aperto);
  EXPECT_TRUE(opened.sostituito) << "the replacement due is made once the archive is free";
  EXPECT_TRUE(avvio::AperturaArchivioSospesa()) << "until the window's handle takes it";
  opened = avvio::RiapriArchivio(opened);
  EXPECT_TRUE(opened.aperto);
  EXPECT_FALSE(avvio::AperturaArchivioSospesa());
  ASSERT_TRUE(mDB::DB->IsConnected());
  EXPECT_EQ(mDB::DB->BusyTimeout(), mDB::kAttesaBreveMs);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
  EXPECT_TRUE(KeptAside(folder, "Quintora-danneggiato-*").isEmpty());
}

// The opening that waits for a held archive ends at its stop (the program's
// end), wherever it is, and has then replaced and written nothing: the
// archive keeps its bytes and the opening still waits for the next start.
TEST_F(ArchiveStartup, AStopEndsTheWaitForAHeldArchiveAtOnceWithNothingDone) {
  Prepare(Archive::Old, true, false);
  const QString path = folder + "Quintora.s3db";
  const QByteArray before = Bytes(path);
  {
    DbSQLite other(path);
    ASSERT_TRUE(other.Connect());
    other.SQLExecute("begin exclusive");
    ASSERT_FALSE(other.Error);
    Log::Capture log;
    ASSERT_TRUE(avvio::ApriArchivio(folder).occupato);
    std::atomic<bool> stop{false};
    auto waiting = std::async(std::launch::async, [&] { return avvio::AttendiArchivioLibero(folder, &stop); });
    stop = true;
    // The wait has no end of its own: only the stop brings it back.
    const avvio::EsitoArchivio e = waiting.get();
    EXPECT_TRUE(e.occupato);
    EXPECT_FALSE(e.aperto);
    EXPECT_TRUE(avvio::RiapriArchivio(e).occupato);
    EXPECT_TRUE(avvio::AperturaArchivioSospesa());
    EXPECT_FALSE(log.Contains("bSovrascriviDB: SI"));
    other.SQLExecute("rollback");
  }
  EXPECT_EQ(Bytes(path), before);

  const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_TRUE(e.aperto);
  EXPECT_TRUE(e.sostituito);
  EXPECT_FALSE(avvio::AperturaArchivioSospesa());
}

TEST_F(ArchiveStartup, FailedReplacementIsTriedAgainAtTheNextStart) {
  Prepare(Archive::Old, true, true);
  avvio::ApriArchivio(folder);
  EXPECT_EQ(Draws(*mDB::DB), oldDraws);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.40") << "the version row still asks for the replacement";

  QDir(folder + "Quintora.s3db.part").removeRecursively();
  Log::Capture log;
  const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_TRUE(e.sostituito);
  EXPECT_TRUE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(StoredVersion(folder + "Quintora.s3db"), "2.48");
}

// The replacement by a newer reference copy, refused by the disk (a small
// disk of the test's own): an archive that was there stays byte for byte,
// and the log says the true cause, as the disk is; one that was not there is
// said as not made, never as one that "stays as before".
TEST_F(StartupData, AReplacementTheDiskRefusesSaysItsTrueCause) {
  const struct {
    const char* nome;
    bool archivio;  // an older archive there
    bool inode;     // the disk has room and no inode left
    const char* riga;
  } casi[] = {
      {"an older archive, room less than the copy needs", true, false,
       "wMain.Open - archivio non sostituito, resta quello di prima (sul disco non c'è abbastanza spazio): "},
      {"no archive, no inode left", false, true,
       "wMain.Open - archivio non creato dalla copia di riferimento, non c'è (il disco non può contenere altri file "
       "(ha esaurito gli inode)): "},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    testsupport::DiscoPiccolo disco(c.inode ? 64 : 16, c.inode ? 64 : 0);
    if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
    const QString dati = disco.Cartella() + "IniFiles/";
    ASSERT_TRUE(QDir().mkpath(dati));
    ASSERT_TRUE(QFile::copy(Shipped() + "Quintora_ini.s3db", dati + "Quintora_ini.s3db"));
    const QString archivio = dati + "Quintora.s3db";
    if (c.archivio) {
      ASSERT_TRUE(QFile::copy(Shipped() + "Quintora.s3db", archivio));
      QFile::setPermissions(archivio, QFile::ReadOwner | QFile::WriteOwner);
      DbSQLite db(archivio);
      ASSERT_TRUE(db.Connect());
      Exec(db, "update IM01_SETTINGS set IM01_VERSION = '2.40';");
    }
    if (c.inode) {
      ASSERT_TRUE(disco.EsaurisciInode());
    }
    const testsupport::FileSulDisco prima = testsupport::Fotografa(archivio);
    Log::Capture log;
    const avvio::EsitoArchivio e = avvio::ApriArchivio(dati);
    if (mDB::DB) mDB::DB->Close();
    EXPECT_FALSE(e.sostituito);
    EXPECT_TRUE(log.Contains(QString::fromUtf8(c.riga) + archivio)) << qPrintable(log.Lines().join('\n'));
    EXPECT_TRUE(log.Lines().filter("il disco è pieno").isEmpty()) << qPrintable(log.Lines().join('\n'));
    EXPECT_EQ(testsupport::Fotografa(archivio), prima) << "byte for byte, or still not there";
    EXPECT_FALSE(QFileInfo::exists(archivio + ".part"));
    EXPECT_EQ(e.aperto, c.archivio);
  }
}

// ---- the archive's version --------------------------------------------------------

// A data folder after a first start on the shipped files.
class StartedData : public StartupData {
 protected:
  void SetUp() override {
    StartupData::SetUp();
    const Start s = StartProgram();
    ASSERT_TRUE(s.archive.aperto && s.user.aperto);
    ASSERT_TRUE(s.Messages().isEmpty()) << s.Messages().join("; ").toStdString();
  }
  QStringList OpenDatabases() {
    const avvio::EsitoArchivio a = avvio::ApriArchivio(folder);
    const avvio::EsitoUtente u = avvio::ApriDatabaseUtente(folder, Shipped());
    return Texts(a.messaggi) + Texts(u.messaggi);
  }
};

TEST_F(StartedData, FirstStartOpensTheShippedArchiveAndUserDatabase) {
  for (const char* f : {"Quintora.s3db", "Quintora_ini.s3db", "UserData.s3db", "QNT_128.png"})
    EXPECT_TRUE(QFile::exists(folder + f)) << f;
  ASSERT_TRUE(mDB::DB && mDB::DB->IsConnected());
  EXPECT_EQ(mDB::DB->currVersionDB, "2.48");
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
  ASSERT_NE(userDB::uDB(), nullptr);
  EXPECT_TRUE(userDB::uDB()->IsConnected());
  EXPECT_EQ(userDB::GetDatabaseVersion(), "2.48");
  EXPECT_FALSE(userDB::Danneggiato());
}

// A rebuild of the archive killed before its end left its file and a journal
// beside the archive: the next start removes them, and opens the archive as
// it was.
TEST_F(StartedData, ALeftoverRebuildIsRemovedAtStart) {
  const qint64 before = Draws(*mDB::DB);
  mDB::DB->Close();
  const QString leftover = folder + "Quintora.s3db.ricostruzione";
  for (const QString& f : {leftover, leftover + "-journal"}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  EXPECT_TRUE(OpenDatabases().isEmpty());
  EXPECT_FALSE(QFile::exists(leftover));
  EXPECT_FALSE(QFile::exists(leftover + "-journal"));
  ASSERT_TRUE(mDB::DB->IsConnected());
  EXPECT_EQ(Draws(*mDB::DB), before);
}

TEST_F(StartedData, OlderArchiveIsReplacedByTheReferenceCopy) {
  DbSQLite& db = *mDB::DB;
  Exec(db, "delete from ES01_ESTRAZIONI where ES01_ANNO = 2026; update IM01_SETTINGS set IM01_VERSION = '2.40';");
  const qint64 before = Draws(db);
  Log::Capture log;
  EXPECT_TRUE(OpenDatabases().isEmpty());
  EXPECT_TRUE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_GT(Draws(*mDB::DB), before);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_FALSE(QFile::exists(folder + "Quintora.s3db.new"));
  EXPECT_FALSE(QFile::exists(folder + "Quintora.s3db.old"));
}

TEST_F(StartedData, CurrentArchiveIsKeptAsItIs) {
  DbSQLite& db = *mDB::DB;
  Exec(db, "delete from ES01_ESTRAZIONI where ES01_ANNO = 2026 and ES01_CONCORSO = 162");
  const qint64 before = Draws(db);
  Log::Capture log;
  EXPECT_TRUE(OpenDatabases().isEmpty());
  EXPECT_FALSE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_EQ(Draws(*mDB::DB), before);
}

TEST_F(StartedData, StoredVersionDecidesReplacementAndUpgrade) {
  struct Case {
    const char* stored;
    bool replaced;   // "bSovrascriviDB: SI"
    bool below213;   // "iDbAppVersion <= 212"
  };
  const Case cases[] = {{"2.12", true, true}, {"2.13", true, false}, {" 2.47 ", true, false},
                        {"", true, true},     {"2.48", false, false}, {"2.50", false, false}};
  for (const Case& c : cases) {
    Exec(*mDB::DB, "update IM01_SETTINGS set IM01_VERSION = '" + QString(c.stored) + "'");
    Log::Capture log;
    EXPECT_TRUE(OpenDatabases().isEmpty()) << c.stored;
    EXPECT_EQ(log.Contains("bSovrascriviDB: SI"), c.replaced) << c.stored;
    EXPECT_EQ(log.Contains("iDbAppVersion <= 212"), c.below213) << c.stored;
    if (c.replaced) {
      EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48") << c.stored;
    }
  }
}

// An archive whose delay history was written without each number's first
// output (as earlier versions wrote it) gets it written anew at the next
// start, exactly as the reference copy holds it; the draws downloaded since
// stay. A complete history is left alone. The same whether the early check
// counted the history or the opening counts it itself.
TEST_F(StartedData, AnIncompleteDelayHistoryIsWrittenAnewAtStart) {
  DbSQLite reference(folder + "Quintora_ini.s3db");
  ASSERT_TRUE(reference.Connect());
  const QStringList expected = DelayHistory(reference);
  ASSERT_EQ(expected.size(), 6 * Draws(reference));

  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "counted by the early check" : "counted by the opening");
    Exec(*mDB::DB, "delete from ST05_NUM_RITARDI where ST05_ID in "
                   "(select min(ST05_ID) from ST05_NUM_RITARDI group by ST05_NUMBER)");
    ASSERT_EQ(Count(*mDB::DB, "ST05_NUM_RITARDI"), expected.size() - 90);
    {
      if (early) avvio::AvviaControlli(folder);
      Log::Capture log;
      EXPECT_TRUE(OpenDatabases().isEmpty());
      EXPECT_TRUE(log.AnyStartsWith("Storico dei ritardi ricostruito"));
      EXPECT_FALSE(log.Contains("bSovrascriviDB: SI")) << "the archive itself is kept";
      avvio::DimenticaControlli();
    }
    EXPECT_EQ(DelayHistory(*mDB::DB), expected);

    if (early) avvio::AvviaControlli(folder);
    Log::Capture again;
    EXPECT_TRUE(OpenDatabases().isEmpty());
    EXPECT_FALSE(again.AnyStartsWith("Storico dei ritardi ricostruito"));
    avvio::DimenticaControlli();
  }
}

// A delay history that cannot be written anew stays as it was, whole, and the
// player is told why and that the delay windows may disagree; the next start
// tries again.
TEST_F(StartedData, ADelayHistoryThatCannotBeWrittenAnewIsTold) {
  DbSQLite& db = *mDB::DB;
  Exec(db, "delete from ST05_NUM_RITARDI where ST05_ID in "
           "(select min(ST05_ID) from ST05_NUM_RITARDI group by ST05_NUMBER);"
           "create trigger blocca before insert on ST05_NUM_RITARDI begin select raise(abort, 'bloccato'); end;");
  const QStringList before = DelayHistory(db);
  for (int start = 0; start < 2; ++start) {
    const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
    ASSERT_TRUE(e.aperto);
    EXPECT_TRUE(e.storicoRitardiIncompleto);
    ASSERT_EQ(Texts(e.messaggi),
              QStringList{"Non è stato possibile completare lo storico dei ritardi dell'archivio delle estrazioni."});
    EXPECT_TRUE(e.messaggi[0].spiegazione.contains("bloccato")) << e.messaggi[0].spiegazione.toStdString();
    EXPECT_TRUE(e.messaggi[0].spiegazione.contains("riprova al prossimo avvio"));
    EXPECT_EQ(DelayHistory(*mDB::DB), before) << "nothing half written";
  }
  Exec(*mDB::DB, "drop trigger blocca");
  const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_TRUE(e.messaggi.isEmpty());
  EXPECT_FALSE(e.storicoRitardiIncompleto);
  EXPECT_EQ(DelayHistory(*mDB::DB).size(), before.size() + 90);
}

// A folder where the archive should be is never moved without a reference
// copy to put in its place: it stays where it was, and the player is told.
TEST_F(StartedData, AFolderInPlaceOfTheArchiveStaysWithoutAReferenceCopy) {
  mDB::DB->Close();
  ASSERT_TRUE(QFile::remove(folder + "Quintora.s3db"));
  ASSERT_TRUE(QFile::remove(folder + "Quintora_ini.s3db"));
  ASSERT_TRUE(QDir().mkpath(folder + "Quintora.s3db/dentro"));
  const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_FALSE(e.aperto);
  ASSERT_EQ(Texts(e.messaggi),
            QStringList{"Al posto dell'archivio delle estrazioni c'è una cartella e non è stato possibile ripristinarlo."});
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains("La cartella è rimasta dov'era."));
  EXPECT_TRUE(QFileInfo(folder + "Quintora.s3db/dentro").isDir());
  EXPECT_TRUE(KeptAside(folder, "Quintora-cartella-*").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder + "Quintora.s3db.old"));
}

TEST_F(StartedData, MissingReferenceCopyLeavesTheArchiveAlone) {
  DbSQLite& db = *mDB::DB;
  Exec(db, "update IM01_SETTINGS set IM01_VERSION = '2.40'");
  const qint64 before = Draws(db);
  ASSERT_TRUE(QFile::remove(folder + "Quintora_ini.s3db"));
  EXPECT_TRUE(OpenDatabases().isEmpty());
  EXPECT_EQ(Draws(*mDB::DB), before);
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48") << "the old archive is upgraded in place";
}

// A reference copy that lacks a table itself never takes the place of the
// archive: neither of an older one nor of one that lacks a table too.
TEST_F(StartedData, AReferenceCopyWithoutATableReplacesNothing) {
  {
    DbSQLite reference(folder + "Quintora_ini.s3db");
    ASSERT_TRUE(reference.Connect());
    Exec(reference, "drop table TB01_GIOCAONLINE; update IM01_SETTINGS set IM01_VERSION = '2.60';");
  }
  Exec(*mDB::DB, "update IM01_SETTINGS set IM01_VERSION = '2.40'; delete from ES01_ESTRAZIONI where ES01_ANNO = 2026;");
  const qint64 draws = Draws(*mDB::DB);
  Log::Capture log;
  EXPECT_TRUE(OpenDatabases().isEmpty());
  EXPECT_FALSE(log.Contains("bSovrascriviDB: SI"));
  EXPECT_EQ(Draws(*mDB::DB), draws);
  EXPECT_GE(Count(*mDB::DB, "TB01_GIOCAONLINE"), 0) << "the archive keeps its own tables";

  Exec(*mDB::DB, "drop table UP01_SYNC");
  mDB::DB->Close();
  const QByteArray before = Bytes(folder + "Quintora.s3db");
  const avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_FALSE(e.aperto);
  ASSERT_EQ(Texts(e.messaggi),
            QStringList{"L'archivio delle estrazioni è incompleto e non è stato possibile ripristinarlo."});
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains("Mancava la tabella UP01_SYNC."));
  EXPECT_EQ(Bytes(folder + "Quintora.s3db"), before) << "left as it was";
  EXPECT_TRUE(KeptAside(folder, "Quintora-danneggiato-*").isEmpty());
}

// The reference copy read early, while the window is built, counts only for
// the very file it read: with it, an older archive is replaced as ever; a
// copy put in its place afterwards (here one lacking a table) is read again.
TEST_F(StartedData, AReferenceCopyReadEarlyCountsOnlyForTheFileItRead) {
  const QString reference = folder + "Quintora_ini.s3db";
  for (const bool replacedAfter : {false, true}) {
    SCOPED_TRACE(replacedAfter ? "another copy put in its place" : "the copy read");
    Exec(*mDB::DB, "update IM01_SETTINGS set IM01_VERSION = '2.40'");
    avvio::LeggiRiferimentoInAnticipo(folder);
    if (replacedAfter) {
      ASSERT_TRUE(QFile::copy(reference, reference + ".altra"));
      {
        DbSQLite other(reference + ".altra");
        ASSERT_TRUE(other.Connect());
        Exec(other, "drop table TB01_GIOCAONLINE; update IM01_SETTINGS set IM01_VERSION = '2.60';");
      }
      ASSERT_TRUE(QFile::remove(reference));
      ASSERT_TRUE(QFile::rename(reference + ".altra", reference));
    }
    Log::Capture log;
    EXPECT_TRUE(OpenDatabases().isEmpty());
    EXPECT_EQ(log.Contains("bSovrascriviDB: SI"), !replacedAfter);
    avvio::DimenticaControlli();
  }
}

// The tables and columns the start-up asks of an archive are those the
// program's schema makes, no more and no fewer; a table or a column gone is
// found, whatever the letter case of the names.
TEST(ArchiveTables, AreTheTablesAndColumnsOfTheSchema) {
  QTemporaryDir dir;
  DbSQLite db(dir.filePath("nuovo.s3db"));
  ASSERT_TRUE(db.CreateDatabaseFile());
  ASSERT_TRUE(mDB::CreateArchive(db));
  auto rs = db.SQLSelect(
      "select m.name, p.name from sqlite_master m, pragma_table_info(m.name) p "
      "where m.type = 'table' and m.name not like 'sqlite%' order by m.name, p.name");
  ASSERT_TRUE(rs.has_value());
  QStringList made;
  for (int r = 0; r < rs->RecordCount(); ++r) made << rs->Field(r, 0).StringValue() + "." + rs->Field(r, 1).StringValue();
  QStringList asked;
  for (const mDB::TabellaArchivio& t : mDB::SchemaArchivio())
    for (const QString& c : t.colonne) asked << t.nome + "." + c;
  asked.sort();
  EXPECT_EQ(made, asked);
  EXPECT_EQ(mDB::TabelleArchivio().size(), 17);
  EXPECT_TRUE(made.contains("ST03_NUMBERS.ST03_COUNT"));
  EXPECT_EQ(mDB::MancanzeArchivio(db), mDB::Mancanze());

  Exec(db,
       "drop table ES03_INFO; drop table TB08_STATS_GEMELLI_3;"
       "alter table st03_numbers rename column ST03_COUNT to ST03_CONTEGGIO;"
       "alter table ES02_MONTEPREMI drop column ES02_QUOTA_5PSS;"
       "alter table ES01_ESTRAZIONI rename column ES01_NUMSS to es01_numss;"
       "create table mia (x); alter table ST04_YEAR_NUMBERS add column ST04_MIA integer;");
  const mDB::Mancanze expected{{"ES03_INFO", "TB08_STATS_GEMELLI_3"},
                               {"ES02_MONTEPREMI.ES02_QUOTA_5PSS", "ST03_NUMBERS.ST03_COUNT"}};
  EXPECT_EQ(mDB::MancanzeArchivio(db), expected);
}

// An archive that lacks columns: kept aside, healed from the reference copy,
// and the player told which columns it lacked, once; a reference copy that
// lacks a column heals nothing.
TEST_F(StartedData, AnArchiveLackingAColumnIsKeptAsideAndHealed) {
  Exec(*mDB::DB, "alter table ST03_NUMBERS rename column ST03_COUNT to ST03_CONTEGGIO;"
                 "alter table ES02_MONTEPREMI drop column ES02_JACKPOT;");
  mDB::DB->Close();
  const QByteArray before = Bytes(folder + "Quintora.s3db");
  {
    DbSQLite reference(folder + "Quintora_ini.s3db");
    ASSERT_TRUE(reference.Connect());
    Exec(reference, "alter table ST04_YEAR_NUMBERS drop column ST04_LAST;");
  }
  avvio::EsitoArchivio e = avvio::ApriArchivio(folder);
  EXPECT_FALSE(e.aperto);
  ASSERT_EQ(Texts(e.messaggi),
            QStringList{"L'archivio delle estrazioni è incompleto e non è stato possibile ripristinarlo."});
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains(
      "Mancavano le colonne ES02_JACKPOT (tabella ES02_MONTEPREMI), ST03_COUNT (tabella ST03_NUMBERS)."))
      << e.messaggi[0].spiegazione.toStdString();
  EXPECT_EQ(Bytes(folder + "Quintora.s3db"), before) << "left as it was";
  EXPECT_TRUE(KeptAside(folder, "Quintora-danneggiato-*").isEmpty());

  ASSERT_TRUE(QFile::remove(folder + "Quintora_ini.s3db"));
  ASSERT_TRUE(QFile::copy(Shipped() + "Quintora_ini.s3db", folder + "Quintora_ini.s3db"));
  e = avvio::ApriArchivio(folder);
  EXPECT_TRUE(e.aperto);
  EXPECT_TRUE(e.ripristinato);
  EXPECT_EQ(e.colonneMancanti, (QStringList{"ES02_MONTEPREMI.ES02_JACKPOT", "ST03_NUMBERS.ST03_COUNT"}));
  EXPECT_TRUE(e.tabelleMancanti.isEmpty());
  ASSERT_EQ(Texts(e.messaggi), QStringList{kIncomplete});
  const QStringList aside = KeptAside(folder, "Quintora-danneggiato-*");
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(Bytes(folder + aside[0]), before);
  EXPECT_TRUE(e.messaggi[0].spiegazione.startsWith(
      "Mancavano le colonne ES02_JACKPOT (tabella ES02_MONTEPREMI), ST03_COUNT (tabella ST03_NUMBERS): alcune "
      "statistiche non si sarebbero potute calcolare."))
      << e.messaggi[0].spiegazione.toStdString();
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains(aside[0]));
  EXPECT_EQ(mDB::MancanzeArchivio(*mDB::DB), mDB::Mancanze());
  EXPECT_EQ(Draws(*mDB::DB), referenceDraws);

  e = avvio::ApriArchivio(folder);
  EXPECT_TRUE(e.messaggi.isEmpty()) << "told once";
}

// ---- the user database --------------------------------------------------------------

// A user database without any of its tables holds nothing to lose: the shipped
// one takes its place, the user is told, and saving works. One that lacks some
// tables gets them, keeping what it holds.
TEST_F(StartupData, AUserDatabaseWithoutItsTablesIsMadeAnew) {
  const QString path = folder + "UserData.s3db";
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
         Exec(db, "create table IM00_SETTINGS (IM00_ID integer primary key autoincrement, IM00_VERSION text);"
                  "insert into IM00_SETTINGS values (1, '1.00');");
       },
       {kRemade}, 0},
      {"a table missing among others",
       [&] {
         ASSERT_TRUE(QFile::copy(Shipped() + "UserData.s3db", path));
         QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
         DbSQLite db(path);
         ASSERT_TRUE(db.Connect());
         AL01_ALGORITMI a;
         a.AL01_NOME = "Mio";
         ASSERT_TRUE(userDB::Insert_AL01(a, nullptr, &db));
         Exec(db, "drop table AL02_REGOLE;");
       },
       {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (userDB::uDB()) userDB::uDB()->Close();
    QFile::remove(path);
    c.prepare();
    const avvio::EsitoUtente e = avvio::ApriDatabaseUtente(folder, Shipped());
    ASSERT_TRUE(e.aperto);
    EXPECT_EQ(Texts(e.messaggi), c.messages);
    EXPECT_EQ(e.ricreato, !c.messages.isEmpty());
    EXPECT_TRUE(e.messoDaParte.isEmpty()) << "nothing to keep";
    EXPECT_TRUE(KeptAside(folder, "UserData-*").isEmpty());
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
  const avvio::EsitoUtente e = avvio::ApriDatabaseUtente(folder, noShipped.path() + "/");
  EXPECT_EQ(Texts(e.messaggi), QStringList{kNotMade});
  EXPECT_EQ(QFile(path).size(), 0) << "the empty file stays as it was";
}

// Another program's file where the user database should be is kept aside as
// it is, never overwritten; when no new user database can be made in its
// place it stays where it was, as it was.
TEST_F(StartupData, AnotherProgramsFileIsNeverOverwritten) {
  const QString path = folder + "UserData.s3db";
  {
    DbSQLite db(path);
    ASSERT_TRUE(db.CreateDatabaseFile());
    Exec(db, "create table appunti (testo text); insert into appunti values ('uno'), ('due');"
             "create view brevi as select testo from appunti;");
  }
  const QByteArray before = Bytes(path);

  QTemporaryDir noShipped;
  avvio::EsitoUtente e = avvio::ApriDatabaseUtente(folder, noShipped.path() + "/");
  ASSERT_EQ(Texts(e.messaggi), QStringList{kNotMade});
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains("appunti, brevi")) << e.messaggi[0].spiegazione.toStdString();
  EXPECT_TRUE(KeptAside(folder, "UserData-*").isEmpty());
  userDB::uDB()->Close();
  EXPECT_EQ(Bytes(path), before) << "left in its place as it was";

  e = avvio::ApriDatabaseUtente(folder, Shipped());
  ASSERT_EQ(Texts(e.messaggi), QStringList{kForeign});
  const QStringList aside = KeptAside(folder, "UserData-*");
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(aside[0].contains(QRegularExpression(R"(^UserData-non-riconosciuto-\d{4}-\d{2}-\d{2}_\d{6}\.s3db$)")))
      << aside[0].toStdString();
  EXPECT_EQ(e.messoDaParte, aside[0]);
  EXPECT_EQ(Bytes(folder + aside[0]), before);
  EXPECT_TRUE(e.messaggi[0].spiegazione.contains(QDir::toNativeSeparators(folder + aside[0])))
      << "the player is told where it is";
  EXPECT_EQ(userDB::TabelleUtentePresenti(*userDB::uDB()), userDB::TabelleUtente().size());
  EXPECT_TRUE(SaveSystem("Nuovo"));
}

// Every column the program writes into the saved systems' table is added to
// a file that lacks it, whatever its version row says, so that saving works.
TEST_F(StartedData, ASavedSystemsTableLackingAColumnGetsItBack) {
  ASSERT_TRUE(SaveSystem("Vecchio"));
  Exec(*userDB::uDB(), "alter table SS01_SISTEMI drop column SS01_GEMELLI_MAX;"
                       "alter table SS01_SISTEMI drop column SS01_SOMMA_MIN_VAL;");
  EXPECT_FALSE(SaveSystem("Rifiutato")) << "the table refuses a save";
  EXPECT_TRUE(OpenDatabases().isEmpty());
  EXPECT_TRUE(SaveSystem("Nuovo"));
  EXPECT_EQ(SavedSystems(), 2);
}

// Another program holds the user database at the start: the opening waits
// for none of its statements (SQLite's 10 s each), reads and writes nothing,
// says so once and is done again, on the same folders, once the file is free
// (FileUtente, which looks at it off the caller's thread). A hold that lets
// the file be read (a write in progress elsewhere, or a reading in a
// transaction) lets it open, unless the start has something to write: then
// the opening waits for the file to be writable. A command given meanwhile
// runs at once and finds the file held; once it is free, the next look
// opens it, upgrades it and reads it.
TEST_F(StartedData, AUserDatabaseHeldByAnotherProgramIsOpenedWhenItIsFree) {
  EventLoop();
  ASSERT_TRUE(SaveSystem("Mio"));
  const QString path = folder + "UserData.s3db";
  userDB::uDB()->Close();
  struct Case {
    const char* name;
    const char* hold;
    std::function<void(DbSQLite&)> before;  // on the file, before the hold
    bool held;                              // the opening waits
  };
  const Case cases[] = {
      {"an exclusive hold", "begin exclusive", [](DbSQLite&) {}, true},
      {"a write in progress, nothing to add", "begin immediate", [](DbSQLite&) {}, false},
      {"a write in progress, a column to add", "begin immediate",
       [](DbSQLite& db) { Exec(db, "alter table AL01_ALGORITMI drop column AL01_DESCR;"); }, true},
      {"a reading in progress, nothing to add", "begin; select count(*) from SS01_SISTEMI;", [](DbSQLite&) {},
       false},
      {"a reading in progress, a column to add", "begin; select count(*) from SS01_SISTEMI;",
       [](DbSQLite& db) { Exec(db, "alter table AL01_ALGORITMI drop column AL01_DESCR;"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbSQLite other(path);
    ASSERT_TRUE(other.Connect());
    c.before(other);
    other.SQLExecute(QString::fromLatin1(c.hold));
    ASSERT_FALSE(other.Error) << other.ErrorMessage.toStdString();
    const QByteArray bytes = Bytes(path);

    avvio::FileUtente file;
    QElapsedTimer t;
    t.start();
    QList<avvio::Messaggio> said = file.Apri(folder, Shipped());
    // Far from SQLite's 10 s (a few short waits), with room for a loaded machine.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(file.StatoAttuale() == avvio::FileUtente::Stato::Tenuto, c.held);
    EXPECT_EQ(userDB::InAttesa(), c.held);
    if (!c.held) {
      EXPECT_EQ(file.StatoAttuale(), avvio::FileUtente::Stato::Aperto);
      EXPECT_TRUE(userDB::uDB()->IsConnected());
      EXPECT_TRUE(said.isEmpty());
      EXPECT_EQ(SavedSystems(), 1);
      userDB::uDB()->Close();
      continue;
    }
    EXPECT_FALSE(userDB::uDB()->IsConnected());
    ASSERT_EQ(Texts(said), QStringList{kUserHeld});
    EXPECT_TRUE(said[0].spiegazione.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(userDB::Occupato()) << "a page's reading is told as a hold";
    EXPECT_FALSE(userDB::GetRs_SS01(0).has_value());
    EXPECT_EQ(userDB::Motivo(), userDB::MotivoOccupato());
    EXPECT_EQ(Bytes(path), bytes) << "nothing written";

    // Still held: a command given now runs at once and finds it held; the
    // file is looked at again a few times, and stays waited for.
    bool ran = false, held = false;
    file.Esegui(
        &file,
        [&ran, &held] {
          ran = true;
          held = userDB::Occupato();
        },
        QString());
    ASSERT_TRUE(testsupport::WaitUntil([&ran] { return ran; }, 10000));
    EXPECT_TRUE(held);
    testsupport::WaitUntil([] { return false; }, 2500);
    EXPECT_NE(file.StatoAttuale(), avvio::FileUtente::Stato::Aperto);
    EXPECT_TRUE(userDB::InAttesa());
    EXPECT_EQ(Bytes(path), bytes) << "nothing written";

    // Free: SQLite's check on a thread of its own, then the opening with its
    // verdict: opened, upgraded, read, with nothing to say.
    QList<avvio::Messaggio> later;
    QObject::connect(&file, &avvio::FileUtente::DaDire, [&later](const QList<avvio::Messaggio>& m) { later += m; });
    bool opened = false;
    QObject::connect(&file, &avvio::FileUtente::Aperto, [&opened] { opened = true; });
    other.SQLExecute("rollback");
    ASSERT_TRUE(testsupport::WaitUntil([&opened] { return opened; }, 20000));
    EXPECT_EQ(file.StatoAttuale(), avvio::FileUtente::Stato::Aperto);
    EXPECT_TRUE(userDB::uDB()->IsConnected());
    EXPECT_TRUE(later.isEmpty()) << Texts(later).join("; ").toStdString();
    EXPECT_FALSE(userDB::InAttesa());
    EXPECT_EQ(SavedSystems(), 1);
    EXPECT_TRUE(userDB::ChekIfTableExists("AL01_ALGORITMI"));
    AL01_ALGORITMI a;
    a.AL01_NOME = "Dopo";
    a.AL01_DESCR = "con la descrizione";
    EXPECT_TRUE(userDB::Insert_AL01(a)) << "every column is back";
    userDB::uDB()->Close();
  }
}

// A write under way begins its journal with a header of zeros, which SQLite
// writes only before the first page of the write reaches the file; killed
// before that, the write leaves the journal so, and SQLite leaves it alone
// for good. The start removes such a journal, and says once that the file is
// as it was; never one of a write still under way, in another program or in
// this one, which is let to end.
TEST_F(StartedData, AJournalNoOneOwnsIsRemovedOnceAndOneOfAWriteUnderWayNever) {
  const QString file = folder + "UserData.s3db";
  const QString giornale = file + "-journal";
  auto leggi = [](const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  auto primoByte = [&giornale] {
    QFile f(giornale);
    char c = 1;
    return f.open(QIODevice::ReadOnly) && f.read(&c, 1) == 1 ? static_cast<int>(c) : -1;
  };
  // A write under way in another program (SQLite's shell) or in a connection
  // of this program's own: its journal there, its header still zeros.
  struct Scrivente {
    const char* chi;
    std::function<void()> inizia, finisci;
  };
  QProcess shell;
  DbSQLite propria(file);
  const Scrivente scriventi[] = {
      {"un altro programma",
       [&] {
         shell.start("sqlite3", {file});
         ASSERT_TRUE(shell.waitForStarted(10000));
         shell.write("begin immediate;\ninsert into AL01_ALGORITMI (AL01_NOME) values ('Scrivente');\n");
         ASSERT_TRUE(shell.waitForBytesWritten(10000));
         ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(giornale).size() > 0; }, 10000));
       },
       [&] {
         shell.write("commit;\n");
         shell.waitForBytesWritten(10000);
         shell.closeWriteChannel();
         ASSERT_TRUE(shell.waitForFinished(10000));
       }},
      {"questo programma",
       [&] {
         ASSERT_TRUE(propria.Connect());
         propria.SQLExecute("begin immediate; insert into AL01_ALGORITMI (AL01_NOME) values ('Scrivente');");
         ASSERT_FALSE(propria.Error) << propria.ErrorMessage.toStdString();
         ASSERT_GT(QFileInfo(giornale).size(), 0);
       },
       [&] {
         propria.SQLExecute("commit");
         ASSERT_FALSE(propria.Error) << propria.ErrorMessage.toStdString();
         propria.Close();
       }},
  };
  for (const Scrivente& w : scriventi) {
    SCOPED_TRACE(w.chi);
    w.inizia();
    ASSERT_EQ(primoByte(), 0) << "a header of zeros";
    EXPECT_FALSE(avvio::GiornaleAccanto(file)) << "SQLite does not play it back";
    const QByteArray prima = leggi(giornale);
    EXPECT_FALSE(avvio::RimuoviGiornaleMorto(file));
    EXPECT_EQ(leggi(giornale), prima) << "the journal of a write under way is left alone";
    EXPECT_FALSE(OpenDatabases().join(" ").contains("riportato com'era"));
    EXPECT_TRUE(QFileInfo::exists(giornale));
    w.finisci();
    EXPECT_FALSE(QFileInfo::exists(giornale));
    DbSQLite db(file);
    ASSERT_TRUE(db.Connect());
    auto rs = db.SQLSelect("select count(*) from AL01_ALGORITMI where AL01_NOME = 'Scrivente'");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Field(0, 0).IntegerValue(), 1) << "the write ended as its owner meant";
    db.SQLExecute("delete from AL01_ALGORITMI");
  }

  // What a write killed before it reached the file leaves: that journal, its
  // writer gone.
  {
    ASSERT_TRUE(propria.Connect());
    propria.SQLExecute("begin immediate; insert into AL01_ALGORITMI (AL01_NOME) values ('Ucciso');");
    ASSERT_FALSE(propria.Error);
    const QByteArray lasciato = leggi(giornale);
    propria.Close();
    QFile f(giornale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lasciato);
  }
  const QByteArray fileDati = leggi(file);
  ASSERT_EQ(primoByte(), 0);
  const QStringList detti = OpenDatabases();
  EXPECT_EQ(detti.filter("riportato com'era").size(), 1) << detti.join(" | ").toStdString();
  // Its explanation says what happened first; the file's path closes it, on
  // a line of its own.
  const QString spiegazione = avvio::RiportatoComEra(file).spiegazione;
  EXPECT_TRUE(spiegazione.startsWith("Un salvataggio o un'eliminazione si erano interrotti a metà"))
      << spiegazione.toStdString();
  EXPECT_TRUE(spiegazione.endsWith("va salvato di nuovo.\n\nFile: " + QDir::toNativeSeparators(file)))
      << spiegazione.toStdString();
  EXPECT_FALSE(QFileInfo::exists(giornale)) << "removed";
  EXPECT_EQ(leggi(file), fileDati) << "the file was as it was";
  EXPECT_TRUE(OpenDatabases().isEmpty()) << "said once";
}

// The look at a file another program holds, which the watch repeats every
// second while the opening waits (for a reading, or for a write), takes no
// lock that keeps anyone from reading: a reader that does not wait at all
// never fails meanwhile, however often it is looked at.
TEST_F(StartedData, TheLookAtAHeldFileKeepsNoOneFromReading) {
  const QString path = folder + "UserData.s3db";
  userDB::uDB()->Close();
  std::atomic<bool> fine{false};
  std::atomic<int> sguardi{0};
  std::thread guarda([&] {
    while (!fine) {
      userDB::TenutoDaAltri(path, true);
      userDB::TenutoDaAltri(path, false);
      ++sguardi;
    }
  });
  DbSQLite lettore(path);
  ASSERT_TRUE(lettore.Connect());
  lettore.SetBusyTimeout(0);
  int fallite = 0;
  QElapsedTimer t;
  t.start();
  for (int k = 0; k < 20000 && (sguardi < 200 || k < 2000) && t.elapsed() < 20000; ++k) {
    if (!lettore.SQLSelect("select count(*) from SS01_SISTEMI")) ++fallite;
  }
  fine = true;
  guarda.join();
  EXPECT_GT(sguardi.load(), 0);
  EXPECT_EQ(fallite, 0) << "readings refused while the file was looked at " << sguardi.load() << " times";
}

// ---- damaged data folders ---------------------------------------------------------------

// An archive file the program may not write is read as it is and said once
// at start, with the file and what to do (the new draws cannot be
// downloaded), at every start while it lasts; the file keeps every byte.
TEST_F(StartupData, AReadOnlyArchiveIsToldOnceWithItsFile) {
  const QString kArchiveReadOnly =
      "L'archivio delle estrazioni si può solo leggere: le nuove estrazioni non si possono scaricare.";
  ASSERT_TRUE(StartProgram().Messages().isEmpty());
  TearDown();
  const QString file = folder + "Quintora.s3db";
  const QByteArray before = Bytes(file);
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Start s;
    {
      testsupport::PermissionsBind bound;
      s = StartProgram();
    }
    EXPECT_EQ(s.Messages(), QStringList{kArchiveReadOnly});
    ASSERT_EQ(s.archive.messaggi.size(), 1);
    const QString& explanation = s.archive.messaggi.first().spiegazione;
    EXPECT_TRUE(explanation.startsWith(QDir::toNativeSeparators(file))) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains("dare il permesso di scrittura al file e riavviare il programma"))
        << explanation.toStdString();
    ASSERT_TRUE(s.archive.aperto);
    EXPECT_EQ(Draws(*mDB::DB), referenceDraws);
    TearDown();
    EXPECT_EQ(Bytes(file), before);
  }
  // Writable again: nothing to say.
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_TRUE(StartProgram().Messages().isEmpty());
}

TEST_F(StartupData, ADamagedDataFolderIsKeptAndToldAtStart) {
  // Each case runs whole, whatever a case before it found.
  auto run = [&](const DamagedCase& c) {
    TearDown();
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(StartProgram().Messages().isEmpty());
    ASSERT_TRUE(SaveSystem("Mio"));
    const qint64 ownDraws = Draws(*mDB::DB);
    TearDown();
    c.spoil(folder);
    const QString kept = c.kept ? folder + c.kept : QString();
    const bool keptIsFolder = c.kept && QFileInfo(kept).isDir();
    const QByteArray keptBytes = c.kept && !keptIsFolder ? Bytes(kept) : QByteArray();
    const auto keptFiles = keptIsFolder ? FolderContent(kept) : std::map<QString, QByteArray>();
    if (keptIsFolder) {
      ASSERT_EQ(keptFiles.size(), 1u);
    }

    Start s;
    {
      std::optional<testsupport::PermissionsBind> bound;
      if (c.readOnly) bound.emplace();
      s = StartProgram();
      if (c.readOnly) {
        EXPECT_TRUE(mDB::DB->ReadOnly());
      }
    }
    EXPECT_EQ(s.Messages(), c.messages);
    for (const avvio::Messaggio& m : s.archive.messaggi + s.user.messaggi) EXPECT_EQ(m.titolo, "Quintora");

    // What could not be used is kept, byte for byte, and the player is told where.
    if (c.asidePattern) {
      const QStringList aside = KeptAside(folder, c.asidePattern);
      ASSERT_EQ(aside.size(), 1);
      EXPECT_EQ(s.archive.messoDaParte + s.user.messoDaParte, aside[0]);
      if (keptIsFolder) EXPECT_EQ(FolderContent(folder + aside[0]), keptFiles);
      else EXPECT_EQ(Bytes(folder + aside[0]), keptBytes);
      const QString explanation = (s.archive.messaggi + s.user.messaggi).value(0).spiegazione;
      EXPECT_TRUE(explanation.contains(aside[0])) << explanation.toStdString();
    } else if (c.kept) {
      EXPECT_EQ(Bytes(kept), keptBytes) << "kept in its place as it was";
      if (!c.messages.isEmpty()) {
        const QString explanation = (s.archive.messaggi + s.user.messaggi).value(0).spiegazione;
        EXPECT_TRUE(explanation.contains(QDir::toNativeSeparators(kept))) << explanation.toStdString();
      }
    }

    // The state after: the archive reads its draws, the user database its systems.
    ASSERT_TRUE(s.archive.aperto);
    ASSERT_EQ(s.user.aperto, c.userOpen);
    EXPECT_EQ(Draws(*mDB::DB), c.referenceDraws ? referenceDraws : ownDraws);
    EXPECT_EQ(mDB::MancanzeArchivio(*mDB::DB), mDB::Mancanze());
    EXPECT_EQ(SavedSystems(), c.systems);
    EXPECT_EQ(userDB::Danneggiato(), c.userDamaged);
    EXPECT_EQ(s.user.danneggiato, c.userDamaged);
    EXPECT_EQ(s.archive.storicoRitardiIncompleto, c.readOnly);
    if (c.readOnly) {
      EXPECT_EQ(DelayHistory(*mDB::DB).size(), 6 * ownDraws - 90) << "the history stays as it was";
    } else {
      EXPECT_EQ(mDrawStoring::DelayHistoryComplete(), true);
    }
    if (!c.userDamaged && c.saves) {
      EXPECT_TRUE(SaveSystem("Dopo")) << "saving works";
    } else if (s.user.aperto) {
      EXPECT_FALSE(SaveSystem("Dopo")) << "a damaged or unreadable file takes nothing";
      EXPECT_EQ(Bytes(kept), keptBytes);
    }

    // The next start says nothing more, unless what it told lasts.
    Start next;
    {
      std::optional<testsupport::PermissionsBind> bound;
      if (c.readOnly) bound.emplace();
      next = StartProgram();
    }
    EXPECT_EQ(next.Messages(), c.messagesNext);
    if (c.asidePattern) {
      EXPECT_EQ(KeptAside(folder, c.asidePattern).size(), 1);
    }
  };
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.name);
    run(c);
  }
}

}  // namespace
