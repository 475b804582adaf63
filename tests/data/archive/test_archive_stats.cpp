// Statistics queries of the archive, on a hand-made archive of twelve draws whose
// answers are counted by hand, on an empty archive, on a broken one, and against
// the real draw history.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "DbSQLite.h"
#include "Log.h"
#include "StatsArchiveFixture.h"
#include "TestSupport.h"
#include "data/archive/mDB.h"
#include "data/archive/mDB_Stats.h"

using mDB::NumberList;
using statsfixture::Draw;
using Freq = std::vector<std::pair<QString, qint64>>;

namespace {

// Twelve draws over three years (2019: 5 draws, 2020: 4, 2021: 3), stored oldest first.
//  idx anno/conc  numbers
//   0  2019/1   1  5 12 30 41 77     (March)
//   1  2019/2   5 12 22 33 44 88     (March)
//   2  2019/3   2  5 12 22 60 90     (March)
//   3  2019/4   3  7 11 22 55 77     (November)
//   4  2019/5   5  9 14 22 66 80     (November)
//   5  2020/1   1  5 12 33 50 70
//   6  2020/2   2  8 15 45 61 85
//   7  2020/3   4  6 16 31 46 76
//   8  2020/4  10 20 30 40 50 89
//   9  2021/1  11 17 25 35 47 58
//  10  2021/2  21 28 36 48 59 71
//  11  2021/3   5 19 27 38 49 64
std::vector<Draw> SmallDraws() {
  // One literal per draw. The dates stay text here and become QDate below, because only the months
  // matter to the monthly queries and text keeps the table readable.
  struct Row {
    qint64 anno, conc;
    const char* date;
    std::array<qint64, 6> n;
  };
  const Row rows[] = {
      {2019, 1, "2019-03-02", {1, 5, 12, 30, 41, 77}},   {2019, 2, "2019-03-06", {5, 12, 22, 33, 44, 88}},
      {2019, 3, "2019-03-09", {2, 5, 12, 22, 60, 90}},   {2019, 4, "2019-11-02", {3, 7, 11, 22, 55, 77}},
      {2019, 5, "2019-11-06", {5, 9, 14, 22, 66, 80}},   {2020, 1, "2020-01-04", {1, 5, 12, 33, 50, 70}},
      {2020, 2, "2020-01-08", {2, 8, 15, 45, 61, 85}},   {2020, 3, "2020-02-01", {4, 6, 16, 31, 46, 76}},
      {2020, 4, "2020-02-05", {10, 20, 30, 40, 50, 89}}, {2021, 1, "2021-01-02", {11, 17, 25, 35, 47, 58}},
      {2021, 2, "2021-01-06", {21, 28, 36, 48, 59, 71}}, {2021, 3, "2021-01-09", {5, 19, 27, 38, 49, 64}},
  };
  // The push order fixes the index of each draw, so out[3] below is 2019/4, matching the idx
  // column of the table above.
  std::vector<Draw> out;
  for (const Row& r : rows) {
    Draw d;
    d.anno = r.anno;
    d.concorso = r.conc;
    d.data = QDate::fromString(r.date, Qt::ISODate);
    d.nums = r.n;
    out.push_back(d);
  }
  // Prizes for 2 points: 100, 0, NULL (set after storing) and 50; for 3 points 10, 10, 10.01.
  out[0].quote[0] = 100;
  // Quote index 0 holds the prize for 2 points and index 1 the one for 3 points. Changing any of
  // these amounts changes the averages expected in AveragePrizesSkipZeroAndNull.
  out[3].quote[0] = 50;
  out[0].quote[1] = 10;
  out[1].quote[1] = 10;
  out[2].quote[1] = 10.01;
  return out;
}

// Reads one column top to bottom as integers by moving the record set's cursor from the first row
// until it has passed the last, so the row order of the query is kept and can be asserted.
std::vector<qint64> Column(RecordSet rs, const QString& name) {
  std::vector<qint64> v;
  for (rs.MoveFirst(); !rs.AfterLastRow(); rs.MoveNext()) v.push_back(rs.Field(name).IntegerValue());
  return v;
}

// Turns a pair, triple or twin result into (text, count) entries in row order, so that the ranking
// itself can be compared. An empty optional gives an empty vector, which makes a failed query show
// up as a size mismatch and not as a crash.
std::vector<std::pair<QString, qint64>> Frequencies(const std::optional<RecordSet>& rs) {
  std::vector<std::pair<QString, qint64>> v;
  if (!rs) return v;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    v.emplace_back(rs->Field(r, "Assieme").StringValue(), rs->Field(r, "TotVolte").IntegerValue());
  }
  return v;
}

// Every row of a result as text, sorted: for comparing results whose order among
// equal keys the engine chose.
std::multiset<QString> RowSet(const std::optional<RecordSet>& rs, const QStringList& skip = {}) {
  // A multiset keeps duplicate rows, so a row returned twice by one query and once by the other
  // makes the comparison fail.
  std::multiset<QString> out;
  if (!rs) return out;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < rs->FieldCount(); ++c) {
      // Columns named in skip are left out of both sides, which lets two queries be compared that
      // differ on purpose in one column.
      if (skip.contains(rs->ColumnName(c), Qt::CaseInsensitive)) continue;
      // The column name goes into the cell in upper case, so two statements may spell an alias
      // differently but must agree on the names and order of their columns.
      cells << rs->ColumnName(c).toUpper() + "=" + rs->Field(r, c).StringValue();
    }
    out.insert(cells.join('|'));
  }
  return out;
}

// The newline between the pieces also separates the SQL tokens: a table name at the end of one
// entry would otherwise run into the "where" of the next.
QString Lines(const QStringList& lines) { return lines.join('\n') + '\n'; }

// The pair/triple counting statement as the program first wrote it: every draw
// against every lookup row.
QString LiteralCombinationQuery(const QString& table, const QString& column, int k) {
  // The join has no "on" part: every draw meets every lookup row, and the conditions built below
  // keep the matching ones. Since a joined row is either kept or dropped, a draw counts once for a
  // lookup text even when several of its positions spell that text.
  QStringList l = {"select " + column + " as Assieme, count(" + column + ") as TotVolte", "", "from ES01_ESTRAZIONI",
                   "", "inner join " + table, ""};
  // The first condition opens with "where" and all later ones with "or". There are 15 conditions
  // for pairs and 20 for triples, one per choice of positions.
  bool first = true;
  for (int i = 1; i <= 6; ++i)
    for (int j = i + 1; j <= 6; ++j) {
      // For pairs the text is complete with i and j, so the loop over a third position is skipped.
      if (k == 2) {
        // Positions are taken with i < j, so a draw stored as 12, 5 matches the lookup text "12-5"
        // and not "5-12". In SQLite || binds tighter than =, so the whole joined text is compared
        // with the column.
        l << QString(first ? "where " : "or ") + QString("ES01_NUM%1 || '-' || ES01_NUM%2 = ").arg(i).arg(j) + column;
        first = false;
        continue;
      }
      // The third position lies after the second, which keeps the same rule for triples: the text
      // follows the storage order, not the size of the numbers.
      for (int m = j + 1; m <= 6; ++m) {
        l << QString(first ? "where " : "or ") +
                 QString("ES01_NUM%1 || '-' || ES01_NUM%2 || '-' || ES01_NUM%3 = ").arg(i).arg(j).arg(m) + column;
        first = false;
      }
    }
  // Only the count is ordered. Rows with equal counts may come in any order, so callers compare
  // this result through RowSet.
  l << "" << "group by " + column << "" << "order by 2 desc";
  return Lines(l);
}

// The forecast statement as first written: per-number subqueries, and the
// current delay that knows only the newest year and the year before.
QString LiteralPronostico() {
  // The delay has two branches. If the last output was in the year before the newest, it adds the
  // draws left in that year to the newest draw number: for 89, last out in 2020/4 with 2021/3 the
  // newest, 4 - 4 + 3 = 3. In every other case it subtracts the two draw numbers and ignores the
  // years.
  return Lines({
      "select TMAIN.ST03_NUMBER as NUMERO",
      ", (Select T1.ST03_COUNT from ST03_NUMBERS As T1 where T1.ST03_NUMBER = TMAIN.ST03_NUMBER) As NUM_USCITE",
      ", (Select ST05_RITARDO from ST05_NUM_RITARDI where ST05_NUMBER = TMAIN.ST03_NUMBER order by ST05_RITARDO desc "
      "limit 1) As RIT_MASSIMO",
      ", (Select cast(avg(ST05_RITARDO) As Integer) from ST05_NUM_RITARDI where ST05_NUMBER = TMAIN.ST03_NUMBER "
      "group by ST05_NUMBER) As RIT_MEDIO",
      ", 0 As ROTTURA",
      ",Case when (Select ES01_ANNO from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1) - "
      "ST03_LAST_ANNO = 1",
      "Then",
      "(Select ES01_CONCORSO from ES01_ESTRAZIONI where ES01_ANNO = ST03_LAST_ANNO order by ES01_ANNO desc, "
      "ES01_CONCORSO desc limit 1)",
      "- ST03_LAST_CONCORSO ",
      "+ (Select ES01_CONCORSO from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1) ",
      "Else",
      "(Select ES01_CONCORSO from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1) - "
      "ST03_LAST_CONCORSO",
      "End",
      "As RIT_ATTUALE",
      "from ST03_NUMBERS As TMAIN",
  });
}

// A database file in its own temporary directory. It has no tables until a test creates them,
// which the tests of failing statements rely on.
class ArchiveFile {
 public:
  // The checks are EXPECT and not ASSERT because a fatal assertion returns from the enclosing
  // function, which a constructor does not allow.
  ArchiveFile() : db(dir.filePath("Quintora.s3db")) {
    EXPECT_TRUE(dir.isValid());
    EXPECT_TRUE(db.CreateDatabaseFile());
  }
  // The directory must stay declared before the database: members are built in this order, and db
  // takes its path from dir. Destruction runs in reverse, so the database object goes before its
  // directory is removed.
  QTemporaryDir dir;
  DbSQLite db;
};

// GoogleTest builds a new fixture object for each test, so every test gets its own file and may
// update or delete rows without affecting the others.
class SmallArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder creates the tables and then stores the draws in list order, so the statistics
    // rows exist before a test begins. A fatal failure here keeps the test body from running.
    statsfixture::ArchiveBuilder builder;
    ASSERT_TRUE(builder.Create(f.db));
    ASSERT_TRUE(builder.StoreAll(f.db, SmallDraws()));
    f.db.SQLExecute("update ES02_MONTEPREMI set ES02_QUOTA_2 = NULL where ES02_ANNO = 2019 and ES02_CONCORSO = 3");
    // SQLExecute reports through db.Error, so the flag is checked after the update; otherwise a
    // mistyped statement would only surface later as a wrong average.
    ASSERT_FALSE(f.db.Error);
  }
  ArchiveFile f;
  // A shorthand for the tests. It must follow f, since it refers to a member of it.
  DbSQLite& db = f.db;
};

// ---- Rankings ----

TEST_F(SmallArchive, RankingsBreakTiesByNumber) {
  // Frequency: 5 (6 times), then 12 and 22 (4 times each), then the numbers drawn twice.
  EXPECT_EQ(mDB::GetRs_ST03_FrequentiDaA(1, 10, db), (NumberList{5, 12, 22, 1, 2, 11, 30, 33, 50, 77}));
  // The record set form must give the same order as the list form above, here cut to five rows.
  auto freq = mDB::GetRs_ST03_Frequenti(5, db);
  ASSERT_TRUE(freq);
  EXPECT_EQ(Column(*freq, "ST03_NUMBER"), (std::vector<qint64>{5, 12, 22, 1, 2}));
  EXPECT_EQ(Column(*freq, "ST03_COUNT"), (std::vector<qint64>{6, 4, 4, 2, 2}));

  // Delay: the 36 numbers never drawn (no last output) first, in number order,
  // then 41 (last out in the first draw), then 44 and 88 (second draw), 60 and 90.
  const NumberList rit = mDB::GetRs_ST03_RitardatariDaA(1, 90, db);
  // The size is asserted first because the next check indexes up to 35. The 72 stored values
  // contain 54 different numbers, which leaves 36 that never came out.
  ASSERT_EQ(rit.size(), 90u);
  EXPECT_EQ((NumberList{rit[0], rit[1], rit[2], rit[35]}), (NumberList{13, 18, 23, 87}));
  // Positions count from 1, so 37 is the first one after the 36 numbers never drawn. Numbers with
  // the same last draw, such as 44 and 88, again come in number order.
  EXPECT_EQ(mDB::GetRs_ST03_RitardatariDaA(37, 41, db), (NumberList{41, 44, 88, 60, 90}));
  // A limit above 90 returns the whole ranking, which lets it be compared entry by entry with the
  // list form.
  auto ritRs = mDB::GetRs_ST03_Ritardatari(999, db);
  ASSERT_TRUE(ritRs);
  EXPECT_EQ(Column(*ritRs, "ST03_NUMBER"), std::vector<qint64>(rit.begin(), rit.end()));
  // Row 36 counts from zero and is therefore position 37, the number 41, last out in the first
  // draw.
  EXPECT_EQ(ritRs->Field(36, "ST03_LAST").StringValue(), "2019-03-02");

  // A number without a count comes last in the frequency ranking.
  db.SQLExecute("update ST03_NUMBERS set ST03_COUNT = NULL where ST03_NUMBER = 5");
  ASSERT_FALSE(db.Error);
  // Number 5 drops from the first position to the last, and everything behind it moves up by one,
  // so 12 and 22 now hold positions 1 and 2.
  EXPECT_EQ(mDB::GetRs_ST03_FrequentiDaA(90, 90, db), NumberList{5});
  EXPECT_EQ(mDB::GetRs_ST03_FrequentiDaA(1, 2, db), (NumberList{12, 22}));
}

TEST_F(SmallArchive, RankingLimitsAndPositionRanges) {
  // Zero and negative limits mean no limit. A bare SQL "limit 0" would return no rows in SQLite,
  // so zero needs this separate check.
  for (qint64 n : {0, -5, 999}) {
    auto rs = mDB::GetRs_ST03_Frequenti(n, db);
    ASSERT_TRUE(rs) << n;
    EXPECT_EQ(rs->RecordCount(), 90) << n;
  }
  // first is the number expected at the start of the range; 0 means that it is not checked, as no
  // ranking holds a number 0.
  struct Case {
    qint64 da, a;
    size_t size;
    qint64 first;
  };
  // The sizes are those of an SQLite limit of a - da + 1 with an offset of da - 1. For 3..1 the
  // limit is -1, which SQLite reads as no limit, so positions 3 to 90 come back, 88 in all. For
  // 0..2 the limit is 3 and the negative offset counts as none.
  const Case cases[] = {
      {5, 5, 1, 2},     // one position
      {3, 2, 0, 0},     // a = da - 1: nothing
      {3, 1, 88, 22},   // a below da - 1: from da to the end
      {0, 2, 3, 5},     // da = 0: positions 1 to a + 1
      {91, 95, 0, 0},   // past the ranking
      {88, 200, 3, 0},  // cut at the end
  };
  for (const Case& c : cases) {
    const NumberList v = mDB::GetRs_ST03_FrequentiDaA(c.da, c.a, db);
    EXPECT_EQ(v.size(), c.size) << c.da << ".." << c.a;
    // The emptiness test avoids calling front() on an empty list, whose wrong size has already
    // been reported by the line above.
    if (c.first && !v.empty()) EXPECT_EQ(v.front(), c.first) << c.da << ".." << c.a;
  }
}

// ---- Number sources from recent draws ----

TEST_F(SmallArchive, RecentDrawsSource) {
  // Draws are numbered from the newest, and each one gives its six numbers in stored order. The
  // result is not sorted or freed of repeats as a whole.
  EXPECT_EQ(mDB::GetRs_UltimeEstrazioniDaA(1, 2, db), (NumberList{5, 19, 27, 38, 49, 64, 21, 28, 36, 48, 59, 71}));
  // The range 0..0 still gives one draw, by the same arithmetic as in the rankings: a - da + 1 =
  // 1.
  EXPECT_EQ(mDB::GetRs_UltimeEstrazioniDaA(0, 0, db), (NumberList{5, 19, 27, 38, 49, 64}));
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniDaA(3, 2, db).empty());
  // The archive has only twelve draws, so a range that begins at 13 is empty.
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniDaA(13, 20, db).empty());
  // From draw 11 (counted from the newest) to the oldest: draws 1 and 0 of the list.
  EXPECT_EQ(mDB::GetRs_UltimeEstrazioniDaA(11, 5, db), (NumberList{5, 12, 22, 33, 44, 88, 1, 5, 12, 30, 41, 77}));
  // A number outside 1..90 in the archive never reaches the caller's grid.
  db.SQLExecute("update ES01_ESTRAZIONI set ES01_NUM6 = 95 where ES01_ANNO = 2021 and ES01_CONCORSO = 3");
  // Only the value out of range is dropped; the other five numbers of the same draw are still
  // returned.
  EXPECT_EQ(mDB::GetRs_UltimeEstrazioniDaA(1, 1, db), (NumberList{5, 19, 27, 38, 49}));
}

// The stored positions of a recent draw are looked up in the ranking as it stands now. The result
// is the numbers now at those positions, not the numbers of that draw.
TEST_F(SmallArchive, PositionSourcesMatchTodaysRanking) {
  // Recorded positions 3, 1, 3 and some that match no ranking row.
  db.SQLExecute(
      "update ES04_STATS set ES04_NUM1_RIT_POS = 3, ES04_NUM2_RIT_POS = 1, ES04_NUM3_RIT_POS = 3, "
      "ES04_NUM4_RIT_POS = 0, ES04_NUM5_RIT_POS = -2, ES04_NUM6_RIT_POS = 200, "
      "ES04_NUM1_FREQ_POS = 3, ES04_NUM2_FREQ_POS = 1, ES04_NUM3_FREQ_POS = 3, "
      "ES04_NUM4_FREQ_POS = 0, ES04_NUM5_FREQ_POS = 91, ES04_NUM6_FREQ_POS = 3 "
      "where ES04_ANNO = 2021 and ES04_CONCORSO = 3");
  ASSERT_FALSE(db.Error);
  // The recorded delay positions 3, 1, 3, 0, -2 and 200 leave just 1 and 3. Each gives its number
  // once and in ranking order, so 13 comes before 23 although 3 was recorded first.
  EXPECT_EQ(mDB::GetRs_UltimeEstrazioniPosRitardoDaA(1, 1, db), (NumberList{13, 23}));
  // In the frequency ranking positions 1 and 3 hold 5 and 22. Position 91 lies just past the end
  // and gives nothing.
  EXPECT_EQ(mDB::GetRs_UltimeEstrazioniPosFrequenzaDaA(1, 1, db), (NumberList{5, 22}));
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniPosFrequenzaDaA(2, 1, db).empty());

  // Positions stored by the builder: the newest draw's numbers stood, just before
  // it, at frequency positions worked out with the same tie rule.
  const NumberList two = mDB::GetRs_UltimeEstrazioniPosFrequenzaDaA(2, 2, db);
  // The range 2..2 covers the draw 2021/2, untouched by the update above. Six numbers cannot share
  // a position in one ranking, so six different entries come back.
  EXPECT_EQ(two.size(), 6u);
  // With no ranking rows, nothing to give although the draws were read.
  db.SQLExecute("delete from ST03_NUMBERS");
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniPosRitardoDaA(1, 1, db).empty());
}

// ---- Groups and summaries ----

TEST_F(SmallArchive, GroupDistributionsAndTotals) {
  // Each row is one split of a draw over the two halves, with the number of draws that have it:
  // nine draws split 4/2, two split 5/1 and one 3/3.
  auto g45 = mDB::GetRs_Gruppi45(db);
  ASSERT_TRUE(g45);
  EXPECT_EQ(Column(*g45, "ES04_01_45"), (std::vector<qint64>{4, 5, 3}));
  EXPECT_EQ(Column(*g45, "ES04_46_90"), (std::vector<qint64>{2, 1, 3}));
  EXPECT_EQ(Column(*g45, "VOLTE"), (std::vector<qint64>{9, 2, 1}));
  auto t45 = mDB::GetRs_Gruppi45Tot(db);
  ASSERT_TRUE(t45);
  // The total weighs each split by its draws: 9 x 4 + 2 x 5 + 1 x 3 = 49. Together with the 23 of
  // the other half this makes 72, the six numbers of twelve draws.
  EXPECT_EQ(t45->Field("GRP1").IntegerValue(), 49);
  EXPECT_EQ(t45->Field("GRP2").IntegerValue(), 23);

  // Distributions and totals agree, for every grouping.
  struct G {
    // cols must list the columns in the order of the totals GRP1, GRP2 and so on, because the
    // check below pairs them by index.
    std::optional<RecordSet> dist, tot;
    QStringList cols;
  };
  const G groups[] = {
      {mDB::GetRs_Gruppi15(db), mDB::GetRs_Gruppi15Tot(db),
       {"ES04_01_15", "ES04_16_30", "ES04_31_45", "ES04_46_60", "ES04_61_75", "ES04_76_90"}},
      {mDB::GetRs_Gruppi30(db), mDB::GetRs_Gruppi30Tot(db), {"ES04_01_30", "ES04_31_60", "ES04_61_90"}},
  };
  for (const G& g : groups) {
    // Both results are dereferenced below, so the test has to stop here if either query gave
    // nothing.
    ASSERT_TRUE(g.dist && g.tot);
    qint64 draws = 0;
    std::vector<qint64> sums(static_cast<size_t>(g.cols.size()), 0);
    // Starting from the largest value lets the first row pass the descending check and keeps it
    // from being compared with the still empty prevCombo.
    qint64 prev = std::numeric_limits<qint64>::max();
    std::vector<qint64> prevCombo;
    for (int r = 0; r < g.dist->RecordCount(); ++r) {
      const qint64 volte = g.dist->Field(r, "VOLTE").IntegerValue();
      std::vector<qint64> combo;
      for (const QString& c : g.cols) combo.push_back(g.dist->Field(r, c).IntegerValue());
      EXPECT_LE(volte, prev);
      // Vectors compare element by element, so this asks for a strictly rising combination among
      // rows with equal counts. It also fails if the same combination appears in two rows.
      if (volte == prev) EXPECT_LT(prevCombo, combo) << "equal counts come in the order of the combination";
      prev = volte;
      prevCombo = combo;
      draws += volte;
      // A combination shared by volte draws adds its group size that many times, which rebuilds
      // the totals from the distribution alone.
      for (int c = 0; c < g.cols.size(); ++c) sums[static_cast<size_t>(c)] += volte * g.dist->Field(r, g.cols[c]).IntegerValue();
    }
    // Every draw must fall in exactly one combination, so the counts add up to the twelve stored
    // draws.
    EXPECT_EQ(draws, 12);
    for (int c = 0; c < g.cols.size(); ++c)
      EXPECT_EQ(g.tot->Field(QString("GRP%1").arg(c + 1)).IntegerValue(), sums[static_cast<size_t>(c)]);
  }
}

TEST(ArchiveStatsGroups, OnlyDrawsPresentInBothTablesCount) {
  ArchiveFile f;
  // Only the tables are created; the rows are inserted by hand, because this test needs draws and
  // statistics rows that do not match.
  ASSERT_TRUE(mDB::CreateArchive(f.db));
  DbSQLite& db = f.db;
  // 50 draws split 3/3 (30 draws) and 2/4 (20 draws) over the ranges of 45, then
  // a draw without its statistics row and a statistics row (6/0) without its draw.
  for (int c = 1; c <= 52; ++c) {
    // Draw 51 gets a row here but none in the statistics table, while 52 is left out here and gets
    // only a statistics row.
    if (c <= 51)
      db.SQLExecute(QString("insert into ES01_ESTRAZIONI (ES01_ANNO, ES01_CONCORSO, ES01_NUM1, ES01_NUM2, ES01_NUM3, "
                            "ES01_NUM4, ES01_NUM5, ES01_NUM6) values (2020, %1, 1, 2, 3, 46, 47, 48)")
                        .arg(c));
    // Draws 1 to 30 split 3/3, 31 to 50 split 2/4, and the lone row 52 says 6/0, a split that
    // would be easy to spot if it were counted.
    if (c != 51)
      db.SQLExecute(QString("insert into ES04_STATS (ES04_ANNO, ES04_CONCORSO, ES04_01_45, ES04_46_90) "
                            "values (2020, %1, %2, %3)")
                        .arg(c)
                        .arg(c <= 30 ? 3 : c <= 50 ? 2 : 6)
                        .arg(c <= 30 ? 3 : c <= 50 ? 4 : 0));
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
  }
  auto g45 = mDB::GetRs_Gruppi45(db);
  ASSERT_TRUE(g45);
  EXPECT_EQ(Column(*g45, "ES04_01_45"), (std::vector<qint64>{3, 2}));
  EXPECT_EQ(Column(*g45, "ES04_46_90"), (std::vector<qint64>{3, 4}));
  EXPECT_EQ(Column(*g45, "VOLTE"), (std::vector<qint64>{30, 20}));
  auto t45 = mDB::GetRs_Gruppi45Tot(db);
  ASSERT_TRUE(t45);
  ASSERT_EQ(t45->RecordCount(), 1);
  // 30 x 3 + 20 x 2 = 130, and for the other half 30 x 3 + 20 x 4 = 170. Counting row 52 would
  // raise this value to 136.
  EXPECT_EQ(t45->Field("GRP1").IntegerValue(), 130);
  EXPECT_EQ(t45->Field("GRP2").IntegerValue(), 170);
}

TEST_F(SmallArchive, Summaries) {
  // Six different values replace what the archive holds in this row, so a query that mixed up two
  // columns could not pass by chance.
  db.SQLExecute(
      "update ST01_TOTAL_STATS set ST01_SOMMA_MIN = 120, ST01_SOMMA_MAX = 300, ST01_SOMMA_MED = 210, "
      "ST01_DIST_MIN_MED = 2, ST01_DIST_MAX_MED = 40, ST01_DIST_MED = 15 where ST01_ID = 1");
  auto somme = mDB::GetRs_MediaSomme(db);
  ASSERT_TRUE(somme);
  ASSERT_EQ(somme->RecordCount(), 3);
  // The label is trimmed before the comparison, so padding around it does not matter here.
  EXPECT_EQ(somme->Field(0, "TIPO").StringValue().trimmed(), "Max");
  // The three columns of the single statistics row come back as three rows, from the highest to
  // the lowest.
  EXPECT_EQ(Column(*somme, "VALORE"), (std::vector<qint64>{300, 210, 120}));

  auto dist = mDB::GetRs_Distanze(db);
  ASSERT_TRUE(dist);
  EXPECT_EQ(dist->Field(2, "TIPO").StringValue().trimmed(), "Min.");
  // The rows come from ST01_DIST_MAX_MED, ST01_DIST_MED and ST01_DIST_MIN_MED in that order.
  EXPECT_EQ(Column(*dist, "VALORE"), (std::vector<qint64>{40, 15, 2}));

  // Even numbers per draw: 2+4+5+1+4+3+2+5+5+1+3+2 = 37 over 12 draws.
  auto pd = mDB::GetRs_PariDispari(db);
  ASSERT_TRUE(pd);
  EXPECT_EQ(pd->Field(0, "TIPO").StringValue().trimmed(), "Dispari");
  // The odd numbers are the rest of the 72, so 72 - 37 = 35, about 2.92 per draw. Integer division
  // would give 2, so this also checks that the average keeps its fraction.
  EXPECT_DOUBLE_EQ(pd->Field(0, "VALORE").DoubleValue(), 35.0 / 12);
  EXPECT_DOUBLE_EQ(pd->Field(1, "VALORE").DoubleValue(), 37.0 / 12);
}

TEST_F(SmallArchive, AveragePrizesSkipZeroAndNull) {
  auto rs = mDB::GetRs_MediaVincite(db);
  ASSERT_TRUE(rs);
  // Only the two prizes above zero take part: (100 + 50) / 2 = 75. Counting the zero as well would
  // give 50.
  EXPECT_DOUBLE_EQ(rs->Field("MEDIA_QUOTA_2").DoubleValue(), 75.0);  // 100, 0, NULL, 50
  // The plain average is 30.01 / 3 = 10.00333..., so the expected 10.0 also shows that the query
  // does not return the digits beyond the cents.
  EXPECT_DOUBLE_EQ(rs->Field("MEDIA_QUOTA_3").DoubleValue(), 10.0);  // 10, 10, 10.01
  // With no prize above zero to average, SQL would give NULL; the query must return 0 in its
  // place.
  EXPECT_FALSE(rs->Field("MEDIA_QUOTA_6").IsNull());
  EXPECT_DOUBLE_EQ(rs->Field("MEDIA_QUOTA_6").DoubleValue(), 0.0);
}

// ---- Pairs, triples, twins ----

TEST_F(SmallArchive, PairAndTripleFrequencies) {
  // Twelve draws of 15 pairs make 180. The repeats take away 3 for 5-12, 2 for 5-22 and 1 for each
  // of the five pairs drawn twice, which leaves 170 rows.
  auto pairs = Frequencies(mDB::GetRs_StatsFreqAmbi(db));
  // 180 pairs drawn, 5-12 four times, 5-22 three times, five pairs twice.
  ASSERT_EQ(pairs.size(), 170u);
  // Among equal counts the order is by number and not by text: 1-5 comes before 1-12, while a text
  // comparison would put 1-12 first.
  const std::vector<std::pair<QString, qint64>> topPairs = {{"5-12", 4}, {"5-22", 3},  {"1-5", 2},  {"1-12", 2},
                                                            {"5-33", 2}, {"12-22", 2}, {"12-33", 2}, {"1-30", 1}};
  EXPECT_EQ(Freq(pairs.begin(), pairs.begin() + 8), topPairs);

  auto triples = Frequencies(mDB::GetRs_StatsFreqTerni(db));
  // Twelve draws of 20 triples make 240, and three triples occur twice, so 237 rows remain. The
  // size check also makes it valid to take the first four below.
  ASSERT_EQ(triples.size(), 237u);
  const std::vector<std::pair<QString, qint64>> topTriples = {
      {"1-5-12", 2}, {"5-12-22", 2}, {"5-12-33", 2}, {"1-5-30", 1}};
  EXPECT_EQ(Freq(triples.begin(), triples.begin() + 4), topTriples);
}

TEST_F(SmallArchive, TwinFrequencies) {
  // Twins are the numbers with two equal digits, 11 to 88. Those that came out are ranked by count
  // and then by number.
  const std::vector<std::pair<QString, qint64>> singles = {{"22", 4}, {"11", 2}, {"33", 2}, {"77", 2},
                                                           {"44", 1}, {"55", 1}, {"66", 1}, {"88", 1}};
  EXPECT_EQ(Frequencies(mDB::GetRs_StatsFreqGemelli1(db)), singles);
  auto pairs = Frequencies(mDB::GetRs_StatsFreqGemelli2(db));
  // The draws 2019/2 and 2019/4 hold four twins each and give 6 pairs apiece, and 2019/5 adds
  // 22-66, so there are 13.
  ASSERT_EQ(pairs.size(), 13u);
  EXPECT_EQ(pairs.front(), (std::pair<QString, qint64>{"11-22", 1}));
  EXPECT_EQ(pairs.back(), (std::pair<QString, qint64>{"55-77", 1}));
  auto triples = Frequencies(mDB::GetRs_StatsFreqGemelli3(db));
  // Only the two draws with four twins can give triples, 4 each and none in common.
  ASSERT_EQ(triples.size(), 8u);
  EXPECT_EQ(triples.front(), (std::pair<QString, qint64>{"11-22-55", 1}));

  // A draw stored out of ascending order (88 first) still counts for every pair
  // and triple of its twins 22, 33, 44 and 88.
  db.SQLExecute("update ES01_ESTRAZIONI set ES01_NUM1 = 88, ES01_NUM6 = 5 where ES01_ANNO = 2019 and ES01_CONCORSO = 2");
  ASSERT_FALSE(db.Error);
  // Unlike the plain pair query, the twin queries do not depend on the positions in the draw, so
  // swapping the first and last number changes neither the rows nor their order.
  EXPECT_EQ(Frequencies(mDB::GetRs_StatsFreqGemelli2(db)), pairs);
  EXPECT_EQ(Frequencies(mDB::GetRs_StatsFreqGemelli3(db)), triples);
}

// Compares the pair and triple queries with the literal full join on awkward data, where counting
// by positions and counting by draws could differ.
TEST_F(SmallArchive, FrequencyQueriesReturnTheRowsOfTheFullJoin) {
  // Duplicate texts within a draw and a draw out of ascending order, to exercise
  // the counting rules (once per draw; position order only).
  db.SQLExecute("update ES01_ESTRAZIONI set ES01_NUM1 = 12, ES01_NUM2 = 5 where ES01_ANNO = 2020 and ES01_CONCORSO = 1");
  // The draw becomes 3 7 22 22 55 77, in which 3-22 can be formed from two choices of positions.
  // It must still count once for this draw.
  db.SQLExecute("update ES01_ESTRAZIONI set ES01_NUM3 = 22 where ES01_ANNO = 2019 and ES01_CONCORSO = 4");
  // The reversed text is added as a lookup row because only texts present in the lookup table can
  // appear in the result.
  db.SQLExecute("insert into TB02_STATS_DOPPIE (TB02_NUMS) values ('12-5')");
  // The full join over every triple would take long: keep the triples from 1 to 5.
  db.SQLExecute("delete from TB03_STATS_TRIPLE where cast(TB03_NUMS as integer) > 5");
  // This has to come after the delete: SQLite casts '12-5-33' to its leading number 12, which is
  // above 5, so the row would be removed again.
  db.SQLExecute("insert into TB03_STATS_TRIPLE (TB03_NUMS) values ('12-5-33')");
  ASSERT_FALSE(db.Error);
  struct Q {
    // fast is filled while the queries array is built, after all the changes above, so both
    // statements see the same data.
    std::optional<RecordSet> fast;
    QString table, column;
    int k;
  };
  const Q queries[] = {
      {mDB::GetRs_StatsFreqAmbi(db), "TB02_STATS_DOPPIE", "TB02_NUMS", 2},
      {mDB::GetRs_StatsFreqTerni(db), "TB03_STATS_TRIPLE", "TB03_NUMS", 3},
  };
  for (const Q& q : queries) {
    // table and column are joined into the SQL text as they are; they come from the fixed list
    // above.
    auto literal = db.SQLSelect(LiteralCombinationQuery(q.table, q.column, q.k));
    ASSERT_TRUE(literal) << db.ErrorMessage.toStdString();
    // RowSet ignores the order of the rows, since the literal statement leaves ties unordered. It
    // still compares every text and count.
    EXPECT_EQ(RowSet(q.fast), RowSet(literal)) << q.table.toStdString();
  }
  auto pairs = Frequencies(queries[0].fast);
  // Two wrong results could be equal, so the reversed pair is also looked up directly: 2020/1 now
  // begins with 12, 5 and must count once as "12-5".
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<QString, qint64>{"12-5", 1}), pairs.end());
}

// ---- Monthly outputs ----

TEST_F(SmallArchive, MonthlyOutputs) {
  // Number 5 came out in three draws of March 2019 and one of November. Months without an output
  // have no row, so only 3 and 11 appear.
  auto rs = mDB::GetRs_ESXX_SumAnnoMesi(2019, 5, db);
  ASSERT_TRUE(rs);
  EXPECT_EQ(Column(*rs, "MESE"), (std::vector<qint64>{3, 11}));
  EXPECT_EQ(Column(*rs, "TOTALI"), (std::vector<qint64>{3, 1}));
  // The month is text of two digits, so it sorts correctly as text; IntegerValue reads it as 3.
  EXPECT_EQ(rs->Field(0, "MESE").StringValue(), "03");
  // These three calls find no draw: 22 did not come out in 2020, 95 is no number of the game, and
  // 2030 has no draws. Each gives an empty optional and not an empty record set.
  EXPECT_FALSE(mDB::GetRs_ESXX_SumAnnoMesi(2020, 22, db));
  EXPECT_FALSE(mDB::GetRs_ESXX_SumAnnoMesi(2019, 95, db));
  EXPECT_FALSE(mDB::GetRs_ESXX_SumAnnoMesi(2030, 5, db));

  // Draws without a date form one row without a month, before the months.
  db.SQLExecute("update ES01_ESTRAZIONI set ES01_DATA = NULL where ES01_ANNO = 2019 and ES01_CONCORSO in (1, 5)");
  ASSERT_FALSE(db.Error);
  // Draws 1 and 5 lose their month and share one row with a total of 2, while March keeps draws 2
  // and 3. SQLite sorts NULL before any value, which puts the row without a month first.
  rs = mDB::GetRs_ESXX_SumAnnoMesi(2019, 5, db);
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 2);
  EXPECT_TRUE(rs->Field(0, "MESE").IsNull());
  EXPECT_EQ(rs->Field(1, "MESE").StringValue(), "03");
  EXPECT_EQ(Column(*rs, "TOTALI"), (std::vector<qint64>{2, 2}));
}

// ---- Delay history ----

TEST_F(SmallArchive, DelayHistory) {
  // 5 came out in draws 0, 1, 2, 4, 5 and 11: delays 0 (its first output,
  // no draw before it), 0, 0, 1, 0, 5.
  EXPECT_EQ(mDB::GetRs_ST05_TotUscite(5, db), 6);
  EXPECT_EQ(mDB::GetRs_ST05_MaxValore(5, db), 5);
  // The second argument is the lowest delay that takes part in the average; with 0 all six do.
  EXPECT_EQ(mDB::GetRs_ST05_ValoreMedio(5, 0, db), 1);    // 6 / 6
  EXPECT_EQ(mDB::GetRs_ST05_ValoreMedio(5, 1, db), 3);    // (1 + 5) / 2
  // A negative minimum excludes nothing and gives the same average as 0.
  EXPECT_EQ(mDB::GetRs_ST05_ValoreMedio(5, -3, db), 1);
  // The longest delay is 5, so a minimum of 6 leaves nothing to average and the result is 0, not
  // an error.
  EXPECT_EQ(mDB::GetRs_ST05_ValoreMedio(5, 6, db), 0);
  // The caller passes the whole tail of the statement, filter and order. ST05_ID rises in the
  // order of storage, so the delays come oldest first.
  auto rs = mDB::GetRs_ST05("where ST05_NUMBER = 5 order by ST05_ID asc", db);
  ASSERT_TRUE(rs);
  EXPECT_EQ(Column(*rs, "ST05_RITARDO"), (std::vector<qint64>{0, 0, 0, 1, 0, 5}));
  // A number without history, and no number at all.
  for (qint64 n : {13, 0}) {
    EXPECT_EQ(mDB::GetRs_ST05_TotUscite(n, db), 0);
    EXPECT_EQ(mDB::GetRs_ST05_MaxValore(n, db), 0);
    EXPECT_EQ(mDB::GetRs_ST05_ValoreMedio(n, 0, db), 0);
    EXPECT_FALSE(mDB::GetRs_ST05(QString("where ST05_NUMBER = %1 order by ST05_ID asc").arg(n), db));
  }
  auto all = mDB::GetRs_ST05("", db);
  ASSERT_TRUE(all);
  // Twelve draws of six numbers each make 72 outputs.
  EXPECT_EQ(all->RecordCount(), 72);  // one row per output, first outputs too
}

// ---- Current delay and forecast ----

TEST_F(SmallArchive, CurrentDelayCountsStoredDraws) {
  // ritardo counts the stored draws after the last output of numero; why is printed when a case
  // fails.
  struct Case {
    qint64 numero, ritardo;
    const char* why;
  };
  // The list covers each distance of the last output: the newest draw, the same year, the year
  // before and two years before. For 88, last out in 2019/2, three draws remain in 2019, then come
  // 4 in 2020 and 3 in 2021. A valid number never drawn counts all twelve, but a number outside 1
  // to 90 gives 0.
  const Case cases[] = {
      {5, 0, "in the newest draw"},
      {19, 0, "in the newest draw"},
      {11, 2, "same year"},
      {89, 3, "year before the newest"},
      {50, 3, "year before the newest"},
      {88, 10, "two years before: 3 + 4 + 3 draws"},
      {41, 11, "first draw"},
      {13, 12, "never drawn: every draw"},
      {0, 0, "no such number"},
      {91, 0, "no such number"},
  };
  for (const Case& c : cases) EXPECT_EQ(mDB::GetRs_ST05_RitardoAttuale(c.numero, db), c.ritardo) << c.why;

  // The first formulation knew only the newest year and the one before: it gave
  // 3 - 2 = 1 for 88, and agrees with the count in the two cases it covered.
  auto literal = db.SQLSelect(LiteralPronostico());
  ASSERT_TRUE(literal);
  for (int r = 0; r < literal->RecordCount(); ++r) {
    const qint64 n = literal->Field(r, "NUMERO").IntegerValue();
    // The optional is dereferenced without a check, since each number read from the literal result
    // has its row in the same ST03_NUMBERS table.
    const qint64 lastYear = mDB::GetRs_ST03(n, db)->Field("ST03_LAST_ANNO").IntegerValue();
    if (lastYear == 2021 || lastYear == 2020)
      EXPECT_EQ(literal->Field(r, "RIT_ATTUALE").IntegerValue(), mDB::GetRs_ST05_RitardoAttuale(n, db)) << n;
    // 88 was last out two years before the newest draw, so the literal statement subtracts draw
    // number 2 from 3 and misses the 2020 draws altogether.
    if (n == 88) EXPECT_EQ(literal->Field(r, "RIT_ATTUALE").IntegerValue(), 1);
  }
}

TEST_F(SmallArchive, DelayForecast) {
  // The first argument is a filter and the second an order, both written on the result columns.
  // The caller orders by delay alone, yet the ties must come in number order.
  auto rs = mDB::GetRsPronosticoRitardi("", "order by RIT_ATTUALE desc", db);
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 90);
  // The 36 numbers never drawn tie at 12 and come in number order, then 41.
  EXPECT_EQ(rs->Field(0, "NUMERO").IntegerValue(), 13);
  EXPECT_EQ(rs->Field(0, "RIT_ATTUALE").IntegerValue(), 12);
  // A number without history has no longest delay, so the column is NULL and not 0, while its
  // current delay is still known.
  EXPECT_TRUE(rs->Field(0, "RIT_MASSIMO").IsNull());
  EXPECT_EQ(rs->Field(35, "NUMERO").IntegerValue(), 87);
  EXPECT_EQ(rs->Field(36, "NUMERO").IntegerValue(), 41);

  auto five = mDB::GetRsPronosticoRitardi("where NUMERO = 5", "", db);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->Field("NUM_USCITE").IntegerValue(), 6);
  EXPECT_EQ(five->Field("RIT_MASSIMO").IntegerValue(), 5);
  // The six delays of number 5 add up to 6, so the average is 1.
  EXPECT_EQ(five->Field("RIT_MEDIO").IntegerValue(), 1);
  EXPECT_EQ(five->Field("ROTTURA").IntegerValue(), 0);
  EXPECT_EQ(five->Field("RIT_ATTUALE").IntegerValue(), 0);

  // The caller's filters on result columns.
  EXPECT_EQ(mDB::GetRsPronosticoRitardi("where RIT_ATTUALE >= ROTTURA", "order by NUMERO asc", db)->RecordCount(), 90);
  // The numbers never drawn have a delay of 12 but a NULL average. In SQL a comparison with NULL
  // is not true, so this filter drops them.
  auto medio = mDB::GetRsPronosticoRitardi("where RIT_ATTUALE >= RIT_MEDIO", "order by NUM_USCITE desc", db);
  ASSERT_TRUE(medio);
  for (int r = 0; r < medio->RecordCount(); ++r) EXPECT_FALSE(medio->Field(r, "RIT_MEDIO").IsNull());
  // A filter that no row passes gives an empty optional, so a caller must test it before reading.
  EXPECT_FALSE(mDB::GetRsPronosticoRitardi("where RIT_ATTUALE > 1000", "", db));

  // Same rows as the per-number formulation, apart from the corrected delay.
  EXPECT_EQ(RowSet(mDB::GetRsPronosticoRitardi("", "", db), {"RIT_ATTUALE"}),
            RowSet(db.SQLSelect(LiteralPronostico()), {"RIT_ATTUALE"}));
}

// ---- Sympathetic numbers ----

// Five draws stored out of draw order (rowids E, C, A, D, B), so the draw that
// follows another in draw order is not the row stored after it:
//   A 2020/1   1  2  3  4  5  6
//   B 2020/2   7  8  9 10 11 12
//   C 2020/3   1  7 20 21 22 23
//   D 2021/1   2  8 20 30 31 32
//   E 2021/2   1 40 41 42 43 44   (newest: no following draw)
class ScrambledArchive : public ::testing::Test {
 protected:
  // Storing the rows out of order makes a query that follows rowids give a wrong answer: after A
  // the next stored row is D, while the draw that follows it is B.
  void SetUp() override {
    ASSERT_TRUE(mDB::CreateArchive(f.db));
    struct Row {
      qint64 anno, conc;
      std::array<qint64, 6> n;
    };
    const Row rows[] = {{2021, 2, {1, 40, 41, 42, 43, 44}},
                        {2020, 3, {1, 7, 20, 21, 22, 23}},
                        {2020, 1, {1, 2, 3, 4, 5, 6}},
                        {2021, 1, {2, 8, 20, 30, 31, 32}},
                        {2020, 2, {7, 8, 9, 10, 11, 12}}};
    for (const Row& r : rows) {
      // The draw number also serves as the day in January, which gives each draw of a year its own
      // valid date.
      ASSERT_TRUE(mDB::Insert_ES01(r.anno, r.conc, QDate(static_cast<int>(r.anno), 1, static_cast<int>(r.conc)),
                                   r.n[0], r.n[1], r.n[2], r.n[3], r.n[4], r.n[5], 0, 0, f.db));
    }
  }
  ArchiveFile f;
  DbSQLite& db = f.db;
};

TEST_F(ScrambledArchive, SympatheticNumbersCountTheFollowingDraw) {
  // expected has seven cells: cell 0 is always 0, cells 1 to 5 hold the numbers from the highest
  // count down, and cell 6 holds the sum of their counts.
  struct Case {
    qint64 n;
    NumberList expected;
    const char* why;
  };
  // For number 1 the following draws are B and D. 8 is in both and counts 2, while 2, 7, 9 and 10
  // are the lowest of those counted once, so the last cell is 2 + 4 = 6. The round brackets in
  // NumberList(7, 0) matter: they make seven zeros, where braces would make a list of the two
  // values 7 and 0.
  const Case cases[] = {
      // In A, C and E: B and D follow (8 twice), E has no following draw.
      {1, {0, 8, 2, 7, 9, 10, 6}, "ties go to the lower number; the newest draw adds nothing"},
      // In B and C: C and D follow; 7 is one of its own sympathetic numbers.
      {7, {0, 20, 1, 2, 7, 8, 6}, "a number drawn in the draw that follows its own"},
      {40, NumberList(7, 0), "only in the newest draw"},
      {44, NumberList(7, 0), "only in the newest draw"},
      {50, NumberList(7, 0), "in no draw"},
      {0, NumberList(7, 0), "no number"},
      // Only in D: E follows.
      {30, {0, 1, 40, 41, 42, 43, 5}, "one following draw: its five lowest numbers"},
  };
  for (const Case& c : cases) EXPECT_EQ(mDB::GetNumeriSimpatici(c.n, db), c.expected) << c.n << ": " << c.why;

  // The whole table answers the same for every number.
  const mDB::TabellaSimpatici t = mDB::GetTabellaSimpatici(db);
  for (qint64 n = 1; n <= 90; ++n) {
    EXPECT_EQ(mDB::NumeriSimpaticiDaConteggi(t.Conteggi[static_cast<size_t>(n)]), mDB::GetNumeriSimpatici(n, db)) << n;
  }
  // The first index is the number drawn and the second the number in the draw after it: 8 follows
  // 1 in B and in D.
  EXPECT_EQ(t.Conteggi[1][8], 2);
  // 40 came out only in the newest draw, so its row stays at zero although 1 was in that same
  // draw.
  EXPECT_EQ(t.Conteggi[40][1], 0);
}

TEST_F(ScrambledArchive, SympatheticNumbersSkipWhatIsNoNumber) {
  // A following draw with a value outside 1..90: that value is not counted.
  db.SQLExecute("update ES01_ESTRAZIONI set ES01_NUM6 = 250 where ES01_ANNO = 2020 and ES01_CONCORSO = 2");
  ASSERT_FALSE(db.Error);
  // The result is unchanged because 12, the number replaced by 250, was not among the five chosen.
  EXPECT_EQ(mDB::GetNumeriSimpatici(1, db), (NumberList{0, 8, 2, 7, 9, 10, 6}));
  EXPECT_EQ(mDB::NumeriSimpaticiDaConteggi(mDB::GetTabellaSimpatici(db).Conteggi[1]),
            (NumberList{0, 8, 2, 7, 9, 10, 6}));
  // Six numbers of B: 7 8 9 10 11 (250 dropped); D: 2 8 20 30 31 32; so 12 lost its count.
  EXPECT_EQ(mDB::GetTabellaSimpatici(db).Conteggi[1][12], 0);
}

TEST(SympatheticRanking, FivePassesHighestTallyLowestNumberFirst) {
  // Cells 1 to 90 hold the tally of each number. Value initialisation with {} sets all the others
  // to zero.
  std::array<qint64, 91> t{};
  t[9] = 14;
  t[5] = 14;
  t[3] = 12;
  t[90] = 1;
  // 5 and 9 tie at 14 and the lower one comes first. After 3 and 90 no positive tally is left, so
  // the fifth place stays 0 and does not name a number. The sum is 14 + 14 + 12 + 1 = 41.
  EXPECT_EQ(mDB::NumeriSimpaticiDaConteggi(t), (NumberList{0, 5, 9, 3, 90, 0, 41}));
  t[0] = 99;  // cell 0 is never ranked
  EXPECT_EQ(mDB::NumeriSimpaticiDaConteggi(t), (NumberList{0, 5, 9, 3, 90, 0, 41}));
  EXPECT_EQ(mDB::NumeriSimpaticiDaConteggi({}), NumberList(7, 0));
}

// ---- Empty and broken archives ----

TEST(ArchiveStatsEmpty, EveryQueryGivesItsEmptyValue) {
  ArchiveFile f;
  ASSERT_TRUE(mDB::CreateArchive(f.db));
  DbSQLite& db = f.db;
  // The capture starts after the tables are created, so the check at the end concerns the queries
  // alone.
  Log::Capture log;

  EXPECT_FALSE(mDB::GetRs_ST03_Ritardatari(0, db));
  EXPECT_FALSE(mDB::GetRs_ST03_Frequenti(5, db));
  EXPECT_TRUE(mDB::GetRs_ST03_RitardatariDaA(1, 10, db).empty());
  EXPECT_TRUE(mDB::GetRs_ST03_FrequentiDaA(1, 10, db).empty());
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniDaA(1, 30, db).empty());
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniPosRitardoDaA(1, 30, db).empty());
  EXPECT_TRUE(mDB::GetRs_UltimeEstrazioniPosFrequenzaDaA(1, 30, db).empty());
  EXPECT_FALSE(mDB::GetRs_Gruppi15(db));
  EXPECT_FALSE(mDB::GetRs_Gruppi30(db));
  EXPECT_FALSE(mDB::GetRs_Gruppi45(db));
  // A total is an aggregate over no rows, which in SQL still gives one row with NULL sums. The
  // distributions above have no group at all and give nothing.
  for (auto tot : {mDB::GetRs_Gruppi15Tot(db), mDB::GetRs_Gruppi30Tot(db), mDB::GetRs_Gruppi45Tot(db)}) {
    ASSERT_TRUE(tot);
    EXPECT_EQ(tot->RecordCount(), 1);
    EXPECT_TRUE(tot->Field("GRP1").IsNull());
  }
  EXPECT_FALSE(mDB::GetRs_MediaSomme(db));
  // The distances give their three rows even without data, with NULL values, while the sums above
  // give no result. Callers must handle both forms of empty.
  auto dist = mDB::GetRs_Distanze(db);
  ASSERT_TRUE(dist);
  EXPECT_EQ(dist->RecordCount(), 3);
  EXPECT_TRUE(dist->Field(0, "VALORE").IsNull());
  auto pd = mDB::GetRs_PariDispari(db);
  ASSERT_TRUE(pd);
  EXPECT_EQ(pd->RecordCount(), 2);
  EXPECT_TRUE(pd->Field(0, "VALORE").IsNull());
  auto prizes = mDB::GetRs_MediaVincite(db);
  ASSERT_TRUE(prizes);
  for (const char* c : {"MEDIA_QUOTA_2", "MEDIA_QUOTA_3", "MEDIA_QUOTA_4", "MEDIA_QUOTA_5", "MEDIA_QUOTA_6",
                        "MEDIA_QUOTA_5P"}) {
    // The prize averages turn the missing value into 0 even with no draws, so callers need no NULL
    // check for these columns.
    EXPECT_FALSE(prizes->Field(c).IsNull()) << c;
    EXPECT_EQ(prizes->Field(c).DoubleValue(), 0.0) << c;
  }
  EXPECT_FALSE(mDB::GetRs_StatsFreqAmbi(db));
  EXPECT_FALSE(mDB::GetRs_StatsFreqTerni(db));
  EXPECT_FALSE(mDB::GetRs_StatsFreqGemelli1(db));
  EXPECT_FALSE(mDB::GetRs_StatsFreqGemelli2(db));
  EXPECT_FALSE(mDB::GetRs_StatsFreqGemelli3(db));
  EXPECT_FALSE(mDB::GetRs_ESXX_SumAnnoMesi(2020, 5, db));
  EXPECT_FALSE(mDB::GetRs_ST05("", db));
  EXPECT_EQ(mDB::GetRs_ST05_TotUscite(5, db), 0);
  EXPECT_EQ(mDB::GetRs_ST05_MaxValore(5, db), 0);
  EXPECT_EQ(mDB::GetRs_ST05_ValoreMedio(5, 0, db), 0);
  EXPECT_EQ(mDB::GetRs_ST05_RitardoAttuale(5, db), 0);
  EXPECT_FALSE(mDB::GetRsPronosticoRitardi("", "order by NUMERO asc", db));
  EXPECT_EQ(mDB::GetNumeriSimpatici(5, db), NumberList(7, 0));
  // An empty archive is a normal state: every query above must give its empty value without
  // writing to the log.
  EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join('\n').toStdString();
}

TEST(ArchiveStatsEmpty, FailedStatementsLogOneLineWithTheirPrefix) {
  ArchiveFile f;  // a database without the archive's tables
  DbSQLite& db = f.db;
  struct Case {
    const char* name;
    // Each call is wrapped in a function so that it runs inside the loop, under its own log
    // capture, and not while the table is built. prefix is the text expected before the error.
    std::function<bool()> failed;
    QString prefix;
  };
  const Case cases[] = {
      {"Ritardatari", [&] { return !mDB::GetRs_ST03_Ritardatari(0, db); }, ""},
      {"FrequentiDaA", [&] { return mDB::GetRs_ST03_FrequentiDaA(1, 5, db).empty(); }, ""},
      {"UltimeEstrazioni", [&] { return mDB::GetRs_UltimeEstrazioniDaA(1, 5, db).empty(); }, ""},
      {"PosRitardo", [&] { return mDB::GetRs_UltimeEstrazioniPosRitardoDaA(1, 5, db).empty(); }, ""},
      {"Gruppi15", [&] { return !mDB::GetRs_Gruppi15(db); }, ""},
      {"Gruppi45Tot", [&] { return !mDB::GetRs_Gruppi45Tot(db); }, ""},
      {"MediaSomme", [&] { return !mDB::GetRs_MediaSomme(db); }, ""},
      {"PariDispari", [&] { return !mDB::GetRs_PariDispari(db); }, "GetRs_PariDispari(): "},
      {"Distanze", [&] { return !mDB::GetRs_Distanze(db); }, ""},
      {"MediaVincite", [&] { return !mDB::GetRs_MediaVincite(db); }, ""},
      {"Ambi", [&] { return !mDB::GetRs_StatsFreqAmbi(db); }, "mDB.GetRs_StatsFreqAmbi - "},
      {"Terni", [&] { return !mDB::GetRs_StatsFreqTerni(db); }, "mDB.GetRs_StatsFreqTerni - "},
      {"Gemelli1", [&] { return !mDB::GetRs_StatsFreqGemelli1(db); }, "mDB.GetRs_StatsFreqGemelli1 - "},
      {"Gemelli2", [&] { return !mDB::GetRs_StatsFreqGemelli2(db); }, "mDB.GetRs_StatsFreqGemelli2 - "},
      {"Gemelli3", [&] { return !mDB::GetRs_StatsFreqGemelli3(db); }, "mDB.GetRs_StatsFreqGemelli3 - "},
      {"SumAnnoMesi", [&] { return !mDB::GetRs_ESXX_SumAnnoMesi(2020, 5, db); }, ""},
      {"ST05", [&] { return !mDB::GetRs_ST05("", db); }, ""},
      {"TotUscite", [&] { return mDB::GetRs_ST05_TotUscite(5, db) == 0; }, ""},
      {"ValoreMedio", [&] { return mDB::GetRs_ST05_ValoreMedio(5, 0, db) == 0; }, ""},
      {"RitardoAttuale", [&] { return mDB::GetRs_ST05_RitardoAttuale(5, db) == 0; }, ""},
      {"Pronostico", [&] { return !mDB::GetRsPronosticoRitardi("", "", db); }, ""},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the lines of one query from being counted for the next.
    Log::Capture log;
    EXPECT_TRUE(c.failed()) << c.name;
    // The return value alone cannot tell a failed statement from an empty archive, so the log line
    // is what distinguishes the two. The assertion also guards the access to the first line below.
    ASSERT_EQ(log.Lines().size(), 1) << c.name;
    // 1 is SQLite's general error code, and "no such table" begins its message for a missing
    // table.
    EXPECT_TRUE(log.Lines()[0].startsWith(c.prefix + "1 - no such table")) << c.name << ": "
                                                                            << log.Lines()[0].toStdString();
  }

  // The sympathetic numbers test no error: seven zeros, an empty table and a silent log.
  Log::Capture log;
  EXPECT_EQ(mDB::GetNumeriSimpatici(5, db), NumberList(7, 0));
  const mDB::TabellaSimpatici t = mDB::GetTabellaSimpatici(db);
  for (const auto& row : t.Conteggi) EXPECT_EQ(row, (std::array<qint64, 91>{}));
  EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join('\n').toStdString();
}

// ---- The real history ----

class RealHistory : public ::testing::Test {
 protected:
  // Runs once for the whole suite, since storing thousands of draws for each test would be slow.
  // The tests share this database and must therefore only read it.
  static void SetUpTestSuite() {
    draws_ = new std::vector<Draw>(
        statsfixture::ReadHistoryCsv(testsupport::SourcePath("resources/superenalotto-history.csv")));
    file_ = new ArchiveFile;
    statsfixture::ArchiveBuilder builder;
    // Storing is attempted only if the tables could be created. The outcome is kept in ok_, which
    // SetUp checks before each test.
    ok_ = builder.Create(file_->db) && builder.StoreAll(file_->db, *draws_);
  }
  static void TearDownTestSuite() {
    // Deleting the file object closes the fixture's database before its temporary directory is
    // removed with it.
    delete file_;
    delete draws_;
  }
  void SetUp() override {
    // If the history file were missing or cut short, the comparisons would run on few draws or
    // none and prove little, so a minimum size is required.
    ASSERT_GT(draws_->size(), 4000u);
    ASSERT_TRUE(ok_);
  }
  static std::vector<Draw>* draws_;
  static ArchiveFile* file_;
  static bool ok_;
};
std::vector<Draw>* RealHistory::draws_ = nullptr;
ArchiveFile* RealHistory::file_ = nullptr;
bool RealHistory::ok_ = false;

TEST_F(RealHistory, FrequenciesLastOutputsAndDelaysAgreeWithTheFile) {
  DbSQLite& db = file_->db;
  const auto& draws = *draws_;
  const qint64 total = static_cast<qint64>(draws.size());
  std::array<qint64, 91> count{}, last{};
  // With -1 as the draw before the first, the formula below needs no special case: a first output
  // in draw i gives i - (-1) - 1 = i.
  last.fill(-1);
  std::array<std::vector<qint64>, 91> delays;
  for (qint64 i = 0; i < total; ++i) {
    for (qint64 n : draws[static_cast<size_t>(i)].nums) {
      // The delay is the number of draws strictly between two outputs. A number out in draws 5 and
      // 11 has 11 - 5 - 1 = 5. The old value of last must be read before the next line replaces
      // it.
      delays[static_cast<size_t>(n)].push_back(i - last[static_cast<size_t>(n)] - 1);  // first: i earlier draws
      last[static_cast<size_t>(n)] = i;
      ++count[static_cast<size_t>(n)];
    }
  }

  auto freq = mDB::GetRs_ST03_Frequenti(0, db);
  ASSERT_TRUE(freq);
  ASSERT_EQ(freq->RecordCount(), 90);
  for (int r = 0; r < 90; ++r) {
    const qint64 n = freq->Field(r, "ST03_NUMBER").IntegerValue();
    EXPECT_EQ(freq->Field(r, "ST03_COUNT").IntegerValue(), count[static_cast<size_t>(n)]) << n;
    if (r > 0) {
      const qint64 p = freq->Field(r - 1, "ST03_NUMBER").IntegerValue();
      // Neighbouring rows must have a falling count, or the same count with a rising number.
      // Checked on each pair of neighbours, this proves the order of the whole ranking.
      EXPECT_TRUE(count[static_cast<size_t>(p)] > count[static_cast<size_t>(n)] ||
                  (count[static_cast<size_t>(p)] == count[static_cast<size_t>(n)] && p < n));
    }
  }
  auto rit = mDB::GetRs_ST03_Ritardatari(0, db);
  ASSERT_TRUE(rit);
  for (int r = 0; r < 90; ++r) {
    const qint64 n = rit->Field(r, "ST03_NUMBER").IntegerValue();
    // This needs every number to have come out at least once in the history, since a last value of
    // -1 would index outside the list.
    EXPECT_EQ(*rit->Field(r, "ST03_LAST").DateValue(), draws[static_cast<size_t>(last[static_cast<size_t>(n)])].data);
    if (r > 0) {
      const qint64 p = rit->Field(r - 1, "ST03_NUMBER").IntegerValue();
      // Here a smaller draw index means an older last output, which is the longer delay and comes
      // first.
      EXPECT_TRUE(last[static_cast<size_t>(p)] < last[static_cast<size_t>(n)] ||
                  (last[static_cast<size_t>(p)] == last[static_cast<size_t>(n)] && p < n));
    }
  }

  auto forecast = mDB::GetRsPronosticoRitardi("", "order by NUMERO asc", db);
  ASSERT_TRUE(forecast);
  ASSERT_EQ(forecast->RecordCount(), 90);
  for (qint64 n = 1; n <= 90; ++n) {
    const auto& d = delays[static_cast<size_t>(n)];
    // The forecast is ordered by number and has 90 rows, so number n is at row n - 1.
    const int r = static_cast<int>(n - 1);
    // The newest draw has index total - 1, so a number drawn in it has a current delay of 0.
    const qint64 current = total - 1 - last[static_cast<size_t>(n)];
    EXPECT_EQ(mDB::GetRs_ST05_RitardoAttuale(n, db), current) << n;
    EXPECT_EQ(forecast->Field(r, "RIT_ATTUALE").IntegerValue(), current) << n;
    EXPECT_EQ(forecast->Field(r, "NUM_USCITE").IntegerValue(), count[static_cast<size_t>(n)]);
    EXPECT_EQ(forecast->Field(r, "RIT_MASSIMO").IntegerValue(), *std::max_element(d.begin(), d.end()));
    const qint64 sum = std::accumulate(d.begin(), d.end(), qint64{0});
    // The average is cut to a whole number, as integer division does for these non-negative
    // delays.
    EXPECT_EQ(forecast->Field(r, "RIT_MEDIO").IntegerValue(), sum / static_cast<qint64>(d.size()));
    EXPECT_EQ(mDB::GetRs_ST05_TotUscite(n, db), static_cast<qint64>(d.size()));
    EXPECT_EQ(mDB::GetRs_ST05_TotUscite(n, db), count[static_cast<size_t>(n)]) << "every output has its delay";
  }
}

TEST_F(RealHistory, PairsTriplesAndSympatheticNumbersAgreeWithTheFile) {
  DbSQLite& db = file_->db;
  const auto& draws = *draws_;
  std::map<QString, qint64> pairs, triples;
  for (const Draw& d : draws) {
    const auto& x = d.nums;
    for (size_t i = 0; i < 6; ++i)
      for (size_t j = i + 1; j < 6; ++j) {
        // The key is built in position order with the same separator as the lookup texts, so it
        // can be compared directly with the query's text.
        ++pairs[QString("%1-%2").arg(x[i]).arg(x[j])];
        for (size_t k = j + 1; k < 6; ++k) ++triples[QString("%1-%2-%3").arg(x[i]).arg(x[j]).arg(x[k])];
      }
  }
  // The expected maps are passed by pointer to avoid copying them; the results are held by value
  // in the pairs.
  for (auto [result, expected] : {std::pair{Frequencies(mDB::GetRs_StatsFreqAmbi(db)), &pairs},
                                  std::pair{Frequencies(mDB::GetRs_StatsFreqTerni(db)), &triples}}) {
    ASSERT_EQ(result.size(), expected->size());
    for (size_t r = 0; r < result.size(); ++r) {
      // A text missing from the expected map gets a new entry of 0 and so fails the comparison.
      // With equal sizes and every row found, no expected combination can be left out unless a row
      // is repeated.
      EXPECT_EQ(result[r].second, (*expected)[result[r].first]) << result[r].first.toStdString();
      if (r > 0) EXPECT_GE(result[r - 1].second, result[r].second);
    }
  }

  // Sympathetic numbers of the six numbers of the newest draw and of a draw in
  // the middle, counted on the draw that follows each draw holding the number.
  const mDB::TabellaSimpatici table = mDB::GetTabellaSimpatici(db);
  // The two draws may share a number; it is then just checked twice.
  std::vector<qint64> numbers(draws.back().nums.begin(), draws.back().nums.end());
  numbers.insert(numbers.end(), draws[draws.size() / 2].nums.begin(), draws[draws.size() / 2].nums.end());
  for (qint64 n : numbers) {
    std::array<qint64, 91> tally{};
    // The loop stops one draw early because the newest has no following draw. Writing i + 1 < size
    // also avoids the wrap of size - 1 on an empty list.
    for (size_t i = 0; i + 1 < draws.size(); ++i) {
      const auto& x = draws[i].nums;
      if (std::find(x.begin(), x.end(), n) == x.end()) continue;
      for (qint64 p : draws[i + 1].nums) ++tally[static_cast<size_t>(p)];
    }
    NumberList expected(7, 0);
    // The search below marks cells as used, so it works on a copy; the untouched tally is compared
    // with the table at the end.
    std::array<qint64, 91> left = tally;
    for (size_t pass = 1; pass <= 5; ++pass) {
      // The search begins at cell 1 because 0 is no number, and max_element returns the first of
      // equal values, which is the lower number. Afterwards the cell is set to -1 so that the next
      // pass cannot choose it again. This matches the query only while at least five numbers have
      // a positive tally.
      const auto best = std::max_element(left.begin() + 1, left.end());  // first (lowest) of the highest
      expected[pass] = best - left.begin();
      expected[6] += *best;
      *best = -1;
    }
    EXPECT_EQ(mDB::GetNumeriSimpatici(n, db), expected) << n;
    EXPECT_EQ(table.Conteggi[static_cast<size_t>(n)], tally) << n;
  }

  // Monthly outputs of the newest draw's first number in its year.
  const Draw& newest = draws.back();
  std::map<int, qint64> months;
  for (const Draw& d : draws) {
    // Matching by the archive year and grouping by the month of the date mirrors the monthly
    // query.
    if (d.anno == newest.anno && std::find(d.nums.begin(), d.nums.end(), newest.nums[0]) != d.nums.end())
      ++months[d.data.month()];
  }
  auto rs = mDB::GetRs_ESXX_SumAnnoMesi(newest.anno, newest.nums[0], db);
  ASSERT_TRUE(rs);
  // Both maps hold only months with an output, so comparing them whole also finds a month that is
  // missing or one too many.
  std::map<int, qint64> got;
  for (int r = 0; r < rs->RecordCount(); ++r)
    got[static_cast<int>(rs->Field(r, "MESE").IntegerValue())] = rs->Field(r, "TOTALI").IntegerValue();
  EXPECT_EQ(got, months);
}

}  // namespace
