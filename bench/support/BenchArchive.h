#pragma once
// The archive the benchmarks of the windows read.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DbSQLite.h"
#include "data/archive/mDB.h"

namespace benchsupport {

// Makes mDB::DB a connection to a copy, in `dir`, of the archive the build
// ships; a benchmark cannot run without it.
inline void OpenShippedArchive(const QTemporaryDir& dir) {
  const QString shipped = QString(QUINTORA_BINARY_DIR) + "/share/quintora/IniFiles/Quintora.s3db";
  const QString copy = dir.filePath("Quintora.s3db");
  mDB::DB = std::make_unique<DbSQLite>(copy);
  if (!QFile::copy(shipped, copy) || !mDB::DB->Connect()) {
    std::fprintf(stderr, "cannot open the shipped archive %s\n", qPrintable(shipped));
    std::abort();
  }
}

}  // namespace benchsupport
