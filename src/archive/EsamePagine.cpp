// The check of every page an update read, before anything is written.
#include "EsamePagine.h"

#include <algorithm>
#include <utility>

#include "ArchiveRebuild.h"
#include "Motivi.h"
#include "PageReader.h"
#include "data/archive/mDB.h"

namespace mConferma {

QString Pagina::Cosa() const {
  if (ultima)
    return QStringLiteral("Pagina dell'ultima estrazione in archivio (n.%1 - Anno %2 - Data %3)")
        .arg(concorso)
        .arg(anno)
        .arg(slug);
  return QStringLiteral("Pagina dell'estrazione n.%1 - Anno %2 - Data %3").arg(concorso).arg(anno).arg(slug);
}

QString Nome(qint64 concorso, qint64 anno) { return mDrawStoring::DrawName(concorso, anno); }

namespace {

using Stato = Conferma::Stato;

// The replies of a page that never agreed, as a clause: "il sito ha dato 4
// risposte per l'estrazione 164/2026, mai due uguali una dopo l'altra (prima
// i numeri ..., poi ...)", and the requests that failed, when any: ", e 2
// richieste non sono riuscite (HTTP 503 (servizio non disponibile))".
// Only what happened is counted: the replies read, the requests failed.
QString MaiUguali(const Conferma& c, qint64 concorso, qint64 anno) {
  const QString differenze = c.Differenze();
  const int lette = int(c.Letture().size());
  const int nonRiuscite = c.NonRiuscite();
  QString fallite;
  if (nonRiuscite == 1)
    fallite = QStringLiteral(", e una richiesta non è riuscita (%1)").arg(c.Mancate().first());
  else if (nonRiuscite > 1)
    fallite = QStringLiteral(", e %1 richieste non sono riuscite (%2)")
                  .arg(nonRiuscite)
                  .arg(c.Mancate().count(c.Mancate().first()) == nonRiuscite ? c.Mancate().first()
                                                                             : MotiviDetti(c.Mancate()));
  return QStringLiteral("il sito ha dato %1 per l'estrazione %2, mai due uguali una dopo l'altra%3%4")
      .arg(lette == 1 ? QStringLiteral("una sola risposta") : QStringLiteral("%1 risposte").arg(lette),
           Nome(concorso, anno), differenze.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(differenze), fallite);
}

// "Estrazioni 63/2026 e 65/2026 non salvate: ...": two pages that give the same values.
QString StessiValoriRiga(const Pagina& a, const Pagina& b, mDrawStoring::Genere genere) {
  // Neither page can be believed: one of the two is another draw's, and
  // nothing tells which.
  const QString same = mDrawStoring::GliStessi(genere);
  const QString nameA = Nome(a.concorso, a.anno), nameB = Nome(b.concorso, b.anno);
  const QString why = QStringLiteral("le loro pagine mostrano %1, e una delle due non è la pagina della sua estrazione")
                          .arg(same);
  if (a.premi)
    return QStringLiteral("Premi dell'estrazione %1 non aggiornati ed estrazione %2 non salvata: %3; restano i premi in "
                          "archivio.")
        .arg(nameA, nameB, why);
  return QStringLiteral("Estrazioni %1 e %2 non salvate: %3.").arg(nameA, nameB, why);
}

// The check of one update's pages, step after step. A step that meets a
// failure of the archive stops the check (fallita()).
class Verifica {
 public:
  Verifica(const QVector<Pagina>& pagine, const Contesto& c)
      : pagine_(pagine), c_(c), archive_(*c.archive), valori_(pagine.size()), inArchivio_(pagine.size()) {
    out_.voci.resize(pagine.size());
  }

  Esame Esamina() {
    if (!c_.noti->IsRead() && !c_.noti->Read(archive_)) return Fallita();
    // Whether the site's totals tell a page that shows its draw whole: on
    // some page of the update they count its categories (with winners).
    for (const Pagina& p : pagine_) {
      const auto v = p.conferma.Decisa() ? Valori(p.conferma.Decisione()) : std::nullopt;
      if (v && !mDrawStoring::PremiNonPubblicati(*v) && mDrawStoring::TotaliContano(*v)) totali_ = true;
    }
    // 1. Each page on its own, against the archive and the draw before it.
    for (int i = 0; i < pagine_.size(); ++i)
      if (!(pagine_.at(i).premi ? PaginaInArchivio(i) : PaginaNuova(i))) return Fallita();
    // 2. Every page against the others.
    PagineTraLoro();
    // 3. The first draw in doubt.
    if (!PrimoInDubbio()) return Fallita();
    return std::move(out_);
  }

 private:
  Esame Fallita() {
    out_.occupato = mDB::Occupato(archive_);
    out_.motivoDb = mDB::MotivoNonAperto(archive_);
    return std::move(out_);
  }

  // The reference copy's values of a new draw it holds (an archive older
  // than the copy beside it; none else has any).
  const mArchiveRebuild::DelRiferimento* DelRiferimento(const Pagina& p) const {
    if (!c_.riferimento) return nullptr;
    for (const auto& r : *c_.riferimento)
      if (r.valori.anno == p.anno && r.valori.concorso == p.concorso) return &r;
    return nullptr;
  }

  // A new draw the reference copy holds (stored with the copy's values).
  bool DellaCopia(int k) const { return !pagine_.at(k).premi && DelRiferimento(pagine_.at(k)); }

  // The stored page of a draw, when the update read it again; -1 otherwise.
  int PaginaDi(const mDrawStoring::KnownDraws::Draw& d) const {
    for (int k = 0; k < pagine_.size(); ++k)
      if (pagine_.at(k).premi && pagine_.at(k).anno == d.anno && pagine_.at(k).concorso == d.concorso) return k;
    return -1;
  }

  // "Pagina dell'estrazione ... non scaricata: <why>."
  static QString NonScaricata(const Pagina& p) { return p.Cosa() + u' ' + p.conferma.NonAvutaPerche() + u'.'; }

  // A page refused for showing the values of a stored draw: when that draw's
  // page confirms what the archive holds, the page is the one refused, and
  // its row says so; when an earlier update stored that draw and its page was
  // not read, its page is to be read.
  void ValoriDiUnAltra(int index, const mDrawStoring::Result& r) {
    if (!r.archivio) return;
    const auto& same = r.archivio->stessi;
    const int k = PaginaDi(same.draw);
    const Pagina& p = pagine_.at(index);
    if (k >= 0 && k != index) {
      const Conferma& c = pagine_.at(k).conferma;
      const auto letta = c.Decisa() ? Valori(c.Decisione()) : std::nullopt;
      const auto stored = mArchiveRebuild::InArchivio(archive_, same.draw.anno, same.draw.concorso);
      if (letta && stored && !mDrawStoring::ValoriDiversi(same.genere, *letta, *stored)) {
        const QString shows = QStringLiteral("la pagina mostra %1 dell'estrazione %2, già in archivio, che la sua "
                                             "pagina conferma")
                                  .arg(mDrawStoring::ValoriDi(same.genere), Nome(same.draw.concorso, same.draw.anno));
        Esame::Voce& v = out_.voci[index];
        v.riga = p.premi ? QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2; restano quelli in archivio.")
                               .arg(Nome(p.concorso, p.anno), shows)
                         : QStringLiteral("Estrazione %1 non salvata: %2.").arg(Nome(p.concorso, p.anno), shows);
        v.motivo = shows;
      }
      return;
    }
    if (k < 0 && r.archivio->daAggiornamento && rileggerePagina_ < 0) {
      rileggerePagina_ = index;
      out_.rileggere = mDrawStoring::DrawValues();
      out_.rileggere->anno = same.draw.anno;
      out_.rileggere->concorso = same.draw.concorso;
    }
  }

  // What the page of a new draw the reference copy holds did otherwise than
  // show the copy's values, as a clause: "la sua pagina mostra i numeri ...
  // (nella copia: ...)", "la sua pagina non è stata scaricata: ...", "il
  // sito ha dato 4 risposte ..., mai due uguali ..."; empty when it showed
  // them, or was never asked for (a page before it was not had).
  static QString DallaCopia(const Conferma& c, const mDrawStoring::DrawValues& copia, const Pagina& p) {
    switch (c.stato()) {
      case Stato::NonAvuta: {
        const QString perche = c.NonAvutaPerche();
        const QString non = QStringLiteral("non scaricata: ");
        return perche.startsWith(non) ? QStringLiteral("la sua pagina non è stata scaricata: ") + perche.mid(non.size())
                                      : QStringLiteral("la sua pagina è stata ") + perche;
      }
      case Stato::Discorde:
        return MaiUguali(c, p.concorso, p.anno);
      case Stato::Decisa:
        break;
      default:
        return {};
    }
    const Lettura& lettura = c.Decisione();
    if (!lettura.detail) return QStringLiteral("la sua pagina non è valida (%1)").arg(lettura.motivo);
    QString why;
    const auto letti = mDrawStoring::ReadDetail(*lettura.detail, mDrawStoring::Amounts::AsPublished, &why);
    if (!letti) {
      if (why.endsWith(u'.')) why.chop(1);
      if (!why.isEmpty()) why[0] = why.at(0).toLower();
      return QStringLiteral("la sua pagina non è valida (%1)").arg(why);
    }
    const QString altro = mArchiveRebuild::DifferenzeDalRiferimento(*letti, copia);
    return altro.isEmpty() ? QString() : QStringLiteral("la sua pagina mostra ") + altro;
  }

  // A new draw's page: whether its draw may be stored, and with which
  // values. False on a failure of the archive.
  bool PaginaNuova(int i) {
    const Pagina& p = pagine_.at(i);
    const Conferma& c = p.conferma;
    Esame::Voce& v = out_.voci[i];
    const QString name = Nome(p.concorso, p.anno);
    // (Its order is checked against the draw before it, read or not.)
    const auto before = prima_;
    const auto day = mPageReader::DataDaSlug(p.slug);
    prima_ = mDrawStoring::Options::Precedente{p.anno, p.concorso, day.value_or(QDate())};
    const QString outcome = QStringLiteral(" Estrazione non salvata.");
    // The reference copy's values stand for its draws: a draw it holds is
    // stored as the copy has it, whatever its page does, and a page that
    // shows otherwise, or could not be had or read, is said.
    if (const auto* rif = DelRiferimento(p)) {
      v.detail = rif->dizionario;
      v.importi = mDrawStoring::Amounts::InEuro;
      const QString pagina = DallaCopia(c, rif->valori, p);
      if (!pagina.isEmpty())
        v.detta = QStringLiteral("Estrazione %1 presa dalla copia di riferimento del programma, che vale per le sue "
                                 "estrazioni: %2.")
                      .arg(name, pagina);
    } else {
      switch (c.stato()) {
        case Stato::NonAvuta:
          v.dubbio = true;
          v.riga = NonScaricata(p) + outcome;
          v.motivo = QStringLiteral("la sua pagina non è stata scaricata");
          return true;
        case Stato::Discorde:
          v.dubbio = true;
          v.motivo = MaiUguali(c, p.concorso, p.anno);
          v.riga = QStringLiteral("Estrazione %1 non salvata: %2.").arg(name, v.motivo);
          return true;
        case Stato::Decisa:
          break;
        default:
          // Never asked for: a page before it was not had.
          v.dubbio = v.nonChiesta = true;
          v.motivo = QStringLiteral("la sua pagina non è stata chiesta");
          return true;
      }
      const Lettura& lettura = c.Decisione();
      if (!lettura.detail) {
        v.dubbio = true;
        v.riga = lettura.why + outcome;
        v.motivo = lettura.motivo;
        return true;
      }
      v.detail = *lettura.detail;
    }
    mDrawStoring::Options options;
    options.amounts = v.importi;
    options.oggi = c_.oggi;
    options.known = c_.noti;
    options.dopo = before;
    options.syncAnno = p.anno;
    options.syncConcorso = p.concorso;
    mDrawStoring::Result r = mDrawStoring::CheckDraw(v.detail, options, archive_);
    // A stored draw whose prizes are written again no longer has the values
    // the archive holds (checked against the other pages below).
    if (r.outcome == mDrawStoring::Outcome::Refused && r.archivio &&
        r.archivio->stessi.genere != mDrawStoring::Genere::Numeri)
      for (const mDrawStoring::DrawValues& w : riscritte_)
        if (r.archivio->stessi.draw.anno == w.anno && r.archivio->stessi.draw.concorso == w.concorso &&
            mDrawStoring::ValoriDiversi(r.archivio->stessi.genere, w, r.values))
          r.outcome = mDrawStoring::Outcome::Accepted;
    switch (r.outcome) {
      case mDrawStoring::Outcome::Accepted:
      case mDrawStoring::Outcome::AlreadyStored:
        v.scrivere = true;
        valori_[i] = r.values;
        // A page that does not show its draw whole: stored as it shows it,
        // and read again until one does.
        if (!DelRiferimento(p)) {
          if (const auto letti = Valori(c.Decisione()); letti && !mDrawStoring::PaginaCompleta(*letti, totali_)) {
            v.incompleta = true;
            if (totali_) v.totali = mDrawStoring::TotaliDetti(*letti);
          }
        }
        return true;
      case mDrawStoring::Outcome::Refused:
        v.dubbio = true;
        v.detta.clear();
        v.riga = r.message;
        if (r.values.anno != 0) valori_[i] = r.values;
        if (r.archivio) inArchivio_[i] = r.archivio->stessi.draw;
        ValoriDiUnAltra(i, r);
        return true;
      case mDrawStoring::Outcome::Failed:
      case mDrawStoring::Outcome::Stored:  // (a check writes nothing)
        break;
    }
    return false;
  }

  // A stored draw's page read again: what it says changes the archive only
  // once decided; a page that cannot be had or read keeps what is stored,
  // and the update goes on. False on a failure of the archive.
  bool PaginaInArchivio(int i) {
    const Pagina& p = pagine_.at(i);
    const Conferma& c = p.conferma;
    Esame::Voce& v = out_.voci[i];
    const QString name = Nome(p.concorso, p.anno);
    const QString kept = p.ultima ? QStringLiteral(" Premi non aggiornati.")
                                  : QStringLiteral(" L'estrazione in archivio resta com'è.");
    if (c.stato() == Stato::NonAvuta) {
      v.riga = NonScaricata(p) + kept;
      return true;
    }
    if (c.stato() == Stato::Discorde) {
      // Its replies differ in the numbers among themselves, or all show
      // other numbers than the archive holds (and differ in their prizes).
      const auto prima = Valori(c.Letture().first());
      const bool altriNumeri = c.InArchivio() && prima && mDrawStoring::NumeriDiversi(*prima, *c.InArchivio());
      if (!c.Differenze().isEmpty() || altriNumeri) {
        // Its numbers in doubt: nothing after it is written.
        v.dubbio = v.numeri = true;
        v.motivo = MaiUguali(c, p.concorso, p.anno);
        if (c.Differenze().isEmpty())
          v.motivo += QStringLiteral("; ognuna mostra i numeri %1 (in archivio: %2)")
                          .arg(mDrawStoring::NumbersSaid(*prima, *c.InArchivio()),
                               mDrawStoring::NumbersSaid(*c.InArchivio(), *prima));
        v.riga = QStringLiteral("Estrazione %1 in archivio in dubbio: %2; l'estrazione resta com'è.").arg(name, v.motivo);
      } else {
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2; restano quelli in archivio.")
                     .arg(name, MaiUguali(c, p.concorso, p.anno));
      }
      return true;
    }
    if (!c.Decisa()) return true;
    const Lettura& lettura = c.Decisione();
    if (!lettura.detail) {
      v.riga = lettura.why + kept;
      return true;
    }
    v.detail = *lettura.detail;
    const auto stored = mArchiveRebuild::InArchivio(archive_, p.anno, p.concorso);
    if (!stored) return false;
    const auto letti = Valori(lettura);
    const bool uguale = letti && mDrawStoring::TuttiUguali(*letti, *stored);
    // A page that shows its draw whole: every category it shows is a value.
    const bool completa = letti && mDrawStoring::PaginaCompleta(*letti, totali_);
    v.completa = completa;
    // ... and how its totals count, when they tell that it is not whole.
    const QString totali = letti && totali_ && !completa ? mDrawStoring::TotaliDetti(*letti) : QString();
    // (Its first reply said otherwise than the archive holds now: not a draw
    // just put right as its replies say.)
    if (const QString prima = uguale && c.ChiestaDiNuovo() ? c.PrimaDiversa(*stored) : QString(); !prima.isEmpty())
      v.detta = QStringLiteral("Estrazione %1 in archivio confermata dalla sua pagina: il sito l'ha data prima %2, poi "
                               "due volte come l'archivio la ha.")
                    .arg(name, prima);
    if (uguale && !p.ultima) {
      // (A draw stored before its prizes were out, its page still without them.)
      if (mDrawStoring::PremiNonPubblicati(*letti))
        v.riga = mDrawStoring::SenzaPremi(p.concorso, p.anno, false);
      else if (const auto mancanti = mDrawStoring::PremiNonAncoraPubblicati(*letti); !mancanti.isEmpty())
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2.")
                     .arg(name, mDrawStoring::NonAncoraMostrati({}, mancanti));
      else if (p.incompleta && !totali.isEmpty())
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2.")
                     .arg(name, mDrawStoring::NonAncoraMostrati({}, {}, totali));
      // (Its page now whole, as the archive has it: it waits no more.)
      v.scrivere = p.incompleta && completa;
      return true;
    }
    const mDrawStoring::Result r =
        mDrawStoring::CheckPrizes(v.detail, p.anno, p.concorso, archive_, c_.noti, nullptr, completa);
    if (r.outcome == mDrawStoring::Outcome::Failed) return false;
    const QString copia = QStringLiteral("rispetto alla copia di riferimento del programma, che vale per le sue "
                                         "estrazioni, la pagina mostra ");
    if (r.outcome != mDrawStoring::Outcome::Accepted) {
      const bool propri = r.archivio && r.archivio->stessi.genere == mDrawStoring::Genere::Numeri &&
                          r.archivio->stessi.draw.anno == p.anno && r.archivio->stessi.draw.concorso == p.concorso;
      if (!propri || !letti) {
        v.riga = r.message;
        ValoriDiUnAltra(i, r);
        return true;
      }
      // Its own page shows other numbers, on two replies alike: the draw is
      // put right, unless the reference copy holds it (its values stand), or
      // another draw has those values.
      if (const QString altro = mArchiveRebuild::DiversoDalRiferimento(archive_, *letti); !altro.isEmpty()) {
        v.riga = QStringLiteral("Estrazione %1 in archivio non cambiata: %2%3.").arg(name, copia, altro);
        return true;
      }
      if (const auto same = mDrawStoring::StessiValoriDi(*c_.noti, *letti)) {
        v.dubbio = v.numeri = true;
        v.motivo = QStringLiteral("la sua pagina mostra %1 dell'estrazione %2, già in archivio")
                       .arg(mDrawStoring::ValoriDi(same->genere), Nome(same->draw.concorso, same->draw.anno));
        v.riga = QStringLiteral("Estrazione %1 in archivio in dubbio: %2; l'estrazione resta com'è.").arg(name, v.motivo);
        return true;
      }
      // A page that shows no prizes yet puts the numbers right and keeps the
      // stored prizes (the check after the repair says so).
      mDrawStoring::DrawValues giusta = *letti;
      if (mDrawStoring::PremiNonPubblicati(giusta)) {
        giusta.montepremi = stored->montepremi;
        giusta.jackpot = stored->jackpot;
        giusta.totalWinners = stored->totalWinners;
        giusta.totalWon = stored->totalWon;
        giusta.winners = stored->winners;
        giusta.quotas = stored->quotas;
        giusta.youtube = stored->youtube;
        mDrawStoring::ContaTotali(giusta);
      } else {
        // (Nor does one that shows some categories empty change those stored,
        // unless it shows its draw whole.)
        mDrawStoring::TieniNonMostrati(giusta, *stored, mDrawStoring::ValoriNonMostrati(giusta, *stored, completa));
      }
      out_.correzione.giuste << giusta;
      out_.inArchivio << *stored;
      valori_[i] = giusta;
      return true;
    }
    // The reference copy's values stand for its draws: a page that would
    // make a draw of the copy say otherwise keeps the stored prizes.
    // (Said as the page shows them.)
    if (r.cambia) {
      if (const QString altro = mArchiveRebuild::DiversoDalRiferimento(archive_, letti ? *letti : r.values);
          !altro.isEmpty()) {
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2%3; restano quelli in archivio.")
                     .arg(name, copia, altro);
        return true;
      }
    }
    // What the page does not show yet: the stored categories kept, and
    // those of every draw of its time that the archive lacks too.
    const QVector<int> mancanti = mDrawStoring::PremiNonAncoraPubblicati(r.values);
    // (A draw whose page was not whole is said so while its page is not.)
    const QString nonIntera = p.incompleta ? totali : QString();
    if (!r.tenute.Vuoto() || !mancanti.isEmpty() || !nonIntera.isEmpty()) {
      v.nonMostrati = mDrawStoring::NonAncoraMostrati(r.tenute, mancanti, nonIntera);
      if (!r.cambia && !(p.incompleta && completa)) {
        // Nothing to write: the row says what the page lacks.
        v.riga = QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2.").arg(name, v.nonMostrati);
        return true;
      }
    }
    v.scrivere = p.ultima || r.cambia || (p.incompleta && completa);
    // What the write changes, from what to what, for its row.
    if (r.cambia) v.cambi = mDrawStoring::Elenco(mDrawStoring::Cambi(r.values, *stored, QStringLiteral("in archivio")));
    // (Against the other pages, what the page shows; against the new draws'
    // pages, what the archive will hold.)
    valori_[i] = letti ? *letti : r.values;
    riscritte_ << r.values;
    return true;
  }

  // Every page against the others: two pages that give two draws the same
  // values are both in doubt, and a draw to put right whose page contradicts
  // another page is not put right.
  void PagineTraLoro() {
    mDrawStoring::KnownDraws& viste = *c_.pagine;
    viste = mDrawStoring::KnownDraws();
    for (const auto& v : valori_)
      if (v) viste.Add(*v);
    for (int i = 0; i < pagine_.size(); ++i) {
      if (!valori_.at(i)) continue;
      const auto same = mDrawStoring::StessiValoriDi(viste, *valori_.at(i));
      if (!same) continue;
      int j = -1;
      for (int k = 0; k < pagine_.size() && j < 0; ++k)
        if (k != i && valori_.at(k) && valori_.at(k)->anno == same->draw.anno &&
            valori_.at(k)->concorso == same->draw.concorso)
          j = k;
      if (j < 0) continue;
      // A page that shows a stored draw's values is refused for it: the page of
      // that draw, which shows them too, agrees with the archive.
      auto isDrawOf = [&](int page, int other) {
        return inArchivio_.at(page) && inArchivio_.at(page)->anno == pagine_.at(other).anno &&
               inArchivio_.at(page)->concorso == pagine_.at(other).concorso;
      };
      if (isDrawOf(i, j) || isDrawOf(j, i)) continue;
      const int a = std::min(i, j), b = std::max(i, j);
      // A new draw the reference copy holds has the copy's values: the other
      // page is the one that shows another draw's.
      if (DellaCopia(a) || DellaCopia(b)) {
        const int copia = DellaCopia(a) ? a : b, altra = copia == a ? b : a;
        Esame::Voce& v = out_.voci[altra];
        if (v.dubbio && !v.riga.isEmpty()) continue;
        const Pagina& q = pagine_.at(altra);
        v.motivo = QStringLiteral("la sua pagina mostra %1 dell'estrazione %2, che la copia di riferimento del "
                                  "programma ha così")
                       .arg(mDrawStoring::ValoriDi(same->genere),
                            Nome(pagine_.at(copia).concorso, pagine_.at(copia).anno));
        v.riga = q.premi ? QStringLiteral("Premi dell'estrazione %1 non aggiornati: %2; restano quelli in archivio.")
                               .arg(Nome(q.concorso, q.anno), v.motivo)
                         : QStringLiteral("Estrazione %1 non salvata: %2.").arg(Nome(q.concorso, q.anno), v.motivo);
        v.dubbio = !q.premi;
        v.scrivere = false;
        v.detta.clear();
        continue;
      }
      const QString row = StessiValoriRiga(pagine_.at(a), pagine_.at(b), same->genere);
      for (const int k : {a, b}) {
        Esame::Voce& v = out_.voci[k];
        if (v.dubbio && !v.riga.isEmpty()) continue;
        v.dubbio = true;
        v.scrivere = false;
        v.detta.clear();
        v.riga = row;
      }
      for (const int k : {a, b}) NonCorreggere([&](const mDrawStoring::DrawValues& g) {
          return g.anno == pagine_.at(k).anno && g.concorso == pagine_.at(k).concorso;
        });
    }
  }

  // The first draw in doubt, from which on nothing is written; nothing is
  // put right beyond a stored draw in doubt; a stored draw whose page is to
  // be read, when a page before it (or it) shows that draw's values. False
  // on a failure of the archive.
  bool PrimoInDubbio() {
    for (int i = 0; i < out_.voci.size() && out_.primoDubbio < 0; ++i)
      if (out_.voci.at(i).dubbio) out_.primoDubbio = i;
    // Without the page of the site's newest draw, read ahead of the others,
    // no new draw can be checked against it: nothing is written, and the one
    // row says it, naming that draw (the pages never asked for are not named).
    // (The new draws the reference copy holds need no page: they are
    // written, and nothing after them; no stored draw's prizes are written
    // nor any draw put right.)
    const int ultima = int(pagine_.size()) - 1;
    const bool ultimaNuova = ultima >= 0 && !pagine_.at(ultima).premi && !DellaCopia(ultima);
    if (ultimaNuova && pagine_.at(ultima).conferma.stato() == Stato::NonAvuta) {
      out_.primoDubbio = ultima;
      out_.senzaUltima = true;
      for (int i = 0; i < out_.voci.size(); ++i) {
        Esame::Voce& v = out_.voci[i];
        if (pagine_.at(i).premi) {
          v = Esame::Voce();
        } else if (!DellaCopia(i)) {
          ++out_.nuoveDaVerificare;
          v = Esame::Voce();
          v.dubbio = true;
        }
      }
      out_.correzione = Correzione();
      out_.inArchivio.clear();
      out_.rileggere.reset();
      return true;
    }
    // A page never asked for is in doubt for the page whose failure stopped
    // the requests: that page is the one said.
    if (out_.primoDubbio >= 0 && out_.voci.at(out_.primoDubbio).nonChiesta && c_.senzaRisposta >= 0 &&
        c_.senzaRisposta < out_.voci.size())
      out_.primoDubbio = c_.senzaRisposta;
    if (out_.primoDubbio >= 0 && pagine_.at(out_.primoDubbio).premi) {
      const Pagina& d = pagine_.at(out_.primoDubbio);
      NonCorreggere([&](const mDrawStoring::DrawValues& g) {
        return std::pair(g.anno, g.concorso) > std::pair(d.anno, d.concorso);
      });
    }
    if (out_.rileggere && out_.primoDubbio >= 0 && rileggerePagina_ > out_.primoDubbio &&
        !pagine_.at(rileggerePagina_).premi)
      out_.rileggere.reset();
    if (out_.rileggere) {
      const auto stored = mArchiveRebuild::InArchivio(archive_, out_.rileggere->anno, out_.rileggere->concorso);
      if (!stored) return false;
      out_.rileggere = stored;
    }
    return true;
  }

  // Takes out of the repair the draws `which` names.
  template <typename F>
  void NonCorreggere(F which) {
    for (int g = int(out_.correzione.giuste.size()) - 1; g >= 0; --g)
      if (which(out_.correzione.giuste.at(g))) {
        out_.correzione.giuste.remove(g);
        out_.inArchivio.remove(g);
      }
  }

  const QVector<Pagina>& pagine_;
  const Contesto& c_;
  DbSQLite& archive_;
  Esame out_;
  // What each page gives its own draw, once checked.
  QVector<std::optional<mDrawStoring::DrawValues>> valori_;
  // The stored draw whose values each page shows in place of its own, if any.
  QVector<std::optional<mDrawStoring::KnownDraws::Draw>> inArchivio_;
  // The stored draws whose prizes are written again, as their pages give
  // them: what a new page shows of the old ones is no longer in the archive
  // when it is stored.
  QVector<mDrawStoring::DrawValues> riscritte_;
  std::optional<mDrawStoring::Options::Precedente> prima_;  // the draw before the next new one
  int rileggerePagina_ = -1;
  // The site's totals tell whether a page shows its draw whole.
  bool totali_ = false;
};

}  // namespace

Esame Esamina(const QVector<Pagina>& pagine, const Contesto& contesto) {
  return Verifica(pagine, contesto).Esamina();
}

}  // namespace mConferma
