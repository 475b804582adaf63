#pragma once
// How the requests of one update keep pace with a site that limits them.
//
// A site that answers 429 ("troppe richieste") refuses requests that come
// too close together. Until the first 429 of an update nothing is spaced:
// the requests go as fast as the update makes them. From the first 429 on,
// every request of the update (the program data, the year pages, the first
// requests of the draws' pages and those asked again) waits its turn, and the
// spacing looks for the site's own rate:
//   - it begins at kPrimoIntervalloMs, which is also its floor at first
//     (the refusal of the unspaced requests says nothing of the site's rate);
//   - a further 429 to a request sent under the spacing in force doubles it,
//     up to kIntervalloMassimoMs (a 429 to a request that left before the
//     spacing began or grew says nothing new), and the spacing it had is
//     remembered as too short: the floor is now a little above it (kMargine);
//   - every request that passes (sent under the spacing in force) brings it
//     down by a tenth, never below the floor, nor below kIntervalloMinimoMs;
//   - after kProvaDopo requests passed at the floor the site is tried a
//     little closer (the floor a tenth lower): a site that refused for a
//     while, or that allows more than the first spacing, is not asked slowly
//     to the end of the update, and one that keeps its limit costs one
//     refusal every so many requests. Each refusal costs a second or more of
//     the update (the wait it brings, and the page asked again): the pace
//     tries closer only that rarely.
//
// A site that says how long to wait (Retry-After, on a 429 or a 503) is
// obeyed for every request, not only for the one it refused: nothing goes
// before that time. A wait longer than kAttesaMassimaMs is not waited for
// (the request that asked for it counts as failed): two minutes is already
// as long as a player watches a window that says it waits, four times the
// time-out of a request, and far more than a site that limits its rate asks
// for (a second, or a few). A 429 that does not say how long holds every
// request for kAttesaSenzaIndicazioneMs: a site that counts the requests of
// the last second, the refused ones too, refuses every request until its
// second has passed, and each one asked meanwhile only prolongs it.
//
// No clock of its own: every time is a count of milliseconds on the caller's
// monotonic clock, so that it can be tested without waiting.

#include <QtGlobal>

class RitmoRichieste {
 public:
  static constexpr qint64 kPrimoIntervalloMs = 250;
  static constexpr qint64 kIntervalloMinimoMs = 25;
  static constexpr qint64 kIntervalloMassimoMs = 4000;
  static constexpr qint64 kAttesaMassimaMs = 120000;
  static constexpr qint64 kAttesaSenzaIndicazioneMs = 1000;
  // The floor of the spacing, above the spacing last refused.
  static constexpr double kMargine = 1.15;
  static constexpr int kProvaDopo = 50;

  // How long after `ora` the next request may go: 0, at once.
  qint64 Attesa(qint64 ora) const;
  // A request went at `ora`.
  void Inviata(qint64 ora);

  // What a 429 did to the spacing.
  enum class Cambio { Nessuno, Iniziato, Cresciuto };
  // A 429 came at `ora` to the request sent at `inviata`; `attesaMs`: the
  // wait the site asked for (0: none said), within kAttesaMassimaMs.
  Cambio TroppeRichieste(qint64 inviata, qint64 ora, qint64 attesaMs);
  // The request sent at `inviata` was answered, not refused.
  void Passata(qint64 inviata);
  // The site asks that nothing be sent for `attesaMs` from `ora` (a 503's
  // Retry-After).
  void Attendi(qint64 ora, qint64 attesaMs);

  // The spacing in force: 0 before the first 429.
  qint64 Intervallo() const { return qint64(intervallo_ + 0.5); }

 private:
  static constexpr qint64 kMai = -(qint64(1) << 60);
  double intervallo_ = 0;
  double troppoBreve_ = 0;   // the spacing taken as too short (the floor is kMargine above it)
  int passateAlFondo_ = 0;   // requests passed since the spacing reached its floor
  qint64 cambiato_ = kMai;   // when the spacing began or last grew
  qint64 ultima_ = kMai;     // when the last request went
  qint64 nonPrima_ = kMai;   // nothing goes before this time
};
