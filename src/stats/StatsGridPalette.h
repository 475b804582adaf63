#pragma once
// The colours of the frequency and forecast lists: the program's grid palette
// with the names these windows give the number texts, the colour of the
// counts and the stars of a rating.

#include <QColor>

#include "GridPalette.h"

struct StatsGridPalette : GridPalette {
  QColor ColorTextNum = ColorCellText;
  QColor ColorTextNumSel = ColorCellTextSel;
  QColor ColorTextVolte{0x10, 0x7F, 0x01};
  QColor ColorTextVolteSel{0xFD, 0xC3, 0x00};
  // The stars: a star's fill, its outline and the fill of a star not earned.
  QColor ReviewsValueColor{0xFF, 0xC3, 0x01};
  QColor ReviewsBorderColor{0xFF, 0xA6, 0x08};
  QColor ReviewsBackColor{0xDD, 0xDD, 0xDD};
};
