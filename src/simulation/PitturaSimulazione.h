#pragma once
// Painting of the replay canvas: the background, then the picture of the
// replay on show, drawn from a frame of the model (Simulazione.h).
//
// Draw replay: eight balls in a row (six yellow numbers, the red Jolly and
// the blue SuperStar), the number on each ball and its caption under it.
// System replay: "Numeri vincenti: " with its count, and six boxes (2, 3, 4,
// 5, 5+1, 6) with the number of columns of each score beside them.

#include <QColor>
#include <QSize>
#include <vector>

#include "Simulazione.h"

class QPainter;

namespace simulazione {

// Fills the canvas (size `area`) with `sfondo`, then draws the picture of
// `tipo` (0 draw, 1 system; any other value: background only) with the slots
// of `caselle` (a frame of the model, in slot order).
void DisegnaReplay(QPainter& g, QSize area, const QColor& sfondo, int tipo, const std::vector<Replay::Casella>& caselle);

}  // namespace simulazione
