/*
 * Turns mouse events into the over and pressed flags and paints the face and caption those flags
 * call for. Each handler changes a flag and requests a repaint; the subclasses' paintEvent then
 * calls PaintFace and PaintCaption, which both choose colours through Pick and so agree on the
 * state.
 */
#include "CustButtonBase.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

CustButtonBase::CustButtonBase(QWidget* parent, int radius) : QWidget(parent), Radius(radius) {
  setFocusPolicy(Qt::NoFocus);
}

QColor CustButtonBase::Pick(const QColor& normal, const QColor& over, const QColor& down,
                            const QColor& disable) const {
  QColor c = normal;
  if (bIsOver) c = over;
  if (bIsDown) c = down;
  if (!isEnabled()) c = disable;
  return c;
}

CustButtonBase::Face CustButtonBase::PaintFace(QPainter& g, const QColor& back, const QColor& border) {
  const Face f{Pick(back, ColorBackOver, ColorBackDown, ColorBackDisable),
               Pick(border, ColorBorderOver, ColorBorderDown, ColorBorderDisable)};
  ctlpaint::FillRoundRect(g, 0, 0, width(), height(), Radius, Radius, f.back);
  ctlpaint::FrameRoundRect(g, 0, 0, width(), height(), Radius, Radius, f.border);
  return f;
}

void CustButtonBase::Released() {
  // Cleared before the signal, so a handler of Action already finds the button unpressed.
  bIsDown = false;
  update();
  emit Action();
}

void CustButtonBase::mousePressEvent(QMouseEvent* e) {
  // Qt delivers no mouse events to a disabled widget, so a disabled button never
  // takes the press and no release follows.
  bIsDown = true;
  update();
  // Accepting keeps the press from passing on to the parent widget.
  e->accept();
}

void CustButtonBase::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!isEnabled()) return;  // disabled between press and release: bIsDown stays set
  Released();
}

void CustButtonBase::enterEvent(QEnterEvent*) {
  if (!isEnabled()) return;
  bIsOver = true;
  update();
}

void CustButtonBase::leaveEvent(QEvent*) {
  if (!isEnabled()) return;
  bIsOver = false;
  update();
}

void CustCaptionButtonBase::PaintCaption(QPainter& g, const QColor& text, const QString& caption,
                                         bool bold) {
  const QColor colour = Pick(text, ColorTextOver, ColorTextDown, ColorTextDisable);
  const QFont font = ctlpaint::MakeFont(TextFont, TextSize, bold, TextUnderline);
  const int W = width(), H = height();
  const double w = std::trunc(ctlpaint::TextWidth(font, caption));
  const double h = std::trunc(ctlpaint::TextHeight(font, caption, W));
  // With W 150, H 30, a width of 80.7 and a height of 19.2, the truncated 80 and 19 give x = 35
  // and a baseline of 30 - 5.5 - 5 = 19.5.
  ctlpaint::Text(g, font, colour, (W - w) / 2.0, H - (H - h) / 2.0 - 5.0, caption);
}
