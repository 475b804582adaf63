// The stages' shapes: matrix order and IDs, the integral system, the shuffle,
// the reuse of earlier stages, the compact columns and their conversion.

#include "LiteralEngine.h"
#include "Log.h"
#include "MotoreSistema.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace engine;

namespace {

QList<qint64> Scelti(std::initializer_list<qint64> v) { return QList<qint64>{0} + QList<qint64>(v); }
QList<qint64> Primi(int n, int passo = 1) {
  QList<qint64> l{0};
  for (int i = 0; i < n; ++i) l.append(1 + i * passo);
  return l;
}

Richiesta Req(QList<qint64> numeri, qint64 g = 0) {
  Richiesta r;
  r.numeriSelezionati = std::move(numeri);
  r.iGaranzia = g;
  return r;
}

std::vector<qint64> Pos(const ClsColonna& c) { return {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6}; }

}  // namespace

TEST(EngineStages, MatrixCountsAndIdsFollowTheLexicographicOrder) {
  struct Caso {
    int n;
    qint64 conteggio;
    qint64 indice;
    std::vector<qint64> colonna;
  };
  const Caso casi[] = {
      {6, 1, 0, {1, 2, 3, 4, 5, 6}},
      {7, 7, 1, {1, 2, 3, 4, 5, 7}},
      {7, 7, 6, {2, 3, 4, 5, 6, 7}},
      {10, 210, 209, {5, 6, 7, 8, 9, 10}},
  };
  for (const Caso& c : casi) {
    MotoreSistema m;
    m.ImpostaRandom(std::make_shared<RandomSeminato>(1));
    ASSERT_TRUE(m.Avvia(Req(Primi(c.n, 3))));
    ASSERT_TRUE(m.EseguiMatrice());
    EXPECT_TRUE(m.bFineElabMatrice.load());
    EXPECT_EQ(m.NumColonneMatrice(), c.conteggio) << c.n;
    const ClsColonna col = m.ColonnaMatrice(c.indice);
    EXPECT_EQ(col.ID, c.indice);
    EXPECT_EQ(Pos(col), c.colonna) << c.n << " " << c.indice;
  }
  // Every column of the matrix, against the six nested loops.
  MotoreSistema m;
  ASSERT_TRUE(m.Avvia(Req(Primi(12))));
  m.EseguiMatrice();
  const auto attesa = literal::Matrice(12);
  ASSERT_EQ(m.NumColonneMatrice(), static_cast<qint64>(attesa.size()));
  for (size_t i = 0; i < attesa.size(); ++i) {
    const ClsColonna c = m.ColonnaMatrice(static_cast<qint64>(i));
    ASSERT_EQ(c.ID, attesa[i].ID);
    ASSERT_EQ(Pos(c), Pos(attesa[i]));
  }
}

TEST(EngineStages, IntegralHoldsEveryCombinationOnceAscendingInMatrixOrder) {
  const QList<qint64> scelti = Scelti({3, 17, 22, 41, 56, 60, 71, 88, 90, 9, 33});
  MotoreSistema m;
  m.ImpostaRandom(std::make_shared<RandomSeminato>(42));
  ASSERT_TRUE(m.Avvia(Req(scelti)));
  ASSERT_TRUE(m.EseguiMatrice());
  ASSERT_TRUE(m.EseguiIntegrali());
  EXPECT_TRUE(m.bFineElabIntegrali.load());

  // The shuffle: placeholder at 0, then a permutation of the chosen numbers.
  const QList<qint64> mesc = m.NumeriMescolati();
  ASSERT_EQ(mesc.size(), scelti.size());
  EXPECT_EQ(mesc[0], 0);
  QList<qint64> a = mesc.mid(1), b = scelti.mid(1);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);

  const auto attesa = literal::Integrali(literal::Matrice(11), mesc);
  ASSERT_EQ(m.NumColonneIntegrali(), 462);
  ASSERT_EQ(m.iCurrIntegr.load(), 462);
  std::set<std::vector<qint64>> viste;
  for (qint64 i = 0; i < 462; ++i) {
    const ClsColonna c = m.ColonnaIntegrale(i);
    EXPECT_EQ(c.ID, i + 1);
    const auto v = Pos(c);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()) && std::adjacent_find(v.begin(), v.end()) == v.end());
    EXPECT_TRUE(viste.insert(v).second) << "column repeated";
    EXPECT_EQ(v, Pos(attesa[static_cast<size_t>(i)]));
  }
}

TEST(EngineStages, NoConditionLeavesTheIntegralUnchanged) {
  for (qint64 g : {0, 1}) {
    MotoreSistema m;
    m.ImpostaRandom(std::make_shared<RandomSeminato>(5));
    const EsitoElaborazione e = m.Elabora(Req(Primi(9, 7), g));
    ASSERT_TRUE(e.Completato());
    EXPECT_FALSE(m.bIsCondizionato());
    ASSERT_EQ(m.NumColonneCondizionate(), 84);
    EXPECT_EQ(m.iCurrCond.load(), 84);
    qint64 attesoId = 0;
    m.PerOgniCondizionata([&](qint64 id, const ColonnaCompatta& s) {
      ++attesoId;
      EXPECT_EQ(id, attesoId);
      const ClsColonna c = m.ColonnaIntegrale(id - 1);
      EXPECT_EQ(Pos(c), (std::vector<qint64>{s[0], s[1], s[2], s[3], s[4], s[5]}));
    });
    EXPECT_EQ(attesoId, 84);
    if (g == 0) {
      // Guarantee 6: the reduced system is the conditioned one, same order, no seeds.
      ASSERT_EQ(m.Ridotte().Count(), 84);
      EXPECT_EQ(m.NumColonneSeme(), 0);
      for (qint64 i = 0; i < 84; ++i) EXPECT_EQ(Pos(m.ColonnaRidotta(i)), Pos(m.ColonnaIntegrale(i)));
      EXPECT_EQ(m.ColonnaRidotta(83).ID, 84);
    }
  }
}

TEST(EngineStages, ShuffleIsSeededLoggedAndReusedWhenNothingChanged) {
  Log::Capture log;
  MotoreSistema m;
  m.ImpostaRandom(std::make_shared<RandomSeminato>(7));
  Richiesta r = Req(Primi(20), 2);
  r.condizioni.bUsaSomme = true;
  r.condizioni.iSommaMin = 60;
  r.condizioni.iSommaMax = 150;
  ASSERT_TRUE(m.Elabora(r).Completato());
  const QList<qint64> primoOrdine = m.NumeriMescolati();
  const ColonneCompatte primaRidotta = m.Ridotte();
  const qint64 cond = m.NumColonneCondizionate();
  EXPECT_TRUE(log.Contains("thrMatrice") && log.Contains("thrIntegrali") && log.Contains("thrCondizionate") &&
              log.Contains("thrRidotte"));
  int passate = 0;
  for (const QString& l : log.Lines())
    if (l.startsWith("iRndNumber: ")) {
      ++passate;
      const int k = l.mid(12).toInt();
      EXPECT_GE(k, 1);
      EXPECT_LE(k, 99);
    }
  EXPECT_EQ(passate, 1);

  // Same numbers and conditions, flag off: only the reduction runs again, on the
  // same shuffle; a different guarantee gives a different system.
  log.Clear();
  r.bSistemaDaRiElaborare = false;
  r.iGaranzia = 3;
  ASSERT_TRUE(m.Elabora(r).Completato());
  EXPECT_FALSE(log.AnyStartsWith("iRndNumber: "));
  EXPECT_EQ(m.NumeriMescolati(), primoOrdine);
  EXPECT_EQ(m.NumColonneCondizionate(), cond);
  r.iGaranzia = 2;
  ASSERT_TRUE(m.Elabora(r).Completato());
  EXPECT_EQ(m.Ridotte(), primaRidotta);

  // With the flag off but the conditions changed, reusing would give a stale
  // system: the engine rebuilds.
  r.condizioni.iSommaMax = 80;
  log.Clear();
  ASSERT_TRUE(m.Elabora(r).Completato());
  EXPECT_TRUE(log.AnyStartsWith("iRndNumber: "));
  EXPECT_LT(m.NumColonneCondizionate(), cond);

  // The same seed gives the same run; a given shuffle reproduces it.
  MotoreSistema a, b;
  a.ImpostaRandom(std::make_shared<RandomSeminato>(99));
  ASSERT_TRUE(a.Elabora(Req(Primi(16), 1)).Completato());
  Richiesta rb = Req(Primi(16), 1);
  rb.numeriMescolati = a.NumeriMescolati();
  ASSERT_TRUE(b.Elabora(rb).Completato());
  EXPECT_EQ(a.Ridotte(), b.Ridotte());
}

TEST(EngineStages, ShuffleMovesThePlaceholderBackAndVariesTheOrder) {
  std::set<QList<qint64>> ordini;
  for (quint64 seme = 0; seme < 30; ++seme) {
    RandomSeminato rnd(seme);
    QList<qint64> l = Scelti({5, 10, 15, 20, 25, 30, 35});
    const qint64 k = MescolaNumeriSelezionati(l, rnd);
    EXPECT_GE(k, 1);
    EXPECT_LE(k, 99);
    EXPECT_EQ(l[0], 0);
    QList<qint64> s = l.mid(1);
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, (QList<qint64>{5, 10, 15, 20, 25, 30, 35}));
    ordini.insert(l);
  }
  EXPECT_GT(ordini.size(), 20u);
}

// A random source that plays back given draws and records every range asked.
class Copione final : public RandomSource {
 public:
  explicit Copione(std::vector<qint64> valori) : valori_(std::move(valori)) {}
  qint64 Intero(qint64 min, qint64 max) override {
    chiamate.emplace_back(min, max);
    const qint64 v = prossimo_ < valori_.size() ? valori_[prossimo_++] : max;
    EXPECT_TRUE(min <= v && v <= max) << v << " outside " << min << ".." << max;
    return v;
  }
  std::vector<std::pair<qint64, qint64>> chiamate;

 private:
  std::vector<qint64> valori_;
  size_t prossimo_ = 0;
};

TEST(EngineStages, ShufflePassesSwapTheWholeListAndPutTheDisplacedNumberWhereThePlaceholderWas) {
  // The passes are drawn from 1..99; each pass draws, for i from the last index
  // down to 1, a partner from 0..i (the placeholder's slot included); then the
  // number found at element 0 takes the place of the placeholder.
  struct Caso {
    const char* nome;
    std::vector<qint64> estrazioni;  // passes, then the partners of each pass
    QList<qint64> atteso;
  };
  std::vector<qint64> massimo{99};  // 99 passes that leave the list alone
  for (int k = 0; k < 99; ++k) massimo.insert(massimo.end(), {3, 2, 1});
  const Caso casi[] = {
      // {0,5,10,15} -> {5,15,10,0} -> {10,0,5,15}; 10 goes to index 1.
      {"two passes", {2, 0, 2, 0, 1, 0, 1}, {0, 10, 5, 15}},
      // {0,5,10,15} -> {10,5,0,15}; 10 goes back to index 2, where 0 was.
      {"placeholder further on", {1, 3, 0, 1}, {0, 5, 10, 15}},
      {"ninety-nine passes", massimo, {0, 5, 10, 15}},
  };
  for (const Caso& c : casi) {
    Log::Capture log;
    Copione rnd(c.estrazioni);
    QList<qint64> l{0, 5, 10, 15};
    const qint64 passate = MescolaNumeriSelezionati(l, rnd);
    EXPECT_EQ(passate, c.estrazioni[0]) << c.nome;
    EXPECT_EQ(l, c.atteso) << c.nome;
    EXPECT_TRUE(log.Contains(QStringLiteral("iRndNumber: %1").arg(passate))) << c.nome;
    std::vector<std::pair<qint64, qint64>> attese{{1, 99}};
    for (qint64 k = 0; k < passate; ++k) attese.insert(attese.end(), {{0, 3}, {0, 2}, {0, 1}});
    EXPECT_EQ(rnd.chiamate, attese) << c.nome;
  }
}

TEST(EngineStages, CompactColumnsConvertToAndFromClsColonna) {
  static_assert(sizeof(ColonnaCompatta) == 6);
  // The sorting network orders every arrangement (0-1 principle: all 64 bit patterns).
  for (int m = 0; m < 64; ++m) {
    ColonnaCompatta s{};
    for (int i = 0; i < 6; ++i) s[i] = (m >> i) & 1;
    OrdinaSei(s);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end())) << m;
  }
  ColonneCompatte st;
  st.AppendUnsorted({9, 4, 7, 1, 30, 12});
  st.AppendUnsorted({9, 4, 7, 1, 30, 12});
  ASSERT_EQ(st.Count(), 2);
  const ClsColonna c = st.ToClsColonna(1);
  EXPECT_EQ(c.ID, 2);
  EXPECT_EQ(Pos(c), (std::vector<qint64>{1, 4, 7, 9, 12, 30}));

  ClsColonna buona;
  buona.Num1 = 90; buona.Num2 = 1; buona.Num3 = 45; buona.Num4 = 2; buona.Num5 = 3; buona.Num6 = 4;
  ClsColonna doppia = buona;
  doppia.Num2 = 90;
  ClsColonna fuori = buona;
  fuori.Num3 = 91;
  qint64 scartate = -1;
  const ColonneCompatte back = ColonneCompatte::FromClsColonne({buona, doppia, fuori, buona}, &scartate);
  EXPECT_EQ(scartate, 2);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(Pos(back.ToClsColonna(0)), (std::vector<qint64>{1, 2, 3, 4, 45, 90}));

  MotoreSistema m;
  EXPECT_EQ(m.CaricaRidotte({buona, fuori}), 1);
  EXPECT_EQ(m.Ridotte().Count(), 1);
}

// A saved system loaded back keeps its stored column numbers, gaps and all;
// columns left out leave their number out; numbering 1, 2, 3 needs nothing kept.
TEST(EngineStages, LoadedColumnsKeepTheirStoredNumbers) {
  auto col = [](qint64 id, qint64 a) {
    ClsColonna c;
    c.ID = id;
    c.Num1 = a, c.Num2 = a + 1, c.Num3 = a + 2, c.Num4 = a + 3, c.Num5 = a + 4, c.Num6 = a + 5;
    return c;
  };
  ClsColonna rotta = col(25, 1);
  rotta.Num6 = 91;
  const struct {
    const char* cosa;
    QList<ClsColonna> dentro;
    std::vector<qint64> numeri;
  } casi[] = {
      {"tens", {col(10, 1), col(20, 7), col(30, 13)}, {10, 20, 30}},
      {"a gap", {col(1, 1), col(2, 7), col(5, 13)}, {1, 2, 5}},
      {"one left out", {col(10, 1), rotta, col(30, 13)}, {10, 30}},
      {"places", {col(1, 1), col(2, 7), col(3, 13)}, {1, 2, 3}},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cosa);
    MotoreSistema m;
    m.CaricaRidotte(c.dentro);
    std::vector<qint64> letti;
    for (const ClsColonna& k : m.RidotteComeClsColonne()) letti.push_back(k.ID);
    EXPECT_EQ(letti, c.numeri);
    for (qint64 i = 0; i < m.Ridotte().Count(); ++i) EXPECT_EQ(m.Ridotte().Id(i), c.numeri[static_cast<size_t>(i)]);
  }
  // Numbers count in the comparison of two stores with the same columns.
  MotoreSistema a, b;
  a.CaricaRidotte({col(1, 1), col(2, 7)});
  b.CaricaRidotte({col(1, 1), col(3, 7)});
  EXPECT_FALSE(a.Ridotte() == b.Ridotte());
  // A column appended after loaded ones is numbered on from the last.
  ColonneCompatte s = b.Ridotte();
  s.AppendUnsorted({40, 41, 42, 43, 44, 45});
  EXPECT_EQ(s.Id(2), 4);
}
