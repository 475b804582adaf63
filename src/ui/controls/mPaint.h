#pragma once
// mPaint: cell painting shared by the list grids.
//
// Both functions paint one cell: `cell` is the cell's rectangle in the painter's
// coordinates (a delegate passes option.rect). Row and column count from 0.

#include <QColor>
#include <QRect>

class QPainter;

namespace mPaint {

// Fills the whole cell with cEven when row mod 2 is 0 and with cOdd otherwise (a
// negative odd row takes cOdd). The column is not used. The painter's pen and brush
// are left in the chosen colour. Pass one colour twice to paint a row in one colour.
void DrawBackCell(QPainter& g, const QRect& cell, qint64 row, qint64 column, const QColor& cEven,
                  const QColor& cOdd);

// Dividers of the saved-system column grid, one-pixel lines in colour c: the left edge
// of columns 1 and 7, the right edge of column 7, and the top edge of every row that
// is a positive multiple of 5.
void DrawCellForColonneSistema(QPainter& g, const QRect& cell, qint64 row, qint64 column,
                               const QColor& c);

}  // namespace mPaint
