#pragma once
// How the requests of one update keep pace with a site that limits them.
//
// A site that answers 429 ("troppe richieste") refuses requests that come
// too close together: so many in any second, or in any minute, the refused
// ones often counted too; or it refuses every request for a while now and
// then. Until the first 429 of an update nothing is spaced: the requests go
// as fast as the update makes them. From the first 429 on, every request of
// the update (the program data, the year pages, the first requests of the
// draws' pages and those asked again) waits its turn.
//
// The pace goes by blocks and cycles:
//   - a 429 to a request sent under the pace in force begins a block, or
//     continues it: nothing goes for the wait the site asks for (Retry-After),
//     or, when it says none, for kAttesaSenzaIndicazioneMs, twice as long at
//     each further 429 of the block, up to kIntervalloMassimoMs. (A 429 to a
//     request that left before the block's last refusal says nothing new,
//     and holds nothing more unless the site asks for a wait.)
//   - the first request that passes after a block ends it, and ends the
//     cycle: from the cycle's start (the first request of the update, or the
//     request that ended the block before) to it. The pace is then set anew:
//       * a block of one refusal, under a spacing of its own: that spacing
//         was a little too short, since a wait of a second was enough (a site
//         that counts its requests of the last second). The spacing is now a
//         little more (kMargine), its floor, never more than
//         kIntervalloMassimoMs; each request that passes brings it down by a
//         tenth toward the floor, and after kProvaDopo requests passed at the
//         floor the site is tried a tenth closer;
//       * otherwise (the first block of the update, whose requests went
//         unspaced, or a block of several refusals: a site that counts its
//         requests over a longer time, or that refuses every request for a
//         while): the site let so many requests pass in so long, the cycle,
//         and the spacing is that cycle's time a request, a little more
//         after the first block, within kIntervalloMinimoMs and
//         kIntervalloMassimoMs. After a block of several refusals each
//         request that passes brings it down by kRipresa, as far as
//         kIntervalloMinimoMs: a site that refuses for a while and then
//         accepts whatever comes is not asked slowly until it refuses again,
//         and one that counts its requests of a minute lets as many pass as
//         it allows, then refuses until its minute has passed.
// So the spacing never exceeds kIntervalloMassimoMs unless the site asks for
// a longer wait, and no refusal raises it beyond: each refusal costs the wait
// it brings, not a slower pace for the rest of the update. A wait the site
// asks for (Retry-After, on a 429 or a 503) holds every request, not only the
// one it refused; one longer than kAttesaMassimaMs is not waited for (the
// request that asked for it counts as failed): two minutes is already as long
// as a player watches a window that says it waits, four times the time-out of
// a request, and far more than a site that limits its rate asks for.
//
// No clock of its own: every time is a count of milliseconds on the caller's
// monotonic clock, so that it can be tested without waiting.

#include <QtGlobal>
#include <algorithm>

class RitmoRichieste {
 public:
  static constexpr qint64 kPrimoIntervalloMs = 250;
  static constexpr qint64 kIntervalloMinimoMs = 25;
  static constexpr qint64 kIntervalloMassimoMs = 4000;
  static constexpr qint64 kAttesaMassimaMs = 120000;
  static constexpr qint64 kAttesaSenzaIndicazioneMs = 1000;
  // The floor of the spacing above a spacing refused once.
  static constexpr double kMargine = 1.15;
  // The spacing found from the update's first block: a little more than the
  // time a request its first cycle took.
  static constexpr double kMargineStima = 1.05;
  static constexpr int kProvaDopo = 50;
  // After a block of several refusals, the spacing a request that passes leaves.
  static constexpr double kRipresa = 0.95;

  // How long after `ora` the next request may go: 0, at once.
  qint64 Attesa(qint64 ora) const;
  // A request went at `ora`.
  void Inviata(qint64 ora);

  // A 429 came at `ora` to the request sent at `inviata`; `attesaMs`: the
  // wait the site asked for (0: none said), within kAttesaMassimaMs.
  // Iniziato for the update's first: the requests are spaced from now on.
  enum class Cambio { Nessuno, Iniziato };
  Cambio TroppeRichieste(qint64 inviata, qint64 ora, qint64 attesaMs);
  // The request sent at `inviata` was answered, not refused. True when it
  // ends a block: the pace was set anew (Intervallo()).
  bool Passata(qint64 inviata);
  // The site asks that nothing be sent for `attesaMs` from `ora` (a 503's
  // Retry-After).
  void Attendi(qint64 ora, qint64 attesaMs);
  // How long after `ora` the site's own asked wait ends (0: none, or over):
  // a request whose turn was kept for it (a page asked again at the moment
  // its row said) waits for that alone, not for the pace's own waits that
  // came after its turn was given.
  qint64 AttesaChiesta(qint64 ora) const { return std::max<qint64>(0, nonPrimaSito_ - ora); }

  // The spacing in force: 0 before the first 429.
  qint64 Intervallo() const { return qint64(intervallo_ + 0.5); }
  // The wait the last refusal of the block under way brought when the site
  // said none (0: no block under way): requests asked again during a block
  // are kept that far apart, so that the site is tried once a wait.
  qint64 Trattenuta() const { return rifiuti_ > 0 ? Trattenimento(rifiuti_) : 0; }
  // How long the site has refused every request, at `ora`: from the first
  // refusal of the block under way (0 when none is: the last answer passed).
  qint64 RifiutaDa(qint64 ora) const { return rifiuti_ > 0 ? ora - inizioBlocco_ : 0; }

 private:
  static constexpr qint64 kMai = -(qint64(1) << 60);
  // The wait the n-th refusal of a block brings when the site says none: a
  // second, twice as long at each further one, up to kIntervalloMassimoMs.
  static qint64 Trattenimento(int n) {
    return std::min(kIntervalloMassimoMs, kAttesaSenzaIndicazioneMs << std::clamp(n - 1, 0, 8));
  }
  double intervallo_ = 0;
  double fondo_ = 0;         // the floor of the spacing (after a block of one refusal)
  bool ripresa_ = false;     // after a block of several: down by kRipresa at each pass
  int passateAlFondo_ = 0;   // requests passed since the spacing reached its floor
  qint64 cambiato_ = kMai;   // the last refusal of the block
  qint64 ultima_ = kMai;     // when the last request went
  qint64 nonPrima_ = kMai;   // nothing goes before this time
  qint64 nonPrimaSito_ = kMai;  // ... as the site asked
  // The cycle: since when, and how many requests passed in it.
  qint64 inizioCiclo_ = kMai;
  int passateCiclo_ = 0;
  // The block under way: its refusals, its first, and the spacing in force then.
  int rifiuti_ = 0;
  qint64 inizioBlocco_ = 0;
  double rifiutato_ = 0;
};
