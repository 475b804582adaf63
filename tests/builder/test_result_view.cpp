// The result grid of the builder page on its own: the values of each row, the
// form of the grid, its painting (bands, selected row, dividers, marks of the
// current conditions) and a system of millions of columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "GuiTestSupport.h"
#include "IntegralSystem.h"
#include "RidottoModel.h"
#include "RisultatoRighe.h"

namespace {


ColonneCompatte Store(const std::vector<ColonnaCompatta>& columns) {
  ColonneCompatte s;
  for (const ColonnaCompatta& c : columns) s.Append(c);
  return s;
}

// Every combination of six of the numbers 1..n, in order.
constexpr auto Integral = &testsupport::IntegraleIn<ColonneCompatte>;

QStringList RowTexts(const GrigliaRidotto& g, qint64 row) {
  QStringList out;
  for (int c = 0; c < risultato::kColonne; ++c) out << g.Cell(row, c);
  return out;
}

// One cell painted alone, as the grid paints it.
QImage PaintedCell(const GrigliaRidotto& g, qint64 row, int column) {
  const QSize size(g.columnWidth(column), GrigliaRidotto::kAltezzaRiga);
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  g.PaintCell(p, QRect(QPoint(0, 0), size), row, column);
  p.end();
  return img;
}

QColor Px(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

TEST(ResultRows, ValuesOfEachColumn) {
  const struct Case {
    ColonnaCompatta numbers;
    QStringList cells;  // from "N.1" on
  } cases[] = {
      {{3, 4, 5, 6, 7, 8},
       {"3", "4", "5", "6", "7", "8", "33", "3", "3", "0", "1", "1", "6", "0", "0", "0", "0", "0", "6", "0", "0", "6",
        "0"}},
      // Every range boundary.
      {{15, 16, 30, 31, 45, 46},
       {"15", "16", "30", "31", "45", "46", "183", "3", "3", "0", "1", "14", "1", "2", "2", "1", "0", "0", "3", "3",
        "0", "5", "1"}},
      {{11, 22, 33, 44, 55, 88},
       {"11", "22", "33", "44", "55", "88", "253", "3", "3", "6", "11", "33", "1", "1", "2", "1", "0", "1", "2", "3",
        "1", "4", "2"}},
      {{1, 2, 3, 4, 5, 90},
       {"1", "2", "3", "4", "5", "90", "105", "3", "3", "0", "1", "85", "5", "0", "0", "0", "0", "1", "5", "0", "1", "5",
        "1"}},
      {{1, 2, 3, 4, 5, 6},
       {"1", "2", "3", "4", "5", "6", "21", "3", "3", "0", "1", "1", "6", "0", "0", "0", "0", "0", "6", "0", "0", "6",
        "0"}},
      {{85, 86, 87, 88, 89, 90},
       {"85", "86", "87", "88", "89", "90", "525", "3", "3", "1", "1", "1", "0", "0", "0", "0", "0", "6", "0", "0", "6",
        "0", "6"}},
      // Odd numbers only, gaps growing: the smallest and largest are the first and last.
      {{1, 3, 7, 15, 31, 63},
       {"1", "3", "7", "15", "31", "63", "120", "0", "6", "0", "2", "32", "4", "0", "1", "0", "1", "0", "4", "1", "1",
        "5", "1"}},
  };
  std::vector<ColonnaCompatta> all;
  for (const Case& c : cases) all.push_back(c.numbers);
  GrigliaRidotto g;
  g.Modello()->Imposta(Store(all));
  ASSERT_EQ(g.ListCount(), static_cast<qint64>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    QStringList expected = cases[i].cells;
    expected.prepend(QString::number(i + 1) + QChar(0x00B0));
    EXPECT_EQ(RowTexts(g, static_cast<qint64>(i)), expected);
    // The model hands out the same texts to the view.
    for (int c = 0; c < risultato::kColonne; ++c)
      EXPECT_EQ(g.Modello()->index(static_cast<int>(i), c).data().toString(), expected[c]);
  }
  EXPECT_EQ(g.Cell(-1, 1), "");
  EXPECT_EQ(g.Cell(g.ListCount(), 1), "");

  // A loaded column keeps the number it carries.
  ClsColonna c;
  c.ID = 12;
  c.Num1 = 3, c.Num2 = 4, c.Num3 = 5, c.Num4 = 6, c.Num5 = 7, c.Num6 = 8;
  EXPECT_EQ(risultato::Testo(risultato::Valori(c), risultato::kCol), "12\u00b0");
  EXPECT_EQ(risultato::Testo(risultato::Valori(c), risultato::kSomma), "33");
}

TEST(ResultRows, ShowingAgainReplacesTheRows) {
  GrigliaRidotto g;
  const ColonneCompatte s = Integral(8);
  g.Modello()->Imposta(s);
  g.Modello()->Imposta(s);
  EXPECT_EQ(g.ListCount(), 28);
  EXPECT_EQ(g.Modello()->rowCount(), 28);
  g.Modello()->Svuota();
  EXPECT_EQ(g.Modello()->rowCount(), 0);
}

TEST(ResultGrid, FormOfTheGrid) {
  GrigliaRidotto g;
  const QStringList headings = {"Col.",         "N.1",          "N.2",          "N.3",          "N.4",
                                "N.5",          "N.6",          "\u2211",       "Par.",         "Dis.",
                                "\u2161",       "\u2193",       "\u2191",       "1\u00b715",    "16\u00b730",
                                "31\u00b745",   "46\u00b760",   "61\u00b775",   "76\u00b790",   "1\u00b730",
                                "31\u00b760",   "61\u00b790",   "1\u00b745",    "46\u00b790"};
  const int widths[] = {50, 36, 36, 36, 36, 36, 36, 37, 36, 36, 30, 29, 29, 43, 45, 45, 47, 45, 47, 43, 45, 45, 43, 47};
  ASSERT_EQ(g.Modello()->columnCount(), 24);
  int total = 0;
  for (int c = 0; c < 24; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(g.Modello()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headings[c]);
    EXPECT_EQ(g.columnWidth(c), widths[c]);
    total += g.columnWidth(c);
    EXPECT_EQ(risultato::Allineamento(c), c == 0 ? Qt::AlignRight : Qt::AlignHCenter);
  }
  EXPECT_EQ(total, 958);
  EXPECT_EQ(risultato::Larghezze(), "50,36,36,36,36,36,36,37,36,36,30,29,29,43,45,45,47,45,47,43,45,45,43,47");
  EXPECT_EQ(g.rowHeight(), 24);
  EXPECT_EQ(g.font().pixelSize(), 13);
  EXPECT_EQ(g.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

  // Rows are neither edited nor sorted: a click on a heading leaves the order.
  g.Modello()->Imposta(Integral(7));
  EXPECT_FALSE(g.Modello()->flags(g.Modello()->index(0, 1)) & Qt::ItemIsEditable);
  for (int c = 0; c < 24; ++c) EXPECT_TRUE(GrigliaRidotto::SortColumn(c));
  g.resize(320, 344);
  g.show();
  QApplication::processEvents();
  g.horizontalHeader()->sectionPressed(7);
  emit g.horizontalHeader()->sectionClicked(7);
  QApplication::processEvents();
  EXPECT_EQ(RowTexts(g, 0).mid(0, 7), QStringList({"1\u00b0", "1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(g.Cell(6, 0), "7\u00b0");
  EXPECT_EQ(g.ListIndex(), -1);
}

TEST(ResultGrid, BandsSelectedRowAndDividers) {
  GrigliaRidotto g;
  g.Modello()->Imposta(Integral(7));  // 7 rows
  const struct Band {
    int column;
    QColor even, odd, selected;
  } bands[] = {
      {0, QColor(0xEEEEEE), QColor(0xDDDDDD), QColor(0x808080)},
      {3, QColor(0xFFFFFF), QColor(0xFFFBEC), QColor(0x0F7FFE)},
      {9, QColor(0xFEFEFE), QColor(0xEDEDED), QColor(0xCCCCCC)},
      {23, QColor(0xFEFEFE), QColor(0xEDEDED), QColor(0xCCCCCC)},
  };
  // A corner away from the text and the dividers shows the band's colour.
  auto corner = [&](qint64 row, int column) {
    const QImage img = PaintedCell(g, row, column);
    return Px(img, img.width() - 2, 1);
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.column);
    EXPECT_EQ(corner(0, b.column), b.even);
    EXPECT_EQ(corner(1, b.column), b.odd);
    EXPECT_EQ(corner(2, b.column), b.even);
    // The empty rows below the last one go on with the stripes.
    EXPECT_EQ(corner(7, b.column), b.odd);
    EXPECT_EQ(corner(8, b.column), b.even);
  }
  g.SetListIndex(1);
  ASSERT_EQ(g.ListIndex(), 1);
  for (const Band& b : bands) {
    SCOPED_TRACE(b.column);
    EXPECT_EQ(corner(1, b.column), b.selected);
    EXPECT_EQ(corner(0, b.column), b.even);
  }

  // Text colours: column number, numbers, statistics; selected row or not.
  auto pen = [&](qint64 row, int column) {
    const GridText t = g.TextOf(row, column);
    EXPECT_TRUE(t.shown);
    return std::pair{t.colour, t.font.bold()};
  };
  EXPECT_EQ(pen(0, 0).first, QColor(0x808080));
  EXPECT_EQ(pen(1, 0).first, QColor(0xCCCCCC));
  EXPECT_EQ(pen(0, 2).first, QColor(0x222222));
  EXPECT_EQ(pen(1, 2).first, QColor(0xFFFFFF));
  EXPECT_EQ(pen(0, 15).first, QColor(0x222222));
  EXPECT_EQ(pen(1, 15).first, QColor(0x222222));
  EXPECT_FALSE(pen(1, 2).second);

  // Dividers on the left edge of the first column of each group, on every row.
  for (int c = 0; c < 24; ++c) {
    SCOPED_TRACE(c);
    const bool divider = c == 1 || c == 7 || c == 8 || c == 10 || c == 11 || c == 13 || c == 19 || c == 22;
    for (qint64 row : {0, 1, 9}) {
      const QImage img = PaintedCell(g, row, c);
      EXPECT_EQ(Px(img, 0, 12) == QColor(0xC0C0C0), divider) << "row " << row;
    }
  }
}

TEST(ResultGrid, MarksFollowTheConditionsAtEachPaint) {
  GrigliaRidotto g;
  // Column 1: 10 11 20 22 44 51; column 2: 5 12 33 40 66 88.
  g.Modello()->Imposta(Store({{10, 11, 20, 22, 44, 51}, {5, 12, 33, 40, 66, 88}}));
  StatoPitturaRisultato s;
  g.Stato = [&s] { return s; };
  const QColor divider(0xC0C0C0), g1(0x0080FF), g2(0xFF8040), g3(0x00FF80);
  const int H = GrigliaRidotto::kAltezzaRiga;

  auto twin = [&](qint64 row, int column) { return Px(PaintedCell(g, row, column), 7, 5) == divider; };
  auto bar = [&](qint64 row, int column, int x) { return Px(PaintedCell(g, row, column), x, H - 4); };
  auto framed = [&](qint64 row, int column) { return Px(PaintedCell(g, row, column), 6, H / 2) == divider; };

  // Twins: only the twin numbers, only while the condition is on.
  EXPECT_FALSE(twin(0, 4));
  s.bGemelli = true;
  EXPECT_TRUE(twin(0, 2));   // 11
  EXPECT_TRUE(twin(0, 4));   // 22
  EXPECT_TRUE(twin(0, 5));   // 44
  EXPECT_FALSE(twin(0, 6));  // 51
  EXPECT_FALSE(twin(0, 1));  // 10
  EXPECT_TRUE(twin(1, 6));   // 88
  EXPECT_FALSE(twin(2, 2)) << "no marks below the last row";
  s.bGemelli = false;
  EXPECT_FALSE(twin(0, 4));

  // Groups: 12 in groups 1 and 3, 40 in groups 1 and 2 (group 2 drawn over group 1 at x 14).
  s.GrpNums = {QList<qint64>{12, 40}, QList<qint64>{40}, QList<qint64>{12}};
  EXPECT_EQ(bar(1, 2, 10), QColor(0xFFFBEC)) << "boxes unticked: no bars";
  s.bGrpNum = {true, true, true};
  EXPECT_EQ(bar(1, 2, 7), g1);
  EXPECT_EQ(bar(1, 2, 14), g1);
  EXPECT_EQ(bar(1, 2, 18), QColor(0xFFFBEC));
  EXPECT_EQ(bar(1, 2, 22), g3);
  EXPECT_EQ(bar(1, 2, 28), g3);
  EXPECT_EQ(bar(1, 2, 29), QColor(0xFFFBEC));
  EXPECT_EQ(bar(1, 4, 13), g1);
  EXPECT_EQ(bar(1, 4, 14), g2);
  EXPECT_EQ(bar(1, 4, 21), g2);
  EXPECT_EQ(Px(PaintedCell(g, 1, 2), 10, H - 3), g1) << "two pixels high";
  EXPECT_EQ(Px(PaintedCell(g, 1, 2), 10, H - 5), QColor(0xFFFBEC));
  s.bGrpNum[0] = false;
  EXPECT_EQ(bar(1, 2, 10), QColor(0xFFFBEC));
  EXPECT_EQ(bar(1, 2, 22), g3);

  // Fixed numbers: the frame moves with the field and goes with the box.
  s.bUsaFissa = {true, false};
  s.Fissa = {10, 20};
  EXPECT_TRUE(framed(0, 1));
  EXPECT_FALSE(framed(0, 3));
  s.Fissa[0] = 20;
  EXPECT_FALSE(framed(0, 1));
  EXPECT_TRUE(framed(0, 3));
  s.bUsaFissa = {false, true};
  EXPECT_TRUE(framed(0, 3)) << "the second fixed number frames the same way";
  s.bUsaFissa = {false, false};
  EXPECT_FALSE(framed(0, 3));
  // A fixed number that is also a twin gets both marks.
  s.bGemelli = true;
  s.bUsaFissa = {true, false};
  s.Fissa[0] = 22;
  EXPECT_TRUE(framed(0, 4));
  EXPECT_TRUE(twin(0, 4));
  // Marks stay off the column number and the statistics.
  EXPECT_FALSE(framed(0, 0));
  EXPECT_FALSE(framed(0, 10));
}

TEST(ResultGrid, NumberThatReadsZeroIsBoldRed) {
  GrigliaRidotto g;
  g.Modello()->Imposta(Store({{0, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}}));
  for (qint64 row : {0, 1}) {
    g.SetListIndex(static_cast<int>(row));
    EXPECT_EQ(g.TextOf(0, 1).colour, QColor(0xFB0106)) << "selected row " << row;
    EXPECT_TRUE(g.TextOf(0, 1).font.bold());
    EXPECT_FALSE(g.TextOf(0, 2).font.bold());
  }
}

TEST(ResultGrid, MillionsOfColumnsOpenAtOnce) {
  GrigliaRidotto g;
  ColonneCompatte big = Integral(40);
  ASSERT_EQ(big.Count(), 3'838'380);
  const qint64 bytes = big.BytesHeld();
  g.Modello()->Imposta(std::move(big));
  EXPECT_EQ(g.Modello()->rowCount(), 3'838'380);
  // The grid keeps six bytes a column and nothing per cell.
  EXPECT_LE(g.Modello()->Colonne().BytesHeld(), bytes);
  g.resize(320, 344);
  g.show();
  g.scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(g.verticalScrollBar()->value(), g.verticalScrollBar()->maximum());
  EXPECT_EQ(RowTexts(g, 3'838'379).mid(0, 8),
            QStringList({"3838380\u00b0", "35", "36", "37", "38", "39", "40", "225"}));
  const QImage shot = g.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(320, 344));
}

// Column numbers of any size and every heading are drawn whole in their
// cells at the design widths: what does not fit is drawn smaller, never cut.
TEST(ResultGrid, EveryColumnNumberAndHeadingIsWhole) {
  GrigliaRidotto g;
  QList<ClsColonna> colonne;
  for (qint64 id : {qint64(7), qint64(100'000), qint64(3'838'380), qint64(15'890'700)}) {
    ClsColonna c;
    c.ID = id;
    c.Num1 = 1, c.Num2 = 2, c.Num3 = 3, c.Num4 = 4, c.Num5 = 5, c.Num6 = 6;
    colonne << c;
  }
  g.Modello()->Imposta(ColonneCompatte::FromClsColonne(colonne));
  g.resize(320, 344);
  g.show();
  QApplication::processEvents();
  auto cella = [&g](int r, int larghezza) {
    QImage img(QSize(larghezza, GrigliaRidotto::kAltezzaRiga), QImage::Format_RGB32);
    QPainter p(&img);
    g.PaintCell(p, img.rect(), r, 0);
    return img;
  };
  for (int r = 0; r < colonne.size(); ++r) {
    SCOPED_TRACE(g.Cell(r, 0).toStdString());
    EXPECT_EQ(g.Cell(r, 0), QString::number(colonne[r].ID) + "\u00b0");
    ASSERT_EQ(g.columnWidth(0), 50);
    // The cell as wide as the grid shows it, and one wide enough for any text:
    // the narrow one holds the same text, at most smaller, never cut.
    const QImage stretta = cella(r, 50), larga = cella(r, 500);
    const QRect ink = guitest::Inchiostro(stretta, stretta.rect());
    const QRect intero = guitest::Inchiostro(larga, larga.rect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 2);
    EXPECT_LE(ink.right(), 50 - 3);
    EXPECT_GE(ink.height(), 6) << "still readable";
    // Whole at the grid's size, the number is drawn at that size; wider than
    // the cell, it is drawn smaller (a cut one would keep its height).
    if (intero.width() <= 50 - 4)
      EXPECT_EQ(ink.height(), intero.height());
    else
      EXPECT_LT(ink.height(), intero.height());
  }
  // The headings, on the grid as it is painted.
  const QImage header = g.horizontalHeader()->grab().toImage();
  for (int c = 0; c < risultato::kColonne; ++c) {
    SCOPED_TRACE(risultato::Intestazione(c).toStdString());
    const int x = g.horizontalHeader()->sectionViewportPosition(c);
    if (x + g.columnWidth(c) > header.width()) break;  // scrolled out of the 320 points
    const QRect area(x + 2, 2, g.columnWidth(c) - 4, header.height() - 4);
    const QRect ink = guitest::Inchiostro(header, area);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.left(), area.left());
    EXPECT_LT(ink.right(), area.right());
  }
}

TEST(ResultGrid, PictureWithMarks) {
  // A system of 10 numbers with the marks of twins, two groups and a fixed number.
  const ColonnaCompatta nums[] = {{3, 11, 22, 40, 57, 71}, {3, 11, 25, 44, 57, 88}, {5, 11, 22, 40, 66, 71},
                          {3, 17, 25, 44, 66, 88}, {5, 17, 22, 40, 57, 88}, {3, 11, 25, 40, 66, 71},
                          {5, 17, 25, 44, 57, 71}, {3, 22, 40, 44, 66, 88}, {11, 17, 25, 40, 57, 66},
                          {5, 11, 22, 44, 71, 88}, {3, 5, 17, 22, 57, 66}, {11, 25, 40, 44, 71, 88},
                          {3, 5, 11, 40, 44, 71}, {17, 22, 25, 57, 66, 88}};
  GrigliaRidotto g;
  g.Modello()->Imposta(Store(std::vector<ColonnaCompatta>(std::begin(nums), std::end(nums))));
  StatoPitturaRisultato s;
  s.bGemelli = true;
  s.bGrpNum = {true, false, true};
  s.GrpNums = {QList<qint64>{3, 17, 40}, QList<qint64>{}, QList<qint64>{40, 71}};
  s.bUsaFissa = {true, false};
  s.Fissa = {57, 0};
  g.Stato = [s] { return s; };
  g.SetListIndex(2);
  g.resize(320, 344);
  g.show();
  QApplication::processEvents();
  guitest::SaveArtifact(&g, "builder", "result_grid_marks.png");
  g.resize(975, 420);
  QApplication::processEvents();
  const QImage wide = guitest::SaveArtifact(&g, "builder", "result_grid_marks_wide.png");
  EXPECT_FALSE(wide.isNull());
}

}  // namespace
