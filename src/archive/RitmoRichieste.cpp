// How the requests of one update keep pace with a site that limits them.
#include "RitmoRichieste.h"

#include <algorithm>

qint64 RitmoRichieste::Attesa(qint64 ora) const {
  qint64 pronta = nonPrima_;
  if (intervallo_ > 0) pronta = std::max(pronta, ultima_ + intervallo_);
  return std::max<qint64>(0, pronta - ora);
}

void RitmoRichieste::Inviata(qint64 ora) { ultima_ = std::max(ultima_, ora); }

RitmoRichieste::Cambio RitmoRichieste::TroppeRichieste(qint64 inviata, qint64 ora, qint64 attesaMs) {
  Attendi(ora, attesaMs);
  if (intervallo_ == 0) {
    intervallo_ = kPrimoIntervalloMs;
    cambiato_ = ora;
    return Cambio::Iniziato;
  }
  // A request that left before the spacing in force was set was not paced
  // by it: its refusal does not say the spacing is too short.
  if (inviata < cambiato_ || intervallo_ >= kIntervalloMassimoMs) return Cambio::Nessuno;
  intervallo_ = std::min(intervallo_ * 2, kIntervalloMassimoMs);
  cambiato_ = ora;
  return Cambio::Cresciuto;
}

void RitmoRichieste::Attendi(qint64 ora, qint64 attesaMs) {
  if (attesaMs > 0) nonPrima_ = std::max(nonPrima_, ora + std::min(attesaMs, kAttesaMassimaMs));
}
