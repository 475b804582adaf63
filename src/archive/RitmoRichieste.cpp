// How the requests of one update keep pace with a site that limits them.
#include "RitmoRichieste.h"

#include <algorithm>
#include <cmath>

int RitmoRichieste::Conteggio(qint64 indice, qint64 durata) const {
  // (In the order they went: of two sent in the same millisecond, the site
  // counted one before the other.)
  int n = 0;
  const qint64 ora = invii_[size_t(indice)].ora;
  for (qint64 i = indice; i >= 0 && invii_[size_t(i)].ora > ora - durata; --i)
    if (!invii_[size_t(i)].finestra) ++n;
  return n;
}

qint64 RitmoRichieste::Trova(quint64 richiesta) const {
  if (invii_.empty() || richiesta < invii_.front().id || richiesta > invii_.back().id) return -1;
  return qint64(richiesta - invii_.front().id);
}

int RitmoRichieste::Certo(int h) const {
  if (limite_[h] <= 0) return 0;
  return std::max<int>(limite_[h], int((Durata(h) + kIntervalloMassimoMs - 1) / kIntervalloMassimoMs));
}

int RitmoRichieste::Effettivo(int h) const {
  // (A limit on trial lets one more pass: the site says whether it is its own.)
  return Certo(h) + (limite_[h] > 0 && prova_[h] ? 1 : 0);
}

double RitmoRichieste::Gettoni(int h, qint64 ora) const {
  const int n = Effettivo(h);
  const double capienza = std::max(1, n / 10);
  return std::min(capienza, gettoni_[h] + double(std::max<qint64>(0, ora - gettoniAlle_[h])) * n / Durata(h));
}

qint64 RitmoRichieste::Attesa(qint64 ora) const {
  qint64 pronta = nonPrima_;
  if (cautela_ > 0) pronta = std::max(pronta, ultima_ + qint64(cautela_ + 0.5));
  for (int h = 0; h < kOrizzontiN; ++h) {
    const int n = Effettivo(h);
    if (n <= 0) continue;
    // No more than the limit in its span...
    int dentro = 0;
    for (auto it = invii_.rbegin(); it != invii_.rend() && it->ora > ora - Durata(h); ++it)
      if (!it->finestra && ++dentro >= n) {
        pronta = std::max(pronta, it->ora + Durata(h));
        break;
      }
    // ... and at its average rate.
    if (const double g = Gettoni(h, ora); g < 1)
      pronta = std::max(pronta, ora + qint64(std::ceil((1 - g) * Durata(h) / n)));
  }
  // (Never longer than kIntervalloMassimoMs after the last request for the
  // pace's own sake: only a wait the site asked for, or a block's, holds longer.)
  pronta = std::min(pronta, std::max(nonPrima_, ultima_ + kIntervalloMassimoMs));
  return std::max<qint64>(0, pronta - ora);
}

quint64 RitmoRichieste::Inviata(qint64 ora) {
  ultima_ = std::max(ultima_, ora);
  Invio i;
  i.ora = ora;
  i.id = ++ultimoId_;
  invii_.push_back(i);
  for (int h = 0; h < kOrizzontiN; ++h)
    if (Effettivo(h) > 0) {
      gettoni_[h] = Gettoni(h, ora) - 1;
      gettoniAlle_[h] = ora;
    }
  // (Only what the longest span, with its margin, still counts; and what is
  // still to be answered.)
  const qint64 tieni = 2 * (kOrizzonti.back() + MargineMassimo(kOrizzontiN - 1));
  while (invii_.size() > 1 && invii_.front().ora < ora - tieni && invii_.front().risolto) invii_.pop_front();
  return i.id;
}

RitmoRichieste::Cambio RitmoRichieste::TroppeRichieste(quint64 richiesta, qint64 ora, qint64 attesaMs) {
  const qint64 indice = Trova(richiesta);
  if (indice >= 0) invii_[size_t(indice)].risolto = invii_[size_t(indice)].rifiutato = true;
  const qint64 inviata = indice >= 0 ? invii_[size_t(indice)].ora : ora;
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
    primoRifiutato_ = inviata;
    primoRifiutatoId_ = richiesta;
    // The limits this refusal names: in each span, one less than the
    // requests it counted, when the site never let so many pass.
    for (int h = 0; h < kOrizzontiN; ++h) {
      const int c = indice >= 0 ? Conteggio(indice, kOrizzonti[h]) : 0;
      candidato_[h] = c > massimoPassato_[h] && c > 1 ? c - 1 : 0;
    }
  } else {
    // A later refusal of the block explains the limits it exceeds, and no
    // other: none of a second, whose count a second's wait empties.
    for (int h = 0; h < kOrizzontiN; ++h) {
      const bool spiega = kOrizzonti[h] > kAttesaSenzaIndicazioneMs && indice >= 0 &&
                          Conteggio(indice, kOrizzonti[h]) > candidato_[h];
      if (!spiega) candidato_[h] = 0;
    }
  }
  cambiato_ = ora;
  // (A second, as a site that counts its requests of the last second needs,
  // the refused ones too; longer while it goes on refusing.)
  if (attesaMs > 0) Attendi(ora, attesaMs);
  else nonPrima_ = std::max(nonPrima_, ora + Trattenuta());
  if (iniziato_) return Cambio::Nessuno;
  iniziato_ = true;
  return Cambio::Iniziato;
}

bool RitmoRichieste::Passata(quint64 richiesta) {
  const qint64 indice = Trova(richiesta);
  if (indice < 0) return false;
  invii_[size_t(indice)].risolto = true;
  const qint64 inviata = invii_[size_t(indice)].ora;
  for (int h = 0; h < kOrizzontiN; ++h) {
    // (Counted within the span less its margin: as many as the site surely
    // counted, however late one of them reached it.)
    massimoPassato_[h] = std::max(massimoPassato_[h], Conteggio(indice, kOrizzonti[h] - margine_[h]));
    // A limit on trial the site let pass one more than, kProveSuperate
    // times (no request reaching it late makes it so each time): it was not
    // the site's.
    if (prova_[h] && Conteggio(indice, kOrizzonti[h] - margine_[h]) > limite_[h] &&
        ++proveSuperate_[h] >= kProveSuperate) {
      limite_[h] = 0;
      prova_[h] = false;
    }
  }
  if (!iniziato_) return false;
  // A request that left before the block's last refusal says nothing of it.
  if (inviata <= cambiato_) return false;
  if (rifiuti_ == 0) {
    cautela_ *= 0.8;
    if (cautela_ < 10) cautela_ = 0;
    // (Long without a refusal inside a limit: its margin narrows a step.)
    for (int h = 0; h < kOrizzontiN; ++h)
      if (limite_[h] > 0 && ++passateNelMargine_[h] >= kStrettoDopo) {
        passateNelMargine_[h] = 0;
        margine_[h] = std::max(Margine(kOrizzonti[h]), margine_[h] - Margine(kOrizzonti[h]));
      }
    return false;
  }
  // The block ends: the limits it named stand if this request, which
  // passed, had no more requests in their span.
  bool imparato = false;
  const qint64 primo = Trova(primoRifiutatoId_);
  for (int h = 0; h < kOrizzontiN; ++h) {
    int n = candidato_[h];
    candidato_[h] = 0;
    // (A refusal alone at a limit on trial, or at its one more, says that
    // the limit is the site's, whatever passed before: the site refuses
    // there. One request reaching it late may have made it let one more
    // pass before; one less than the limit, below.)
    if (n <= 0 && prova_[h] && rifiuti_ == 1 && primo >= 0 && Conteggio(primo, kOrizzonti[h]) >= limite_[h])
      n = limite_[h];
    if (n <= 0 || Conteggio(indice, kOrizzonti[h]) > n) continue;
    imparato = true;
    if (limite_[h] <= 0) {
      // A limit of a second is tried once with one more (a window's last
      // second refuses as one would); one of a minute stands at once.
      limite_[h] = n;
      prova_[h] = kOrizzonti[h] <= kAttesaSenzaIndicazioneMs;
      proveSuperate_[h] = 0;
      gettoni_[h] = 0;
      gettoniAlle_[h] = inviata;
    } else {
      // The one more refused: the limit is the site's.
      limite_[h] = std::min(limite_[h], n);
      prova_[h] = false;
    }
  }
  if (!imparato && rifiuti_ == 1) {
    // A refusal alone, inside a limit that stands: the site counted one more
    // in its span than the program did (a request reached it late). The
    // margin of that span widens a step.
    // (At the widest margin already, the limit is one less than thought.)
    for (int h = 0; h < kOrizzontiN; ++h)
      if (limite_[h] > 0 && primo >= 0 && Conteggio(primo, Durata(h)) <= Effettivo(h)) {
        if (margine_[h] >= MargineMassimo(h)) limite_[h] = std::max(1, limite_[h] - 1);
        margine_[h] = std::min(MargineMassimo(h), margine_[h] + Margine(kOrizzonti[h]));
        passateNelMargine_[h] = 0;
      }
  }
  if (!imparato && rifiuti_ > 1) {
    // A window of refusals: its refusals were no count of the site's, and
    // leave the counts of the spans, giving their turns back.
    for (Invio& i : invii_)
      if (i.rifiutato && !i.finestra && i.ora >= primoRifiutato_ && i.ora < inviata) {
        i.finestra = true;
        for (int h = 0; h < kOrizzontiN; ++h)
          if (Effettivo(h) > 0) {
            gettoni_[h] = Gettoni(h, inviata) + 1;
            gettoniAlle_[h] = inviata;
          }
      }
    // The next one is likely over between its last refusal and this request.
    finestraRifiutata_ = cambiato_ - inizioBlocco_;
    finestraFinita_ = std::max(inviata - inizioBlocco_, finestraRifiutata_ + 1);
    finestraDetta_ = finestraFinita_;
  }
  rifiuti_ = 0;
  cautela_ = kPrimoIntervalloMs;
  return true;
}

void RitmoRichieste::Attendi(qint64 ora, qint64 attesaMs) {
  if (attesaMs <= 0) return;
  nonPrimaSito_ = std::max(nonPrimaSito_, ora + std::min(attesaMs, kAttesaMassimaMs));
  nonPrima_ = std::max(nonPrima_, nonPrimaSito_);
}

qint64 RitmoRichieste::Intervallo() const {
  double passo = 0;
  for (int h = 0; h < kOrizzontiN; ++h)
    if (const int n = Effettivo(h); n > 0) passo = std::max(passo, double(Durata(h)) / n);
  return qint64(passo + 0.5);
}

qint64 RitmoRichieste::RitmoCerto() const {
  double passo = 0;
  for (int h = 0; h < kOrizzontiN; ++h)
    if (const int n = Certo(h); n > 0 && !prova_[h]) passo = std::max(passo, double(Durata(h)) / n);
  return qint64(passo + 0.5);
}

int RitmoRichieste::Limite(qint64 orizzonte) const {
  for (int h = 0; h < kOrizzontiN; ++h)
    if (kOrizzonti[h] == orizzonte && !prova_[h]) return limite_[h];
  return 0;
}

qint64 RitmoRichieste::Trattenuta() const {
  if (rifiuti_ <= 0) return 0;
  // (A second, two while the block is short, then the longest.)
  const qint64 trascorso = cambiato_ - inizioBlocco_;
  qint64 attesa = rifiuti_ <= 1                ? kAttesaSenzaIndicazioneMs
                  : trascorso < kBloccoBreveMs ? 2 * kAttesaSenzaIndicazioneMs
                                               : kIntervalloMassimoMs;
  if (finestraFinita_ > 0) {
    // After a window of refusals, the site is tried when this block, as
    // long as that window, is likely over: halfway between that window's
    // last refusal and its end, then at its end, then every second a while.
    const qint64 meta = (finestraRifiutata_ + finestraFinita_) / 2;
    const qint64 minimo = kAttesaSenzaIndicazioneMs / 2;
    if (trascorso < meta) attesa = std::min(attesa, std::max(minimo, meta - trascorso));
    else if (trascorso < finestraFinita_) attesa = std::min(attesa, std::max(minimo, finestraFinita_ - trascorso));
    else if (trascorso < finestraFinita_ + 2 * kAttesaSenzaIndicazioneMs)
      attesa = std::min(attesa, kAttesaSenzaIndicazioneMs);
  }
  return attesa;
}
