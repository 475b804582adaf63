// How the requests of one update keep pace with a site that limits them.
#include "RitmoRichieste.h"

#include <algorithm>

qint64 RitmoRichieste::Attesa(qint64 ora) const {
  qint64 pronta = nonPrima_;
  if (intervallo_ > 0) pronta = std::max(pronta, ultima_ + Intervallo());
  return std::max<qint64>(0, pronta - ora);
}

void RitmoRichieste::Inviata(qint64 ora) {
  ultima_ = std::max(ultima_, ora);
  if (inizioCiclo_ == kMai) inizioCiclo_ = ora;
}

RitmoRichieste::Cambio RitmoRichieste::TroppeRichieste(qint64 inviata, qint64 ora, qint64 attesaMs) {
  // A request that left before the block's last refusal was taken (nothing
  // leaves after it before its wait ends, so one sent in the same
  // millisecond left before) was not paced by it: its refusal says nothing
  // new, and it was counted by the site before that refusal. Only a wait
  // the site asks for is kept.
  if (inviata <= cambiato_) {
    Attendi(ora, attesaMs);
    return Cambio::Nessuno;
  }
  if (rifiuti_++ == 0) {
    inizioBlocco_ = ora;
    rifiutato_ = intervallo_;
  }
  // (A second, as a site that counts its requests of the last second needs,
  // the refused ones too; longer while it goes on refusing.)
  if (attesaMs > 0) Attendi(ora, attesaMs);
  else nonPrima_ = std::max(nonPrima_, ora + Trattenimento(rifiuti_));
  cambiato_ = ora;
  if (intervallo_ > 0) return Cambio::Nessuno;
  intervallo_ = kPrimoIntervalloMs;
  return Cambio::Iniziato;
}

bool RitmoRichieste::Passata(qint64 inviata) {
  if (intervallo_ == 0) {
    // (Before any 429: what the site lets pass unspaced, for the first cycle.)
    ++passateCiclo_;
    return false;
  }
  // A request that left before the block's last refusal says nothing of it.
  if (inviata <= cambiato_) return false;
  bool nuovo = false;
  if (rifiuti_ > 0) {
    if (rifiuti_ == 1 && rifiutato_ > 0) {
      // A second's wait was enough: the spacing refused was a little too short.
      ripresa_ = false;
      fondo_ = std::min<double>(kIntervalloMassimoMs, rifiutato_ * kMargine);
      intervallo_ = fondo_;
    } else {
      // So many passed in the cycle, refusals and waits included.
      ripresa_ = rifiuti_ > 1;
      const double ciclo = passateCiclo_ > 0 ? double(inviata - inizioCiclo_) / passateCiclo_ : kPrimoIntervalloMs;
      const double stima = ripresa_ ? ciclo : ciclo * kMargineStima;
      intervallo_ = std::clamp<double>(stima, kIntervalloMinimoMs, kIntervalloMassimoMs);
      fondo_ = intervallo_;
    }
    rifiuti_ = 0;
    inizioCiclo_ = inviata;
    passateCiclo_ = 0;
    passateAlFondo_ = 0;
    nuovo = true;
  }
  ++passateCiclo_;
  if (ripresa_) {
    intervallo_ = std::max<double>(kIntervalloMinimoMs, intervallo_ * kRipresa);
    return nuovo;
  }
  intervallo_ = std::max(fondo_, intervallo_ * 0.9);
  if (intervallo_ <= fondo_ && ++passateAlFondo_ >= kProvaDopo) {
    // At the floor long enough: the site is tried a little closer.
    fondo_ = std::max<double>(kIntervalloMinimoMs, fondo_ * 0.9);
    passateAlFondo_ = 0;
  }
  return nuovo;
}

void RitmoRichieste::Attendi(qint64 ora, qint64 attesaMs) {
  if (attesaMs <= 0) return;
  nonPrimaSito_ = std::max(nonPrimaSito_, ora + std::min(attesaMs, kAttesaMassimaMs));
  nonPrima_ = std::max(nonPrima_, nonPrimaSito_);
}
