/*
 * Draws the numbers 1 to 90 as 10 columns by 9 rows and toggles the one under a mouse release,
 * leaving states and cell painting to the base class; paintEvent and mouseReleaseEvent repeat one
 * cell size formula and must stay in step.
 */
#include "Numbers90light.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

#include "ControlPaint.h"

Numbers90light::Numbers90light(QWidget* parent) : NumbersGridBase(parent) {
  QRandomGenerator* rng = QRandomGenerator::global();
  // The array is indexed by the number itself, so element 0 gets a colour that is not painted.
  for (auto& c : ColorBackNumeri) {
    const int red = rng->bounded(256);
    const int green = rng->bounded(256);
    const int blue = rng->bounded(256);
    c = QColor(red, green, blue);
  }
}

void Numbers90light::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int cw = static_cast<int>(std::trunc((width() - 2) / 10.0));
  const int ch = static_cast<int>(std::trunc((height() - 2) / 9.0));
  if (cw <= 0 || ch <= 0) return;
  ctlpaint::FillRect(g, 0, 0, 10 * cw + 1, 9 * ch + 1, ColorBack);
  ctlpaint::FrameRect(g, 0, 0, 10 * cw + 1, 9 * ch + 1, 1, 1, ColorBorder);
  for (int c = 0; c < 10; ++c) {
    for (int r = 0; r < 9; ++r) {
      const qint64 n = r * 10 + c + 1;
      PaintNumberCell(g, cw * c, ch * r, cw, ch, n, ColorBackNumeri[static_cast<size_t>(n)]);
    }
  }
}

void Numbers90light::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  const int cw = static_cast<int>(std::trunc((width() - 2) / 10.0));
  const int ch = static_cast<int>(std::trunc((height() - 2) / 9.0));
  if (cw <= 0 || ch <= 0) return;
  const QPoint p = e->position().toPoint();
  for (int c = 0; c < 10; ++c) {
    for (int r = 0; r < 9; ++r) {
      // With 29-pixel cells, x = 29 fits columns 0 and 1; the return below settles it for column
      // 0.
      if (p.x() < cw * c || p.x() > cw * c + cw || p.y() < ch * r || p.y() > ch * r + ch) continue;
      ToggleByClick(r * 10 + c + 1);
      return;
    }
  }
}
