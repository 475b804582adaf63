#pragma once
// Reading a saved system's columns into a compact block (six bytes a column),
// on the window's handle or on a worker's connection of its own: millions of
// rows take seconds to read, so a page reads a large system on a worker (a
// Compito), follows how far it got and can stop it.

#include <QString>

#include <atomic>
#include <memory>

#include "Sql.h"
#include "data/user/ColonneCompatte.h"

namespace userDB {

// How a reading ended.
struct ColonneLette {
  enum Stato { Lette, Fermata, Troppe, Errore };
  Stato stato = Errore;
  // Every column of the system, in ascending SS02_NCOL: only when Lette.
  std::shared_ptr<const ColonneCompatte> colonne;
  // Errore: why, in Italian ("il file del database è danneggiato", or
  // userDB::MotivoOccupato()), and what SQLite said ("<code> - <message>").
  QString motivo;
  QString dettaglio;
  // Errore: SQLite found the file damaged.
  bool danno = false;
  // Errore: another connection held the file longer than the reading waits.
  bool occupato = false;
};

// Reads the columns of system idSistema (SS02_NCOL as ID, the six numbers as
// stored) in ascending SS02_NCOL. `previste`, the count the system's row
// gives, is the room made at first (more is made as needed). `lette`, when
// given, follows the rows read; `ferma`, when given, stops the reading
// (Fermata). With `massimo` above 0, a system of more rows ends as Troppe
// once one more row is met.
ColonneLette LeggiColonne(qint64 idSistema, qint64 previste, DbRef ref = {}, std::atomic<qint64>* lette = nullptr,
                          const std::atomic<bool>* ferma = nullptr, qint64 massimo = 0);

// How much work a reading on the window's handle may give SQLite, in
// thousands of its steps: some tens of milliseconds, as many as 50,000
// columns read through the index of the columns by system take a few
// hundred. Counted in steps, not in time, so that a loaded machine reads
// what an idle one does.
inline constexpr int kLetturaSubitoPassi = 2000;

// LeggiColonne on the window's handle (the module's, unless given), with at
// most `massimo` rows, for a page that shows a small system at once: SQLite's
// work ends after `passi` thousand steps. A reading that needs more (the
// rows of a system sought through a whole file that lacks the index of the
// columns by system) ends as Troppe, for a worker to do. The wait for
// another connection's lock is the handle's own.
ColonneLette LeggiColonneSubito(qint64 idSistema, qint64 previste, qint64 massimo, DbRef ref = {},
                                int passi = kLetturaSubitoPassi);

// What a reading on a handle that is not connected gives: Errore, with
// MotivoNonAperto() as the reason (occupato while the start's opening waits
// for the file another program held).
ColonneLette NonAperte(DbRef ref = {});

// The same on a connection of the calling thread's own to the database file
// (ConnessioneDelLavoro), opened for the reading and closed after it: another
// connection's lock is waited for at most `attesaMs` (the opening's
// included), and `ferma` ends the wait too (Fermata). For a worker.
ColonneLette LeggiColonneDalFile(const QString& fileDatabase, qint64 idSistema, qint64 previste, int attesaMs,
                                 std::atomic<qint64>* lette = nullptr, const std::atomic<bool>* ferma = nullptr);

}  // namespace userDB
