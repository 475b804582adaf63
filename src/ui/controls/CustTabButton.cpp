#include "CustTabButton.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

CustTabButton::CustTabButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void CustTabButton::SetSelected(bool selected) {
  mSelected = selected;
  update();
}

void CustTabButton::Push() {
  SetSelected(true);
  emit Action();
}

void CustTabButton::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int W = width(), H = height();
  auto pick = [this](const QColor& selected, const QColor& unselected, const QColor& over,
                     const QColor& down, const QColor& disable) {
    QColor c = mSelected ? selected : unselected;
    if (bIsOver) c = over;
    if (bIsDown) c = down;
    if (!isEnabled()) c = disable;
    return c;
  };
  const QColor back =
      pick(ColorBackSelected, ColorBackUnselected, ColorBackOver, ColorBackDown, ColorBackDisable);
  const QColor border = pick(ColorBorderSelected, ColorBorderUnselected, ColorBorderOver,
                             ColorBorderDown, ColorBorderDisable);
  ctlpaint::FillRoundRect(g, 0, 0, W, H, Radius, Radius, back);
  ctlpaint::FrameRoundRect(g, 0, 0, W, H, Radius, Radius, border);
  // Straight sides from where the top corners end, then cover the lower corners and the
  // bottom edge so that the tab stays open towards its page.
  ctlpaint::Line(g, 0, Radius, 0, H, border);
  ctlpaint::Line(g, W - 1, Radius, W - 1, H, border);
  ctlpaint::FillRect(g, 1, Radius, W - 2, H, back);

  const QColor text =
      pick(ColorTextSelected, ColorTextUnselected, ColorTextOver, ColorTextDown, ColorTextDisable);
  const QFont font = ctlpaint::MakeFont(TextFont, TextSize, mSelected ? true : TextBold, TextUnderline);
  const double w = std::trunc(ctlpaint::TextWidth(font, Caption));
  const double h = std::trunc(ctlpaint::TextHeight(font, Caption, W));
  ctlpaint::Text(g, font, text, (W - w) / 2.0, H - (H - h) / 2.0 - 5.0, Caption);
}

void CustTabButton::mousePressEvent(QMouseEvent* e) {
  bIsDown = true;
  update();
  e->accept();
}

void CustTabButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!isEnabled()) return;
  if (!mSelected) {
    SetSelected(true);
    emit Action();
  }
  bIsDown = false;
  update();
}

void CustTabButton::enterEvent(QEnterEvent*) {
  if (!isEnabled()) return;
  bIsOver = true;
  update();
}

void CustTabButton::leaveEvent(QEvent*) {
  if (!isEnabled()) return;
  bIsOver = false;
  update();
}
