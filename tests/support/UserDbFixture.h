#pragma once
// A fresh user database in a temporary folder: the test's own handle, which
// is also the user database module's handle (userDB::uDB) while the test runs.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QTemporaryDir>
#include <ostream>

#include <optional>

#include "DbSQLite.h"
#include "ModuleHandles.h"
#include "data/user/userDB.h"

class UserDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_.DatabaseFile = dir_.filePath("UserData.s3db");
    ASSERT_TRUE(db_.CreateDatabaseFile());
    ASSERT_TRUE(userDB::CreateUserDatabase(db_));
    modulo_.emplace(db_);
  }
  void TearDown() override {
    modulo_.reset();
    db_.Close();
  }

  // Runs SQL of the test's own (triggers, checks); fails the test on error.
  void Exec(const QString& sql) {
    db_.SQLExecute(sql);
    ASSERT_FALSE(db_.Error) << qPrintable(db_.ErrorMessage) << " in " << qPrintable(sql);
  }
  qint64 Count(const QString& sql) {
    auto rs = db_.SQLSelect(sql);
    EXPECT_TRUE(rs.has_value()) << qPrintable(db_.ErrorMessage);
    return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
  }
  // Every row of a table, as text, to show that nothing changed.
  QString Dump(const QString& table) {
    auto rs = db_.SQLSelect("select * from " + table + " order by 1");
    QString out;
    if (!rs) return "error";
    for (int r = 0; r < rs->RecordCount(); ++r) {
      for (int c = 0; c < rs->FieldCount(); ++c) out += rs->Field(r, c).StringValue() + "|";
      out += "\n";
    }
    return out;
  }

  QTemporaryDir dir_;
  DbSQLite db_;
  std::optional<testsupport::UtenteDelModulo> modulo_;
};
