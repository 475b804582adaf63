/*
 * Fills the box spanned by two points with one colour; both setters store their value and schedule
 * the repaint that reads it.
 */
#include "LineaPagina.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

LineaPagina::LineaPagina(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void LineaPagina::SetPunti(int x1, int y1, int x2, int y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  // The + 1 counts both end pixels: (10, 5) to (40, 5) gives a widget of 31 by 1.
  setGeometry(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
  update();
}

void LineaPagina::SetBorderColor(const QColor& c) {
  colore_ = c;
  update();
}

void LineaPagina::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setPen(Qt::NoPen);
  g.fillRect(rect(), colore_);
}
