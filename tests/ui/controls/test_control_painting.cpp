// Colours at documented points of each control, rendered offscreen. Every control is
// also saved as a PNG in the build tree for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>

#include "BoxNumber.h"
#include "ControlPaint.h"
#include "ControlsTestUtil.h"
#include "CustButton.h"
#include "CustImageButton.h"
#include "CustTabButton.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "Numbers90light.h"
#include "contCheckBox.h"
#include "contOptionalBox.h"
#include "mPaint.h"

using ctltest::Px;
using ctltest::Render;

namespace {

// Written without alpha because Px strips it from what it reads. Calls to Render add 0xFF000000,
// so the same constant serves as fill and as expected value.
constexpr QRgb kBackdrop = 0xFF00FF;  // magenta: shows where a control paints nothing

// Saves the image under a fixed name, replacing that of the last run. The result of mkpath is not
// looked at, since a missing folder makes the save fail. The ASSERT leaves only this helper: the
// calling test is marked as failed but goes on to its pixel checks.
void Keep(const QImage& img, const QString& name) {
  const QString dir = QStringLiteral(QUINTORA_CONTROLS_ARTIFACTS);
  QDir().mkpath(dir);
  ASSERT_TRUE(img.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

}  // namespace

// QFontInfo describes the font Qt really matched, while QFont would just repeat the family asked
// for. A missing Open Sans shows up here rather than as odd widths in the text tests.
TEST(ControlPainting, OpenSansIsUsed) {
  const QFont f = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false);
  EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Open Sans"));
  EXPECT_EQ(QFontInfo(f).pixelSize(), 14);
}

TEST(ControlPainting, BuilderGridCells) {
  // Cells are 31 pixels apart, ten to a row, after a ring 31 pixels wide. Number n starts at x =
  // 31 + 31 * ((n - 1) % 10), y = 31 + 31 * ((n - 1) / 10): 45 gives (155, 155), 26 gives (186,
  // 93) and 90 gives (310, 279).
  Numbers90 grid;
  // Larger than the 373 x 342 the grid covers, so strips of 11 pixels on the right and 10 below
  // must keep the backdrop.
  grid.resize(384, 352);
  // The builder page's cell frames.
  grid.ColorBorder = grid.ColorBorderSel = grid.ColorBorderDisable = ctlpaint::Rgb(0xFFEC9F);
  grid.SelezionaNumero(1);
  grid.SelezionaNumero(45);
  grid.DisabilitaNumero(26);
  grid.DisabilitaNumero(90);
  const QImage img = Render(&grid, 0xFF000000 | kBackdrop);
  Keep(img, QStringLiteral("Numbers90.png"));

  // Fill is read two pixels in from the cell's corner at (31, 31), clear of the frame.
  EXPECT_EQ(Px(img, 33, 33), 0xFDC300u) << "selected 1: fill";
  EXPECT_EQ(Px(img, 31, 31), 0xFFEC9Fu) << "selected 1: frame";
  // 31 + 30 = 61, so the frame closes on the cell's own last pixel.
  EXPECT_EQ(Px(img, 61, 61), 0xFFEC9Fu) << "selected 1: frame, last pixel of the 31-pixel cell";
  EXPECT_EQ(Px(img, 157, 157), 0xFDC300u) << "selected 45 at (155, 155)";
  EXPECT_EQ(Px(img, 188, 95), 0xC0C0C0u) << "disabled 26: fill";
  EXPECT_EQ(Px(img, 339, 307), 0xC0C0C0u) << "disabled 90 at (310, 279)";
  EXPECT_EQ(Px(img, 64, 33), 0xFFFFFFu) << "free 2: fill";
  EXPECT_EQ(Px(img, 1, 1), 0x4E9F43u) << "ring band";
  EXPECT_EQ(Px(img, 372, 341), 0x4E9F43u) << "last pixel of the 373 x 342 grid";
  EXPECT_EQ(Px(img, 6, 40), 0xFDC300u) << "ring face";
  EXPECT_EQ(Px(img, 373, 100), kBackdrop) << "strip right of the grid is not painted";
  EXPECT_EQ(Px(img, 100, 342), kBackdrop) << "strip below the grid is not painted";
  // Square symbol of the right column, row 1: frame of (349, 39, 15, 15).
  EXPECT_EQ(Px(img, 349, 39), 0x333333u) << "frame symbol";
  // Six pixels into the 15-pixel square both ways: the symbol is an outline, and the ring face
  // shows inside it.
  EXPECT_EQ(Px(img, 355, 45), 0xFDC300u) << "inside the frame symbol";
  // Arrow of the left column, row 5: shaft on y = 124 + 14 (14.5 on the pixel grid).
  EXPECT_EQ(Px(img, 12, 138), 0x333333u) << "row arrow shaft";

  // Selected text stays dark and disabled text is white: the extreme grey in the cell.
  auto greyRange = [&](int x0, int y0) {
    // Starts from the opposite ends, so the first pixel read sets both values. Two pixels are left
    // out on each side of the cell, which keeps the frame out of the result.
    int lo = 255, hi = 0;
    for (int y = y0 + 2; y < y0 + 29; ++y)
      for (int x = x0 + 2; x < x0 + 29; ++x) {
        lo = std::min(lo, qGray(Px(img, x, y)));
        hi = std::max(hi, qGray(Px(img, x, y)));
      }
    return std::make_pair(lo, hi);
  };
  // The selected fill 0xFDC300 has a grey of about 184, so a value under 110 can come only from
  // the text.
  EXPECT_LT(greyRange(31, 31).first, 110) << "dark text of selected 1";
  // The disabled fill is grey 192, so anything above 235 must be the white text.
  EXPECT_GT(greyRange(186, 93).second, 235) << "white text of disabled 26";
}

TEST(ControlPainting, LightGridCells) {
  // Here the cells are 29 pixels apart and there is no ring: 90 starts at (9 * 29, 8 * 29) = (261,
  // 232), 12 at (29, 29) and 3 at x = 58.
  Numbers90light grid;
  grid.resize(300, 270);
  // The array is indexed by the number itself, not from zero: entry 1 colours number 1 and entry
  // 90 colours number 90.
  grid.ColorBackNumeri[1] = ctlpaint::Rgb(0x3366CC);
  grid.ColorBackNumeri[90] = ctlpaint::Rgb(0xCC3333);
  grid.SelezionaNumero(1);
  grid.SelezionaNumero(90);
  grid.SelezionaNumero(45);
  grid.DisabilitaNumero(12);
  const QImage img = Render(&grid, 0xFF000000 | kBackdrop);
  Keep(img, QStringLiteral("Numbers90light.png"));
  EXPECT_EQ(Px(img, 2, 2), 0x3366CCu) << "selected 1 in its own colour";
  EXPECT_EQ(Px(img, 0, 0), 0xFDC300u) << "cell frame";
  EXPECT_EQ(Px(img, 263, 234), 0xCC3333u) << "selected 90 at (261, 232)";
  EXPECT_EQ(Px(img, 31, 31), 0xC0C0C0u) << "disabled 12 at (29, 29)";
  EXPECT_EQ(Px(img, 60, 2), 0xFFFFFFu) << "free 3";
  // Ten cells of 29 pixels end at x = 289; the closing frame line takes x = 290 and makes the grid
  // 291 wide. In height, 9 * 29 + 1 = 262, so y = 262 is the first row left unpainted.
  EXPECT_EQ(Px(img, 290, 100), 0xFDC300u) << "grid frame, right edge (291 wide)";
  EXPECT_EQ(Px(img, 291, 100), kBackdrop);
  EXPECT_EQ(Px(img, 100, 262), kBackdrop);
}

TEST(ControlPainting, ButtonColourSets) {
  // One row per state, with the flags that lead to it. The rows overlap on purpose: "down" also
  // has over set and "disabled" has both, so the table also fixes which look wins.
  struct Look {
    const char* name;
    bool over, down, enabled;
    QRgb back, border;
  };
  const Look looks[] = {
      {"normal", false, false, true, 0xFDC300, 0xFDC300},
      {"over", true, false, true, 0xFFD953, 0xFDC300},
      {"down", true, true, true, 0xD7A700, 0xFDC300},
      {"disabled", true, true, false, 0xC0C0C0, 0x808080},
  };
  // Each button is 30 pixels high and gets a row of 34, leaving a white gap of 4 between the
  // pictures.
  QImage strip(150, 4 * 34, QImage::Format_RGB32);
  strip.fill(0xFFFFFFFF);
  QPainter sp(&strip);
  int row = 0;
  for (const Look& l : looks) {
    CustButton b;
    b.resize(150, 30);
    b.SetCaption(QStringLiteral("Elabora sistema"));
    b.setEnabled(l.enabled);
    if (l.over) {
      ctltest::Enter(&b);  // the pointer really entering sets the flag
      // A disabled button ignores Enter, so the flag is written directly to show that the disabled
      // colours win over it.
      if (!l.enabled) b.bIsOver = true;
    }
    // Set without a press, so that this test depends on painting alone.
    b.bIsDown = l.down;
    EXPECT_EQ(b.bIsOver, l.over) << l.name;
    const QImage img = Render(&b);
    EXPECT_EQ(Px(img, 3, 15), l.back) << l.name << " background";
    EXPECT_EQ(Px(img, 0, 15), l.border) << l.name << " outline";
    EXPECT_EQ(Px(img, 75, 0), l.border) << l.name << " outline top";
    sp.drawImage(0, 34 * row++, img);
  }
  // The painter is closed before the image is saved, so that nothing is still drawing on it.
  sp.end();
  Keep(strip, QStringLiteral("CustButton.png"));

  CustImageButton ib;
  ib.resize(80, 40);
  QPixmap icon(20, 10);
  icon.fill(Qt::blue);
  ib.Icon = icon;
  const QImage iimg = Render(&ib);
  Keep(iimg, QStringLiteral("CustImageButton.png"));
  // Centring a 20 x 10 icon in 80 x 40 gives (80 - 20) / 2 = 30 and (40 - 10) / 2 = 15. Its last
  // pixel is then (49, 24), and the neighbours at x = 29 and x = 50 keep the button colour.
  EXPECT_EQ(Px(iimg, 30, 15), 0x0000FFu) << "icon centred at (30, 15)";
  EXPECT_EQ(Px(iimg, 29, 15), 0xFDC300u);
  EXPECT_EQ(Px(iimg, 49, 24), 0x0000FFu);
  EXPECT_EQ(Px(iimg, 50, 24), 0xFDC300u);
}

TEST(ControlPainting, TabButtonIsOpenAtTheBottom) {
  CustTabButton tab;
  tab.resize(150, 30);
  tab.Caption = QStringLiteral("Storico estrazioni");
  tab.SetSelected(true);
  // Drawn over the backdrop so that a rounded corner, which paints nothing, can be told from a
  // square one.
  const QImage sel = Render(&tab, 0xFF000000 | kBackdrop);
  tab.SetSelected(false);
  tab.Caption = QStringLiteral("Crea sistema");
  const QImage unsel = Render(&tab, 0xFF000000 | kBackdrop);
  QImage both(150, 64, QImage::Format_RGB32);
  both.fill(0xFFFFFFFF);
  QPainter p(&both);
  p.drawImage(0, 0, sel);
  p.drawImage(0, 34, unsel);
  p.end();
  Keep(both, QStringLiteral("CustTabButton.png"));

  EXPECT_EQ(Px(sel, 5, 20), 0x4E9F43u) << "selected fill";
  EXPECT_EQ(Px(sel, 0, 20), 0xFDC300u) << "left side";
  EXPECT_EQ(Px(sel, 149, 29), 0xFDC300u) << "right side down to the bottom";
  EXPECT_EQ(Px(sel, 75, 29), 0x4E9F43u) << "no line along the bottom";
  EXPECT_EQ(Px(sel, 75, 0), 0xFDC300u) << "top outline";
  EXPECT_EQ(Px(sel, 0, 0), kBackdrop) << "rounded top corner";
  // The side line takes x = 0, so a square corner already shows the fill at x = 1 on the bottom
  // row; a rounded one would not.
  EXPECT_EQ(Px(sel, 1, 29), 0x4E9F43u) << "square bottom corner";
  EXPECT_EQ(Px(unsel, 5, 20), 0xFDC300u) << "unselected fill";
}

TEST(ControlPainting, CheckAndOptionBoxes) {
  contCheckBox box;
  box.resize(150, 20);
  box.SetCaption(QStringLiteral("Somma"));
  box.SetValue(true);
  const QImage on = Render(&box, 0xFF000000 | kBackdrop);
  // Outline: 18-pixel square at (1, 1), pen 2; inside from (2, 2); mark 12 pixels at (4, 4).
  struct Point {
    int x, y;
    QRgb rgb;
  };
  // Nearly all the points run down the diagonal, crossing each edge in turn. The outline starts at
  // 1 and ends at 1 + 17 = 18; the mark starts at 4 and ends at 4 + 11 = 15, so (16, 16) is inside
  // colour again and (19, 19) is backdrop.
  const Point enabled[] = {{0, 0, kBackdrop}, {1, 1, 0x666666}, {2, 10, 0x666666}, {3, 3, 0xFFFFFF},
                           {4, 4, 0x0080FF},  {15, 15, 0x0080FF}, {16, 16, 0xFFFFFF}, {17, 10, 0x666666},
                           {18, 18, 0x666666}, {19, 19, kBackdrop}};
  for (const Point& p : enabled) EXPECT_EQ(Px(on, p.x, p.y), p.rgb) << p.x << "," << p.y;

  box.setEnabled(false);
  const QImage off = Render(&box, 0xFF000000 | kBackdrop);
  // (3, 3) lies between outline and mark, so it shows the inside colour alone; (8, 8) is within
  // the mark, which is still drawn because the value is on.
  EXPECT_EQ(Px(off, 3, 3), 0x999999u) << "disabled inside";
  EXPECT_EQ(Px(off, 8, 8), 0x666666u) << "disabled mark takes the outline colour";

  contCheckBox right;
  right.resize(150, 20);
  right.CheckSide = contCheckBox::CheckRight;
  right.SetCaption(QStringLiteral("Casella a destra"));
  right.SetValue(true);
  const QImage rimg = Render(&right, 0xFF000000 | kBackdrop);
  // The 18-pixel box covers x = 131 to 148 of 150, leaving one free pixel at the end as the
  // left-hand box does at its start. The mark keeps its offset of 3 from the box: 131 + 3 = 134.
  EXPECT_EQ(Px(rimg, 131, 1), 0x666666u) << "box at the right end";
  EXPECT_EQ(Px(rimg, 134, 4), 0x0080FFu);

  contOptionalBox opt;
  opt.resize(150, 20);
  opt.SetCaption(QStringLiteral("Ritardo attuale"));
  opt.SetValue(true);
  // The backdrop is a different one here, so the point outside the ring is expected in this green
  // and not in magenta.
  const QImage oimg = Render(&opt, 0xFF4E9F43);
  EXPECT_EQ(Px(oimg, 10, 10), 0xFDC300u) << "dot";
  EXPECT_EQ(Px(oimg, 10, 2), 0x666666u) << "ring";
  EXPECT_EQ(Px(oimg, 1, 1), 0x4E9F43u) << "outside the ring";

  QImage all(150, 4 * 22, QImage::Format_RGB32);
  all.fill(0xFFFFFFFF);
  QPainter p(&all);
  p.drawImage(0, 0, on);
  p.drawImage(0, 22, off);
  p.drawImage(0, 44, rimg);
  p.drawImage(0, 66, oimg);
  p.end();
  Keep(all, QStringLiteral("contCheckBox_contOptionalBox.png"));
}

// Looks that win over others: the over set over the selected set of a tab, the outline
// colour for the dot of a disabled option box (whose inside stays ColorBackCheck).
TEST(ControlPainting, OverridingLooks) {
  // The tab is both selected and under the pointer, two states that each have a fill of their own;
  // the result must be the over colour, not the green of a selected tab.
  CustTabButton tab;
  tab.resize(150, 30);
  tab.SetSelected(true);
  ctltest::Enter(&tab);
  EXPECT_EQ(Px(Render(&tab), 5, 20), 0xFFD953u) << "selected tab under the pointer";

  contOptionalBox opt;
  opt.resize(150, 20);
  opt.SetValue(true);
  opt.setEnabled(false);
  EXPECT_EQ(Px(Render(&opt), 10, 10), 0x666666u) << "dot of a disabled option box";
  opt.SetValue(false);
  // With the dot gone the same pixel shows the inside, which stays white, whereas a disabled check
  // box turns grey there.
  EXPECT_EQ(Px(Render(&opt), 10, 10), 0xFFFFFFu) << "inside of a disabled option box";
}

// A box placed without a size of its own is 150 x 20: outline from (1, 1), mark at (4, 4).
TEST(ControlPainting, BoxesStartAt150By20) {
  // Declared before its child so that it is destroyed after it. In the other order the form would
  // delete a box that lives on the stack.
  QWidget form;
  // One box has a parent and the other has none, and neither is resized, so the starting size must
  // hold in both situations.
  contCheckBox check(&form);
  contOptionalBox option;
  // The casts give the list a single element type, the shared base, through which size, value and
  // painting are reached for both kinds.
  for (contOnOffBox* box : {static_cast<contOnOffBox*>(&check), static_cast<contOnOffBox*>(&option)}) {
    EXPECT_EQ(box->size(), QSize(150, 20));
    box->SetValue(true);
    const QImage img = Render(box, 0xFF000000 | kBackdrop);
    // An ASSERT, because the points read below mean something only in an image of this size.
    ASSERT_EQ(img.size(), QSize(150, 20));
    EXPECT_EQ(Px(img, 10, 2), 0x666666u) << "top of the outline";
    EXPECT_EQ(Px(img, 10, 19), kBackdrop) << "nothing below the 18-pixel outline";
  }
  // Checked outside the loop because the square mark belongs to the check box; the option box
  // draws a round dot.
  EXPECT_EQ(Px(Render(&check), 4, 4), 0x0080FFu) << "mark of the default check box";
}

TEST(ControlPainting, ValueBox) {
  BoxNumber box;
  box.resize(200, 125);
  box.Etichetta = QStringLiteral("Ritardo medio");
  box.Valore = QStringLiteral("12");
  const QImage img = Render(&box, 0xFF000000 | kBackdrop);
  Keep(img, QStringLiteral("BoxNumber.png"));
  // The band covers y = 0 to 30, so the next check, at y = 31, reads the first row of the value
  // area.
  EXPECT_EQ(Px(img, 8, 20), 0xFDC300u) << "caption band";
  EXPECT_EQ(Px(img, 8, 31), 0xFFFEFEu) << "band is 31 pixels high";
  EXPECT_EQ(Px(img, 8, 60), 0xFFFEFEu) << "value background";
  EXPECT_EQ(Px(img, 0, 60), 0xFDC300u) << "frame";
  EXPECT_EQ(Px(img, 100, 124), 0xFDC300u) << "frame bottom";
  EXPECT_EQ(Px(img, 0, 0), kBackdrop) << "rounded corner";
}

TEST(ControlPainting, GridRowsAndDividers) {
  // The two backgrounds and the line colour all differ, so each pixel read below tells which call
  // painted it last.
  const QColor even = ctlpaint::Rgb(0xFFFFFF), odd = ctlpaint::Rgb(0xFFF4CC);
  const QColor line = ctlpaint::Rgb(0x4E9F43);
  // Twelve rows reach the lines above rows 5 and 10, and eight columns reach column 7, the one
  // whose right edge is checked for a line.
  const int cols = 8, rows = 12, cw = 30, ch = 16;
  QImage img(cols * cw, rows * ch, QImage::Format_RGB32);
  img.fill(0xFF000000 | kBackdrop);
  QPainter g(&img);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const QRect cell(c * cw, r * ch, cw, ch);
      if (r == 3) {
        // Passing one colour as both even and odd gives the row a single colour whatever its
        // parity.
        mPaint::DrawBackCell(g, cell, r, c, ctlpaint::Rgb(0xFDC300), ctlpaint::Rgb(0xFDC300));
      } else {
        mPaint::DrawBackCell(g, cell, r, c, even, odd);
      }
      // Must follow the background of the same cell, which fills it edge to edge and would cover
      // the lines. The lines lie within their own cell, so cells drawn later leave them alone.
      mPaint::DrawCellForColonneSistema(g, cell, r, c, line);
    }
  }
  g.end();
  Keep(img, QStringLiteral("mPaint_rows.png"));

  // Takes the column first and then the row, the reverse of the drawing calls above; dx and dy
  // count from the cell's top left corner.
  auto at = [&](int c, int r, int dx, int dy) { return Px(img, c * cw + dx, r * ch + dy); };
  EXPECT_EQ(at(2, 0, 5, 5), 0xFFFFFFu) << "row 0 even";
  EXPECT_EQ(at(2, 1, 5, 5), 0xFFF4CCu) << "row 1 odd";
  // The corner pixel is read, so this also shows that column 2 has no line on its left edge and
  // row 2 none above it.
  EXPECT_EQ(at(2, 2, 0, 0), 0xFFFFFFu) << "row 2 even, edge to edge";
  EXPECT_EQ(at(2, 3, 5, 5), 0xFDC300u) << "one colour passed twice";
  EXPECT_EQ(at(2, 1, cw - 1, ch - 1), 0xFFF4CCu) << "last pixel of the cell";
  // Dividers.
  EXPECT_EQ(at(2, 0, 5, 0), 0xFFFFFFu) << "no line above row 0";
  EXPECT_EQ(at(2, 5, 5, 0), 0x4E9F43u) << "line above row 5";
  EXPECT_EQ(at(2, 10, 5, 0), 0x4E9F43u) << "line above row 10";
  EXPECT_EQ(at(2, 4, 5, 0), 0xFFFFFFu) << "no line above row 4";
  EXPECT_EQ(at(2, 6, 5, 0), 0xFFFFFFu) << "no line above row 6";
  EXPECT_EQ(at(1, 2, 0, 5), 0x4E9F43u) << "column 1 left edge";
  EXPECT_EQ(at(1, 2, cw - 1, 5), 0xFFFFFFu) << "column 1 right edge free";
  EXPECT_EQ(at(0, 2, 0, 5), 0xFFFFFFu) << "column 0 no line";
  EXPECT_EQ(at(7, 2, 0, 5), 0x4E9F43u) << "column 7 left edge";
  // Column 7 has a line on both sides. The drawing call is given no column count, so this follows
  // from the column number and not from being last in the image.
  EXPECT_EQ(at(7, 2, cw - 1, 5), 0x4E9F43u) << "column 7 right edge";

  // A negative odd row takes the odd colour.
  QImage one(4, 4, QImage::Format_RGB32);
  QPainter g1(&one);
  // In C++ -1 % 2 is -1, not 1, so a test for a remainder of exactly 1 would take this row for an
  // even one.
  mPaint::DrawBackCell(g1, QRect(0, 0, 4, 4), -1, 0, even, odd);
  g1.end();
  EXPECT_EQ(Px(one, 2, 2), 0xFFF4CCu);
}

// A text wider than the place a form gives it is drawn smaller, never cut:
// the font is kept when the text fits, made smaller until it fits otherwise,
// and never below 6 pixels.
TEST(ControlPainting, TextsWiderThanTheirPlaceAreDrawnSmallerNotCut) {
  // Each row is a font size in pixels, a text and the width it may take. The widths range from
  // ample to hopeless, so that the kept font, the reduced one and the 6-pixel floor are all aimed
  // at.
  const struct {
    int pixel;
    const char* text;
    double width;
  } cases[] = {{12, "61-75", 27}, {14, "15890700\u00b0", 46}, {13, "Integrale - Garanzia del 6 con 6 numeri vincenti", 205},
               {12, "ok", 100}, {13, "un testo troppo lungo per qualunque carattere leggibile", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QFont font = ctlpaint::MakeFont(QStringLiteral("Open Sans"), c.pixel, false, false);
    // The degree sign in one of the texts takes two bytes in UTF-8, so the bytes have to be
    // decoded as such.
    const QString text = QString::fromUtf8(c.text);
    const QFont f = ctlpaint::FontThatFits(font, text, c.width);
    // The expected branch is chosen by measuring, not written in the table, because whether a text
    // fits depends on the font's own metrics.
    if (ctlpaint::TextWidth(font, text) <= c.width) {
      EXPECT_EQ(f, font);
    } else if (f.pixelSize() > 6) {
      // The result must be the largest whole pixel size that fits. If 9 were chosen for a width of
      // 27, the text must take at most 27 at size 9 and more than 27 at size 10.
      EXPECT_LE(ctlpaint::TextWidth(f, text), c.width);
      EXPECT_GT(ctlpaint::TextWidth(ctlpaint::MakeFont(QStringLiteral("Open Sans"), f.pixelSize() + 1, false, false), text),
                c.width)
          << "no smaller than it must";
    } else {
      // At the floor the text may still be wider than its place, so only the size is checked.
      EXPECT_EQ(f.pixelSize(), 6);
    }
    EXPECT_EQ(f.family(), font.family());
  }

  // The headings of a list grid: one that fits keeps its size, one that does
  // not is drawn smaller, both inside their sections.
  ListGrid g(2);
  g.SetGridFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, false, false));
  g.SetHeadings({"1-15", "61-75"});
  g.resize(80, 60);
  // Both sections get the same 31 pixels, so any difference between the headings comes from their
  // texts.
  g.SetColumnWidths("31,31");
  g.AddRow({"1", "15890700\u00b0"});
  const QImage header = g.horizontalHeader()->grab().toImage();
  Keep(header, QStringLiteral("ListGrid_headings.png"));
  // Finds the box around the dark pixels of one heading by uniting a 1 x 1 rectangle for each. Two
  // pixels are skipped at every edge to keep section borders out, and pixels of lightness 190 or
  // more count as background. With no dark pixel the rectangle stays empty.
  auto ink = [&header, &g](int c) {
    QRect out;
    const int x0 = g.horizontalHeader()->sectionViewportPosition(c);
    for (int y = 2; y < header.height() - 2; ++y)
      for (int x = x0 + 2; x < x0 + g.columnWidth(c) - 2; ++x)
        if (QColor(header.pixel(x, y)).lightness() < 190) out |= QRect(x, y, 1, 1);
    return out;
  };
  const QRect sta = ink(0), stretta = ink(1);
  // Checked first because an empty rectangle has height 0 and would make the comparison of heights
  // meaningless.
  ASSERT_FALSE(sta.isEmpty());
  ASSERT_FALSE(stretta.isEmpty());
  // Both headings are digits and a hyphen in the same grid font, so at equal size their ink would
  // be about equally high.
  EXPECT_LT(stretta.height(), sta.height()) << "61-75 drawn smaller";
  EXPECT_LE(stretta.width(), 31 - 4) << "within the section's margins";
}

// Widths are remembered per font and text: a font that differs in any one
// respect, measured after another, gets its own width, never the other's.
TEST(ControlPainting, TextWidthsAreThoseOfTheirOwnFont) {
  // The fonts below mostly change a single property of this one, so a remembered width looked up
  // without that property would come back for the wrong font.
  const QFont base = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false);
  QFont spaced = base;
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  QFont italic = base;
  italic.setItalic(true);
  QFont condensed = base;
  condensed.setStretch(QFont::Condensed);
  // Built without MakeFont, so a font from elsewhere is measured as well.
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPixelSize(14);
  const struct {
    const char* what;
    QFont font;
  } fonts[] = {{"regular 14", base},
               {"bold 14", ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, true, false)},
               {"regular 15", ctlpaint::MakeFont(QStringLiteral("Open Sans"), 15, false, false)},
               {"regular 9", ctlpaint::MakeFont(QStringLiteral("Open Sans"), 9, false, false)},
               {"letter spacing", spaced},
               {"italic", italic},
               {"condensed", condensed},
               {"another family", ctlpaint::MakeFont(QStringLiteral("DejaVu Sans Mono"), 14, false, false)},
               {"a family by name", serif}};
  // The last two have the same letters and length in a different order, so neither is enough to
  // identify a text.
  const QString texts[] = {QStringLiteral("Tot.Colonne"), QStringLiteral("Montepremi € 1.234.567"),
                           QStringLiteral("Wi"), QStringLiteral("iW")};
  // Twice over: the second round reads what the first one remembered.
  for (int round = 0; round < 2; ++round) {
    // All texts are measured in one font before the next, so each text comes up again right away
    // in a font that differs.
    for (const auto& f : fonts) {
      for (const QString& text : texts) {
        SCOPED_TRACE(std::string(f.what) + " / " + text.toStdString() + " / round " + std::to_string(round));
        // The expected width is measured afresh by Qt each time, without going through ctlpaint,
        // so a wrong remembered value cannot agree with itself.
        EXPECT_DOUBLE_EQ(ctlpaint::TextWidth(f.font, text), QFontMetricsF(f.font).horizontalAdvance(text));
      }
    }
  }
  // A text grown by one character is measured anew.
  EXPECT_GT(ctlpaint::TextWidth(base, QStringLiteral("Wii")), ctlpaint::TextWidth(base, QStringLiteral("Wi")));
}
