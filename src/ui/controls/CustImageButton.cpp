#include "CustImageButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "ControlPaint.h"

CustImageButton::CustImageButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void CustImageButton::Push() { emit Action(); }

void CustImageButton::paintEvent(QPaintEvent*) {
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
  if (!Icon.isNull()) {
    const QSizeF s = Icon.deviceIndependentSize();
    g.drawPixmap(QPointF((W - s.width()) / 2.0, (H - s.height()) / 2.0), Icon);
  }
}

void CustImageButton::mousePressEvent(QMouseEvent* e) {
  bIsDown = true;
  update();
  e->accept();
}

void CustImageButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!isEnabled()) return;
  bIsDown = false;
  update();
  emit Action();
}

void CustImageButton::enterEvent(QEnterEvent*) {
  if (!isEnabled()) return;
  bIsOver = true;
  update();
}

void CustImageButton::leaveEvent(QEvent*) {
  if (!isEnabled()) return;
  bIsOver = false;
  update();
}
