#pragma once
// Reading a saved system's columns into a compact block (six bytes a column),
// on a worker's connection of its own: millions of rows take seconds to read,
// and in a file without the index of the columns by system even a few of them
// do, so the pages read them on a worker (a Compito), follow how far it got
// and can stop it; the window's thread never reads them.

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

// The same on a connection of the calling thread's own to the database file
// (ConnessioneDelLavoro), opened for the reading and closed after it: another
// connection's lock is waited for at most `attesaMs` (the opening's
// included), and `ferma` ends the wait too (Fermata). `aperta`, when given,
// is set once the connection is open (the file was free a moment ago: what
// is left is the reading's own work). For a worker: every reading of a
// system's columns runs on one, since no count of rows says how long it
// takes (a file without the index of the columns by system is read whole to
// find even one column).
ColonneLette LeggiColonneDalFile(const QString& fileDatabase, qint64 idSistema, qint64 previste, int attesaMs,
                                 std::atomic<qint64>* lette = nullptr, const std::atomic<bool>* ferma = nullptr,
                                 qint64 massimo = 0, std::atomic<bool>* aperta = nullptr);

// What a reading on a handle that is not connected gives: Errore, with
// MotivoNonAperto() as the reason (occupato while the start's opening waits
// for the file another program held).
ColonneLette NonAperte(DbRef ref = {});

}  // namespace userDB
