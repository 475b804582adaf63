#pragma once
// The program data of the product site ("/get-program-data/"): a JSON array of
// operator rows with the fifteen fields of TB01_GIOCAONLINE; a row with
// TB01_ID 0 carries the newest published version in TB01_URL. Reading,
// storing and the version comparison: no window, no network.

#include <QString>
#include <QStringList>
#include <QVector>

#include "data/archive/TB01_GIOCAONLINE.h"
#include "data/archive/mDB.h"

namespace mProgramData {

// Reads the whole array: every element must be an object with the fifteen
// keys (numbers as JSON numbers or digit texts, the flags true exactly when
// 1, the dates as "yyyy-mm-dd[ hh:mm:ss]" or ISO texts, null or empty for
// none, the texts without control characters and at most 1000 characters
// long). All or nothing: on the first fault returns false and *errore says,
// in Italian, which row and which key.
bool LeggiDatiProgramma(const QString& json, QVector<TB01_GIOCAONLINE>* righe, QString* errore);

// What storing the rows did.
struct EsitoDatiProgramma {
  bool ok = false;            // false: database error, nothing stored
  int salvati = 0;            // rows stored (inserted or updated)
  QStringList scartati;       // codes of operators whose address is not https, not stored
  QStringList versioni;       // version texts (trimmed) of the rows with TB01_ID 0, in order
};

// Stores the rows under their codes in one transaction. An operator row
// (TB01_ID not 0) whose TB01_URL is not an https address is not stored.
EsitoDatiProgramma SalvaDatiProgramma(const QVector<TB01_GIOCAONLINE>& righe, DbRef ref = {});

// A published version text as a number: every "." removed, then the number at
// its start ("2.49" -> 249, "3.00" -> 300, "2.5" -> 25, "beta" -> 0).
qint64 NumeroVersionePubblicata(const QString& versione);

}  // namespace mProgramData
