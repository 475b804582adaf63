/*
 * Draws strokes, bars and a ring for the bits of a cell's mark and restyles the text when the
 * kZero bit is set; each bit is tested on its own, so marks combine freely.
 */
#include "NumberMarksDelegate.h"

#include <QPainter>

#include "ControlPaint.h"

NumberMarksDelegate::NumberMarksDelegate(const GridDelegate* shared, std::array<GridColour, 3> groups, GridColour zero,
                                         QObject* parent)
    : GridDelegate(shared, parent), groups_(groups), zero_(zero) {}

void NumberMarksDelegate::PaintPicture(QPainter& g, const QRect& cell, const GridCell& c,
                                       const GridColumn& look) const {
  if (!c.listed || c.mark == 0) return;
  const int W = cell.width(), H = cell.height();
  const QColor line = look.lines.ValueOr(QColor(0, 0, 0));
  if (c.mark & kTwin) {
    ctlpaint::Line(g, 6, 6, 9, 3, line);
    ctlpaint::Line(g, 6, 9, 12, 3, line);
  }
  static constexpr int kBarX[3] = {7, 14, 22};
  static constexpr int kBarW[3] = {8, 8, 7};
  static constexpr int kGroup[3] = {kGroup1, kGroup2, kGroup3};
  // The first bar runs from x = 7 to 15 and the second starts at 14, so ascending order is what
  // puts the later group on top.
  for (size_t k = 0; k < 3; ++k)
    if (c.mark & kGroup[k]) ctlpaint::FillRect(g, kBarX[k], H - 4, kBarW[k], 2, groups_[k].Value());
  if (c.mark & kFixed) ctlpaint::FrameRoundRect(g, 6, 3, W - 12, H - 4, 4, 4, line);
}

void NumberMarksDelegate::AdjustText(GridText& t, const GridCell& c, const GridColumn&) const {
  if (!(c.mark & kZero)) return;
  t.colour = zero_.Value();
  t.font.setBold(true);
}
