#pragma once
// The archives the benchmarks read.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DbSQLite.h"
#include "data/archive/mDB.h"

namespace benchsupport {

// Makes mDB::DB a connection to a fresh copy at `to` of the archive `from`
// (a copy left there before is replaced); false when it cannot be copied or
// opened.
inline bool OpenArchiveCopy(const QString& from, const QString& to) {
  QFile::remove(to);
  mDB::DB = std::make_unique<DbSQLite>(to);
  return QFile::copy(from, to) && mDB::DB->Connect();
}

// Makes mDB::DB a connection to a copy, in `dir`, of the archive the build
// ships; a benchmark cannot run without it.
inline void OpenShippedArchive(const QTemporaryDir& dir) {
  const QString shipped = QString(QUINTORA_BINARY_DIR) + "/share/quintora/IniFiles/Quintora.s3db";
  if (!OpenArchiveCopy(shipped, dir.filePath("Quintora.s3db"))) {
    std::fprintf(stderr, "cannot open the shipped archive %s\n", qPrintable(shipped));
    std::abort();
  }
}

}  // namespace benchsupport
