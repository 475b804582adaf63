#pragma once
// The SQL toolkit under both databases: which handle a data-access function
// works on, transactions that end themselves, statement text built line by
// line, and the run-log-return steps that every reader and writer shares.

#include <QString>
#include <QVariantList>
#include <optional>

#include "DbSQLite.h"
#include "RecordSet.h"

// Which handle a data-access function works on: by default (empty) its
// module's handle; a worker thread passes its own connection (a DbSQLite& or
// pointer).
struct DbRef {
  DbSQLite* db = nullptr;
  DbRef() = default;
  DbRef(DbSQLite& d) : db(&d) {}  // NOLINT: implicit by design
  DbRef(DbSQLite* d) : db(d) {}   // NOLINT: implicit by design

  // The handle given, else `moduleHandle`, else a handle that was never
  // connected, on which every statement fails ("database not connected").
  DbSQLite& Or(DbSQLite* moduleHandle) const;
};

// Several writes as one unit: begins a transaction (a savepoint when one is
// already open) and rolls it back on destruction unless Commit() succeeded.
// The writers' own commits do not end it. A failure to begin or to end goes
// to the debug log as `logPrefix` followed by "code - message" (with no
// prefix the caller logs it: the handle's error state tells it).
class Transaction {
 public:
  // How it begins: as any write does (waiting a moment for another
  // connection's lock), or only while no other program holds the file, then
  // holding it whole (DbSQLite::BeginTransactionLibero), or, for a write of
  // seconds that others may go on reading meanwhile, as a write under way
  // that never waits beside another program's reading that lasts
  // (BeginTransactionLibero with lettureLibere).
  enum class Inizio { Solito, SenzaAttesa, SenzaAttesaLettureLibere };
  explicit Transaction(DbSQLite& db,
                       std::optional<QString> logPrefix = QStringLiteral("Transaction - "),
                       Inizio inizio = Inizio::Solito);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool Active() const { return active_; }
  // Makes the writes durable (or releases the savepoint); false when it fails,
  // in which case the transaction is rolled back.
  bool Commit();
  void Rollback();

 private:
  void LogFailure() const;

  DbSQLite* db_;
  std::optional<QString> logPrefix_;
  bool active_ = false;
};

namespace Sql {

// Statement text built line by line, every line followed by the end of line.
class Text {
 public:
  Text& operator<<(const QString& line) {
    text_ += line;
    text_ += QLatin1Char('\n');
    return *this;
  }
  const QString& Str() const { return text_; }

 private:
  QString text_;
};

// "code - message" of the handle's last error.
QString ErrorLine(const DbSQLite& db);

// Runs a query with its values bound: on error logs logPrefix followed by
// "code - message" and returns nullopt; nullopt also when no row results;
// otherwise the record set on its first row.
std::optional<RecordSet> Read(DbSQLite& db, const QString& sql, const QVariantList& params = {},
                              const QString& logPrefix = {});
// The named column of the first row of a query as an integer; `fallback` on
// an error (logged as by Read) or when no row results.
qint64 ReadInteger(DbSQLite& db, const QString& sql, const QVariantList& params, const QString& column,
                   qint64 fallback);

// Runs a writer's statement (every statement of the text when it has no
// values, else the one statement with its values bound): on error logs
// "code - message" and returns false; otherwise *lastId gets the id of the
// row it inserted, it commits (a no-op inside the caller's transaction), logs
// okLine when it is not empty and returns true.
bool Write(DbSQLite& db, const QString& sql, const QVariantList& params, const QString& okLine,
           qint64* lastId = nullptr);

}  // namespace Sql
