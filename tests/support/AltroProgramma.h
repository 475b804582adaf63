#pragma once
// Another program's hold on a database file, for the tests of what the
// program does meanwhile: SQLite's own shell, in a process of its own, as
// another program on the player's computer would be.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include "DbSQLite.h"

namespace testsupport {

// While it lives, SQLite's shell (another process) holds `file` with a
// transaction begun by `begin`: "begin exclusive" (nothing else reads or
// writes it), "begin immediate" (a write of its own under way: others still
// read) or "begin" (a reading, once it has read the file). Made once the
// hold is there, and gone once it is let go: no test meets a hold still to
// come or not yet over.
class AltroProgramma {
 public:
  explicit AltroProgramma(const QString& file, const QString& begin = QStringLiteral("begin exclusive"))
      : file_(file) {
    shell_.setProcessChannelMode(QProcess::MergedChannels);
    shell_.start(QStringLiteral("sqlite3"), {file});
    EXPECT_TRUE(shell_.waitForStarted(10000)) << shell_.errorString().toStdString();
    const QString b = begin.trimmed().toLower();
    DbSQLite::Presa attesa = DbSQLite::Presa::Lettura;
    if (b.contains(QStringLiteral("exclusive"))) attesa = DbSQLite::Presa::Esclusiva;
    else if (b.contains(QStringLiteral("immediate"))) attesa = DbSQLite::Presa::Scrittura;
    // Its hold waits for this program's own lock, if any, as any program's
    // does; a plain "begin" holds the file once it has read it.
    shell_.write((QStringLiteral(".timeout 20000\n") + begin +
                  QStringLiteral(";\nselect count(*) from sqlite_master;\n"))
                     .toUtf8());
    shell_.waitForBytesWritten(10000);
    if (!Attendi([&] { return DbSQLite::PresaDiAltri(file_) == attesa; })) {
      shell_.waitForReadyRead(1000);
      ADD_FAILURE() << file.toStdString() << " not held: " << shell_.readAll().toStdString();
    }
  }
  ~AltroProgramma() {
    shell_.write("rollback;\n");
    shell_.waitForBytesWritten(10000);
    shell_.closeWriteChannel();
    if (!shell_.waitForFinished(10000)) shell_.kill();
    shell_.waitForFinished(5000);
    Attendi([&] { return DbSQLite::PresaDiAltri(file_) == DbSQLite::Presa::Nessuna; });
  }
  AltroProgramma(const AltroProgramma&) = delete;
  AltroProgramma& operator=(const AltroProgramma&) = delete;

 private:
  template <typename F>
  static bool Attendi(F fatto) {
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
      if (t.elapsed() > 30000) return false;
      QThread::msleep(2);
    }
    return true;
  }

  QString file_;
  QProcess shell_;
};

}  // namespace testsupport
