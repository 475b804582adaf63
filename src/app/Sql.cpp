/*
 * Chooses the database handle, ends transactions and runs statements for the data-access
 * functions. All of it reports through the handle's own error state: a call is made, then Error or
 * the returned flag is looked at, and ErrorLine turns the code and message into the log line.
 * ReadInteger goes through Read, so it shares its logging.
 */
#include "Sql.h"

#include "Log.h"

DbSQLite& DbRef::Or(DbSQLite* moduleHandle) const {
  if (db) return *db;
  if (moduleHandle) return *moduleHandle;
  return DbSQLite::Unconnected();
}

// ---- transactions -----------------------------------------------------------

Transaction::Transaction(DbSQLite& db, std::optional<QString> logPrefix, Inizio inizio)
    : db_(&db), logPrefix_(std::move(logPrefix)) {
  active_ = inizio == Inizio::Solito ? db_->BeginTransaction()
                                     : db_->BeginTransactionLibero(inizio == Inizio::SenzaAttesaLettureLibere);
  if (!active_) LogFailure();
}

void Transaction::LogFailure() const {
  if (logPrefix_) Log::Write(*logPrefix_ + Sql::ErrorLine(*db_));
}

Transaction::~Transaction() {
  if (active_) Rollback();
}

bool Transaction::Commit() {
  // Also the answer when the begin failed or the transaction has already ended; nothing is logged
  // here.
  if (!active_) return false;
  if (db_->CommitTransaction()) {
    active_ = false;
    return true;
  }
  // Logged before the rollback, which works on the same handle whose error state ErrorLine reads.
  LogFailure();
  Rollback();
  return false;
}

void Transaction::Rollback() {
  if (!active_) return;
  db_->RollbackTransaction();
  active_ = false;
}

// ---- running statements -----------------------------------------------------

namespace Sql {

QString ErrorLine(const DbSQLite& db) { return QString::number(db.ErrorCode) + " - " + db.ErrorMessage; }

std::optional<RecordSet> Read(DbSQLite& db, const QString& sql, const QVariantList& params,
                              const QString& logPrefix) {
  std::optional<RecordSet> rs = db.SQLSelect(sql, params);
  if (db.Error) {
    Log::Write(logPrefix + ErrorLine(db));
    return std::nullopt;
  }
  if (!rs || rs->RecordCount() <= 0) return std::nullopt;
  rs->MoveFirst();
  return rs;
}

qint64 ReadInteger(DbSQLite& db, const QString& sql, const QVariantList& params, const QString& column,
                   qint64 fallback) {
  const std::optional<RecordSet> rs = Read(db, sql, params);
  // The fallback stands only for an error or no row: with fallback -1, a NULL in the first row
  // still goes through IntegerValue, not to -1.
  return rs ? rs->Field(column).IntegerValue() : fallback;
}

bool Write(DbSQLite& db, const QString& sql, const QVariantList& params, const QString& okLine, qint64* lastId) {
  if (params.isEmpty()) db.SQLExecute(sql);
  else db.SQLExecute(sql, params);
  if (db.Error) {
    Log::Write(ErrorLine(db));
    return false;
  }
  // Reached only without an error, so after a failure *lastId keeps what the caller had in it.
  if (lastId) *lastId = db.LastRowID();
  db.Commit();
  if (!okLine.isEmpty()) Log::Write(okLine);
  return true;
}

}  // namespace Sql
