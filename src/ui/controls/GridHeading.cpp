/*
 * Draws one heading section. A text that fits its section is left to QHeaderView; a wider one is
 * drawn over an empty section in the smaller font FontThatFits gives, with the style's margin kept
 * free on both sides.
 */
#include "GridHeading.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include "ControlPaint.h"

void GridHeading::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const QString text =
      model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
  const double room = rect.width() - 2.0 * margin;
  if (text.isEmpty() || ctlpaint::TextWidth(painter->font(), text) <= room) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // The section as the style draws it, without its text; then the text.
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  // This fills in the section's own data, its text included, so the rectangle and the cleared text
  // must be set after it, or the heading would be drawn twice.
  initStyleOptionForIndex(&opt, logicalIndex);
  opt.rect = rect;
  opt.text.clear();
  painter->save();  // the style leaves its own clipping behind
  style()->drawControl(QStyle::CE_Header, &opt, painter, this);
  painter->restore();
  painter->save();
  painter->setClipRect(rect);
  painter->setFont(ctlpaint::FontThatFits(painter->font(), text, room));
  painter->setPen(opt.palette.color(QPalette::ButtonText));
  painter->drawText(rect.adjusted(margin, 0, -margin, 0), static_cast<int>(opt.textAlignment | Qt::AlignVCenter),
                    text);
  painter->restore();
}
