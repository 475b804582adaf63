/*
 * Draws a rating as five stars in squares as wide as the cell is high, taking the number of filled
 * stars from the cell's mark and hiding the cell's text.
 */
#include "StarsDelegate.h"

#include <QPainter>
#include <QPolygonF>

StarsDelegate::StarsDelegate(const GridDelegate* shared, GridColour value, GridColour border, GridColour back,
                             QObject* parent)
    : GridDelegate(shared, parent), value_(value), border_(border), back_(back) {}

std::vector<QPointF> StarsDelegate::Points(int H, int k) {
  static const double kStar[11][2] = {{306, 50},      {216.4, 195.9}, {50, 236},      {161, 366.3},
                                      {147.8, 536.9}, {306, 471.6},   {464.2, 536.9}, {451, 366.3},
                                      {562, 236},     {395.6, 195.9}, {306, 50}};
  // The outline is drawn on a 600-unit square. With H = 22 the tip (306, 50) of star 1 lands near
  // (11.2, 0.8), and star 3 lies 44 pixels further right.
  const double s = H / 600.0;
  std::vector<QPointF> pts;
  pts.reserve(11);
  for (const auto& p : kStar) pts.emplace_back(p[0] * s + (k - 1) * H, p[1] * s - 1);
  return pts;
}

void StarsDelegate::Paint(QPainter& g, int H, int earned, const QColor& value, const QColor& border,
                          const QColor& back) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  // No clamping is needed: a rating of 0 or less fills no star, one above 5 fills them all.
  for (int k = 1; k <= 5; ++k) {
    const std::vector<QPointF> pts = Points(H, k);
    const QPolygonF poly(QList<QPointF>(pts.begin(), pts.end()));
    g.setPen(Qt::NoPen);
    g.setBrush(k <= earned ? value : back);
    g.drawPolygon(poly);
    if (k <= earned) {
      // The outline follows the fill so that it stays on top.
      g.setBrush(Qt::NoBrush);
      g.setPen(QPen(border, 1));
      g.drawPolyline(poly);
    }
  }
  g.restore();
}

void StarsDelegate::PaintPicture(QPainter& g, const QRect& cell, const GridCell& c, const GridColumn&) const {
  if (c.listed) Paint(g, cell.height(), c.mark, value_.Value(), border_.Value(), back_.Value());
}

void StarsDelegate::AdjustText(GridText& t, const GridCell&, const GridColumn&) const { t.shown = false; }
