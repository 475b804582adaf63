#pragma once
// Numbers90: the system builder's grid of the numbers 1 to 90 (10 columns by 9 rows)
// inside a ring of 42 quick-selection buttons.
//
// Geometry, from the widget's width W and height H: cell width cw = (W - 2) / 12 and
// height ch = (H - 2) / 11, truncated; cell (c, r), c = 0..11, r = 0..10, is the
// rectangle (cw*c, ch*r, cw, ch). Inner cells (c 1..10, r 1..9) hold
// n = (r - 1) * 10 + c; the other 42 cells are the ring. 384 x 352 gives 31 x 31 cells.
//
// A release on a number toggles it (free <-> selected; a disabled number stays
// disabled) and emits Action(n, newState). A release on a ring button selects every
// number of its set that is not disabled, in the set's order, emitting Action(n, 1) for
// each (numbers met twice are reported twice):
//   left column, row r      the decade (r-1)*10+1 .. (r-1)*10+10
//   top/bottom row, col c   c, c+10, ..., c+80
//   corners                 diagonals 1,12..89 (top-left), 9,18..81 (bottom-left),
//                           10,19..82 (top-right), 2,13..90 (bottom-right)
//   right column, row r     the concentric frame min(r, 10-r) (1 outermost .. 5 = 45,46)
// A point on the line between two cells acts on the first cell of the column-major
// scan only. Ring commands never deselect and never enable.
// State methods, counters, Open and Action: see NumbersGridBase.h.

#include <QList>

#include "NumbersGridBase.h"

class Numbers90 : public NumbersGridBase {
  Q_OBJECT
 public:
  explicit Numbers90(QWidget* parent = nullptr);

  QColor ColorBackOut{0xFD, 0xC3, 0x00};        // face of a ring button
  QColor ColorTextOut{0x33, 0x33, 0x33};        // strokes of the ring symbols
  QColor ColorBackOutBorder{0x4E, 0x9F, 0x43};  // band around the ring faces
  qint64 RadiusOutButtons = 6;                  // corner arc of a ring face

  // The numbers a ring cell walks, in order (with repetitions); empty for inner cells
  // and cells outside the grid.
  static QList<qint64> RingNumbers(int column, int row);

  QSize sizeHint() const override { return {384, 352}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void PaintRingSymbol(QPainter& g, int c, int r, int x, int y, int cw, int ch);
};
