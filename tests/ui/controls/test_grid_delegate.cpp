// The list grids' cells as their shared delegate paints them from the looks
// of their columns and the data of their model: stripes of even and odd rows,
// the selected row, dividers, marks, and the text of each kind of column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QHelpEvent>

#include "ControlPaint.h"
#include "GridDelegate.h"
#include "GridPalette.h"
#include "ListGrid.h"

namespace {

QColor Px(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

void Keep(const QImage& img, const QString& name) {
  const QString dir = QStringLiteral(QUINTORA_CONTROLS_ARTIFACTS);
  QDir().mkpath(dir);
  ASSERT_TRUE(img.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

const QColor kGreen(0x4E, 0x9F, 0x43);

// A grid of three columns (position, number, statistic) under the program's
// palette: dividers left of the numbers and right of the statistics, a line
// above every fifth row; a number marked 1 is ringed, one marked 2 sits in a
// green pill, a mark 7 has no look.
struct SmallGrid {
  GridPalette palette;
  ListGrid grid{3};
  static constexpr int kRow = 20;

  SmallGrid() {
    grid.resize(220, 2 + 12 * kRow + kRow);
    grid.SetRowHeight(kRow);
    grid.SetColumnWidths(QStringLiteral("40,60,*"));
    grid.SetGridFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, false, false));
    grid.SetColumn(0, GridColumn::Sched(palette));
    grid.SetColumn(1, GridColumn::Row(palette)
                          .SetLines(true)
                          .SetMark(1, GridMark::Ring(QMargins(2, 2, 2, 2), 4, &palette.ColorCellDivider))
                          .SetMark(2, GridMark::Pill(QMargins(1, 1, 1, 1), 4, kGreen, kGreen.darker())));
    grid.SetColumn(2, GridColumn::Ris(palette).SetLines(false, true));
    grid.Delegate()->SetRowGroup(5);
    for (int r = 0; r < 7; ++r) grid.AddRow({QString::number(r + 1) + QStringLiteral("°"), QString::number(10 + r), "3"});
    grid.SetMarks([](int row, int column) {
      if (column != 1) return 0;
      return row == 1 ? 1 : row == 5 ? 2 : row == 4 ? 7 : 0;
    });
    grid.SetListIndex(2);
    grid.show();
    QApplication::processEvents();
  }
};

TEST(GridDelegate, StripesSelectionDividersAndMarks) {
  SmallGrid s;
  ListGrid& g = s.grid;
  const QImage view = g.viewport()->grab().toImage();
  Keep(view, QStringLiteral("GridDelegate.png"));
  const int w1 = g.columnWidth(1), w2 = g.columnWidth(2);
  ASSERT_EQ(w1, 60);

  // A point of a cell, in the cell's own coordinates; rows 7 and up are the
  // empty rows below the list.
  struct Case {
    int row, column, x, y;
    QColor colour;
    const char* why;
  };
  const QColor even(0xFF, 0xFF, 0xFF), odd(0xFF, 0xFB, 0xEC), line(0xC0, 0xC0, 0xC0);
  const Case cases[] = {
      {0, 0, 36, 2, QColor(0xEE, 0xEE, 0xEE), "row 0 takes the even colour"},
      {1, 0, 36, 2, QColor(0xDD, 0xDD, 0xDD), "row 1 the odd one"},
      {3, 2, w2 - 3, 2, QColor(0xED, 0xED, 0xED), "statistics: odd row"},
      {2, 0, 36, 2, QColor(0x80, 0x80, 0x80), "selected row, position set"},
      {2, 1, 56, 2, QColor(0x0F, 0x7F, 0xFE), "selected row, number set"},
      {2, 2, w2 - 3, 2, QColor(0xCC, 0xCC, 0xCC), "selected row, statistic set"},
      {0, 1, 0, 10, line, "divider left of the numbers"},
      {0, 0, 0, 10, QColor(0xEE, 0xEE, 0xEE), "no divider left of the positions"},
      {0, 2, w2 - 1, 10, line, "divider right of the statistics"},
      {0, 2, 0, 10, QColor(0xFE, 0xFE, 0xFE), "no divider left of the statistics"},
      {5, 0, 20, 0, line, "line above row 5"},
      {4, 0, 20, 0, QColor(0xEE, 0xEE, 0xEE), "no line above row 4"},
      {0, 0, 20, 0, QColor(0xEE, 0xEE, 0xEE), "no line above row 0"},
      {1, 1, w1 / 2, 2, line, "mark 1: the ring's top"},
      {1, 1, w1 / 2, 0, odd, "mark 1: the ring inside the cell"},
      {0, 1, w1 / 2, 2, even, "unmarked"},
      {4, 1, w1 / 2, 2, even, "a mark without a look shows as none"},
      {5, 1, 3, 10, kGreen, "mark 2: the pill's inside"},
      {7, 0, 36, 2, QColor(0xDD, 0xDD, 0xDD), "empty row 7 goes on with the stripes"},
      {8, 1, 56, 2, even, "empty row 8, even"},
      {9, 1, 0, 10, line, "dividers go on below the list"},
      {10, 1, 20, 0, line, "so do the lines above every fifth row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const QRect cell(g.columnViewportPosition(c.column), c.row * SmallGrid::kRow, g.columnWidth(c.column),
                     SmallGrid::kRow);
    // As the view painted it, and as one cell painted alone.
    EXPECT_EQ(Px(view, cell.x() + c.x, cell.y() + c.y), c.colour);
    QImage alone(cell.size(), QImage::Format_RGB32);
    alone.fill(Qt::black);
    QPainter p(&alone);
    g.PaintCell(p, alone.rect(), c.row, c.column);
    p.end();
    EXPECT_EQ(Px(alone, c.x, c.y), c.colour);
  }

  // Another row selected: the old one takes its stripes back.
  g.SetListIndex(3);
  const QImage again = g.viewport()->grab().toImage();
  EXPECT_EQ(Px(again, 56 + 40, 2 * SmallGrid::kRow + 2), even);
  EXPECT_EQ(Px(again, 56 + 40, 3 * SmallGrid::kRow + 2), QColor(0x0F, 0x7F, 0xFE));
  // The palette is read at every paint.
  s.palette.ColorRowBackSel = kGreen;
  EXPECT_EQ(Px(g.viewport()->grab().toImage(), 56 + 40, 3 * SmallGrid::kRow + 2), kGreen);
}

// The selected row's block of rows shows as selected (a slip of five columns).
TEST(GridDelegate, SelectedBlockOfRows) {
  SmallGrid s;
  s.grid.SetSelectedBlock(5);
  s.grid.SetListIndex(6);
  for (int row = 0; row < 12; ++row) {
    SCOPED_TRACE(row);
    QImage cell(40, SmallGrid::kRow, QImage::Format_RGB32);
    QPainter p(&cell);
    s.grid.PaintCell(p, cell.rect(), row, 0);
    p.end();
    const bool selected = row >= 5 && row <= 9;
    EXPECT_EQ(Px(cell, 36, 2) == QColor(0x80, 0x80, 0x80), selected);
  }
}

// The text of a cell by its column's kind, selection and mark, from the
// delegate alone.
TEST(GridDelegate, TextByKindSelectionAndMark) {
  GridPalette pal;
  GridDelegate d;
  d.SetColumn(0, GridColumn::Row(pal));                                  // figure
  d.SetColumn(1, GridColumn::Row(pal).SetKind(GridColumn::Kind::Name));  // name
  d.SetColumn(2, GridColumn::Row(pal).SetKind(GridColumn::Kind::Message));
  d.SetColumn(3, GridColumn::Row(pal).SetMark(1, GridMark::Text(QColor(0xE6, 0x33, 0x38), true)));
  d.SetColumn(4, GridColumn::Row(pal).SetNoText());
  d.SetColumn(5, GridColumn::Ris(pal).SetBold().SetPixelSize(10));
  const QFont font = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false);
  const QString longText = QStringLiteral("Sistema di prova con un nome molto più lungo della sua colonna");

  struct Case {
    int column;
    QString text;
    bool selected, active, listed;
    int mark;
    // Expected: shown, pixel size, bold, colour, cut, wrapped.
    bool shown;
    int pixel;
    bool bold;
    QColor colour;
    bool cut, wrapped;
    const char* why;
  };
  const QColor text(0x22, 0x22, 0x22), sel(0xFF, 0xFF, 0xFF), red(0xE6, 0x33, 0x38);
  const Case cases[] = {
      {0, "12", false, true, true, 0, true, 14, false, text, false, false, "a figure that fits"},
      {0, longText, false, true, true, 0, true, 6, false, text, false, false, "a long figure: smaller, whole"},
      {1, "Breve", false, true, true, 0, true, 14, false, text, false, false, "a name that fits"},
      {1, longText, false, true, true, 0, true, 14, false, text, true, false, "a long name: cut, same size"},
      {2, longText, false, true, true, 0, true, 14, false, text, false, true, "a long message wraps"},
      {0, "12", true, true, true, 0, true, 14, false, sel, false, false, "selected row"},
      {3, "12", false, true, true, 1, true, 14, true, red, false, false, "marked"},
      {3, "12", true, true, true, 1, true, 14, true, red, false, false, "marked on the selected row"},
      {3, "12", false, true, true, 5, true, 14, false, text, false, false, "a mark without a look"},
      {4, "12", false, true, true, 0, false, 14, false, text, false, false, "a column without text"},
      {0, "12", false, true, false, 0, false, 14, false, text, false, false, "an empty row below the list"},
      {5, "12", false, true, true, 0, true, 10, true, text, false, false, "its own size and weight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    GridCell cell;
    cell.column = c.column;
    cell.text = c.text;
    cell.selected = c.selected;
    cell.active = c.active;
    cell.listed = c.listed;
    cell.mark = c.mark;
    cell.font = font;
    const GridText t = d.TextOf(cell, 120);
    EXPECT_EQ(t.shown, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(t.font.pixelSize(), c.pixel);
    EXPECT_EQ(t.font.bold(), c.bold);
    EXPECT_EQ(t.colour, c.colour);
    EXPECT_EQ(t.cut, c.cut);
    EXPECT_EQ(t.wrapped, c.wrapped);
    if (c.cut) {
      EXPECT_TRUE(t.text.endsWith(QStringLiteral("...")));
      EXPECT_TRUE(c.text.startsWith(t.text.chopped(3)));
      EXPECT_LE(ctlpaint::TextWidth(t.font, t.text), 120 - 4);
    } else {
      EXPECT_EQ(t.text, c.text);
    }
  }

  // The selected row's text only while the window is active, where asked.
  GridCell cell;
  cell.listed = cell.selected = true;
  cell.active = false;
  cell.text = "12";
  cell.font = font;
  EXPECT_EQ(d.TextOf(cell, 120).colour, sel);
  d.SetSelectedTextWhileActive(true);
  EXPECT_EQ(d.TextOf(cell, 120).colour, text);
  cell.active = true;
  EXPECT_EQ(d.TextOf(cell, 120).colour, sel);
}

TEST(GridDelegate, NamesCutShortWithThreeDots) {
  const QFont font = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false);
  const struct {
    const char* text;
    double width;
  } cases[] = {{"Ambo secco", 300}, {"Ambo secco sui ritardatari di fine anno", 120}, {"Ambo   secco sui", 80},
               {"Ritardatari", 10}, {"", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    const QString cut = ctlpaint::CutShort(font, text, c.width);
    if (ctlpaint::TextWidth(font, text) <= c.width) {
      EXPECT_EQ(cut, text);
      continue;
    }
    ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
    const QString head = cut.chopped(3);
    EXPECT_TRUE(text.startsWith(head));
    EXPECT_FALSE(head.endsWith(QLatin1Char(' '))) << "no blank before the dots";
    if (!head.isEmpty()) {
      EXPECT_LE(ctlpaint::TextWidth(font, cut), c.width);
      // One more character would not fit.
      const QString longer = text.left(head.size() + 1).trimmed() + QStringLiteral("...");
      if (longer != cut) {
        EXPECT_GT(ctlpaint::TextWidth(font, longer), c.width);
      }
    }
  }
}

// On a plain table view (a log list) the delegate takes the selection from
// the view, and a name cut short shows its whole text as a tooltip only.
TEST(GridDelegate, PlainViewSelectionAndTooltip) {
  GridPalette pal;
  QStandardItemModel model(3, 2);
  for (int r = 0; r < 3; ++r) {
    model.setItem(r, 0, new QStandardItem(QStringLiteral("12:00")));
    auto* name = new QStandardItem(r == 1 ? QStringLiteral("Un nome di sistema lunghissimo che non entra mai") : "Breve");
    name->setToolTip(name->text());
    model.setItem(r, 1, name);
  }
  QTableView view;
  auto* d = new GridDelegate(&view);
  d->SetColumn(0, GridColumn::Sched(pal).SetLines(true));
  d->SetColumn(1, GridColumn::Row(pal).SetKind(GridColumn::Kind::Name));
  view.setItemDelegate(d);
  view.setModel(&model);
  view.setShowGrid(false);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setColumnWidth(0, 60);
  view.setColumnWidth(1, 100);
  view.resize(220, 140);
  view.show();
  view.selectRow(2);
  QApplication::processEvents();
  const QImage img = view.viewport()->grab().toImage();
  const int h = view.rowHeight(0);
  EXPECT_EQ(Px(img, 58, 2), QColor(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(Px(img, 58, h + 2), QColor(0xDD, 0xDD, 0xDD));
  EXPECT_EQ(Px(img, 58, 2 * h + 2), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(Px(img, 158, 2 * h + 2), QColor(0x0F, 0x7F, 0xFE));
  EXPECT_EQ(Px(img, 0, h + 5), QColor(0xC0, 0xC0, 0xC0));

  // The pointer resting on a name: the whole text when it is cut short.
  auto tip = [&](int row) {
    const QPoint at = view.visualRect(model.index(row, 1)).center();
    QHelpEvent e(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(0), QString()) << "a name that fits has no tooltip";
  EXPECT_EQ(tip(1), model.item(1, 1)->text());
  QToolTip::hideText();
}

}  // namespace
