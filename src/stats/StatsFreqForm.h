#pragma once
// What the pair, triple, twin, spy and delay-forecast windows share beyond the
// frame of every statistics window (StatsChronoFrame.h) and the import and star
// helpers (wStatsSpiaGemelliAndamenti.h): their result grid, fitting the form's
// texts and the note an empty grid shows.

#include <QRect>
#include <QString>

class ListGrid;
class QLabel;
class QWidget;

namespace statsfreq {

// A result grid of `columns` columns: Open Sans 14 in rows 25 high, white where
// no column reaches, in the rows and in the heading.
ListGrid* MakeGrid(QWidget* parent, const char* name, int columns, const QRect& geometry);

// Open Sans runs wider than the system font the forms were laid out with: a
// label whose text would not fit its box is set up to two pixels smaller.
void FitLabelText(QLabel* label);

// A short centred note over the rows of an empty grid ("" hides it); it lets
// every click through to the grid.
QLabel* MakeEmptyNote(ListGrid* grid);
void SetEmptyNote(QLabel* note, const QString& text);

}  // namespace statsfreq
