/*
 * Builds a system in four stages over combinations that are worked out from their index instead of
 * being stored. Avvia checks the request and decides whether earlier stages can be reused; the
 * matrix stage sets n_ and the count, the integral stage fills the position-to-number map, the
 * conditions stage marks the columns that pass, and the reduction fills ridotte_. The stages must
 * run in that order, since each reads what the previous ones left in the members. Both long loops
 * step an index j and a combination p together, and bit j of condBits_ belongs to that same
 * combination.
 */
#include "MotoreSistema.h"

#include "ColonneSeme.h"
#include "CoverIndex.h"
#include "Log.h"

#include <QLocale>

#include <algorithm>

namespace engine {
namespace {

// Stages look at the stop request and publish their counters every this many
// columns (a few microseconds of work).
constexpr qint64 kPasso = 4096;

const QString kTitoloFine = QStringLiteral("Elaborazione terminata");
const QString kSpiegFine = QStringLiteral("Il sistema è stato elaborato correttamente.");
const QString kTitoloAnnullata = QStringLiteral("Elaborazione annullata");
const QString kSpiegAnnullata = QStringLiteral("Il sistema è annullato durante l'elaborazione.");
const QString kTitoloVuoto = QStringLiteral("Sistema vuoto");
const QString kTitoloRifiutato = QStringLiteral("Elaborazione non eseguita");

QString Conteggio(qint64 n) { return QLocale(QLocale::Italian, QLocale::Italy).toString(n); }

// Bit j sits in word j / 64 at place j % 64, so j = 130 reads bit 2 of word 2. There is no bounds
// check: j must be below the number of bits held.
bool BitAcceso(const std::vector<quint64>& bits, qint64 j) {
  return (bits[static_cast<size_t>(j >> 6)] >> (j & 63)) & 1u;
}

}  // namespace

MotoreSistema::MotoreSistema() : rnd_(std::make_shared<RandomDiSistema>()) {}

void MotoreSistema::ImpostaRandom(std::shared_ptr<RandomSource> rnd) {
  // A null source brings back the system generator, so rnd_ can be dereferenced in
  // EseguiIntegrali.
  rnd_ = rnd ? std::move(rnd) : std::make_shared<RandomDiSistema>();
}

int MotoreSistema::LivelloGaranzia(qint64 iGaranzia) {
  return iGaranzia >= 0 && iGaranzia <= 4 ? static_cast<int>(6 - iGaranzia) : 0;
}

void MotoreSistema::Invalida() {
  // Stays false until EseguiCondizionate reaches its end, so a rebuild stopped earlier is not
  // taken for a complete one.
  stadiValidi_ = false;
  n_ = 0;
  mescolati_.clear();
  mappa_.fill(0);
  nMatrice_ = 0;
  nIntegrali_ = 0;
  condTutte_ = true;
  condBits_.clear();
  // clear() alone keeps the capacity, and for 90 numbers the bits take about 78 MB.
  condBits_.shrink_to_fit();
  motivoVuoto_.reset();
  iCurrIntegr = 0;
  iCurrCond = 0;
  iTotRowCondizionati = 0;
}

bool MotoreSistema::Avvia(const Richiesta& r) {
  // Raised until every check has passed, so each refusal below leaves the stages disabled.
  rifiutata_ = true;
  bFerma = false;
  bFineElabMatrice = false;
  bFineElabIntegrali = false;
  bFineElabCondizionate = false;
  bFineElabRidotte = false;
  ridotte_.Clear();
  nSemi_ = 0;
  iCurrRid = 0;
  iTotRowRidotti = 0;
  bytesHeld_ = 0;
  esito_ = EsitoElaborazione{StatoEsito::Completato, kTitoloFine, kSpiegFine};

  auto rifiuta = [this](const QString& motivo) {
    esito_ = EsitoElaborazione{StatoEsito::Rifiutato, kTitoloRifiutato, motivo};
    Log::Write(QStringLiteral("MotoreSistema.Avvia - %1").arg(motivo));
    return false;
  };

  // The chosen numbers: element 0 is the grid's placeholder.
  const QList<qint64>& sel = r.numeriSelezionati;
  QList<qint64> numeri;
  bool visto[kMaxNumeri + 1] = {};
  for (qsizetype i = 1; i < sel.size(); ++i) {
    const qint64 v = sel[i];
    // The range tests come first, so visto is indexed only with 1..90.
    if (v < 1 || v > kMaxNumeri || visto[v])
      return rifiuta(QStringLiteral("I numeri scelti devono essere diversi tra loro e compresi tra 1 e 90."));
    visto[v] = true;
    numeri.append(v);
  }
  // Sorted so that the same selection made in another order still equals numeriValidi_.
  std::sort(numeri.begin(), numeri.end());
  const int n = static_cast<int>(numeri.size());
  if (n < 6)
    return rifiuta(QStringLiteral("Per elaborare un sistema servono almeno 6 numeri: ") +
                   (n == 0   ? QStringLiteral("non ne hai scelto nessuno.")
                    : n == 1 ? QStringLiteral("ne hai scelto 1.")
                             : QStringLiteral("ne hai scelti %1.").arg(n)));
  if (LivelloGaranzia(r.iGaranzia) == 0)
    return rifiuta(QStringLiteral("La garanzia scelta (%1) non è valida: scegli Integrale, G5, G4, G3 o G2.")
                       .arg(r.iGaranzia));
  if (r.numeriMescolati) {
    const QList<qint64>& m = *r.numeriMescolati;
    QList<qint64> ordinati = m.mid(1);
    std::sort(ordinati.begin(), ordinati.end());
    // The size test comes first: m[0] is read only when the list has n + 1 elements, at least 7.
    if (m.size() != n + 1 || m[0] != 0 || ordinati != numeri)
      return rifiuta(QStringLiteral("L'ordine dei numeri mescolati non corrisponde ai numeri scelti."));
  }
  // 50 numbers give 15,890,700 columns and pass; 51 give 18,009,460 and are refused. With
  // conditions or a lower guarantee the final count is not known yet, so EseguiRidotte checks it.
  const qint64 integrali = Binomiale(n, 6);
  if (r.iGaranzia == 0 && !r.condizioni.IsCondizionato() && integrali > kMaxColonneSistema)
    return rifiuta(QStringLiteral("Il sistema integrale di %1 numeri avrebbe %2 colonne: il limite è %3 colonne. "
                                  "Scegli meno numeri, una garanzia ridotta oppure delle condizioni.")
                       .arg(n)
                       .arg(Conteggio(integrali), Conteggio(kMaxColonneSistema)));

  // Reuse the stages of the last run only when it completed them with these very
  // numbers and conditions (and shuffle, when one is given).
  ricostruisci_ = r.bSistemaDaRiElaborare || !stadiValidi_ || numeri != numeriValidi_ ||
                  !(r.condizioni == condizioniValide_) || (r.numeriMescolati && *r.numeriMescolati != mescolati_);
  // Must follow the comparison above, which reads the mescolati_ that this call empties.
  if (ricostruisci_) Invalida();
  numeri_ = numeri;
  condizioni_ = r.condizioni;
  mescolatiDati_ = r.numeriMescolati;
  iGaranzia_ = r.iGaranzia;
  bIsCondizionato_ = r.condizioni.IsCondizionato();
  rifiutata_ = false;
  return true;
}

void MotoreSistema::Annulla() {
  // Any stage called after this returns false until Avvia accepts a new request.
  rifiutata_ = true;
  ridotte_.Clear();
  nSemi_ = 0;
  iTotRowRidotti = 0;
  esito_ = EsitoElaborazione{StatoEsito::Fermato, kTitoloAnnullata, kSpiegAnnullata};
}

qint64 MotoreSistema::CaricaRidotte(const QList<ClsColonna>& colonne) {
  qint64 scartate = 0;
  ImpostaRidotte(ColonneCompatte::FromClsColonne(colonne, &scartate));
  return scartate;
}

void MotoreSistema::ImpostaRidotte(ColonneCompatte colonne) {
  ridotte_ = std::move(colonne);
  nSemi_ = 0;
  iTotRowRidotti = ridotte_.Count();
  esito_ = EsitoElaborazione{StatoEsito::Completato, kTitoloFine, kSpiegFine};
}

bool MotoreSistema::EseguiMatrice() {
  Log::Write(QStringLiteral("thrMatrice"));
  if (rifiutata_ || Fermato()) return false;
  if (ricostruisci_) {
    n_ = static_cast<int>(numeri_.size());
    nMatrice_ = Binomiale(n_, 6);
  }
  // Raised last, with a release store: a thread that reads the flag with an acquiring load also
  // sees the plain members written before it.
  Fine(bFineElabMatrice);
  return true;
}

bool MotoreSistema::EseguiIntegrali() {
  Log::Write(QStringLiteral("thrIntegrali"));
  if (rifiutata_ || Fermato()) return false;
  if (ricostruisci_) {
    QList<qint64> m;
    if (mescolatiDati_) {
      m = *mescolatiDati_;
    } else {
      m.reserve(numeri_.size() + 1);
      m.append(0);
      m.append(numeri_);
      MescolaNumeriSelezionati(m, *rnd_);
    }
    mescolati_ = m;
    mappa_.fill(0);
    // Positions start at 1, so a shuffled list 0, 17, 4, ... gives mappa_[1] = 17 and mappa_[2] =
    // 4.
    for (qsizetype p = 1; p < m.size(); ++p) mappa_[static_cast<size_t>(p)] = static_cast<quint8>(m[p]);
    const qint64 totale = nMatrice_.load();
    iCurrIntegr = totale;
    nIntegrali_ = totale;
  }
  Fine(bFineElabIntegrali);
  return true;
}

bool MotoreSistema::EseguiCondizionate() {
  Log::Write(QStringLiteral("thrCondizionate"));
  if (rifiutata_ || Fermato()) return false;
  if (!ricostruisci_) {
    Fine(bFineElabCondizionate);
    return true;
  }
  const qint64 totale = nIntegrali_.load();
  iCurrCond = 0;
  iTotRowCondizionati = 0;
  condBits_.clear();
  motivoVuoto_ = condizioni_.MotivoNessunaColonna(numeri_);
  if (motivoVuoto_) {
    // No column can pass: there is nothing to examine.
    condTutte_ = false;
    // The examined count jumps to the end while iTotRowCondizionati stays 0. That zero makes
    // EseguiRidotte skip its loop, which would otherwise index the empty condBits_.
    iCurrCond = totale;
  } else if (!condizioni_.ConRegole()) {
    // Without rules no bits are stored: this flag alone stands for a full set.
    condTutte_ = true;
    iCurrCond = totale;
    iTotRowCondizionati = totale;
  } else {
    const FiltroCondizioni filtro(condizioni_);
    // Rounded up to whole words: 84 columns (9 numbers) need 2. The vector is local, so a stop
    // halfway discards it.
    std::vector<quint64> bits(static_cast<size_t>((totale + 63) / 64), 0);
    Posizioni p = PrimaCombinazione();
    qint64 tenute = 0;
    for (qint64 j = 0; j < totale; ++j, CombinazioneSuccessiva(p, n_)) {
      if ((j % kPasso) == 0) {
        if (Fermato()) return false;
        iCurrCond.store(j, std::memory_order_relaxed);
        iTotRowCondizionati.store(tenute, std::memory_order_relaxed);
      }
      if (filtro.Passa(NumeriDi(p))) {
        bits[static_cast<size_t>(j >> 6)] |= quint64{1} << (j & 63);
        ++tenute;
      }
    }
    // Only a finished scan reaches the members, with the exact count replacing the last periodic
    // one.
    condTutte_ = false;
    condBits_ = std::move(bits);
    iCurrCond = totale;
    iTotRowCondizionati = tenute;
  }
  stadiValidi_ = true;
  numeriValidi_ = numeri_;
  condizioniValide_ = condizioni_;
  Fine(bFineElabCondizionate);
  return true;
}

bool MotoreSistema::Condizionata(qint64 indice) const {
  if (condTutte_) return true;
  // No bits while condTutte_ is false means that no column can pass.
  if (condBits_.empty()) return false;
  return BitAcceso(condBits_, indice);
}

bool MotoreSistema::EseguiRidotte() {
  Log::Write(QStringLiteral("thrRidotte"));
  if (rifiutata_ || Fermato()) return false;
  const int k = LivelloGaranzia(iGaranzia_);
  iTotRowRidotti = 0;
  iCurrRid = 0;
  nSemi_ = 0;
  ridotte_.Clear();
  const qint64 totale = nIntegrali_.load();
  const qint64 candidati = iTotRowCondizionati.load();

  // The outcome is stored before the flag goes up, so whoever waits for the flag finds it ready.
  auto fine = [this](EsitoElaborazione e) {
    esito_ = std::move(e);
    Fine(bFineElabRidotte);
    return true;
  };
  auto troppe = [this, &fine](qint64 colonne, const QString& cosa) {
    return fine(EsitoElaborazione{StatoEsito::Rifiutato, kTitoloRifiutato,
                      QStringLiteral("%1 %2 colonne: il limite è %3 colonne. "
                                     "Scegli meno numeri, una garanzia ridotta oppure più condizioni.")
                          .arg(cosa, Conteggio(colonne), Conteggio(kMaxColonneSistema))});
  };

  // At guarantee 6 every conditioned column is kept, so the final size is known before the walk.
  if (k == 6 && candidati > kMaxColonneSistema) return troppe(candidati, QStringLiteral("Il sistema condizionato ha"));

  ColonneCompatte out;
  std::optional<CoverIndex> indice;
  if (k < 6) indice.emplace(k, n_);
  // Seed columns do not go through the filter, so they are used only when no condition is on.
  if (!bIsCondizionato_ && k < 6) {
    for (Posizioni p : ColonneSeme(iGaranzia_, n_)) {
      // The ranks in the index need ascending positions. The index works on positions and not on
      // numbers; as the map is one to one, two columns share as many of one as of the other.
      std::sort(p.begin(), p.end());
      out.Append(NumeriDi(p));
      indice->Aggiungi(p);
    }
    nSemi_ = out.Count();
  } else if (k == 6) {
    out.Reserve(candidati);
  }
  iTotRowRidotti = out.Count();

  qint64 presi = 0;
  if (candidati > 0) {
    Posizioni p = PrimaCombinazione();
    qint64 j = 0;
    qint64 prossimoControllo = 0;
    while (j < totale) {
      if (j >= prossimoControllo) {
        if (Fermato()) return false;  // `out` is dropped: nothing partial is kept
        iCurrRid.store(presi, std::memory_order_relaxed);
        iTotRowRidotti.store(out.Count(), std::memory_order_relaxed);
        prossimoControllo = j + kPasso;
      }
      if (!condTutte_) {
        // Skip 64 integral columns at once when none of them passed the filter.
        if ((j & 63) == 0 && condBits_[static_cast<size_t>(j >> 6)] == 0) {
          // The combination is rebuilt from the new index instead of being stepped 64 times. The
          // last word may be partly filled: with 84 columns, a jump from 64 lands on 128, hence
          // the test before rebuilding.
          j += 64;
          if (j < totale) p = CombinazioneAllIndice(n_, j);
          continue;
        }
        if (!BitAcceso(condBits_, j)) {
          ++j;
          CombinazioneSuccessiva(p, n_);
          continue;
        }
      }
      // Counts each conditioned column reached, also those the index then finds covered.
      ++presi;
      // Testing k == 6 first avoids dereferencing the empty optional. Below 6 the choice is
      // greedy: with k = 5 and no seeds, positions 1 2 3 4 5 6 are kept and 1 2 3 4 5 7 is dropped
      // for sharing five. Seeds met again here are covered by themselves, so they are not added
      // twice.
      if (k == 6 || !indice->CopertaOppureAggiungi(p)) {
        out.Append(NumeriDi(p));
        if (out.Count() > kMaxColonneSistema) return troppe(out.Count(), QStringLiteral("Il sistema ridotto supera le"));
      }
      ++j;
      CombinazioneSuccessiva(p, n_);
    }
  }
  iCurrRid = presi;
  iTotRowRidotti = out.Count();
  // Measured before the move below, while `out` still owns its columns.
  bytesHeld_ = static_cast<qint64>(condBits_.capacity() * sizeof(quint64)) + out.BytesHeld() +
               (indice ? indice->BytesHeld() : 0);
  ridotte_ = std::move(out);

  if (ridotte_.Empty()) {
    const QString spieg = motivoVuoto_ ? QStringLiteral("Nessuna colonna soddisfa le condizioni: %1").arg(*motivoVuoto_)
                                       : QStringLiteral("Nessuna colonna soddisfa le condizioni impostate.");
    return fine(EsitoElaborazione{StatoEsito::Vuoto, kTitoloVuoto, spieg});
  }
  return fine(EsitoElaborazione{StatoEsito::Completato, kTitoloFine, kSpiegFine});
}

EsitoElaborazione MotoreSistema::Elabora(const Richiesta& richiesta) {
  if (!Avvia(richiesta)) return esito_;
  // The first stage that returns false ends the chain. After an accepted Avvia that means a stop;
  // a system that is too large returns true, so its refusal is not overwritten by Annulla.
  if (!EseguiMatrice() || !EseguiIntegrali() || !EseguiCondizionate() || !EseguiRidotte()) Annulla();
  return esito_;
}

EsitoElaborazione MotoreSistema::UltimoEsito() const { return esito_; }

ClsColonna MotoreSistema::ColonnaMatrice(qint64 indice) const {
  return ComeClsColonna(indice, CombinazioneAllIndice(n_, indice));
}

ClsColonna MotoreSistema::ColonnaIntegrale(qint64 indice) const {
  // The shuffle does not keep order, so NumeriDi sorts the six numbers after mapping them.
  return ComeClsColonna(indice + 1, NumeriDi(CombinazioneAllIndice(n_, indice)));
}

void MotoreSistema::PerOgniCondizionata(const std::function<void(qint64, const ColonnaCompatta&)>& fn) const {
  if (iTotRowCondizionati.load() == 0) return;
  const qint64 totale = nIntegrali_.load();
  Posizioni p = PrimaCombinazione();
  qint64 id = 0;
  // IDs count only the columns passed on: if bits 0, 5 and 9 are set, fn receives 1, 2 and 3.
  for (qint64 j = 0; j < totale; ++j, CombinazioneSuccessiva(p, n_))
    if (Condizionata(j)) fn(++id, NumeriDi(p));
}

}  // namespace engine
