#pragma once
// The delay forecast list: for every number of the forecast query, its times
// drawn, longest, average and current delay, its break point (the average of
// its delays that are at least its average delay, fraction dropped) and its
// rating, 0 to 5 stars by the distance between current delay and break point.
// No widget here: the forecast window shows what this computes.

#include <QString>
#include <QStringList>
#include <vector>

#include "data/archive/mDB.h"

namespace pronrit {

struct Riga {
  // "Numero", "Numero Uscite", "Ritardo Massimo", "Ritardo Medio",
  // "Punto di Rottura", "Ritardo Attuale", "Valutazione".
  QStringList celle;
  qint64 numero = 0;
  qint64 rottura = 0;
  qint64 ritardoAttuale = 0;
  qint64 valutazione = 0;
};

// Stars for a distance of d draws, above or below the break point:
// 0-5 gives 5, 6-10 gives 4, 11-15 gives 3, 16-20 gives 2, 21-30 gives 1, more 0.
qint64 Valutazione(qint64 distanza);

// The rows in the query's order. filtro and ordine are the where and order
// clauses of the forecast query; with soloRottura a number is listed only when
// its current delay is at least its break point. An empty or failed query
// (a break point that cannot be read included) gives no row; *fallito (when
// given) tells a failed query from an empty one, and the handle's error
// state says why.
std::vector<Riga> Calcola(const QString& filtro, const QString& ordine, bool soloRottura, DbRef ref = {},
                          bool* fallito = nullptr);

}  // namespace pronrit
