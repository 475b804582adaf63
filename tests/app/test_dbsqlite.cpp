// The database handle: opening, statements, transactions, schema helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>

#include "DbSQLite.h"
#include "DiscoPiccolo.h"
#include "Sql.h"
#include "Log.h"
#include "Motivi.h"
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
  void TearDown() override {
    mFunz::SetDialogHandler(previous);
    EXPECT_TRUE(dialogs.isEmpty()) << "the handle never speaks to the player: " << dialogs.join(" | ").toStdString();
  }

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

// Every kind SQLite stores reads back as it was stored, in a small result
// and in one of megabytes.
TEST_F(DbSQLiteTest, EveryKindOfValueReadsBackInSmallAndLargeResults) {
  db.SQLExecute(
      "create table K (I integer, R real, S text, Y blob, N integer, E text);"
      "insert into K values (-9007199254740993, 0.1, 'già', x'00ff', null, '');");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  auto check = [](const RecordSet& rs, int row) {
    EXPECT_EQ(rs.Field(row, "I").Value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(rs.Field(row, "I").IntegerValue(), -9007199254740993LL);
    EXPECT_EQ(rs.Field(row, "R").Value().typeId(), QMetaType::Double);
    EXPECT_EQ(rs.Field(row, "R").DoubleValue(), 0.1);
    EXPECT_EQ(rs.Field(row, "S").StringValue(), QString::fromUtf8("già"));
    EXPECT_EQ(rs.Field(row, "Y").Value().toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_TRUE(rs.Field(row, "N").IsNull());
    EXPECT_TRUE(rs.Field(row, "N").Exists());
    // An empty text is a text, not a NULL.
    EXPECT_FALSE(rs.Field(row, "E").IsNull());
    EXPECT_EQ(rs.Field(row, "E").StringValue(), QString(""));
  };
  auto one = db.SQLSelect("select * from K");
  ASSERT_TRUE(one.has_value());
  ASSERT_EQ(one->RecordCount(), 1);
  check(*one, 0);

  // 60,000 rows of 7 values: about 7 MB.
  auto many = db.SQLSelect(
      "with recursive n(k) as (select 1 union all select k + 1 from n where k < 60000) "
      "select k, I, R, S, Y, N, E from n, K order by k");
  ASSERT_TRUE(many.has_value());
  ASSERT_EQ(many->RecordCount(), 60000);
  const std::vector<int> rows = {0, 585, 29999, 33873, 59999};
  for (int row : rows) {
    EXPECT_EQ(many->Field(row, "k").IntegerValue(), row + 1);
    check(*many, row);
  }
  EXPECT_FALSE(many->Field(60000, "k").Exists());
  // A text of 16 MB, past what a text's place can say, reads back whole.
  auto long_ = db.SQLSelect("select 'a' || cast(zeroblob(16777216) as text) || 'z' as T, 'ok' as U");
  ASSERT_TRUE(long_.has_value());
  const QString t = long_->Field(0, "T").StringValue();
  EXPECT_EQ(t.size(), 16777218);
  EXPECT_TRUE(t.startsWith(u'a') && t.endsWith(u'z'));
  EXPECT_EQ(long_->Field(0, "U").StringValue(), "ok");
  // A copy keeps every value once the result it came from is gone.
  const RecordSet copy = *many;
  many.reset();
  ASSERT_EQ(copy.RecordCount(), 60000);
  for (int row : rows) {
    EXPECT_EQ(copy.Field(row, "k").IntegerValue(), row + 1);
    check(copy, row);
  }
}

// A result takes about the room of its values, 9 bytes each: twenty results
// of 5,000 values hold about 1 MB together, not a block of megabytes each.
TEST_F(DbSQLiteTest, ResultsTakeTheRoomOfTheirValues) {
  // The process's mapped memory, in bytes: what is asked of the system, used or not.
  auto mapped = [] {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) return qint64(-1);
    return statm.readAll().split(' ').value(0).toLongLong() * 4096;
  };
  std::vector<RecordSet> kept;
  kept.reserve(20);
  const qint64 before = mapped();
  if (before < 0) GTEST_SKIP() << "no /proc/self/statm";
  for (int i = 0; i < 20; ++i) {
    auto rs = db.SQLSelect(
        "with recursive n(k) as (select 1 union all select k + 1 from n where k < 1000) "
        "select k, k * 2, k * 3, 'testo', null from n");
    ASSERT_TRUE(rs.has_value());
    ASSERT_EQ(rs->RecordCount(), 1000);
    kept.push_back(std::move(*rs));
  }
  EXPECT_LT(mapped() - before, qint64(8) << 20);
  EXPECT_EQ(kept.back().Field(999, 0).IntegerValue(), 1000);
  EXPECT_EQ(kept.front().Field(0, 3).StringValue(), "testo");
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

// A value that cannot be bound stops the statement, whichever way it runs:
// nothing is written, no rows come back, and the error says why.
TEST_F(DbSQLiteTest, AValueThatCannotBeBoundFailsTheStatement) {
  struct Caso {
    const char* nome;
    QVariantList valori;
  };
  const Caso casi[] = {
      {"one value too many", {7, "sette", 8}},
      {"a value for a statement without placeholders", {}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const bool senzaSegnaposti = c.valori.isEmpty();
    const QVariantList valori = senzaSegnaposti ? QVariantList{7} : c.valori;
    const QString scrittura = senzaSegnaposti ? "insert into T values (7, 'sette')" : "insert into T values (?, ?)";
    const QString lettura = senzaSegnaposti ? "select * from T" : "select * from T where A = ? and B = ?";

    db.SQLExecute(scrittura, valori);
    EXPECT_TRUE(db.Error);
    EXPECT_EQ(db.ErrorCode, 25) << db.ErrorMessage.toStdString();  // SQLITE_RANGE
    EXPECT_FALSE(db.SQLSelect(lettura, valori).has_value());
    EXPECT_TRUE(db.Error);
    EXPECT_EQ(db.ErrorCode, 25);
    auto rs = db.SQLSelect("select count(*) as N from T");
    ASSERT_TRUE(rs.has_value());
    EXPECT_EQ(rs->Field("N").IntegerValue(), 2) << "nothing was written";
  }
}

TEST_F(DbSQLiteTest, APreparedStatementRunsAgainWithNewValues) {
  DbSQLite::Statement ins(db, QStringLiteral("insert into T values (?, ?)"));
  ASSERT_TRUE(ins.Ok());
  for (qint64 a : {10, 11, 12}) {
    ASSERT_TRUE(ins.Bind(1, a));
    ASSERT_TRUE(ins.BindText(2, QByteArray::number(a * 2)));
    ASSERT_TRUE(ins.Execute()) << db.ErrorMessage.toStdString();
  }
  // Bindings stay from one run to the next.
  ASSERT_TRUE(ins.Execute());

  DbSQLite::Statement sel(db, QStringLiteral("select A, B from T where A >= ? order by rowid"));
  const qint64 soglia[] = {10};
  ASSERT_TRUE(sel.BindIntegers(1, soglia, 1));
  QStringList righe;
  while (sel.Next()) righe << QString::number(sel.Integer(0)) + "=" + sel.Value(1).toString();
  EXPECT_FALSE(db.Error);
  EXPECT_EQ(righe, QStringList({"10=20", "11=22", "12=24", "12=24"}));

  // A failed bind keeps the statement from running until it is reset.
  EXPECT_FALSE(ins.Bind(3, qint64(1)));
  EXPECT_EQ(db.ErrorCode, 25);
  EXPECT_FALSE(ins.Execute());
  ins.Reset();
  EXPECT_TRUE(ins.Execute());

  // A statement that cannot be prepared says so and never runs.
  DbSQLite::Statement rotta(db, QStringLiteral("insert into NonCe values (?)"));
  EXPECT_FALSE(rotta.Ok());
  EXPECT_TRUE(db.Error);
  EXPECT_TRUE(db.ErrorMessage.contains("NonCe"));
  EXPECT_FALSE(rotta.Bind(1, qint64(1)));
  EXPECT_FALSE(rotta.Execute());
  EXPECT_FALSE(rotta.ReadAll().has_value());
}

// A statement run with bound values, or a query, is one statement: a second
// one after it would never run, so the text is refused whole (nothing runs,
// the log says why). White space, empty statements and comments after it are
// nothing to run. A text without values still runs every statement it holds.
TEST_F(DbSQLiteTest, ATextOfSeveralStatementsIsRefusedWhereOnlyOneWouldRun) {
  struct Case {
    const char* tail;  // after "insert into T values (?, 'x')" and after "select count(*) as N from T"
    bool refused;
  };
  const Case cases[] = {
      {"", false},
      {";", false},
      {" ;\n;;  \n", false},
      {"; -- fine riga\n", false},
      {"; /* nota */ ;", false},
      {"; /* commento senza fine", false},
      {"; delete from T", true},
      {";\n-- commento\ndelete from T;", true},
      {"; /* */ update T set B = 'y'", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const auto count = [&] {
      auto rs = db.SQLSelect("select count(*) as N, sum(B = 'y') as Y from T");
      return rs ? rs->Field("N").StringValue() + "/" + rs->Field("Y").StringValue() : QString("?");
    };
    const QString before = count();
    Log::Capture log;
    db.SQLExecute(QString("insert into T values (?, 'x')") + c.tail, {QVariant(qint64(7))});
    EXPECT_EQ(db.Error, c.refused) << db.ErrorMessage.toStdString();
    EXPECT_EQ(log.AnyStartsWith("DbSQLite.Prepare - ErrorCode: 1 - ErrorMessage: more than one statement"), c.refused);
    const QString after = count();
    if (c.refused) {
      EXPECT_EQ(after, before) << "neither statement ran";
      EXPECT_FALSE(db.SQLSelect(QString("select count(*) as N from T") + c.tail).has_value());
      EXPECT_TRUE(db.Error);
      EXPECT_EQ(count(), before);
    } else {
      EXPECT_NE(after, before);
      auto rs = db.SQLSelect(QString("select count(*) as N from T") + c.tail);
      ASSERT_TRUE(rs.has_value()) << db.ErrorMessage.toStdString();
      EXPECT_FALSE(db.Error);
    }
  }
  // The path for schema scripts runs them all.
  db.SQLExecute("create table U (A); insert into U values (1);\n-- due\ninsert into U values (2);");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  auto rs = db.SQLSelect("select count(*) as N from U");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field("N").IntegerValue(), 2);
}

TEST_F(DbSQLiteTest, AStopFlagEndsALongQueryAtOnce) {
  std::atomic<bool> ferma{true};
  db.SetStopFlag(&ferma);
  const QString lunga =
      "with recursive N(x) as (select 1 union all select x + 1 from N where x < 100000000) select count(*) from N";
  EXPECT_FALSE(db.SQLSelect(lunga).has_value());
  EXPECT_EQ(db.ErrorCode, 9);  // SQLITE_INTERRUPT
  db.SetStopFlag(nullptr);
  auto rs = db.SQLSelect("select count(*) as N from T");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field("N").IntegerValue(), 2);
}

// Another connection holds the file for writing (an exclusive lock: no
// reading either). A handle waits for it as long as it was told, also when it
// was told before its opening and across a reopening, 10 s otherwise; a stop
// request ends the wait at once, and so does a budget of waiting once spent.
TEST_F(DbSQLiteTest, AWaitForAnotherLockIsAsLongAsSetAndEndsOnAStop) {
  DbSQLite altro(path);
  ASSERT_TRUE(altro.Connect());
  EXPECT_EQ(altro.BusyTimeout(), 10000) << "SQLite's wait from the opening on";

  DbSQLite breve(path);
  breve.SetBusyTimeout(150);
  ASSERT_TRUE(breve.Connect());
  EXPECT_EQ(breve.BusyTimeout(), 150) << "kept through the opening";
  altro.SQLExecute("begin exclusive");
  ASSERT_FALSE(altro.Error) << altro.ErrorMessage.toStdString();

  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(breve.SQLSelect("select count(*) from T").has_value());
  EXPECT_EQ(breve.ErrorCode, 5);  // SQLITE_BUSY
  EXPECT_GE(t.elapsed(), 100);
  EXPECT_LT(t.elapsed(), 3000);

  // An opening that meets the lock fails as soon, and the wait stays for the next.
  breve.Close();
  t.restart();
  EXPECT_FALSE(breve.Connect());
  EXPECT_EQ(breve.ErrorCode, 5);
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_EQ(breve.BusyTimeout(), 150);

  // A long wait, stopped from another thread: it ends with the stop, not
  // with the 10 s.
  DbSQLite lungo(path);
  std::atomic<bool> ferma{false};
  lungo.SetStopFlag(&ferma);
  std::thread fermatore([&ferma] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ferma = true;
  });
  t.restart();
  EXPECT_FALSE(lungo.Connect());
  fermatore.join();
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(lungo.ErrorCode, 5);

  // A question asked instead of a flag read ends a wait as well.
  DbSQLite chiesto(path);
  int chiamate = 0;
  chiesto.SetStopCheck([&chiamate] { return ++chiamate > 3; });
  t.restart();
  EXPECT_FALSE(chiesto.Connect());
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_GT(chiamate, 3);

  // A budget of waiting is shared by the opening and every statement after
  // it: the opening waits while the budget lasts (not its 10 s), and once the
  // budget is spent a statement waits no more at all.
  DbSQLite conBudget(path);
  conBudget.SetBusyBudget(300);
  t.restart();
  EXPECT_FALSE(conBudget.Connect());
  EXPECT_EQ(conBudget.ErrorCode, 5);
  EXPECT_GE(t.elapsed(), 250);
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_EQ(conBudget.BusyBudgetLeft(), 0);
  t.restart();
  EXPECT_FALSE(conBudget.Connect());
  EXPECT_EQ(conBudget.ErrorCode, 5);
  EXPECT_LT(t.elapsed(), 200);

  // Once the lock is gone the same handles read.
  altro.SQLExecute("rollback");
  ASSERT_TRUE(breve.Connect());
  EXPECT_TRUE(breve.SQLSelect("select count(*) from T").has_value());
  lungo.SetStopFlag(nullptr);
  ASSERT_TRUE(lungo.Connect());
  EXPECT_TRUE(lungo.SQLSelect("select count(*) from T").has_value());
  ASSERT_TRUE(conBudget.Connect());
  EXPECT_TRUE(conBudget.SQLSelect("select count(*) from T").has_value());
}

// What SQLite says of a failure reaches a message in Italian, the names in it
// kept, whatever the failure: the real failures of a handle, said as the
// detail of a message.
TEST_F(DbSQLiteTest, SQLitesOwnWordsAreSaidInItalian) {
  db.SQLExecute("create unique index U on T (A); create table S (X integer not null);");
  ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  DbSQLite altro(path);
  ASSERT_TRUE(altro.Connect());
  QFile spazzatura(dir.filePath("spazzatura.s3db"));
  ASSERT_TRUE(spazzatura.open(QIODevice::WriteOnly));
  spazzatura.write(QByteArray(4096, 'x'));
  spazzatura.close();
  struct Caso {
    std::function<void()> fallisci;
    DbSQLite* h;
    QString dettaglio;
  };
  DbSQLite sola(path);
  ASSERT_TRUE(sola.Connect());
  sola.SQLExecute("pragma query_only = 1");
  DbSQLite nonDb(dir.filePath("spazzatura.s3db"));
  DbSQLite mai(dir.filePath("manca.s3db"));
  const Caso casi[] = {
      {[&] { db.SQLExecute("select * from Nessuna"); }, &db, "1 - manca la tabella Nessuna"},
      {[&] { db.SQLExecute("select Z from T"); }, &db, "1 - manca la colonna Z"},
      {[&] { db.SQLExecute("insert into T (A, Z) values (1, 2)"); }, &db, "1 - la tabella T non ha la colonna Z"},
      {[&] { db.SQLExecute("insert into T values (1, 'di nuovo')"); }, &db,
       "19 - valore già presente (vincolo di unicità su T.A)"},
      {[&] { db.SQLExecute("insert into S values (null)"); }, &db, "19 - valore mancante (vincolo NOT NULL su S.X)"},
      {[&] { db.SQLExecute("selct 1"); }, &db, "1 - errore di sintassi vicino a \"selct\""},
      {[&] {
         altro.SQLExecute("begin exclusive");
         db.SetBusyTimeout(50);
         db.SQLExecute("select * from T");
         altro.SQLExecute("rollback");
       },
       &db, "5 - il database è bloccato"},
      {[&] { sola.SQLExecute("delete from T"); }, &sola, "8 - tentativo di scrivere un database di sola lettura"},
      {[&] { nonDb.Connect(); }, &nonDb, "26 - il file non è un database"},
      {[&] { mai.Connect(); }, &mai,
       "14 - impossibile aprire il file del database: " + dir.filePath("manca.s3db") + " non esiste"},
  };
  for (const Caso& c : casi) {
    c.fallisci();
    SCOPED_TRACE(c.h->ErrorMessage.toStdString());
    ASSERT_TRUE(c.h->Error || c.h->ErrorCode != 0);
    const QString riga = QString::number(c.h->ErrorCode) + " - " + c.h->ErrorMessage;
    EXPECT_EQ(motivo::InItaliano(riga), c.dettaglio);
    EXPECT_EQ(motivo::ConDettaglio("Non riuscito.", riga), "Non riuscito.\n(dettaglio: " + c.dettaglio + ")");
  }
  // A text of another kind (a trigger's own) stays as it is.
  EXPECT_EQ(motivo::InItaliano("19 - bloccato"), "19 - bloccato");
  EXPECT_EQ(motivo::InItaliano("database is locked"), "il database è bloccato");
  // A name that looks like a place is kept as it is.
  EXPECT_EQ(motivo::InItaliano("1 - table %2 has no column named %1"), "1 - la tabella %2 non ha la colonna %1");
}

// The system's own reasons (strerror's words, English in most sessions, and
// Qt's file errors, which are the same words) are said in Italian wherever a
// message or the log shows them; what a text names before them is kept; a
// text of another kind is left as it is.
TEST(SystemReasons, TheSystemsOwnWordsAreSaidInItalian) {
  const struct {
    int errore;
    const char* italiano;
  } numeri[] = {
      {EIO, "errore di input/output del disco"},    {ENOSPC, "il disco è pieno"},
      {EROFS, "il disco è montato in sola lettura"}, {EACCES, "permesso negato"},
      {EDQUOT, "la quota di spazio sul disco è esaurita"}, {ENOENT, "il file o la cartella non esiste"},
  };
  for (const auto& n : numeri) {
    SCOPED_TRACE(n.errore);
    EXPECT_EQ(motivo::DelSistema(n.errore), QString::fromUtf8(n.italiano));
    // As the system and the log say it.
    EXPECT_EQ(motivo::DelSistema(QString::fromLocal8Bit(std::strerror(n.errore))), QString::fromUtf8(n.italiano));
    EXPECT_EQ(motivo::InItaliano(QString::fromLocal8Bit(std::strerror(n.errore))), QString::fromUtf8(n.italiano));
  }
  EXPECT_EQ(motivo::DelSistema(QStringLiteral("Input/output error")), "errore di input/output del disco");
  EXPECT_EQ(motivo::DelSistema(4095), "errore del sistema numero 4095");
  // A failure of a file, as Qt says it.
  QTemporaryDir dir;
  QFile manca(dir.filePath("manca.txt"));
  ASSERT_FALSE(manca.open(QIODevice::ReadOnly));
  EXPECT_EQ(motivo::DelSistema(manca.errorString()), "il file o la cartella non esiste");
  // What a text names first stays.
  EXPECT_EQ(motivo::DelSistema(QStringLiteral("execve: No such file or directory")),
            "execve: il file o la cartella non esiste");
  EXPECT_EQ(motivo::DelSistema(QStringLiteral("Cannot load library x.so: (x.so: cannot open shared object file: No "
                                              "such file or directory)")),
            "Cannot load library x.so: (x.so: cannot open shared object file: il file o la cartella non esiste)");
  // Anything else as it is.
  EXPECT_EQ(motivo::DelSistema(QStringLiteral("scrittura incompleta")), "scrittura incompleta");
  EXPECT_EQ(motivo::DelSistema(QString()), QString());
}

// Qt's own words for a file's failure come in the Italian of Qt's
// translation, which the program installs ("Spazio esaurito sul
// dispositivo" for a full disk): said in the program's one wording all the
// same, whenever the translation came.
TEST(SystemReasons, QtsItalianWordsAreSaidInTheProgramsWording) {
  int argc = 1;
  char nome[] = "test_app_core";
  char* argv[] = {nome, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  // Asked once before the translation comes, as a start does.
  EXPECT_EQ(motivo::DelSistema(QStringLiteral("No space left on device")), "il disco è pieno");
  QTranslator qt;
  if (!qt.load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    GTEST_SKIP() << "Qt's Italian translation (qt6-translations-l10n) is not installed";
  ASSERT_TRUE(QCoreApplication::installTranslator(&qt));
  const auto via = qScopeGuard([&qt] { QCoreApplication::removeTranslator(&qt); });
  // A write the disk refuses, as Qt says it (/dev/full refuses every write
  // for want of room).
  QFile pieno(QStringLiteral("/dev/full"));
  ASSERT_TRUE(pieno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  EXPECT_EQ(pieno.write("x", 1), -1);
  EXPECT_EQ(pieno.error(), QFileDevice::ResourceError);
  EXPECT_NE(pieno.errorString(), "No space left on device") << "Qt's Italian words";
  EXPECT_EQ(motivo::DelSistema(pieno.errorString()), "il disco è pieno") << pieno.errorString().toStdString();
  EXPECT_EQ(motivo::InItaliano(pieno.errorString()), "il disco è pieno");
  const struct {
    const char* qt;
    int errore;
  } parole[] = {{"No space left on device", ENOSPC},
                {"Permission denied", EACCES},
                {"No such file or directory", ENOENT},
                {"Too many open files", EMFILE}};
  for (const auto& p : parole) {
    SCOPED_TRACE(p.qt);
    const QString tradotte = QCoreApplication::translate("QIODevice", p.qt);
    EXPECT_EQ(motivo::DelSistema(tradotte), motivo::DelSistema(p.errore)) << tradotte.toStdString();
    EXPECT_EQ(motivo::DelSistema("x.csv: " + tradotte), "x.csv: " + motivo::DelSistema(p.errore));
  }
}

// A write that met a disk without room is said as the disk is: no inode
// left, full, or with room that is less than the write needed; and what to
// do follows only a reason of that kind.
TEST(SystemReasons, ADiskWithoutRoomIsSaidAsItIs) {
  enum class Disco { SenzaInode, Pieno, SpazioNonBasta };
  const struct {
    const char* nome;
    Disco disco;
    const char* perche;
    const char* rimedio;
  } casi[] = {
      {"no inode left", Disco::SenzaInode, "il disco non può contenere altri file (ha esaurito gli inode)",
       " Togli dal disco i file che non servono e riprova."},
      {"a full disk", Disco::Pieno, "il disco è pieno", " Libera spazio sul disco e riprova."},
      {"room, less than the write needed", Disco::SpazioNonBasta, "sul disco non c'è abbastanza spazio",
       " Libera spazio sul disco e riprova."},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    testsupport::DiscoPiccolo disco(4, c.disco == Disco::SenzaInode ? 16 : 0);
    if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
    if (c.disco == Disco::SenzaInode) {
      ASSERT_TRUE(disco.EsaurisciInode());
    } else if (c.disco == Disco::Pieno) {
      ASSERT_TRUE(disco.LasciaLiberi(8 * 1024));
    }
    const QString file = disco.Cartella() + "Quintora.s3db";
    EXPECT_EQ(motivo::SpazioEsaurito(file), QString::fromUtf8(c.perche));
    EXPECT_EQ(motivo::DelSistema(ENOSPC, file), QString::fromUtf8(c.perche));
    EXPECT_EQ(motivo::RimedioSpazio(motivo::SpazioEsaurito(file)), QString::fromUtf8(c.rimedio));
  }
  // Another reason keeps its own words, with no word of room.
  EXPECT_EQ(motivo::DelSistema(EACCES, QStringLiteral("/tmp/x")), "permesso negato");
  const struct {
    const char* perche;
    bool spazio;
  } motivi[] = {
      {"il disco è pieno", true},
      {"la quota di spazio sul disco è esaurita", true},
      {"il nuovo archivio non si scrive sul disco: sul disco non c'è abbastanza spazio", true},
      {"permesso negato", false},
      {"il database è bloccato", false},
      {"", false},
  };
  for (const auto& m : motivi) {
    SCOPED_TRACE(m.perche);
    EXPECT_EQ(motivo::SenzaSpazio(QString::fromUtf8(m.perche)), m.spazio);
    EXPECT_EQ(motivo::RimedioSpazio(QString::fromUtf8(m.perche)).isEmpty(), !m.spazio);
  }
  // A status text of SQLite's for a full disk says what to do after it.
  EXPECT_EQ(motivo::DaTesto(QStringLiteral("13 - database or disk is full")),
            "Il disco è pieno. Libera spazio sul disco e riprova.\n(dettaglio: 13 - il database o il disco è pieno)");
}

// A worker's connection opened to be read only refuses every write, from its
// opening on, and a reopening without it writes again.
TEST_F(DbSQLiteTest, AConnectionOpenedQueryOnlyRefusesEveryWrite) {
  DbSQLite lettore(path);
  ASSERT_TRUE(lettore.ConnectForWorker(true));
  auto rs = lettore.SQLSelect("pragma query_only");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field(0, 0).IntegerValue(), 1);
  for (const char* scrittura : {"insert into T values (3, 'tre')", "delete from T", "create table X (A integer)",
                                "begin immediate"}) {
    SCOPED_TRACE(scrittura);
    lettore.SQLExecute(QString::fromLatin1(scrittura));
    EXPECT_TRUE(lettore.Error);
    EXPECT_EQ(lettore.ErrorCode, 8);  // SQLITE_READONLY
    lettore.Rollback();
  }
  EXPECT_EQ(lettore.SQLSelect("select count(*) from T")->Field(0, 0).IntegerValue(), 2);
  ASSERT_TRUE(lettore.ConnectForWorker());
  lettore.SQLExecute("insert into T values (3, 'tre')");
  EXPECT_FALSE(lettore.Error) << lettore.ErrorMessage.toStdString();
}

// A write that fills the disk fails and leaves the file as it was at once:
// its bytes, its size and the free space of before, no journal beside it,
// with SQLite's own reason kept in the error state; the handle goes on
// working. Whatever the kind of write: a transaction of many statements, one
// statement alone, one statement of many rows.
TEST(DbSQLiteFullDisk, AWriteThatFillsTheDiskLeavesTheFileAsItWasAtOnce) {
  testsupport::DiscoPiccolo disco(4);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString file = disco.Cartella() + "pieno.s3db";
  {
    DbSQLite db(file);
    ASSERT_TRUE(db.CreateDatabaseFile());
    db.SQLExecute("create table T (A integer, B text); create index IX_T_A on T (A); insert into T values (1, 'uno');");
    ASSERT_FALSE(db.Error);
  }
  const struct {
    const char* cosa;
    std::function<void(DbSQLite&)> scrivi;
  } casi[] = {
      {"a transaction of many inserts",
       [](DbSQLite& db) {
         Transaction tx(db, QString());
         ASSERT_TRUE(tx.Active());
         DbSQLite::Statement st(db, QStringLiteral("insert into T values (?, ?)"));
         for (qint64 i = 0; i < 1000000 && !db.Error; ++i) {
           st.Bind(1, i);
           st.Bind(2, QVariant(QStringLiteral("riga numero %1 di una scrittura che riempie il disco").arg(i)));
           st.Execute();
         }
         ASSERT_TRUE(db.Error);
         // What the owner of the transaction does on a failure.
         tx.Rollback();
       }},
      {"one statement of many rows, alone",
       [](DbSQLite& db) {
         db.SQLExecute(QStringLiteral("insert into T with recursive n(i) as (select 1 union all select i + 1 from n "
                                      "where i < 1000000) select i, printf('riga %d di una scrittura', i) from n"),
                       {});
       }},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cosa);
    ASSERT_TRUE(disco.LasciaLiberi(600 * 1024));
    const testsupport::FileSulDisco prima = testsupport::Fotografa(file);
    const qint64 liberoPrima = disco.Libero();
    DbSQLite db(file);
    ASSERT_TRUE(db.Connect());
    c.scrivi(db);
    EXPECT_TRUE(db.Error);
    EXPECT_EQ(db.ErrorCode, 13) << "SQLITE_FULL: " << db.ErrorMessage.toStdString();
    EXPECT_EQ(motivo::Database(db.ErrorCode, db.ErrorMessage), "il disco è pieno");
    EXPECT_FALSE(db.RipristinoIncompleto());
    // Right after the failure, before anything else reads the file.
    EXPECT_FALSE(QFile::exists(file + "-journal"));
    EXPECT_EQ(testsupport::Fotografa(file), prima);
    EXPECT_EQ(disco.Libero(), liberoPrima);
    // The handle goes on: a small write fits.
    db.SQLExecute("insert into T values (2, 'due')");
    EXPECT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    db.SQLExecute("delete from T where A = 2");
    EXPECT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    db.Close();
    EXPECT_FALSE(QFile::exists(file + "-journal"));
  }
}

TEST(DbSQLiteUnconnected, EveryStatementFailsOnAHandleNeverConnected) {
  DbSQLite& h = DbSQLite::Unconnected();
  EXPECT_FALSE(h.SQLSelect("select 1").has_value());
  EXPECT_TRUE(h.Error);
  EXPECT_EQ(h.ErrorMessage, "database not connected");
  h.SQLExecute("create table X (A)");
  EXPECT_TRUE(h.Error);
  EXPECT_FALSE(h.IsConnected());
}

}  // namespace
