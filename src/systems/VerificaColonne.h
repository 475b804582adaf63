#pragma once
// What the saved-systems page computes without widgets: reading the typed
// draw, scoring a system's columns against it, the system's own numbers, the
// CSV text of the columns and the file name offered for it.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "data/user/ClsColonna.h"
#include "data/user/ColonneCompatte.h"

namespace verifica {

// A draw to score against: six different numbers of 1 to 90 and the Jolly
// (0 when none was given).
struct Estrazione {
  std::array<qint64, 6> Numeri{};
  qint64 Jolly = 0;
};

// The typed fields read as a draw. Without a draw, Errore says why in a short
// Italian sentence and Vuota tells that none of the six fields holds anything.
struct LetturaEstrazione {
  std::optional<Estrazione> Draw;
  QString Errore;
  bool Vuota = false;
};

// Each of the six texts must be a whole number of 1 to 90 (blanks around it
// and leading zeros allowed), all different; the Jolly may be empty, else a
// number of 1 to 90 that is not one of the six.
LetturaEstrazione LeggiEstrazione(const std::array<QString, 6>& numeri, const QString& jolly);

// Result of one column: the hits 0 to 6, or CinquePiuUno for five hits and
// the Jolly; Nessuno before a verification.
constexpr qint8 Nessuno = -1;
constexpr qint8 CinquePiuUno = 7;

// The rows of the totals table, in order: "0", "1", "2", "3", "4", "5",
// "5+1", "6".
constexpr int kRigheTotali = 8;
const QStringList& EtichetteTotali();
// The row of the totals table a result counts in (-1 for Nessuno).
int RigaTotale(qint8 risultato);
// "0" to "6", "5+1"; "" for Nessuno.
const QString& TestoRisultato(qint8 risultato);

struct EsitoVerifica {
  std::vector<qint8> risultati;             // one per column, in the columns' order
  std::array<qint64, kRigheTotali> totali{};  // columns per row of the totals table
};

// Scores every column: each drawn number counts once for a column that holds
// it; five hits with the Jolly among the column's numbers make "5+1".
EsitoVerifica VerificaColonne(const std::vector<ClsColonna>& colonne, const Estrazione& e);
// The same for a compact block (millions of columns in a few hundredths of a
// second, on a worker for the page): `ferma`, when given, ends the scoring
// early, with only the columns scored so far.
EsitoVerifica VerificaColonne(const ColonneCompatte& colonne, const Estrazione& e,
                              const std::atomic<bool>* ferma = nullptr);

// The numbers of a saved system's "1,5,12" text, in their order: each item
// read for the number at its start (0 when it has none).
std::vector<qint64> NumeriSistema(const QString& testo);
// How many different numbers of the system are among the six drawn.
qint64 ContaNumeriVincenti(const std::vector<qint64>& numeri, const Estrazione& e);

// The value of the number written at the start of a text (blanks before it
// skipped, a sign allowed), 0 when there is none.
qint64 LeggiNumero(const QString& testo);

// One line per column, "1;2;3;4;5;90" and the end of line, ASCII only.
QByteArray TestoCsv(const std::vector<ClsColonna>& colonne);
// The lines of the columns da to a - 1 of a block.
QByteArray TestoCsv(const ColonneCompatte& colonne, qint64 da, qint64 a);

// How writing a CSV file ended: written whole and in place, stopped, or
// failed (the file's error and its text). Stopped or failed, nothing is left
// of it: an earlier file of that name stays as it was.
struct EsitoCsv {
  bool ok = false;
  bool fermata = false;
  QFileDevice::FileError errore = QFileDevice::NoError;
  QString testoErrore;
};
// Writes the lines of every column into `percorso` through a temporary file
// in the same folder, put in its place only once it is whole. `scritte`, when
// given, follows the columns written; `ferma` stops it.
EsitoCsv ScriviCsv(const ColonneCompatte& colonne, const QString& percorso, std::atomic<qint64>* scritte = nullptr,
                   const std::atomic<bool>* ferma = nullptr);

// The file name offered for the system's CSV: mFunz::NomeFileSicuro with
// "csv" ("Sistema.csv" when nothing is left of the name).
QString NomeFileSuggerito(const QString& nome);

}  // namespace verifica
