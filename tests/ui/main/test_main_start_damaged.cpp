// The program started on damaged data folders, as a player starts it: the
// message boxes the player reads (their pictures under
// build/artifacts/main/avvio-*.png), the files kept, and the window's pages
// afterwards. Each start runs in a process of its own, the program's whole
// start on a data folder prepared beforehand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "Controlli.h"
#include "DamagedDataFolders.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Log.h"
#include "STARTUP.h"
#include "SingleWindow.h"
#include "TestSupport.h"
#include "data/user/userDB.h"
#include "stats/wStatsPronNumRit.h"
#include "wMain.h"

namespace {

using namespace damagedfolders;

// Run by ThePlayerReadsWhatHappened in a process of its own (disabled, so that
// only that test starts it): the program started on the application-data
// folder QUINTORA_TEST_DATI, every message box of the start read, pictured
// and closed with its button as a player would; what was read and what the
// window shows afterwards go to the file QUINTORA_TEST_ESITO.
TEST(MainStartDamagedChild, DISABLED_Start) {
  const QString appData = qEnvironmentVariable("QUINTORA_TEST_DATI");
  if (appData.isEmpty()) GTEST_SKIP() << "started by MainStartDamaged.ThePlayerReadsWhatHappened";
  const QString tag = qEnvironmentVariable("QUINTORA_TEST_CASO");
  std::optional<testsupport::PermissionsBind> bound;
  if (qEnvironmentVariableIsSet("QUINTORA_TEST_SOLA_LETTURA")) bound.emplace();

  QJsonArray boxes;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    guitest::SaveArtifact(box, "main", QStringLiteral("avvio-%1-%2.png").arg(tag).arg(boxes.size() + 1));
    // The window behind it, shown and painted first.
    const bool overWindow = wMain::HasInstance() && wMain::Instance()->isVisible();
    if (overWindow && boxes.isEmpty())
      guitest::SaveArtifact(wMain::Instance(), "main", QStringLiteral("avvio-%1-sotto.png").arg(tag));
    boxes.append(QJsonObject{{"titolo", box->windowTitle()},
                             {"testo", box->text()},
                             {"spiegazione", box->informativeText()},
                             {"pulsanti", box->buttons().size()},
                             {"sopraLaFinestra", overWindow},
                             {"genitore", box->parentWidget() == wMain::Instance()}});
    box->accept();
  });
  answer.start();
  guitest::StartProgramOn(appData);
  answer.stop();

  wMain* w = wMain::Instance();
  ASSERT_TRUE(guitest::WaitUntil([w] { return w->isVisible(); }, 5000));
  auto* draws = guitest::Controllo<ListGrid>(w, "grdEstrazioni");
  auto* systems = guitest::Controllo<ListGrid>(w, "grdSistemi");
  ASSERT_TRUE(draws && systems);
  guitest::SaveArtifact(w, "main", QStringLiteral("avvio-%1-finestra.png").arg(tag));
  // The delay forecast computes on the archive the start left.
  wStatsPronNumRit* previsione = SingleInstance<wStatsPronNumRit>();
  previsione->show();
  const int numeriPrevisti = previsione->grdRis->ListCount();
  guitest::SaveArtifact(previsione, "main", QStringLiteral("avvio-%1-previsione.png").arg(tag));
  previsione->close();

  QFile out(qEnvironmentVariable("QUINTORA_TEST_ESITO"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(QJsonObject{{"finestre", boxes},
                                      {"estrazioni", draws->ListCount()},
                                      {"sistemi", systems->ListCount()},
                                      {"previsione", numeriPrevisti},
                                      {"danneggiato", userDB::Danneggiato()},
                                      {"titolo", w->windowTitle()}})
                .toJson());
}

// One start for each thing the start-up can tell about a damaged data folder
// (and one that has nothing to tell): what the player reads is exactly the
// start-up's message, in the program's own box with its one button, over the
// window already shown; what
// could not be used is kept, byte for byte; the pages show the draws and the
// saved systems.
TEST(MainStartDamaged, ThePlayerReadsWhatHappened) {
  const QStringList chosen = {
      "another program's file in place of the user database",
      "an archive without its draws table",
      "an archive with a column renamed",
      "a damaged page in the saved columns",
      "a saved-systems table lacking columns the program writes",
      "a read-only archive written before the delay history's rule",
      "a folder in place of the archive",
      "a user database that is no database",
      "a folder in place of the user database",
      "a user database without its columns table",
      "a user database whose columns lack their sixth number",
  };
  const QString shipped = testsupport::BinaryPath("share/quintora/IniFiles/");
  int index = 0;
  for (const DamagedCase& c : DamagedCases()) {
    if (!chosen.contains(QString::fromUtf8(c.name))) continue;
    SCOPED_TRACE(c.name);
    ++index;
    [&] {
      QTemporaryDir dir;
      const QString appData = dir.filePath("data/");
      // The files of a first start, with a saved system.
      STARTUP first;
      first.overrideContIni = shipped;
      first.overrideAppData = appData;
      first.CreaCartelleProgramma();
      const QString folder = first.pathAppIni();
      {
        DbSQLite user(folder + "UserData.s3db");
        ASSERT_TRUE(user.Connect());
        ASSERT_TRUE(SaveSystem("Mio", &user));
      }
      c.spoil(folder);
      const QString kept = c.kept ? folder + c.kept : QString();
      const bool keptIsFolder = c.kept && QFileInfo(kept).isDir();
      const QByteArray keptBytes = c.kept && !keptIsFolder ? Bytes(kept) : QByteArray();
      const auto keptFiles = keptIsFolder ? FolderContent(kept) : std::map<QString, QByteArray>();

      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("QUINTORA_TEST_DATI", appData);
      env.insert("QUINTORA_TEST_ESITO", dir.filePath("esito.json"));
      env.insert("QUINTORA_TEST_CASO", QString::number(index));
      env.insert("QT_QPA_PLATFORM", "offscreen");
      if (c.readOnly) env.insert("QUINTORA_TEST_SOLA_LETTURA", "1");
      child.setProcessEnvironment(env);
      child.setProcessChannelMode(QProcess::MergedChannels);
      child.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_also_run_disabled_tests", "--gtest_filter=MainStartDamagedChild.DISABLED_Start"});
      ASSERT_TRUE(child.waitForStarted());
      ASSERT_TRUE(guitest::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 120000));
      const QByteArray output = child.readAll();
      ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
      ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
      QFile result(dir.filePath("esito.json"));
      ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << output.toStdString();
      const QJsonObject r = QJsonDocument::fromJson(result.readAll()).object();

      // What the player read, in the program's own boxes.
      const QJsonArray boxes = r["finestre"].toArray();
      QStringList read;
      for (const QJsonValue& b : boxes) {
        read << b["testo"].toString();
        EXPECT_EQ(b["titolo"].toString(), "Quintora");
        EXPECT_EQ(b["pulsanti"].toInt(), 1) << "a message, not a question";
        EXPECT_TRUE(b["sopraLaFinestra"].toBool()) << "said over the window, not on an empty screen";
        EXPECT_TRUE(b["genitore"].toBool()) << "the box belongs to the window";
      }
      EXPECT_EQ(read, c.messages);
      const QString explanation = boxes.isEmpty() ? QString() : boxes[0]["spiegazione"].toString();

      // What could not be used is kept, and the player is told where.
      if (c.asidePattern) {
        const QStringList aside = KeptAside(folder, c.asidePattern);
        ASSERT_EQ(aside.size(), 1);
        if (keptIsFolder) {
          EXPECT_EQ(FolderContent(folder + aside[0]), keptFiles);
        } else {
          EXPECT_EQ(Bytes(folder + aside[0]), keptBytes);
        }
        EXPECT_TRUE(explanation.contains(aside[0])) << explanation.toStdString();
      } else if (c.kept) {
        EXPECT_EQ(Bytes(kept), keptBytes) << "kept in its place as it was";
        if (!c.messages.isEmpty()) {
          EXPECT_TRUE(explanation.contains(QDir::toNativeSeparators(kept))) << explanation.toStdString();
        }
      }

      // The pages afterwards.
      EXPECT_GT(r["estrazioni"].toInt(), 0);
      EXPECT_GT(r["previsione"].toInt(), 0) << "the delay forecast computes";
      EXPECT_EQ(r["sistemi"].toInt(), c.systems);
      EXPECT_EQ(r["danneggiato"].toBool(), c.userDamaged);
      EXPECT_EQ(r["titolo"].toString(), "Quintora - Ver. 2.48");
    }();
  }
  EXPECT_EQ(index, chosen.size());
}

}  // namespace
