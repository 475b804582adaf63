/*
 * Paints the shared button face and centres the picture on it, if there is one.
 */
#include "CustImageButton.h"

#include <QPainter>

CustImageButton::CustImageButton(QWidget* parent) : CustButtonBase(parent, 6) {}

void CustImageButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  PaintFace(g, ColorBack, ColorBorder);
  if (!Icon.isNull()) {
    // Logical size, so high-density pixmaps stay centred.
    const QSizeF s = Icon.deviceIndependentSize();
    g.drawPixmap(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), Icon);
  }
}
