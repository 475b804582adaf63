#include "CustTabButton.h"

#include <QPainter>

#include "ControlPaint.h"

CustTabButton::CustTabButton(QWidget* parent) : CustCaptionButtonBase(parent, 10) {}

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
  const Face face = PaintFace(g, mSelected ? ColorBackSelected : ColorBackUnselected,
                              mSelected ? ColorBorderSelected : ColorBorderUnselected);
  // Straight sides from where the top corners end, then cover the lower corners and the
  // bottom edge so that the tab stays open towards its page.
  ctlpaint::Line(g, 0, Radius, 0, H, face.border);
  ctlpaint::Line(g, W - 1, Radius, W - 1, H, face.border);
  ctlpaint::FillRect(g, 1, Radius, W - 2, H, face.back);

  // A selected tab's caption is always bold.
  PaintCaption(g, mSelected ? ColorTextSelected : ColorTextUnselected, Caption,
               mSelected || TextBold);
}

void CustTabButton::Released() {
  if (!mSelected) {
    SetSelected(true);
    emit Action();
  }
  bIsDown = false;
  update();
}
