#pragma once
// What the spy-number, twin-frequency and the two trend windows share beyond the
// statistics window frame (StatsChronoFrame.h): the import into the system
// builder, the number picker of the trend windows and the set-up of the list
// grids of the spy and twin windows (their star ratings: StarsDelegate.h).

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

class ListGrid;
class Numbers90light;
class QPainter;
class QWidget;

namespace spiaGemelliTrend {

// ---- Import into the system builder ----

// Selects each number on the builder's grid (whatever its state; 0 and numbers
// outside 1..90 change nothing), then refreshes the builder's counters once and
// marks its system to be worked out again from the first stage.
void ImportaNelSistema(const std::vector<qint64>& numeri);

// ---- Number picker ----

// The 90-number picker ("oNum") of the two trend windows: Open Sans 14, dark
// text on white, yellow borders, yellow when selected, grey when disabled.
Numbers90light* NuovaGrigliaNumeri(QWidget* parent, const QRect& geometry);

// ---- List grid ----

// The list grid of the spy and twin windows: a statistics result grid
// (statsfreq::MakeGrid) whose heading row is in Open Sans 13, 22 points high,
// in a sunken frame, with 4 points beside each text.
ListGrid* NuovaLista(QWidget* parent, const char* name, int columns, const QRect& geometry);

}  // namespace spiaGemelliTrend
