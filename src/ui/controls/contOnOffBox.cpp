/*
 * Paints a box with its caption and turns a mouse click into a change of value. A left release
 * over the box runs Push, which asks BeforeAction, writes through the subclass's SetValue and ends
 * with AfterToggle. Painting reads the public colour and size fields afresh, so a change to one of
 * them shows only at the next repaint.
 */
#include "contOnOffBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

contOnOffBox::contOnOffBox(QWidget* parent, bool round, QColor colorCheck, QColor colorText)
    : QWidget(parent), ColorCheck(colorCheck), ColorText(colorText), mRound(round) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
  resize(150, 20);  // a fresh box's frame; forms give each box its own
}

void contOnOffBox::SetCaption(const QString& caption) {
  mCaption = caption;
  update();
}

void contOnOffBox::StoreValue(bool value) {
  mValue = value;
  update();
}

void contOnOffBox::Push() {
  // A direct handler has written veto by the time emit returns; a queued one would be left with a
  // pointer to a dead local.
  bool veto = false;
  emit BeforeAction(&veto);
  if (veto) {
    update();
    return;
  }
  SetValue(!mValue);
  update();
  AfterToggle();
}

void contOnOffBox::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int W = width(), H = height();
  const int x0 = CheckSide == CheckRight ? W - H : 0;
  const int ob = OffsetBorder;

  QColor inside = ColorBackCheck, caption = ColorText, mark = ColorCheck;
  if (!isEnabled()) {
    QColor dIn, dCap;
    if (DisabledLook(&dIn, &dCap)) {
      inside = dIn;
      caption = dCap;
    }
    mark = ColorBorder;
  }

  // With H 20 and the default offsets and border, the frame is 18 wide from 1, the inside 16 wide
  // from 2, and k is 4, which leaves a mark 12 wide.
  const int inSide = H - 2 * ob - 2;
  const int outSide = H - 2 * ob;
  const int k = BorderWidth + ob + OffsetCheck;
  if (mRound) {
    ctlpaint::FillOval(g, x0 + ob + 1, ob + 1, inSide, inSide, inside);
    ctlpaint::FrameOval(g, x0 + ob, ob, outSide, outSide, BorderWidth, ColorBorder);
    if (mValue) ctlpaint::FillOval(g, x0 + k, k, H - 2 * k, H - 2 * k, mark);
  } else {
    ctlpaint::FillRect(g, x0 + ob + 1, ob + 1, inSide, inSide, inside);
    ctlpaint::FrameRect(g, x0 + ob, ob, outSide, outSide, BorderWidth, BorderWidth, ColorBorder);
    if (mValue) ctlpaint::FillRect(g, x0 + k, k, H - 2 * k, H - 2 * k, mark);
  }

  const QFont font = ctlpaint::MakeFont(TextFont, TextSize, TextBold, false);
  const double tw = ctlpaint::TextWidth(font, mCaption);
  const double th = ctlpaint::TextHeight(font, mCaption, W);
  const double left = CheckSide == CheckRight ? std::trunc(W - H - tw - 3.0 * ob) : H + 3.0 * ob;
  // With H 20 and th 16 this gives 2 + 12 + 1 = 15: the text is centred, with three quarters of
  // its height above the baseline.
  const double baseline = (H - th) / 2.0 + (th / 4.0) * 3.0 + 1.0;
  g.setClipRect(rect());
  ctlpaint::Text(g, font, caption, left, baseline, mCaption);
}

void contOnOffBox::mousePressEvent(QMouseEvent* e) {
  // Only the left button acts on a box; the others pass on to its parent.
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  // Accepting the press makes Qt send the matching release to this widget.
  e->accept();
}

void contOnOffBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  e->accept();
  // The pointer must still be over the box. Qt holds back Leave while a button is
  // pressed, so the release position is checked as well.
  if (IsOver && rect().contains(e->position().toPoint())) Push();
}

void contOnOffBox::enterEvent(QEnterEvent*) { IsOver = true; }

void contOnOffBox::leaveEvent(QEvent*) { IsOver = false; }
