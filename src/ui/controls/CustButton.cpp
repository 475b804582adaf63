#include "CustButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

CustButton::CustButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void CustButton::SetCaption(const QString& caption) {
  mCaption = caption;
  update();
}

void CustButton::Push() { emit Action(); }

void CustButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int W = width(), H = height();
  auto pick = [this](const QColor& normal, const QColor& over, const QColor& down,
                     const QColor& disable) {
    QColor c = normal;
    if (bIsOver) c = over;
    if (bIsDown) c = down;
    if (!isEnabled()) c = disable;
    return c;
  };
  ctlpaint::FillRoundRect(g, 0, 0, W, H, Radius, Radius,
                          pick(ColorBack, ColorBackOver, ColorBackDown, ColorBackDisable));
  ctlpaint::FrameRoundRect(g, 0, 0, W, H, Radius, Radius,
                           pick(ColorBorder, ColorBorderOver, ColorBorderDown, ColorBorderDisable));
  const QColor text = pick(ColorText, ColorTextOver, ColorTextDown, ColorTextDisable);
  const QFont font = ctlpaint::MakeFont(TextFont, TextSize, TextBold, TextUnderline);
  const double w = std::trunc(ctlpaint::TextWidth(font, mCaption));
  const double h = std::trunc(ctlpaint::TextHeight(font, mCaption, W));
  ctlpaint::Text(g, font, text, (W - w) / 2.0, H - (H - h) / 2.0 - 5.0, mCaption);
}

void CustButton::mousePressEvent(QMouseEvent* e) {
  // Qt delivers no mouse events to a disabled widget, so a disabled button never
  // takes the press and no release follows.
  bIsDown = true;
  update();
  e->accept();
}

void CustButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!isEnabled()) return;  // disabled between press and release: bIsDown stays set
  bIsDown = false;
  update();
  emit Action();
}

void CustButton::enterEvent(QEnterEvent*) {
  if (!isEnabled()) return;
  bIsOver = true;
  update();
}

void CustButton::leaveEvent(QEvent*) {
  if (!isEnabled()) return;
  bIsOver = false;
  update();
}
