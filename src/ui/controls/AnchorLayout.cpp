/*
 * Computes each control's geometry from its stored design rectangle, not from its current one, so
 * repeated Apply calls do not accumulate shifts.
 */
#include "AnchorLayout.h"

#include <QWidget>
#include <algorithm>

void AnchorLayout::Place(QWidget* w, int left, int top, int width, int height, int anchors) {
  w->setGeometry(left, top, width, height);
  items_.push_back({w, QRect(left, top, width, height), anchors});
}

void AnchorLayout::Keep(QWidget* w, int anchors) { items_.push_back({w, w->geometry(), anchors}); }

void AnchorLayout::Apply(QSize size) const {
  const int dx = size.width() - design_.width();
  const int dy = size.height() - design_.height();
  for (const Item& it : items_) {
    QRect r = it.design;
    // Anchored to both sides, a control absorbs the whole change in width: with dx = -50, a width
    // of 30 becomes 0, not -20.
    if ((it.anchors & L) && (it.anchors & R)) {
      r.setWidth(std::max(0, r.width() + dx));
    } else if (it.anchors & R) {
      r.moveLeft(r.left() + dx);
    }
    if ((it.anchors & T) && (it.anchors & B)) {
      r.setHeight(std::max(0, r.height() + dy));
    } else if (it.anchors & B) {
      r.moveTop(r.top() + dy);
    }
    it.w->setGeometry(r);
  }
}
