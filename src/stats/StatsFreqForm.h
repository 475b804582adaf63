#pragma once
// What the pair, triple and delay-forecast windows share beyond the frame of
// every statistics window (StatsChronoFrame.h), the list grid (ListGrid) and the
// import and star helpers (wStatsSpiaGemelliAndamenti.h): fitting the form's
// texts and the note an empty grid shows.

#include <QString>

class ListGrid;
class QLabel;

namespace statsfreq {

// Open Sans runs wider than the system font the forms were laid out with: a
// label whose text would not fit its box is set up to two pixels smaller.
void FitLabelText(QLabel* label);

// A short centred note over the rows of an empty grid ("" hides it); it lets
// every click through to the grid.
QLabel* MakeEmptyNote(ListGrid* grid);
void SetEmptyNote(QLabel* note, const QString& text);

}  // namespace statsfreq
