#pragma once
// Another program's hold on a database file, for the benchmarks of what the
// program does meanwhile.

#include <QString>

#include "DbSQLite.h"

namespace benchsupport {

// While it lives, a connection of its own holds `file` with a transaction
// begun by `begin`: "begin exclusive" (nothing else reads or writes it) or
// "begin immediate" (a write of its own under way: others still read).
class Hold {
 public:
  explicit Hold(const QString& file, const QString& begin = QStringLiteral("begin exclusive")) : other_(file) {
    ok_ = other_.Connect();
    if (ok_) other_.SQLExecute(begin);
    ok_ = ok_ && !other_.Error;
  }
  ~Hold() { other_.SQLExecute(QStringLiteral("rollback")); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  bool Ok() const { return ok_; }

 private:
  DbSQLite other_;
  bool ok_ = false;
};

}  // namespace benchsupport
