#pragma once
// A fresh, empty archive in a temporary folder: the test's own handle, which
// is also the archive module's handle (mDB::DB) while the test runs, since
// most of the store's functions work on that one.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include <optional>

#include "DbSQLite.h"
#include "ModuleHandles.h"
#include "data/archive/mDB.h"

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto db = std::make_unique<DbSQLite>(dir_.filePath("Quintora.s3db"));
    ASSERT_TRUE(db->CreateDatabaseFile()) << db->ErrorMessage.toStdString();
    ASSERT_TRUE(mDB::CreateArchive(*db));
    modulo_.emplace(std::move(db));
  }
  void TearDown() override { modulo_.reset(); }

  DbSQLite& db() { return modulo_->db(); }

  qint64 Count(const QString& table) {
    auto rs = db().SQLSelect("select count(*) as N from " + table);
    return rs ? rs->Field("N").IntegerValue() : -1;
  }

  // Stores the draw row only.
  bool StoreNumbers(qint64 anno, qint64 concorso, std::array<qint64, 6> n, qint64 j = 90, qint64 ss = 1) {
    return mDB::Insert_ES01(anno, concorso, QDate(static_cast<int>(anno), 1, 1).addDays(concorso), n[0], n[1],
                            n[2], n[3], n[4], n[5], j, ss);
  }

  QTemporaryDir dir_;
  std::optional<testsupport::ArchivioDelModulo> modulo_;
};
