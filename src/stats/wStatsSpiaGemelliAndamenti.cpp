/*
 * Holds what several statistics windows would otherwise repeat: handing numbers to the system
 * builder, and making the number picker and the list grids. The import reaches the builder through
 * wMain::Instance() and passes the list on whole. The two makers take parent and position from the
 * caller, return the styled widget and keep no state here.
 */
#include "wStatsSpiaGemelliAndamenti.h"

#include <QPainter>


#include "ControlPaint.h"
#include "ListGrid.h"
#include "Numbers90light.h"
#include "StatsFreqForm.h"
#include "builder/contCreaSistema.h"
#include "ui/main/wMain.h"

namespace spiaGemelliTrend {

// ---- Import into the system builder ----

void ImportaNelSistema(const std::vector<qint64>& numeri) { wMain::Instance()->cntCreaSist()->ImportaNumeri(numeri); }

// ---- Number picker ----

Numbers90light* NuovaGrigliaNumeri(QWidget* parent, const QRect& geometry) {
  auto* oNum = new Numbers90light(parent);
  oNum->setObjectName("oNum");
  oNum->setGeometry(geometry);
  oNum->TextFont = QStringLiteral("Open Sans");
  oNum->TextSize = 14;
  oNum->TextBold = false;
  oNum->TextUnderline = false;
  oNum->ColorBack = QColor(0xFF, 0xFF, 0xFF);
  oNum->ColorText = QColor(0x33, 0x33, 0x33);
  // Same colour as the unselected text: a selected number stands out by its yellow background
  // alone.
  oNum->ColorTextSel = QColor(0x33, 0x33, 0x33);
  oNum->ColorBackDisable = QColor(0xC0, 0xC0, 0xC0);
  oNum->ColorTextDisable = QColor(0xFF, 0xFF, 0xFF);
  oNum->ColorBorder = QColor(0xFD, 0xC3, 0x00);
  oNum->ColorBorderSel = QColor(0xFD, 0xC3, 0x00);
  oNum->ColorBorderDisable = QColor(0xFD, 0xC3, 0x00);
  oNum->ColorBackSel = QColor(0xFD, 0xC3, 0x00);
  return oNum;
}

// ---- List grid ----

ListGrid* NuovaLista(QWidget* parent, const char* name, int columns, const QRect& geometry) {
  ListGrid* grid = statsfreq::MakeGrid(parent, name, columns, geometry);
  // The settings from here on adjust the grid statsfreq::MakeGrid has already set up, so they must
  // follow it.
  grid->SetHeadingFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false), 22);
  // These lists keep their sunken frame, wider text margins, scrolling by
  // whole rows and Tab moving from cell to cell.
  grid->setFrameShadow(QFrame::Sunken);
  grid->SetTextMargin(4);
  grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  grid->setTabKeyNavigation(true);
  return grid;
}

}  // namespace spiaGemelliTrend
