// What a draw's page replies decide, driven reply by reply as the download
// chain drives it, with no window and no site: a new draw's page needs two
// replies in a row alike, each one after the first asked past any cache,
// four requests at most; a stored draw's page that shows what the archive
// holds (or that the reader refuses) needs one; a reply whose text is the one
// before's reads alike without being read. What the rows say of the replies,
// and the request of a repair that keeps every other draw.
#include <QStringList>

#include "ConfermaPagine.h"
#include "SyncTestSupport.h"

namespace {

using mConferma::Conferma;
using mConferma::Lettura;
using Stato = Conferma::Stato;

const mHistory::Draw& Draw(int fromLast) {
  const auto& h = synctest::History();
  return h.at(h.size() - 1 - fromLast);
}

// A reply of the draw's page that reads its values, every number one higher
// when `higher`, every prize a euro more when `prizes`.
Lettura Reading(const mHistory::Draw& d, bool higher = false, bool prizes = false) {
  mDrawStoring::DetailDictionary detail = d.detail;
  if (higher)
    for (const char* key : {"num_1", "num_2", "num_3", "num_4", "num_5", "num_6", "num_j", "num_ss"}) {
      const qint64 n = detail.value(QLatin1String(key)).toLongLong();
      if (n > 0) detail.insert(QLatin1String(key), QString::number(n % 90 + 1));
    }
  if (prizes)
    detail.insert(QStringLiteral("quota_3"),
                  QString::number(mDrawStoring::NumericValue(detail.value(QStringLiteral("quota_3"))) + 1, 'f', 2));
  Lettura l;
  l.detail = detail;
  return l;
}

// A reply the reader refuses.
Lettura Refused(const QString& motivo) {
  Lettura l;
  l.motivo = motivo;
  l.why = QStringLiteral("Pagina non valida: ") + motivo + u'.';
  return l;
}

mDrawStoring::DrawValues Stored(const mHistory::Draw& d) {
  QString why;
  const auto v = mDrawStoring::ReadDetail(d.detail, mDrawStoring::Amounts::InEuro, &why);
  EXPECT_TRUE(v.has_value()) << why.toStdString();
  return v.value_or(mDrawStoring::DrawValues());
}

QString Said(const mHistory::Draw& d, bool higher = false) {
  const auto v = mConferma::Valori(Reading(d, higher));
  return v ? mDrawStoring::NumbersSaid(*v) : QString();
}

// One reply: its text (the same text as the reply before reads alike) and its reading.
struct Reply {
  QString text;
  Lettura reading;
};

// Drives the page through the replies, as the chain does: asks, takes the
// reply, reads it unless its text is the one before's. Stops once nothing
// more is to be asked. The caches asked past, one per request.
QList<bool> Drive(Conferma& page, const QList<Reply>& replies) {
  QList<bool> pastCaches;
  for (const Reply& r : replies) {
    if (page.Conclusa()) break;
    EXPECT_TRUE(page.stato() == Stato::DaChiedere || page.stato() == Stato::DaRichiedere);
    pastCaches << page.Chiedi();
    EXPECT_EQ(page.stato(), Stato::InAttesa);
    if (!page.Arrivata(r.text)) {
      EXPECT_EQ(page.stato(), Stato::DaLeggere);
      page.Letta(r.reading);
    }
  }
  return pastCaches;
}

}  // namespace

// The replies of a new draw's page and of a stored draw's, and what they
// decide: the state, the requests made and the reading decided.
TEST(ConfermaPagine, TwoRepliesInARowAlikeDecide) {
  const mHistory::Draw& d = Draw(2);
  const Reply right{QStringLiteral("giusta"), Reading(d)};
  const Reply rightAgain{QStringLiteral("giusta, un'altra pubblicità"), Reading(d)};
  const Reply wrong{QStringLiteral("sbagliata"), Reading(d, true)};
  const Reply prizes{QStringLiteral("premi"), Reading(d, false, true)};
  const Reply refused{QStringLiteral("rotta"), Refused(QStringLiteral("manca il jackpot"))};
  const struct {
    const char* name;
    bool stored;
    QList<Reply> replies;
    Stato stato;
    int requests;
    std::optional<bool> decidedRight;  // the reading decided reads the draw's own values (none: refused)
  } cases[] = {
      {"new: right twice, the same text", false, {right, right}, Stato::Decisa, 2, true},
      {"new: right twice, the texts differ in what is not read", false, {right, rightAgain}, Stato::Decisa, 2, true},
      {"new: one reply decides nothing", false, {right}, Stato::DaRichiedere, 1, {}},
      {"new: wrong, then right twice", false, {wrong, right, right}, Stato::Decisa, 3, true},
      {"new: right, wrong, then right twice", false, {right, wrong, right, right}, Stato::Decisa, 4, true},
      {"new: wrong twice: the site's page as it is", false, {wrong, wrong, right}, Stato::Decisa, 2, false},
      {"new: never two alike in four", false, {wrong, right, wrong, right, right}, Stato::Discorde, 4, {}},
      {"new: refused twice", false, {refused, refused, right}, Stato::Decisa, 2, std::nullopt},
      {"new: refused, then right twice", false, {refused, right, right}, Stato::Decisa, 3, true},
      {"stored: as the archive holds it, at once", true, {right, wrong}, Stato::Decisa, 1, true},
      {"stored: refused, nothing changes", true, {refused, wrong}, Stato::Decisa, 1, std::nullopt},
      {"stored: other numbers, asked again", true, {wrong}, Stato::DaRichiedere, 1, {}},
      {"stored: other numbers twice", true, {wrong, wrong}, Stato::Decisa, 2, false},
      {"stored: other numbers once, then as the archive twice", true, {wrong, right, right}, Stato::Decisa, 3, true},
      {"stored: other prizes, then as the archive once: not yet", true, {prizes, right}, Stato::DaRichiedere, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conferma page = c.stored ? Conferma(Stored(d)) : Conferma();
    const QList<bool> pastCaches = Drive(page, c.replies);
    EXPECT_EQ(page.stato(), c.stato);
    EXPECT_EQ(page.Richieste(), c.requests);
    ASSERT_EQ(pastCaches.size(), c.requests);
    for (int i = 0; i < pastCaches.size(); ++i) EXPECT_EQ(pastCaches.at(i), i > 0) << i;
    if (c.stato != Stato::Decisa) continue;
    const auto decided = mConferma::Valori(page.Decisione());
    if (!c.decidedRight) {
      EXPECT_FALSE(page.Decisione().detail.has_value());
      continue;
    }
    ASSERT_TRUE(decided.has_value());
    EXPECT_EQ(mDrawStoring::TuttiUguali(*decided, Stored(d)), *c.decidedRight);
    if (c.stored) {
      EXPECT_EQ(page.ComeInArchivio(), *c.decidedRight);
    }
  }
}

// A request that fails leaves the page in doubt, with the reason.
TEST(ConfermaPagine, ARequestThatFailsLeavesThePageInDoubt) {
  Conferma page;
  EXPECT_FALSE(page.Chiedi());
  page.NonScaricata(QStringLiteral("HTTP 404 Not Found"));
  EXPECT_EQ(page.stato(), Stato::NonAvuta);
  EXPECT_TRUE(page.Conclusa());
  EXPECT_EQ(page.Mancata(), QStringLiteral("HTTP 404 Not Found"));
}

// What the rows say of the replies: every reading's numbers when the
// numbers differed, a refused one by its reason, nothing when only other
// values differed; how a stored draw's first reply differed from the archive.
TEST(ConfermaPagine, TheRowsSayWhatTheRepliesShowed) {
  const mHistory::Draw& d = Draw(2);
  Conferma alternating;
  Drive(alternating, {{QStringLiteral("a"), Reading(d, true)},
                      {QStringLiteral("b"), Reading(d)},
                      {QStringLiteral("c"), Refused(QStringLiteral("manca il jackpot"))},
                      {QStringLiteral("d"), Reading(d)}});
  EXPECT_EQ(alternating.stato(), Stato::Discorde);
  EXPECT_EQ(alternating.Differenze(),
            QStringLiteral("prima i numeri %1, poi %2, poi una pagina non valida (manca il jackpot), poi %2")
                .arg(Said(d, true), Said(d)));

  Conferma prizesOnly;
  Drive(prizesOnly, {{QStringLiteral("a"), Reading(d, false, true)}, {QStringLiteral("b"), Reading(d)}});
  EXPECT_EQ(prizesOnly.Differenze(), QString());

  Conferma stored(Stored(d));
  Drive(stored, {{QStringLiteral("a"), Reading(d, true)}, {QStringLiteral("b"), Reading(d)}, {QStringLiteral("c"), Reading(d)}});
  ASSERT_TRUE(stored.Decisa());
  EXPECT_EQ(stored.PrimaDiversa(Stored(d)), QStringLiteral("con i numeri ") + Said(d, true));
  // Once the archive holds what the first reply showed, it differed from nothing.
  EXPECT_EQ(stored.PrimaDiversa(*mConferma::Valori(Reading(d, true))), QString());
  Conferma prizesFirst(Stored(d));
  Drive(prizesFirst,
        {{QStringLiteral("a"), Reading(d, false, true)}, {QStringLiteral("b"), Reading(d)}, {QStringLiteral("c"), Reading(d)}});
  EXPECT_EQ(prizesFirst.PrimaDiversa(Stored(d)), QStringLiteral("con altri premi"));
}

// A repair starts at the first draw put right, carries every right value,
// and keeps the other draws (the rebuild stores them again as they are).
TEST(ConfermaPagine, ARepairKeepsEveryOtherDraw) {
  mConferma::Correzione c;
  c.giuste << Stored(Draw(10)) << Stored(Draw(4));
  const mArchiveRebuild::Request r = c.Richiesta(QStringLiteral("/dati/Quintora.s3db"));
  EXPECT_EQ(r.archive, QStringLiteral("/dati/Quintora.s3db"));
  EXPECT_EQ(std::pair(r.anno, r.concorso), std::pair(c.giuste.first().anno, c.giuste.first().concorso));
  ASSERT_EQ(r.correzioni.size(), 2);
  EXPECT_TRUE(mDrawStoring::TuttiUguali(r.correzioni.at(1), Stored(Draw(4))));
  EXPECT_FALSE(r.valoriDelRiferimento);

  mArchiveRebuild::Outcome fatto;
  fatto.keptAfter = 3;
  fatto.firstAfter = {2026, 159, {}};
  fatto.last = {2026, 161, {}};
  const mDrawStoring::DrawValues giusta = Stored(Draw(4)), sbagliata = *mConferma::Valori(Reading(Draw(4), true));
  EXPECT_EQ(mConferma::RigaCorretta(giusta, sbagliata, fatto),
            QStringLiteral("Estrazione 158/2026 in archivio corretta: la sua pagina mostra i numeri %1 (in archivio: %2). "
                           "Le 3 estrazioni successive, dalla 159/2026 alla 161/2026, restano come erano.")
                .arg(Said(Draw(4)), Said(Draw(4), true)));
  fatto.keptAfter = 1;
  EXPECT_EQ(mConferma::SuccessiveTenute(fatto), QStringLiteral("l'estrazione successiva, la 159/2026, resta com'era"));
  fatto.keptAfter = 0;
  EXPECT_EQ(mConferma::SuccessiveTenute(fatto), QString());
}
