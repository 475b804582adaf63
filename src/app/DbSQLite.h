#pragma once
// The program's database handle: one SQLite file, its connection and the
// error state of the last operation (Error, ErrorCode, ErrorMessage).

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <utility>
#include <vector>

#include "RecordSet.h"

struct sqlite3;

class DbSQLite {
 public:
  DbSQLite() = default;
  explicit DbSQLite(QString file) : DatabaseFile(std::move(file)) {}
  ~DbSQLite();
  DbSQLite(const DbSQLite&) = delete;
  DbSQLite& operator=(const DbSQLite&) = delete;

  // Paths and version text the main window fills while it opens the files.
  QString pathDb;
  QString currVersionDB;
  QString pathDbUser;

  // The file the handle opens.
  QString DatabaseFile;

  // Error state of the last operation.
  bool Error = false;
  int ErrorCode = 0;
  QString ErrorMessage;

  // Opens DatabaseFile for reading and writing. A missing file is never
  // created: the open fails and the error state says why.
  bool Connect();
  // Opens DatabaseFile, creating an empty database when it is missing.
  bool CreateDatabaseFile();
  void Close();
  bool IsConnected() const { return db_ != nullptr; }

  // Runs every statement of the text, in order; stops at the first failure.
  void SQLExecute(const QString& sql);
  // Runs one statement with its values bound to the "?" placeholders.
  void SQLExecute(const QString& sql, const QVariantList& params);
  // Runs a query; nullopt when it fails (the error state says why).
  std::optional<RecordSet> SQLSelect(const QString& sql);
  // The cursor kind makes no difference: results are always materialised.
  std::optional<RecordSet> SQLSelect(const QString& sql, bool fastForwardCursor) { (void)fastForwardCursor; return SQLSelect(sql); }
  std::optional<RecordSet> SQLSelect(const QString& sql, const QVariantList& params);

  // Makes the preceding writes durable. With no transaction open it does
  // nothing and leaves the error state of the statement before it; inside a
  // transaction opened with BeginTransaction it also does nothing, since that
  // transaction belongs to its caller.
  void Commit();
  void Rollback();

  // A transaction owned by the caller. Nested calls become savepoints.
  bool BeginTransaction();
  bool CommitTransaction();
  void RollbackTransaction();
  int TransactionDepth() const { return txDepth_; }

  qint64 LastRowID() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  qint64 Changes() const;

  // Inserts one row built from column/value pairs (values bound).
  void InsertRecord(const QString& table, const std::vector<std::pair<QString, QVariant>>& record);

  // Schema and settings helpers of the handle.
  bool CheckFiledExtist(const QString& table, const QString& column);
  bool CreateField(const QString& table, const QString& column, const QString& type, bool flag, qint64 size);
  qint64 CreateFieldIfNotExists(const QString& table, const QString& column, const QString& type, bool flag,
                                qint64 size);
  bool CreateTableSetting();
  QString GetDatabaseVersion();
  bool UpdateDatabaseVersion();

  // SQLite's own check of the open file (its b-trees, pages and records;
  // indexes are not compared with their tables). Damaged also when the check
  // cannot read the file for damage; Unknown when it fails for another reason
  // (not connected, busy, out of memory). *detail receives the first problem
  // found or the error.
  enum class Integrity { Intact, Damaged, Unknown };
  Integrity CheckIntegrity(QString* detail = nullptr);
  // True when the last error says the file is damaged or is no database.
  bool ErrorIsDamage() const;

  sqlite3* Handle() const { return db_; }

 private:
  bool Open(int flags);
  void ClearError();
  void SetErrorFromDb(int rc);
  void SetError(int code, const QString& message);
  bool ExecSimple(const char* sql);
  bool ConnectForOwnOperation(const QString& message);
  // The explanation of a message about the last error: the Italian reason,
  // then the code and message of SQLite as a short detail.
  QString ErrorExplanation() const;

  sqlite3* db_ = nullptr;
  int txDepth_ = 0;
};
