#pragma once
// What keeps the data folder from being written, as the start finds it: the
// folder could not be made, its disk is read-only or full, the program may
// not write in it. The player reads it in one message, with the folder, the
// true reason, the files that could not be copied into it, what that does
// to each part of the program, and what to do; the start's other messages
// that only say what that fault does to one file (the archive that is not
// there, the user database that can only be read, the lock file that cannot
// be used) go into that message as one line each (Messaggio::nellaCartella).

#include <QList>
#include <QString>
#include <QStringList>

#include "AvvioDati.h"
#include "STARTUP.h"

namespace avvio {

struct GuastoCartella {
  enum class Tipo {
    Nessuno,
    NonCreata,      // the folder, or one above it, could not be made
    SolaLettura,    // its disk is mounted read-only
    SenzaPermesso,  // the program may not write in it
    Pieno,          // its disk (or the user's quota) is full
    SenzaInode,     // its disk has room, but can hold no more files (no inode left)
    Altro,          // the system refuses writes for another reason (errore)
  };
  Tipo tipo = Tipo::Nessuno;
  // The system's reason behind it (errno; 0 when it cannot be told).
  int errore = 0;
  // The data folder ("/" at the end).
  QString cartella;
  // The shipped files missing in the folder that the start's copy could not
  // make there for the folder's sake (not those missing from the program).
  QList<STARTUP::NonCopiato> nonCopiati;
  // Bytes free on its disk when it was looked at (-1: unknown).
  qint64 libero = -1;
  // The shipped files missing in the folder because the install lacks them
  // (or cannot be read there), whose absence the program feels: the
  // archive, its reference copy, the user database (not the icon, which
  // nothing opens there).
  QList<STARTUP::NonCopiato> mancantiNelProgramma;

  // A fault of the folder itself.
  explicit operator bool() const { return tipo != Tipo::Nessuno; }
  // Something for the start to say: a fault of the folder, or files the
  // install lacks.
  bool DaDire() const { return tipo != Tipo::Nessuno || !mancantiNelProgramma.isEmpty(); }
};

// The data folder `cartellaDati` ("/" at the end) as the start finds it,
// with what its copy of the shipped files could not make (`nonCopiati`,
// `erroreCartella`: STARTUP). A try to make a file there (nothing is left
// behind) tells a read-only disk and a folder the program may not write in;
// a copy refused for a full disk tells that. A folder that takes a new file
// has no fault, whatever room is left (a write that meets a full disk later
// says so itself).
GuastoCartella EsaminaCartella(const QString& cartellaDati, const QList<STARTUP::NonCopiato>& nonCopiati,
                               int erroreCartella);

// The system's reason for a write that failed in the folder, as the fault
// it shows (Nessuno for 0).
GuastoCartella::Tipo TipoDi(int errore);

// The one message of the folder's fault: `effetti` are the lines of the
// messages it takes the place of, in their order.
Messaggio MessaggioCartella(const GuastoCartella& g, const QStringList& effetti);

// The one message of the files the install lacks (g.mancantiNelProgramma)
// that are still missing in the data folder, where the folder has no fault
// of its own: `effetti` as for MessaggioCartella. Empty when none is.
Messaggio MessaggioProgramma(const GuastoCartella& g, const QStringList& effetti);

// Why the shipped file `nome` is not in the data folder for the folder's
// fault `g` (or because the install lacks it), and what to do, as a refusal
// says it after "Causa: " ("il file dei sistemi salvati ... non c'è: ...";
// lower case, no full stop); empty when neither kept such a file away.
QString MotivoNonCopiato(const GuastoCartella& g, const QString& nome);

// The start's messages with the folder's fault said once, first: the
// messages that only say what that fault does to a file become a line of it
// (one that says more, such as the list of the writes not made, stays, with
// its explanation without the folder). Without a fault of the folder, the
// files the install lacks, still missing, are said so, first, with the
// messages that say one of them is not there as its lines
// (Messaggio::mancante); without those either, the messages as they are.
QList<Messaggio> UnMessaggioPerLaCartella(const GuastoCartella& g, const QList<Messaggio>& messaggi);

}  // namespace avvio
