/*
 * Sets up and paints the plain caption button. The colour setters only fill fields, which
 * paintEvent hands to the base class's PaintFace and PaintCaption; those choose the variant for
 * the current state.
 */
#include "CustButton.h"

#include <QPainter>

CustButton::CustButton(QWidget* parent) : CustCaptionButtonBase(parent, 6) {}

CustButton::CustButton(QWidget* parent, const QString& name, const QString& caption) : CustButton(parent) {
  setObjectName(name);
  mCaption = caption;
}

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

void CustButton::SetHelpColours() {
  SetColours(QColor(0x0F, 0x7F, 0xFE), QColor(0x2B, 0xA5, 0xFE), QColor(0x0D, 0x6F, 0xDF), QColor(0xFF, 0xFE, 0xFE));
}

void CustButton::SetCaption(const QString& caption) {
  mCaption = caption;
  update();
}

void CustButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  PaintFace(g, ColorBack, ColorBorder);
  // Drawn after the face, whose fill would otherwise cover it. Only the normal colour is passed,
  // since PaintCaption knows the other three.
  PaintCaption(g, ColorText, mCaption, TextBold);
}
