// The pace of an update's requests, on a clock the test moves: nothing waits
// before the first 429; from it every request goes at least 250 ms after the
// one before and none before the wait the site asked for (a second when it
// says none); a further 429 to a request sent under the spacing doubles it,
// up to 4 s, and one to a request that left before the spacing was set
// changes nothing; the spacing comes back down as requests pass, never below
// a little more than the spacing last refused until many have passed there;
// a 503's wait holds every request without spacing them, and no wait is held
// past two minutes. Against a site that counts its requests of the last
// second, the refused ones too, the pace finds the site's own rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "RitmoRichieste.h"

namespace {

using Cambio = RitmoRichieste::Cambio;

TEST(RitmoRichieste, NoSpacingUntilA429ThenEveryRequestWaitsItsTurn) {
  RitmoRichieste r;
  for (qint64 t = 0; t < 10; ++t) {
    EXPECT_EQ(r.Attesa(t), 0) << t;
    r.Inviata(t);
  }
  EXPECT_EQ(r.Intervallo(), 0);

  // The request sent at 9 is refused at 20, the site asking for 1 s.
  EXPECT_EQ(r.TroppeRichieste(9, 20, 1000), Cambio::Iniziato);
  EXPECT_EQ(r.Intervallo(), 250);
  EXPECT_EQ(r.Attesa(20), 1000);
  EXPECT_EQ(r.Attesa(1019), 1);
  EXPECT_EQ(r.Attesa(1020), 0);
  r.Inviata(1020);
  EXPECT_EQ(r.Attesa(1100), 170);
  EXPECT_EQ(r.Attesa(1270), 0);
  // Another request that had left at 8, before the spacing, refused too:
  // the spacing stays, the site's new wait holds.
  EXPECT_EQ(r.TroppeRichieste(8, 1100, 1000), Cambio::Nessuno);
  EXPECT_EQ(r.Intervallo(), 250);
  EXPECT_EQ(r.Attesa(1270), 830);
  EXPECT_EQ(r.Attesa(2100), 0);

  // Refusals of requests sent under the spacing in force double it, up to
  // 4 s; each request then waits that long after the one before, and a
  // second at least after a refusal that says no wait.
  qint64 now = 3000;
  for (const qint64 spacing : {500, 1000, 2000, 4000}) {
    SCOPED_TRACE(spacing);
    r.Inviata(now);
    EXPECT_EQ(r.TroppeRichieste(now, now + 10, 0), Cambio::Cresciuto);
    EXPECT_EQ(r.Intervallo(), spacing);
    EXPECT_EQ(r.Attesa(now + 10), std::max<qint64>(spacing - 10, RitmoRichieste::kAttesaSenzaIndicazioneMs));
    now += 10000;
  }
  r.Inviata(now);
  EXPECT_EQ(r.TroppeRichieste(now, now + 10, 0), Cambio::Nessuno);
  EXPECT_EQ(r.Intervallo(), 4000);
  // A request sent before the last growth, refused after it: no growth.
  EXPECT_EQ(r.TroppeRichieste(now - 20000, now + 20, 0), Cambio::Nessuno);
}

TEST(RitmoRichieste, TheSpacingComesDownAsRequestsPassAndGoesUpAgainOnTheNextRefusal) {
  RitmoRichieste r;
  r.Inviata(0);
  // A refusal that says no wait holds every request for a second.
  EXPECT_EQ(r.TroppeRichieste(0, 5, 0), Cambio::Iniziato);
  EXPECT_EQ(r.Attesa(5), RitmoRichieste::kAttesaSenzaIndicazioneMs);
  // The refusal of the unspaced requests says nothing of the site's rate:
  // the first spacing is the floor at first.
  r.Passata(1005);
  EXPECT_EQ(r.Intervallo(), 250);
  // A request refused under it: the spacing doubles, and 250 ms is too short.
  EXPECT_EQ(r.TroppeRichieste(1255, 1260, 0), Cambio::Cresciuto);
  EXPECT_EQ(r.Intervallo(), 500);
  // A request that left before the growth says nothing of it.
  r.Passata(1200);
  EXPECT_EQ(r.Intervallo(), 500);
  // Requests that pass bring it down by a tenth each, to a little above the
  // spacing refused, and no lower.
  qint64 t = 3000;
  r.Passata(t += 500);
  EXPECT_EQ(r.Intervallo(), 450);
  for (int i = 0; i < 19; ++i) r.Passata(t += 500);
  EXPECT_EQ(r.Intervallo(), 288);
  // After many requests there, the site is tried a little closer.
  for (int i = 0; i < RitmoRichieste::kProvaDopo + 5; ++i) r.Passata(t += 300);
  EXPECT_EQ(r.Intervallo(), 259);
  // Refused there: up again.
  EXPECT_EQ(r.TroppeRichieste(t, t + 5, 0), Cambio::Cresciuto);
  EXPECT_EQ(r.Intervallo(), 518);
  // Never below the least spacing, however many pass.
  for (int i = 0; i < 5000; ++i) r.Passata(t += 30);
  EXPECT_EQ(r.Intervallo(), RitmoRichieste::kIntervalloMinimoMs);
  // Unspaced before any 429, whatever passes.
  RitmoRichieste libero;
  libero.Passata(0);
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
}

// Ten minutes of requests, each sent as soon as its turn comes and answered
// 5 ms later, to a site that allows `perSecond` in any second and counts the
// refused ones too; with Retry-After: 1 or without it. From the first minute
// on the site is asked at least at the first spacing (or its own rate, when
// lower), two thirds of its own rate at least in all whatever it is, and few
// requests are refused: a site that refused a burst is not asked once a
// second to the end, and one that allows more is found out.
TEST(RitmoRichieste, ASiteThatCountsItsRequestsIsAskedAtNearlyItsOwnRate) {
  for (const int perSecond : {1, 2, 3, 5, 10, 20}) {
    for (const qint64 retryAfter : {qint64(0), qint64(1000)}) {
      SCOPED_TRACE(testing::Message() << perSecond << " al secondo, Retry-After " << retryAfter << " ms");
      RitmoRichieste r;
      std::deque<qint64> ultime;  // the site's requests of the last second
      int passate = 0, primoMinuto = 0, rifiutate = 0;
      for (qint64 t = 0; t < 600000;) {
        if (const qint64 attesa = r.Attesa(t); attesa > 0) {
          t += attesa;
          continue;
        }
        r.Inviata(t);
        const qint64 inviata = t;
        while (!ultime.empty() && ultime.front() <= t - 1000) ultime.pop_front();
        ultime.push_back(t);
        t += 5;
        if (int(ultime.size()) > perSecond) {
          ++rifiutate;
          r.TroppeRichieste(inviata, t, retryAfter);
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
