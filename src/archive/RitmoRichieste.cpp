// How the requests of one update keep pace with a site that limits them.
#include "RitmoRichieste.h"

#include <algorithm>

qint64 RitmoRichieste::Attesa(qint64 ora) const {
  qint64 pronta = nonPrima_;
  if (intervallo_ > 0) pronta = std::max(pronta, ultima_ + Intervallo());
  return std::max<qint64>(0, pronta - ora);
}

void RitmoRichieste::Inviata(qint64 ora) { ultima_ = std::max(ultima_, ora); }

RitmoRichieste::Cambio RitmoRichieste::TroppeRichieste(qint64 inviata, qint64 ora, qint64 attesaMs) {
  Attendi(ora, attesaMs > 0 ? attesaMs : kAttesaSenzaIndicazioneMs);
  if (intervallo_ == 0) {
    // (The refusal of a burst says nothing of the site's rate: the first
    // spacing is its floor until many requests have passed under it.)
    intervallo_ = kPrimoIntervalloMs;
    troppoBreve_ = kPrimoIntervalloMs / kMargine;
    cambiato_ = ora;
    return Cambio::Iniziato;
  }
  // A request that left before the spacing in force was set was not paced
  // by it: its refusal does not say the spacing is too short.
  if (inviata < cambiato_) return Cambio::Nessuno;
  troppoBreve_ = intervallo_;
  passateAlFondo_ = 0;
  if (intervallo_ >= kIntervalloMassimoMs) return Cambio::Nessuno;
  intervallo_ = std::min<double>(intervallo_ * 2, kIntervalloMassimoMs);
  cambiato_ = ora;
  return Cambio::Cresciuto;
}

void RitmoRichieste::Passata(qint64 inviata) {
  if (intervallo_ == 0 || inviata < cambiato_) return;
  const double fondo = std::max<double>(kIntervalloMinimoMs, troppoBreve_ * kMargine);
  intervallo_ = std::max(fondo, intervallo_ * 0.9);
  if (intervallo_ > fondo) return;
  // At the floor long enough: the site is tried a little closer.
  if (++passateAlFondo_ >= kProvaDopo) {
    troppoBreve_ *= 0.9;
    passateAlFondo_ = 0;
  }
}

void RitmoRichieste::Attendi(qint64 ora, qint64 attesaMs) {
  if (attesaMs > 0) nonPrima_ = std::max(nonPrima_, ora + std::min(attesaMs, kAttesaMassimaMs));
}
