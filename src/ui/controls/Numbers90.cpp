/*
 * Draws a grid of 12 by 11 cells, the numbers inside and a ring of buttons around them, and turns
 * mouse releases into state changes. Painting and hit testing each work out the cell size from the
 * widget's size with the same formula, so the two must change together. A release on a ring button
 * walks the list from RingNumbers; one on a number goes to the base class, which also holds the
 * states and paints the number cells.
 */
#include "Numbers90.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

namespace {

constexpr int kCols = 12;
constexpr int kRows = 11;

bool IsInner(int c, int r) { return c >= 1 && c <= 10 && r >= 1 && r <= 9; }

// Includes `to` when a step lands on it. The step must be above zero, or the loop would not end.
void AppendRange(QList<qint64>& out, qint64 from, qint64 to, qint64 step) {
  for (qint64 n = from; n <= to; n += step) out.append(n);
}

}  // namespace

Numbers90::Numbers90(QWidget* parent) : NumbersGridBase(parent) {}

QList<qint64> Numbers90::RingNumbers(int c, int r) {
  QList<qint64> out;
  // Past this test the cell is known to lie on the ring, which lets the last else stand for the
  // right column alone.
  if (c < 0 || c >= kCols || r < 0 || r >= kRows || IsInner(c, r)) return out;
  const bool top = r == 0, bottom = r == kRows - 1, left = c == 0, right = c == kCols - 1;
  // Corners come before sides because a corner also passes the side tests: row 0 taken as a left
  // cell would give -9 to 0.
  if (top && left) {
    AppendRange(out, 1, 89, 11);
  } else if (bottom && left) {
    AppendRange(out, 9, 81, 9);
  } else if (top && right) {
    AppendRange(out, 10, 82, 9);
  } else if (bottom && right) {
    AppendRange(out, 2, 90, 11);
  } else if (left) {
    AppendRange(out, (r - 1) * 10 + 1, (r - 1) * 10 + 10, 1);
  } else if (top || bottom) {
    AppendRange(out, c, c + 80, 10);
  } else {  // right column, rows 1..9: concentric frame k
    // Rows 1 and 9 both give the outermost frame. Row 2 gives k = 2 and the corners a = 12, b =
    // 19, d = 72, e = 79.
    const int k = std::min(r, 10 - r);
    const qint64 a = (k - 1) * 10 + k;       // top-left
    const qint64 b = (k - 1) * 10 + 11 - k;  // top-right
    const qint64 d = (9 - k) * 10 + k;       // bottom-left
    const qint64 e = (9 - k) * 10 + 11 - k;  // bottom-right
    // The two rows and then the two columns are walked whole, so each corner appears twice. For k
    // = 5 the list is 45, 46 three times over.
    AppendRange(out, a, b, 1);
    AppendRange(out, d, e, 1);
    AppendRange(out, a, d, 10);
    AppendRange(out, b, e, 10);
  }
  return out;
}

void Numbers90::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int cw = static_cast<int>(std::trunc((width() - 2) / 12.0));
  const int ch = static_cast<int>(std::trunc((height() - 2) / 11.0));
  if (cw <= 0 || ch <= 0) return;

  ctlpaint::FillRect(g, 0, 0, kCols * cw + 1, kRows * ch + 1, ColorBack);
  ctlpaint::FrameRect(g, 0, 0, kCols * cw + 1, kRows * ch + 1, 1, 1, ColorBorder);
  for (int c = 0; c < kCols; ++c) {
    for (int r = 0; r < kRows; ++r) {
      const int x = cw * c, y = ch * r;
      // The extra pixel makes neighbouring bands overlap, leaving no gap on the shared line. Inner
      // cells get a button face too, which PaintNumberCell must cover afterwards.
      ctlpaint::FillRect(g, x, y, cw + 1, ch + 1, ColorBackOutBorder);
      ctlpaint::FillRoundRect(g, x + 3, y + 3, cw - 6, ch - 6, RadiusOutButtons, RadiusOutButtons,
                              ColorBackOut);
      PaintRingSymbol(g, c, r, x, y, cw, ch);
      if (IsInner(c, r)) PaintNumberCell(g, x, y, cw, ch, (r - 1) * 10 + c, ColorBackSel);
    }
  }
}

void Numbers90::PaintRingSymbol(QPainter& g, int c, int r, int x, int y, int cw, int ch) {
  if (IsInner(c, r)) return;
  const QColor& k = ColorTextOut;
  const double mx = x + cw / 2.0 - 1, my = y + ch / 2.0 - 1;
  const bool top = r == 0, bottom = r == kRows - 1, left = c == 0, right = c == kCols - 1;
  auto L = [&](double x1, double y1, double x2, double y2) { ctlpaint::Line(g, x1, y1, x2, y2, k); };
  if (top && left) {
    L(x + 8, y + 8, x + cw - 10, y + ch - 10);
    L(x + cw - 10, y + ch - 10, x + cw - 10, y + ch - 18);
    L(x + cw - 10, y + ch - 10, x + cw - 18, y + ch - 10);
  } else if (bottom && left) {
    L(x + 8, y + ch - 10, x + cw - 10, y + 8);
    L(x + cw - 10, y + 8, x + cw - 18, y + 8);
    L(x + cw - 10, y + 8, x + cw - 10, y + 16);
  } else if (top && right) {
    L(x + cw - 10, y + 8, x + 8, y + ch - 10);
    L(x + 8, y + ch - 10, x + 16, y + ch - 10);
    L(x + 8, y + ch - 10, x + 8, y + ch - 18);
  } else if (bottom && right) {
    L(x + cw - 10, y + ch - 10, x + 8, y + 8);
    L(x + 8, y + 8, x + 16, y + 8);
    L(x + 8, y + 8, x + 8, y + 16);
  } else if (top) {
    L(mx, y + 8, mx, y + ch - 10);
    L(mx, y + ch - 10, mx - 5, y + ch - 15);
    L(mx, y + ch - 10, mx + 5, y + ch - 15);
  } else if (bottom) {
    L(mx, y + 8, mx, y + ch - 10);
    L(mx, y + 8, mx - 5, y + 13);
    L(mx, y + 8, mx + 5, y + 13);
  } else if (left) {
    L(x + 8, my, x + cw - 10, my);
    L(x + cw - 10, my, x + cw - 15, my - 5);
    L(x + cw - 10, my, x + cw - 15, my + 5);
  } else if (right) {
    ctlpaint::FrameRect(g, x + 8, y + 8, cw - 16, ch - 16, 1, 1, k);
  }
}

void Numbers90::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  const int cw = static_cast<int>(std::trunc((width() - 2) / 12.0));
  const int ch = static_cast<int>(std::trunc((height() - 2) / 11.0));
  if (cw <= 0 || ch <= 0) return;
  const QPoint p = e->position().toPoint();
  for (int c = 0; c < kCols; ++c) {
    for (int r = 0; r < kRows; ++r) {
      if (p.x() < cw * c || p.x() > cw * c + cw || p.y() < ch * r || p.y() > ch * r + ch) continue;
      if (IsInner(c, r)) {
        ToggleByClick((r - 1) * 10 + c);
      } else {
        for (qint64 n : RingNumbers(c, r)) {
          // The state is read anew at each step, so a number that a directly connected Action
          // handler disables is skipped if it comes later. Indexing needs no check, since ring
          // lists stay within 1 to 90.
          if (Numeri[static_cast<size_t>(n)] == -1) continue;
          SelezionaNumero(n);
          emit Action(n, Numeri[static_cast<size_t>(n)]);
        }
      }
      return;  // one cell per release
    }
  }
}
