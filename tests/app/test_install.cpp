// `cmake --install` into a temporary prefix: the program, its speech
// process, its online-play module, its shipped data files, the desktop entry
// and the icon land in their places, and the installed program copies its
// data files from the prefix it runs in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "STARTUP.h"
#include "TestSupport.h"

namespace {

QString ReadText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new QTemporaryDir;
    prefix = root->filePath("prefix");
    QProcess cmake;
    cmake.start(QStringLiteral(QUINTORA_CMAKE_COMMAND),
                {"--install", QStringLiteral(QUINTORA_BINARY_DIR), "--prefix", prefix});
    installed = cmake.waitForFinished(300000) && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
    output = QString::fromLocal8Bit(cmake.readAllStandardOutput() + cmake.readAllStandardError());
  }
  static void TearDownTestSuite() { delete root; }

  static QTemporaryDir* root;
  static QString prefix;
  static bool installed;
  static QString output;
};
QTemporaryDir* Install::root = nullptr;
QString Install::prefix;
bool Install::installed = false;
QString Install::output;

TEST_F(Install, FilesLandUnderThePrefix) {
  ASSERT_TRUE(installed) << output.toStdString();
  const QFileInfo program(prefix + "/bin/quintora");
  EXPECT_TRUE(program.isFile() && program.isExecutable());
  // The replays' speech process, beside the program, where it looks for it.
  const QFileInfo voce(prefix + "/bin/quintora-voce");
  EXPECT_TRUE(voce.isFile() && voce.isExecutable());
  // The online-play window's module, where the program looks for it.
  const QFileInfo module(prefix + "/lib/quintora/libquintora_online.so");
  EXPECT_TRUE(module.isFile());
  EXPECT_EQ(module.size(), QFileInfo(testsupport::BinaryPath("lib/quintora/libquintora_online.so")).size());
  for (const QString& name : STARTUP::ShippedFiles()) {
    const QFileInfo built(testsupport::BinaryPath("share/quintora/IniFiles/" + name));
    const QFileInfo copy(prefix + "/share/quintora/IniFiles/" + name);
    EXPECT_TRUE(copy.isFile()) << name.toStdString();
    EXPECT_EQ(copy.size(), built.size()) << name.toStdString();
  }

  const QString desktop = ReadText(prefix + "/share/applications/it.quintora.Quintora.desktop");
  const QStringList lines = desktop.split('\n');
  for (const QString& line : {QString("[Desktop Entry]"), QString("Type=Application"), QString("Name=Quintora"),
                              "Exec=" + prefix + "/bin/quintora", QString("Icon=it.quintora.Quintora"),
                              QString("Terminal=false")})
    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << desktop.toStdString();
  EXPECT_TRUE(lines.contains("Comment=Archivio delle estrazioni, statistiche e sistemi per il SuperEnalotto"));

  const QImage icon(prefix + "/share/icons/hicolor/128x128/apps/it.quintora.Quintora.png");
  EXPECT_EQ(icon.size(), QSize(128, 128));
}

TEST_F(Install, InstalledProgramTakesItsDataFilesFromThePrefix) {
  ASSERT_TRUE(installed) << output.toStdString();
  const QString dataHome = root->filePath("data-home");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QUINTORA_SHIPPED_DIR");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QUINTORA_LOG", "terminale");
  env.insert("XDG_DATA_HOME", dataHome);
  env.insert("HOME", root->filePath("home"));
  QProcess program;
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(prefix + "/bin/quintora", {});
  ASSERT_TRUE(program.waitForStarted(10000));

  // The copy ends with this line; the program then opens its window and
  // waits for the user, so it is stopped here.
  QString log;
  QElapsedTimer t;
  t.start();
  while (!log.contains("##### COPIA FILES END #####") && t.elapsed() < 60000 &&
         program.state() == QProcess::Running) {
    program.waitForReadyRead(200);
    log += QString::fromLocal8Bit(program.readAll());
  }
  QThread::msleep(300);
  log += QString::fromLocal8Bit(program.readAll());
  program.kill();
  program.waitForFinished(10000);

  const QString shipped = QDir(prefix).absolutePath() + "/share/quintora/IniFiles/";
  const QString data = dataHome + "/it.quintora.Quintora/IniFiles/";
  for (const QString& name : STARTUP::ShippedFiles()) {
    EXPECT_TRUE(log.contains("itmOrig: " + shipped + name)) << name.toStdString() << "\n" << log.toStdString();
    EXPECT_EQ(QFileInfo(data + name).size(), QFileInfo(shipped + name).size()) << name.toStdString();
  }
  EXPECT_FALSE(log.contains("itmOrig.Exists = False")) << log.toStdString();
}

}  // namespace
