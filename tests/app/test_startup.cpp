// The copy of the shipped data files into the per-user data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DiscoPiccolo.h"
#include "Log.h"
#include "STARTUP.h"
#include "TestSupport.h"
#include "mFunz.h"

#include <cerrno>
#include <optional>

namespace {

void WriteFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

class StartupCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    shipped = root.filePath("share/quintora/IniFiles/");
    QDir().mkpath(shipped);
    for (const QString& name : STARTUP::ShippedFiles()) WriteFile(shipped + name, "shipped " + name.toUtf8());
    start.overrideContIni = shipped;
    start.overrideAppData = root.filePath("data/it.quintora.Quintora/");
    dataFolder = start.pathAppIni();
  }

  QTemporaryDir root;
  QString shipped;
  QString dataFolder;
  STARTUP start;
};

TEST_F(StartupCopy, FirstStartCopiesAllFourFiles) {
  Log::Capture log;
  start.CreaCartelleProgramma();
  EXPECT_TRUE(dataFolder.endsWith("/it.quintora.Quintora/IniFiles/"));
  for (const QString& name : STARTUP::ShippedFiles()) {
    EXPECT_EQ(ReadFile(dataFolder + name), "shipped " + name.toUtf8()) << name.toStdString();
    EXPECT_TRUE(log.Contains("File...: " + name));
    EXPECT_TRUE(log.Contains("itmOrig: " + shipped + name));
    EXPECT_TRUE(log.Contains("itmDest: " + dataFolder + name + " -> Copiato!"));
  }
  EXPECT_FALSE(log.AnyEndsWith(" -> Cancellato!"));
  EXPECT_EQ(log.Lines().first(), "##### COPIA FILES INI #####");
  EXPECT_EQ(log.Lines().last(), "##### COPIA FILES END #####");
}

TEST_F(StartupCopy, LaterStartRenewsOnlyTheReferenceCopyAndTheIcon) {
  start.CreaCartelleProgramma();
  // The user's archive and systems change; the reference copy gets damaged.
  WriteFile(dataFolder + "Quintora.s3db", "user archive");
  WriteFile(dataFolder + "UserData.s3db", "user systems");
  WriteFile(dataFolder + "Quintora_ini.s3db", "damaged");

  Log::Capture log;
  start.CreaCartelleProgramma();
  EXPECT_EQ(ReadFile(dataFolder + "Quintora.s3db"), "user archive");
  EXPECT_EQ(ReadFile(dataFolder + "UserData.s3db"), "user systems");
  EXPECT_EQ(ReadFile(dataFolder + "Quintora_ini.s3db"), "shipped Quintora_ini.s3db");
  EXPECT_EQ(ReadFile(dataFolder + "QNT_128.png"), "shipped QNT_128.png");
  for (const char* renewed : {"Quintora_ini.s3db", "QNT_128.png"}) {
    EXPECT_TRUE(log.Contains("itmDest: " + dataFolder + renewed + " -> Cancellato!"));
    EXPECT_TRUE(log.Contains("itmDest: " + dataFolder + renewed + " -> Copiato!"));
  }
  for (const char* kept : {"Quintora.s3db", "UserData.s3db"}) {
    EXPECT_FALSE(log.Contains("itmDest: " + dataFolder + kept + " -> Copiato!"));
    EXPECT_FALSE(log.Contains("itmDest: " + dataFolder + kept + " -> Cancellato!"));
  }
}

TEST_F(StartupCopy, RemovedUserDatabaseComesBackFromTheShippedOne) {
  start.CreaCartelleProgramma();
  QFile::remove(dataFolder + "UserData.s3db");
  start.CreaCartelleProgramma();
  EXPECT_EQ(ReadFile(dataFolder + "UserData.s3db"), "shipped UserData.s3db");
}

TEST_F(StartupCopy, AFileThatCannotBeCopiedIsNotReportedAsCopied) {
  QFile::remove(shipped + "QNT_128.png");
  Log::Capture log;
  start.CreaCartelleProgramma();
  EXPECT_FALSE(QFile::exists(dataFolder + "QNT_128.png"));
  EXPECT_FALSE(log.Contains("itmDest: " + dataFolder + "QNT_128.png -> Copiato!"));
  EXPECT_TRUE(log.AnyStartsWith("itmDest: " + dataFolder + "QNT_128.png -> Copia non riuscita"));
  EXPECT_TRUE(log.Contains("##### COPIA FILES END #####")) << "the other files still go through";
  EXPECT_TRUE(QFile::exists(dataFolder + "UserData.s3db"));
}

// A copy that cannot be deleted (here a folder in its place, which no user,
// root included, can remove as a file) is not logged as deleted, nor as
// copied over: it stays, and the log says so.
TEST_F(StartupCopy, AFailedDeletionIsLoggedAsFailed) {
  start.CreaCartelleProgramma();
  for (const char* renewed : {"Quintora_ini.s3db", "QNT_128.png"}) {
    SCOPED_TRACE(renewed);
    const QString dest = dataFolder + renewed;
    ASSERT_TRUE(QFile::remove(dest));
    ASSERT_TRUE(QDir().mkpath(dest + "/dentro"));
    Log::Capture log;
    start.CreaCartelleProgramma();
    EXPECT_FALSE(log.Contains("itmDest: " + dest + " -> Cancellato!"));
    EXPECT_FALSE(log.Contains("itmDest: " + dest + " -> Copiato!"));
    EXPECT_TRUE(log.AnyStartsWith("itmDest: " + dest + " -> Cancellazione non riuscita: "));
    EXPECT_TRUE(QFileInfo(dest).isDir());
    EXPECT_TRUE(log.Contains("##### COPIA FILES END #####"));
  }
}

// Only a file is ever replaced by a copy: a folder at the destination is not
// moved out of the way (and left behind under another name), the copy fails.
TEST_F(StartupCopy, AFolderAtTheDestinationIsNeverReplaced) {
  start.CreaCartelleProgramma();
  const QString dest = dataFolder + "Quintora.s3db";
  ASSERT_TRUE(QFile::remove(dest));
  ASSERT_TRUE(QDir().mkpath(dest + "/dentro"));
  WriteFile(dest + "/dentro/nota.txt", "da non perdere");
  EXPECT_FALSE(STARTUP::CopyThroughTemporary(shipped + "Quintora_ini.s3db", dest));
  EXPECT_EQ(ReadFile(dest + "/dentro/nota.txt"), "da non perdere");
  EXPECT_FALSE(QFileInfo::exists(dest + ".old"));
  EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
}

// A copy that cannot be made says its true reason in the log and keeps it
// for the start's message: a full disk (a small disk of its own), a data
// folder the program may not write in. Nothing half-copied is left beside
// the file, and a file that could be copied still is.
TEST_F(StartupCopy, AFileThatCannotBeMadeKeepsItsTrueReason) {
  enum class Guasto { DiscoPieno, CartellaNonScrivibile };
  const struct {
    const char* nome;
    Guasto guasto;
    int errore;
    const char* parole;
  } casi[] = {
      // (The room the copy took given back: less than it needed, not none.)
      {"a disk without room for it", Guasto::DiscoPieno, ENOSPC, "sul disco non c'è abbastanza spazio"},
      {"a data folder the program may not write in", Guasto::CartellaNonScrivibile, EACCES, "permesso negato"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    std::optional<testsupport::DiscoPiccolo> disco;
    std::optional<testsupport::PermissionsBind> permessi;
    QString mancante;
    if (c.guasto == Guasto::DiscoPieno) {
      disco.emplace(4);
      if (!disco->Montato()) GTEST_SKIP() << disco->Perche().toStdString();
      start.overrideAppData = disco->Cartella() + "it.quintora.Quintora/";
      dataFolder = start.pathAppIni();
      // The archive as large as the shipped one: more than the disk holds.
      mancante = "Quintora.s3db";
      QFile grande(shipped + mancante);
      ASSERT_TRUE(grande.open(QIODevice::WriteOnly) && grande.resize(6LL << 20));
    } else {
      // An earlier start made the folder; the player took away the user
      // database and the folder's write permission.
      start.CreaCartelleProgramma();
      mancante = "UserData.s3db";
      ASSERT_TRUE(QFile::remove(dataFolder + mancante));
      ASSERT_TRUE(QFile::setPermissions(dataFolder, QFile::ReadOwner | QFile::ExeOwner));
      permessi.emplace();
    }
    Log::Capture log;
    start.CreaCartelleProgramma();
    permessi.reset();
    QFile::setPermissions(dataFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The missing file alone: the reference copy and the icon, renewed at
    // every start, stay as an earlier start copied them, the program's own.
    ASSERT_EQ(start.NonCopiati().size(), 1) << qPrintable(log.Lines().join('\n'));
    const STARTUP::NonCopiato& n = start.NonCopiati().first();
    EXPECT_EQ(n.nome, mancante);
    EXPECT_EQ(n.errore, c.errore);
    EXPECT_FALSE(n.dalProgramma);
    EXPECT_EQ(n.dimensione, QFileInfo(shipped + mancante).size());
    EXPECT_EQ(start.ErroreCartella(), 0);
    EXPECT_TRUE(log.Contains("itmDest: " + dataFolder + mancante + " -> Copia non riuscita: " +
                             QString::fromUtf8(c.parole)))
        << qPrintable(log.Lines().join('\n'));
    EXPECT_FALSE(log.Contains("itmDest: " + dataFolder + mancante + " -> Copiato!"));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + mancante));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + mancante + ".part")) << "nothing half-copied left";
    if (c.guasto == Guasto::DiscoPieno) {
      for (const char* fatto : {"UserData.s3db", "QNT_128.png"})
        EXPECT_EQ(ReadFile(dataFolder + fatto), "shipped " + QByteArray(fatto)) << fatto;
    } else {
      // The old copies stay where they could not be renewed, said as such.
      EXPECT_TRUE(log.Contains("itmDest: " + dataFolder +
                               "QNT_128.png -> Copia non riuscita (permesso negato), ma il file che c'è è già "
                               "uguale a quello del programma"))
          << qPrintable(log.Lines().join('\n'));
      EXPECT_EQ(ReadFile(dataFolder + "QNT_128.png"), "shipped QNT_128.png");
    }
  }
}

// A file renewed at every start is replaced only by a whole copy: on a disk
// without room for the new one (here a larger reference copy than the one
// an earlier version left), the old one stays as it was, never deleted
// first, nothing half-copied beside it; it is kept as not renewed, for the
// folder's message to say, and the next start with room renews it.
TEST_F(StartupCopy, AFileRenewedAtEveryStartIsReplacedOnlyByAWholeCopy) {
  testsupport::DiscoPiccolo disco(4);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  start.overrideAppData = disco.Cartella() + "it.quintora.Quintora/";
  dataFolder = start.pathAppIni();
  ASSERT_TRUE(QDir().mkpath(dataFolder));
  for (const QString& name : STARTUP::ShippedFiles()) WriteFile(dataFolder + name, "earlier " + name.toUtf8());
  {
    QFile grande(shipped + "Quintora_ini.s3db");
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly) && grande.resize(6LL << 20));
  }
  Log::Capture log;
  start.CreaCartelleProgramma();
  const QString dest = dataFolder + "Quintora_ini.s3db";
  EXPECT_EQ(ReadFile(dest), "earlier Quintora_ini.s3db") << "byte for byte";
  EXPECT_FALSE(QFileInfo::exists(dest + ".part")) << "nothing half-copied left";
  EXPECT_FALSE(log.Contains("itmDest: " + dest + " -> Cancellato!")) << qPrintable(log.Lines().join('\n'));
  EXPECT_TRUE(log.Contains("itmDest: " + dest +
                           " -> Copia non riuscita: sul disco non c'è abbastanza spazio; resta il file di prima"))
      << qPrintable(log.Lines().join('\n'));
  EXPECT_EQ(ReadFile(dataFolder + "QNT_128.png"), "shipped QNT_128.png") << "the icon had room";
  ASSERT_EQ(start.NonCopiati().size(), 1);
  EXPECT_TRUE(start.NonCopiati().first().restaQuelloDiPrima);
  EXPECT_EQ(start.NonCopiati().first().errore, ENOSPC);
  // The shipped file itself already there: nothing is missing, whatever the
  // room.
  {
    QFile f(dataFolder + "QNT_128.png");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(2LL << 20));
    QFile g(shipped + "QNT_128.png");
    ASSERT_TRUE(g.open(QIODevice::ReadWrite) && g.resize(2LL << 20));
  }
  start.CreaCartelleProgramma();
  EXPECT_EQ(start.NonCopiati().size(), 1) << "the reference copy alone";
  EXPECT_EQ(QFileInfo(dataFolder + "QNT_128.png").size(), 2LL << 20);
  // With room again, the next start renews it.
  WriteFile(shipped + "Quintora_ini.s3db", "shipped Quintora_ini.s3db");
  start.CreaCartelleProgramma();
  EXPECT_EQ(ReadFile(dest), "shipped Quintora_ini.s3db");
  EXPECT_TRUE(start.NonCopiati().isEmpty());
}

// An install that lacks a shipped file has no whole copy to give: the one
// an earlier start put in the data folder stays byte for byte (never deleted
// first), and the log says the install lacks it; one the folder lacks too is
// kept as missing for the install's sake, for the start to say. The other
// files go through as ever.
TEST_F(StartupCopy, AFileTheInstallLacksLeavesTheFoldersCopyAsItWas) {
  const struct {
    const char* nome;
    bool nellaCartella;  // an earlier start left one there
    bool detto;          // kept as not copied, for the start to say
    const char* riga;    // the log's line for it ("" for none)
  } casi[] = {
      {"Quintora_ini.s3db", true, true, " -> Non rinnovato: il programma installato non ha %1; resta il file di prima"},
      {"QNT_128.png", true, true, " -> Non rinnovato: il programma installato non ha %1; resta il file di prima"},
      {"Quintora.s3db", true, false, ""},
      {"UserData.s3db", true, false, ""},
      {"Quintora_ini.s3db", false, true, " -> Copia non riuscita: il programma installato non ha %1"},
      {"Quintora.s3db", false, true, " -> Copia non riuscita: il programma installato non ha %1"},
  };
  for (const auto& c : casi) {
    const QString nome = QString::fromLatin1(c.nome);
    SCOPED_TRACE(nome.toStdString() + (c.nellaCartella ? " in the folder" : " missing from the folder"));
    QDir(dataFolder).removeRecursively();
    for (const QString& name : STARTUP::ShippedFiles()) WriteFile(shipped + name, "shipped " + name.toUtf8());
    start.CreaCartelleProgramma();
    const QString dest = dataFolder + nome;
    ASSERT_TRUE(QFile::remove(dest));
    if (c.nellaCartella) WriteFile(dest, "earlier " + nome.toUtf8());
    const testsupport::FileSulDisco prima = testsupport::Fotografa(dest);
    ASSERT_TRUE(QFile::remove(shipped + nome));

    Log::Capture log;
    start.CreaCartelleProgramma();
    EXPECT_EQ(testsupport::Fotografa(dest), prima) << "byte for byte, or still not there";
    EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
    EXPECT_FALSE(log.Contains("itmDest: " + dest + " -> Cancellato!")) << qPrintable(log.Lines().join('\n'));
    EXPECT_FALSE(log.Contains("itmDest: " + dest + " -> Copiato!"));
    if (*c.riga) {
      EXPECT_TRUE(log.Contains("itmDest: " + dest + QString::fromUtf8(c.riga).arg(shipped + nome)))
          << qPrintable(log.Lines().join('\n'));
    } else {
      EXPECT_FALSE(log.AnyStartsWith("itmDest: " + dest + " -> ")) << qPrintable(log.Lines().join('\n'));
    }
    ASSERT_EQ(start.NonCopiati().size(), c.detto ? 1 : 0);
    if (c.detto) {
      const STARTUP::NonCopiato& n = start.NonCopiati().first();
      EXPECT_EQ(n.nome, nome);
      EXPECT_EQ(n.errore, ENOENT);
      EXPECT_TRUE(n.dalProgramma);
      EXPECT_EQ(n.restaQuelloDiPrima, c.nellaCartella);
      EXPECT_EQ(n.sorgente, shipped + nome);
    }
    for (const QString& altro : STARTUP::ShippedFiles()) {
      if (altro == nome) continue;
      EXPECT_EQ(ReadFile(dataFolder + altro), "shipped " + altro.toUtf8()) << altro.toStdString();
    }
    EXPECT_TRUE(log.Contains("##### COPIA FILES END #####"));
  }
}

// A data folder that cannot be made says why, and every file is kept as
// not copied for that reason: here a file stands where a folder above it
// should be.
TEST_F(StartupCopy, ADataFolderThatCannotBeMadeKeepsItsReason) {
  WriteFile(root.filePath("data"), "un file al posto della cartella");
  Log::Capture log;
  start.CreaCartelleProgramma();
  EXPECT_EQ(start.ErroreCartella(), ENOTDIR);
  ASSERT_EQ(start.NonCopiati().size(), STARTUP::ShippedFiles().size());
  for (const STARTUP::NonCopiato& n : start.NonCopiati()) EXPECT_EQ(n.errore, ENOTDIR) << n.nome.toStdString();
  EXPECT_TRUE(log.AnyEndsWith(" -> Cartella non creata: non è una cartella")) << qPrintable(log.Lines().join('\n'));
  EXPECT_EQ(ReadFile(root.filePath("data")), "un file al posto della cartella");
}

TEST_F(StartupCopy, MissingShippedFolderShowsItsMessageAndStops) {
  QDir(shipped).removeRecursively();
  QStringList dialogs;
  mFunz::DialogHandler h;
  h.showDialog = [&](const QString&, const QString& m, const QString&, bool) { dialogs << m; };
  auto previous = mFunz::SetDialogHandler(h);
  Log::Capture log;
  start.CreaCartelleProgramma();
  mFunz::SetDialogHandler(previous);
  EXPECT_EQ(dialogs, QStringList{"3. itmOrig.Exists = False"});
  EXPECT_TRUE(QDir(start.pathAppData()).exists()) << "the program folder is made first";
  EXPECT_FALSE(QDir(dataFolder).exists());
  EXPECT_EQ(log.Lines(), QStringList{"##### COPIA FILES INI #####"});
}

}  // namespace
