#pragma once
// Taking the working archive back to the draw before a given one: the draw
// (anno, concorso) and every later one go, and the archive becomes what a
// fresh build of the draws it keeps makes (mHistory::BuildReferenceArchive:
// each draw stored through mDrawStoring::StoreDraw, amounts in euros, no
// "today" limit), with the values each kept draw has in the archive: its
// numbers, Jolly, SuperStar and date, and its prizes, prize pool, jackpot and
// totals as last written (a refresh of its prizes included). Every statistic
// (ES04, ST01..ST05) and the synchronisation row (UP01_SYNC, on the last kept
// draw) is written anew the same way. Every other table (the operators, the
// version row, the lookup tables, and any table the schema does not name) is
// kept as it was, and so is every column the schema does not name: a kept
// row keeps its value there, found by the table's key.
//
// Two steps, so that the caller can close its own handles on the file in
// between:
//   1. Prepare, on a worker thread: the new archive is built whole in a file
//      beside the working one (TemporaryFile(): "<archive>.ricostruzione",
//      which nothing takes for an archive), made durable on the disk. The
//      working archive is only read, once, under one read lock: a snapshot.
//      Quick when the shipped reference copy "Quintora_ini.s3db" lies beside
//      it and its draws are the first of the kept ones, with the same values:
//      its rows of the draws and of the statistics are taken as they are
//      (they are what a fresh build of its draws makes), the prizes a refresh
//      rewrote since carried over, and only the kept draws after its last one
//      stored one by one. Otherwise (no copy, one that cannot be read, or one
//      whose draws differ) every kept draw is stored one by one: some
//      seconds.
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
// removed by the next one (and by Prepare's own failures).
//
// Refused, with nothing changed: a draw the shipped reference copy holds is
// never dropped (the copy's draws are the program's own); an archive without
// the draw (anno, concorso) or a later one has nothing to drop; an archive
// file or folder the program may not write.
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
#include <memory>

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
  // The first draw to drop: it and every later one go.
  qint64 anno = 0;
  qint64 concorso = 0;
  // The stop; nullptr: none. Must outlive the rebuild (PutInPlace included).
  const std::atomic<bool>* stop = nullptr;
  // The longest wait for another program's lock, a statement at a time, and
  // all the waits of the rebuild (Prepare and PutInPlace) together.
  int attesaMs = mDB::kAttesaLavoroMs;
  int budgetMs = mDB::kAttesaLavoroMs;
  // Called on the rebuild's thread at each step; may be empty.
  std::function<void(Step, int)> progress;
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
// with the waits and the stop it had. False when it cannot be opened: its
// error state says why (logged).
void CloseWindowHandle();
bool ReopenWindowHandle();

}  // namespace mArchiveRebuild
