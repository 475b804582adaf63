// The compact columns of a system. A block that one window hands another: every
// column reads back exactly as it was given (numbers in their order, its own
// column number, values outside a byte kept whole), at six bytes a column. The
// same type holds the engine's systems, built column by column.

#include <gtest/gtest.h>

#include <vector>

#include "ColumnSupport.h"
#include "data/user/ColonneCompatte.h"

namespace {

using testsupport::Col;

bool Same(const ClsColonna& a, const ClsColonna& b) {
  return a.ID == b.ID && a.Num1 == b.Num1 && a.Num2 == b.Num2 && a.Num3 == b.Num3 && a.Num4 == b.Num4 &&
         a.Num5 == b.Num5 && a.Num6 == b.Num6;
}

TEST(ColonneCompatte, EveryColumnReadsBackAsGiven) {
  const struct {
    const char* caso;
    std::vector<ClsColonna> colonne;
  } casi[] = {
      {"vuoto", {}},
      {"numerate dal posto", {Col(1, {1, 2, 3, 4, 5, 6}), Col(2, {85, 86, 87, 88, 89, 90}), Col(3, {7, 1, 9, 2, 8, 3})}},
      {"numeri con salti", {Col(1, {1, 2, 3, 4, 5, 6}), Col(5, {2, 3, 4, 5, 6, 7}), Col(9, {3, 4, 5, 6, 7, 8})}},
      {"numerazione che non parte da 1", {Col(2, {1, 2, 3, 4, 5, 6}), Col(3, {2, 3, 4, 5, 6, 7})}},
      {"valori fuori da un byte",
       {Col(1, {0, 0, 0, 0, 0, 0}), Col(2, {-1, 2, 3, 4, 5, 6}), Col(3, {1, 2, 3, 4, 5, 256}),
        Col(4, {255, 90, 1, 2, 3, 4}), Col(5, {1, 2, 3, 4, 5, 1000000000000LL})}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.caso);
    const auto block = ColonneCompatte::Condividi(c.colonne);
    ASSERT_EQ(block->Count(), static_cast<qint64>(c.colonne.size()));
    EXPECT_EQ(block->Empty(), c.colonne.empty());
    for (size_t i = 0; i < c.colonne.size(); ++i) {
      EXPECT_TRUE(Same(block->ToClsColonna(static_cast<qint64>(i)), c.colonne[i])) << i;
      EXPECT_EQ(block->Id(static_cast<qint64>(i)), c.colonne[i].ID) << i;
    }
  }
}

// Six bytes a column when the column numbers are the places; the numbers of a
// system with gaps cost eight more; a column with an odd value costs only its
// own copy.
TEST(ColonneCompatte, SixBytesAColumn) {
  std::vector<ClsColonna> colonne;
  for (qint64 i = 1; i <= 100000; ++i) colonne.push_back(Col(i, {1, 2, 3, 4, 5, 1 + i % 90}));
  EXPECT_EQ(ColonneCompatte(colonne).BytesHeld(), 6 * 100000);

  colonne[500].Num3 = 4096;
  const ColonneCompatte strano(colonne);
  EXPECT_LT(strano.BytesHeld(), 6 * 100000 + 200);
  EXPECT_EQ(strano.ToClsColonna(500).Num3, 4096);

  colonne[500].Num3 = 3;
  colonne[99999].ID = 200000;
  EXPECT_EQ(ColonneCompatte(colonne).BytesHeld(), 14 * 100000);
}

// A system large enough to be made by several threads, each on a stretch of
// its own: what one stretch finds (a value outside a byte, a column number
// that is not its place) holds for the whole block.
TEST(ColonneCompatte, ALargeSystemIsMadeWholeAcrossItsStretches) {
  const qint64 n = 2200000;
  std::vector<ClsColonna> colonne;
  colonne.reserve(static_cast<size_t>(n));
  for (qint64 i = 1; i <= n; ++i) colonne.push_back(Col(i, {1 + i % 80, 2 + i % 80, 3 + i % 80, 4, 5, 6}));
  colonne[1500000].Num2 = -7;
  colonne[static_cast<size_t>(n) - 1].ID = n + 10;
  const ColonneCompatte block(colonne);
  ASSERT_EQ(block.Count(), n);
  for (const qint64 i : {qint64{0}, qint64{1048575}, qint64{1048576}, qint64{1500000}, qint64{1600000}, n - 1})
    EXPECT_TRUE(Same(block.ToClsColonna(i), colonne[static_cast<size_t>(i)])) << i;
  EXPECT_EQ(block.ToClsColonna(1500000).Num2, -7);
  EXPECT_EQ(block.Id(n - 1), n + 10);
  EXPECT_EQ(block.Id(n - 2), n - 1);
  EXPECT_LT(block.BytesHeld(), 14 * n + 200);
}

// Two blocks that differ only in a column kept whole apart are different, and
// a cleared block forgets such columns too: reused, it reads its own columns.
TEST(ColonneCompatte, ColumnsKeptApartCountInEqualityAndClear) {
  const std::vector<ClsColonna> a = {Col(1, {1, 2, 3, 4, 5, 6}), Col(2, {1, 2, 3, 4, 5, 300})};
  const std::vector<ClsColonna> b = {Col(1, {1, 2, 3, 4, 5, 6}), Col(2, {1, 2, 3, 4, 5, 44 + 2 * 256})};
  const std::vector<ClsColonna> c = {Col(1, {1, 2, 3, 4, 5, 6}), Col(2, {1, 2, 3, 4, 5, 44})};
  EXPECT_TRUE(ColonneCompatte(a) == ColonneCompatte(a));
  EXPECT_FALSE(ColonneCompatte(a) == ColonneCompatte(b));
  EXPECT_FALSE(ColonneCompatte(b) == ColonneCompatte(c)) << "the low bytes are the same, the columns are not";

  ColonneCompatte riusato(b);
  riusato.Clear();
  EXPECT_TRUE(riusato.Empty());
  riusato.Append({1, 2, 3, 4, 5, 6});
  riusato.Append({1, 2, 3, 4, 5, 44});
  EXPECT_TRUE(Same(riusato.ToClsColonna(1), c[1]));
  EXPECT_TRUE(riusato == ColonneCompatte(c));
}

// A system the engine builds reads back through the same calls as a saved one:
// each column ascending, numbered by its place, or by the numbers it was loaded
// with; columns that are not six numbers of 1..90 are left out.
TEST(ColonneCompatte, BuiltColumnByColumnOrFromSavedColumns) {
  ColonneCompatte fatto;
  fatto.AppendUnsorted({90, 7, 33, 1, 45, 12});
  fatto.Append({2, 3, 4, 5, 6, 7});
  ASSERT_EQ(fatto.Count(), 2);
  EXPECT_TRUE(Same(fatto.ToClsColonna(0), Col(1, {1, 7, 12, 33, 45, 90})));
  EXPECT_TRUE(Same(fatto.ToClsColonna(1), Col(2, {2, 3, 4, 5, 6, 7})));

  qint64 scartate = -1;
  const ColonneCompatte letto = ColonneCompatte::FromClsColonne(
      {Col(3, {6, 5, 4, 3, 2, 1}), Col(4, {1, 1, 2, 3, 4, 5}), Col(8, {1, 2, 3, 4, 5, 91}), Col(9, {10, 20, 30, 40, 50, 60})},
      &scartate);
  EXPECT_EQ(scartate, 2);
  const QList<ClsColonna> back = letto.ToClsColonne();
  ASSERT_EQ(back.size(), 2);
  EXPECT_TRUE(Same(back[0], Col(3, {1, 2, 3, 4, 5, 6})));
  EXPECT_TRUE(Same(back[1], Col(9, {10, 20, 30, 40, 50, 60})));
}

}  // namespace
