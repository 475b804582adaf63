#pragma once
// Numbers90light: plain 10 x 9 grid of the numbers 1 to 90 (group picker, trend windows).
//
// Geometry: cw = (W - 2) / 10, ch = (H - 2) / 9, truncated; number n lies in column
// (n - 1) % 10 and row (n - 1) / 10, cell (cw*c, ch*r, cw, ch). 300 x 270 gives 29 x 29.
// A selected number is filled with its own colour ColorBackNumeri[n] (ColorBackSel is
// not used). Construction gives every number a random opaque colour; owners may
// overwrite ColorBackNumeri (e.g. in their Open handler); direct writes to either
// array do not repaint. A release toggles the first cell of the column-major scan
// that contains the point (edges included) and emits Action(n, newState).
// State methods, counters, Open and Action: see NumbersGridBase.h.

#include "NumbersGridBase.h"

class Numbers90light : public NumbersGridBase {
  Q_OBJECT
 public:
  explicit Numbers90light(QWidget* parent = nullptr);

  std::array<QColor, kMaxNumero + 1> ColorBackNumeri;

  QSize sizeHint() const override { return {300, 270}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};
