#pragma once
// GridPalette: the colours the program's list grids are painted in.
//
// A page or window whose grids take these colours derives from it, so the
// colours are its own colour properties under these names, and the looks of
// its grids' columns (GridColumn::Sched, Row and Ris) read them at each
// paint; one whose grid looks different sets the few colours that differ in
// its constructor. Nothing changes them after that. Three background sets,
// each for even rows (Back), odd rows (BackAlt) and the selected row
// (BackSel): Sched for the date, position and column-number columns, Row for
// the number columns, Ris for the statistic columns; then the dividers and
// the texts.

#include <QColor>

struct GridPalette {
  QColor ColorSchedBack{0xEE, 0xEE, 0xEE};
  QColor ColorSchedBackAlt{0xDD, 0xDD, 0xDD};
  QColor ColorSchedBackSel{0x80, 0x80, 0x80};
  QColor ColorRowBack{0xFF, 0xFF, 0xFF};
  QColor ColorRowBackAlt{0xFF, 0xFB, 0xEC};
  QColor ColorRowBackSel{0x0F, 0x7F, 0xFE};
  QColor ColorRisBack{0xFE, 0xFE, 0xFE};
  QColor ColorRisBackAlt{0xED, 0xED, 0xED};
  QColor ColorRisBackSel{0xCC, 0xCC, 0xCC};
  // Dividers and marks.
  QColor ColorCellDivider{0xC0, 0xC0, 0xC0};
  // Texts of the number columns and of the position columns.
  QColor ColorCellText{0x22, 0x22, 0x22};
  QColor ColorCellTextSel{0xFF, 0xFF, 0xFF};
  QColor ColorTextPos{0x80, 0x80, 0x80};
  QColor ColorTextPosSel{0xCC, 0xCC, 0xCC};
};
