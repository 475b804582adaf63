#pragma once
// How the requests of one update keep pace with a site that limits them.
//
// A site that answers 429 ("troppe richieste") refuses requests that come
// too close together. Until the first 429 of an update nothing is spaced:
// the requests go as fast as the update makes them. From the first 429 on,
// every request of the update (the program data, the year pages, the first
// requests of the draws' pages and those asked again) waits its turn: at
// least kPrimoIntervalloMs after the one before, twice as long after each
// further 429 to a request that was sent under the spacing in force (a 429 to
// a request that left before the spacing began or grew says nothing new), up
// to kIntervalloMassimoMs. 250 ms is four requests a second: a site that
// allows fewer says so with its next 429, and the spacing doubles. It never
// shrinks within an update: a site that refused once is asked politely to
// the end.
//
// A site that says how long to wait (Retry-After, on a 429 or a 503) is
// obeyed for every request, not only for the one it refused: nothing goes
// before that time. A wait longer than kAttesaMassimaMs is not waited for
// (the request that asked for it counts as failed): two minutes is already
// as long as a player watches a window that says it waits, four times the
// time-out of a request, and far more than a site that limits its rate asks
// for (a second, or a few).
//
// No clock of its own: every time is a count of milliseconds on the caller's
// monotonic clock, so that it can be tested without waiting.

#include <QtGlobal>

class RitmoRichieste {
 public:
  static constexpr qint64 kPrimoIntervalloMs = 250;
  static constexpr qint64 kIntervalloMassimoMs = 4000;
  static constexpr qint64 kAttesaMassimaMs = 120000;

  // How long after `ora` the next request may go: 0, at once.
  qint64 Attesa(qint64 ora) const;
  // A request went at `ora`.
  void Inviata(qint64 ora);

  // What a 429 did to the spacing.
  enum class Cambio { Nessuno, Iniziato, Cresciuto };
  // A 429 came at `ora` to the request sent at `inviata`; `attesaMs`: the
  // wait the site asked for (0: none), within kAttesaMassimaMs.
  Cambio TroppeRichieste(qint64 inviata, qint64 ora, qint64 attesaMs);
  // The site asks that nothing be sent for `attesaMs` from `ora` (a 503's
  // Retry-After).
  void Attendi(qint64 ora, qint64 attesaMs);

  // The spacing in force: 0 before the first 429.
  qint64 Intervallo() const { return intervallo_; }

 private:
  static constexpr qint64 kMai = -(qint64(1) << 60);
  qint64 intervallo_ = 0;
  qint64 cambiato_ = kMai;   // when the spacing began or last grew
  qint64 ultima_ = kMai;     // when the last request went
  qint64 nonPrima_ = kMai;   // nothing goes before this time
};
