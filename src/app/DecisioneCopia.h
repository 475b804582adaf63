#pragma once
// Whether a start is the copy of the program on its data folder, from what
// it found: the folder's locks first, then the channel. One rule:
//
// - a copy that answers on the channel with its proof holds the folder (of
//   this build or an older one, with or without the locks this start knows):
//   it is asked to show its window; one still deciding, while this start
//   holds the lock, is looked at again until it has decided (a start of an
//   older build listens before it takes its locks);
// - a lock held by another process: its holder is asked where it listens,
//   whatever it answers there (an older build, a copy stopped), or where a
//   name of the channel takes no connection (a copy stopped, its queue
//   full); a holder nowhere on the channel is looked for again for a moment
//   where it may be a copy that has just taken the lock (it listens a moment
//   later) or one that cannot be seen (a copy killed a moment ago lets the
//   lock go as it ends), then the folder is in use;
// - otherwise this start holds the folder (or, no lock to be had, runs
//   without one) and becomes the copy.
//
// Nothing here looks at the system: the start gathers the facts, this says
// what they mean.

#include <QtGlobal>
#include <vector>

#include "Canale.h"

namespace decisione {

struct Blocchi {
  enum class Stato {
    Presi,     // this start holds the folder's lock(s)
    Tenuti,    // another process holds one
    Nessuno,   // no lock at all can be held here
  };
  Stato stato = Stato::Nessuno;
  // Who holds the lock (Tenuti): 0 when no process this one can see.
  qint64 titolare = 0;
  // The holder may be a start of this build that listens a moment later: it
  // holds the lock such a start takes first (the folder's own, or
  // Quintora.lock where the folder's cannot be had).
  bool forseInAvvio = false;
};

struct Decisione {
  enum class Cosa {
    Tieni,    // this start is the copy
    Chiedi,   // ask the process on the channel's name `voce`
    Riguarda, // look again in a moment
    InUso,    // the folder is in use by something that cannot be asked
  };
  Cosa cosa = Cosa::Tieni;
  // The name to ask (Chiedi): its index among the voices.
  int voce = -1;
};

// `voci`: who listens on each name of the channel, this build's names before
// the older builds'. `scaduto`: the moment given to a holder to show up on
// the channel, or to a start to decide, has passed.
Decisione Decidi(const Blocchi& blocchi, const std::vector<canale::Voce>& voci, bool scaduto);

}  // namespace decisione
