// Writes a new, empty user database at the program's version:
//   quintora-make-userdb <file>
// An existing file of that name is replaced. The schema must carry the
// program's version in its version row, or the file is not made.

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "App.h"
#include "DbSQLite.h"
#include "data/user/userDB.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: quintora-make-userdb <file>\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  if (QFile::exists(path) && !QFile::remove(path)) {
    std::fprintf(stderr, "cannot remove %s\n", argv[1]);
    return 1;
  }
  bool ok = false;
  {
    DbSQLite db(path);
    if (db.CreateDatabaseFile()) {
      ok = userDB::CreateUserDatabase(db) && userDB::GetDatabaseVersion(&db) == App::VersioneMaxjMin();
      if (!ok) std::fprintf(stderr, "%d - %s\n", db.ErrorCode, qPrintable(db.ErrorMessage));
    } else {
      std::fprintf(stderr, "%d - %s\n", db.ErrorCode, qPrintable(db.ErrorMessage));
    }
    db.Close();
  }
  if (!ok) {
    QFile::remove(path);
    return 1;
  }
  return 0;
}
