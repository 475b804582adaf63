#include "mPaint.h"

#include <QPainter>

namespace mPaint {

void DrawBackCell(QPainter& g, const QRect& cell, qint64 row, qint64 /*column*/, const QColor& cEven,
                  const QColor& cOdd) {
  const QColor& c = (row % 2 == 0) ? cEven : cOdd;
  g.setPen(c);
  g.setBrush(c);
  g.fillRect(cell, c);
}

void DrawCellForColonneSistema(QPainter& g, const QRect& cell, qint64 row, qint64 column,
                               const QColor& c) {
  if (cell.width() <= 0 || cell.height() <= 0) return;
  const int x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
  // Lines are filled one pixel wide, so they stay inside the cell whatever the pen.
  if (column == 1 || column == 7) g.fillRect(QRect(x, y, 1, h), c);
  if (column == 7) g.fillRect(QRect(x + w - 1, y, 1, h), c);
  if (row >= 1 && row % 5 == 0) g.fillRect(QRect(x, y, w, 1), c);
}

}  // namespace mPaint
