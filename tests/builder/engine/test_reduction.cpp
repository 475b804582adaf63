// The reduction: the indexed greedy against the literal scan, the cover
// property, guarantee 6, and the seed columns.

#include "ColonneSeme.h"
#include "CoverIndex.h"
#include "LiteralEngine.h"
#include "MotoreSistema.h"

#include <gtest/gtest.h>

#include <random>

using namespace engine;

namespace {

// The same n and seed give the same list, which lets a caller repeat the draw and learn the
// numbers a run will use. Slot 0 holds the usual filler.
QList<qint64> Numeri(int n, quint64 seme) {
  // n different numbers of 1..90, drawn from the seed.
  std::mt19937_64 g(seme);
  std::vector<qint64> tutti(90);
  for (int i = 0; i < 90; ++i) tutti[i] = i + 1;
  std::shuffle(tutti.begin(), tutti.end(), g);
  // Just the first n entries are sorted, since the rest of the shuffle is not used.
  std::sort(tutti.begin(), tutti.begin() + n);
  QList<qint64> l{0};
  for (int i = 0; i < n; ++i) l.append(tutti[i]);
  return l;
}

std::vector<ClsColonna> Cls(const ColonneCompatte& s) {
  std::vector<ClsColonna> v;
  for (qint64 i = 0; i < s.Count(); ++i) v.push_back(s.ToClsColonna(i));
  return v;
}

// Compares IDs and numbers place by place, so the same columns in another order fail. The sizes
// are checked first because the loop indexes both lists. A failed ASSERT leaves this helper but
// not the test that called it.
void ExpectSameColumns(const std::vector<ClsColonna>& a, const std::vector<ClsColonna>& b, const std::string& ctx) {
  ASSERT_EQ(a.size(), b.size()) << ctx;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].ID, b[i].ID) << ctx << " at " << i;
    ASSERT_EQ(literal::Numeri(a[i]), literal::Numeri(b[i])) << ctx << " at " << i;
  }
}

// Each equal pair adds 1. Numbers within a column differ, so the total is the count of shared
// numbers, 0 to 6.
int Comuni(const ClsColonna& a, const ClsColonna& b) {
  int k = 0;
  for (qint64 x : literal::Numeri(a))
    for (qint64 y : literal::Numeri(b)) k += x == y;
  return k;
}

// Runs the engine and the literal stages on the same shuffle and compares the
// conditioned and the reduced systems column by column.
void Confronta(int n, qint64 g, quint64 seme, const Condizioni& c) {
  const std::string ctx = "N=" + std::to_string(n) + " g=" + std::to_string(g) + " seed=" + std::to_string(seme);
  MotoreSistema m;
  m.ImpostaRandom(std::make_shared<RandomSeminato>(seme));
  Richiesta r;
  r.numeriSelezionati = Numeri(n, seme);
  r.iGaranzia = g;
  r.condizioni = c;
  const EsitoElaborazione e = m.Elabora(r);

  // The literal stages start from the shuffle the engine drew, so the engine has to run first.
  // From there on, each literal stage feeds on the literal result before it and not on the
  // engine's.
  const auto integrali = literal::Integrali(literal::Matrice(n), m.NumeriMescolati());
  const auto condizionate = literal::Condizionate(integrali, c);
  const auto ridotte = literal::Ridotte(condizionate, g, c.IsCondizionato(), m.NumeriMescolati());

  std::vector<ClsColonna> cond;
  // The engine passes its own ID along with each conditioned column, and the comparison below
  // checks that ID too.
  m.PerOgniCondizionata([&cond](qint64 id, const ColonnaCompatta& s) {
    cond.push_back(literal::Colonna(id, {s[0], s[1], s[2], s[3], s[4], s[5]}));
  });
  ExpectSameColumns(cond, condizionate, ctx + " conditioned");
  ExpectSameColumns(Cls(m.Ridotte()), ridotte, ctx + " reduced");
  EXPECT_EQ(e.stato, ridotte.empty() ? StatoEsito::Vuoto : StatoEsito::Completato) << ctx;
  // The progress counter must end at the number of candidates examined, kept or not, while the row
  // counter on the next line counts the kept columns with the seeds included.
  EXPECT_EQ(m.iCurrRid.load(), static_cast<qint64>(condizionate.size())) << ctx;
  EXPECT_EQ(m.iTotRowRidotti.load(), static_cast<qint64>(ridotte.size())) << ctx;
}

}  // namespace

TEST(Reduction, MatchesTheLiteralScanWithoutConditions) {
  // The seed goes up with each run, so each one gets its own numbers and shuffle. Sizes stay small
  // because the literal scan is quadratic: 16 numbers already make 8,008 columns and 22 make
  // 74,613.
  quint64 seme = 1;
  for (int n = 6; n <= 16; ++n)
    for (qint64 g = 0; g <= 4; ++g)
      for (int volta = 0; volta < 3; ++volta) Confronta(n, g, seme++, Condizioni{});
  // Past 18 numbers the G3 cross columns and the tail columns take part.
  for (int n : {17, 18, 21, 22})
    for (qint64 g : {3, 4}) Confronta(n, g, seme++, Condizioni{});
}

TEST(Reduction, MatchesTheLiteralScanWithConditions) {
  quint64 seme = 1000;
  for (int n : {8, 12, 15, 18}) {
    for (qint64 g = 0; g <= 4; ++g) {
      Condizioni somma;
      somma.bUsaSomme = true;
      somma.iSommaMin = 150;
      somma.iSommaMax = 320;
      Confronta(n, g, seme++, somma);

      Condizioni mista;
      mista.bUsaPariDispari = true;
      mista.bUsaPariDisp24 = mista.bUsaPariDisp33 = mista.bUsaPariDisp42 = true;
      mista.bUsaDistMax = true;
      mista.iDistanzaMax = 40;
      Confronta(n, g, seme++, mista);

      // A user group alone now counts as a condition: no seed columns.
      Condizioni gruppo;
      gruppo.bGrpNum1 = true;
      // Draws the same list that Confronta will draw from this seed, so the group holds numbers
      // that are really in play. That is why the seed is raised after the call and not inside it.
      const QList<qint64> scelti = Numeri(n, seme);
      // Starts at index 1 to skip the filler, taking the four smallest chosen numbers.
      gruppo.GrpNums1 = scelti.mid(1, 4);
      gruppo.GrpNum1Min = 1;
      gruppo.GrpNum1Max = 2;
      Confronta(n, g, seme, gruppo);
      ++seme;
    }
  }
}

TEST(Reduction, EveryConditionedColumnIsCoveredAndKeptColumnsAreApart) {
  for (qint64 g = 1; g <= 4; ++g) {
    const int k = 6 - static_cast<int>(g);
    MotoreSistema m;
    m.ImpostaRandom(std::make_shared<RandomSeminato>(77 + g));
    Richiesta r;
    r.numeriSelezionati = Numeri(20, 5 + g);
    r.iGaranzia = g;
    ASSERT_TRUE(m.Elabora(r).Completato());
    // Seed columns are placed without a cover test, so the first check starts after them. With 15
    // numbers and guarantee 3, the tail shares positions 10-12 with the second block, three
    // numbers where k is 3.
    const auto rid = Cls(m.Ridotte());
    // Kept candidates share fewer than k numbers with every column before them.
    for (size_t i = static_cast<size_t>(m.NumColonneSeme()); i < rid.size(); ++i)
      for (size_t j = 0; j < i; ++j) ASSERT_LT(Comuni(rid[i], rid[j]), k) << g << " " << i << " " << j;
    // Every integral column shares at least k numbers with some reduced column.
    for (qint64 i = 0; i < m.NumColonneIntegrali(); i += 7) {
      // Each seventh column is enough of a sample: 20 numbers make 38,760 columns, so over 5,500
      // are checked for each guarantee.
      const ClsColonna c = m.ColonnaIntegrale(i);
      bool coperta = false;
      for (const ClsColonna& r2 : rid) coperta = coperta || Comuni(c, r2) >= k;
      ASSERT_TRUE(coperta) << "g=" << g << " column " << i;
    }
  }
}

TEST(Reduction, CoverIndexAnswersLikeCountingSharedPositions) {
  std::mt19937_64 gen(3);
  // These are the values of k for guarantees 4 down to 1.
  for (int k = 2; k <= 5; ++k) {
    for (int n : {6, 11, 40, 90}) {
      CoverIndex idx(k, n);
      // Mirrors what the index holds, so the two must be added to together.
      std::vector<Posizioni> tenute;
      for (int prova = 0; prova < 300; ++prova) {
        std::vector<int> v(n);
        for (int i = 0; i < n; ++i) v[i] = i + 1;
        std::shuffle(v.begin(), v.end(), gen);
        Posizioni p;
        for (int i = 0; i < 6; ++i) p[i] = static_cast<quint8>(v[i]);
        std::sort(p.begin(), p.end());
        bool attesa = false;
        for (const Posizioni& t : tenute) {
          int c = 0;
          for (quint8 a : p)
            for (quint8 b : t) c += a == b;
          attesa = attesa || c >= k;
        }
        ASSERT_EQ(idx.Coperta(p), attesa) << k << " " << n;
        // Adds uncovered columns alone, as the reduction does, and just on every third try, so the
        // index fills slowly and can meet both answers. With n = 6 the first try is added and
        // covers the rest.
        if (!attesa && prova % 3 == 0) {
          idx.Aggiungi(p);
          tenute.push_back(p);
        }
      }
    }
  }
}

TEST(SeedColumns, CountsFollowTheTableByGuaranteeAndN) {
  // A span of N with both ends included, then the seed counts for guarantees 1 and 2 together, for
  // 3, and for 4.
  struct Riga {
    int da, a, g54, g3, g2;
  };
  // With 54 numbers there are 9 blocks; guarantee 3 adds the 9 cross columns for 18, and guarantee
  // 4 adds two groups of 18 for 45. From 23 to 24 numbers guarantee 3 stays at 13, because a
  // fourth block takes the place of the tail.
  const Riga tabella[] = {
      {6, 11, 1, 1, 1},    {12, 14, 2, 2, 2},   {15, 17, 2, 3, 2},   {18, 20, 3, 12, 3},  {21, 23, 3, 13, 3},
      {24, 26, 4, 13, 4},  {27, 29, 4, 14, 4},  {30, 35, 5, 14, 5},  {36, 41, 6, 15, 24}, {42, 47, 7, 16, 25},
      {48, 53, 8, 17, 26}, {54, 59, 9, 18, 45}, {60, 65, 10, 19, 46}, {66, 71, 11, 20, 47}, {72, 90, 12, 21, 66},
  };
  for (const Riga& r : tabella) {
    for (int n = r.da; n <= r.a; ++n) {
      EXPECT_EQ(ColonneSeme(1, n).size(), static_cast<size_t>(r.g54)) << n;
      EXPECT_EQ(ColonneSeme(2, n).size(), static_cast<size_t>(r.g54)) << n;
      EXPECT_EQ(ColonneSeme(3, n).size(), static_cast<size_t>(r.g3)) << n;
      EXPECT_EQ(ColonneSeme(4, n).size(), static_cast<size_t>(r.g2)) << n;
      EXPECT_TRUE(ColonneSeme(0, n).empty());
      // The positions as tabulated, in their order, all within 1..N.
      for (qint64 g = 1; g <= 4; ++g) {
        const auto semi = ColonneSeme(g, n);
        const auto attesi = literal::SemiPosizioni(g, n);
        ASSERT_EQ(semi.size(), attesi.size());
        for (size_t i = 0; i < semi.size(); ++i)
          for (int j = 0; j < 6; ++j) {
            ASSERT_EQ(semi[i][j], attesi[i][j]) << "g=" << g << " N=" << n << " column " << i;
            ASSERT_LE(semi[i][j], n);
          }
      }
    }
  }
  // Five numbers cannot fill one block, and 5 lies outside the guarantees that have seeds.
  EXPECT_TRUE(ColonneSeme(1, 5).empty());
  EXPECT_TRUE(ColonneSeme(5, 30).empty());
}

TEST(SeedColumns, OpenTheReducedSystemOfARunWithoutConditions) {
  // G3 with 15 numbers: blocks 1, 2 and the tail of positions 10-15.
  MotoreSistema m;
  m.ImpostaRandom(std::make_shared<RandomSeminato>(11));
  Richiesta r;
  r.numeriSelezionati = Numeri(15, 2);
  r.iGaranzia = 3;
  ASSERT_TRUE(m.Elabora(r).Completato());
  ASSERT_EQ(m.NumColonneSeme(), 3);
  const QList<qint64>& mesc = m.NumeriMescolati();
  // Turns positions into the numbers the shuffle put there, then sorts them, because the stored
  // columns are ascending and the array comparison depends on order.
  auto numeri = [&mesc](std::initializer_list<int> pos) {
    literal::Col c{};
    int i = 0;
    for (int p : pos) c[i++] = mesc[p];
    std::sort(c.begin(), c.end());
    return c;
  };
  EXPECT_EQ(literal::Numeri(m.ColonnaRidotta(0)), numeri({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(literal::Numeri(m.ColonnaRidotta(1)), numeri({7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(literal::Numeri(m.ColonnaRidotta(2)), numeri({10, 11, 12, 13, 14, 15}));
  // Columns are read by an index from 0, while their IDs start at 1.
  EXPECT_EQ(m.ColonnaRidotta(0).ID, 1);

  // G2 with 36 numbers: 24 seed columns; G5 with 90 numbers: 12.
  MotoreSistema m2;
  Richiesta r2;
  r2.numeriSelezionati = Numeri(36, 3);
  r2.iGaranzia = 4;
  ASSERT_TRUE(m2.Elabora(r2).Completato());
  // Six blocks and one group of 18.
  EXPECT_EQ(m2.NumColonneSeme(), 24);

  // The integral guarantee never gets seeds.
  MotoreSistema m3;
  Richiesta r3;
  r3.numeriSelezionati = Numeri(20, 4);
  r3.iGaranzia = 0;
  ASSERT_TRUE(m3.Elabora(r3).Completato());
  EXPECT_EQ(m3.NumColonneSeme(), 0);
  // Six out of 20: with guarantee 0 every column of the integral system is kept.
  EXPECT_EQ(m3.Ridotte().Count(), 38760);
}
