#pragma once
// Helpers for the tests of the chronology boards, the graphic signature and the
// average prizes: a small archive made for one test that stands in for the
// module handle while it lives, and pixel reading.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QVariantList>
#include <QWidget>
#include <memory>

#include "DbSQLite.h"
#include "data/archive/mDB.h"

namespace chronotest {

// An empty archive in a temporary folder, set as mDB::DB; the handle that was
// there before (the real archive, when the program runs) comes back afterwards.
class ScratchArchive {
 public:
  ScratchArchive() {
    saved_ = std::move(mDB::DB);
    auto db = std::make_unique<DbSQLite>(dir_.filePath("Quintora.s3db"));
    ok_ = dir_.isValid() && db->CreateDatabaseFile() && mDB::CreateArchive(*db);
    mDB::DB = std::move(db);
  }
  ~ScratchArchive() { mDB::DB = std::move(saved_); }
  ScratchArchive(const ScratchArchive&) = delete;
  ScratchArchive& operator=(const ScratchArchive&) = delete;

  bool Ok() const { return ok_; }
  DbSQLite& Db() { return *mDB::DB; }

  // One statement with bound values; false when it fails.
  bool Exec(const QString& sql, const QVariantList& params = {}) {
    if (params.isEmpty()) {
      Db().SQLExecute(sql);
    } else {
      Db().SQLExecute(sql, params);
    }
    return !Db().Error;
  }

  // The per-number row: times drawn and last output (a null date for none).
  bool SetNumber(qint64 n, qint64 count, const QString& last = QString()) {
    return Exec("insert or replace into ST03_NUMBERS (ST03_NUMBER, ST03_COUNT, ST03_LAST) values (?, ?, ?)",
                {n, count, last.isEmpty() ? QVariant() : QVariant(last)});
  }

 private:
  std::unique_ptr<DbSQLite> saved_;
  QTemporaryDir dir_;
  bool ok_ = false;
};

// The widget as it paints itself (children included), in 32-bit RGB.
inline QImage Grab(QWidget* w) {
  QCoreApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

}  // namespace chronotest
