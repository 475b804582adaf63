// Total, yearly and per-number statistics, and the synchronisation pointer.

#include <gtest/gtest.h>

#include "ArchiveHandleFixture.h"
#include "Log.h"

namespace {

// A statistics row whose sum and distances are the given values.
std::array<qint64, 39> StatsRow(qint64 somma, qint64 distMin = 0, qint64 distMax = 0, qint64 distMed = 0) {
  // The braces set all 39 values to zero; without them the unset counters would hold arbitrary
  // data.
  std::array<qint64, 39> v{};
  // Index 23 is the sum because 23 counters come before it: nine tens, six fifteens, three
  // thirties, two halves, then even, odd and consecutive. The three distances follow at 24 to 26.
  // A new counter placed before them would shift these indexes.
  v[23] = somma;
  v[24] = distMin;
  v[25] = distMax;
  v[26] = distMed;
  return v;
}

}  // namespace

TEST_F(ArchiveTest, SumsAndDistancesAreRecomputedFromTheStatisticsRows) {
  struct Case {
    std::vector<qint64> sums;
    qint64 min, max, med;
  };
  // The mean is rounded to the nearest integer, not cut: 451 / 3 = 150.33 gives 150, and 599 / 4 =
  // 149.75 also gives 150.
  const Case cases[] = {
      {{100, 150, 201}, 100, 201, 150},
      {{100, 151}, 100, 151, 126},  // 125.5 rounds away from zero
      {{100, 150, 200, 149}, 100, 200, 150},
  };
  for (const Case& c : cases) {
    // All cases share one archive. Rows left from the previous case would change the mean, and the
    // inserts below would be refused because their keys already exist.
    db().SQLExecute("delete from ES04_STATS; delete from ST01_TOTAL_STATS;");
    // Update_ST01_SOMME fills an existing row and does not create one, so the row has to be there
    // first.
    ASSERT_TRUE(mDB::Insert_ST01());
    qint64 n = 0;
    for (qint64 s : c.sums) {
      ++n;
      // n serves as the draw number and keeps the key unique. The smallest and middle distances
      // are the same in every row, so their means must be exactly 1 and 10 for any number of rows.
      ASSERT_TRUE(mDB::Insert_ES04(2019, n, std::nullopt, StatsRow(s, 1, 20 + n, 10)));
    }
    Log::Capture log;
    ASSERT_TRUE(mDB::Update_ST01_SOMME());
    EXPECT_TRUE(log.Contains("UPDATE ST01_TOTAL_STATS"));
    auto rs = mDB::GetRs_ST01();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Field("ST01_SOMMA_MIN").IntegerValue(), c.min);
    EXPECT_EQ(rs->Field("ST01_SOMMA_MAX").IntegerValue(), c.max);
    EXPECT_EQ(rs->Field("ST01_SOMMA_MED").IntegerValue(), c.med);
    EXPECT_EQ(rs->Field("ST01_DIST_MIN_MED").IntegerValue(), 1);
    EXPECT_EQ(rs->Field("ST01_DIST_MED").IntegerValue(), 10);
  }
}

TEST_F(ArchiveTest, YearlySumsTakeOnlyTheirYear) {
  // The 2018 sum is large enough to be noticed: if it leaked into 2019, the maximum would be 300
  // and the mean 184 instead of 151 and 126.
  ASSERT_TRUE(mDB::Insert_ES04(2018, 1, std::nullopt, StatsRow(300)));
  ASSERT_TRUE(mDB::Insert_ES04(2019, 1, std::nullopt, StatsRow(100)));
  ASSERT_TRUE(mDB::Insert_ES04(2019, 2, std::nullopt, StatsRow(151)));
  ASSERT_TRUE(mDB::Insert_ST02(2018));
  ASSERT_TRUE(mDB::Insert_ST02(2019));
  EXPECT_FALSE(mDB::Insert_ST02(2019));  // one row per year
  ASSERT_TRUE(mDB::Update_ST02_SOMME(2019));
  auto y2019 = mDB::GetRs_ST02(2019);
  auto y2018 = mDB::GetRs_ST02(2018);
  ASSERT_TRUE(y2019 && y2018);
  EXPECT_EQ(y2019->Field("ST02_SOMMA_MIN").IntegerValue(), 100);
  EXPECT_EQ(y2019->Field("ST02_SOMMA_MAX").IntegerValue(), 151);
  EXPECT_EQ(y2019->Field("ST02_SOMMA_MED").IntegerValue(), 126);
  // The 2018 row still has its initial 0 although a sum of 300 exists for that year, because only
  // 2019 was recomputed.
  EXPECT_EQ(y2018->Field("ST02_SOMMA_MAX").IntegerValue(), 0);  // untouched
  // A year without a row: nothing changes, still a success.
  EXPECT_TRUE(mDB::Update_ST02_SOMME(2030));
  EXPECT_FALSE(mDB::GetRs_ST02(2030));
  EXPECT_EQ(Count("ST02_YEAR_STATS"), 2);
}

TEST_F(ArchiveTest, RunningTotalsGrowByEachDrawAndCreateTheirRow) {
  EXPECT_TRUE(mDB::Update_ST01_SOMME());  // no row 1 yet: nothing to do
  EXPECT_FALSE(mDB::GetRs_ST01());
  const auto a = mDB::CalcolaStatistiche({10, 11, 15, 16, 30, 31});
  const auto b = mDB::CalcolaStatistiche({1, 2, 3, 4, 5, 90});
  // The table is still empty here. The first call creates the row and adds to it, and the second
  // adds to the same row.
  ASSERT_TRUE(mDB::Update_ST01_Totali(a));
  ASSERT_TRUE(mDB::Update_ST01_Totali(b));
  // The yearly rows are created in the same way, one for each year, so the two draws must not be
  // mixed.
  ASSERT_TRUE(mDB::Update_ST02_Totali(2019, a));
  ASSERT_TRUE(mDB::Update_ST02_Totali(2020, b));
  auto tot = mDB::GetRs_ST01();
  ASSERT_TRUE(tot);
  EXPECT_EQ(tot->Field("ST01_ID").IntegerValue(), 1);
  // One number of the first draw (10) plus five of the second (1 to 5).
  EXPECT_EQ(tot->Field("ST01_01_10").IntegerValue(), 6);
  EXPECT_EQ(tot->Field("ST01_11_20").IntegerValue(), 3);
  EXPECT_EQ(tot->Field("ST01_81_90").IntegerValue(), 1);
  // All six of the first draw plus five of the second; only 90 lies in the upper half.
  EXPECT_EQ(tot->Field("ST01_01_45").IntegerValue(), 11);
  EXPECT_EQ(tot->Field("ST01_PARI").IntegerValue(), 6);
  EXPECT_EQ(tot->Field("ST01_DISPARI").IntegerValue(), 6);
  // Three neighbouring pairs in the first draw and four in the second.
  EXPECT_EQ(tot->Field("ST01_CONSECUTIVI").IntegerValue(), 7);
  EXPECT_EQ(Count("ST01_TOTAL_STATS"), 1);
  auto y = mDB::GetRs_ST02(2019);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->Field("ST02_CONSECUTIVI").IntegerValue(), 3);
  EXPECT_EQ(y->Field("ST02_61_90").IntegerValue(), 0);
  EXPECT_EQ(mDB::GetRs_ST02(2020)->Field("ST02_61_90").IntegerValue(), 1);

  // A new row reads 0 in its counters.
  db().SQLExecute("delete from ST01_TOTAL_STATS");
  ASSERT_TRUE(mDB::Insert_ST01());
  EXPECT_FALSE(mDB::Insert_ST01());
  EXPECT_EQ(mDB::GetRs_ST01()->Field("ST01_PARI").IntegerValue(), 0);
  // Checked apart from the value, because in SQL NULL + 1 stays NULL: a counter that did not start
  // at a real 0 would never grow.
  EXPECT_FALSE(mDB::GetRs_ST01()->Field("ST01_PARI").IsNull());
}

TEST_F(ArchiveTest, PerNumberStatisticsCountOutputsAndKeepTheLastOne) {
  Log::Capture log;
  ASSERT_TRUE(mDB::Insert_ST04(2019, 7, 0));
  EXPECT_TRUE(log.Contains("INSERT INTO ST04_YEAR_NUMBERS -> Num: 7"));
  ASSERT_TRUE(mDB::Insert_ST03(7, 0));
  EXPECT_TRUE(log.Contains("INSERT INTO ST03_NUMBERS -> Num: 7"));
  EXPECT_FALSE(mDB::Insert_ST03(7, 0));  // one row per number
  auto r = mDB::GetRs_ST03(7);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Field("ST03_COUNT").IntegerValue(), 0);
  EXPECT_FALSE(r->Field("ST03_COUNT").IsNull());
  // A new row has no last appearance yet: not a draw 0 of year 0.
  auto r4 = mDB::GetRs_ST04(2019, 7);
  ASSERT_TRUE(r4);
  EXPECT_EQ(r4->Field("ST04_COUNT").IntegerValue(), 0);
  // The columns must be NULL, not 0, so that a number that has not come up yet can be told from
  // one with a recorded draw.
  for (const char* col : {"ST03_LAST", "ST03_LAST_ANNO", "ST03_LAST_CONCORSO"})
    EXPECT_TRUE(r->Field(col).IsNull()) << col;
  for (const char* col : {"ST04_LAST", "ST04_LAST_ANNO", "ST04_LAST_CONCORSO"})
    EXPECT_TRUE(r4->Field(col).IsNull()) << col;

  // Number 5 has no row yet, so the first call creates it with a count of 1. The number comes
  // first here, but Update_ST04_Uscita takes the year first; all are integers, so a swap would
  // still compile.
  ASSERT_TRUE(mDB::Update_ST03_Uscita(5, 2019, 1, QDate(2019, 1, 3)));
  ASSERT_TRUE(mDB::Update_ST03_Uscita(5, 2019, 2, QDate(2019, 1, 5)));
  ASSERT_TRUE(mDB::Update_ST04_Uscita(2018, 5, 150, QDate(2018, 12, 29)));
  ASSERT_TRUE(mDB::Update_ST04_Uscita(2019, 5, 1, QDate(2019, 1, 3)));
  ASSERT_TRUE(mDB::Update_ST04_Uscita(2019, 5, 2, QDate(2019, 1, 5)));
  auto n5 = mDB::GetRs_ST03(5);
  ASSERT_TRUE(n5);
  EXPECT_EQ(n5->Field("ST03_COUNT").IntegerValue(), 2);
  EXPECT_EQ(n5->Field("ST03_LAST").DateValue(), QDate(2019, 1, 5));
  EXPECT_EQ(n5->Field("ST03_LAST_ANNO").IntegerValue(), 2019);
  EXPECT_EQ(n5->Field("ST03_LAST_CONCORSO").IntegerValue(), 2);
  auto y2019 = mDB::GetRs_ST04(2019, 5);
  auto y2018 = mDB::GetRs_ST04(2018, 5);
  ASSERT_TRUE(y2019 && y2018);
  // The 2018 appearance is counted in its own row, so 2019 has 2 and 2018 has 1.
  EXPECT_EQ(y2019->Field("ST04_COUNT").IntegerValue(), 2);
  EXPECT_EQ(y2019->Field("ST04_LAST_ANNO").IntegerValue(), 2019);
  EXPECT_EQ(y2019->Field("ST04_LAST_CONCORSO").IntegerValue(), 2);
  EXPECT_EQ(y2018->Field("ST04_COUNT").IntegerValue(), 1);
  EXPECT_EQ(y2018->Field("ST04_LAST_CONCORSO").IntegerValue(), 150);
  EXPECT_FALSE(mDB::GetRs_ST04(2017, 5));

  // Each call adds a history row, with the number first and its ST05_RITARDO value second.
  ASSERT_TRUE(mDB::Insert_ST05(5, 0));
  ASSERT_TRUE(mDB::Insert_ST05(17, 12));
  auto hist = db().SQLSelect("select * from ST05_NUM_RITARDI order by ST05_ID");
  ASSERT_TRUE(hist);
  ASSERT_EQ(hist->RecordCount(), 2);
  EXPECT_EQ(hist->Field(1, "ST05_NUMBER").IntegerValue(), 17);
  EXPECT_EQ(hist->Field(1, "ST05_RITARDO").IntegerValue(), 12);
  // IDs grow with each insert, so ordering by ST05_ID gives the order in which the rows were
  // written.
  EXPECT_GT(hist->Field(1, "ST05_ID").IntegerValue(), hist->Field(0, "ST05_ID").IntegerValue());
}

TEST_F(ArchiveTest, SynchronisationPointerIsTheNewestRowAndMovesForward) {
  EXPECT_FALSE(mDB::GetRs_UP01());
  ASSERT_TRUE(mDB::Update_UP01(2019, 5));  // empty table: the row is created
  EXPECT_EQ(Count("UP01_SYNC"), 1);
  // Removes the row just created, so the counts below start from an empty table.
  db().SQLExecute("delete from UP01_SYNC");

  Log::Capture log;
  ASSERT_TRUE(mDB::Insert_UP01(2011, 0));
  EXPECT_TRUE(log.Contains("INSERT INTO UP01_SYNC"));
  ASSERT_TRUE(mDB::Insert_UP01(2020, 3));
  // Neither the last insert (2019/5) nor the highest text ("3" sorts after "12") is the right
  // answer. The pointer is the highest year and then the numerically highest draw, 2020/12.
  ASSERT_TRUE(mDB::Insert_UP01(2020, 12));
  ASSERT_TRUE(mDB::Insert_UP01(2019, 5));
  auto p = mDB::GetRs_UP01();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Field("UP01_LAST_ANNO").IntegerValue(), 2020);
  EXPECT_EQ(p->Field("UP01_LAST_CONCORSO").IntegerValue(), 12);

  // Changes the newest row in place: 12 becomes 13, the table keeps its four rows, and no row with
  // draw 12 remains.
  ASSERT_TRUE(mDB::Update_UP01(2020, 13));
  p = mDB::GetRs_UP01();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Field("UP01_LAST_CONCORSO").IntegerValue(), 13);
  EXPECT_EQ(Count("UP01_SYNC"), 4);
  EXPECT_EQ(db().SQLSelect("select * from UP01_SYNC where UP01_LAST_CONCORSO = 12")->RecordCount(), 0);
}
