#pragma once
// A fresh, empty archive in a temporary folder, and helpers to make detail
// dictionaries and to read whole tables back.

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "DbSQLite.h"
#include "DrawStoring.h"
#include "data/archive/mDB.h"

namespace archivetest {

// A detail dictionary with all its keys, amounts and counts at 0 unless given.
// A Jolly of -1 is the smallest number not among the six; a SuperStar of -1
// is none for a draw before the SuperStar existed, and 1 from its first day
// on (every such draw has one).
inline mDrawStoring::DetailDictionary Detail(const QString& data, qint64 concorso, std::array<int, 6> numbers,
                                           int jolly = -1, int superstar = -1,
                                           std::initializer_list<std::pair<const char*, QString>> more = {}) {
  mDrawStoring::DetailDictionary d;
  d.insert(QStringLiteral("data"), data);
  d.insert(QStringLiteral("anno"), data.left(4));
  d.insert(QStringLiteral("concorso"), QString::number(concorso));
  for (int i = 0; i < 6; ++i) d.insert(QStringLiteral("num_%1").arg(i + 1), QString::number(numbers[i]));
  if (jolly < 0)
    for (jolly = 1; std::find(numbers.begin(), numbers.end(), jolly) != numbers.end();) ++jolly;
  d.insert(QStringLiteral("num_j"), QString::number(jolly));
  if (superstar < 0)
    superstar = QDate::fromString(data.left(10), Qt::ISODate) >= mDrawStoring::SuperStarStart() ? 1 : 0;
  d.insert(QStringLiteral("num_ss"), QString::number(superstar));
  for (const char* k : {"numerototalevincite", "importototalevincite", "montepremi", "jackpot"})
    d.insert(QString::fromLatin1(k), QStringLiteral("0"));
  d.insert(QStringLiteral("yt"), QString());
  for (const char* c : {"2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss"}) {
    d.insert(QStringLiteral("vincitori_") + QString::fromLatin1(c), QStringLiteral("0"));
    d.insert(QStringLiteral("quota_") + QString::fromLatin1(c), QStringLiteral("0"));
  }
  for (const auto& [k, v] : more) d.insert(QString::fromLatin1(k), v);
  // A page's prizes agree with each other: a category given winners alone
  // has a prize of 1 (euro or lira), and the totals, unless given, are those
  // the categories make.
  auto given = [&more](const std::string& key) {
    return std::any_of(more.begin(), more.end(), [&key](const auto& kv) { return kv.first == key; });
  };
  double winners = 0, won = 0;
  for (const char* c : {"2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss"}) {
    const QString quota = QStringLiteral("quota_") + QString::fromLatin1(c);
    const double w = mDrawStoring::NumericValue(d.value(QStringLiteral("vincitori_") + QString::fromLatin1(c)));
    if (w > 0 && !given("quota_" + std::string(c))) d.insert(quota, QStringLiteral("1.00"));
    winners += w;
    won += w * mDrawStoring::NumericValue(d.value(quota));
  }
  if (!given("numerototalevincite")) d.insert(QStringLiteral("numerototalevincite"), QString::number(qint64(winners)));
  if (!given("importototalevincite")) d.insert(QStringLiteral("importototalevincite"), QString::number(won, 'f', 2));
  return d;
}

// Every row of every table but the skipped ones, in a stable order, as text:
// two equal dumps mean two equal archives. The two large fixed lookup tables
// are given by their size.
inline QString DumpArchive(DbSQLite& db, const QStringList& skip = {}) {
  QString out;
  auto select = [&db](const QString& sql) {
    auto rs = db.SQLSelect(sql);
    EXPECT_TRUE(rs.has_value()) << sql.toStdString() << ": " << db.ErrorMessage.toStdString();
    return rs.value_or(RecordSet());
  };
  RecordSet tables = select(QStringLiteral("select name from sqlite_master where type = 'table' order by name;"));
  for (int t = 0; t < tables.RecordCount(); ++t) {
    const QString name = tables.Field(t, 0).StringValue();
    if (skip.contains(name)) continue;
    if (name.startsWith(QStringLiteral("TB02")) || name.startsWith(QStringLiteral("TB03"))) {
      out += name + QStringLiteral(": ") +
             select(QStringLiteral("select count(*) from ") + name).Field(0, 0).StringValue() + u'\n';
      continue;
    }
    RecordSet rs = select(QStringLiteral("select * from ") + name + QStringLiteral(" order by rowid;"));
    out += name + QStringLiteral(":\n");
    for (int r = 0; r < rs.RecordCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < rs.FieldCount(); ++c) cells << rs.Field(r, c).StringValue();
      out += cells.join(u'|') + u'\n';
    }
  }
  return out;
}

// Two query results alike: both missing, or the same columns, rows and
// values, each value of the same kind (an integer is not a real).
inline void ExpectSameResult(const std::optional<RecordSet>& a, const std::optional<RecordSet>& b,
                             const std::string& what) {
  ASSERT_EQ(a.has_value(), b.has_value()) << what;
  if (!a) return;
  EXPECT_EQ(a->Columns(), b->Columns()) << what;
  ASSERT_EQ(a->RecordCount(), b->RecordCount()) << what;
  for (int r = 0; r < a->RecordCount(); ++r) {
    for (int c = 0; c < a->FieldCount(); ++c) {
      const QVariant x = a->Field(r, c).Value(), y = b->Field(r, c).Value();
      EXPECT_EQ(x.typeId(), y.typeId()) << what << " row " << r << " column " << c;
      EXPECT_EQ(x, y) << what << " row " << r << " column " << c;
    }
  }
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db.DatabaseFile = dir.filePath(QStringLiteral("archivio.s3db"));
    ASSERT_TRUE(db.CreateDatabaseFile());
    ASSERT_TRUE(mDB::CreateArchive(db));
  }

  mDrawStoring::Result Store(const mDrawStoring::DetailDictionary& d, const mDrawStoring::Options& o = {}) {
    return mDrawStoring::StoreDraw(d, o, db);
  }

  RecordSet Select(const QString& sql) {
    auto rs = db.SQLSelect(sql);
    EXPECT_TRUE(rs.has_value()) << sql.toStdString() << ": " << db.ErrorMessage.toStdString();
    return rs.value_or(RecordSet());
  }

  qint64 Int(const QString& sql) {
    RecordSet rs = Select(sql);
    return rs.RecordCount() > 0 ? rs.Field(0, 0).IntegerValue() : -1;
  }

  // Every row of every table (see DumpArchive).
  QString Dump() { return DumpArchive(db); }

  QTemporaryDir dir;
  DbSQLite db;
};

}  // namespace archivetest
