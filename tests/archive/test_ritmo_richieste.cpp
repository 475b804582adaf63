// The pace of an update's requests, on a clock the test moves: nothing waits
// before the first 429; from it every request goes at least 250 ms after the
// one before and none before the wait the site asked for; a further 429 to a
// request sent under the spacing doubles it, up to 4 s, and one to a request
// that left before the spacing was set changes nothing; a 503's wait holds
// every request without spacing them, and no wait is held past two minutes.
#include <gtest/gtest.h>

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
  // 4 s; each request then waits that long after the one before.
  qint64 now = 3000;
  for (const qint64 spacing : {500, 1000, 2000, 4000}) {
    SCOPED_TRACE(spacing);
    r.Inviata(now);
    EXPECT_EQ(r.TroppeRichieste(now, now + 10, 0), Cambio::Cresciuto);
    EXPECT_EQ(r.Intervallo(), spacing);
    EXPECT_EQ(r.Attesa(now + 10), spacing - 10);
    now += 10000;
  }
  r.Inviata(now);
  EXPECT_EQ(r.TroppeRichieste(now, now + 10, 0), Cambio::Nessuno);
  EXPECT_EQ(r.Intervallo(), 4000);
  // A request sent before the last growth, refused after it: no growth.
  EXPECT_EQ(r.TroppeRichieste(now - 20000, now + 20, 0), Cambio::Nessuno);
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

}  // namespace
