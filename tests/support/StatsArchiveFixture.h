#pragma once
// Builds archives for the statistics tests and benchmark: an empty archive
// through mDB::CreateArchive, then draws stored with the store's insert
// functions. The per-number rows (ST03), the delay history (ST05) and the
// ranking positions of ES04 are worked out here in memory, simply:
//   - ST03: one row per number 1..90, updated at each output;
//   - ST05: one row per output that follows an earlier output of the number,
//     holding the draws in between;
//   - ranking positions: the number's place, just before the draw, in the
//     delay ranking (oldest last output first, never drawn first) and in the
//     frequency ranking (most drawn first), ties by the number.

#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <vector>

#include "DbSQLite.h"
#include "data/archive/mDB.h"

namespace statsfixture {

struct Draw {
  qint64 anno = 0;
  qint64 concorso = 0;
  QDate data;
  std::array<qint64, 6> nums{};
  // Prize of one winning play for 2, 3, 4, 5, 6, 5+1 (0 when none).
  std::array<double, 6> quote{};
};

// The draws of the history CSV (concorso, data, n1..n6, ..., quotas), oldest first.
inline std::vector<Draw> ReadHistoryCsv(const QString& path) {
  std::vector<Draw> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  QTextStream in(&f);
  const QStringList header = in.readLine().split(',');
  auto col = [&](const char* name) { return header.indexOf(QString::fromLatin1(name)); };
  const int cConc = col("concorso"), cData = col("data"), cN1 = col("n1");
  const std::array<int, 6> cQuote = {col("quota_2"), col("quota_3"), col("quota_4"),
                                     col("quota_5"), col("quota_6"), col("quota_5_1")};
  while (!in.atEnd()) {
    const QStringList v = in.readLine().split(',');
    if (v.size() < header.size()) continue;
    Draw d;
    d.concorso = v[cConc].toLongLong();
    d.data = QDate::fromString(v[cData], Qt::ISODate);
    d.anno = d.data.year();
    for (int k = 0; k < 6; ++k) d.nums[static_cast<size_t>(k)] = v[cN1 + k].toLongLong();
    for (int k = 0; k < 6; ++k) d.quote[static_cast<size_t>(k)] = v[cQuote[static_cast<size_t>(k)]].toDouble();
    out.push_back(d);
  }
  return out;
}

// Stores draws one after the other, keeping the in-memory state that the
// per-number rows and positions are worked out from.
class ArchiveBuilder {
 public:
  // Creates the archive in an empty, connected database, with the 90 ST03 rows
  // and the totals row. False when the store refuses.
  bool Create(DbSQLite& db) {
    if (!mDB::CreateArchive(db)) return false;
    Transaction tx(db);
    bool ok = mDB::Insert_ST01(db);
    for (qint64 n = 1; n <= 90 && ok; ++n) ok = mDB::Insert_ST03(n, 0, db);
    return ok && tx.Commit();
  }

  bool Store(DbSQLite& db, const Draw& d) {
    const auto& x = d.nums;
    bool ok = mDB::Insert_ES01(d.anno, d.concorso, d.data, x[0], x[1], x[2], x[3], x[4], x[5], 0, 0, db);
    mDB::Montepremi premi;
    for (int k = 0; k < 6; ++k) premi.Quota[static_cast<size_t>(k)] = d.quote[static_cast<size_t>(k)];
    ok = ok && mDB::Insert_ES02(d.anno, d.concorso, d.data, premi, db);

    mDB::StatisticheEstrazione stats = mDB::CalcolaStatistiche(x);
    const std::vector<qint64> rit = DelayRanking();
    const std::vector<qint64> freq = FrequencyRanking();
    for (size_t k = 0; k < 6; ++k) {
      const qint64 n = stats.Numeri[k];
      stats.RitPos[k] = std::find(rit.begin(), rit.end(), n) - rit.begin() + 1;
      stats.FreqPos[k] = std::find(freq.begin(), freq.end(), n) - freq.begin() + 1;
    }
    ok = ok && mDB::Insert_ES04(d.anno, d.concorso, d.data, stats, db);

    const qint64 index = drawCount_;
    for (qint64 n : x) {
      ok = ok && mDB::Update_ST03_Uscita(n, d.anno, d.concorso, d.data, db);
      // A first output's delay is the count of the draws before it (last_ is -1).
      ok = ok && mDB::Insert_ST05(n, index - last_[static_cast<size_t>(n)] - 1, db);
      last_[static_cast<size_t>(n)] = index;
      ++count_[static_cast<size_t>(n)];
    }
    ++drawCount_;
    return ok;
  }

  bool StoreAll(DbSQLite& db, const std::vector<Draw>& draws) {
    Transaction tx(db);
    for (const Draw& d : draws) {
      if (!Store(db, d)) return false;
    }
    return mDB::Update_ST01_SOMME(db) && tx.Commit();
  }

  // Ranking orders as the archive's queries form them.
  std::vector<qint64> DelayRanking() const {
    std::vector<qint64> v(90);
    std::iota(v.begin(), v.end(), 1);
    std::stable_sort(v.begin(), v.end(), [&](qint64 a, qint64 b) {
      return last_[static_cast<size_t>(a)] < last_[static_cast<size_t>(b)];
    });
    return v;
  }
  std::vector<qint64> FrequencyRanking() const {
    std::vector<qint64> v(90);
    std::iota(v.begin(), v.end(), 1);
    std::stable_sort(v.begin(), v.end(), [&](qint64 a, qint64 b) {
      return count_[static_cast<size_t>(a)] > count_[static_cast<size_t>(b)];
    });
    return v;
  }

 private:
  std::array<qint64, 91> last_ = MinusOnes();
  std::array<qint64, 91> count_{};
  qint64 drawCount_ = 0;

  static std::array<qint64, 91> MinusOnes() {
    std::array<qint64, 91> a{};
    a.fill(-1);
    return a;
  }
};

}  // namespace statsfixture
