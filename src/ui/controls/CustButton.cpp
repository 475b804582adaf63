#include "CustButton.h"

#include <QPainter>

CustButton::CustButton(QWidget* parent) : CustCaptionButtonBase(parent, 6) {}

void CustButton::SetColours(const QColor& back, const QColor& over, const QColor& down, const QColor& text) {
  ColorBack = back;
  ColorBorder = back;
  ColorText = text;
  ColorBackOver = over;
  ColorBorderOver = back;
  ColorTextOver = text;
  ColorBackDown = down;
  ColorBorderDown = back;
  ColorTextDown = text;
  ColorBackDisable = QColor(0xC0, 0xC0, 0xC0);
  ColorBorderDisable = QColor(0x80, 0x80, 0x80);
  ColorTextDisable = QColor(0x80, 0x80, 0x80);
}

void CustButton::SetCaption(const QString& caption) {
  mCaption = caption;
  update();
}

void CustButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  PaintFace(g, ColorBack, ColorBorder);
  PaintCaption(g, ColorText, mCaption, TextBold);
}
