#pragma once
// The built program (build/bin/quintora) run as a player runs it, in a
// process of its own, for the tests of what only the whole program does
// (its start, its end, its signals, a second start).

#include <sys/types.h>

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace guitest {

// The built program started as a player starts it, on a data folder of its
// own, its debug log sent to the terminal (QUINTORA_LOG=terminale) for the
// test to read; `prima` runs it, or whatever runs it ("nohup"); `programma`,
// when given, is the program file started in place of the build's (a copy
// of it elsewhere, say); `ambiente` adds to its environment (a display of
// its own under X, say).
class RealProgram {
 public:
  explicit RealProgram(const QString& home, const QStringList& prima = {}, const QString& programma = {},
                       const QMap<QString, QString>& ambiente = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUINTORA_LOG", "terminale");
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it) env.insert(it.key(), it.value());
    program.setProcessEnvironment(env);
    program.setReadChannel(QProcess::StandardError);
    const QString binary = programma.isEmpty() ? testsupport::BinaryPath("bin/quintora") : programma;
    if (prima.isEmpty())
      program.start(binary, {});
    else
      program.start(prima[0], prima.mid(1) + QStringList{binary});
  }
  ~RealProgram() {
    if (program.state() != QProcess::NotRunning) program.kill();
    program.waitForFinished(5000);
  }
  void Read() { log += QString::fromUtf8(program.readAllStandardError()); }
  // Waits for a line that starts with `text`, or for the program's end.
  bool WaitFor(const QString& text, int ms = 30000) {
    guitest::WaitUntil(
        [&] {
          Read();
          return log.contains(text) || program.state() == QProcess::NotRunning;
        },
        ms);
    return log.contains(text);
  }
  bool Ended(int ms = 30000) {
    const bool ended = guitest::WaitUntil(
        [&] {
          Read();
          return program.state() == QProcess::NotRunning;
        },
        ms);
    Read();
    return ended;
  }
  // To the program alone, while it runs (a pid of 0 would reach the test's
  // whole process group).
  void Signal(int signal) {
    const qint64 pid = program.processId();
    if (program.state() == QProcess::Running && pid > 0) ::kill(static_cast<pid_t>(pid), signal);
  }

  QProcess program;
  QString log;
};

}  // namespace guitest
