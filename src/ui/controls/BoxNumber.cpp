/*
 * Paints the box from its public fields as they stand at paint time, so several can be set before
 * one RefreshPaint().
 */
#include "BoxNumber.h"

#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

BoxNumber::BoxNumber(QWidget* parent) : QWidget(parent) {}

void BoxNumber::RefreshPaint() { update(); }

void BoxNumber::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setClipRect(rect());
  const int W = width(), H = height();
  // A quarter of the height, rounded down: at the hinted 125, d is 31 and the value is centred in
  // the bottom 93 pixels.
  const int d = static_cast<int>(std::trunc(H / 4.0));

  ctlpaint::FillRoundRect(g, 0, 0, W, H, Arco, Arco, ColorValoreBack);
  ctlpaint::FillRoundRect(g, 0, 0, W, d, Arco, Arco, ColorEtichettaBack);
  // Drawn after both fills so that neither covers the border.
  ctlpaint::FrameRoundRect(g, 0, 0, W, H, Arco, Arco, ColorBorder);

  const QFont fE = ctlpaint::MakeFont(QString(), TextSizeEtichetta, TextBoldEtichetta, false);
  const double twE = std::trunc(ctlpaint::TextWidth(fE, Etichetta));
  const double thE = std::trunc(ctlpaint::TextHeight(fE, Etichetta, 10000));
  ctlpaint::Text(g, fE, ColorEtichettaText, (W - twE) / 2.0, d - (d - thE) / 2.0 - thE / 5.0, Etichetta);

  const QFont fV = ctlpaint::MakeFont(QString(), TextSizeValore, TextBoldValore, false);
  const double twV = std::trunc(ctlpaint::TextWidth(fV, Valore));
  const double thV = std::trunc(ctlpaint::TextHeight(fV, Valore, 10000));
  ctlpaint::Text(g, fV, ColorValoreText, (W - twV) / 2.0, H - (3.0 * d - thV) / 2.0 - thV / 5.0, Valore);
}
