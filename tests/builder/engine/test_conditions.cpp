// The conditions filter: its 21 rules as a table of cases, the reading of a
// field's number, and the fast filter against the rules as written.

#include "Condizioni.h"
#include "LiteralEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace engine;

namespace {

// One row of the rule table. The function switches on what the case needs in default settings, and
// the verdict is expected from both the fast filter and the literal one.
struct Caso {
  const char* nome;
  std::function<void(Condizioni&)> imposta;
  ColonnaCompatta colonna;
  bool passa;
};

// Each value in the list is a count of even numbers, 0 to 6, used directly as an index: 6 ticks
// the 60 split, 0 the 06 split. The pointer order has to match the flag order in literal::Passa.
// An empty list turns the rule on with no split allowed, which rejects every column.
void Pari(Condizioni& c, std::initializer_list<int> split) {
  c.bUsaPariDispari = true;
  for (int s : split) {
    bool* f[] = {&c.bUsaPariDisp06, &c.bUsaPariDisp15, &c.bUsaPariDisp24, &c.bUsaPariDisp33,
                 &c.bUsaPariDisp42, &c.bUsaPariDisp51, &c.bUsaPariDisp60};
    *f[s] = true;
  }
}

}  // namespace

TEST(ConditionsFilter, EachRuleAsATable) {
  // Columns are written in ascending order because the gap rules compare neighbours. Bounds are
  // tested on the exact value and one step past it: 1 to 6 adds up to 21 and passes a 21-21 sum,
  // while swapping the 6 for a 7 gives 22 and fails. In the span case the ends lie 80 apart, yet
  // each gap is 16, so a greatest gap of 16 still holds.
  const std::vector<Caso> casi = {
      {"no rule", [](Condizioni&) {}, {1, 2, 3, 4, 5, 6}, true},
      // 1, 2: fixed numbers, independent, both needed
      {"fixed 1 held", [](Condizioni& c) { c.bUsaFissa1 = true; c.iFissaNum1 = 7; }, {1, 7, 9, 20, 30, 40}, true},
      {"fixed 1 missing", [](Condizioni& c) { c.bUsaFissa1 = true; c.iFissaNum1 = 8; }, {1, 7, 9, 20, 30, 40}, false},
      {"fixed 1 off", [](Condizioni& c) { c.iFissaNum1 = 8; }, {1, 7, 9, 20, 30, 40}, true},
      {"fixed 7 and 9", [](Condizioni& c) { c.bUsaFissa1 = c.bUsaFissa2 = true; c.iFissaNum1 = 7; c.iFissaNum2 = 9; }, {1, 7, 9, 20, 30, 40}, true},
      {"fixed 7 and 10", [](Condizioni& c) { c.bUsaFissa1 = c.bUsaFissa2 = true; c.iFissaNum1 = 7; c.iFissaNum2 = 10; }, {1, 7, 9, 20, 30, 40}, false},
      {"fixed equal", [](Condizioni& c) { c.bUsaFissa1 = c.bUsaFissa2 = true; c.iFissaNum1 = c.iFissaNum2 = 9; }, {1, 7, 9, 20, 30, 40}, true},
      // 3-5: user groups count equal pairs (a repeated group number counts twice)
      {"group 2 of 1..2", [](Condizioni& c) { c.bGrpNum1 = true; c.GrpNums1 = {1, 7, 50}; c.GrpNum1Min = 1; c.GrpNum1Max = 2; }, {1, 7, 9, 20, 30, 40}, true},
      {"group 2 above 1", [](Condizioni& c) { c.bGrpNum2 = true; c.GrpNums2 = {1, 7, 50}; c.GrpNum2Min = 0; c.GrpNum2Max = 1; }, {1, 7, 9, 20, 30, 40}, false},
      {"group repeated number", [](Condizioni& c) { c.bGrpNum3 = true; c.GrpNums3 = {9, 9}; c.GrpNum3Min = 2; c.GrpNum3Max = 2; }, {1, 7, 9, 20, 30, 40}, true},
      {"empty group min 0", [](Condizioni& c) { c.bGrpNum1 = true; c.GrpNum1Min = 0; c.GrpNum1Max = 0; }, {1, 7, 9, 20, 30, 40}, true},
      {"empty group min 1", [](Condizioni& c) { c.bGrpNum1 = true; c.GrpNum1Min = 1; c.GrpNum1Max = 1; }, {1, 7, 9, 20, 30, 40}, false},
      {"group min above max", [](Condizioni& c) { c.bGrpNum1 = true; c.GrpNums1 = {1}; c.GrpNum1Min = 1; c.GrpNum1Max = 0; }, {1, 7, 9, 20, 30, 40}, false},
      // 6: sum, inclusive
      {"sum exactly 21", [](Condizioni& c) { c.bUsaSomme = true; c.iSommaMin = c.iSommaMax = 21; }, {1, 2, 3, 4, 5, 6}, true},
      {"sum 22 over 21", [](Condizioni& c) { c.bUsaSomme = true; c.iSommaMin = c.iSommaMax = 21; }, {1, 2, 3, 4, 5, 7}, false},
      {"sum at lower bound", [](Condizioni& c) { c.bUsaSomme = true; c.iSommaMin = 22; c.iSommaMax = 400; }, {1, 2, 3, 4, 5, 7}, true},
      // 7: even/odd split (first digit: even numbers)
      {"six even needs 60", [](Condizioni& c) { Pari(c, {6}); }, {2, 4, 6, 8, 10, 12}, true},
      {"six even without 60", [](Condizioni& c) { Pari(c, {0, 1, 2, 3, 4, 5}); }, {2, 4, 6, 8, 10, 12}, false},
      {"three even needs 33", [](Condizioni& c) { Pari(c, {3}); }, {1, 2, 3, 4, 5, 6}, true},
      {"six odd needs 06", [](Condizioni& c) { Pari(c, {0}); }, {1, 3, 5, 7, 9, 11}, true},
      {"even/odd with no split", [](Condizioni& c) { Pari(c, {}); }, {1, 2, 3, 4, 5, 6}, false},
      {"splits without the rule", [](Condizioni& c) { c.bUsaPariDisp60 = true; }, {1, 2, 3, 4, 5, 6}, true},
      // 8, 9: least and greatest gap between neighbours, not the span
      {"min gap 5 met", [](Condizioni& c) { c.bUsaDistMin = true; c.iDistanzaMin = 5; }, {1, 6, 11, 16, 21, 26}, true},
      {"min gap 5 broken", [](Condizioni& c) { c.bUsaDistMin = true; c.iDistanzaMin = 5; }, {1, 6, 11, 16, 20, 26}, false},
      {"max gap 30 met", [](Condizioni& c) { c.bUsaDistMax = true; c.iDistanzaMax = 30; }, {1, 31, 61, 62, 63, 64}, true},
      {"max gap 30 broken", [](Condizioni& c) { c.bUsaDistMax = true; c.iDistanzaMax = 30; }, {1, 32, 33, 34, 35, 36}, false},
      {"span above max gap", [](Condizioni& c) { c.bUsaDistMax = true; c.iDistanzaMax = 16; }, {1, 17, 33, 49, 65, 81}, true},
      // 10-20: ranges at their bounds
      {"15 in 01-15", [](Condizioni& c) { c.bGrp01_15 = true; c.iGrp01_15_Min = 1; c.iGrp01_15_Max = 1; }, {15, 16, 31, 46, 61, 76}, true},
      {"16 and 30 in 16-30", [](Condizioni& c) { c.bGrp16_30 = true; c.iGrp16_30_Min = 2; c.iGrp16_30_Max = 2; }, {16, 30, 31, 46, 61, 76}, true},
      {"31 and 45 in 31-45", [](Condizioni& c) { c.bGrp31_45 = true; c.iGrp31_45_Min = 2; c.iGrp31_45_Max = 2; }, {1, 31, 45, 46, 61, 76}, true},
      {"46 and 60 in 46-60", [](Condizioni& c) { c.bGrp46_60 = true; c.iGrp46_60_Min = 2; c.iGrp46_60_Max = 2; }, {1, 16, 46, 60, 61, 76}, true},
      {"61 and 75 in 61-75", [](Condizioni& c) { c.bGrp61_75 = true; c.iGrp61_75_Min = 2; c.iGrp61_75_Max = 2; }, {1, 16, 31, 61, 75, 76}, true},
      {"76 and 90 in 76-90", [](Condizioni& c) { c.bGrp76_90 = true; c.iGrp76_90_Min = 2; c.iGrp76_90_Max = 2; }, {1, 16, 31, 46, 76, 90}, true},
      {"1..30 holds 15,16,30", [](Condizioni& c) { c.bGrp01_30 = true; c.iGrp01_30_Min = 3; c.iGrp01_30_Max = 3; }, {15, 16, 30, 31, 61, 90}, true},
      {"31..60 holds 31,45,46,60", [](Condizioni& c) { c.bGrp31_60 = true; c.iGrp31_60_Min = 4; c.iGrp31_60_Max = 4; }, {30, 31, 45, 46, 60, 61}, true},
      {"61..90 holds 61,75,76,90", [](Condizioni& c) { c.bGrp61_90 = true; c.iGrp61_90_Min = 4; c.iGrp61_90_Max = 4; }, {1, 60, 61, 75, 76, 90}, true},
      {"1..45 holds 15,16,30,31,45", [](Condizioni& c) { c.bGrp01_45 = true; c.iGrp01_45_Min = 5; c.iGrp01_45_Max = 5; }, {15, 16, 30, 31, 45, 46}, true},
      {"46..90 holds 46,60,61,75,76,90", [](Condizioni& c) { c.bGrp46_90 = true; c.iGrp46_90_Min = 6; c.iGrp46_90_Max = 6; }, {46, 60, 61, 75, 76, 90}, true},
      {"range above max", [](Condizioni& c) { c.bGrp01_15 = true; c.iGrp01_15_Min = 0; c.iGrp01_15_Max = 1; }, {1, 15, 31, 46, 61, 76}, false},
      {"range below min", [](Condizioni& c) { c.bGrp76_90 = true; c.iGrp76_90_Min = 2; c.iGrp76_90_Max = 6; }, {1, 15, 31, 46, 61, 76}, false},
      {"range min above max", [](Condizioni& c) { c.bGrp01_15 = true; c.iGrp01_15_Min = 2; c.iGrp01_15_Max = 1; }, {1, 15, 31, 46, 61, 76}, false},
      // 21: twins
      {"six twins", [](Condizioni& c) { c.bGemelli = true; c.iGemelliMin = 6; c.iGemelliMax = 6; }, {11, 22, 33, 44, 55, 66}, true},
      {"no twins", [](Condizioni& c) { c.bGemelli = true; c.iGemelliMin = 0; c.iGemelliMax = 0; }, {10, 20, 30, 40, 50, 60}, true},
      {"twins 77 88 over max 1", [](Condizioni& c) { c.bGemelli = true; c.iGemelliMin = 0; c.iGemelliMax = 1; }, {1, 2, 3, 77, 88, 90}, false},
      // several rules: all must hold
      {"sum ok, gap fails", [](Condizioni& c) { c.bUsaSomme = true; c.iSommaMin = 0; c.iSommaMax = 999; c.bUsaDistMin = true; c.iDistanzaMin = 2; }, {1, 2, 5, 9, 20, 30}, false},
  };
  for (const Caso& k : casi) {
    // Fresh settings for each case, so no rule leaks into the next one.
    Condizioni c;
    k.imposta(c);
    // Built after the case has filled the settings in, since the filter is constructed from them.
    const FiltroCondizioni f(c);
    EXPECT_EQ(f.Passa(k.colonna), k.passa) << k.nome;
    // The ID is left alone because the literal rules read just the six numbers.
    ClsColonna col;
    col.Num1 = k.colonna[0]; col.Num2 = k.colonna[1]; col.Num3 = k.colonna[2];
    col.Num4 = k.colonna[3]; col.Num5 = k.colonna[4]; col.Num6 = k.colonna[5];
    // Checks the table itself. If both expectations fail for a case, look at its expected verdict
    // first; if just the one above fails, look at the fast filter.
    EXPECT_EQ(literal::Passa(c, col), k.passa) << "table case disagrees with the rules as written: " << k.nome;
  }
}

TEST(ConditionsFilter, FastFilterAgreesWithTheRulesAsWrittenOnRandomSettings) {
  // A fixed seed repeats the same settings and columns from run to run. The standard leaves the
  // distribution and shuffle algorithms open, so another standard library may draw different ones.
  std::mt19937_64 g(20240611);
  // Both ends are included.
  auto tra = [&g](qint64 a, qint64 b) { return std::uniform_int_distribution<qint64>(a, b)(g); };
  for (int prova = 0; prova < 400; ++prova) {
    Condizioni c;
    // True about one time in four. With 21 rules that switches on around five per setting; many
    // more would reject nearly every column and leave little to compare.
    auto forse = [&]() { return tra(0, 3) == 0; };
    if (forse()) { c.bUsaFissa1 = true; c.iFissaNum1 = tra(1, 90); }
    if (forse()) { c.bUsaFissa2 = true; c.iFissaNum2 = tra(1, 90); }
    // Four parallel arrays, lined up by index, let one loop fill the three user groups.
    QList<qint64>* gruppi[] = {&c.GrpNums1, &c.GrpNums2, &c.GrpNums3};
    bool* gon[] = {&c.bGrpNum1, &c.bGrpNum2, &c.bGrpNum3};
    qint64* gmin[] = {&c.GrpNum1Min, &c.GrpNum2Min, &c.GrpNum3Min};
    qint64* gmax[] = {&c.GrpNum1Max, &c.GrpNum2Max, &c.GrpNum3Max};
    for (int i = 0; i < 3; ++i)
      if (forse()) {
        *gon[i] = true;
        // Groups hold 0 to 20 entries drawn from 0 to 92, so empty groups, repeated numbers and
        // the values 0, 91 and 92, which no column holds, all can occur. The bounds that follow
        // may be crossed or reach past what is possible, such as a minimum of -1 or a maximum of
        // 7.
        for (int x = tra(0, 20); x > 0; --x) gruppi[i]->append(tra(0, 92));
        *gmin[i] = tra(-1, 3);
        *gmax[i] = tra(0, 7);
      }
    // The two draws overlap between 100 and 400, so the minimum can exceed the maximum. Real sums
    // run from 21 to 525, which leaves columns on both sides of the bounds.
    if (forse()) { c.bUsaSomme = true; c.iSommaMin = tra(0, 400); c.iSommaMax = tra(100, 500); }
    if (forse()) {
      c.bUsaPariDispari = true;
      // Each split is an even chance, so now and then none is ticked and the rule rejects
      // everything.
      c.bUsaPariDisp06 = tra(0, 1); c.bUsaPariDisp15 = tra(0, 1); c.bUsaPariDisp24 = tra(0, 1);
      c.bUsaPariDisp33 = tra(0, 1); c.bUsaPariDisp42 = tra(0, 1); c.bUsaPariDisp51 = tra(0, 1);
      c.bUsaPariDisp60 = tra(0, 1);
    }
    // Even the largest minimum drawn, 16, can be met, for example by 1, 17, 33, 49, 65, 81.
    if (forse()) { c.bUsaDistMin = true; c.iDistanzaMin = tra(1, 16); }
    if (forse()) { c.bUsaDistMax = true; c.iDistanzaMax = tra(16, 84); }
    for (int i = 0; i < 11; ++i)
      if (forse()) {
        // The writes go through this object into the settings, which is why it can be const
        // itself. Indexes 0 to 10 stand for the eleven number ranges.
        const Condizioni::RifIntervallo r = c.Intervallo(i);
        r.on = true;
        r.min = tra(0, 3);
        r.max = tra(0, 6);
      }
    if (forse()) { c.bGemelli = true; c.iGemelliMin = tra(0, 2); c.iGemelliMax = tra(0, 3); }

    const FiltroCondizioni f(c);
    for (int col = 0; col < 200; ++col) {
      // Shuffling 1 to 90 and taking the first six gives different numbers without a check for
      // repeats.
      std::array<qint64, 90> tutti;
      for (int i = 0; i < 90; ++i) tutti[i] = i + 1;
      std::shuffle(tutti.begin(), tutti.end(), g);
      ColonnaCompatta s;
      for (int i = 0; i < 6; ++i) s[i] = static_cast<quint8>(tutti[i]);
      // Must come before both filters run: the gap rules subtract neighbours, so unsorted numbers
      // would give negative gaps.
      OrdinaSei(s);
      ClsColonna k;
      k.Num1 = s[0]; k.Num2 = s[1]; k.Num3 = s[2]; k.Num4 = s[3]; k.Num5 = s[4]; k.Num6 = s[5];
      // Stops the test at the first disagreement and prints which setting and column it was,
      // enough to find it again with the fixed seed.
      ASSERT_EQ(f.Passa(s), literal::Passa(c, k)) << "setting " << prova << " column " << col;
    }
  }
}

TEST(ConditionsFilter, FieldTextsReadAsTheirLeadingNumber) {
  struct V {
    const char* testo;
    double decimale;
    qint64 intero;
  };
  // Reading stops at the first character that cannot continue the number, so "1.2.3" gives 1.2,
  // and text with no leading number gives 0. The whole value drops the fraction towards zero: 12.9
  // becomes 12 and -3.5 becomes -3, not -4.
  const V casi[] = {
      {"12.9", 12.9, 12}, {"-3.5", -3.5, -3}, {"", 0, 0}, {"abc", 0, 0}, {".5", 0.5, 0},
      {"7abc", 7, 7},     {" 42", 42, 42},    {"+8", 8, 8}, {"1.2.3", 1.2, 1}, {"-", 0, 0}, {"90", 90, 90},
  };
  for (const V& v : casi) {
    EXPECT_DOUBLE_EQ(ValoreDecimale(QString::fromUtf8(v.testo)), v.decimale) << v.testo;
    EXPECT_EQ(ValoreIntero(QString::fromUtf8(v.testo)), v.intero) << v.testo;
  }
}

TEST(ConditionsFilter, FixedNumberIsOnOnlyWhenTickedOverAPositiveValue) {
  struct F {
    bool spuntata;
    const char* testo;
    bool usa;
    qint64 numero;
  };
  // The switch depends on the decimal value and the number on its whole part, so a ticked ".5" is
  // on with number 0. The number is read whether or not the box is ticked: an unticked "7" still
  // gives 7.
  const F casi[] = {
      {true, "7", true, 7}, {false, "7", false, 7}, {true, "0", false, 0},
      {true, "abc", false, 0}, {true, ".5", true, 0}, {true, "-3", false, -3}, {true, "12.9", true, 12},
  };
  for (const F& f : casi) {
    // Both outputs start at values the case does not expect, so a call that leaves one of them
    // unset fails here.
    bool usa = !f.usa;
    qint64 numero = -99;
    LeggiNumeroFisso(f.spuntata, QString::fromUtf8(f.testo), usa, numero);
    EXPECT_EQ(usa, f.usa) << f.testo;
    EXPECT_EQ(numero, f.numero) << f.testo;
  }
}

TEST(ConditionsFilter, EveryConditionBoxButTheSplitsMakesTheRunConditioned) {
  // The seed columns depend on this answer, and the reference reduction takes it
  // from here: each switch alone must count, the seven split ticks alone must not.
  using Campo = bool Condizioni::*;
  // Pointers to members let the loop below set one switch at a time. The list holds 21 switches,
  // one for each rule, and is kept by hand: a new condition has to be added here to be tested.
  const Campo contano[] = {
      &Condizioni::bUsaFissa1, &Condizioni::bUsaFissa2, &Condizioni::bUsaSomme, &Condizioni::bUsaPariDispari,
      &Condizioni::bUsaDistMin, &Condizioni::bUsaDistMax, &Condizioni::bGrp01_15, &Condizioni::bGrp16_30,
      &Condizioni::bGrp31_45, &Condizioni::bGrp46_60, &Condizioni::bGrp61_75, &Condizioni::bGrp76_90,
      &Condizioni::bGrp01_30, &Condizioni::bGrp31_60, &Condizioni::bGrp61_90, &Condizioni::bGrp01_45,
      &Condizioni::bGrp46_90, &Condizioni::bGemelli, &Condizioni::bGrpNum1, &Condizioni::bGrpNum2,
      &Condizioni::bGrpNum3,
  };
  // The baseline: default settings must not count as conditioned, or the checks in the loop would
  // prove nothing.
  EXPECT_FALSE(Condizioni{}.IsCondizionato());
  for (size_t i = 0; i < std::size(contano); ++i) {
    Condizioni c;
    c.*contano[i] = true;
    EXPECT_TRUE(c.IsCondizionato()) << "switch " << i;
    EXPECT_TRUE(c.ConRegole()) << "switch " << i;
  }
  // The split ticks without their main switch. The filter ignores them in that state, so the run
  // has no rules and keeps its seed columns.
  Condizioni split;
  split.bUsaPariDisp06 = split.bUsaPariDisp15 = split.bUsaPariDisp24 = split.bUsaPariDisp33 = true;
  split.bUsaPariDisp42 = split.bUsaPariDisp51 = split.bUsaPariDisp60 = true;
  EXPECT_FALSE(split.IsCondizionato());
  EXPECT_FALSE(split.ConRegole());
}
