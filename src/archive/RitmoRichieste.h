#pragma once
// How the requests of one update keep pace with a site that limits them.
//
// A site that answers 429 ("troppe richieste") refuses requests that come
// too close together: more than so many in any second, or in any minute,
// the refused ones often counted too; or it refuses every request for a
// while now and then (a window of refusals), whatever the pace. Until the
// first 429 of an update nothing is spaced: the requests go as fast as the
// update makes them. From the first 429 on, every request of the update (the
// program data, the year pages, the first requests of the draws' pages and
// those asked again) waits its turn.
//
// A 429 to a request sent after the last refusal begins a block of refusals,
// or continues it: nothing goes for the wait the site asks for
// (Retry-After), or, when it says none, for kAttesaSenzaIndicazioneMs, twice
// that at each further 429 of the block, and kIntervalloMassimoMs once the
// block has refused for kBloccoBreveMs (a window of refusals of some
// seconds is tried every two seconds, a longer refusal every four). (A 429
// to a request that left before the block's last refusal says nothing new,
// and holds nothing more unless the site asks for a wait.) While a
// block is under way the site is tried by one request at a time, at the
// turn kept for it (InBlocco); the first request sent after the block's
// last refusal that passes ends the block.
//
// What the pace learns from a block is a limit of the site: so many requests
// in any second, or in any minute (kOrizzonti), counting every request sent,
// the refused ones too, in the order they went. The block's first refusal
// names one for each span whose count of requests is higher than any the
// site has surely let pass (counted within the span less its margin, since
// one of them may have reached it late): the count less one. A limit stands only if every
// refusal of the block came with more requests than that in its span, and
// the request that ended the block with no more: a site that counts its
// requests of the span refuses exactly so. A limit of a second stands only
// on a block of one refusal (a second with nothing sent empties its count),
// and on trial: the site is given one request more in a second, and the
// limit is its own when a refusal comes at it or at that one more; the site
// letting that many pass kProveSuperate times ends it. A refusal that comes whatever the pace (a window of refusals, a
// refusal after a second with nothing sent) explains no limit, and a block
// shorter than the span that named a limit ends with more requests in it
// than the limit. So what a window of refusals says never outlives it: the
// pace is the site's own again once the window ends. The requests a window
// refused are no count of the site's: they leave the counts of the spans. A
// limit that stands only ever comes down.
//
// Under the limits that stand, a request goes only while the requests of
// the last span, and a margin (Margine) for the time a request takes to
// reach the site, are fewer than the limit, and at the limit's average rate.
// A refusal that comes alone inside a limit (the site counted one more in
// its span than the program in its own: a request reached it late) widens
// that margin by a step, up to a quarter of the span, and at the widest
// margin lowers the limit by one; each kStrettoDopo requests that pass
// without one narrow the margin a step again. Under the limits:
// after a while without requests (a window of refusals) a few may go at
// once, never more than the limit in its span. Never slower than a request
// every kIntervalloMassimoMs: a limit below that is taken as that, and the
// pace's own waits never hold a request longer after the one before. After
// each block the requests go kPrimoIntervalloMs apart at first, a little
// closer at each that passes.
//
// After a window of refusals, the next block is tried when it is likely over
// if it is as long: halfway between that window's last refusal and its end,
// then at its end, then every second for a while, before the waits double.
//
// A wait the site asks for (Retry-After, on a 429 or a 503) holds every
// request, not only the one it refused; one longer than kAttesaMassimaMs is
// not waited for (the request that asked for it counts as failed): two
// minutes is already as long as a player watches a window that says it
// waits, four times the time-out of a request, and far more than a site that
// limits its rate asks for.
//
// No clock of its own: every time is a count of milliseconds on the caller's
// monotonic clock, so that it can be tested without waiting.

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <deque>
#include <utility>

class RitmoRichieste {
 public:
  static constexpr qint64 kPrimoIntervalloMs = 250;
  static constexpr qint64 kIntervalloMassimoMs = 4000;
  static constexpr qint64 kAttesaMassimaMs = 120000;
  static constexpr qint64 kAttesaSenzaIndicazioneMs = 1000;
  // The spans over which a site counts its requests: a second, a minute.
  static constexpr std::array<qint64, 2> kOrizzonti = {1000, 60000};
  // The margin of a span: a twentieth of it, 50 ms at least.
  static constexpr qint64 Margine(qint64 orizzonte) { return orizzonte / 20 > 50 ? orizzonte / 20 : 50; }

  // How long after `ora` the next request may go: 0, at once.
  qint64 Attesa(qint64 ora) const;
  // A request went at `ora`: the number that names it.
  quint64 Inviata(qint64 ora);

  // A 429 came at `ora` to the request `richiesta`; `attesaMs`: the wait
  // the site asked for (0: none said), within kAttesaMassimaMs. Iniziato for
  // the update's first: the requests wait their turn from now on.
  enum class Cambio { Nessuno, Iniziato };
  Cambio TroppeRichieste(quint64 richiesta, qint64 ora, qint64 attesaMs);
  // The request `richiesta` was answered, not refused. True when it ends a
  // block.
  bool Passata(quint64 richiesta);
  // The site asks that nothing be sent for `attesaMs` from `ora` (a 503's
  // Retry-After).
  void Attendi(qint64 ora, qint64 attesaMs);
  // How long after `ora` the site's own asked wait ends (0: none, or over):
  // a request whose turn was kept for it (a page asked again at the moment
  // its row said) waits for that alone, not for the pace's own waits that
  // came after its turn was given.
  qint64 AttesaChiesta(qint64 ora) const { return std::max<qint64>(0, nonPrimaSito_ - ora); }

  // The pace of the limits that stand: the time a request takes on average
  // (0: none stands, the requests go as fast as the site lets them pass).
  qint64 Intervallo() const;
  // The same of the limits that stand, not those on trial: the pace a row
  // says (0: none).
  qint64 RitmoCerto() const;
  // The limit that stands for a span of kOrizzonti (0: none, or one on trial).
  int Limite(qint64 orizzonte) const;
  // The wait the last refusal of the block under way brought when the site
  // said none (0: no block under way): requests asked again during a block
  // are kept that far apart, so that the site is tried once a wait.
  qint64 Trattenuta() const;
  // How long the site has refused every request, at `ora`: from the first
  // refusal of the block under way (0 when none is: the last answer passed).
  qint64 RifiutaDa(qint64 ora) const { return rifiuti_ > 0 ? ora - inizioBlocco_ : 0; }
  // Whether a block of refusals is under way: a request goes only at the
  // turn kept for it (the site is tried by one at a time), the others once
  // the block ends.
  bool InBlocco() const { return rifiuti_ > 0; }
  // How long the last block lasted, when it was a window of refusals (it
  // taught no limit: the site refused for a while whatever the pace); 0
  // otherwise. Said once: the call forgets it.
  qint64 FinestraFinita() { return std::exchange(finestraDetta_, 0); }

 private:
  static constexpr qint64 kMai = -(qint64(1) << 60);
  static constexpr int kOrizzontiN = int(kOrizzonti.size());
  // A span with its margin.
  qint64 Durata(int h) const { return kOrizzonti[size_t(h)] + margine_[size_t(h)]; }
  // The widest margin of a span: a quarter of it.
  static constexpr qint64 MargineMassimo(int h) { return kOrizzonti[size_t(h)] / 4; }
  // After so many requests passed without a refusal inside a limit, its margin narrows a step.
  static constexpr int kStrettoDopo = 100;
  // How long a block refuses before its waits are the longest.
  static constexpr qint64 kBloccoBreveMs = 8000;
  // How many times the site lets pass one more than a limit on trial before
  // the limit is taken as not its own.
  static constexpr int kProveSuperate = 3;
  // A request sent, and how it was answered.
  struct Invio {
    quint64 id = 0;
    qint64 ora = 0;
    bool risolto = false;
    bool rifiutato = false;
    bool finestra = false;  // refused in a window of refusals: no count of the site's
  };
  // The requests sent in the `durata` ms up to the one at `indice` (itself
  // included), but those refused in a window of refusals.
  int Conteggio(qint64 indice, qint64 durata) const;
  // Where the request is among invii_ (-1: gone).
  qint64 Trova(quint64 richiesta) const;
  // The limit a span allows now (0: none): never below a request every
  // kIntervalloMassimoMs on average.
  int Effettivo(int h) const;
  // ... of the limit on trial as the site's own.
  int Certo(int h) const;
  // The requests its average rate lets go at once, at `ora`.
  double Gettoni(int h, qint64 ora) const;

  std::deque<Invio> invii_;     // the last two minutes' and those unanswered
  quint64 ultimoId_ = 0;
  qint64 ultima_ = kMai;        // when the last request went
  qint64 nonPrima_ = kMai;      // nothing goes before this time
  qint64 nonPrimaSito_ = kMai;  // ... as the site asked
  qint64 cambiato_ = kMai;      // the block's last refusal
  bool iniziato_ = false;       // a 429 came in this update
  double cautela_ = 0;          // the spacing after a block, coming down as requests pass
  // The block under way: its refusals, when the first came and when its
  // request had gone.
  int rifiuti_ = 0;
  qint64 inizioBlocco_ = 0;
  qint64 primoRifiutato_ = 0;
  quint64 primoRifiutatoId_ = 0;
  // The last window of refusals: when its last refusal came and when the
  // request that ended it had gone, from its first refusal; its length, to
  // be said.
  qint64 finestraRifiutata_ = 0, finestraFinita_ = 0;
  qint64 finestraDetta_ = 0;
  // For each span: the most requests the site let pass in it, the limit the
  // block under way names (0: none), the limit that stands (0: none) and
  // whether it is on trial, and the turns of its average rate (and when
  // they were counted).
  std::array<int, kOrizzontiN> massimoPassato_{};
  std::array<int, kOrizzontiN> candidato_{};
  std::array<int, kOrizzontiN> limite_{};
  std::array<bool, kOrizzontiN> prova_{};
  std::array<int, kOrizzontiN> proveSuperate_{};
  std::array<double, kOrizzontiN> gettoni_{};
  std::array<qint64, kOrizzontiN> gettoniAlle_{};
  // The margin of each span (Margine at first), and the requests passed
  // since a refusal inside its limit last widened it.
  std::array<qint64, kOrizzontiN> margine_{Margine(kOrizzonti[0]), Margine(kOrizzonti[1])};
  std::array<int, kOrizzontiN> passateNelMargine_{};
};
