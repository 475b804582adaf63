#include "CustButton.h"

#include <QPainter>

CustButton::CustButton(QWidget* parent) : CustCaptionButtonBase(parent, 6) {}

void CustButton::SetCaption(const QString& caption) {
  mCaption = caption;
  update();
}

void CustButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  PaintFace(g, ColorBack, ColorBorder);
  PaintCaption(g, ColorText, mCaption, TextBold);
}
