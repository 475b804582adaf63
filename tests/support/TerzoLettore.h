#pragma once
// A third program reading the user database in a loop while the test's
// program writes it and another program holds it (lettore_terzo, a process
// of its own, each reading waiting for no lock): how many of its readings
// were refused.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include "TestSupport.h"

namespace testsupport {

class TerzoLettore {
 public:
  struct Conto {
    qint64 letture = -1, rifiutate = -1, conGiornale = -1;
  };

  // Started on `file`; made once its first reading is done.
  explicit TerzoLettore(const QString& file, const QString& sql = QStringLiteral("select count(*) from SS01_SISTEMI")) {
    p_.start(BinaryPath(QStringLiteral("tests/lettore_terzo")), {file, sql});
    EXPECT_TRUE(p_.waitForStarted(10000)) << p_.errorString().toStdString();
    EXPECT_TRUE(p_.waitForReadyRead(10000)) << "the third reader never read";
    letto_ = p_.readAllStandardOutput();
  }
  ~TerzoLettore() { Ferma(); }
  TerzoLettore(const TerzoLettore&) = delete;
  TerzoLettore& operator=(const TerzoLettore&) = delete;

  // Stops its loop and gives its counts.
  Conto Ferma() {
    if (p_.state() != QProcess::NotRunning) {
      p_.closeWriteChannel();
      if (!p_.waitForFinished(10000)) p_.kill();
      p_.waitForFinished(5000);
      letto_ += p_.readAllStandardOutput();
      static const QRegularExpression righe(QStringLiteral("letture (\\d+) rifiutate (\\d+) giornale (\\d+)"));
      const QRegularExpressionMatch m = righe.match(QString::fromUtf8(letto_));
      if (m.hasMatch()) conto_ = {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong()};
    }
    return conto_;
  }

 private:
  QProcess p_;
  QByteArray letto_;
  Conto conto_;
};

}  // namespace testsupport
