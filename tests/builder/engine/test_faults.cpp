// Runs the engine must refuse or report: too few numbers, systems too large to
// keep, an impossible set of conditions, a bad guarantee, seed columns that
// would break a user group, and a stopped run.

#include "MotoreSistema.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace engine;

namespace {

// The leading 0 fills slot 0, so the chosen numbers sit at indexes 1 to n. With n = 0 the list
// still holds that one entry.
QList<qint64> Primi(int n) {
  QList<qint64> l{0};
  for (int i = 1; i <= n; ++i) l.append(i);
  return l;
}

// Leaves the conditions and the shuffle at their defaults, so a test sets just what it is about.
Richiesta Req(int n, qint64 g) {
  Richiesta r;
  r.numeriSelezionati = Primi(n);
  r.iGaranzia = g;
  return r;
}

// After a refused start each stage must return false when called in its normal order, the end flag
// must stay down and no column may be kept.
void ExpectNothingRuns(MotoreSistema& m) {
  EXPECT_FALSE(m.EseguiMatrice());
  EXPECT_FALSE(m.EseguiIntegrali());
  EXPECT_FALSE(m.EseguiCondizionate());
  EXPECT_FALSE(m.EseguiRidotte());
  EXPECT_FALSE(m.bFineElabRidotte.load());
  EXPECT_TRUE(m.Ridotte().Empty());
}

}  // namespace

TEST(EngineFaults, FewerThanSixNumbersAreRefused) {
  // The expected text changes with the count: none, one in the singular, and 2 or 5 in the plural.
  // Five is the last count that is refused.
  const std::pair<int, const char*> cases[] = {
      {0, "non ne hai scelto nessuno."}, {1, "ne hai scelto 1."}, {2, "ne hai scelti 2."}, {5, "ne hai scelti 5."}};
  for (const auto& [n, said] : cases) {
    MotoreSistema m;
    EXPECT_FALSE(m.Avvia(Req(n, 1)));
    const EsitoElaborazione e = m.UltimoEsito();
    EXPECT_EQ(e.stato, StatoEsito::Rifiutato);
    EXPECT_EQ(e.spiegazione, QStringLiteral("Per elaborare un sistema servono almeno 6 numeri: ") + QString::fromUtf8(said));
    ExpectNothingRuns(m);
  }
  // Repeated or out-of-range numbers are refused too.
  for (QList<qint64> l : {QList<qint64>{0, 1, 2, 3, 4, 5, 5}, QList<qint64>{0, 1, 2, 3, 4, 5, 91},
                          QList<qint64>{0, 0, 1, 2, 3, 4, 5}}) {
    // Each of these lists has six entries after slot 0, so the count alone would let them through.
    // They fail on a repeated 5, on 91, and on a 0 among the chosen numbers.
    MotoreSistema m;
    Richiesta r;
    r.numeriSelezionati = l;
    EXPECT_FALSE(m.Avvia(r));
    EXPECT_EQ(m.UltimoEsito().stato, StatoEsito::Rifiutato);
  }
  // A given shuffle must be the chosen numbers.
  MotoreSistema m;
  Richiesta r = Req(6, 0);
  // Five numbers where six were chosen: the 6 is missing.
  r.numeriMescolati = QList<qint64>{0, 1, 2, 3, 4, 5};
  EXPECT_FALSE(m.Avvia(r));
}

TEST(EngineFaults, GuaranteeOutsideZeroToFourIsRefused) {
  // -1 and 5 lie just outside the accepted span.
  for (qint64 g : {-1, 5, 99}) {
    MotoreSistema m;
    EXPECT_FALSE(m.Avvia(Req(10, g)));
    EXPECT_EQ(m.UltimoEsito().stato, StatoEsito::Rifiutato);
    EXPECT_TRUE(m.UltimoEsito().spiegazione.contains(QString::number(g)));
    ExpectNothingRuns(m);
  }
}

TEST(EngineFaults, SystemsLargerThanTheLimitAreRefusedWithTheirCount) {
  // The integral system of 90 numbers is refused before anything is built.
  MotoreSistema m;
  // Six out of 90 makes 622,614,630 columns; the limit is 15,890,700, which is six out of 50. The
  // messages use points between the thousands.
  EXPECT_FALSE(m.Avvia(Req(90, 0)));
  EXPECT_EQ(m.UltimoEsito().stato, StatoEsito::Rifiutato);
  EXPECT_TRUE(m.UltimoEsito().spiegazione.contains(QStringLiteral("622.614.630"))) << qPrintable(m.UltimoEsito().spiegazione);
  EXPECT_TRUE(m.UltimoEsito().spiegazione.contains(QStringLiteral("15.890.700")));
  // 50 numbers, the largest integral system, is accepted.
  EXPECT_TRUE(m.Avvia(Req(50, 0)));
  // Six out of 51 is 18,009,460, over the limit, but with guarantee 1 the system is reduced, so
  // the start is accepted.
  EXPECT_TRUE(m.Avvia(Req(51, 1)));

  // Conditions that let too many columns through are refused after the filter,
  // with the conditioned count, and no system is kept.
  Richiesta r = Req(51, 0);
  // The rule lets everything through, since the largest sum with 51 numbers is 291. Its use is to
  // move the size check from the start to after the filter.
  r.condizioni.bUsaSomme = true;
  r.condizioni.iSommaMin = 0;
  r.condizioni.iSommaMax = 999;
  ASSERT_TRUE(m.Avvia(r));
  ASSERT_TRUE(m.EseguiMatrice() && m.EseguiIntegrali() && m.EseguiCondizionate());
  // The refusal still counts as a stage that ran to its end: it returns true and raises the end
  // flag, and just the outcome and the empty result tell it apart.
  EXPECT_TRUE(m.EseguiRidotte());
  EXPECT_TRUE(m.bFineElabRidotte.load());
  EXPECT_EQ(m.UltimoEsito().stato, StatoEsito::Rifiutato);
  EXPECT_TRUE(m.UltimoEsito().spiegazione.contains(QStringLiteral("18.009.460")));
  EXPECT_TRUE(m.Ridotte().Empty());
}

TEST(EngineFaults, GroupConditionKeepsTheSeedColumnsOut) {
  Condizioni c;
  c.bGrpNum1 = true;
  // With 20 numbers the first three seed blocks fill positions 1-18, leaving two out. At least one
  // of 1, 2 and 3 would therefore land in a seed column, whatever the shuffle, so the seeds could
  // not hide a failure here.
  c.GrpNums1 = {1, 2, 3};
  c.GrpNum1Min = 0;
  c.GrpNum1Max = 0;  // no column may hold 1, 2 or 3
  EXPECT_TRUE(c.IsCondizionato());
  for (qint64 g = 1; g <= 4; ++g) {
    MotoreSistema m;
    m.ImpostaRandom(std::make_shared<RandomSeminato>(g));
    Richiesta r = Req(20, g);
    r.condizioni = c;
    // The other 17 numbers still form 12,376 columns, so the run must complete and not end empty.
    ASSERT_TRUE(m.Elabora(r).Completato());
    EXPECT_TRUE(m.bIsCondizionato());
    EXPECT_EQ(m.NumColonneSeme(), 0);
    for (const ColonnaCompatta& s : m.Ridotte().Colonne())
      for (quint8 n : s) ASSERT_GT(n, 3) << "a column breaks the user group, g=" << g;
  }
}

TEST(EngineFaults, ImpossibleConditionsEndAsAnEmptySystemWithTheReason) {
  struct Caso {
    const char* nome;
    std::function<void(Condizioni&)> imposta;
    const char* motivo;
  };
  // Most rows contradict themselves or the chosen numbers, and the engine must name the reason.
  // The last does not: its bounds are in order, but the smallest possible sum is 21, so no reason
  // is given and the general sentence is expected.
  const Caso casi[] = {
      {"fixed not chosen", [](Condizioni& c) { c.bUsaFissa1 = true; c.iFissaNum1 = 40; }, "il numero fisso 1 (40) non è tra i numeri scelti."},
      {"fixed .5", [](Condizioni& c) { LeggiNumeroFisso(true, ".5", c.bUsaFissa2, c.iFissaNum2); }, "il numero fisso 2 vale 0: scrivi un numero da 1 a 90."},
      {"sum min over max", [](Condizioni& c) { c.bUsaSomme = true; c.iSommaMin = 200; c.iSommaMax = 100; }, "la somma minima (200) è maggiore della massima (100)."},
      {"even/odd no split", [](Condizioni& c) { c.bUsaPariDispari = true; }, "la condizione Pari/Dispari è attiva ma nessuna combinazione Pari/Dispari è scelta."},
      {"distances crossed", [](Condizioni& c) { c.bUsaDistMin = c.bUsaDistMax = true; c.iDistanzaMin = 10; c.iDistanzaMax = 5; }, "la distanza minima (10) è maggiore della distanza massima (5)."},
      {"range crossed", [](Condizioni& c) { c.bGrp16_30 = true; c.iGrp16_30_Min = 3; c.iGrp16_30_Max = 2; }, "nei numeri 16-30 il minimo (3) è maggiore del massimo (2)."},
      {"twins crossed", [](Condizioni& c) { c.bGemelli = true; c.iGemelliMin = 2; c.iGemelliMax = 1; }, "per i gemelli il minimo (2) è maggiore del massimo (1)."},
      {"group crossed", [](Condizioni& c) { c.bGrpNum3 = true; c.GrpNums3 = {1}; c.GrpNum3Min = 1; c.GrpNum3Max = 0; }, "nel 3° gruppo di numeri la presenza minima (1) è maggiore della massima (0)."},
      {"nothing reaches the sum", [](Condizioni& c) { c.bUsaSomme = true; c.iSommaMin = 0; c.iSommaMax = 20; }, nullptr},
  };
  for (const Caso& k : casi) {
    // Guarantees 1 and 4 would open with seed columns in a run without conditions; here the result
    // must stay empty for them too.
    for (qint64 g : {0, 1, 4}) {
      MotoreSistema m;
      // The chosen numbers are 1 to 12, so the fixed number 40 is not among them.
      Richiesta r = Req(12, g);
      k.imposta(r.condizioni);
      const EsitoElaborazione e = m.Elabora(r);
      EXPECT_EQ(e.stato, StatoEsito::Vuoto) << k.nome;
      EXPECT_TRUE(m.bFineElabRidotte.load()) << k.nome;  // the page's timer still sees the end
      EXPECT_TRUE(m.Ridotte().Empty()) << k.nome;
      EXPECT_EQ(m.NumColonneCondizionate(), 0) << k.nome;
      const QString attesa = k.motivo ? QStringLiteral("Nessuna colonna soddisfa le condizioni: ") + QString::fromUtf8(k.motivo)
                                      : QStringLiteral("Nessuna colonna soddisfa le condizioni impostate.");
      EXPECT_EQ(e.spiegazione, attesa) << k.nome;
      EXPECT_NE(e.messaggio, QStringLiteral("Elaborazione terminata")) << k.nome;
    }
  }
}

TEST(EngineFaults, AStoppedRunKeepsNoPartialSystem) {
  using namespace std::chrono_literals;
  // Stop during the conditions stage (90 numbers with a rule: hundreds of
  // millions of columns) and during the reduction (90 numbers, G5).
  for (bool nelFiltro : {true, false}) {
    MotoreSistema m;
    Richiesta r = Req(90, 1);
    if (nelFiltro) {
      r.condizioni.bUsaSomme = true;
      r.condizioni.iSommaMin = 0;
      r.condizioni.iSommaMax = 999;
    }
    ASSERT_TRUE(m.Avvia(r));
    // Starts true, so a false after the join has to come from a stage that stopped early; the &&
    // chain then skips the stages after it.
    bool finito = true;
    std::thread worker([&] {
      finito = m.EseguiMatrice() && m.EseguiIntegrali() && m.EseguiCondizionate() && m.EseguiRidotte();
    });
    // Gives the worker time to get going, yet is meant to be far shorter than the work. A run that
    // finished first would leave the result true and fail the test.
    std::this_thread::sleep_for(50ms);
    m.bFerma = true;
    // The result is a plain variable written by the worker, so it may be read just after this
    // join.
    worker.join();
    EXPECT_FALSE(finito);
    EXPECT_FALSE(m.bFineElabRidotte.load());
    EXPECT_TRUE(m.Ridotte().Empty());
    // The partial system is already gone before this call; the call is followed by the final
    // outcome and its message.
    m.Annulla();
    EXPECT_EQ(m.UltimoEsito().stato, StatoEsito::Fermato);
    EXPECT_EQ(m.UltimoEsito().messaggio, QStringLiteral("Elaborazione annullata"));
    EXPECT_TRUE(m.Ridotte().Empty());
  }

  // A stop seen after the last stage has ended still wins: nothing is left.
  MotoreSistema m;
  ASSERT_TRUE(m.Elabora(Req(12, 1)).Completato());
  ASSERT_FALSE(m.Ridotte().Empty());
  m.bFerma = true;
  // Here the run had completed and its columns were kept, so this call has to clear them.
  m.Annulla();
  EXPECT_TRUE(m.Ridotte().Empty());
  EXPECT_EQ(m.NumColonneRidotte(), 0);

  // The next run, rebuilt, completes normally.
  ASSERT_TRUE(m.Elabora(Req(12, 1)).Completato());
  // The test does not reset the stop flag itself, so a full result here shows that the earlier
  // stop did not carry over.
  EXPECT_FALSE(m.Ridotte().Empty());
}
