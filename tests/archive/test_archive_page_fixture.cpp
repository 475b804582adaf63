// The archive page on small hand-made archives: what every grid shows, the
// selection with its prize box, the marks and bold numbers, failing queries
// and the anchoring of the controls. The page stands alone here (no main
// window), on an archive of its own made the module's handle.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <set>

#include "ArchiveDetailFixture.h"
#include "DrawStoring.h"
#include "archive/contRiepilogo.h"
#include "archive/contStorico.h"
#include "data/archive/mDB.h"
#include "Controlli.h"

namespace {

using archivetest::Detail;

// Counts the page's AfterRefreshData events.
struct EventCount {
  // The connection has no receiver object, so it lasts as long as the page and holds a plain
  // pointer to this counter. A counter must therefore stay where it was made and must not be
  // copied. It must also outlive the last refresh that can raise the event; in a loop it goes out
  // of scope only after that page's last refresh.
  explicit EventCount(contStorico* page) {
    QObject::connect(page, &contStorico::AfterRefreshData, [this] { ++n; });
  }
  int count() const { return n; }
  int n = 0;
};

// Reads the displayed texts through ColumnCount() and Cell(), which ListGrid and VirtualListGrid
// both have, so expected values are written as the user sees them ("2,750", not 2.75).
template <class Grid>
QStringList Row(const Grid* g, qint64 row) {
  QStringList cells;
  for (int c = 0; c < g->ColumnCount(); ++c) cells << g->Cell(row, c);
  return cells;
}

// One string per row with the cells joined by '|', such as "Max|255", so a whole grid compares in
// one expectation. An empty grid gives an empty list.
template <class Grid>
QStringList Rows(const Grid* g) {
  QStringList out;
  for (qint64 r = 0; r < g->ListCount(); ++r) out << Row(g, r).join(u'|');
  return out;
}

// Does not depend on the rows, so it also works on an empty grid, which is expected to keep its
// headings.
template <class Grid>
QStringList Headings(const Grid* g) {
  QStringList out;
  for (int c = 0; c < g->ColumnCount(); ++c) out << g->Heading(c);
  return out;
}

// The archive page on an archive of its own, made mDB's module handle.
class ArchivePage : public ::testing::Test {
 protected:
  // A fatal failure in here, also one inside OpenArchiveIn(), makes GoogleTest skip the test body,
  // so no test runs on an archive that could not be made.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    OpenArchiveIn(dir);
  }
  // A new, empty archive in the folder given, made the module's handle, and a
  // new page on it.
  void OpenArchiveIn(const QTemporaryDir& folder) {
    // The page goes first because it works on the module's handle, which the next line replaces.
    // This matters when a test calls this again for each of its cases and a page from the previous
    // case is still there.
    page.reset();
    mDB::DB = std::make_unique<DbSQLite>(folder.filePath("archivio.s3db"));
    ASSERT_TRUE(mDB::DB->CreateDatabaseFile());
    // The tables are made before the page, so the new page finds a complete, if empty, archive.
    // The asserts only leave this method: a test that calls it directly needs
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(mDB::CreateArchive(*mDB::DB));
    page = std::make_unique<contStorico>();
  }
  // Same order as in OpenArchiveIn(): the page goes before the archive handle it uses. Clearing
  // the handle keeps one test's archive from reaching the next test.
  void TearDown() override {
    page.reset();
    mDB::DB.reset();
  }

  // Goes through the program's own storing code, so the statistics the page shows come from there
  // and not from the test. The assert ends this helper only; the calling test carries on with the
  // failure recorded.
  void Store(const mDrawStoring::DetailDictionary& d) {
    const mDrawStoring::Result r = mDrawStoring::StoreDraw(d);
    ASSERT_TRUE(r.stored()) << r.message.toStdString();
  }

  // Four draws counted by hand:
  //   A 05/03/2019 n.1   1 16 31 46 61 76  J 50 SS 60  sum 231, distances 15/15/15, 3 even
  //   B 07/03/2019 n.2   2 17 32 47 62 77  J  1 SS  5  sum 237, distances 15/15/15, 3 even
  //   C 09/03/2019 n.3   3  4  5 10 16 88  J 50 SS  7  sum 126, distances 1/72/36, 4 even, 2 consecutive
  //   D 02/01/2020 n.1  40 41 42 43 44 45  J  3 SS 60  sum 255, distances 1/1/1, 3 even, 5 consecutive
  // D has the prizes of the acceptance values; C's prize row is removed.
  void StoreFourDraws() {
    // Stored oldest first. A and B both have one number in each group of 15 and so share a
    // pattern, while C and D have one of their own: that gives the counts 2, 1 and 1 in the
    // pattern grids.
    Store(Detail("2019-03-05", 1, {1, 16, 31, 46, 61, 76}, 50, 60));
    Store(Detail("2019-03-07", 2, {2, 17, 32, 47, 62, 77}, 1, 5));
    Store(Detail("2019-03-09", 3, {3, 4, 5, 10, 16, 88}, 50, 7));
    Store(Detail("2020-01-02", 1, {40, 41, 42, 43, 44, 45}, 3, 60,
                 {{"montepremi", "1234567.5"}, {"jackpot", "98765432.1"}, {"vincitori_2", "7000"},
                  {"quota_2", "25.4"}, {"vincitori_3", "12"}, {"quota_3", "300"}, {"vincitori_4", "1"},
                  {"quota_4", "1500.99"}, {"vincitori_5p", "0"}, {"quota_5p", "0"}}));
    // Leaves C in the archive as a draw without prizes, which the prize box has to show as zeros.
    mDB::DB->SQLExecute("delete from ES02_MONTEPREMI where ES02_ANNO = 2019 and ES02_CONCORSO = 3;");
    ASSERT_FALSE(mDB::DB->Error) << mDB::DB->ErrorMessage.toStdString();
  }

  // Looks the draw up by the record behind each row, not by the displayed text, because the number
  // of a draw starts again every year: n.1 is both A and D. A draw that is not listed gives -1,
  // which SetListIndex() would take as no selection.
  int RowOf(qint64 anno, qint64 concorso) const {
    for (int r = 0; r < guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListCount(); ++r) {
      const RowRecord d = guitest::Controllo<ListGrid>(page, "grdEstrazioni")->RowTag(r);
      if (d.Field("ES01_ANNO").IntegerValue() == anno && d.Field("ES01_CONCORSO").IntegerValue() == concorso)
        return r;
    }
    return -1;
  }

  // Fourteen texts in a fixed order: prize pool, jackpot, then amount and number of winners for 2,
  // 3, 4, 5, 5p and 6. The expected lists in the tests rely on this order.
  QStringList PrizeBox() const {
    const contRiepilogo* b = guitest::Controllo<contRiepilogo>(page, "cntRiep");
    QStringList out;
    for (const QLabel* l : {b->lblInfoMontepremi, b->lblInfoJackpot, b->lblInfoVinc2Imp, b->lblInfoVinc2Num,
                            b->lblInfoVinc3Imp, b->lblInfoVinc3Num, b->lblInfoVinc4Imp, b->lblInfoVinc4Num,
                            b->lblInfoVinc5Imp, b->lblInfoVinc5Num, b->lblInfoVinc5pImp, b->lblInfoVinc5pNum,
                            b->lblInfoVinc6Imp, b->lblInfoVinc6Num})
      out << l->text();
    return out;
  }

  // Declared before the page so that it is destroyed after it: the folder with the archive file is
  // removed last.
  QTemporaryDir dir;
  std::unique_ptr<contStorico> page;
};

TEST_F(ArchivePage, RefreshShowsHandCountedDrawsSummariesAndPatterns) {
  StoreFourDraws();
  EventCount done(page.get());
  page->RefreshData();
  // One refresh raises the event once, however many grids it fills.
  EXPECT_EQ(done.count(), 1);

  const ListGrid* g = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  // After the date, the six numbers, Jolly and SuperStar come six groups of 15, three of 30 and
  // two of 45, then even, odd, consecutive numbers, sum, and the smallest, largest and middle
  // distance. The column numbers used in the painting tests count in this order from 0.
  EXPECT_EQ(Headings(g).join(' '),
            QString::fromUtf8("Data N.1 N.2 N.3 N.4 N.5 N.6 Jolly S.Star 1-15 16-30 31-45 46-60 61-75 76-90 "
                              "1-30 31-60 61-90 1-45 46-90 Par. Dis. ⤅ ∑ ↓ ↑ ↔"));
  EXPECT_EQ(g->ColumnWidths(), "80,30,30,30,30,30,30,35,45,*,*,*,*,*,*,*,*,*,*,*,35,35,40,35,40,40,40");
  // Newest first; draw 1 of 2020 directly followed by the last draw of 2019.
  EXPECT_EQ(Rows(g), QStringList({
                         "02/01/2020|40|41|42|43|44|45|3|60|0|0|6|0|0|0|0|6|0|6|0|3|3|5|255|1|1|1",
                         "09/03/2019|3|4|5|10|16|88|50|7|4|1|0|0|0|1|5|0|1|5|1|4|2|2|126|1|72|36",
                         "07/03/2019|2|17|32|47|62|77|1|5|1|1|1|1|1|1|2|2|2|3|3|3|3|0|237|15|15|15",
                         "05/03/2019|1|16|31|46|61|76|50|60|1|1|1|1|1|1|2|2|2|3|3|3|3|0|231|15|15|15",
                     }));
  // The refresh itself selects the newest draw, which is what fills the prize box without a click.
  EXPECT_EQ(g->ListIndex(), 0);

  // Max and Min. are the extremes of the four sums; Media is (231 + 237 + 126 + 255) / 4 = 212.25,
  // shown without decimals.
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdSomma")), QStringList({"Max|255", "Media|212", "Min.|126"}));
  // Averages per draw: the even numbers are 3, 3, 4 and 3, so 13 / 4 = 3.25, and the odd ones 11 /
  // 4 = 2.75. The two add up to 6.
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdPariDispari")), QStringList({"Dispari|2,750", "Pari|3,250"}));
  // Unlike the sums, all three rows are averages over the draws. Max is (15 + 15 + 72 + 1) / 4 =
  // 25.75, shown as 26, and Min. is (15 + 15 + 1 + 1) / 4 = 8; neither is the largest or smallest
  // distance in the archive.
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdDistanze")), QStringList({"Max|26", "Media|17", "Min.|8"}));
  for (const VirtualListGrid* s : {guitest::Controllo<VirtualListGrid>(page, "grdSomma"), guitest::Controllo<VirtualListGrid>(page, "grdPariDispari"), guitest::Controllo<VirtualListGrid>(page, "grdDistanze")}) {
    EXPECT_EQ(Headings(s), QStringList({"Tipo", "Valore"}));
    EXPECT_EQ(s->ColumnWidths(), "70,*");
  }

  // Patterns: the most frequent first; the two single ones in either order.
  const QStringList p15 = Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"));
  // The size is asserted before p15[0] is read. The last cell of each row is the number of draws
  // with that pattern.
  ASSERT_EQ(p15.size(), 3);
  EXPECT_EQ(p15[0], "1|1|1|1|1|1|2");
  // Compared as a set because C's and D's patterns both occur once, and the test does not depend
  // on how such a tie is ordered.
  EXPECT_EQ(std::set<QString>(p15.begin() + 1, p15.end()),
            std::set<QString>({"4|1|0|0|0|1|1", "0|0|6|0|0|0|1"}));
  const QStringList p30 = Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi30"));
  ASSERT_EQ(p30.size(), 3);
  EXPECT_EQ(p30[0], "2|2|2|2");
  EXPECT_EQ(std::set<QString>(p30.begin() + 1, p30.end()), std::set<QString>({"5|0|1|1", "0|6|0|1"}));
  const QStringList p45 = Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi45"));
  ASSERT_EQ(p45.size(), 3);
  EXPECT_EQ(p45[0], "3|3|2");
  EXPECT_EQ(std::set<QString>(p45.begin() + 1, p45.end()), std::set<QString>({"5|1|1", "6|0|1"}));
  EXPECT_EQ(Headings(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15")), QStringList({"1-15", "16-30", "31-45", "46-60", "61-75", "76-90", "Uscite"}));
  EXPECT_EQ(Headings(guitest::Controllo<VirtualListGrid>(page, "grdGruppi45")), QStringList({"1-45", "46-90", "Uscite"}));

  // Totals over all draws: group 1-15 has 1 + 1 + 4 + 0 = 6. Each of the three total rows adds up
  // to 24, four draws of six numbers, and the wider groups are sums of the narrower ones: 6 + 3 =
  // 9 for 1-30, 9 + 8 = 17 for 1-45.
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot")), QStringList({"6|3|8|2|2|3"}));
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi30Tot")), QStringList({"9|10|5"}));
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi45Tot")), QStringList({"17|7"}));
  EXPECT_EQ(Headings(guitest::Controllo<VirtualListGrid>(page, "grdGruppi30Tot")), QStringList({"1-30", "31-60", "61-90"}));

  // Each of these lists has rows here, so the refresh selects its first one; on an empty list the
  // index is -1 instead.
  for (const VirtualListGrid* x : {guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), guitest::Controllo<VirtualListGrid>(page, "grdFrequenti"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi30"),
                            guitest::Controllo<VirtualListGrid>(page, "grdGruppi45"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi30Tot"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi45Tot"),
                            guitest::Controllo<VirtualListGrid>(page, "grdSomma"), guitest::Controllo<VirtualListGrid>(page, "grdPariDispari"), guitest::Controllo<VirtualListGrid>(page, "grdDistanze")})
    EXPECT_EQ(x->ListIndex(), 0) << x->objectName().toStdString();

  // A second refresh gives the same rows and raises the event again.
  const QStringList before = Rows(g) + Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15")) + Rows(guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"));
  page->RefreshData();
  // Equal rows show that a refresh replaces the contents and does not append to them.
  EXPECT_EQ(Rows(g) + Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15")) + Rows(guitest::Controllo<VirtualListGrid>(page, "grdRitardatari")), before);
  EXPECT_EQ(done.count(), 2);
}

// Most numbers here were drawn once and tie in frequency, so the expected order is not written by
// hand: it is taken from the ranking queries, and the lists and the position methods are checked
// against it.
TEST_F(ArchivePage, ListsFollowTheRankingQueriesAndAnswerPositions) {
  StoreFourDraws();
  page->RefreshData();
  struct Case {
    VirtualListGrid* list;
    std::optional<RecordSet> ranking;
    QString third;
    // Pointer to the page's method that answers a number's position in this list, so one loop can
    // check both lists.
    qint64 (contStorico::*pos)(qint64) const;
  };
  // The rankings are read after the refresh from the same unchanged archive, so list and ranking
  // must agree row by row.
  const Case cases[] = {
      {guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), mDB::GetRs_ST03_Ritardatari(0), "Data", &contStorico::GetPosRitardo},
      {guitest::Controllo<VirtualListGrid>(page, "grdFrequenti"), mDB::GetRs_ST03_Frequenti(0), "Uscite", &contStorico::GetPosFrequenza},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.third.toStdString());
    EXPECT_EQ(Headings(c.list), QStringList({"Pos.", "N.", c.third}));
    EXPECT_EQ(c.list->ColumnWidths(), "40,40,*");
    // Asserted because the lines below dereference the result; a failed query would leave it
    // without a value.
    ASSERT_TRUE(c.ranking.has_value());
    ASSERT_EQ(c.list->ListCount(), c.ranking->RecordCount());
    for (int r = 0; r < c.ranking->RecordCount(); ++r) {
      const qint64 n = c.ranking->Field(r, "ST03_NUMBER").IntegerValue();
      EXPECT_EQ(c.list->Cell(r, 0), QString::number(r + 1) + QString::fromUtf8("°"));
      EXPECT_EQ(c.list->Cell(r, 1), QString::number(n));
      // Positions count from 1 while rows count from 0: the number in row 0 has position 1. That
      // leaves 0 free to mean that the number is not in the list.
      EXPECT_EQ(((*page).*c.pos)(n), r + 1) << n;
    }
    for (qint64 n : {0, 89, 90, 91}) EXPECT_EQ(((*page).*c.pos)(n), 0) << n;  // never drawn or no number
  }
  // The last outputs and the counts as the archive holds them.
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdRitardatari")->Cell(page->GetPosRitardo(88) - 1, 2), "09/03/2019");
  // The position less one is the row. 16 is in A and in C, hence the count 2.
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdFrequenti")->Cell(page->GetPosFrequenza(16) - 1, 2), "2");
  EXPECT_EQ(page->GetPosFrequenza(16), 1);  // the only number drawn twice

  // An empty table of numbers: headings only, nothing selected, no positions.
  mDB::DB->SQLExecute("delete from ST03_NUMBERS;");
  // Each list can be refreshed without the rest of the page. The position methods must follow the
  // emptied lists and not keep the answers of the previous refresh.
  page->RefreshRitardatari();
  page->RefreshFrequenti();
  for (const VirtualListGrid* l : {guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), guitest::Controllo<VirtualListGrid>(page, "grdFrequenti")}) {
    EXPECT_EQ(l->ListCount(), 0);
    EXPECT_EQ(l->ListIndex(), -1);
    EXPECT_EQ(l->Heading(0), "Pos.");
  }
  EXPECT_EQ(page->GetPosRitardo(16), 0);
  EXPECT_EQ(page->GetPosFrequenza(16), 0);
}

TEST_F(ArchivePage, DrawWithoutStatisticsRowShowsZerosAndCountsInNoPattern) {
  StoreFourDraws();
  // Takes away only B's statistics; the draw itself stays in ES01_ESTRAZIONI and must stay in the
  // grid.
  mDB::DB->SQLExecute("delete from ES04_STATS where ES04_ANNO = 2019 and ES04_CONCORSO = 2;");
  page->RefreshData();
  const int b = RowOf(2019, 2);
  // RowOf() gives -1 when the draw has dropped out of the grid, and the lines below need a real
  // row.
  ASSERT_GE(b, 0);
  EXPECT_EQ(Row(guitest::Controllo<ListGrid>(page, "grdEstrazioni"), b).join('|'),
            "07/03/2019|2|17|32|47|62|77|1|5|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
  // The zeros are a matter of display: the record behind the row still holds NULL, so code that
  // reads RowTag() can tell missing statistics from a real 0.
  EXPECT_TRUE(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->RowTag(b).Field("ES04_SOMMA").IsNull());
  const QStringList p15 = Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"));  // B no longer counts: three patterns once each
  EXPECT_EQ(std::set<QString>(p15.begin(), p15.end()),
            std::set<QString>({"1|1|1|1|1|1|1", "4|1|0|0|0|1|1", "0|0|6|0|0|0|1"}));
  // Each total is one less than with all four draws (6|3|8|2|2|3), because B had one number in
  // each group.
  EXPECT_EQ(Rows(guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot")), QStringList({"5|2|7|1|1|2"}));
}

// The summaries of the groups and of even and odd numbers, worked out from the
// draws the page read, are what their queries give; where they cannot stand
// for the queries nothing is worked out and the queries run.
TEST_F(ArchivePage, SummariesFromTheDrawsAreWhatTheirQueriesGive) {
  using S = contStorico::SummariesData;
  // Pointers to the members of SummariesData, each with a name for the failure message, so that
  // one loop can compare the same part of several results.
  const std::pair<std::optional<RecordSet> S::*, const char*> parts[] = {
      {&S::pariDispari, "pariDispari"}, {&S::gruppi15, "gruppi15"},       {&S::gruppi15Tot, "gruppi15Tot"},
      {&S::gruppi30, "gruppi30"},       {&S::gruppi30Tot, "gruppi30Tot"}, {&S::gruppi45, "gruppi45"},
      {&S::gruppi45Tot, "gruppi45Tot"}};
  // Draws 5 to n of 1990 with numbers 1-6 shifted by the draw: patterns tied
  // in count, in the order of their spread.
  auto manyDraws = [](int n) {
    // Counting starts at 5 because four draws are already stored, so n is the total in the
    // archive. i % 85 is at most 84, which keeps the highest number at 90. The group counts come
    // from the draw's number and not from its six numbers: remainders repeat, which gives many
    // draws the same pattern and many patterns close or equal counts.
    return QStringLiteral(
               "with recursive k(i) as (select 5 union all select i + 1 from k where i < %1) "
               "insert into ES01_ESTRAZIONI (ES01_ANNO, ES01_CONCORSO, ES01_DATA, ES01_NUM1, ES01_NUM2, ES01_NUM3, "
               "ES01_NUM4, ES01_NUM5, ES01_NUM6) select 1990, i, '1990-01-01', i % 85 + 1, i % 85 + 2, i % 85 + 3, "
               "i % 85 + 4, i % 85 + 5, i % 85 + 6 from k; "
               "insert into ES04_STATS (ES04_ANNO, ES04_CONCORSO, ES04_01_15, ES04_16_30, ES04_76_90, ES04_01_30, "
               "ES04_31_60, ES04_01_45) select ES01_ANNO, ES01_CONCORSO, ES01_CONCORSO % 7, 6 - ES01_CONCORSO % 7, "
               "ES01_CONCORSO % 3, 6 - ES01_CONCORSO % 5, ES01_CONCORSO % 5, ES01_CONCORSO % 2 * 6 "
               "from ES01_ESTRAZIONI where ES01_ANNO = 1990;")
        .arg(n);
  };
  struct Case {
    const char* name;
    QString change;  // after the four hand-counted draws
    // Whether SummariesFromDraws() is expected to accept the draws. When it is false, the results
    // must come from the queries.
    bool workedOut;
  };
  // Each change but the first and the large ones puts in a value that whole-number counting over
  // the draws could not reproduce. The number of a draw alone is enough for 2 and 3, which occur
  // once, while 1 meets two draws, 2019 and 2020. At 5000 the grid still holds every draw and is
  // refused all the same; 4999 is the largest total accepted.
  const Case cases[] = {
      {"the four draws", QString(), true},
      {"a draw without its statistics row", "delete from ES04_STATS where ES04_CONCORSO = 2;", false},
      {"a group count NULL", "update ES04_STATS set ES04_46_90 = null where ES04_CONCORSO = 3;", false},
      {"a group count a real", "update ES04_STATS set ES04_31_60 = 2.5 where ES04_CONCORSO = 3;", false},
      {"a group count past 255", "update ES04_STATS set ES04_01_45 = 256 where ES04_CONCORSO = 3;", false},
      {"a number a real", "update ES01_ESTRAZIONI set ES01_NUM4 = 46.5 where ES01_CONCORSO = 1;", false},
      {"4999 draws in all", manyDraws(4999), true},
      // The grid holds only the newest 5000: the summaries count every draw.
      {"5000 draws in all", manyDraws(5000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir fresh;
    // A new archive for each case, since the changes would otherwise add up. The macro makes a
    // fatal failure inside the helper stop this test too.
    ASSERT_NO_FATAL_FAILURE(OpenArchiveIn(fresh));
    StoreFourDraws();
    if (!c.change.isEmpty()) {
      mDB::DB->SQLExecute(c.change);
      ASSERT_FALSE(mDB::DB->Error) << mDB::DB->ErrorMessage.toStdString();
    }
    // Static calls that read through the module's handle; the page is never refreshed in this
    // test.
    const std::optional<contStorico::DrawGridData> draws = contStorico::ReadDrawGrid();
    ASSERT_TRUE(draws.has_value());
    S worked;
    // The return value says whether the summaries were worked out, and `worked` receives them.
    EXPECT_EQ(contStorico::SummariesFromDraws(*draws->draws, worked), c.workedOut);
    // Without draws the summaries come from the queries and serve as the reference. The next call
    // is also given the draws and must produce the same result whether it can use them or has to
    // fall back on the queries.
    const S queried = contStorico::ReadSummaries();
    const S read = contStorico::ReadSummaries({}, draws->draws.get());
    for (const auto& [part, name] : parts) {
      if (c.workedOut) {
        archivetest::ExpectSameResult(worked.*part, queried.*part, name);
        // Two empty results would also be equal, so the reference must have rows for the
        // comparison to mean anything.
        EXPECT_GT((queried.*part)->RecordCount(), 0) << name;
      } else {
        // A refusal is all or nothing: no part may be left filled, even one the odd value does not
        // touch.
        EXPECT_FALSE((worked.*part).has_value()) << name;
      }
      archivetest::ExpectSameResult(read.*part, queried.*part, name);
    }
    if (c.workedOut) {
      // With more than two patterns the comparison also covers their order. The four draws alone
      // give three.
      EXPECT_GT(worked.gruppi15->RecordCount(), 2);
    }
  }
}

TEST_F(ArchivePage, EmptyArchiveShowsHeadingsOnlyAndSelectsNothing) {
  EventCount done(page.get());
  // Taken before the refresh, to show afterwards that refreshing an empty archive leaves the box
  // as it was laid out.
  const QStringList designTexts = PrizeBox();
  page->RefreshData();
  // The event is not raised when there are no draws, unlike the refreshes of a filled archive,
  // which raise it once each.
  EXPECT_EQ(done.count(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListCount(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListIndex(), -1);
  EXPECT_EQ(Headings(guitest::Controllo<ListGrid>(page, "grdEstrazioni")).size(), 27);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->Heading(0), "Data");
  for (const VirtualListGrid* x : {guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), guitest::Controllo<VirtualListGrid>(page, "grdFrequenti"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"), guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot"),
                            guitest::Controllo<VirtualListGrid>(page, "grdSomma"), guitest::Controllo<VirtualListGrid>(page, "grdPariDispari"), guitest::Controllo<VirtualListGrid>(page, "grdDistanze")}) {
    EXPECT_EQ(x->ListCount(), 0) << x->objectName().toStdString();
    EXPECT_EQ(x->ListIndex(), -1) << x->objectName().toStdString();
  }
  EXPECT_EQ(designTexts, QStringList({"0,00 €", "0,00 €", "0,00", "0", "0,00", "0", "0,00", "0", "0,00", "0",
                                      "0,00", "0", "0,00", "0"}));
  EXPECT_EQ(PrizeBox(), designTexts);
  EXPECT_EQ(guitest::Controllo<QLabel>(page, "lbl0")->text(), "Ultime 3000 estrazioni");
}

// A query that fails empties its own grid only: the refresh goes on and every
// other grid shows the archive as it is now, not as the previous refresh left it.
TEST_F(ArchivePage, FailingSummaryQueryEmptiesOnlyItsOwnGrid) {
  struct Case {
    const char* breakSql;
    // The grids that must end up without rows. All the others in the list below must show the new
    // draw.
    std::set<QString> emptied;
  };
  // Each pattern grid and its totals read the same group columns, so losing one column empties
  // both. The two ST01_TOTAL_STATS columns feed one grid each.
  const Case cases[] = {
      {"alter table ST01_TOTAL_STATS drop column ST01_SOMMA_MAX;", {"grdSomma"}},
      {"alter table ST01_TOTAL_STATS drop column ST01_DIST_MED;", {"grdDistanze"}},
      {"alter table ES04_STATS drop column ES04_16_30;", {"grdGruppi15", "grdGruppi15Tot"}},
      {"alter table ES04_STATS drop column ES04_61_90;", {"grdGruppi30", "grdGruppi30Tot"}},
      {"alter table ES04_STATS drop column ES04_46_90;", {"grdGruppi45", "grdGruppi45Tot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breakSql);
    QTemporaryDir fresh;
    ASSERT_NO_FATAL_FAILURE(OpenArchiveIn(fresh));
    StoreFourDraws();
    // Fills all grids with the four draws first. Without this, a grid left with old rows after a
    // failure could not be told from one that was emptied.
    page->RefreshData();
    // One more draw, then the break: the grids that still work must show it.
    Store(Detail("2020-01-04", 2, {7, 22, 37, 52, 67, 82}, 9, 9));
    // The break comes after the fifth draw is stored, while the tables still have all the columns
    // the storing may need.
    mDB::DB->SQLExecute(c.breakSql);
    ASSERT_FALSE(mDB::DB->Error) << mDB::DB->ErrorMessage.toStdString();
    EventCount done(page.get());
    page->RefreshData();
    // A failing summary query does not hold back the event, and the draw grid still lists all five
    // draws even when the dropped column belongs to ES04_STATS.
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListCount(), 5);

    // First rows with five draws. The fifth has sum 267, three odd numbers and one number in each
    // group of 15: odd becomes 14 / 5 = 2.8 and the largest distance (103 + 15) / 5 = 23.6, shown
    // as 24. Every row here differs from its four-draw value, so a grid that was not refreshed
    // fails.
    const std::map<QString, QString> fresh5 = {
        {"grdSomma", "Max|267"},          {"grdPariDispari", "Dispari|2,800"}, {"grdDistanze", "Max|24"},
        {"grdGruppi15", "1|1|1|1|1|1|3"}, {"grdGruppi15Tot", "7|4|9|3|3|4"},  {"grdGruppi30", "2|2|2|3"},
        {"grdGruppi30Tot", "11|12|7"},    {"grdGruppi45", "3|3|3"},           {"grdGruppi45Tot", "20|10"}};
    for (const auto& [name, firstRow] : fresh5) {
      const VirtualListGrid* g = page->findChild<VirtualListGrid*>(name);
      ASSERT_NE(g, nullptr) << name.toStdString();
      if (c.emptied.count(name)) {
        EXPECT_EQ(g->ListCount(), 0) << name.toStdString();
        EXPECT_EQ(g->ListIndex(), -1) << name.toStdString();
        // The emptied grid keeps its headings, as it does on an empty archive.
        EXPECT_FALSE(g->Heading(0).isEmpty()) << name.toStdString();
      } else {
        ASSERT_GE(g->ListCount(), 1) << name.toStdString();
        EXPECT_EQ(Row(g, 0).join('|'), firstRow) << name.toStdString();
        EXPECT_EQ(g->ListIndex(), 0) << name.toStdString();
      }
    }
  }
}

TEST_F(ArchivePage, SelectingADrawFillsThePrizeBoxInItalian) {
  StoreFourDraws();
  page->RefreshData();
  // The newest draw is selected by the refresh.
  EXPECT_EQ(PrizeBox(), QStringList({"1.234.567,50 €", "98.765.432,10 €", "25,40", "7.000", "300,00", "12",
                                     "1.500,99", "1", "0,00", "0", "0,00", "0", "0,00", "0"}));
  // A draw without a prize row: zeros.
  guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(RowOf(2019, 3));
  // C has no row in ES02_MONTEPREMI. The zeros must replace D's amounts, which were in the box
  // until now.
  EXPECT_EQ(PrizeBox(), QStringList({"0,00 €", "0,00 €", "0,00", "0", "0,00", "0", "0,00", "0", "0,00", "0",
                                     "0,00", "0", "0,00", "0"}));
  // Back to the newest, then no selection: the box keeps the last texts.
  guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(0);
  // These are D's amounts and not zeros, so a box cleared by the deselection below would be
  // noticed.
  const QStringList shown = PrizeBox();
  guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(-1);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListIndex(), -1);
  EXPECT_EQ(PrizeBox(), shown);
}

// Paints one cell of a grid into an image as the view does; the pixel read is
// away from the text: near the top right corner, inside a mark's outline.
struct CellPicture {
  QImage image;
  QColor Background() const { return image.pixelColor(image.width() - 2, 1); }
  // Middle of the cell near its top, where the outline of a mark crosses.
  bool Marked() const { return image.pixelColor(image.width() / 2, 2) == QColor(0xC0, 0xC0, 0xC0); }
  // Left edge at half height, where the line before a group of columns is drawn.
  bool Divider() const { return image.pixelColor(0, image.height() / 2) == QColor(0xC0, 0xC0, 0xC0); }
};

// Calls PaintCell() directly, so the page need not be shown. The cell is always 30 by 22 whatever
// the column's real width, which keeps the sampled pixels in the same places.
CellPicture Paint(const ListGrid* g, int row, int column) {
  CellPicture p{QImage(30, 22, QImage::Format_RGB32)};
  // Black is none of the colours the tests expect, so a pixel PaintCell() leaves untouched cannot
  // pass for a painted one.
  p.image.fill(Qt::black);
  QPainter painter(&p.image);
  g->PaintCell(painter, QRect(0, 0, 30, 22), row, column);
  return p;
}

TEST_F(ArchivePage, SelectedDrawIsMarkedNumberAgainstNumberJollyAgainstJolly) {
  StoreFourDraws();
  page->RefreshData();
  const ListGrid* g = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  // Newest first, so D is row 0, C row 1, B row 2 and A row 3. Row 4 is the first one without a
  // draw.
  const int a = RowOf(2019, 1), b = RowOf(2019, 2), c = RowOf(2019, 3), d = RowOf(2020, 1);
  struct Case {
    int selected, row, column;
    bool marked;
    const char* why;
  };
  // Columns 1 to 6 are compared with the selected draw's six numbers in any position, column 7
  // only with its Jolly and column 8 only with its SuperStar. With A selected, C's fifth number 16
  // is marked although A has it second; with B selected, A's 1 is not, because B has 1 only as its
  // Jolly.
  const Case cases[] = {
      {a, a, 1, true, "the selected row: every number cell"},
      {a, a, 7, true, "the selected row: Jolly"},
      {a, a, 8, true, "the selected row: SuperStar"},
      {a, c, 5, true, "16 of another draw, in another column"},
      {a, c, 1, false, "3 is not a number of A"},
      {a, c, 7, true, "the same Jolly (50)"},
      {a, d, 8, true, "the same SuperStar (60)"},
      {a, d, 7, false, "Jolly 3 against 50"},
      {a, b, 2, false, "B shares nothing with A"},
      {b, a, 1, false, "1 equals B's Jolly but is one of the six"},
      {b, c, 3, false, "5 equals B's SuperStar but is one of the six"},
      {b, a, 7, false, "Jolly 50 against 1"},
      {-1, a, 1, false, "no draw selected"},
      {a, 4, 1, false, "an empty row below the last"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(k.selected);
    EXPECT_EQ(Paint(g, k.row, k.column).Marked(), k.marked);
  }

  // Backgrounds by column set and row parity, the selected row in its own colour.
  guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(a);  // row 3
  // Three sets of columns have their own colours, sampled here by column 0 (date), 4 (numbers) and
  // 12 (statistics). Even and odd rows alternate, and the selected row's colour takes the place of
  // the stripe.
  EXPECT_EQ(Paint(g, 0, 0).Background(), QColor(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(Paint(g, 1, 0).Background(), QColor(0xDD, 0xDD, 0xDD));
  EXPECT_EQ(Paint(g, a, 0).Background(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(Paint(g, 0, 4).Background(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(Paint(g, 1, 4).Background(), QColor(0xFF, 0xFB, 0xEC));
  EXPECT_EQ(Paint(g, a, 4).Background(), QColor(0x0F, 0x7F, 0xFE));
  EXPECT_EQ(Paint(g, 0, 12).Background(), QColor(0xFE, 0xFE, 0xFE));
  EXPECT_EQ(Paint(g, a, 12).Background(), QColor(0xCC, 0xCC, 0xCC));
  EXPECT_EQ(Paint(g, 5, 12).Background(), QColor(0xED, 0xED, 0xED));  // stripes go on below the rows
  // Dividers before the groups of columns, also on empty rows.
  for (int col = 0; col < 27; ++col) {
    // Column 1 starts the six numbers, 7 is the Jolly, 8 the SuperStar, 9 starts the groups of 15,
    // 15 those of 30, 18 those of 45, 20 even and odd, 22 the consecutive numbers, 23 the sum and
    // 24 the distances.
    const bool divider = std::set<int>{1, 7, 8, 9, 15, 18, 20, 22, 23, 24}.count(col) > 0;
    EXPECT_EQ(Paint(g, 0, col).Divider(), divider) << col;
    EXPECT_EQ(Paint(g, 6, col).Divider(), divider) << col;
  }
}

// The colour and weight a cell's text is painted in.
struct TextLook {
  QColor colour;
  bool bold;
};
// Asks the grid for the text's attributes instead of reading pixels, which would depend on how the
// fonts are drawn.
template <class Grid>
TextLook Text(const Grid* g, qint64 row, int column) {
  const GridText t = g->TextOf(row, column);
  EXPECT_TRUE(t.shown);
  return {t.colour, t.font.bold()};
}

TEST_F(ArchivePage, ListsShowTheSelectedDrawsSixNumbersBold) {
  StoreFourDraws();
  page->RefreshData();
  struct Case {
    qint64 anno, concorso;
    std::set<qint64> six;
  };
  // The two draws share no number, so the second selection must also take the bold away from the
  // first one's six. With B selected, number 1 is its Jolly and is in the lists because A drew it,
  // yet must stay plain.
  const Case cases[] = {{2019, 1, {1, 16, 31, 46, 61, 76}}, {2019, 2, {2, 17, 32, 47, 62, 77}}};
  for (const Case& k : cases) {
    guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(RowOf(k.anno, k.concorso));
    for (const VirtualListGrid* l : {guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), guitest::Controllo<VirtualListGrid>(page, "grdFrequenti")}) {
      for (int r = 0; r < l->ListCount(); ++r) {
        const qint64 n = l->CellNumber(r, 1);
        EXPECT_EQ(Text(l, r, 1).bold, k.six.count(n) > 0) << n;  // the Jolly (50, 1) is never bold
        // Bold belongs to the number's cell, not to the whole row.
        EXPECT_FALSE(Text(l, r, 0).bold);
      }
    }
  }
  guitest::Controllo<ListGrid>(page, "grdEstrazioni")->SetListIndex(-1);
  for (int r = 0; r < guitest::Controllo<VirtualListGrid>(page, "grdRitardatari")->ListCount(); ++r) EXPECT_FALSE(Text(guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), r, 1).bold);

  // Text colours of a list, its own selected row against the others, and of
  // the draw grid: Jolly and SuperStar on and off the selected row.
  guitest::Controllo<VirtualListGrid>(page, "grdFrequenti")->SetListIndex(2);
  const auto* frequenti = guitest::Controllo<VirtualListGrid>(page, "grdFrequenti");
  auto* estrazioni = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  struct Colour {
    // True for a cell of the draw grid, false for one of grdFrequenti.
    bool draws;
    int row, column;
    QColor colour;
  };
  // In grdFrequenti row 2 is the selected one and row 3 stands for the others. In the draw grid
  // those are rows 0 and 1. The list's entries must stay ahead of the draw grid's, since the loop
  // selects a draw at the first of the latter and never clears it.
  const Colour colours[] = {
      {false, 2, 0, QColor(0xCC, 0xCC, 0xCC)}, {false, 2, 1, QColor(0xFF, 0xFF, 0xFF)},
      {false, 2, 2, QColor(0x22, 0x22, 0x22)}, {false, 3, 0, QColor(0x80, 0x80, 0x80)},
      {false, 3, 1, QColor(0x22, 0x22, 0x22)}, {true, 0, 7, QColor(0xFD, 0xC3, 0x00)},
      {true, 0, 8, QColor(0x33, 0x33, 0x33)},  {true, 1, 7, QColor(0xE6, 0x33, 0x38)},
      {true, 1, 8, QColor(0x0F, 0x7F, 0xFE)},  {true, 0, 3, QColor(0xE9, 0xE9, 0xE9)},
  };
  for (const Colour& c : colours) {
    if (c.draws) estrazioni->SetListIndex(0);  // the list's cases first, with no draw selected
    EXPECT_EQ(c.draws ? Text(estrazioni, c.row, c.column).colour : Text(frequenti, c.row, c.column).colour, c.colour)
        << (c.draws ? "grdEstrazioni " : "grdFrequenti ") << c.row << "," << c.column;
  }
}

TEST_F(ArchivePage, ControlsFollowTheirAnchors) {
  struct Case {
    const char* name;
    QRect design;
    // Factors for the growth of the page: new x = x + dx * moveX, new width = width + dx *
    // stretchX, and the same with dy for y and height.
    int moveX, stretchX, moveY, stretchY;  // 1 when the control moves or stretches with the page
  };
  const Case cases[] = {
      {"lbl0", {5, 0, 250, 20}, 0, 0, 0, 0},
      {"grdEstrazioni", {5, 25, 970, 300}, 0, 1, 0, 1},
      {"grdRitardatari", {5, 350, 180, 364}, 0, 0, 1, 0},
      {"lbl3", {195, 330, 180, 20}, 0, 0, 1, 0},
      {"lbl6", {385, 330, 490, 20}, 0, 0, 1, 0},
      {"grdGruppi15", {385, 350, 380, 294}, 0, 1, 1, 0},
      {"grdGruppi30", {775, 350, 200, 294}, 1, 0, 1, 0},
      {"lbl12", {985, 330, 130, 20}, 1, 0, 0, 0},
      {"grdGruppi45", {985, 350, 130, 294}, 1, 0, 0, 1},
      {"grdGruppi15Tot", {385, 667, 380, 47}, 0, 1, 1, 0},
      {"lbl17", {1132, 330, 128, 20}, 1, 0, 0, 0},
      {"grdSomma", {1127, 350, 128, 95}, 1, 0, 0, 1},
      {"grdDistanze", {1127, 560, 128, 84}, 1, 0, 1, 0},
      {"cntRiep", {985, 25, 270, 300}, 1, 0, 0, 0},
      {"cmdAggiornaEstrazioni", {1127, 667, 128, 47}, 1, 0, 1, 0},
  };
  page->show();  // a hidden widget gets its resize events only when shown
  // The size the design rectangles belong to. The first loop checks them here, so a wrong starting
  // layout is not mistaken for a wrong anchor.
  page->resize(1260, 719);
  for (const Case& c : cases) {
    const QWidget* w = page->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), c.design) << c.name;
  }
  // Different amounts, so that a control following the wrong axis shows up.
  const int dx = 140, dy = 60;
  page->resize(1260 + dx, 719 + dy);
  for (const Case& c : cases) {
    const QWidget* w = page->findChild<QWidget*>(c.name);
    // For example grdGruppi30 goes from (775, 350) to (915, 410) and stays 200 by 294, while
    // grdEstrazioni stays at (5, 25) and grows from 970 by 300 to 1110 by 360.
    const QRect want(c.design.x() + dx * c.moveX, c.design.y() + dy * c.moveY, c.design.width() + dx * c.stretchX,
                     c.design.height() + dy * c.stretchY);
    EXPECT_EQ(w->geometry(), want) << c.name;
  }
}

// Needs no archive and no page, hence TEST and not the fixture.
TEST(ArchivePrizeBox, SettersRecolourEveryLabelAndBothRectangles) {
  contRiepilogo box;
  // Defaults are reported but not applied: the layout's own look stays.
  EXPECT_EQ(box.ColorBack(), QColor(0xFF, 0xFB, 0xEC));
  EXPECT_EQ(box.ColorBorder(), QColor(0xFD, 0xC3, 0x00));
  EXPECT_EQ(box.BorderWith(), 1);
  EXPECT_EQ(box.ColorText(), QColor(0xD7, 0xA7, 0x00));
  // The rectangle is still white although ColorBack() reports another colour: the properties take
  // effect when their setters are called.
  EXPECT_EQ(box.rctMontepremi->FillColor, QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(box.lbl[0]->palette().color(QPalette::WindowText), QColor(0x19, 0x19, 0x19));
  EXPECT_EQ(box.size(), QSize(270, 300));
  EXPECT_EQ(box.rctMontepremi->geometry(), QRect(0, 0, 270, 69));
  // The two frames fill the height of 300 with a gap of two pixels: 69, then from 71 for 229.
  EXPECT_EQ(box.rctVicite->geometry(), QRect(0, 71, 270, 229));
  EXPECT_EQ(box.lblInfoJackpot->geometry().top(), 36);
  EXPECT_EQ(box.lblInfoVinc6Num->geometry(), QRect(195, 260, 70, 22));
  EXPECT_EQ(box.lblInfoVinc5pImp->geometry(), QRect(75, 230, 110, 22));

  box.SetColorText(QColor(0x12, 0x34, 0x56));
  box.SetColorBack(QColor(0x01, 0x02, 0x03));
  box.SetColorBorder(QColor(0xAA, 0xBB, 0xCC));
  box.SetBorderWith(3);
  int labels = 0;
  for (const QLabel* l : box.findChildren<QLabel*>()) {
    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56)) << l->objectName().toStdString();
    ++labels;
  }
  // Keeps the loop above from passing on too few labels, and shows that the captions are
  // recoloured along with the fourteen values.
  EXPECT_EQ(labels, 25);
  for (const contRiepilogoRect* r : {box.rctMontepremi, box.rctVicite}) {
    EXPECT_EQ(r->FillColor, QColor(0x01, 0x02, 0x03));
    EXPECT_EQ(r->BorderColorTopLeft, QColor(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(r->BorderColorBottomRight, QColor(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(r->BorderWidth, 3);
  }
  // What the frame looks like: border, then fill.
  QImage img = box.rctVicite->grab().toImage();
  // With a border of 3 on a width of 270, columns 0 to 2 and 267 to 269 are border and column 3 is
  // the first of the fill.
  EXPECT_EQ(img.pixelColor(1, 100), QColor(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(img.pixelColor(268, 100), QColor(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(img.pixelColor(3, 100), QColor(0x01, 0x02, 0x03));
}

}  // namespace
