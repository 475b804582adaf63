/*
 * Draws the five stars by scaling one fixed outline to the cell height and shifting it by that
 * height for each star. The cell's width is not consulted, so a cell narrower than five times its
 * height does not hold them all.
 */
#include "StatsRatingStars.h"

#include <QPainter>
#include <QPolygonF>

#include <array>

void DrawStarRating(QPainter& g, const QRect& cell, qint64 n, const QColor& value, const QColor& border,
                    const QColor& back) {
  // A five-pointed star on a 600 x 600 design square (y downwards); the last
  // point closes the outline.
  static constexpr std::array<QPointF, 11> kStar = {
      QPointF(306, 50),      QPointF(216.4, 195.9), QPointF(50, 236),      QPointF(161, 366.3),
      QPointF(147.8, 536.9), QPointF(306, 471.6),   QPointF(464.2, 536.9), QPointF(451, 366.3),
      QPointF(562, 236),     QPointF(395.6, 195.9), QPointF(306, 50)};
  const int H = cell.height();
  // In a cell 30 high the scale is 0.05: the top point (306, 50) lands at x 15.3, y 1.5, and the
  // third star is shifted by 60.
  const double s = H / 600.0;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  for (int k = 1; k <= 5; ++k) {
    QPolygonF star;
    for (const QPointF& p : kStar) star << QPointF(cell.x() + p.x() * s + (k - 1) * H, cell.y() + p.y() * s - 1);
    const bool earned = k <= n;
    g.setPen(Qt::NoPen);
    g.setBrush(earned ? value : back);
    g.drawPolygon(star);
    if (earned) {
      g.setPen(QPen(border, 1.0));
      g.setBrush(Qt::NoBrush);
      g.drawPolyline(star);
    }
  }
  g.restore();
}
