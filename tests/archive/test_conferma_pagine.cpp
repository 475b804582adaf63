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

// One reply: its text (the same text as the reply before reads alike) and
// its reading; or a request that failed, and whether in a way that may pass.
struct Reply {
  QString text;
  Lettura reading;
  std::optional<QString> failure = {};
  bool passing = true;
};
Reply Failed(const char* why, bool passing = true) { return {{}, {}, QString::fromUtf8(why), passing}; }

// Drives the page through the replies, as the chain does: asks, takes the
// reply, reads it unless its text is the one before's. Stops once nothing
// more is to be asked. The caches asked past, one per request.
QList<bool> Drive(Conferma& page, const QList<Reply>& replies) {
  QList<bool> pastCaches;
  for (const Reply& r : replies) {
    if (page.Conclusa()) break;
    EXPECT_TRUE(page.stato() == Stato::DaChiedere || page.stato() == Stato::DaRichiedere ||
                page.stato() == Stato::DaRiprovare);
    EXPECT_TRUE(page.Chiedi());
    pastCaches << page.SenzaCache();
    EXPECT_EQ(page.stato(), Stato::InAttesa);
    if (r.failure) {
      EXPECT_TRUE(page.NonScaricata(*r.failure, r.passing));
      continue;
    }
    if (page.Arrivata(r.text) == Conferma::Arrivo::DaLeggere) {
      EXPECT_EQ(page.stato(), Stato::DaLeggere);
      EXPECT_TRUE(page.Letta(r.reading));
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

// A request that fails quickly in a way that may pass is asked again after
// a pause that grows, each past any cache, up to three times for a page; such
// requests do not count against the four replies that confirm it, so that a
// busy site that recovers is read like any other. Any other failure, or a
// fourth quick one, leaves the page in doubt, and the row says why each
// request failed.
TEST(ConfermaPagine, AQuickFailureIsAskedAgainBesideTheFourReplies) {
  const mHistory::Draw& d = Draw(2);
  const Reply right{QStringLiteral("giusta"), Reading(d)};
  const Reply wrong{QStringLiteral("sbagliata"), Reading(d, true)};
  const Reply e500 = Failed("HTTP 500 (errore interno del server)"),
              e502 = Failed("HTTP 502 (risposta non valida da un server intermedio)");
  const Reply timeOut = Failed("tempo scaduto dopo 30 s", false);
  const struct {
    const char* name;
    bool stored;
    QList<Reply> replies;
    Stato stato;
    int requests;
    QList<int> pauses;  // before each request asked again after a failure, in ms
    QString notHad;     // NonAvutaPerche()
  } cases[] = {
      {"new: 500 once, then right twice", false, {e500, right, right}, Stato::Decisa, 3, {1000}, {}},
      {"new: right, 500, right", false, {right, e500, right}, Stato::Decisa, 3, {1000}, {}},
      {"new: 500 twice, then right twice", false, {e500, e500, right, right}, Stato::Decisa, 4, {1000, 2000}, {}},
      {"new: 500 three times, then right twice", false, {e500, e500, e500, right, right}, Stato::Decisa, 5,
       {1000, 2000, 4000}, {}},
      {"new: 500 four times", false, {e500, e500, e500, e500}, Stato::NonAvuta, 4, {1000, 2000, 4000},
       "non scaricata: HTTP 500 (errore interno del server), a ognuna delle 4 richieste"},
      {"new: 502 twice, then the time-out", false, {e502, e502, timeOut}, Stato::NonAvuta, 3, {1000, 2000},
       "non scaricata: HTTP 502 (risposta non valida da un server intermedio) (2 volte), poi tempo scaduto dopo 30 s"},
      {"new: the time-out is not asked again", false, {timeOut, right, right}, Stato::NonAvuta, 1, {},
       "non scaricata: tempo scaduto dopo 30 s"},
      {"new: right, then 500 four times", false, {right, e500, e500, e500, e500}, Stato::NonAvuta, 5,
       {1000, 2000, 4000},
       "scaricata, ma non quando è stata chiesta di nuovo per conferma: HTTP 500 (errore interno del server), a "
       "ognuna delle 4 richieste"},
      {"new: wrong, 500, right, 500, right: the failures use up no reply", false, {wrong, e500, right, e500, right},
       Stato::Decisa, 5, {1000, 1000}, {}},
      {"new: four replies never alike, a 500 between", false, {wrong, e500, right, wrong, right}, Stato::Discorde, 5,
       {1000}, {}},
      {"stored: 500, then as the archive holds it", true, {e500, right}, Stato::Decisa, 2, {1000}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conferma page = c.stored ? Conferma(Stored(d)) : Conferma();
    QList<int> pauses;
    QList<Reply> replies;
    for (const Reply& r : c.replies) {
      replies = {r};
      if (page.stato() == Stato::DaRiprovare) pauses << page.PausaMs();
      const QList<bool> pastCaches = Drive(page, replies);
      if (!pastCaches.isEmpty()) EXPECT_EQ(pastCaches.first(), page.Richieste() > 1);
    }
    EXPECT_EQ(page.stato(), c.stato);
    EXPECT_EQ(page.Richieste(), c.requests);
    EXPECT_EQ(pauses, c.pauses);
    if (c.stato == Stato::NonAvuta) EXPECT_EQ(page.NonAvutaPerche(), c.notHad);
  }
}

// A call the state does not allow is refused and changes nothing: a
// reply before its request, a second reply to one request, a reading
// without a reply, a request while one is on its way or once decided.
TEST(ConfermaPagine, ACallItsStateDoesNotAllowIsRefused) {
  const mHistory::Draw& d = Draw(2);
  Conferma page;
  EXPECT_EQ(page.Arrivata(QStringLiteral("giusta")), Conferma::Arrivo::Rifiutato);
  EXPECT_FALSE(page.Letta(Reading(d)));
  EXPECT_FALSE(page.NonScaricata(QStringLiteral("HTTP 500 (errore interno del server)"), true));
  EXPECT_EQ(page.stato(), Stato::DaChiedere);
  EXPECT_EQ(page.Richieste(), 0);

  EXPECT_TRUE(page.Chiedi());
  EXPECT_FALSE(page.Chiedi());
  EXPECT_FALSE(page.Letta(Reading(d)));
  EXPECT_EQ(page.stato(), Stato::InAttesa);
  EXPECT_EQ(page.Richieste(), 1);
  EXPECT_EQ(page.Arrivata(QStringLiteral("giusta")), Conferma::Arrivo::DaLeggere);
  EXPECT_EQ(page.Arrivata(QStringLiteral("giusta")), Conferma::Arrivo::Rifiutato);
  EXPECT_FALSE(page.Chiedi());
  EXPECT_FALSE(page.NonScaricata(QStringLiteral("HTTP 500 (errore interno del server)")));
  EXPECT_TRUE(page.Letta(Reading(d)));
  EXPECT_FALSE(page.Letta(Reading(d, true)));
  EXPECT_EQ(page.stato(), Stato::DaRichiedere);
  EXPECT_EQ(page.Letture().size(), 1);

  Drive(page, {{QStringLiteral("giusta"), Reading(d)}});
  ASSERT_EQ(page.stato(), Stato::Decisa);
  EXPECT_FALSE(page.Chiedi());
  EXPECT_EQ(page.Arrivata(QStringLiteral("altra")), Conferma::Arrivo::Rifiutato);
  EXPECT_EQ(page.Richieste(), 2);
  EXPECT_TRUE(mDrawStoring::TuttiUguali(*mConferma::Valori(page.Decisione()), Stored(d)));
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
