#pragma once
// When a draw's page is asked for again, what its replies decide, and what a
// repair of the archive keeps: the rules by which nothing enters or changes
// in the archive on one reply of the results site.
//
// The replies of one draw's page (Conferma) go through these states:
//
//   DaChiedere --Chiedi()--> InAttesa --Arrivata(text)--> DaLeggere --Letta(reading)--+
//                             |  |  ^         (the text of the reply before:          |
//                             |  |  |          read alike, at once) ------------------+
//                             |  |  |                                                 v
//                             |  |  +--Chiedi()-- DaRichiedere <--- no decision yet --+
//                             |  |  |                                                 |
//                             |  |  +--Chiedi()-- DaRiprovare (after a pause)         +--> Decisa
//                             |  |                     ^                              +--> Discorde
//                             |  +--NonScaricata(why, quick failure that may pass)----+
//                             +-----NonScaricata(why, any other failure)--> NonAvuta
//
//   Decisa: two replies in a row read alike, the second and every later one
//     asked for once the one before was read, past any cache; or, for a
//     draw the archive holds, its first reply reads as the archive holds it
//     (the archive is the other witness), or is refused by the reader (the
//     page says nothing of the draw: what is stored stays).
//   DaRichiedere: no two replies in a row alike yet, fewer than kRichieste
//     replies read: the page is asked for again, past any cache.
//   DaRiprovare: the request failed quickly in a way that may pass (HTTP
//     408, 429, 500, 502, 503 or 504, a connection reset, a reply with
//     nothing in it: ClsHttp::Transitorio), fewer than kRiprove such
//     requests asked again for the page: it is asked for again after a
//     pause that grows (PausaMs). These requests do not count
//     against the kRichieste replies that confirm the page: a busy site that
//     recovers costs a page at most kRiprove requests and 1 + 2 + 4 s more.
//   Discorde: kRichieste replies read and no two in a row alike: the draw is
//     in doubt; nothing of it, nor after it, is written.
//   NonAvuta: a request failed for good (the time-out, a site that cannot
//     be reached, or a quick failure once kRiprove were asked again): the
//     draw is in doubt.
//
// A call that the state does not allow is refused: it returns false (or
// Arrivo::Rifiutato), changes nothing and is written to the debug log.
//
// A draw is stored, and a value already stored changes, only on a decided
// page (and the checks of every page that follow). A reply whose text is the
// one before's, byte for byte, reads alike without being read again.
//
// A repair (Correzione) puts right the stored draws whose decided pages show
// other numbers, Jolly, SuperStar or date than the archive holds: the archive
// is built again from the draw before the first of them, each with its right
// values, and every later draw is stored again from its stored values
// (mArchiveRebuild): nothing is read again from the site for them, and none
// goes.
//
// GUI-free, no network: the download chain feeds it the replies it gets and
// asks it what to do next; a test drives it the same way.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "ArchiveRebuild.h"
#include "DrawStoring.h"

namespace mConferma {

// What one reply of a draw's page gave: its detail dictionary, or the
// reader's refusal (`why` a whole row, `motivo` the same as a clause,
// "manca il jackpot"); `fermata` when the reading was stopped.
struct Lettura {
  std::optional<mDrawStoring::DetailDictionary> detail;
  QString why;
  QString motivo;
  bool fermata = false;
};

// The values a reading gives, read as a page's amounts are (lire divided);
// none when it was refused or its values cannot be read.
std::optional<mDrawStoring::DrawValues> Valori(const Lettura& l);

// Whether two readings of a page are alike: the same dictionary, or the
// same values in everything the archive keeps, or the same refusal.
bool Uguali(const Lettura& a, const Lettura& b);

// The replies of one draw's page and what they decide (see the file comment).
class Conferma {
 public:
  enum class Stato { DaChiedere, InAttesa, DaLeggere, DaRichiedere, DaRiprovare, Decisa, Discorde, NonAvuta };
  // At most so many replies of one page read in one update, and so many of
  // its requests asked again after a quick failure (besides those).
  static constexpr int kRichieste = 4;
  static constexpr int kRiprove = 3;
  // The pause before a page that failed quickly is asked for again, after
  // its first failure (doubled after each further one).
  static constexpr int kPausaMs = 1000;

  // The page of a new draw.
  Conferma() = default;
  // The page of a draw the archive holds, with these values.
  explicit Conferma(const mDrawStoring::DrawValues& inArchivio) : inArchivio_(inArchivio) {}

  Stato stato() const { return stato_; }
  bool Decisa() const { return stato_ == Stato::Decisa; }
  // Nothing more will be asked of it: decided, or in doubt.
  bool Conclusa() const {
    return stato_ == Stato::Decisa || stato_ == Stato::Discorde || stato_ == Stato::NonAvuta;
  }
  const std::optional<mDrawStoring::DrawValues>& InArchivio() const { return inArchivio_; }
  // The requests made, failed ones included.
  int Richieste() const { return richieste_; }
  // The requests that failed.
  int NonRiuscite() const { return int(mancate_.size()); }
  // Why each request that failed failed, in order.
  const QStringList& Mancate() const { return mancate_; }
  // The request out now must pass any cache: every one after the first.
  bool SenzaCache() const { return richieste_ > 1; }

  // A request goes out (DaChiedere, DaRichiedere, DaRiprovare).
  bool Chiedi();
  // Its reply arrived (InAttesa): LettaUguale when its text is the reply
  // before's, which is then taken as read alike (Letta is not to be called);
  // DaLeggere when it is to be read, then given to Letta.
  enum class Arrivo { Rifiutato, DaLeggere, LettaUguale };
  Arrivo Arrivata(const QString& testo);
  // What the reply just arrived reads (DaLeggere).
  bool Letta(const Lettura& lettura);
  // The request failed (InAttesa): `why` in the player's words; `passeggera`
  // when it failed quickly in a way that may pass, so that it is asked again
  // after a pause, up to kRiprove times for the page; without `contata` (a
  // 429 of a site that merely limits its rate, which the pace of the
  // requests answers) it is asked again without counting among those.
  bool NonScaricata(const QString& why, bool passeggera = false, bool contata = true);
  // The pause before the request asked again after a quick failure
  // (DaRiprovare): kPausaMs after the first failure, twice as long after
  // each further one; `base` in place of kPausaMs.
  int PausaMs(int base = kPausaMs) const { return PausaDopo(falliteInFila_, base); }
  // The pause after `fallite` failures in a row: 1, 2, 4 times `base`.
  static int PausaDopo(int fallite, int base = kPausaMs);

  // The reading decided (Decisa).
  const Lettura& Decisione() const { return letture_.last(); }
  // Every reading, in the order of the replies.
  const QVector<Lettura>& Letture() const { return letture_; }
  // Why the last request was not had.
  QString Mancata() const { return mancate_.isEmpty() ? QString() : mancate_.last(); }
  // Why the page was not had (NonAvuta), as what follows the page's name in
  // a row: "non scaricata: HTTP 500 (errore interno del server), a ognuna
  // delle 4 richieste", "non scaricata: HTTP 503 (servizio non disponibile),
  // poi tempo scaduto dopo 30 s", or, when a reply had come before,
  // "scaricata, ma non quando è stata chiesta di nuovo per conferma: tempo
  // scaduto dopo 30 s".
  QString NonAvutaPerche() const;
  // Whether the decided reading shows what the archive holds (a stored draw
  // whose page is refused by the reader included: it changes nothing).
  bool ComeInArchivio() const;
  // A stored draw's replies differed once from the archive: the page was
  // asked for again.
  bool ChiestaDiNuovo() const { return letture_.size() > 1; }
  // The readings that differed, as a row says them: "prima i numeri 3 15
  // 16 44 45 90, Jolly 11, SuperStar 4, poi 4 16 ...", or "prima una pagina
  // non valida (manca il jackpot), poi ..."; empty when only values other
  // than the numbers differed.
  QString Differenze() const;
  // How the first reply of a stored draw's page differed from what the
  // archive holds (`inArchivio`: its values now), as a clause: "con i numeri
  // 4 16 ...", "con altri premi", "non valida (manca il jackpot)"; empty when
  // it did not.
  QString PrimaDiversa(const mDrawStoring::DrawValues& inArchivio) const;

 private:
  // A call its state does not allow: written to the debug log.
  bool Rifiuta(const char* chiamata) const;
  void Decidi(Stato stato);

  std::optional<mDrawStoring::DrawValues> inArchivio_;
  Stato stato_ = Stato::DaChiedere;
  int richieste_ = 0;
  QVector<Lettura> letture_;
  QString testo_;  // the text of the last reply read
  QStringList mancate_;  // why each request that failed failed, in order
  int falliteInFila_ = 0;  // the failures since the last reply read
  int riprove_ = 0;        // the requests asked again after a quick failure
};

// Why the requests of a page failed, in order, as a row says them: "HTTP
// 500 (errore interno del server)" (one), "HTTP 500 (errore interno del
// server), a ognuna delle 4 richieste" (the same each time), "HTTP 503
// (servizio non disponibile) (2 volte), poi tempo scaduto dopo 30 s".
QString MotiviDetti(const QStringList& mancate);

// The draws a repair puts right: each with the values its decided page
// gives, from the first on (its year and number first); the request of the
// rebuild that puts them right and keeps every other draw.
struct Correzione {
  QVector<mDrawStoring::DrawValues> giuste;  // oldest first
  mArchiveRebuild::Request Richiesta(const QString& archive) const;
};

// The row of a repair made: the draw put right, what its page shows (and
// what the archive held), and the later draws kept: "Estrazione 152/2026 in
// archivio corretta: la sua pagina mostra i numeri ... (in archivio: ...).
// Le 5 estrazioni successive, dalla 153/2026 alla 157/2026, restano come
// erano."
QString RigaCorretta(const mDrawStoring::DrawValues& giusta, const mDrawStoring::DrawValues& inArchivio,
                     const mArchiveRebuild::Outcome& fatto);
// The clause of the later draws a rebuild kept from their stored values
// ("le 5 estrazioni successive, dalla 153/2026 alla 157/2026, restano come
// erano"); empty when it kept none.
QString SuccessiveTenute(const mArchiveRebuild::Outcome& fatto);

}  // namespace mConferma
