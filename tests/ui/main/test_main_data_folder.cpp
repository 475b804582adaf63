// A data folder that cannot be created: the player is told first, in Italian,
// that the folder could not be created and where it should be; SQLite's own
// text comes only after it as a short detail, and whole in the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "Log.h"
#include "STARTUP.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "wMain.h"

namespace {

TEST(DataFolder, AFolderThatCannotBeCreatedIsToldInItalianFirst) {
  const QString shipped = guitest::StartProgram();
  QTemporaryDir dir;
  // A file stands where the program's folder should be made.
  {
    QFile blocker(dir.filePath("occupato"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  STARTUP start;
  start.overrideContIni = testsupport::BinaryPath("share/quintora/IniFiles/");
  start.overrideAppData = dir.filePath("occupato/it.quintora.Quintora/");
  guitest::DialogCapture dialogs;
  Log::Capture log;
  start.CreaCartelleProgramma();
  const QString data = start.pathAppIni();
  ASSERT_FALSE(QFileInfo::exists(data));
  wMain::Instance()->OpenDatabases(data);

  const QString folder = QDir::toNativeSeparators(dir.filePath("occupato/it.quintora.Quintora/IniFiles"));
  const QStringList messages{"Impossibile aprire l'archivio delle estrazioni.", "Impossibile aprire il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa."};
  EXPECT_EQ(dialogs.Messages(), messages);
  const QStringList files{"Quintora.s3db", "UserData.s3db"};
  for (int i = 0; i < dialogs.shown.size() && i < files.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    const QString& e = dialogs.shown[i].explanation;
    const QStringList lines = e.split('\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(e);
    EXPECT_EQ(lines[0], "Non è stato possibile creare la cartella dei dati: " + folder);
    // SQLite's words never come first, and come in Italian.
    EXPECT_TRUE(lines[1].startsWith("(dettaglio: 14 - impossibile aprire il file del database: "))
        << qPrintable(lines[1]);
    EXPECT_TRUE(lines[1].endsWith(")"));
    EXPECT_FALSE(e.contains("does not exist"));
    EXPECT_TRUE(log.AnyEndsWith(files[i] + " does not exist")) << qPrintable(log.Lines().join('\n'));
  }

  // The program's own databases again, for whatever runs after.
  wMain::Instance()->OpenDatabases(shipped);
  EXPECT_TRUE(mDB::DB->IsConnected());
}

}  // namespace
