#pragma once
// Helpers shared by the mDB source files (not part of the module's interface).

#include <QString>
#include <optional>

#include "DbSQLite.h"
#include "RecordSet.h"

namespace mDB::detail {

// Statement text built line by line, every line followed by the end of line.
class SqlText {
 public:
  SqlText& operator<<(const QString& line) {
    text_ += line;
    text_ += QLatin1Char('\n');
    return *this;
  }
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

// "code - message" of the handle's last error.
QString ErrorLine(const DbSQLite& db);

// Runs a writer's statement: on error logs "code - message" and returns false;
// otherwise commits (a no-op inside the caller's transaction), logs okLine
// when it is not empty and returns true.
bool RunWrite(DbSQLite& db, const QString& sql, const QString& okLine);

// Runs a reader's query: on error logs logPrefix + "code - message" and
// returns nullopt; nullopt also when no row results; otherwise the record set
// on its first row.
std::optional<RecordSet> RunRead(DbSQLite& db, const QString& sql, const QString& logPrefix = {});

}  // namespace mDB::detail
