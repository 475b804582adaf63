#include "Voce.h"

namespace simulazione {

CodaVoce::CodaVoce(std::unique_ptr<MotoreVoce> motore) : motore_(std::move(motore)) {
  if (!motore_) return;
  motore_->Finito = [this] { Finito(); };
  motore_->Silenzio = [this](bool muto) {
    if (SenzaVoce) SenzaVoce(muto);
  };
}

CodaVoce::~CodaVoce() {
  if (!motore_) return;
  motore_->Finito = nullptr;
  motore_->Silenzio = nullptr;
}

void CodaVoce::Annuncia(const QString& testo) {
  coda_.push_back(testo);
  Avanti();
}

void CodaVoce::Prepara() {
  if (motore_) motore_->Prepara();
}

QStringList CodaVoce::InAttesa() const {
  QStringList out;
  for (const QString& t : coda_) out << t;
  return out;
}

void CodaVoce::Avanti() {
  // An engine that finishes inside Di() comes back here: the loop below then
  // goes on with the next text instead of nesting.
  if (avanzando_ || !motore_) return;
  avanzando_ = true;
  while (!occupata_ && !coda_.empty()) {
    const QString testo = coda_.front();
    coda_.pop_front();
    occupata_ = true;
    motore_->Di(testo);
  }
  avanzando_ = false;
}

void CodaVoce::Finito() {
  occupata_ = false;
  Avanti();
}

}  // namespace simulazione
