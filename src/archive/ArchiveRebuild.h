#pragma once
// Putting a stored draw right: the archive is built anew from the draw
// before it, the draw with its right values, and every later draw stored
// again from the values it has in the archive, so that nothing is taken out
// and no later draw changes (only the statistics that depend on the draw put
// right). The draws are stored as a fresh build stores them
// (mHistory::BuildReferenceArchive: each through mDrawStoring::StoreDraw,
// amounts in euros, no "today" limit), each kept draw with the values it has
// in the archive: its numbers, Jolly, SuperStar and date, and its prizes,
// prize pool, jackpot and totals as last written (a refresh of its prizes
// included). Every statistic (ES04, ST01..ST05) and the synchronisation row
// (UP01_SYNC, on the last draw) is written anew the same way. Every other
// table (the operators, the version row, the lookup tables, and any table
// the schema does not name) is kept as it was, and so is every column the
// schema does not name: a kept row keeps its value there, found by the
// table's key.
//
// Two steps, so that the caller can close its own handles on the file in
// between:
//   1. Prepare, on a worker thread: the new archive is built whole in a file
//      beside the working one (TemporaryFile(): "<archive>.ricostruzione",
//      which nothing takes for an archive), made durable on the disk. The
//      working archive is only read, once, under one read lock: a snapshot.
//      Quick when the shipped reference copy "Quintora_ini.s3db" lies beside
//      it and its draws are the first of the archive's, with the same values:
//      its rows of the draws and of the statistics are taken as they are
//      (they are what a fresh build of its draws makes), the prizes a refresh
//      rewrote since carried over, and only the draws after its last one
//      stored one by one. Otherwise (no copy, one that cannot be read, or one
//      whose draws differ) every draw is stored one by one: some seconds.
//   2. PutInPlace: with the working archive locked against every other
//      connection, and unchanged since Prepare read it, the new file takes
//      its name in one rename, and no journal of the old file is left beside
//      it. Before it the caller closes every handle of the program on the
//      archive: the window's (CloseWindowHandle, or mDB::DB->Close()), the
//      download's worker connection, any other; after it, whatever its
//      outcome, it opens them again (ReopenWindowHandle). A handle left open
//      would go on with the old file, and what it wrote would be lost:
//      PutInPlace refuses to swap while one is open (on Linux, where it can
//      tell), and the old archive stays.
//
// Nothing stored is lost or half-written: until the rename the working
// archive is never written, so a failure, a stop or a kill at any moment
// leaves it byte for byte as it was, or, once the rename is done, the new
// archive whole. A temporary file left by a rebuild that was killed is
// removed by the next one (and by Prepare's own failures). A later draw that
// cannot be stored again after the draw put right (its values are those of
// the draw's right ones) fails the rebuild: nothing changes.
//
// Refused, with nothing changed: a draw the shipped reference copy holds is
// never changed for a value read elsewhere (the copy's draws are the
// program's own); a draw to put right that the archive does not hold; an
// archive without the draw (anno, concorso) or a later one; an archive file
// or folder the program may not write.
//
// The reference copy's values stand for its draws: a stored draw that
// differs from the copy's draw of the same number (ConfrontaConRiferimento)
// is put back by the same rebuild asked with valoriDelRiferimento, which
// keeps the draws before it, takes the copy's draws from it on to the copy's
// last (a draw the archive holds there and the copy lacks goes), and stores
// again every draw the archive holds after the copy's last. No site page is
// needed for it.
//
// The archive may be held by another program: every wait for its lock comes
// out of one budget, and ends at once at the stop. The stop (the user's
// "Ferma", the window's close) ends Prepare within about half a second, and
// PutInPlace before its rename; the old archive then stays. A failure says
// why in an Italian message for the download window's log list.
//
// GUI-free; it never touches mDB::DB but in the two window helpers at the end,
// which are for the window's thread.

#include <QDate>
#include <QString>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

#include "DrawStoring.h"
#include "data/archive/mDB.h"

namespace mArchiveRebuild {

// Where a rebuild stands, for a progress the caller publishes: the step just
// done, and for Stored the count of draws stored one by one so far.
enum class Step {
  Copied,  // the working archive read into the temporary file
  Stored,  // one more kept draw stored (count)
  Built,   // the new archive complete in the temporary file
  OnDisk,  // ... and durable on the disk: Prepare is done
  Locked,  // PutInPlace holds the working archive: the rename comes next
  Renamed, // the new archive has the working archive's name
};

struct Request {
  // The working archive ("Quintora.s3db").
  QString archive;
  // The first draw stored again: it and every later one are stored anew, the
  // draws before it kept as the reference copy's rows or stored again too.
  qint64 anno = 0;
  qint64 concorso = 0;
  // The right values of stored draws from (anno, concorso) on, in place of
  // what the archive holds for them (amounts in euros); every other draw is
  // stored again with its stored values.
  QVector<mDrawStoring::DrawValues> correzioni;
  // The stop; nullptr: none. Must outlive the rebuild (PutInPlace included).
  const std::atomic<bool>* stop = nullptr;
  // The longest wait for another program's lock, a statement at a time, and
  // all the waits of the rebuild (Prepare and PutInPlace) together.
  int attesaMs = mDB::kAttesaLavoroMs;
  int budgetMs = mDB::kAttesaLavoroMs;
  // Called on the rebuild's thread at each step; may be empty.
  std::function<void(Step, int)> progress;
  // The draws from (anno, concorso) on are the reference copy's, with its
  // values, up to its last draw, in place of the archive's there; the draws
  // the archive holds after the copy's last are stored again as they are;
  // the copy must be readable. (Otherwise the draws are the archive's own,
  // and none of the copy's draws is put right.)
  bool valoriDelRiferimento = false;
};

// A draw as the rebuild names it.
struct Draw {
  qint64 anno = 0;
  qint64 concorso = 0;
  QDate data;
};

struct Outcome {
  bool ok = false;
  // Why it failed, in Italian, for the log list; empty on success.
  QString message;
  // The draws the new archive holds, and its last one (none when it holds none).
  int kept = 0;
  Draw last;
  // The draws after the last one put right (the last corrected, or the
  // reference copy's last), stored again with their stored values.
  int keptAfter = 0;
  Draw firstAfter;  // the first of them
  Draw lastRight;   // the last draw put right (the reference copy's last)
  // The new archive starts from the reference copy's rows (the quick way),
  // and how many draws were stored one by one after them (all the kept ones
  // otherwise).
  bool fromReference = false;
  int stored = 0;
};

// The new archive built beside the working one, waiting to be put in place.
// Move-only. Dropped without PutInPlace, it removes its file: the working
// archive stays as it was.
class Prepared {
 public:
  Prepared();
  ~Prepared();
  Prepared(Prepared&&) noexcept;
  Prepared& operator=(Prepared&&) noexcept;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  // The new archive waits to be put in place.
  bool Ready() const;
  // What Prepare made, or why it failed.
  const Outcome& outcome() const;
  // The file is removed and the connection to the working archive closed.
  void Discard();

  struct State;  // ArchiveRebuild.cpp

 private:
  friend Prepared Prepare(const Request&);
  friend Outcome PutInPlace(Prepared&);
  std::unique_ptr<State> s_;
};

// The temporary file of a rebuild of `archive`: "<archive>.ricostruzione".
QString TemporaryFile(const QString& archive);
// Removes what a rebuild of `archive` killed before its end left beside it
// (the temporary file and its journal; never a folder); the program's start
// and each update call it before anything else. True when something was
// removed (logged); false when there was nothing, or it cannot be removed
// (logged too: the next rebuild tries again and says why).
bool TogliAvanzi(const QString& archive);

// The working archive against the reference copy beside it
// ("Quintora_ini.s3db"), draw by draw up to the last draw of both: every
// draw of the archive whose values differ from the copy's draw of the same
// number in what the copy carries (its six numbers, Jolly and SuperStar, its
// date, the winners and prize of every category, the total winners and total
// won, the jackpot, the video reference; the prize pool where the copy has
// one, since its 0 means no value), said value by value from what the
// archive holds to the copy's (mDrawStoring::Cambi), or a draw of one that
// the other lacks.
struct Differenza {
  Draw draw;
  // What differs, in Italian, as the start of a row (no full stop):
  // "Estrazione 63/2026 in archivio diversa da quella della copia di
  // riferimento del programma, che ha i numeri ... (in archivio: ...) e i
  // vincitori dei 3 punti 14.555 (in archivio: 14.562)",
  // "... in archivio assente dalla copia ...", "Estrazione 63/2026 della copia
  // di riferimento del programma mancante in archivio".
  QString riga;
};
struct ConfrontoRiferimento {
  // Both read (or there is no copy beside the archive, or it cannot be read:
  // nothing to compare with, logged, and copiaNonLetta says why); false when
  // the archive could not be read, its handle's error saying why.
  bool letto = false;
  std::optional<Differenza> differenza;
  // The later draws that differ too, each as a whole row that says what a
  // put-back from the first (which changes them all) does to it: "...
  // (in archivio: ...): riportata ai valori della copia.", "Estrazione
  // 70/2026 in archivio assente dalla copia ...: tolta dall'archivio.".
  QVector<Differenza> altre;
  // With a difference: the copy's draws after the archive's last, which a
  // put-back adds (how many, the first and the last).
  int aggiunte = 0;
  Draw primaAggiunta, ultimaAggiunta;
  // The copy lies beside the archive and cannot be read: why, in the
  // player's words, and its file (nothing was compared).
  QString copiaNonLetta;
  QString copia;
};
// On the archive's handle `archive` (a worker's connection); the copy is read
// on a connection of its own that never writes. Two reads of the draws, some
// milliseconds each.
ConfrontoRiferimento ConfrontaConRiferimento(DbSQLite& archive);
// What the values `v` a page gives a draw say otherwise than the reference
// copy's draw of the same number, value by value from what to what
// (mDrawStoring::Cambi), as a clause: "i numeri <the page's> (nella copia:
// <the copy's>)", "la quota dei 3 punti € 13,17 (nella copia: € 1.234,17)",
// the first four and how many more ("e altri 12 valori"); empty when the
// copy lacks the draw, cannot be read, or agrees.
QString DiversoDalRiferimento(DbSQLite& archive, const mDrawStoring::DrawValues& v);
// The same against the copy's values `copia` of the draw, already read.
QString DifferenzeDalRiferimento(const mDrawStoring::DrawValues& v, const mDrawStoring::DrawValues& copia);
// The reference copy's draws from (daAnno, daConcorso) on, oldest first:
// the values of each, and the same as a detail dictionary in euros, as
// StoreDraw takes it (Amounts::InEuro); none when there is no copy beside
// the archive, or it cannot be read (logged). One read of the copy.
struct DelRiferimento {
  mDrawStoring::DrawValues valori;
  mDrawStoring::DetailDictionary dizionario;
};
QVector<DelRiferimento> NelRiferimento(DbSQLite& archive, qint64 daAnno, qint64 daConcorso);

// Stored draws with every value the archive keeps of them (amounts in
// euros, as stored): the last `count` ones up to the draw (finoAnno,
// finoConcorso) included, oldest first; none when the read fails (the
// handle's error says why).
std::optional<QVector<mDrawStoring::DrawValues>> UltimeInArchivio(
    DbSQLite& archive, int count, qint64 finoAnno = std::numeric_limits<qint64>::max(),
    qint64 finoConcorso = std::numeric_limits<qint64>::max() - 1);
// The stored draws up to (finoAnno, finoConcorso) included, oldest first,
// whose page is to be read again: those that hold values no draw of their
// time can have (mDrawStoring::ValoriImpossibili: an earlier build stored
// them so), those stored before their prizes were all out
// (mDrawStoring::PremiNonAncoraPubblicati), and those stored from a page
// that did not show them whole (mDrawStoring::Incomplete). Each with every
// value the archive keeps of it, those values in a player's words, the
// categories not out, and whether its page was not whole. None when the
// read fails (the handle's error says why). Every stored draw is judged by
// the one rule, as the archive reads it (a value left empty is 0).
struct Impossibile {
  mDrawStoring::DrawValues valori;
  QStringList cosa;
  QVector<int> nonPubblicati;
  bool incompleta = false;
};
std::optional<QVector<Impossibile>> ConValoriImpossibili(
    DbSQLite& archive, qint64 finoAnno = std::numeric_limits<qint64>::max(),
    qint64 finoConcorso = std::numeric_limits<qint64>::max() - 1);
// Which of them an update reads again: at most `quanti`, never the same
// ones for good while others wait. The archive remembers, for each draw
// waiting, the update that last chose it (the table UP02_RILETTURE, made
// the first time more draws wait than an update reads, and kept by every
// rebuild); the draws never chosen come first, then those chosen least
// lately, the newest first among alike: a draw stored now without its
// prizes is read at the next update, and every draw waiting is read within
// as many updates as there are `quanti` of them. The choice is written when
// made, so that it holds whatever becomes of the update. `giro`: the number
// of this update's choice (0: a new one; an update that chooses again, after
// the archive was put back to the reference copy, passes the one it had, and
// its choice stays). No more than `quanti` waiting: all of them. The table
// keeps no row of a draw that no longer waits, and goes with the last. None
// when the read or the write fails (the handle's error says why).
struct Riletture {
  QVector<Impossibile> scelte;  // oldest first
  int altre = 0;                // the draws waiting that were not chosen
  qint64 giro = 0;
};
std::optional<Riletture> DaRileggere(DbSQLite& archive, const QVector<Impossibile>& tutte, int quanti, qint64 giro);
// One stored draw the same way; none when it is not stored or the read fails
// (the handle's Error tells which).
std::optional<mDrawStoring::DrawValues> InArchivio(DbSQLite& archive, qint64 anno, qint64 concorso);

// Step 1, on a worker thread (a connection of its own to the working archive,
// used by that thread; PutInPlace may follow on another thread, not at the
// same time). Ready() when the new archive waits to be put in place; on
// failure its file is gone and outcome().message says why.
Prepared Prepare(const Request& request);

// Step 2, with every other handle of the program on the archive closed (see
// the file comment). On success the working archive is the new one and the
// outcome is the one Prepare gave; on failure (the archive held by another
// program, changed since Prepare read it, a handle still open, the stop, a
// failed rename) the old archive stays as it was and the message says why.
// Either way the prepared file is gone afterwards.
Outcome PutInPlace(Prepared& prepared);

// The window's handle around PutInPlace, on the window's thread: closed
// (nothing to do when it is not connected), then connected again to its file,
// with the waits and the stop it had; when another program holds the file
// (a swap its hold kept from happening), the handle is open all the same, as
// on any held archive. False when it cannot be opened: its error state says
// why (logged).
void CloseWindowHandle();
bool ReopenWindowHandle();

}  // namespace mArchiveRebuild
