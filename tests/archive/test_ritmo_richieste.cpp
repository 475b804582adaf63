// The pace of an update's requests, on a clock the test moves: nothing waits
// before the first 429; from it every request goes at least 250 ms after the
// one before and none before the wait the site asked for (a second when it
// says none, longer while it goes on refusing, never above 4 s); a 429 to a
// request that left before the last refusal changes nothing; the first
// request that passes after refusals sets the spacing anew from what the
// site let pass, never above 4 s, and it comes down as requests pass; a
// 503's wait holds every request without spacing them, and no wait is held
// past two minutes. Against sites that count their requests of a second or
// of a minute, the refused ones too, and one that refuses every request for
// 3 s of every 10, the pace finds the site's own rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "RitmoRichieste.h"

namespace {

using Cambio = RitmoRichieste::Cambio;
constexpr qint64 kMassimo = RitmoRichieste::kIntervalloMassimoMs;

TEST(RitmoRichieste, NoSpacingUntilA429ThenEveryRequestWaitsItsTurn) {
  RitmoRichieste r;
  for (qint64 t = 0; t < 10; ++t) {
    EXPECT_EQ(r.Attesa(t), 0) << t;
    r.Inviata(t);
    EXPECT_FALSE(r.Passata(t));
  }
  EXPECT_EQ(r.Intervallo(), 0);

  // The request sent at 9 is refused at 20, the site asking for 1 s.
  r.Inviata(9);
  EXPECT_EQ(r.TroppeRichieste(9, 20, 1000), Cambio::Iniziato);
  EXPECT_EQ(r.Intervallo(), 250);
  EXPECT_EQ(r.Attesa(20), 1000);
  EXPECT_EQ(r.AttesaChiesta(20), 1000);
  EXPECT_EQ(r.Attesa(1019), 1);
  EXPECT_EQ(r.Attesa(1020), 0);
  r.Inviata(1020);
  EXPECT_EQ(r.Attesa(1100), 170);
  EXPECT_EQ(r.Attesa(1270), 0);
  // Another request that had left at 8, before the refusal, refused too:
  // nothing new, the site's new wait holds.
  EXPECT_EQ(r.TroppeRichieste(8, 1100, 1000), Cambio::Nessuno);
  EXPECT_EQ(r.RifiutaDa(1100), 1080);
  EXPECT_EQ(r.Intervallo(), 250);
  EXPECT_EQ(r.Attesa(1270), 830);
  EXPECT_EQ(r.Attesa(2100), 0);
  EXPECT_EQ(r.RifiutaDa(2100), 2080);

  // A site that goes on refusing without saying how long to wait: a second,
  // then twice as long at each refusal, never more than 4 s.
  qint64 now = 3000;
  for (const qint64 hold : {2000, 4000, 4000, 4000}) {
    SCOPED_TRACE(hold);
    r.Inviata(now);
    EXPECT_EQ(r.TroppeRichieste(now, now + 10, 0), Cambio::Nessuno);
    EXPECT_EQ(r.Attesa(now + 10), hold);
    // (The pace's own wait, not one the site asked for.)
    EXPECT_EQ(r.AttesaChiesta(now + 10), 0);
    // A request that left before that refusal (or in the same millisecond,
    // before it was taken), refused after it: no longer.
    EXPECT_EQ(r.TroppeRichieste(now - 1, now + 20, 0), Cambio::Nessuno);
    EXPECT_EQ(r.TroppeRichieste(now + 10, now + 30, 0), Cambio::Nessuno);
    EXPECT_EQ(r.Attesa(now + 10), hold);
    now += 10000;
  }
  EXPECT_EQ(r.Intervallo(), 250);
  EXPECT_EQ(r.RifiutaDa(now), now - 20);
}

TEST(RitmoRichieste, TheSpacingIsSetAnewWhenRequestsPassAgain) {
  // The update's first block: 10 requests passed unspaced from 0 to 90, the
  // 11th refused; a second later requests pass: the spacing is the time a
  // request that cycle took, a little more.
  RitmoRichieste r;
  for (qint64 t = 0; t < 100; t += 10) {
    r.Inviata(t);
    r.Passata(t);
  }
  r.Inviata(100);
  r.TroppeRichieste(100, 105, 0);
  EXPECT_EQ(r.Attesa(105), 1000);
  r.Inviata(1105);
  EXPECT_TRUE(r.Passata(1105));
  EXPECT_EQ(r.Intervallo(), qint64(1105 / 10.0 * RitmoRichieste::kMargineStima + 0.5));
  EXPECT_EQ(r.RifiutaDa(1105), 0);
  // It stays there: the floor.
  qint64 t = 1105;
  for (int i = 0; i < 10; ++i) {
    r.Inviata(t += r.Intervallo());
    EXPECT_FALSE(r.Passata(t));
  }
  EXPECT_EQ(r.Intervallo(), 116);

  // Refused once under it, and a second's wait enough: the spacing refused
  // was a little too short; requests that pass bring it down no lower.
  r.Inviata(t += 116);
  r.TroppeRichieste(t, t + 5, 0);
  r.Inviata(t += 1005);
  EXPECT_TRUE(r.Passata(t));
  EXPECT_EQ(r.Intervallo(), qint64(116 * RitmoRichieste::kMargine + 0.5));
  for (int i = 0; i < 20; ++i) r.Passata(t += 200);
  EXPECT_EQ(r.Intervallo(), 133);
  // After many requests there, the site is tried a little closer.
  for (int i = 0; i < RitmoRichieste::kProvaDopo + 5; ++i) r.Passata(t += 200);
  EXPECT_EQ(r.Intervallo(), 120);
  // Never below the least spacing, however many pass.
  for (int i = 0; i < 5000; ++i) r.Passata(t += 30);
  EXPECT_EQ(r.Intervallo(), RitmoRichieste::kIntervalloMinimoMs);

  // A refusal at 4 s never raises the spacing beyond.
  RitmoRichieste lento;
  lento.Inviata(0);
  lento.TroppeRichieste(0, 5, 0);
  for (int volta = 0; volta < 3; ++volta) {
    qint64 u = 100000 * (volta + 1);
    lento.Inviata(u);
    lento.Passata(u);  // (ends the block, a cycle without a pass before: the first spacing)
    // Refused twice in a row at the spacing in force, then passing again
    // after long: the cycle is long, its requests few.
    lento.Inviata(u += 10);
    lento.TroppeRichieste(u, u + 5, 0);
    lento.Inviata(u += 60000);
    lento.TroppeRichieste(u, u + 5, 0);
    lento.Inviata(u += 60000);
    lento.Passata(u);
    EXPECT_LE(lento.Intervallo(), kMassimo);
    EXPECT_LE(lento.Attesa(u), kMassimo);
  }
  RitmoRichieste alMassimo;
  alMassimo.Inviata(0);
  alMassimo.TroppeRichieste(0, 5, 0);
  qint64 u = 1005;
  alMassimo.Inviata(u);
  alMassimo.Passata(u);
  for (int volta = 0; volta < 5; ++volta) {
    // Refused once at the spacing in force, a second enough: up by kMargine,
    // then never beyond 4 s.
    alMassimo.Inviata(u += alMassimo.Intervallo());
    alMassimo.TroppeRichieste(u, u + 5, 0);
    alMassimo.Inviata(u += alMassimo.Attesa(u));
    alMassimo.Passata(u);
    EXPECT_LE(alMassimo.Intervallo(), kMassimo);
  }

  // Unspaced before any 429, whatever passes.
  RitmoRichieste libero;
  EXPECT_FALSE(libero.Passata(0));
  EXPECT_EQ(libero.Intervallo(), 0);
  EXPECT_EQ(libero.Attesa(0), 0);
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
  s.Inviata(0);
  s.TroppeRichieste(0, 10, 30000);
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
// counted too, with Retry-After `attesa` on its refusals.
Sito Limite(int quante, qint64 finestra, qint64 attesa) {
  auto ultime = std::make_shared<std::deque<qint64>>();
  return [=](qint64 t) {
    while (!ultime->empty() && ultime->front() <= t - finestra) ultime->pop_front();
    ultime->push_back(t);
    return int(ultime->size()) > quante ? Risposta{false, attesa} : Risposta{};
  };
}

// The requests of a catch-up, each sent as soon as its turn comes, answered
// 5 ms later, until `servono` have passed (a catch-up of 100 draws asks for
// about 209 pages): how long it took, how many were refused, and the longest
// spacing in force and wait between two requests, with no wait asked for.
struct Esito {
  qint64 tempo = 0;
  int rifiutate = 0;
  qint64 spaziaturaMassima = 0;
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
    r.Inviata(t);
    if (prima >= 0) e.attesaMassima = std::max(e.attesaMassima, t - prima);
    prima = t;
    const qint64 inviata = t;
    const Risposta risposta = sito(t);
    t += 5;
    if (risposta.passata) {
      ++passate;
      r.Passata(inviata);
    } else {
      ++e.rifiutate;
      r.TroppeRichieste(inviata, t, risposta.attesa);
    }
    e.spaziaturaMassima = std::max(e.spaziaturaMassima, r.Intervallo());
  }
  e.tempo = t;
  return e;
}

// A catch-up of 100 draws (209 requests passed) against sites that count
// their requests of a second or of a minute, the refused ones too, with
// Retry-After: 1 on their refusals or without it: each within 1.5 times the
// time the site's limit allows for them, and the spacing never above 4 s.
// Against a site that refuses every request for 3 s of every 10 s, whatever
// moment the update starts at: within 3 minutes.
TEST(RitmoRichieste, ACatchUpKeepsNearlyTheSitesOwnRate) {
  constexpr int kRichieste = 209;
  const struct {
    int quante;
    qint64 finestra;
    qint64 attesa;
  } limiti[] = {{2, 1000, 1000}, {2, 1000, 0},   {5, 1000, 1000},   {5, 1000, 0},    {10, 1000, 1000},
                {10, 1000, 0},   {1, 1000, 0},   {3, 1000, 0},      {20, 1000, 0},   {60, 60000, 0},
                {30, 60000, 0},  {100, 60000, 0}, {10, 10000, 0}};
  for (const auto& l : limiti) {
    SCOPED_TRACE(testing::Message() << l.quante << " in " << l.finestra << " ms, Retry-After " << l.attesa << " ms");
    const Esito e = Aggiornamento(Limite(l.quante, l.finestra, l.attesa), kRichieste);
    const qint64 consentito = kRichieste * l.finestra / l.quante;
    EXPECT_LE(e.tempo, consentito * 3 / 2);
    EXPECT_LE(e.spaziaturaMassima, kMassimo);
    EXPECT_LE(e.attesaMassima, kMassimo + 5);
    // A site of a second is asked at its rate, not refused at every turn.
    if (l.finestra == 1000) {
      EXPECT_LE(e.rifiutate, 12);
    }
  }
  for (qint64 fase = 0; fase < 10000; fase += 500) {
    SCOPED_TRACE(testing::Message() << "3 s of every 10 s, from " << fase << " ms");
    const Esito e = Aggiornamento([fase](qint64 t) { return Risposta{(t + fase) % 10000 >= 3000, 0}; }, kRichieste);
    EXPECT_LE(e.tempo, 180000);
    EXPECT_LE(e.attesaMassima, kMassimo + 5);
  }
  // With no limit nothing waits.
  const Esito libero = Aggiornamento([](qint64) { return Risposta{}; }, kRichieste);
  EXPECT_EQ(libero.tempo, kRichieste * 5);
  EXPECT_EQ(libero.rifiutate, 0);
}

// Ten minutes of requests to a site that allows `perSecond` in any second
// and counts the refused ones too; with Retry-After: 1 or without it. From
// the first minute on the site is asked at least at the first spacing (or
// its own rate, when lower), two thirds of its own rate at least in all
// whatever it is, and few requests are refused: a site that refused a burst
// is not asked once a second to the end, and one that allows more is found out.
TEST(RitmoRichieste, ASiteThatCountsItsRequestsIsAskedAtNearlyItsOwnRate) {
  for (const int perSecond : {1, 2, 3, 5, 10, 20}) {
    for (const qint64 retryAfter : {qint64(0), qint64(1000)}) {
      SCOPED_TRACE(testing::Message() << perSecond << " al secondo, Retry-After " << retryAfter << " ms");
      RitmoRichieste r;
      const Sito sito = Limite(perSecond, 1000, retryAfter);
      int passate = 0, primoMinuto = 0, rifiutate = 0;
      for (qint64 t = 0; t < 600000;) {
        if (const qint64 attesa = r.Attesa(t); attesa > 0) {
          t += attesa;
          continue;
        }
        r.Inviata(t);
        const qint64 inviata = t;
        const Risposta risposta = sito(t);
        t += 5;
        if (!risposta.passata) {
          ++rifiutate;
          r.TroppeRichieste(inviata, t, risposta.attesa);
        } else {
          ++passate;
          if (t < 60000) ++primoMinuto;
          r.Passata(inviata);
        }
      }
      const int primaSpaziatura = int(1000 / RitmoRichieste::kPrimoIntervalloMs);
      EXPECT_GE(primoMinuto, std::min(perSecond, primaSpaziatura) * 60 * 7 / 10);
      EXPECT_GE(passate, perSecond * 600 * 2 / 3);
      EXPECT_LE(rifiutate, passate / 20);
    }
  }
}

}  // namespace
