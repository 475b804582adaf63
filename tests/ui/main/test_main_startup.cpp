// The main window on a data folder whose databases stay unopened: the user is
// told once about each, and the window works on with empty pages. What the
// start-up does with damaged data folders is tested without a window
// (tests/app/test_avvio_dati.cpp), and through the program's own start in
// test_main_start_damaged.cpp.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

#include "AltroProgramma.h"
#include "SistemaIntegraleSql.h"
#include "ColonneMostrate.h"
#include "CustTabButton.h"
#include "AppMain.h"
#include "GuiTestSupport.h"
#include "RealProgram.h"
#include "TestSupport.h"
#include "Log.h"
#include "STARTUP.h"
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
const QString kUserNotOpen = "Impossibile aprire il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa.";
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
  w->cntStorico()->RefreshData();
  w->cntSistSalvati()->RefreshData(0);
  EXPECT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
  w->cntAlgoritmi()->RefreshData();
  for (CustTabButton* tab : {guitest::Controllo<CustTabButton>(w, "cmdCreaSistema"), guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati"), guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi"), guitest::Controllo<CustTabButton>(w, "cmdTestStampa"), guitest::Controllo<CustTabButton>(w, "cmdStorico")})
    tab->Push();
  wInfo* about = SingleInstance<wInfo>();
  EXPECT_EQ(about->lblVersDB->text(), "(n.d.-n.d.)");
  about->close();
  guitest::SaveArtifact(w, "main", "wMain-senza-archivio.png");
  EXPECT_EQ(dialogs.Messages().size(), 2) << dialogs.Messages().join(" | ").toStdString();
}

using guitest::RealProgram;

// The program as the player starts it: the window paints the archive page
// first, and only then are the four pages behind it built, one at a time (a
// page asked for earlier would be built at once, and the line would never
// come).
TEST(MainStartupOrder, TheHiddenPagesAreBuiltAfterTheFirstPaint) {
  QTemporaryDir home;
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  p.WaitFor("wMain - Pagine pronte in ");
  const qsizetype painted = p.log.indexOf("wMain - Avvio completato in ");
  const qsizetype built = p.log.indexOf("wMain - Pagine pronte in ");
  ASSERT_GE(painted, 0) << p.log.toStdString();
  ASSERT_GE(built, 0) << p.log.toStdString();
  EXPECT_LT(painted, built) << p.log.toStdString();
}

// The debug log goes to its file in the program folder, not to the terminal
// of whoever started the program: its lines (the copy of the data files, the
// time of the first paint) are in the file, and so are Qt's own warnings
// (here that XDG_RUNTIME_DIR is not set); standard error and standard output
// stay empty. QUINTORA_LOG names another file.
TEST(MainStartupOrder, TheDebugLogGoesToItsFileNotToTheTerminal) {
  const struct {
    const char* name;
    const char* logVariable;  // nullptr: not set
    QString file;             // under the home folder
  } cases[] = {
      {"by default", nullptr, "it.quintora.Quintora/quintora.log"},
      {"a file of the player's choice", "altrove/registro.txt", "altrove/registro.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    // A log of an earlier start is added to, not lost.
    const QString file = home.filePath(c.file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
      QFile earlier(file);
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("riga di un avvio precedente\n");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "default.debug=true");
    env.remove("XDG_RUNTIME_DIR");
    env.remove("QUINTORA_LOG");
    if (c.logVariable) env.insert("QUINTORA_LOG", home.filePath(c.logVariable));
    program.setProcessEnvironment(env);
    program.start(testsupport::BinaryPath("bin/quintora"), {});
    ASSERT_TRUE(program.waitForStarted());
    auto read = [&] {
      QFile f(file);
      return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(guitest::WaitUntil([&] { return read().contains("wMain - Pagine pronte in "); }, 30000))
        << read().toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString log = read();
    EXPECT_TRUE(log.startsWith("riga di un avvio precedente\n")) << log.toStdString();
    for (const char* line : {"##### COPIA FILES INI #####", "wMain - Avvio completato in ",
                             "App - richiesta di chiusura dall'esterno"})
      EXPECT_TRUE(log.contains(line)) << line;
    // Each line after its time.
    static const QRegularExpression timed(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                                                         "##### COPIA FILES INI #####$"),
                                          QRegularExpression::MultilineOption);
    EXPECT_TRUE(timed.match(log).hasMatch()) << log.toStdString();
    static const QRegularExpression qtWarning(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                                                            "Qt - avviso: QStandardPaths: XDG_RUNTIME_DIR not set"),
                                             QRegularExpression::MultilineOption);
    EXPECT_TRUE(qtWarning.match(log).hasMatch()) << log.toStdString();
    const QString terminal = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    EXPECT_EQ(terminal.toStdString(), "");
  }
}

// Asked to end from outside (SIGTERM, as a session ends; SIGHUP, as its
// terminal closes), the program closes as the player closes it, whenever the
// request comes: with its window shown, or while a message of the start
// (shown over the window once it has painted) waits for an answer, which
// then closes. Either way it ends by itself, with status 0.
TEST(MainStartupOrder, AskedToEndFromOutsideItClosesAsThePlayerDoes) {
  const struct {
    const char* name;
    bool damagedArchive;
    int signal;
    const char* askedAfter;  // the log line after which the request comes
  } cases[] = {
      {"the window shown", false, SIGTERM, "wMain - Pagine pronte in "},
      {"its terminal closed", false, SIGHUP, "wMain - Pagine pronte in "},
      {"a message of the start waiting", true, SIGTERM, "wMain - messaggio dell'avvio: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString folder = home.filePath("it.quintora.Quintora/IniFiles/");
    if (c.damagedArchive) {
      ASSERT_TRUE(QDir().mkpath(folder));
      QFile archive(folder + "Quintora.s3db");
      ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
      archive.write(QByteArray(8192, 'x'));
    }
    RealProgram p(home.path());
    ASSERT_TRUE(p.program.waitForStarted());
    ASSERT_TRUE(p.WaitFor(c.askedAfter)) << p.log.toStdString();
    QThread::msleep(300);  // the message, or the window, waits for the player
    p.Signal(c.signal);
    const bool ended = p.Ended();
    ASSERT_TRUE(ended) << p.log.toStdString();
    EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit) << p.log.toStdString();
    EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
    EXPECT_TRUE(p.log.contains("App - richiesta di chiusura dall'esterno")) << p.log.toStdString();
    if (c.damagedArchive) {
      EXPECT_EQ(QDir(folder).entryList({"Quintora-danneggiato-*"}).size(), 1) << "kept aside before the end";
      // The message came over the window, painted first.
      const qsizetype painted = p.log.indexOf("wMain - Avvio completato in ");
      ASSERT_GE(painted, 0) << p.log.toStdString();
      EXPECT_LT(painted, p.log.indexOf("wMain - messaggio dell'avvio: ")) << p.log.toStdString();
    }
  }
}

// Started while another program holds the archive, the program shows its
// window and says so over it, and waits for the file off the window's thread.
// Asked to end meanwhile (as the session ends, or as the player closes it:
// the same closing), it ends by itself with status 0 with the archive still
// held: its wait has no end of its own, the program's end stops it. The
// archive keeps its bytes.
TEST(MainStartupOrder, AskedToEndWhileTheArchiveIsHeldItEndsAtOnce) {
  QTemporaryDir home;
  {
    // The data folder of an earlier start.
    RealProgram first(home.path());
    ASSERT_TRUE(first.program.waitForStarted());
    ASSERT_TRUE(first.WaitFor("wMain - Pagine pronte in ")) << first.log.toStdString();
    first.Signal(SIGTERM);
    ASSERT_TRUE(first.Ended()) << first.log.toStdString();
  }
  const QString archive = home.filePath("it.quintora.Quintora/IniFiles/Quintora.s3db");
  QFile file(archive);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  testsupport::AltroProgramma hold(archive);
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  // The window, painted, with the start's word on the hold over it.
  ASSERT_TRUE(p.WaitFor("wMain - messaggio dell'avvio: L'archivio delle estrazioni è usato da un altro programma."))
      << p.log.toStdString();
  const qsizetype painted = p.log.indexOf("wMain - Avvio completato in ");
  ASSERT_GE(painted, 0) << p.log.toStdString();
  EXPECT_LT(painted, p.log.indexOf("wMain - messaggio dell'avvio: ")) << p.log.toStdString();
  QElapsedTimer clock;
  clock.start();
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  std::printf("Ended %lld ms after SIGTERM, the archive held\n", static_cast<long long>(clock.elapsed()));
  EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit) << p.log.toStdString();
  EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
  EXPECT_TRUE(p.log.contains("App - richiesta di chiusura dall'esterno")) << p.log.toStdString();
  EXPECT_FALSE(p.log.contains("aperto dopo l'avvio")) << p.log.toStdString();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

// Started under `nohup` (SIGHUP set to be ignored), the program keeps that:
// the terminal it came from closing does not end it. SIGTERM still does, as
// the player's closing does.
TEST(MainStartupOrder, AnIgnoredHangUpStaysIgnored) {
  QTemporaryDir home;
  RealProgram p(home.path(), {QStringLiteral("nohup")});
  ASSERT_TRUE(p.program.waitForStarted());
  ASSERT_TRUE(p.WaitFor("wMain - Pagine pronte in ")) << p.log.toStdString();
  p.Signal(SIGHUP);
  ASSERT_FALSE(p.Ended(1500)) << "SIGHUP ended it\n" << p.log.toStdString();
  EXPECT_FALSE(p.log.contains("App - richiesta di chiusura dall'esterno")) << p.log.toStdString();
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit) << p.log.toStdString();
  EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
  EXPECT_EQ(p.log.count("App - richiesta di chiusura dall'esterno"), 1) << p.log.toStdString();
}

// ---- the user database at start -------------------------------------------------------

// The data folder of a first start, with the shipped user database in it,
// for a test to change before the program starts there; returns its path.
QString CartellaConUtente(const QTemporaryDir& home) {
  const QString folder = home.filePath("it.quintora.Quintora/IniFiles/");
  EXPECT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(QFile::copy(testsupport::BinaryPath("share/quintora/IniFiles/UserData.s3db"), folder + "UserData.s3db"));
  QFile::setPermissions(folder + "UserData.s3db", QFile::ReadOwner | QFile::WriteOwner);
  return folder;
}

QByteArray Sha(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result();
}

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

// A user database of one saved system of 5,245,786 columns (some 210 MB):
// the program shows its window without SQLite's check of the file, which
// runs off the window's thread; the file is opened, and its list read, once
// the check says it is sound, and nothing of it is written.
TEST(MainStartUserDatabase, ALargeOneIsCheckedAfterTheWindowAndNotWritten) {
  QTemporaryDir home;
  const QString file = CartellaConUtente(home) + "UserData.s3db";
  QString errore;
  ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 42, "Integrale di 42 numeri", &errore), 0) << errore.toStdString();
  ASSERT_EQ(Numero(file, "select count(*) from SS02_COLONNE"), 5245786);
  const QByteArray prima = Sha(file);
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  ASSERT_TRUE(p.WaitFor("wMain - archivio dei sistemi salvati aperto dopo l'avvio", 300000)) << p.log.toStdString();
  ASSERT_TRUE(p.WaitFor("wMain - Pagine pronte in ")) << p.log.toStdString();
  EXPECT_TRUE(p.log.contains("wMain.Open - archivio dei sistemi salvati aperto dopo il controllo del file ("))
      << "the start did not wait for the check\n"
      << p.log.toStdString();
  // Nothing of the file is read while the window is made: the check begins
  // once it has painted.
  const qsizetype dipinta = p.log.indexOf("wMain - Avvio completato in ");
  ASSERT_GE(dipinta, 0) << p.log.toStdString();
  EXPECT_LT(dipinta, p.log.indexOf("wMain.Open - controllo del file dei sistemi salvati iniziato: "))
      << p.log.toStdString();
  static const QRegularExpression avvio(QStringLiteral("Avvio completato in (\\d+) ms"));
  std::printf("A user database of 5,245,786 columns: first paint %s ms after main()\n",
              qPrintable(avvio.match(p.log).captured(1)));
  EXPECT_FALSE(p.log.contains("wMain - messaggio dell'avvio: ")) << p.log.toStdString();
  // The pages built during the check read nothing of it: its opening reads
  // them.
  EXPECT_FALSE(p.log.contains("database not connected")) << p.log.toStdString();
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
  EXPECT_EQ(Sha(file), prima) << "the file keeps every byte";
}

// What a save killed in the middle of a write leaves: the file written in
// part, and beside it the journal that keeps what was there.
void SalvataggioUcciso(const QString& file) {
  QString errore;
  ASSERT_TRUE(testsupport::SalvataggioUcciso(file, &errore)) << errore.toStdString();
}

// A save killed in the middle leaves its journal beside the user database:
// the program shows its window at once, the journal is rolled back off the
// window's thread by the check's first reading, the player is told, and
// every system saved before is there as it was.
TEST(MainStartUserDatabase, AJournalLeftByAKilledSaveIsRolledBackAfterTheWindowAndSaid) {
  QTemporaryDir home;
  const QString folder = CartellaConUtente(home);
  const QString file = folder + "UserData.s3db";
  ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 24, "Integrale di 24 numeri"), 0);
  const qint64 colonne = Numero(file, "select count(*) from SS02_COLONNE");
  const qint64 somma = Numero(file, "select sum(SS02_NUM1 + SS02_NUM6) from SS02_COLONNE");
  ASSERT_EQ(colonne, 134596);
  SalvataggioUcciso(file);
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  ASSERT_TRUE(p.WaitFor("wMain - messaggio dell'avvio: Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è stato riportato com'era prima "
                        "di un salvataggio non finito.",
                        120000))
      << p.log.toStdString();
  // Rolled back by the check, on its thread, begun once the window has
  // painted.
  const qsizetype annullato =
      p.log.indexOf("wMain.Open - archivio dei sistemi salvati riportato com'era prima di una scrittura non finita: ");
  EXPECT_GE(annullato, 0) << p.log.toStdString();
  const qsizetype painted = p.log.indexOf("wMain - Avvio completato in ");
  ASSERT_GE(painted, 0) << p.log.toStdString();
  EXPECT_LT(painted, p.log.indexOf("wMain.Open - controllo del file dei sistemi salvati iniziato: "))
      << p.log.toStdString();
  EXPECT_LT(painted, annullato) << p.log.toStdString();
  EXPECT_LT(painted, p.log.indexOf("wMain - messaggio dell'avvio: ")) << "said over the window";
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0) << "rolled back";
  DbSQLite db(file);
  ASSERT_TRUE(db.Connect());
  EXPECT_EQ(db.CheckIntegrity(), DbSQLite::Integrity::Intact);
  db.Close();
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE"), colonne) << "nothing lost";
  EXPECT_EQ(Numero(file, "select sum(SS02_NUM1 + SS02_NUM6) from SS02_COLONNE"), somma);
}

// Another program holds the user database, beside which a save killed in
// the middle left its journal, from before the start: the journal cannot be
// rolled back while the hold lasts (the hold is the lock a writer takes,
// held by a process of its own that is not SQLite, so that nothing of it
// reads the file). Once the other program lets go, the program's first
// reading of the file rolls the journal back, and the player is told so, as
// after a start without the hold; nothing saved before is lost.
TEST(MainStartUserDatabase, AJournalRolledBackOnceAnotherProgramLetsGoIsSaid) {
  QTemporaryDir home;
  const QString folder = CartellaConUtente(home);
  const QString file = folder + "UserData.s3db";
  ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 20, "Integrale di 20 numeri"), 0);
  const qint64 colonne = Numero(file, "select count(*) from SS02_COLONNE");
  const qint64 somma = Numero(file, "select sum(SS02_NUM1 + SS02_NUM6) from SS02_COLONNE");
  SalvataggioUcciso(file);
  ASSERT_GT(QFileInfo(file + "-journal").size(), 0);
  // The write lock SQLite's writers take (its pending byte and the bytes of
  // its readers), held by a process of its own until its input closes.
  QProcess altro;
  altro.start("python3", {"-c",
                          "import fcntl, os, sys\n"
                          "fd = os.open(sys.argv[1], os.O_RDWR)\n"
                          "fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0x40000000)\n"
                          "fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 510, 0x40000002)\n"
                          "print('tenuto', flush=True)\n"
                          "sys.stdin.read()\n",
                          file});
  ASSERT_TRUE(altro.waitForReadyRead(10000)) << altro.readAllStandardError().toStdString();
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  ASSERT_TRUE(p.WaitFor("wMain - messaggio dell'avvio: Il file dei sistemi salvati, degli algoritmi e delle "
                        "impostazioni di stampa è usato da un altro programma.",
                        60000))
      << p.log.toStdString();
  EXPECT_GT(QFileInfo(file + "-journal").size(), 0) << "not rolled back while held";
  altro.closeWriteChannel();
  ASSERT_TRUE(altro.waitForFinished(10000));
  ASSERT_TRUE(p.WaitFor("wMain - archivio dei sistemi salvati aperto dopo l'avvio", 60000)) << p.log.toStdString();
  EXPECT_TRUE(p.log.contains(
      "wMain.Open - archivio dei sistemi salvati riportato com'era prima di una scrittura non finita: " + file))
      << p.log.toStdString();
  EXPECT_FALSE(QFileInfo(file + "-journal").size() > 0) << "rolled back";
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE"), colonne) << "nothing lost";
  EXPECT_EQ(Numero(file, "select sum(SS02_NUM1 + SS02_NUM6) from SS02_COLONNE"), somma);
}

// What a save killed with SIGKILL leaves, taken at the moment it was killed:
// SQLite's shell in a process of its own, writing a system of 1,620,000
// columns in one transaction as a save does, killed either as soon as its
// journal is there (before the first page of the write reached the file:
// SQLite has not written the journal's header yet, and at the file's next
// reading leaves such a journal alone, beside the file for good) or once the
// journal's header is written (the file changed in part: the journal is
// played back at the next reading). Returns the journal's first byte, -1
// when it went wrong (`errore` says why).
int SalvataggioUccisoDavvero(const QString& file, bool dopoIlPrimoScritto, QString* errore) {
  const QString giornale = file + "-journal";
  QProcess scrittore;
  scrittore.setProcessChannelMode(QProcess::MergedChannels);
  scrittore.start("sqlite3", {file});
  if (!scrittore.waitForStarted(10000)) {
    *errore = scrittore.errorString();
    return -1;
  }
  scrittore.write("begin;\n"
                  "insert into SS01_SISTEMI (SS01_DATA, SS01_NOME, SS01_TOT_COLONNE) values ('2024-06-01', 'Ucciso', "
                  "1620000);\n"
                  "insert into SS02_COLONNE (SS02_ID_SS01, SS02_NCOL, SS02_NUM1, SS02_NUM2, SS02_NUM3, SS02_NUM4, "
                  "SS02_NUM5, SS02_NUM6) with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                  "1620000) select (select max(SS01_ID) from SS01_SISTEMI), i, 1 + i % 85, 2 + i % 85, 3 + i % 85, "
                  "4 + i % 85, 5 + i % 85, 6 + i % 85 from n;\n"
                  "commit;\n");
  scrittore.waitForBytesWritten(10000);
  auto primo = [&giornale]() -> int {
    QFile f(giornale);
    char c = 0;
    if (!f.open(QIODevice::ReadOnly) || f.read(&c, 1) != 1) return -1;
    return static_cast<unsigned char>(c);
  };
  QElapsedTimer t;
  t.start();
  // Looked at every millisecond, without the event loop: the moment counts.
  while (t.elapsed() < 60000 && scrittore.state() == QProcess::Running) {
    const int b = primo();
    if (b >= 0 && (dopoIlPrimoScritto ? b != 0 : true)) break;
    QThread::usleep(200);
  }
  if (scrittore.state() == QProcess::Running) ::kill(static_cast<pid_t>(scrittore.processId()), SIGKILL);
  scrittore.waitForFinished(10000);
  const int b = primo();
  if (b < 0) *errore = "no journal left: " + QString::fromUtf8(scrittore.readAll());
  return b;
}

// After a save killed in the middle, whenever it was killed, the next start
// brings the file back as it was, leaves no journal beside it and says so
// once; the start after that finds nothing to say.
TEST(MainStartUserDatabase, AJournalLeftByAKilledSaveIsGoneAfterTheNextStartAndSaidOnce) {
  const struct {
    const char* quando;
    bool dopoIlPrimoScritto;
  } casi[] = {{"prima che la scrittura tocchi il file", false}, {"dopo che l'ha toccato", true}};
  const QString detto = "wMain - messaggio dell'avvio: Il file dei sistemi salvati, degli algoritmi e delle impostazioni "
                        "di stampa è stato riportato com'era prima di un salvataggio non finito.";
  for (const auto& c : casi) {
    SCOPED_TRACE(c.quando);
    QTemporaryDir home;
    const QString file = CartellaConUtente(home) + "UserData.s3db";
    ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 20, "Integrale di 20 numeri"), 0);
    const qint64 colonne = Numero(file, "select count(*) from SS02_COLONNE");
    const qint64 somma = Numero(file, "select sum(SS02_NUM1 + SS02_NUM6) from SS02_COLONNE");
    const QByteArray prima = Sha(file);
    QString errore;
    const int intestazione = SalvataggioUccisoDavvero(file, c.dopoIlPrimoScritto, &errore);
    ASSERT_GE(intestazione, 0) << errore.toStdString();
    ASSERT_EQ(intestazione != 0, c.dopoIlPrimoScritto) << "killed at another moment than meant";
    if (!c.dopoIlPrimoScritto) EXPECT_EQ(Sha(file), prima) << "the write had not reached the file";
    {
      RealProgram p(home.path());
      ASSERT_TRUE(p.program.waitForStarted());
      ASSERT_TRUE(p.WaitFor(detto, 120000)) << p.log.toStdString();
      ASSERT_TRUE(p.WaitFor("wMain - Pagine pronte in ", 60000)) << p.log.toStdString();
      QThread::msleep(1000);
      p.Read();
      EXPECT_EQ(p.log.count(detto), 1) << p.log.toStdString();
      EXPECT_FALSE(QFileInfo::exists(file + "-journal")) << "no journal left beside the file";
      p.Signal(SIGTERM);
      ASSERT_TRUE(p.Ended()) << p.log.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
    EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE"), colonne) << "nothing saved before is lost";
    EXPECT_EQ(Numero(file, "select sum(SS02_NUM1 + SS02_NUM6) from SS02_COLONNE"), somma);
    EXPECT_EQ(Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Ucciso'"), 0);
    {
      DbSQLite db(file);
      ASSERT_TRUE(db.Connect());
      EXPECT_EQ(db.CheckIntegrity(), DbSQLite::Integrity::Intact);
    }
    // Said once: the next start finds nothing to say.
    RealProgram q(home.path());
    ASSERT_TRUE(q.program.waitForStarted());
    ASSERT_TRUE(q.WaitFor("wMain - Pagine pronte in ", 60000)) << q.log.toStdString();
    QThread::msleep(1000);
    q.Read();
    EXPECT_FALSE(q.log.contains("riportato com'era")) << q.log.toStdString();
    q.Signal(SIGTERM);
    ASSERT_TRUE(q.Ended()) << q.log.toStdString();
  }
}

// Another program writes the user database of an older version (2.40, which
// lacks a column of the saved systems) from before the start: the file can
// be read but not given its column, so the start says it is held; once the
// other program lets it go, the program opens it by itself, adds the column
// and writes its version, with the start's message still waiting for the
// player.
TEST(MainStartUserDatabase, AWritersHoldOnAnOlderFileIsNoticedOnceLetGo) {
  QTemporaryDir home;
  const QString file = CartellaConUtente(home) + "UserData.s3db";
  {
    DbSQLite db(file);
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("alter table SS01_SISTEMI drop column SS01_GRUPPO3_NUMS; "
                  "update IM00_SETTINGS set IM00_VERSION = '2.40' where IM00_ID = 1;");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }
  const QString colonna = "select count(*) from pragma_table_info('SS01_SISTEMI') where name = 'SS01_GRUPPO3_NUMS'";
  auto hold = std::make_unique<testsupport::AltroProgramma>(file, "begin immediate");
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  ASSERT_TRUE(p.WaitFor("wMain - messaggio dell'avvio: Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un altro programma."))
      << p.log.toStdString();
  EXPECT_FALSE(p.log.contains("aperto dopo l'avvio")) << p.log.toStdString();
  hold.reset();
  ASSERT_TRUE(p.WaitFor("wMain - archivio dei sistemi salvati aperto dopo l'avvio", 60000)) << p.log.toStdString();
  EXPECT_EQ(Numero(file, colonna), 1) << "the column is added";
  {
    DbSQLite db(file);
    ASSERT_TRUE(db.Connect());
    EXPECT_EQ(userDB::GetDatabaseVersion(&db), "2.48");
  }
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
}

// Asked to end while SQLite's check of a large user database runs (SIGTERM
// as a session ends; SIGINT from a terminal: the same closing as the
// player's), the program ends at once: the check is interrupted, whatever
// the file's size, and the file keeps every byte. (How long it takes is
// bench_large_user_start's.)
TEST(MainStartUserDatabase, AnEndAskedDuringTheCheckEndsItAtOnce) {
  QTemporaryDir home;
  const QString file = CartellaConUtente(home) + "UserData.s3db";
  QString errore;
  ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 42, "Integrale di 42 numeri", &errore), 0) << errore.toStdString();
  const QByteArray prima = Sha(file);
  for (int segnale : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(segnale);
    RealProgram p(home.path());
    ASSERT_TRUE(p.program.waitForStarted());
    ASSERT_TRUE(p.WaitFor("wMain.Open - controllo del file dei sistemi salvati iniziato: ", 120000)) << p.log.toStdString();
    p.Signal(segnale);
    ASSERT_TRUE(p.Ended()) << p.log.toStdString();
    EXPECT_EQ(p.program.exitStatus(), QProcess::NormalExit) << p.log.toStdString();
    EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
    // Ended before the verdict, as a check of 210 MB takes a while: said so.
    if (!p.log.contains("wMain - archivio dei sistemi salvati aperto dopo l'avvio")) {
      EXPECT_TRUE(p.log.contains("FileUtente - controllo del file interrotto dalla chiusura: ")) << p.log.toStdString();
    }
    EXPECT_EQ(Sha(file), prima) << "the file keeps every byte";
  }
}

// A save killed in the middle left its journal beside the user database,
// and the program may not roll it back: the data folder, or the file, may
// only be read, or the journal may not even be read (the program runs as a
// player without that permission; started as root, without the
// capabilities that pass over it). It says so once, over its window, naming
// the file and what to do, and reads nothing more of it: no check begun when
// the permissions tell beforehand, none begun again; the file and its
// journal stay as they are.
TEST(MainStartUserDatabase, AJournalThatCannotBeRolledBackIsSaidOnce) {
  enum class SoloLettura { Cartella, File, Giornale };
  const struct {
    const char* nome;
    SoloLettura cosa;
  } casi[] = {{"la cartella dei dati si può solo leggere", SoloLettura::Cartella},
              {"il file si può solo leggere", SoloLettura::File},
              {"il giornale non si può leggere", SoloLettura::Giornale}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir home;
    // The program's files in place, as an earlier start leaves them.
    STARTUP primo;
    primo.overrideContIni = testsupport::BinaryPath("share/quintora/IniFiles/");
    primo.overrideAppData = home.filePath("it.quintora.Quintora/");
    primo.CreaCartelleProgramma();
    const QString folder = primo.pathAppIni();
    const QString file = folder + "UserData.s3db";
    ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 24, "Integrale di 24 numeri"), 0);
    SalvataggioUcciso(file);
    for (const QString& f : {file, file + "-journal"}) ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    const QByteArray fileDati = Sha(file), giornale = Sha(file + "-journal");
    const QFileDevice::Permissions lettura = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    switch (c.cosa) {
      case SoloLettura::Cartella:
        ASSERT_TRUE(QFile::setPermissions(folder, lettura | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        break;
      case SoloLettura::File:
        ASSERT_TRUE(QFile::setPermissions(file, lettura));
        break;
      case SoloLettura::Giornale:
        ASSERT_TRUE(QFile::setPermissions(file + "-journal", {}));
        break;
    }
    const auto permessi = [&] {
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
      QFile::setPermissions(file + "-journal", QFile::ReadOwner | QFile::WriteOwner);
    };
    const auto rimetti = qScopeGuard(permessi);
    // Root passes over permissions: started without the capabilities that do.
    const QStringList senzaPrivilegi =
        ::geteuid() == 0 ? QStringList{"setpriv", "--inh-caps=-dac_override,-dac_read_search,-fowner",
                                       "--bounding-set=-dac_override,-dac_read_search,-fowner"}
                         : QStringList{};
    RealProgram p(home.path(), senzaPrivilegi);
    ASSERT_TRUE(p.program.waitForStarted());
    const QString detto = "wMain - messaggio dell'avvio: Il file dei sistemi salvati, degli algoritmi e delle "
                          "impostazioni di stampa non si può aprire: un salvataggio non finito non si può annullare.";
    ASSERT_TRUE(p.WaitFor(detto)) << p.log.toStdString();
    // A few moments more: nothing is tried again, nor said again.
    QThread::msleep(3000);
    p.Read();
    EXPECT_EQ(p.log.count(detto), 1) << p.log.toStdString();
    EXPECT_EQ(p.log.count("wMain.Open - archivio dei sistemi salvati con una scrittura non finita che non si può "
                          "annullare: " + file),
              1)
        << p.log.toStdString();
    // Known beforehand from the permissions, no check begins; else the one
    // that found it, and no other.
    EXPECT_EQ(p.log.count("controllo del file dei sistemi salvati iniziato"), c.cosa == SoloLettura::Giornale ? 1 : 0)
        << p.log.toStdString();
    EXPECT_FALSE(p.log.contains("disk I/O error")) << p.log.toStdString();
    EXPECT_FALSE(p.log.contains("aperto dopo l'avvio")) << p.log.toStdString();
    p.Signal(SIGTERM);
    ASSERT_TRUE(p.Ended()) << p.log.toStdString();
    EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
    permessi();
    EXPECT_EQ(Sha(file), fileDati) << "the file stays as it is";
    EXPECT_EQ(Sha(file + "-journal"), giornale) << "and so does its journal";
  }
}

// The archive's opening has a write to make (the delay history of an
// archive that lacks rows is written anew) while another program reads the
// archive in a transaction. The write is not begun: it would wait for that
// reading holding a lock that keeps every other program from reading the
// archive, and the reader from writing it, and hold the window meanwhile.
// The window comes at once, the player is told that the history could not
// be completed because another program uses the archive, and the next start
// tries again; the archive keeps its bytes, and a request to end ends the
// program at once.
TEST(MainStartupOrder, AnArchiveAnotherProgramReadsIsNeitherWaitedForNorWrittenAtTheStart) {
  QTemporaryDir home;
  STARTUP primo;
  primo.overrideContIni = testsupport::BinaryPath("share/quintora/IniFiles/");
  primo.overrideAppData = home.filePath("it.quintora.Quintora/");
  primo.CreaCartelleProgramma();
  const QString archive = primo.pathAppIni() + "Quintora.s3db";
  {
    DbSQLite db(archive);
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("delete from ST05_NUM_RITARDI where ST05_ID in (select ST05_ID from ST05_NUM_RITARDI limit 6)");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }
  const QByteArray before = Sha(archive);
  testsupport::AltroProgramma reader(archive, QStringLiteral("begin"));
  RealProgram p(home.path());
  ASSERT_TRUE(p.program.waitForStarted());
  ASSERT_TRUE(p.WaitFor("wMain - messaggio dell'avvio: Non è stato possibile completare lo storico dei ritardi "
                        "dell'archivio delle estrazioni."))
      << p.log.toStdString();
  EXPECT_TRUE(p.log.contains("wMain - Avvio completato in ")) << p.log.toStdString();
  EXPECT_EQ(Sha(archive), before) << "nothing written";
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.Ended()) << p.log.toStdString();
  EXPECT_EQ(p.program.exitCode(), 0) << p.log.toStdString();
  EXPECT_EQ(Sha(archive), before) << "nothing written";
}

}  // namespace
