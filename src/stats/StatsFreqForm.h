#pragma once
// What the pair, triple and delay-forecast windows share beyond the frame of
// every statistics window (StatsChronoFrame.h) and the list grid (ListGrid):
// fitting the form's texts, the note an empty grid shows, the import into the
// system builder.

#include <QList>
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

// Selects the numbers on the builder's grid, in order (a disabled number becomes
// selected, numbers outside 1..90 are skipped), then recounts its counters once
// and marks the builder's system to be generated again from the first stage.
void ImportaNelSistema(const QList<qint64>& numbers);

}  // namespace statsfreq
