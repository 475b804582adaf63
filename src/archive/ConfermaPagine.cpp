// When a draw's page is asked for again, what its replies decide, and what a
// repair of the archive keeps.
#include "ConfermaPagine.h"

#include <QStringList>

#include <algorithm>

#include "Log.h"

namespace mConferma {

// Empty in two cases, which callers tell apart by looking at `detail`: the reader refused the
// page, or ReadDetail could not turn its dictionary into values (the reason it gives is dropped
// here).
std::optional<mDrawStoring::DrawValues> Valori(const Lettura& l) {
  if (!l.detail) return std::nullopt;
  QString why;
  return mDrawStoring::ReadDetail(*l.detail, mDrawStoring::Amounts::AsPublished, &why);
}

bool Uguali(const Lettura& a, const Lettura& b) {
  if (a.detail.has_value() != b.detail.has_value()) return false;
  if (!a.detail) return a.why == b.why;
  // Must come before the comparison by values: two identical dictionaries whose values cannot be
  // read are alike here, while below they would count as different.
  if (*a.detail == *b.detail) return true;
  const auto va = Valori(a), vb = Valori(b);
  return va && vb && mDrawStoring::TuttiUguali(*va, *vb);
}

// The result is false on every path, so that a caller can log and refuse in one return.
bool Conferma::Rifiuta(const char* chiamata) const {
  Log::Write(QStringLiteral("mConferma.Conferma.%1 - rifiutata nello stato %2")
                 .arg(QLatin1String(chiamata))
                 .arg(int(stato_)));
  return false;
}

void Conferma::Decidi(Stato stato) {
  stato_ = stato;
  // The text serves only to recognise the next reply, and a concluded page gets none. Conclusa()
  // reads stato_, so the state is set first.
  if (Conclusa()) testo_.clear();
}

bool Conferma::Chiedi() {
  if (stato_ != Stato::DaChiedere && stato_ != Stato::DaRichiedere && stato_ != Stato::DaRiprovare)
    return Rifiuta("Chiedi");
  // Counted as it goes out, so SenzaCache() is already true for the second request, even when the
  // first one failed.
  ++richieste_;
  stato_ = Stato::InAttesa;
  return true;
}

Conferma::Arrivo Conferma::Arrivata(const QString& testo) {
  if (stato_ != Stato::InAttesa) {
    Rifiuta("Arrivata");
    return Arrivo::Rifiutato;
  }
  // Set before the shortcut below, because Letta refuses a call in any other state.
  stato_ = Stato::DaLeggere;
  // The same text reads the same: the reader depends on nothing else.
  if (!letture_.isEmpty() && !testo_.isNull() && testo == testo_) {
    // The reading is appended again, so letture_ keeps one entry for each reply and the two equal
    // neighbours decide the page.
    Letta(letture_.last());
    return Arrivo::LettaUguale;
  }
  testo_ = testo;
  return Arrivo::DaLeggere;
}

bool Conferma::Letta(const Lettura& lettura) {
  if (stato_ != Stato::DaLeggere) return Rifiuta("Letta");
  // Only the run of failures starts afresh, and with it the pause; riprove_ stays, since its limit
  // holds for the whole page.
  falliteInFila_ = 0;
  letture_ << lettura;
  // Only neighbours are compared: replies A, B, B decide at the third, while A, B, A, B end in
  // Discorde at the fourth.
  if (letture_.size() >= 2 && Uguali(letture_.at(letture_.size() - 2), letture_.last())) {
    Decidi(Stato::Decisa);
    return true;
  }
  if (letture_.size() == 1 && inArchivio_) {
    // The archive is the other witness: a first reply that shows what it
    // holds decides, and so does one the reader refuses (nothing changes).
    const auto v = Valori(lettura);
    // A dictionary with unreadable values is not a refusal: it has `detail` but no `v`, so the
    // page is asked for again.
    if (!lettura.detail || (v && mDrawStoring::TuttiUguali(*v, *inArchivio_))) {
      Decidi(Stato::Decisa);
      return true;
    }
  }
  // (The requests that failed quickly and were asked again do not count here.)
  Decidi(letture_.size() >= kRichieste ? Stato::Discorde : Stato::DaRichiedere);
  // True means that the call was allowed, not that the page is decided; the state tells that.
  return true;
}

bool Conferma::NonScaricata(const QString& why, bool passeggera, bool contata) {
  if (stato_ != Stato::InAttesa) return Rifiuta("NonScaricata");
  mancate_ << why;
  ++falliteInFila_;
  // With kRiprove at 3, counted failures one to three raise riprove_ to 3 and the fourth gives
  // NonAvuta. Uncounted ones have no limit here, yet they lengthen the pause.
  if (passeggera && (!contata || riprove_ < kRiprove)) {
    if (contata) ++riprove_;
    Decidi(Stato::DaRiprovare);
  } else {
    Decidi(Stato::NonAvuta);
  }
  return true;
}

// With a base of 1000, failures 1, 2, 3 and 4 give 1000, 2000, 4000 and 8000; the clamp keeps a
// longer run at 8000 and the shift within range.
int Conferma::PausaDopo(int fallite, int base) { return base << std::clamp(fallite - 1, 0, kRiprove); }

QString MotiviDetti(const QStringList& mancate) {
  // The same reason in a row said once: "HTTP 503 (servizio non disponibile) (2 volte)".
  QStringList detti;
  for (int i = 0; i < mancate.size();) {
    int j = i;
    while (j < mancate.size() && mancate.at(j) == mancate.at(i)) ++j;
    // The inner loop matches at least mancate.at(i) itself, so j passes i and the outer loop moves
    // on.
    detti << (j - i > 1 ? QStringLiteral("%1 (%2 volte)").arg(mancate.at(i)).arg(j - i) : mancate.at(i));
    i = j;
  }
  // A single group covers the whole list, so its "(n volte)" form is replaced; a lone failure
  // stays as its bare reason.
  if (detti.size() == 1 && mancate.size() > 1)
    return QStringLiteral("%1, a ognuna delle %2 richieste").arg(mancate.first()).arg(mancate.size());
  return detti.join(QStringLiteral(", poi "));
}

QString Conferma::NonAvutaPerche() const {
  // The failures since the last reply read (all of them, without one).
  const QString perche = MotiviDetti(mancate_.mid(mancate_.size() - falliteInFila_));
  if (letture_.isEmpty()) return QStringLiteral("non scaricata: ") + perche;
  return QStringLiteral("scaricata, ma non quando è stata chiesta di nuovo per conferma: ") + perche;
}

bool Conferma::ComeInArchivio() const {
  // Decisa also guarantees at least one reading, which Decisione() needs.
  if (!inArchivio_ || stato_ != Stato::Decisa) return false;
  const Lettura& l = Decisione();
  if (!l.detail) return true;
  const auto v = Valori(l);
  return v && mDrawStoring::TuttiUguali(*v, *inArchivio_);
}

QString Conferma::Differenze() const {
  // The numbers of each reading, when two readings differ in them; a
  // refused reading by its reason.
  bool numeri = false;
  std::optional<mDrawStoring::DrawValues> primi;
  for (const Lettura& l : letture_) {
    const auto v = Valori(l);
    if (!v) {
      // An unreadable or refused reading is worth telling even when the readable ones agree on the
      // numbers.
      numeri = true;
      continue;
    }
    if (!primi) primi = v;
    else if (mDrawStoring::NumeriDiversi(*primi, *v)) numeri = true;
  }
  if (!numeri || letture_.size() < 2) return {};
  QStringList parti;
  bool detti = false;  // "i numeri" said once
  for (const Lettura& l : letture_) {
    const auto v = Valori(l);
    if (!v) {
      parti << QStringLiteral("una pagina non valida (%1)").arg(l.detail ? QStringLiteral("valori illeggibili") : l.motivo);
      continue;
    }
    // `primi` is set whenever `v` is, by the loop above. It is passed so that a reading without
    // SuperStar says so when the first readable one had it.
    parti << (detti ? QString() : QStringLiteral("i numeri ")) + mDrawStoring::NumbersSaid(*v, *primi);
    detti = true;
  }
  return QStringLiteral("prima ") + parti.join(QStringLiteral(", poi "));
}

QString Conferma::PrimaDiversa(const mDrawStoring::DrawValues& inArchivio) const {
  if (letture_.isEmpty()) return {};
  const Lettura& prima = letture_.first();
  const auto v = Valori(prima);
  if (!v) return QStringLiteral("non valida (%1)").arg(prima.detail ? QStringLiteral("valori illeggibili") : prima.motivo);
  if (mDrawStoring::TuttiUguali(*v, inArchivio)) return {};
  if (mDrawStoring::NumeriDiversi(*v, inArchivio))
    return QStringLiteral("con i numeri ") + mDrawStoring::NumbersSaid(*v, inArchivio);
  return QStringLiteral("con altri premi");
}

mArchiveRebuild::Request Correzione::Richiesta(const QString& archive) const {
  mArchiveRebuild::Request r;
  r.archive = archive;
  if (!giuste.isEmpty()) {
    // The rebuild starts from the first element, so `giuste` must be in order, oldest first.
    r.anno = giuste.first().anno;
    r.concorso = giuste.first().concorso;
  }
  r.correzioni = giuste;
  return r;
}

QString SuccessiveTenute(const mArchiveRebuild::Outcome& fatto) {
  if (fatto.keptAfter <= 0) return {};
  const QString prima = mDrawStoring::DrawName(fatto.firstAfter.concorso, fatto.firstAfter.anno);
  if (fatto.keptAfter == 1) return QStringLiteral("l'estrazione successiva, la %1, resta com'era").arg(prima);
  return QStringLiteral("le %1 estrazioni successive, dalla %2 alla %3, restano come erano")
      .arg(fatto.keptAfter)
      .arg(prima, mDrawStoring::DrawName(fatto.last.concorso, fatto.last.anno));
}

QString RigaCorretta(const mDrawStoring::DrawValues& giusta, const mDrawStoring::DrawValues& inArchivio,
                     const mArchiveRebuild::Outcome& fatto) {
  const QString name = mDrawStoring::DrawName(giusta.concorso, giusta.anno);
  // Every value the repair changed, from what to what.
  QString cosa = mDrawStoring::Elenco(mDrawStoring::Cambi(giusta, inArchivio, QStringLiteral("in archivio")));
  if (cosa.isEmpty()) cosa = QStringLiteral("i valori che l'archivio ha");
  QString riga = QStringLiteral("Estrazione %1 in archivio corretta: la sua pagina mostra %2.").arg(name, cosa);
  QString tenute = SuccessiveTenute(fatto);
  if (!tenute.isEmpty()) {
    // The clause starts in lower case for use inside a sentence; here it opens one, "le 5"
    // becoming "Le 5".
    tenute[0] = tenute.at(0).toUpper();
    riga += u' ' + tenute + u'.';
  }
  return riga;
}

}  // namespace mConferma
