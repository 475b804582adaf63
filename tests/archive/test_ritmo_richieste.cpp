// The pace of an update's requests, on a clock the test moves: nothing waits
// before the first 429; from it no request goes before the wait the site
// asked for (a second when it says none, two while it goes on refusing, four
// once it has refused for 8 s); a 429 to a request that left before the last refusal
// changes nothing. What the pace learns is a limit of the site, so many in a
// second or in a minute, from a block of refusals it explains; a window of
// refusals, which comes whatever the pace, teaches nothing and leaves the
// pace as it was. A 503's wait holds every request without spacing them, and
// no wait is held past two minutes. Against sites that count their requests
// of a second or of a minute (the refused ones too), that refuse every
// request for a while now and then, and both at once, a catch-up keeps
// nearly the site's own rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "RitmoRichieste.h"

namespace {

using Cambio = RitmoRichieste::Cambio;
constexpr qint64 kMassimo = RitmoRichieste::kIntervalloMassimoMs;

TEST(RitmoRichieste, NoSpacingUntilA429ThenTheSitesWaitHoldsEveryRequest) {
  RitmoRichieste r;
  for (qint64 t = 0; t < 10; ++t) {
    EXPECT_EQ(r.Attesa(t), 0) << t;
    EXPECT_FALSE(r.Passata(r.Inviata(t)));
  }
  EXPECT_EQ(r.Intervallo(), 0);

  // The request sent at 10 is refused at 20, the site asking for 1 s; one
  // sent at 15 is still on its way.
  const quint64 primo = r.Inviata(10);
  const quint64 inViaggio = r.Inviata(15);
  EXPECT_EQ(r.TroppeRichieste(primo, 20, 1000), Cambio::Iniziato);
  EXPECT_TRUE(r.InBlocco());
  EXPECT_EQ(r.Attesa(20), 1000);
  EXPECT_EQ(r.AttesaChiesta(20), 1000);
  EXPECT_EQ(r.Attesa(1019), 1);
  // A request that left before that refusal, refused after it: nothing new,
  // the site's new wait holds.
  EXPECT_EQ(r.TroppeRichieste(inViaggio, 500, 1000), Cambio::Nessuno);
  EXPECT_EQ(r.Attesa(1020), 480);
  EXPECT_EQ(r.RifiutaDa(1100), 1080);

  // A site that goes on refusing without saying how long to wait: a second,
  // two while it has refused for less than 8 s, then 4 s.
  qint64 now = 1500;
  for (const qint64 hold : {2000, 4000, 4000, 4000}) {
    SCOPED_TRACE(hold);
    const quint64 prova = r.Inviata(now);
    EXPECT_EQ(r.TroppeRichieste(prova, now + 10, 0), Cambio::Nessuno);
    EXPECT_EQ(r.Attesa(now + 10), hold);
    // (The pace's own wait, not one the site asked for.)
    EXPECT_EQ(r.AttesaChiesta(now + 10), 0);
    EXPECT_EQ(r.Trattenuta(), hold);
    now += 10000;
  }
  EXPECT_EQ(r.RifiutaDa(now), now - 20);
  // The first request that passes ends the block; the next go a quarter of a
  // second apart at first, closer at each that passes.
  EXPECT_TRUE(r.Passata(r.Inviata(now)));
  EXPECT_FALSE(r.InBlocco());
  EXPECT_EQ(r.RifiutaDa(now), 0);
  EXPECT_EQ(r.Attesa(now), RitmoRichieste::kPrimoIntervalloMs);
  qint64 t = now;
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(r.Passata(r.Inviata(t += r.Attesa(t))));
  EXPECT_EQ(r.Attesa(t), 0);
  // A site that refused for so long taught no limit: nothing spaces the requests.
  EXPECT_EQ(r.Intervallo(), 0);
  EXPECT_GT(r.FinestraFinita(), 0);
  EXPECT_EQ(r.FinestraFinita(), 0);
}

// A site that counts its requests of a second: 5 passed at once, the 6th
// refused, and a second's wait enough. The limit of 5 is tried with one more
// in a second: refused, it is the site's; let pass, it was not.
TEST(RitmoRichieste, ALimitOfASecondStandsWhenTheSiteRefusesOneMore) {
  for (const bool suo : {true, false}) {
    SCOPED_TRACE(suo ? "the site's own" : "a window's last second");
    RitmoRichieste r;
    qint64 t = 0;
    for (int i = 0; i < 5; ++i) r.Passata(r.Inviata(t += 10));
    const quint64 sesta = r.Inviata(t += 10);
    EXPECT_EQ(r.TroppeRichieste(sesta, t + 5, 0), Cambio::Iniziato);
    t += 5 + r.Attesa(t + 5);
    EXPECT_TRUE(r.Passata(r.Inviata(t)));
    // On trial: one more in a second goes.
    EXPECT_EQ(r.Limite(1000), 0);
    EXPECT_EQ(r.RitmoCerto(), 0);
    EXPECT_GT(r.Intervallo(), 0);
    // The site counts the requests of its last second (the site's own), or
    // lets every one pass (the 6th was refused by a window's last second).
    std::deque<qint64> ultime{t};
    for (int i = 0; i < 20; ++i) {
      t += std::max<qint64>(r.Attesa(t), 10);
      const quint64 q = r.Inviata(t);
      while (!ultime.empty() && ultime.front() <= t - 1000) ultime.pop_front();
      ultime.push_back(t);
      if (suo && ultime.size() > 5) {
        r.TroppeRichieste(q, t + 5, 0);
        t += 5;
      } else {
        r.Passata(q);
      }
    }
    if (suo) {
      EXPECT_EQ(r.Limite(1000), 5);
      EXPECT_EQ(r.RitmoCerto(), (1000 + RitmoRichieste::Margine(1000)) / 5);
      // Never more than 5 in any second (and its margin) from now on.
      std::deque<qint64> dopo;
      for (int i = 0; i < 200; ++i) {
        t += r.Attesa(t);
        r.Passata(r.Inviata(t));
        dopo.push_back(t);
        while (dopo.front() <= t - 1000 - RitmoRichieste::Margine(1000)) dopo.pop_front();
        EXPECT_LE(dopo.size(), 5u) << t;
        t += 5;
      }
    } else {
      EXPECT_EQ(r.Limite(1000), 0);
      EXPECT_EQ(r.Intervallo(), 0);
      EXPECT_EQ(r.Attesa(t + 300), 0);
    }
  }
}

// A site that counts its requests of a minute: 60 passed at once, then it
// refuses until the minute is over (its refused requests counted too). The
// limit of 60 stands as the block ends, and from then on the requests go
// about a second apart, never 61 in a minute.
TEST(RitmoRichieste, ALimitOfAMinuteStandsAtTheEndOfItsBlock) {
  RitmoRichieste r;
  qint64 t = 0;
  for (int i = 0; i < 60; ++i) r.Passata(r.Inviata(t += 10));
  r.TroppeRichieste(r.Inviata(t += 10), t + 5, 0);
  t += 5;
  while (t < 60000 + 10) {
    t += r.Attesa(t);
    if (t >= 60000 + 10) break;
    r.TroppeRichieste(r.Inviata(t), t + 5, 0);
    t += 5;
  }
  t += r.Attesa(t);
  EXPECT_TRUE(r.Passata(r.Inviata(t)));
  EXPECT_EQ(r.Limite(60000), 60);
  EXPECT_EQ(r.RitmoCerto(), (60000 + RitmoRichieste::Margine(60000)) / 60);
  std::deque<qint64> ultime;
  qint64 prima = t;
  for (int i = 0; i < 300; ++i) {
    t += r.Attesa(t);
    r.Passata(r.Inviata(t));
    EXPECT_LE(t - prima, kMassimo);
    prima = t;
    ultime.push_back(t);
    while (ultime.front() <= t - 60000) ultime.pop_front();
    EXPECT_LE(ultime.size(), 60u) << t;
    t += 5;
  }

}

// A window of refusals (every request refused for 3 s, whatever the pace)
// teaches nothing: after it the requests go as fast as before, its refused
// requests are no count of a limit of a minute, and the next window is
// tried when it is likely over.
TEST(RitmoRichieste, AWindowOfRefusalsTeachesNothing) {
  RitmoRichieste r;
  qint64 t = 0;
  for (int i = 0; i < 50; ++i) r.Passata(r.Inviata(t += 20));
  // Refused at 1000, 2000, 4000 (a second, then two while it is short);
  // passing at 6000 (the window ended at 4500).
  for (const qint64 a : {1000, 2000, 4000}) {
    r.TroppeRichieste(r.Inviata(a), a + 5, 0);
    EXPECT_EQ(r.Limite(1000), 0);
  }
  t = 4005 + r.Attesa(4005);
  EXPECT_EQ(t, 6005);
  EXPECT_TRUE(r.Passata(r.Inviata(t)));
  EXPECT_EQ(r.Limite(1000), 0);
  EXPECT_EQ(r.Limite(60000), 0);
  EXPECT_EQ(r.Intervallo(), 0);
  EXPECT_EQ(r.FinestraFinita(), t - 1005);
  // As fast as before once the first few after it passed.
  for (int i = 0; i < 20; ++i) r.Passata(r.Inviata(t += std::max<qint64>(r.Attesa(t), 20)));
  EXPECT_EQ(r.Attesa(t + 20), 0);
  // The next window, as long: tried halfway between the last one's last
  // refusal (3000 after its first) and its end (5000), then at its end.
  const qint64 w = 20000;
  r.TroppeRichieste(r.Inviata(w), w + 5, 0);
  EXPECT_EQ(r.Attesa(w + 5), 1000);
  r.TroppeRichieste(r.Inviata(w + 1005), w + 1010, 0);
  EXPECT_EQ(r.Attesa(w + 1010), 2000);
  r.TroppeRichieste(r.Inviata(w + 3010), w + 3015, 0);
  EXPECT_EQ(r.Attesa(w + 3015), 990);  // (halfway: 4000 after its first)
  r.TroppeRichieste(r.Inviata(w + 4005), w + 4010, 0);
  EXPECT_EQ(r.Attesa(w + 4010), 995);  // (its end: 5000 after its first)
}

TEST(RitmoRichieste, AWaitTheSiteAsksForHoldsEveryRequestUpToTwoMinutes) {
  RitmoRichieste r;
  r.Inviata(0);
  r.Attendi(100, 5000);
  EXPECT_EQ(r.Intervallo(), 0);
  EXPECT_EQ(r.Attesa(100), 5000);
  EXPECT_EQ(r.Attesa(5100), 0);
  r.Inviata(5100);
  EXPECT_EQ(r.Attesa(5100), 0);
  // A shorter wait asked later does not shorten one asked before.
  r.Attendi(6000, 10000);
  r.Attendi(6100, 1000);
  EXPECT_EQ(r.Attesa(7100), 8900);
  // Never held past the longest wait that is waited for.
  r.Attendi(20000, 3600 * 1000);
  EXPECT_EQ(r.Attesa(20000), RitmoRichieste::kAttesaMassimaMs);
  // A 429's own wait too: the site's, up to two minutes, as long as it asks.
  RitmoRichieste s;
  s.TroppeRichieste(s.Inviata(0), 10, 30000);
  EXPECT_EQ(s.Attesa(10), 30000);
}

// A site as the pace meets it: each request is answered passed or refused,
// and when refused, with the wait it asks for (0: none said).
struct Risposta {
  bool passata = true;
  qint64 attesa = 0;
};
using Sito = std::function<Risposta(qint64 arrivo)>;

// A site that allows `quante` requests in any `finestra` ms, the refused ones
// counted too, with Retry-After `attesa` on its refusals; and that refuses
// every request for `chiuso` ms of every `periodo` from `fase` ms before the
// first request (its refusals not counted).
Sito Limite(int quante, qint64 finestra, qint64 attesa, qint64 chiuso = 0, qint64 periodo = 0, qint64 fase = 0) {
  auto ultime = std::make_shared<std::deque<qint64>>();
  return [=](qint64 t) {
    if (chiuso > 0 && (t + fase) % periodo < chiuso) return Risposta{false, 0};
    if (quante <= 0) return Risposta{};
    while (!ultime->empty() && ultime->front() <= t - finestra) ultime->pop_front();
    ultime->push_back(t);
    return int(ultime->size()) > quante ? Risposta{false, attesa} : Risposta{};
  };
}

// The requests of a catch-up, each sent as soon as its turn comes, answered
// 5 ms later, until `servono` have passed (a catch-up of 100 draws asks for
// about 209 pages): how long it took, how many were refused, and the longest
// time between two requests.
struct Esito {
  qint64 tempo = 0;
  int rifiutate = 0;
  qint64 attesaMassima = 0;
};
Esito Aggiornamento(const Sito& sito, int servono) {
  RitmoRichieste r;
  Esito e;
  int passate = 0;
  qint64 t = 0, prima = -1;
  while (passate < servono && t < 3600 * 1000) {
    if (const qint64 a = r.Attesa(t); a > 0) {
      t += a;
      continue;
    }
    const quint64 richiesta = r.Inviata(t);
    if (prima >= 0) e.attesaMassima = std::max(e.attesaMassima, t - prima);
    prima = t;
    const Risposta risposta = sito(t);
    t += 5;
    if (risposta.passata) {
      ++passate;
      r.Passata(richiesta);
    } else {
      ++e.rifiutate;
      r.TroppeRichieste(richiesta, t, risposta.attesa);
    }
  }
  e.tempo = t;
  return e;
}

// A catch-up of 100 draws (209 requests passed) against sites that count
// their requests of a second or of a minute, the refused ones too, with
// Retry-After: 1 on their refusals or without it; against sites that refuse
// every request for 3 s of every 10 s or 8 s of every 20 s, whatever moment
// the update starts at; and against both at once: each within 1.5 times the
// time the site's limits allow for them (the windows alone within 60 s),
// never 4 s between two requests unless the site asked for it.
TEST(RitmoRichieste, ACatchUpKeepsNearlyTheSitesOwnRate) {
  constexpr int kRichieste = 209;
  const struct {
    int quante;
    qint64 finestra;
    qint64 attesa;
    qint64 chiuso = 0, periodo = 0;
  } limiti[] = {{2, 1000, 1000},      {2, 1000, 0},         {5, 1000, 1000},       {5, 1000, 0},
                {10, 1000, 1000},     {10, 1000, 0},        {1, 1000, 0},          {3, 1000, 0},
                {20, 1000, 0},        {60, 60000, 0},       {30, 60000, 0},        {100, 60000, 0},
                {0, 0, 0, 3000, 10000}, {0, 0, 0, 8000, 20000}, {5, 1000, 0, 3000, 10000}, {5, 1000, 0, 8000, 20000},
                {60, 60000, 0, 3000, 10000}, {60, 60000, 0, 8000, 20000}};
  for (const auto& l : limiti) {
    for (qint64 fase = 0; fase < std::max<qint64>(l.periodo, 1); fase += 500) {
      SCOPED_TRACE(testing::Message() << l.quante << " in " << l.finestra << " ms, Retry-After " << l.attesa
                                      << " ms, refusing " << l.chiuso << " ms of every " << l.periodo << " from "
                                      << fase);
      const Esito e = Aggiornamento(Limite(l.quante, l.finestra, l.attesa, l.chiuso, l.periodo, fase), kRichieste);
      // What the limits allow: the requests at the site's rate, while it accepts.
      qint64 consentito = l.quante > 0 ? kRichieste * l.finestra / l.quante : 0;
      if (l.chiuso > 0 && l.finestra <= 1000) consentito = consentito * l.periodo / (l.periodo - l.chiuso) + l.chiuso;
      if (l.quante > 0) EXPECT_LE(e.tempo, consentito * 3 / 2);
      else EXPECT_LE(e.tempo, 60000);
      EXPECT_LE(e.attesaMassima, std::max<qint64>(kMassimo, l.attesa) + 5);
      // A site of a second is asked at its rate, not refused at every turn.
      if (l.finestra == 1000 && l.chiuso == 0) EXPECT_LE(e.rifiutate, 12);
    }
  }
  // With no limit nothing waits.
  const Esito libero = Aggiornamento([](qint64) { return Risposta{}; }, kRichieste);
  EXPECT_EQ(libero.tempo, kRichieste * 5);
  EXPECT_EQ(libero.rifiutate, 0);
}

// Ten minutes of requests to a site that allows `perSecond` in any second
// and counts the refused ones too; with Retry-After: 1 or without it. The
// site is asked at nearly its own rate, whatever it is, and few requests are
// refused.
TEST(RitmoRichieste, ASiteThatCountsItsRequestsIsAskedAtNearlyItsOwnRate) {
  for (const int perSecond : {1, 2, 3, 5, 10, 20}) {
    for (const qint64 retryAfter : {qint64(0), qint64(1000)}) {
      SCOPED_TRACE(testing::Message() << perSecond << " al secondo, Retry-After " << retryAfter << " ms");
      RitmoRichieste r;
      const Sito sito = Limite(perSecond, 1000, retryAfter);
      int passate = 0, rifiutate = 0;
      for (qint64 t = 0; t < 600000;) {
        if (const qint64 attesa = r.Attesa(t); attesa > 0) {
          t += attesa;
          continue;
        }
        const quint64 richiesta = r.Inviata(t);
        const Risposta risposta = sito(t);
        t += 5;
        if (!risposta.passata) {
          ++rifiutate;
          r.TroppeRichieste(richiesta, t, risposta.attesa);
        } else {
          ++passate;
          r.Passata(richiesta);
        }
      }
      EXPECT_GE(passate, perSecond * 600 * 9 / 10);
      EXPECT_LE(rifiutate, 5);
    }
  }
}

}  // namespace
