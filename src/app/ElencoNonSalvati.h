#pragma once
// The list of the writes an end from outside could not make:
// SalvataggiNonFatti.txt in the data folder, one line for each, the moment
// (ISO 8601), what was not written and why, apart by tabs. Only the copy of
// the program that holds the data folder (CopiaUnica) runs, so only it adds
// to the list and takes from it; each add writes the list anew whole, or
// leaves it as it was.
//
// The next start says it once, within the screen whatever its size: its
// first lines, how many more there are and where the whole list is, having
// read no more than kMassimoLetto bytes of it, however large the file. A
// list that is not what the program writes (not UTF-8, a line without its
// three fields, binary bytes) is said as unreadable, never shown as text.
// Once the player has closed that message, what it said leaves the list:
// a list said whole goes, a longer one or an unreadable one is kept aside
// under the name the message gave, and lines added meanwhile stay for the
// start after. In a data folder that cannot be written nothing can go: the
// message says that it will be said again. An end whose data folder cannot
// take the lines (a full disk) keeps them elsewhere, where there is room
// (AggiungiAltrove); the next start brings them back into the folder's list
// (Riprendi) and says them.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "AvvioDati.h"

namespace avvio::nonsalvati {

// At most this much of the list is read at the start.
inline constexpr qint64 kMassimoLetto = 64 * 1024;
// The lines the message shows, at most, and as many as take up to
// kRigheDiTesto lines of text in the message (about kCaratteriPerRiga
// characters each; the first line always): past them it says how many more
// there are. With the fields cut below, the message stays within 560 pixels
// of height.
inline constexpr int kRigheMostrate = 10;
inline constexpr int kRigheDiTesto = 20;
inline constexpr int kCaratteriPerRiga = 55;
// What one line shows of what was not written, and of why, in characters.
inline constexpr int kLunghezzaCampo = 150;

// The list's file in the data folder `cartellaDati` ("/" at the end).
QString File(const QString& cartellaDati);
// The name of the list of `cartellaDati` kept elsewhere (AggiungiAltrove):
// "SalvataggiNonFatti-<the folder's mark>.txt".
QString FileAltrove(const QString& cartellaDati);
// Where the list is kept when the data folder cannot take it, in their
// order (each "/" at the end), and whether the folder is one others may
// write in (then a folder of this user's alone is made there): first the
// places that outlive the session and the computer's restart (the user's
// state and cache folders, /var/tmp), then the user's runtime folder and
// /tmp, which do not.
QList<std::pair<QString, bool>> CartelleAltrove();

// Adds one line for each of `cose` (what was not written, why), dated
// `quando`, after what the list holds: the list is written anew, whole, or
// left as it was (false, `errore` saying why: a full disk, a folder that
// cannot be written, an old list that cannot be read).
bool Aggiungi(const QString& cartellaDati, const QList<std::pair<QString, QString>>& cose, const QDateTime& quando,
              QString* errore = nullptr);
// The same lines added, whole or not at all, to the list of `cartellaDati`
// kept elsewhere, in the first of CartelleAltrove that takes them: for an
// end whose data folder cannot take them (a full disk). The file written;
// empty, with why for each folder in `errore`, when none took them.
QString AggiungiAltrove(const QString& cartellaDati, const QList<std::pair<QString, QString>>& cose,
                        const QDateTime& quando, QString* errore = nullptr);
// At the start, before Leggi: the lists of `cartellaDati` kept elsewhere are
// brought back after the data folder's own, each whole or not at all, and
// go once there; one that cannot be brought back (the folder still full)
// stays where it is, and Leggi says it from there.
void Riprendi(const QString& cartellaDati);

// What the start read of the list: the message to say, and what its closing
// takes from the list.
struct Lettura {
  Messaggio messaggio;
  // The list, its size and its first bytes (those read) as they were read:
  // the part the message said.
  QString percorso;
  qint64 dimensione = 0;
  QByteArray inizio;
  // Where the part said is kept once the message is closed (in the data
  // folder); empty: it goes.
  QString daParte;
  // The list could not be read as the program writes it.
  bool danneggiato = false;
  // The data folder can be written: the part said can leave the list.
  bool scrivibile = true;
  // The lines read, and whether they are all the list holds.
  int righe = 0;
  bool intero = true;
};

// The list of `cartellaDati` read at the start, `adesso` naming the file
// kept aside; none when there is no list, or it lists nothing. A list kept
// elsewhere that could not be brought back is read in its place when the
// folder's own lists nothing, and otherwise named after it.
std::optional<Lettura> Leggi(const QString& cartellaDati, const QDateTime& adesso = QDateTime::currentDateTime());

// The player has closed the message of `letta`: the part it said leaves the
// list (removed, or moved to letta.daParte), whatever was added after it
// stays. False, with a line in the debug log, when nothing could be taken
// (a folder that cannot be written, a list changed otherwise meanwhile).
bool Detta(const Lettura& letta);

}  // namespace avvio::nonsalvati
