// The local results site prints the command that starts the program against
// it. Run as printed, in a shell, by a player whose own data folder holds
// an archive, saved systems and a log, that command starts the program in a
// data folder of its own: the player's data keep every byte, and nothing
// new appears among them.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString kBin = QStringLiteral(QUINTORA_BINARY_DIR "/bin/");

// Every file under `root`, "path there: hash", in order.
std::vector<std::string> Contenuto(const QString& root) {
  std::vector<std::string> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    const QByteArray hash =
        f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() : "?";
    out.push_back((QDir(root).relativeFilePath(path) + ": " + QString::fromLatin1(hash.left(16))).toStdString());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The log of the program started under `root`, wherever its data folder
// is; empty while there is none.
QString Registro(const QString& root) {
  QDirIterator it(root, {QStringLiteral("quintora.log")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  QString out;
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) out += QString::fromUtf8(f.readAll());
  }
  return out;
}

TEST(ResultsSiteProgram, ThePrintedCommandLeavesThePlayersDataAsTheyAre) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // The player: a home whose data folder holds the program's files of
  // earlier days (the shipped ones stand for them) and a log.
  const QString casa = root.filePath("casa");
  const QString suoi = casa + "/.local/share/it.quintora.Quintora/";
  ASSERT_TRUE(QDir().mkpath(suoi + "IniFiles"));
  for (const QString& nome : QDir(kBin + "../share/quintora/IniFiles").entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(kBin + "../share/quintora/IniFiles/" + nome, suoi + "IniFiles/" + nome)) << nome.toStdString();
  {
    QFile log(suoi + "quintora.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("2026-01-02 10:00:00.000 wMain - Avvio completato in 400 ms\n");
  }
  const std::vector<std::string> prima = Contenuto(casa);
  ASSERT_GE(prima.size(), 4);
  const QString temporanea = root.filePath("tmp");
  ASSERT_TRUE(QDir().mkpath(temporanea));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"XDG_DATA_HOME", "QUINTORA_LOG", "QUINTORA_RESULTS_URL", "QUINTORA_SITE_URL"})
    env.remove(QString::fromLatin1(v));
  env.insert("HOME", casa);
  // What is not the player's data goes elsewhere: caches, settings, the
  // temporary folder mktemp makes its folder in.
  env.insert("XDG_CACHE_HOME", root.filePath("altro/cache"));
  env.insert("XDG_CONFIG_HOME", root.filePath("altro/config"));
  env.insert("XDG_STATE_HOME", root.filePath("altro/state"));
  env.insert("XDG_RUNTIME_DIR", root.filePath("altro/run"));
  QDir().mkpath(root.filePath("altro/run"));
  QFile::setPermissions(root.filePath("altro/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
  env.insert("TMPDIR", temporanea);
  env.insert("QT_QPA_PLATFORM", "offscreen");

  QProcess site;
  site.setProcessEnvironment(env);
  site.start(kBin + "quintora-results-site", {});
  ASSERT_TRUE(site.waitForStarted(10000));
  QString stampato;
  QString comando;
  QElapsedTimer t;
  t.start();
  while (comando.isEmpty() && t.elapsed() < 60000 && site.state() == QProcess::Running) {
    site.waitForReadyRead(200);
    stampato += QString::fromLocal8Bit(site.readAllStandardOutput());
    for (const QString& riga : stampato.split('\n'))
      if (riga.contains("QUINTORA_RESULTS_URL=") && stampato.endsWith('\n')) comando = riga.trimmed();
  }
  ASSERT_FALSE(comando.isEmpty()) << stampato.toStdString();

  // Run as printed, by a shell, in a process group of its own so that the
  // program it starts is ended with it.
  QProcess shell;
  shell.setProcessEnvironment(env);
  shell.setWorkingDirectory(casa);
  shell.setProcessChannelMode(QProcess::MergedChannels);
  shell.setChildProcessModifier([] { ::setpgid(0, 0); });
  shell.start("/bin/sh", {"-c", comando});
  ASSERT_TRUE(shell.waitForStarted(10000));
  t.restart();
  while (!Registro(root.path()).contains("Pagine pronte") && t.elapsed() < 120000 &&
         shell.state() == QProcess::Running)
    QThread::msleep(100);
  const bool pronto = Registro(root.path()).contains("Pagine pronte");
  ::kill(-static_cast<pid_t>(shell.processId()), SIGTERM);
  if (!shell.waitForFinished(30000)) {
    ::kill(-static_cast<pid_t>(shell.processId()), SIGKILL);
    shell.waitForFinished(10000);
  }
  site.kill();
  site.waitForFinished(10000);
  const QString detto = QString::fromLocal8Bit(shell.readAll());
  ASSERT_TRUE(pronto) << "the program did not start: " << comando.toStdString() << "\n" << detto.toStdString();

  // The player's data as they were; the program's files and log went to
  // the folder mktemp made for them.
  EXPECT_EQ(Contenuto(casa), prima) << comando.toStdString();
  const QStringList prove = QDir(temporanea).entryList({"tmp.*"}, QDir::Dirs);
  ASSERT_EQ(prove.size(), 1) << comando.toStdString();
  const QString propri = temporanea + "/" + prove[0] + "/dati/it.quintora.Quintora/";
  EXPECT_TRUE(QFile::exists(propri + "IniFiles/Quintora.s3db"));
  EXPECT_TRUE(QFile::exists(propri + "IniFiles/UserData.s3db"));
  EXPECT_TRUE(Registro(propri).contains("Pagine pronte"));
}

}  // namespace
