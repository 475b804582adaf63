#pragma once
// The draw history file shipped with the program (resources/superenalotto-history.csv)
// and the reference archive built from it.

#include <QString>
#include <QVector>
#include <optional>

#include "DrawStoring.h"

namespace mHistory {

// One draw of the history file as a detail dictionary, in the form the detail
// page reader gives (amounts in euros, plain decimal texts). The file lacks
// the prize pool and the totals: the total winners and the total amount won
// are summed over the categories, the prize pool is 0.
struct Draw {
  int line = 0;  // line in the file, from 1 (the header)
  mDrawStoring::DetailDictionary detail;
};

// Reads the whole file, draws in date order. nullopt with an Italian message
// in *error when the file cannot be read or a line is malformed.
std::optional<QVector<Draw>> ReadHistoryFile(const QString& path, QString* error);

// Creates the archive `outPath` (which must not exist) from the schema and
// stores every draw of the history file through mDrawStoring::StoreDraw, with
// the amounts taken as euros. All or nothing: on failure the file is removed
// and *error says why. *stored receives the number of draws stored.
bool BuildReferenceArchive(const QString& csvPath, const QString& outPath, QString* error, int* stored = nullptr);

}  // namespace mHistory
