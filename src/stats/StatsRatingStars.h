#pragma once
// The star rating picture of the forecast grids: five stars in a row.

#include <QColor>
#include <QRect>

class QPainter;

// Five rating stars in a row at the cell's left edge, each in a square as high
// as the cell, raised by one pixel; the first n are filled with `value` and
// outlined with `border`, the others filled with `back` and not outlined.
void DrawStarRating(QPainter& g, const QRect& cell, qint64 n, const QColor& value, const QColor& border,
                    const QColor& back);
