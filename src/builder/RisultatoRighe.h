#pragma once
// The rows of the result grid of the builder page, without any widget: one row
// per column of the reduced system, 24 cells computed from the column alone
// (its number, its six numbers and eighteen statistics).

#include <QString>
#include <QtGlobal>

#include <array>

#include "data/user/ColonneCompatte.h"

namespace risultato {

inline constexpr int kColonne = 24;

// Cells of the grid: 0 the column number, 1..6 the numbers, 7 the sum, 8 the
// even and 9 the odd count, 10 the twins, 11 the smallest and 12 the largest
// gap between neighbouring numbers, 13..23 the counts in the eleven ranges.
enum Cella : int {
  kCol = 0,
  kNum1 = 1,
  kNum6 = 6,
  kSomma = 7,
  kPari = 8,
  kDispari = 9,
  kGemelli = 10,
  kDistMin = 11,
  kDistMax = 12,
  kPrimoIntervallo = 13,
};

// The eleven ranges of cells 13..23, bounds included.
struct Intervallo {
  int da, a;
};
inline constexpr std::array<Intervallo, 11> kIntervalli{{
    {1, 15}, {16, 30}, {31, 45}, {46, 60}, {61, 75}, {76, 90},
    {1, 30}, {31, 60}, {61, 90},
    {1, 45}, {46, 90},
}};

// Heading, width in points and alignment of each cell.
QString Intestazione(int colonna);
int Larghezza(int colonna);
// The widths as one comma-separated text, from column 0.
QString Larghezze();
Qt::Alignment Allineamento(int colonna);

// The 24 values of a row; cell 0 is the column's number.
using ValoriRiga = std::array<qint64, kColonne>;
ValoriRiga Valori(qint64 numeroColonna, const ColonnaCompatta& numeri);
ValoriRiga Valori(const ClsColonna& c);

// The text of a cell: plain decimal digits; cell 0 is followed by "°".
QString Testo(const ValoriRiga& riga, int colonna);

}  // namespace risultato
