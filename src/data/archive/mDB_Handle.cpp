// The archive handle, transactions, creation of an archive and the version row.

#include <sqlite3.h>

#include <QByteArray>

#include "Log.h"
#include "data/archive/ArchiveSchema.h"
#include "data/archive/mDB.h"
#include "data/archive/mDB_Internal.h"

namespace mDB {

std::unique_ptr<DbSQLite> DB;

DbSQLite& Resolve(DbRef ref) {
  if (ref.db) return *ref.db;
  if (DB) return *DB;
  // Never connected: every statement on it fails with "database not connected".
  thread_local DbSQLite unconnected;
  return unconnected;
}

// ---- shared helpers ---------------------------------------------------------

namespace detail {

QString ErrorLine(const DbSQLite& db) { return QString::number(db.ErrorCode) + " - " + db.ErrorMessage; }

bool RunWrite(DbSQLite& db, const QString& sql, const QString& okLine) {
  db.SQLExecute(sql);
  if (db.Error) {
    Log::Write(ErrorLine(db));
    return false;
  }
  db.Commit();
  if (!okLine.isEmpty()) Log::Write(okLine);
  return true;
}

std::optional<RecordSet> RunRead(DbSQLite& db, const QString& sql, const QString& logPrefix) {
  std::optional<RecordSet> rs = db.SQLSelect(sql, false);
  if (db.Error) {
    Log::Write(logPrefix + ErrorLine(db));
    return std::nullopt;
  }
  if (!rs || rs->RecordCount() <= 0) return std::nullopt;
  rs->MoveFirst();
  return rs;
}

}  // namespace detail

// ---- transactions -----------------------------------------------------------

Transaction::Transaction(DbRef ref) : db_(&Resolve(ref)) {
  active_ = db_->BeginTransaction();
  if (!active_) Log::Write("mDB.Transaction - " + detail::ErrorLine(*db_));
}

Transaction::~Transaction() {
  if (active_) Rollback();
}

bool Transaction::Commit() {
  if (!active_) return false;
  if (db_->CommitTransaction()) {
    active_ = false;
    return true;
  }
  Log::Write("mDB.Transaction - " + detail::ErrorLine(*db_));
  Rollback();
  return false;
}

void Transaction::Rollback() {
  if (!active_) return;
  db_->RollbackTransaction();
  active_ = false;
}

// ---- creating an archive ----------------------------------------------------

QString SchemaSql() { return QString::fromUtf8(detail::kArchiveSchemaSql); }

namespace {

// Inserts every value into table.column with one prepared statement.
bool InsertAll(sqlite3* h, const char* table, const char* column, const std::vector<QByteArray>& values,
               QString* error) {
  const QByteArray sql = QByteArray("insert into ") + table + " (" + column + ") values (?)";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(h, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    *error = QString::number(sqlite3_errcode(h)) + " - " + QString::fromUtf8(sqlite3_errmsg(h));
    return false;
  }
  for (const QByteArray& v : values) {
    sqlite3_bind_text(stmt, 1, v.constData(), static_cast<int>(v.size()), SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      *error = QString::number(sqlite3_errcode(h)) + " - " + QString::fromUtf8(sqlite3_errmsg(h));
      sqlite3_finalize(stmt);
      return false;
    }
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  return true;
}

// Every combination of k numbers of the list, ascending, joined by "-".
std::vector<QByteArray> Combinations(const std::vector<int>& numbers, int k) {
  std::vector<QByteArray> out;
  const int n = static_cast<int>(numbers.size());
  std::vector<int> idx(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) idx[static_cast<size_t>(i)] = i;
  if (k > n) return out;
  while (true) {
    QByteArray v;
    for (int i = 0; i < k; ++i) {
      if (i) v += '-';
      v += QByteArray::number(numbers[static_cast<size_t>(idx[static_cast<size_t>(i)])]);
    }
    out.push_back(std::move(v));
    int i = k - 1;
    while (i >= 0 && idx[static_cast<size_t>(i)] == n - k + i) --i;
    if (i < 0) break;
    ++idx[static_cast<size_t>(i)];
    for (int j = i + 1; j < k; ++j) idx[static_cast<size_t>(j)] = idx[static_cast<size_t>(j - 1)] + 1;
  }
  return out;
}

}  // namespace

bool FillLookupTables(DbSQLite& db) {
  sqlite3* h = db.Handle();
  if (!h) {
    Log::Write("mDB.FillLookupTables - database not connected");
    return false;
  }
  std::vector<int> all;
  for (int n = 1; n <= 90; ++n) all.push_back(n);
  const std::vector<int> twins = {11, 22, 33, 44, 55, 66, 77, 88};

  Transaction tx(db);
  if (!tx.Active()) return false;
  db.SQLExecute(
      "delete from TB02_STATS_DOPPIE;\ndelete from TB03_STATS_TRIPLE;\ndelete from TB06_STATS_GEMELLI_1;\n"
      "delete from TB07_STATS_GEMELLI_2;\ndelete from TB08_STATS_GEMELLI_3;\n");
  if (db.Error) {
    Log::Write("mDB.FillLookupTables - " + detail::ErrorLine(db));
    return false;
  }
  QString error;
  const bool ok = InsertAll(h, "TB02_STATS_DOPPIE", "TB02_NUMS", Combinations(all, 2), &error) &&
                  InsertAll(h, "TB03_STATS_TRIPLE", "TB03_NUMS", Combinations(all, 3), &error) &&
                  InsertAll(h, "TB06_STATS_GEMELLI_1", "TB06_NUMS", Combinations(twins, 1), &error) &&
                  InsertAll(h, "TB07_STATS_GEMELLI_2", "TB07_NUMS", Combinations(twins, 2), &error) &&
                  InsertAll(h, "TB08_STATS_GEMELLI_3", "TB08_NUMS", Combinations(twins, 3), &error);
  if (!ok) {
    Log::Write("mDB.FillLookupTables - " + error);
    return false;
  }
  return tx.Commit();
}

bool CreateArchive(DbSQLite& db) {
  Transaction tx(db);
  if (!tx.Active()) return false;
  db.SQLExecute(SchemaSql());
  if (db.Error) {
    Log::Write("mDB.CreateArchive - " + detail::ErrorLine(db));
    return false;
  }
  if (!FillLookupTables(db)) return false;
  if (!tx.Commit()) return false;
  Log::Write("mDB.CreateArchive - " + db.DatabaseFile);
  return true;
}

// ---- database version row ---------------------------------------------------

QString GetDatabaseVersionIni(DbSQLite& db) {
  std::optional<RecordSet> rs = db.SQLSelect("select * from IM01_SETTINGS where IM01_ID = 1", false);
  if (!rs || rs->RecordCount() <= 0) return QString();
  rs->MoveFirst();
  return rs->Field("IM01_VERSION").StringValue();
}

QString GetDatabaseVersion(DbRef ref) { return GetDatabaseVersionIni(Resolve(ref)); }

bool AggiornaVersioneDatabase(const QString& version, DbRef ref) {
  DbSQLite& db = Resolve(ref);
  detail::SqlText sql;
  sql << "update IM01_SETTINGS" << "set IM01_VERSION = " + SqlString(version.trimmed()) << "where IM01_ID = 1"
      << ";";
  db.SQLExecute(sql.Text());
  if (!db.Error) db.Commit();
  if (!db.Error) return true;
  Log::Write("mDB.AggiornaVersioneDatabase - ErrorCode: " + QString::number(db.ErrorCode) +
             " - ErrorMessage: " + db.ErrorMessage.trimmed());
  return false;
}

}  // namespace mDB
