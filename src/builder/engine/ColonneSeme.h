#pragma once
// The fixed seed columns that open the reduction of a run without conditions:
// patterns of six positions of the shuffled numbers (blocks of six, the cross
// columns of guarantee 3 and 2, the tail column of guarantee 3).

#include "Combinatorics.h"

#include <vector>

namespace engine {

// The seed columns for guarantee index `iGaranzia` (1 = G5 ... 4 = G2) and N
// chosen numbers, in the order they enter the reduced system. Each is six
// 1-based positions (of the shuffled numbers), all within 1..N. None for the
// integral guarantee (0), for an index outside 1..4, or for N below 6.
std::vector<Posizioni> ColonneSeme(qint64 iGaranzia, int n);

}  // namespace engine
