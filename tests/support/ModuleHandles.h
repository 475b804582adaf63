#pragma once
// The module handles the program's code uses when it is given no handle of
// its own (the archive's mDB::DB, the user database's userDB::uDB), set from
// a test's own database in one place. While one of these lives, that code
// works on the test's database.

#include <memory>

#include "DbSQLite.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"

namespace testsupport {

// The archive handle: the test's database in place of the one there was,
// which comes back at the end. It waits for another program's lock as the
// one it replaces does (the program's handle, when the program started).
class ArchivioDelModulo {
 public:
  explicit ArchivioDelModulo(std::unique_ptr<DbSQLite> db) : prima_(std::move(mDB::DB)) {
    if (db && prima_ && prima_->BusyTimeout() > 0) db->SetBusyTimeout(prima_->BusyTimeout());
    mDB::DB = std::move(db);
  }
  ~ArchivioDelModulo() { mDB::DB = std::move(prima_); }
  ArchivioDelModulo(const ArchivioDelModulo&) = delete;
  ArchivioDelModulo& operator=(const ArchivioDelModulo&) = delete;
  DbSQLite& db() const { return *mDB::DB; }

 private:
  std::unique_ptr<DbSQLite> prima_;
};

// The user database handle: the test's database (which stays the test's);
// no handle at the end.
class UtenteDelModulo {
 public:
  explicit UtenteDelModulo(DbSQLite& db) { userDB::SetUDB(&db); }
  ~UtenteDelModulo() { userDB::SetUDB(nullptr); }
  UtenteDelModulo(const UtenteDelModulo&) = delete;
  UtenteDelModulo& operator=(const UtenteDelModulo&) = delete;
};

}  // namespace testsupport
