// The database handle: opening, statements, transactions, schema helpers.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DbSQLite.h"
#include "Log.h"
#include "mFunz.h"

namespace {

class DbSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("test.s3db");
    db.DatabaseFile = path;
    ASSERT_TRUE(db.CreateDatabaseFile());
    db.SQLExecute("create table T (A integer, B text); insert into T values (1, 'uno'); insert into T values (2, 'due');");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    mFunz::DialogHandler h;
    h.showDialog = [this](const QString& t, const QString& m, const QString& e, bool) { dialogs << t + "|" + m + "|" + e; };
    previous = mFunz::SetDialogHandler(h);
  }
  void TearDown() override { mFunz::SetDialogHandler(previous); }

  QTemporaryDir dir;
  QString path;
  DbSQLite db;
  QStringList dialogs;
  mFunz::DialogHandler previous;
};

TEST_F(DbSQLiteTest, MissingFileIsNeverCreated) {
  DbSQLite other;
  other.DatabaseFile = dir.filePath("missing.s3db");
  Log::Capture log;
  EXPECT_FALSE(other.Connect());
  EXPECT_TRUE(other.Error);
  EXPECT_NE(other.ErrorCode, 0);
  EXPECT_FALSE(QFile::exists(other.DatabaseFile));
  EXPECT_TRUE(log.AnyStartsWith("DbSQLite.Connect - ErrorCode: "));
  // Statements on the failed handle fail too, without creating anything.
  other.SQLExecute("create table X (A integer)");
  EXPECT_TRUE(other.Error);
  EXPECT_FALSE(QFile::exists(other.DatabaseFile));
}

TEST_F(DbSQLiteTest, MultiStatementTextRunsEveryStatement) {
  db.SQLExecute("alter table T add column C integer;\nalter table T add column D text;\nupdate T set C = A * 10;\n;\n");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  auto rs = db.SQLSelect("select a, c, d from T order by a");
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(rs->Field("C").IntegerValue(), 10);
  EXPECT_TRUE(rs->Field("d").IsNull());
  rs->MoveNext();
  EXPECT_EQ(rs->Field("c").IntegerValue(), 20);
}

TEST_F(DbSQLiteTest, RecordSetReadsByNameInAnyCaseOrByPosition) {
  auto rs = db.SQLSelect("select A as Numero, B from T order by A");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field("NUMERO").IntegerValue(), 1);
  EXPECT_EQ(rs->Field("numero").StringValue(), "1");
  EXPECT_EQ(rs->IdxField(2).StringValue(), "uno");
  EXPECT_FALSE(rs->Field("nessuna").Exists());
  int rows = 0;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) ++rows;
  EXPECT_EQ(rows, 2);
}

TEST_F(DbSQLiteTest, FailedQueryGivesNothingAndSetsTheError) {
  auto rs = db.SQLSelect("select * from Nessuna");
  EXPECT_FALSE(rs.has_value());
  EXPECT_TRUE(db.Error);
  EXPECT_FALSE(db.ErrorMessage.isEmpty());
  auto ok = db.SQLSelect("select * from T where A > 5");
  ASSERT_TRUE(ok.has_value());
  EXPECT_FALSE(db.Error);
  EXPECT_EQ(ok->RecordCount(), 0);
}

TEST_F(DbSQLiteTest, CommitWithoutTransactionKeepsTheErrorState) {
  db.SQLExecute("insert into Nessuna values (1)");
  ASSERT_TRUE(db.Error);
  const int code = db.ErrorCode;
  const QString message = db.ErrorMessage;
  db.Commit();
  EXPECT_TRUE(db.Error);
  EXPECT_EQ(db.ErrorCode, code);
  EXPECT_EQ(db.ErrorMessage, message);

  db.SQLExecute("insert into T values (3, 'tre')");
  db.Commit();
  EXPECT_FALSE(db.Error);
}

TEST_F(DbSQLiteTest, CommitInsideACallersTransactionDoesNotEndIt) {
  ASSERT_TRUE(db.BeginTransaction());
  db.SQLExecute("insert into T values (3, 'tre')");
  db.Commit();  // a writer's own commit
  ASSERT_TRUE(db.BeginTransaction());  // nested: a savepoint
  db.SQLExecute("insert into T values (4, 'quattro')");
  db.RollbackTransaction();
  db.RollbackTransaction();
  auto rs = db.SQLSelect("select count(*) as N from T");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field("N").IntegerValue(), 2) << "the caller's rollback undoes the committed write";

  ASSERT_TRUE(db.BeginTransaction());
  db.SQLExecute("insert into T values (3, 'tre')");
  ASSERT_TRUE(db.BeginTransaction());
  db.SQLExecute("insert into T values (4, 'quattro')");
  db.RollbackTransaction();
  ASSERT_TRUE(db.CommitTransaction());
  rs = db.SQLSelect("select count(*) as N from T");
  EXPECT_EQ(rs->Field("N").IntegerValue(), 3) << "only the inner savepoint was undone";
}

TEST_F(DbSQLiteTest, BoundValuesAreNeverReadAsSql) {
  db.SQLExecute("insert into T values (?, ?)", QVariantList{5, "x'); drop table T; --"});
  ASSERT_FALSE(db.Error);
  auto rs = db.SQLSelect("select B from T where A = ?", QVariantList{5});
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field("B").StringValue(), "x'); drop table T; --");
}

TEST_F(DbSQLiteTest, CreateFieldIfNotExistsHasThreeOutcomes) {
  db.Close();
  EXPECT_EQ(db.CreateFieldIfNotExists("T", "b", "TEXT", false, 0), 0) << "an existing column, in any case";
  EXPECT_EQ(db.CreateFieldIfNotExists("T", "E", "CHAR", false, 30), 1);
  EXPECT_FALSE(db.IsConnected()) << "the helpers leave the handle closed";
  EXPECT_TRUE(db.CheckFiledExtist("T", "e"));
  // The table name is taken as written, schema prefix included.
  EXPECT_TRUE(db.CheckFiledExtist("main.T", "A"));
  EXPECT_EQ(db.CreateFieldIfNotExists("main.T", "a", "INTEGER", false, 0), 0);
  EXPECT_TRUE(dialogs.isEmpty());
  EXPECT_EQ(db.CreateFieldIfNotExists("Nessuna", "E", "INTEGER", false, 0), 2);
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs[0].startsWith("Error|Routine CreateField module UTENTI|"));
  EXPECT_FALSE(db.CheckFiledExtist("Nessuna", "E"));
  EXPECT_EQ(dialogs.size(), 1) << "a missing table is no dialog";
}

TEST_F(DbSQLiteTest, SettingsTableHoldsTheVersion) {
  db.Close();
  EXPECT_EQ(db.GetDatabaseVersion(), "0.0.0");
  ASSERT_TRUE(db.CreateTableSetting());
  EXPECT_EQ(db.GetDatabaseVersion(), "2.48");
  EXPECT_FALSE(db.CreateTableSetting());
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs[0].startsWith("Error|Routine CreateTableSetting module UTENTI|"));
  ASSERT_TRUE(db.Connect());
  db.SQLExecute("update ST01_SETTINGS set ST01_DBVERSION = '1.00'");
  db.Close();
  EXPECT_TRUE(db.UpdateDatabaseVersion());
  EXPECT_EQ(db.GetDatabaseVersion(), "2.48");
}

TEST_F(DbSQLiteTest, HelpersReportAFailedConnection) {
  DbSQLite other;
  other.DatabaseFile = dir.filePath("missing.s3db");
  EXPECT_EQ(other.GetDatabaseVersion(), "0.0.0");
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_TRUE(dialogs[0].startsWith("Error|Routine Error GetDatabaseVersion module DB|"));
  EXPECT_FALSE(QFile::exists(other.DatabaseFile));
}

}  // namespace
