// Draw readers and writers, per-draw statistics, lookup tables, operators,
// version row and transactions of the archive store.

#include <gtest/gtest.h>

#include "ArchiveHandleFixture.h"
#include "Log.h"

namespace {

// Every slot gets its own value, so a prize written to the wrong column shows up. Slot 0 holds 1
// winner and 0.5, slot 5 holds 6 winners and 50.5, slot 13 holds 14 winners and 130.5.
mDB::Montepremi Prizes(double pool, double jackpot) {
  mDB::Montepremi p;
  p.Montepremio = pool;
  p.Jackpot = jackpot;
  for (size_t i = 0; i < p.NumWin.size(); ++i) {
    p.NumWin[i] = static_cast<qint64>(i) + 1;
    p.Quota[i] = 10.0 * static_cast<double>(i) + 0.5;
  }
  return p;
}

}  // namespace

// ---- creation ---------------------------------------------------------------

TEST_F(ArchiveTest, NewArchiveHasFilledLookupTablesAndVersion) {
  // The sizes are the combinations of 90 numbers: 90 * 89 / 2 = 4005 pairs and 90 * 89 * 88 / 6 =
  // 117480 triples. The eight twins 11, 22 to 88 give 8 singles, 8 * 7 / 2 = 28 pairs and 8 * 7 *
  // 6 / 6 = 56 triples.
  EXPECT_EQ(Count("TB02_STATS_DOPPIE"), 4005);
  EXPECT_EQ(Count("TB03_STATS_TRIPLE"), 117480);
  EXPECT_EQ(Count("TB06_STATS_GEMELLI_1"), 8);
  EXPECT_EQ(Count("TB07_STATS_GEMELLI_2"), 28);
  EXPECT_EQ(Count("TB08_STATS_GEMELLI_3"), 56);
  // Samples from the middle and the ends of the tables. The key text is ascending, joined by
  // hyphens and without leading zeros, and the statistics joins depend on exactly that form.
  for (const char* q : {"select * from TB02_STATS_DOPPIE where TB02_NUMS = '7-45'",
                        "select * from TB02_STATS_DOPPIE where TB02_NUMS = '89-90'",
                        "select * from TB03_STATS_TRIPLE where TB03_NUMS = '1-2-3'",
                        "select * from TB03_STATS_TRIPLE where TB03_NUMS = '88-89-90'",
                        "select * from TB06_STATS_GEMELLI_1 where TB06_NUMS = '11'",
                        "select * from TB07_STATS_GEMELLI_2 where TB07_NUMS = '11-88'",
                        "select * from TB08_STATS_GEMELLI_3 where TB08_NUMS = '11-22-33'"}) {
    auto rs = db().SQLSelect(q);
    ASSERT_TRUE(rs) << q;
    EXPECT_EQ(rs->RecordCount(), 1) << q;
  }
  // Descending or padded forms do not exist, and a value cannot be stored twice.
  EXPECT_EQ(db().SQLSelect("select * from TB02_STATS_DOPPIE where TB02_NUMS in ('45-7', '07-45')")->RecordCount(), 0);
  // The insert is expected to fail on the duplicate key. SQLExecute reports this through the
  // handle's Error flag, which the next line reads before another statement runs.
  db().SQLExecute("insert into TB02_STATS_DOPPIE (TB02_NUMS) values ('7-45')");
  EXPECT_TRUE(db().Error);

  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.48");
  EXPECT_EQ(mDB::SchemaSql().count("CREATE TABLE"), 17);
}

TEST_F(ArchiveTest, ReadersOnAnEmptyArchiveReturnNilWithoutLogLines) {
  // The capture starts before the readers are called. An empty result is a normal outcome and must
  // stay silent; only a failing statement leaves a line, as the bad "order by" in the next test
  // does.
  Log::Capture log;
  EXPECT_FALSE(mDB::GetRs_ESXX(0));
  EXPECT_FALSE(mDB::GetRs_ESXX(1));
  EXPECT_FALSE(mDB::GetRs_ESXX(-1));
  EXPECT_FALSE(mDB::GetRs_ESXX(2019, 1));
  EXPECT_FALSE(mDB::GetRs_ESXX_Anno(2019, true));
  EXPECT_FALSE(mDB::GetRs_ES01(""));
  EXPECT_FALSE(mDB::GetRs_ST01());
  EXPECT_FALSE(mDB::GetRs_ST02(2019));
  EXPECT_FALSE(mDB::GetRs_ST03(7));
  EXPECT_FALSE(mDB::GetRs_ST04(2019, 7));
  EXPECT_FALSE(mDB::GetRs_UP01());
  EXPECT_FALSE(mDB::GetRs_TB01());
  EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join("\n").toStdString();
}

// ---- draw readers -----------------------------------------------------------

TEST_F(ArchiveTest, ReadersOrderNewestFirstAndShowMissingPrizeRowsAsNull) {
  // The draws go in out of order, and the 2018 draw has the highest number. Sorting by draw number
  // before year would put 150 first.
  ASSERT_TRUE(StoreNumbers(2018, 150, {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(StoreNumbers(2019, 10, {10, 20, 30, 40, 50, 60}));
  ASSERT_TRUE(StoreNumbers(2019, 2, {7, 8, 9, 10, 11, 12}));
  // Only the 2018 draw gets a prize row, so the other two show what the reader returns when the
  // joined tables have no match.
  ASSERT_TRUE(mDB::Insert_ES02(2018, 150, QDate(2018, 12, 30), Prizes(1000.5, 2000)));

  auto newest = mDB::GetRs_ESXX(1);
  ASSERT_TRUE(newest);
  ASSERT_EQ(newest->RecordCount(), 1);
  EXPECT_EQ(newest->Field("ES01_ANNO").IntegerValue(), 2019);
  // Compared as text, "2" would come after "10" and draw 2 would be taken for the newest.
  EXPECT_EQ(newest->Field("ES01_CONCORSO").IntegerValue(), 10);  // numeric, not text order
  // No prize, information or statistics row: the columns are there and NULL.
  for (const char* col : {"ES02_MONTEPREMIO", "ES02_QUOTA_5PSS", "ES03_NUMTOTWIN", "ES04_SOMMA"}) {
    // Exists and IsNull are checked separately: a draw without its side rows must keep its
    // columns, so that callers can read them by name, while an inner join would lose the whole
    // draw.
    EXPECT_TRUE(newest->Field(col).Exists()) << col;
    EXPECT_TRUE(newest->Field(col).IsNull()) << col;
  }
  // The row is the four tables side by side, 92 columns in all. The first 11 are the draw table,
  // which GetRs_ES01 returns alone further down.
  EXPECT_EQ(newest->FieldCount(), 11 + 33 + 6 + 42);

  // Zero and negative limits mean no limit, and a limit above the row count returns what there is.
  // The order must be the same in all three cases: 2019/10, 2019/2, 2018/150.
  for (qint64 limit : {0LL, -1LL, 5000LL}) {
    auto all = mDB::GetRs_ESXX(limit);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->RecordCount(), 3);
    EXPECT_EQ(all->Field(0, "ES01_CONCORSO").IntegerValue(), 10);
    EXPECT_EQ(all->Field(1, "ES01_CONCORSO").IntegerValue(), 2);
    EXPECT_EQ(all->Field(2, "ES01_CONCORSO").IntegerValue(), 150);
    EXPECT_DOUBLE_EQ(all->Field(2, "ES02_MONTEPREMIO").DoubleValue(), 1000.5);
    // Slot 13 of the prize arrays: 10 * 13 + 0.5 = 130.5.
    EXPECT_DOUBLE_EQ(all->Field(2, "ES02_QUOTA_5PSS").DoubleValue(), 130.5);
    // Slot 5 of the winner counts, which Prizes fills with 5 + 1.
    EXPECT_EQ(all->Field(2, "ES02_NUMWIN_5P").IntegerValue(), 6);
  }

  auto one = mDB::GetRs_ESXX(2019, 2);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->RecordCount(), 1);
  EXPECT_EQ(one->Field("ES01_NUM6").IntegerValue(), 12);
  EXPECT_FALSE(mDB::GetRs_ESXX(2019, 3));

  // The flag selects descending order, so the first row is draw 2 with false and draw 10 with
  // true.
  auto asc = mDB::GetRs_ESXX_Anno(2019, false);
  auto desc = mDB::GetRs_ESXX_Anno(2019, true);
  ASSERT_TRUE(asc && desc);
  EXPECT_EQ(asc->Field("ES01_CONCORSO").IntegerValue(), 2);
  EXPECT_EQ(desc->Field("ES01_CONCORSO").IntegerValue(), 10);
  EXPECT_EQ(asc->RecordCount(), 2);
  EXPECT_FALSE(mDB::GetRs_ESXX_Anno(2017, true));

  // The argument is SQL text that ends the select, so the caller decides the order. Faulty text is
  // therefore only found when SQLite parses the statement.
  auto es01 = mDB::GetRs_ES01("order by ES01_ANNO desc, ES01_CONCORSO desc");
  ASSERT_TRUE(es01);
  EXPECT_EQ(es01->FieldCount(), 11);
  EXPECT_EQ(es01->Field("ES01_CONCORSO").IntegerValue(), 10);

  // Opened only now, so that the single line expected below can come from nothing but the faulty
  // query.
  Log::Capture log;
  EXPECT_FALSE(mDB::GetRs_ES01("order by nonsense ("));
  // This must be an ASSERT, since the next line reads the first element and would fail on an empty
  // list.
  ASSERT_EQ(log.Lines().size(), 1);
  // The line names the function and then SQLite's result code, where 1 is the generic SQL error.
  EXPECT_TRUE(log.Lines()[0].startsWith("mDB.GetRs_ES01 - 1 - ")) << log.Lines()[0].toStdString();
}

// ---- draws, prizes, information ---------------------------------------------

TEST_F(ArchiveTest, DrawNumbersAreStoredAscendingAndLookupsMatchThem) {
  Log::Capture log;
  // After the date come the six drawn numbers, then two more that go to ES01_NUMJ and ES01_NUMSS.
  // Only the six are sorted; 90 and 5 keep their own columns.
  ASSERT_TRUE(mDB::Insert_ES01(2019, 1, QDate(2019, 1, 3), 45, 3, 88, 12, 7, 61, 90, 5));
  EXPECT_TRUE(log.Contains("INSERT INTO ES01_ESTRAZIONI"));
  auto rs = mDB::GetRs_ES01("");
  ASSERT_TRUE(rs);
  const std::array<qint64, 6> expected = {3, 7, 12, 45, 61, 88};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(rs->Field(QString("ES01_NUM%1").arg(k + 1)).IntegerValue(), expected[k]);
  EXPECT_EQ(rs->Field("ES01_NUMJ").IntegerValue(), 90);
  EXPECT_EQ(rs->Field("ES01_NUMSS").IntegerValue(), 5);
  EXPECT_EQ(rs->Field("ES01_DATA").StringValue(), "2019-01-03");

  // The pair 7-45 is found by the column-order join the statistics queries use.
  auto pairs = db().SQLSelect(
      "select count(*) as N from ES01_ESTRAZIONI join TB02_STATS_DOPPIE "
      "on TB02_NUMS in (ES01_NUM1 || '-' || ES01_NUM2, ES01_NUM1 || '-' || ES01_NUM3, "
      "ES01_NUM1 || '-' || ES01_NUM4, ES01_NUM1 || '-' || ES01_NUM5, ES01_NUM1 || '-' || ES01_NUM6, "
      "ES01_NUM2 || '-' || ES01_NUM3, ES01_NUM2 || '-' || ES01_NUM4, ES01_NUM2 || '-' || ES01_NUM5, "
      "ES01_NUM2 || '-' || ES01_NUM6, ES01_NUM3 || '-' || ES01_NUM4, ES01_NUM3 || '-' || ES01_NUM5, "
      "ES01_NUM3 || '-' || ES01_NUM6, ES01_NUM4 || '-' || ES01_NUM5, ES01_NUM4 || '-' || ES01_NUM6, "
      "ES01_NUM5 || '-' || ES01_NUM6)");
  ASSERT_TRUE(pairs);
  // Six numbers form 6 * 5 / 2 = 15 pairs, and each must find its lookup row. The join glues the
  // columns together in their order, so it relies on ascending storage: with 45 stored before 7 it
  // would look for "45-7", which does not exist.
  EXPECT_EQ(pairs->Field("N").IntegerValue(), 15);

  // No date writes NULL.
  ASSERT_TRUE(mDB::Insert_ES01(2019, 2, std::nullopt, 1, 2, 3, 4, 5, 6, 7, 8));
  EXPECT_TRUE(mDB::GetRs_ESXX(2019, 2)->Field("ES01_DATA").IsNull());
}

TEST_F(ArchiveTest, AStoredDrawIsNeverStoredTwiceAndBadNumbersAreRefused) {
  ASSERT_TRUE(StoreNumbers(2019, 5, {1, 2, 3, 4, 5, 6}));
  // The side tables are filled under the same year and draw, so that the second round of inserts
  // meets an existing key in each of the four tables.
  ASSERT_TRUE(mDB::Insert_ES02(2019, 5, QDate(2019, 1, 6), Prizes(1, 2)));
  ASSERT_TRUE(mDB::Insert_ES03(2019, 5, QDate(2019, 1, 6), 10, 99.5, ""));
  ASSERT_TRUE(mDB::Insert_ES04(2019, 5, QDate(2019, 1, 6), mDB::CalcolaStatistiche({1, 2, 3, 4, 5, 6})));

  // Successful inserts log a line too, so the capture has to start after them for the count of
  // four to mean four refusals.
  Log::Capture log;
  EXPECT_FALSE(StoreNumbers(2019, 5, {10, 20, 30, 40, 50, 60}));
  EXPECT_FALSE(mDB::Insert_ES02(2019, 5, QDate(2019, 1, 6), Prizes(7, 8)));
  EXPECT_FALSE(mDB::Insert_ES03(2019, 5, QDate(2019, 1, 6), 1, 1, ""));
  EXPECT_FALSE(mDB::Insert_ES04(2019, 5, QDate(2019, 1, 6), mDB::CalcolaStatistiche({10, 20, 30, 40, 50, 60})));
  ASSERT_EQ(log.Lines().size(), 4);
  // 19 is SQLite's constraint error. The refusal comes from the tables' unique keys, not from a
  // lookup made beforehand.
  for (const QString& line : log.Lines()) EXPECT_TRUE(line.startsWith("19 - UNIQUE constraint failed")) << line.toStdString();

  // All values must be those of the first round. The sum is 1 + 2 + 3 + 4 + 5 + 6 = 21; an
  // overwrite would show 210.
  auto rs = mDB::GetRs_ESXX(2019, 5);
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->Field("ES01_NUM6").IntegerValue(), 6);
  EXPECT_DOUBLE_EQ(rs->Field("ES02_MONTEPREMIO").DoubleValue(), 1);
  EXPECT_EQ(rs->Field("ES03_NUMTOTWIN").IntegerValue(), 10);
  EXPECT_EQ(rs->Field("ES04_SOMMA").IntegerValue(), 21);
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 1);

  // Repeated, zero and out-of-range numbers never reach the table.
  EXPECT_FALSE(StoreNumbers(2019, 6, {5, 5, 3, 4, 2, 1}));
  // Valid numbers run from 1 to 90, so 0 and 91 are the nearest values outside. Each attempt uses
  // an unused draw number, which rules out the key as the reason for the refusal.
  EXPECT_FALSE(StoreNumbers(2019, 7, {0, 5, 3, 4, 2, 1}));
  EXPECT_FALSE(StoreNumbers(2019, 8, {91, 5, 3, 4, 2, 1}));
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 1);
}

TEST_F(ArchiveTest, UpdatesOfPrizesAndInformationKeepKeyAndDate) {
  ASSERT_TRUE(StoreNumbers(2019, 5, {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(mDB::Insert_ES02(2019, 5, QDate(2019, 1, 6), Prizes(1, 2)));
  ASSERT_TRUE(mDB::Insert_ES03(2019, 5, QDate(2019, 1, 6), 10, 99.5, "it's"));
  // 5000.126 has more decimals than are stored, so that the rounding to 5000.13 can be seen below.
  mDB::Montepremi p = Prizes(5000.126, 7);
  // The stored row has 14 winners in this slot. Clearing it shows that the update writes zeros too
  // and does not treat them as values left out.
  p.NumWin[13] = 0;
  p.Quota[13] = 0;
  Log::Capture log;
  // The date passed differs from the stored one on purpose: the update must leave ES02_DATA at
  // 2019-01-06. The same holds for the information row in the next call.
  ASSERT_TRUE(mDB::Update_ES02(2019, 5, QDate(2000, 1, 1), p));
  ASSERT_TRUE(mDB::Update_ES03(2019, 5, QDate(2000, 1, 1), 77, 1234.567, "O'Neil"));
  // A key without a row changes nothing and succeeds.
  ASSERT_TRUE(mDB::Update_ES02(2030, 1, std::nullopt, p));
  // Success here means that the statement ran, not that a row was changed. A caller that needs to
  // know whether the row exists has to read it.
  ASSERT_TRUE(mDB::Update_ES03(2030, 1, std::nullopt, 1, 1, ""));
  // The exact list is compared: one line for each update, in call order, including the two that
  // matched no row.
  EXPECT_EQ(log.Lines(), QStringList({"UPDATE ES02_MONTEPREMI", "UPDATE ES03_INFO", "UPDATE ES02_MONTEPREMI",
                                      "UPDATE ES03_INFO"}));

  auto rs = mDB::GetRs_ESXX(2019, 5);
  ASSERT_TRUE(rs);
  EXPECT_DOUBLE_EQ(rs->Field("ES02_MONTEPREMIO").DoubleValue(), 5000.13);
  EXPECT_EQ(rs->Field("ES02_DATA").StringValue(), "2019-01-06");
  EXPECT_EQ(rs->Field("ES02_NUMWIN_2").IntegerValue(), 1);
  // Slot 12: 10 * 12 + 0.5 = 120.5. The neighbouring slot 13 was cleared, so an offset of one
  // column would be noticed.
  EXPECT_DOUBLE_EQ(rs->Field("ES02_QUOTA_6SS").DoubleValue(), 120.5);
  EXPECT_EQ(rs->Field("ES02_NUMWIN_5PSS").IntegerValue(), 0);
  EXPECT_EQ(rs->Field("ES03_NUMTOTWIN").IntegerValue(), 77);
  EXPECT_DOUBLE_EQ(rs->Field("ES03_IMPTOTWIN").DoubleValue(), 1234.57);
  EXPECT_EQ(rs->Field("ES03_YOUTUBE").StringValue(), "O'Neil");
  EXPECT_EQ(rs->Field("ES03_DATA").StringValue(), "2019-01-06");
  // The updates for 2030 must not have added a row.
  EXPECT_EQ(Count("ES02_MONTEPREMI"), 1);
}

// ---- per-draw statistics ----------------------------------------------------

TEST(MdbStatistics, PerDrawStatisticsAreTakenOnTheAscendingNumbers) {
  // The counters split 1 to 90 into nine tens, six fifteens, three thirties and two halves, with
  // the upper bound included: 10 belongs to the first ten and 11 to the second. In each group the
  // counts add up to six.
  struct Case {
    std::array<qint64, 6> input;
    std::array<qint64, 6> sorted;
    std::array<qint64, 9> decine;
    std::array<qint64, 6> quindicine;
    std::array<qint64, 3> trentine;
    std::array<qint64, 2> meta;
    qint64 pari, dispari, consecutivi, somma, distMin, distMax, distMed;
  };
  // Consecutivi counts neighbours that differ by one: 10-11, 15-16 and 30-31 make 3. DistMed is
  // the middle between the smallest and largest gap, cut to an integer, not the mean of all gaps:
  // for 3, 7, 12, 45, 61, 88 the gaps are 4, 5, 33, 16 and 27, and (4 + 33) / 2 gives 18, where
  // the mean would be 17.
  const Case cases[] = {
      {{10, 11, 15, 16, 30, 31}, {10, 11, 15, 16, 30, 31}, {1, 3, 1, 1, 0, 0, 0, 0, 0}, {3, 2, 1, 0, 0, 0},
       {5, 1, 0}, {6, 0}, 3, 3, 3, 113, 1, 14, 7},
      {{1, 2, 3, 4, 5, 90}, {1, 2, 3, 4, 5, 90}, {5, 0, 0, 0, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 0, 1}, {5, 0, 1},
       {5, 1}, 3, 3, 4, 105, 1, 85, 43},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {6, 0, 0, 0, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}, {6, 0, 0}, {6, 0},
       3, 3, 5, 21, 1, 1, 1},
      // Given out of order: never a negative distance, neighbours counted sorted.
      {{45, 3, 88, 12, 7, 61}, {3, 7, 12, 45, 61, 88}, {2, 1, 0, 0, 1, 0, 1, 0, 1}, {3, 0, 1, 0, 1, 1}, {3, 1, 2},
       {4, 2}, 2, 4, 0, 216, 4, 33, 18},
      {{90, 80, 70, 60, 50, 40}, {40, 50, 60, 70, 80, 90}, {0, 0, 0, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 2, 1, 2},
       {0, 3, 3}, {1, 5}, 6, 0, 0, 390, 10, 10, 10},
      {{31, 30, 16, 15, 11, 10}, {10, 11, 15, 16, 30, 31}, {1, 3, 1, 1, 0, 0, 0, 0, 0}, {3, 2, 1, 0, 0, 0},
       {5, 1, 0}, {6, 0}, 3, 3, 3, 113, 1, 14, 7},
  };
  for (const Case& c : cases) {
    const mDB::StatisticheEstrazione s = mDB::CalcolaStatistiche(c.input);
    // Adds the input numbers to every failure message in this pass; without it a failure would not
    // tell which case it belongs to.
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(s.Numeri, c.sorted);
    EXPECT_EQ(s.Decine, c.decine);
    EXPECT_EQ(s.Quindicine, c.quindicine);
    EXPECT_EQ(s.Trentine, c.trentine);
    EXPECT_EQ(s.Meta, c.meta);
    EXPECT_EQ(s.Pari, c.pari);
    EXPECT_EQ(s.Dispari, c.dispari);
    EXPECT_EQ(s.Consecutivi, c.consecutivi);
    EXPECT_EQ(s.Somma, c.somma);
    EXPECT_EQ(s.DistMin, c.distMin);
    EXPECT_EQ(s.DistMax, c.distMax);
    EXPECT_EQ(s.DistMed, c.distMed);
    EXPECT_GE(s.DistMin, 0);
  }
}

TEST_F(ArchiveTest, StatisticsRowIsWrittenInColumnOrder) {
  // The draw is given unsorted, and the two position arrays are then filled by hand with 10 to 15
  // and 20 to 25. No value occurs twice among them, so mixing up the arrays or shifting a column
  // changes a result below.
  mDB::StatisticheEstrazione s = mDB::CalcolaStatistiche({45, 3, 88, 12, 7, 61});
  for (size_t k = 0; k < 6; ++k) {
    s.RitPos[k] = 10 + static_cast<qint64>(k);
    s.FreqPos[k] = 20 + static_cast<qint64>(k);
  }
  ASSERT_TRUE(StoreNumbers(2019, 1, {45, 3, 88, 12, 7, 61}));
  // With no date given, ES04_DATA must be NULL rather than an empty string.
  ASSERT_TRUE(mDB::Insert_ES04(2019, 1, std::nullopt, s));
  auto rs = mDB::GetRs_ESXX(2019, 1);
  ASSERT_TRUE(rs);
  EXPECT_TRUE(rs->Field("ES04_DATA").IsNull());
  // Worked from 3, 7, 12, 45, 61, 88: 3 and 7 fall in 1-10, only 88 in 81-90 and 76-90, 61 and 88
  // in 46-90, and 12 and 88 are even.
  EXPECT_EQ(rs->Field("ES04_01_10").IntegerValue(), 2);
  EXPECT_EQ(rs->Field("ES04_81_90").IntegerValue(), 1);
  EXPECT_EQ(rs->Field("ES04_76_90").IntegerValue(), 1);
  EXPECT_EQ(rs->Field("ES04_46_90").IntegerValue(), 2);
  EXPECT_EQ(rs->Field("ES04_PARI").IntegerValue(), 2);
  EXPECT_EQ(rs->Field("ES04_CONSECUTIVI").IntegerValue(), 0);
  EXPECT_EQ(rs->Field("ES04_SOMMA").IntegerValue(), 216);
  EXPECT_EQ(rs->Field("ES04_DIST_MIN").IntegerValue(), 4);
  EXPECT_EQ(rs->Field("ES04_DIST_MAX").IntegerValue(), 33);
  EXPECT_EQ(rs->Field("ES04_DIST_MED").IntegerValue(), 18);
  EXPECT_EQ(rs->Field("ES04_NUM1_RIT_POS").IntegerValue(), 10);
  EXPECT_EQ(rs->Field("ES04_NUM1_FREQ_POS").IntegerValue(), 20);
  EXPECT_EQ(rs->Field("ES04_NUM6_RIT_POS").IntegerValue(), 15);
  EXPECT_EQ(rs->Field("ES04_NUM6_FREQ_POS").IntegerValue(), 25);
}

// ---- operators --------------------------------------------------------------

TEST_F(ArchiveTest, OperatorUpsertKeepsTypingColumnsAndAddsNoRowForABlankPaddedCode) {
  // A shipped row with its own typing settings.
  db().SQLExecute(
      "insert into TB01_GIOCAONLINE (TB01_ID, TB01_CODICE, TB01_URL, TB01_TABAFTERDOUBLENUN_WIN, "
      "TB01_TABAFTERDOUBLENUN_MAC, TB01_TABFORSS_WIN, TB01_TABFORSS_MAC, TB01_TABAFTERSS_WIN, TB01_TABAFTERSS_MAC) "
      "values (5, 'ABC', 'https://old.example', 1, 1, 0, 0, 4, 5)");
  ASSERT_FALSE(db().Error);

  TB01_GIOCAONLINE op;
  // The stored row has ID 5. The upsert finds its row by code, so the ID is an ordinary value that
  // gets replaced by 6.
  op.TB01_ID = 6;
  // The quotes in the address must survive the trip through the SQL text.
  op.TB01_URL = "https://new.example/?a='1'";
  op.TB01_HTMLFOCUS_WIN = true;
  op.TB01_INITIALTABS_MAC = 3;
  op.TB01_DATAMOD = QDateTime(QDate(2023, 5, 1), QTime(8, 30, 0));
  // Blanks and tabs around the code are removed before the row is looked up. Otherwise the second
  // and third pass would each add a row beside "ABC".
  for (const char* code : {"ABC", "  ABC  ", "ABC\t"}) {
    op.TB01_CODICE = code;
    Log::Capture log;
    ASSERT_TRUE(mDB::InsertUpdate_TB01(op)) << code;
    // Unlike the draw inserts, a successful operator upsert writes no log line.
    EXPECT_TRUE(log.Lines().isEmpty());
    EXPECT_EQ(Count("TB01_GIOCAONLINE"), 1) << code;
  }
  auto rs = mDB::GetRs_TB01();
  ASSERT_TRUE(rs);
  const TB01_GIOCAONLINE back = mDB::ReadTB01(*rs);
  EXPECT_EQ(back.TB01_ID, 6);
  EXPECT_EQ(back.TB01_CODICE, "ABC");
  EXPECT_EQ(back.TB01_URL, "https://new.example/?a='1'");
  EXPECT_TRUE(back.TB01_HTMLFOCUS_WIN);
  EXPECT_FALSE(back.TB01_HTMLFOCUS_MAC);
  EXPECT_EQ(back.TB01_INITIALTABS_MAC, 3);
  // TB01_DATAREG was never set in the record, and an unset date must come back as unset, not as
  // some default date.
  EXPECT_FALSE(back.TB01_DATAREG);
  ASSERT_TRUE(back.TB01_DATAMOD);
  EXPECT_EQ(*back.TB01_DATAMOD, QDateTime(QDate(2023, 5, 1), QTime(8, 30, 0)));
  // The six typing columns are the shipped ones.
  EXPECT_TRUE(back.TB01_TABAFTERDOUBLENUN_WIN);
  EXPECT_TRUE(back.TB01_TABAFTERDOUBLENUN_MAC);
  EXPECT_FALSE(back.TB01_TABFORSS_WIN);
  EXPECT_FALSE(back.TB01_TABFORSS_MAC);
  // The record passed in carries its own defaults for these columns, 1 here, as the next test
  // shows. Finding 4 and 5 proves that the update branch leaves them out.
  EXPECT_EQ(back.TB01_TABAFTERSS_WIN, 4);
  EXPECT_EQ(back.TB01_TABAFTERSS_MAC, 5);
}

TEST_F(ArchiveTest, OperatorInsertQuotesTheCodeAndComesBackInIdOrder) {
  // The IDs are given out of order and include 0, so insertion order and ID order differ. The
  // codes cover an inner quote and outer blanks.
  const std::pair<qint64, const char*> ops[] = {{3, "O'NE"}, {1, " X1 "}, {0, "VERSION"}, {2, "Y2"}};
  for (const auto& [id, code] : ops) {
    TB01_GIOCAONLINE op;
    op.TB01_ID = id;
    op.TB01_CODICE = code;
    ASSERT_TRUE(mDB::InsertUpdate_TB01(op)) << code;
  }
  EXPECT_EQ(Count("TB01_GIOCAONLINE"), 4);
  auto rs = mDB::GetRs_TB01();
  ASSERT_TRUE(rs);
  QStringList codes;
  // ReadTB01 takes its values from the row the cursor stands on, so the loop has to move the
  // recordset itself.
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    const TB01_GIOCAONLINE op = mDB::ReadTB01(*rs);
    codes << op.TB01_CODICE;
    // A new row holds the record defaults in the columns the upsert leaves out.
    EXPECT_FALSE(op.TB01_TABAFTERDOUBLENUN_WIN);
    EXPECT_TRUE(op.TB01_TABFORSS_WIN);
    EXPECT_TRUE(op.TB01_TABFORSS_MAC);
    EXPECT_EQ(op.TB01_TABAFTERSS_WIN, 1);
    EXPECT_EQ(op.TB01_TABAFTERSS_MAC, 1);
  }
  // The order is that of IDs 0, 1, 2, 3, and " X1 " comes back trimmed.
  EXPECT_EQ(codes, QStringList({"VERSION", "X1", "Y2", "O'NE"}));
}

// ---- version row ------------------------------------------------------------

TEST_F(ArchiveTest, VersionRowIsReadAndRewrittenTrimmed) {
  // Only the outer blanks are dropped. The next value checks that quotes are escaped and then read
  // back single.
  EXPECT_TRUE(mDB::AggiornaVersioneDatabase("  2.49 "));
  EXPECT_EQ(mDB::GetDatabaseVersion(), "2.49");
  EXPECT_TRUE(mDB::AggiornaVersioneDatabase("x'y'z"));
  EXPECT_EQ(mDB::GetDatabaseVersion(), "x'y'z");

  // Another handle on the same file, as for the reference copy.
  DbSQLite other(dir_.filePath("Quintora.s3db"));
  ASSERT_TRUE(other.Connect());
  // This reader takes its handle as an argument and does not use the shared one. It sees the new
  // text because the writer has already committed it.
  EXPECT_EQ(mDB::GetDatabaseVersionIni(other), "x'y'z");

  // No row 1: nothing stored, still true; readers give "".
  db().SQLExecute("delete from IM01_SETTINGS");
  // The writer only updates row 1 and never creates it; the row count of 0 below confirms that.
  EXPECT_TRUE(mDB::AggiornaVersioneDatabase("2.48"));
  EXPECT_EQ(mDB::GetDatabaseVersion(), "");
  EXPECT_EQ(Count("IM01_SETTINGS"), 0);

  // No table at all: "" without a log line; the writer logs and fails.
  db().SQLExecute("drop table IM01_SETTINGS");
  // Started after the drop, so that only the version functions can add lines.
  Log::Capture log;
  EXPECT_EQ(mDB::GetDatabaseVersion(), "");
  EXPECT_TRUE(log.Lines().isEmpty());
  // The writer differs from the reader on purpose: a version that cannot be stored is reported
  // with its SQLite code and message, while a version that cannot be read is just "".
  EXPECT_FALSE(mDB::AggiornaVersioneDatabase("2.48"));
  ASSERT_EQ(log.Lines().size(), 1);
  EXPECT_EQ(log.Lines()[0], "mDB.AggiornaVersioneDatabase - ErrorCode: 1 - ErrorMessage: no such table: IM01_SETTINGS");
}

// ---- handles and transactions -----------------------------------------------

TEST_F(ArchiveTest, WritesInsideACallersTransactionAreUndoneByItsRollback) {
  {
    // Resolve returns the handle that the writers use by default, so their statements run inside
    // this transaction.
    Transaction tx(mDB::Resolve());
    ASSERT_TRUE(tx.Active());
    ASSERT_TRUE(StoreNumbers(2019, 1, {1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(mDB::Insert_ES02(2019, 1, std::nullopt, Prizes(1, 2)));
    ASSERT_TRUE(mDB::Update_ST01_Totali(mDB::CalcolaStatistiche({1, 2, 3, 4, 5, 6})));
    // The writers' own commits left the caller's transaction open.
    EXPECT_EQ(db().TransactionDepth(), 1);
    // A connection sees its own uncommitted rows. That makes 1 correct here and 0 correct after
    // the rollback.
    EXPECT_EQ(Count("ES01_ESTRAZIONI"), 1);
    tx.Rollback();
  }
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 0);
  EXPECT_EQ(Count("ES02_MONTEPREMI"), 0);
  // Update_ST01_Totali had created its row inside the transaction, so the creation is undone as
  // well, not just the added counts.
  EXPECT_EQ(Count("ST01_TOTAL_STATS"), 0);

  {
    Transaction tx(mDB::Resolve());  // leaving the scope without Commit rolls back too
    ASSERT_TRUE(StoreNumbers(2019, 1, {1, 2, 3, 4, 5, 6}));
  }
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 0);

  {
    Transaction tx(mDB::Resolve());
    ASSERT_TRUE(StoreNumbers(2019, 1, {1, 2, 3, 4, 5, 6}));
    // Not visible to another connection before the caller commits.
    DbSQLite reader(dir_.filePath("Quintora.s3db"));
    ASSERT_TRUE(reader.Connect());
    // The second connection reads the last committed state, 0 rows, although the draw is already
    // written on the first one. After Commit the same query gives 1.
    EXPECT_EQ(reader.SQLSelect("select count(*) as N from ES01_ESTRAZIONI")->Field("N").IntegerValue(), 0);
    EXPECT_TRUE(tx.Commit());
    EXPECT_EQ(reader.SQLSelect("select count(*) as N from ES01_ESTRAZIONI")->Field("N").IntegerValue(), 1);
  }
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 1);
}

TEST_F(ArchiveTest, AFailedWriteInsideATransactionLeavesTheOthersToTheCaller) {
  Transaction outer(mDB::Resolve());
  ASSERT_TRUE(StoreNumbers(2019, 1, {1, 2, 3, 4, 5, 6}));
  {
    Transaction inner(mDB::Resolve());  // a savepoint
    // This row is valid and was accepted. It disappears because inner ends without Commit, not
    // because of the refused insert that follows.
    ASSERT_TRUE(StoreNumbers(2019, 2, {1, 2, 3, 4, 5, 7}));
    // Same year and draw as the row above, so the key refuses it. The failure returns false and
    // must not end either of the open transactions.
    EXPECT_FALSE(StoreNumbers(2019, 2, {1, 2, 3, 4, 5, 8}));
  }  // inner rolled back
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 1);
  // The outer transaction must still be usable after the savepoint has been rolled back, and it
  // commits only draw 1.
  ASSERT_TRUE(outer.Commit());
  EXPECT_EQ(Count("ES01_ESTRAZIONI"), 1);
}

TEST_F(ArchiveTest, FunctionsWorkOnAnExplicitHandle) {
  // A second connection to the same file. Passed as the last argument, it replaces the shared
  // handle for that call.
  DbSQLite worker(dir_.filePath("Quintora.s3db"));
  ASSERT_TRUE(worker.Connect());
  ASSERT_TRUE(mDB::Insert_ES01(2019, 1, std::nullopt, 6, 5, 4, 3, 2, 1, 7, 8, worker));
  // The overload with year and draw takes the handle as a pointer, while the one with a limit
  // below takes it by reference.
  auto rs = mDB::GetRs_ESXX(2019, 1, &worker);
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->Field("ES01_NUM1").IntegerValue(), 1);
  EXPECT_EQ(mDB::GetRs_ESXX(1, worker)->RecordCount(), 1);

  // Without any handle every function fails cleanly with its log line.
  mDB::DB.reset();
  Log::Capture log;
  EXPECT_FALSE(mDB::GetRs_ESXX(0));
  EXPECT_FALSE(mDB::Insert_ST01());
  EXPECT_EQ(mDB::GetDatabaseVersion(), "");
  // Three calls but two lines: one of them fails without logging, as the version reader also does
  // when its table is gone.
  EXPECT_EQ(log.Lines().size(), 2);
  EXPECT_TRUE(log.AnyEndsWith("database not connected"));
}
