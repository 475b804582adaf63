#pragma once
// Another program's hold on a database file, for the tests of what the
// program does meanwhile.

#include <gtest/gtest.h>

#include <QString>

#include "DbSQLite.h"

namespace testsupport {

// While it lives, a connection of its own holds `file` with a transaction
// begun by `begin`: "begin exclusive" (nothing else reads or writes it) or
// "begin immediate" (a write of its own under way: others still read).
class AltroProgramma {
 public:
  explicit AltroProgramma(const QString& file, const QString& begin = QStringLiteral("begin exclusive"))
      : db_(file) {
    EXPECT_TRUE(db_.Connect()) << file.toStdString();
    db_.SQLExecute(begin);
    EXPECT_FALSE(db_.Error) << db_.ErrorMessage.toStdString();
  }
  ~AltroProgramma() {
    db_.SQLExecute(QStringLiteral("rollback"));
    db_.Close();
  }
  AltroProgramma(const AltroProgramma&) = delete;
  AltroProgramma& operator=(const AltroProgramma&) = delete;

 private:
  DbSQLite db_;
};

}  // namespace testsupport
