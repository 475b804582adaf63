#pragma once
// One rule of a user algorithm, as a row of AL02_REGOLE.
//
// AL02_COMANDO: 0 "Seleziona", 1 "Deseleziona", 2 "Disabilita", 3 "Inverti selezione".
// AL02_TIPO: 0 "Numeri più ritardatari", 1 "Numeri più frequenti", 2 "Ultime estrazioni",
// 3 "Gemelli", 4 "Numeri esatti", 5 "Da pos. ritar. ultime estrazioni",
// 6 "Da pos. freq. ultime estrazioni", 7 "Decadi".

#include <QtGlobal>

class AL02_REGOLE {
 public:
  qint64 AL02_ID = 0;       // assigned by the database on insert
  qint64 AL02_AL = 0;       // upper bound of the range
  qint64 AL02_TIPO = 0;     // number source
  qint64 AL02_DAL = 0;      // lower bound of the range
  qint64 AL02_COMANDO = 0;  // command
  double AL02_POS = 0.0;    // position within the algorithm, lowest first
  qint64 AL02_ID_AL01 = 0;  // AL01_ID of the owning algorithm
};
