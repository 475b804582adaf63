// The simulator's model driven by hand: the frames and announcements of both
// replays at chosen ticks, their end and pause rules, the scoring of a
// system's columns against a draw (checked against an independent count),
// the row texts of the saved systems and the latest stored draw.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <set>

#include "ArchiveDetailFixture.h"
#include "ColumnSupport.h"
#include "Simulazione.h"

using simulazione::DatiEstrazione;
using simulazione::Replay;
using simulazione::Vincite;

namespace {

DatiEstrazione Draw(std::array<qint64, 6> n, qint64 j, qint64 ss) {
  DatiEstrazione e;
  e.Num = n;
  e.NumJ = j;
  e.NumSS = ss;
  return e;
}

using testsupport::Col;

// Rolling numbers are always 77 here, so a rolling slot is told by its text.
qint64 Fixed77(qint64, qint64) { return 77; }

// Runs a started replay to its end; returns every announcement with its tick.
std::map<qint64, QStringList> RunToEnd(Replay& r, qint64* endTick) {
  std::map<qint64, QStringList> said;
  for (int guard = 0; guard < 10000; ++guard) {
    Replay::Passo p = r.Tick();
    if (!p.DaDire.isEmpty()) said[r.iSimula()] = p.DaDire;
    if (p.Finito) {
      *endTick = r.iSimula();
      return said;
    }
  }
  *endTick = -1;
  return said;
}

TEST(ReplayModel, DrawReplaySettlesOneBallEveryFiftyTicksAndAnnouncesEachOnce) {
  Replay r(Replay::Estrazione);
  r.Avvia(simulazione::ValoriEstrazione(Draw({3, 18, 27, 44, 61, 90}, 7, 52)));

  // Before the first threshold every ball rolls and nothing is said.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(r.Tick().DaDire.isEmpty());
  auto f = r.Fotogramma(&Fixed77);
  ASSERT_EQ(f.size(), 8u);
  for (const auto& c : f) {
    EXPECT_FALSE(c.Ferma);
    EXPECT_EQ(c.Testo, "77");
  }
  EXPECT_EQ(f[0].Etichetta, "N.1");
  EXPECT_EQ(f[6].Etichetta, "Jolly");
  EXPECT_EQ(f[7].Etichetta, "S.Star");

  // Tick 51: the first ball settles and is announced; the next tick says nothing.
  EXPECT_EQ(r.Tick().DaDire, QStringList{"Primo estratto: 3"});
  f = r.Fotogramma(&Fixed77);
  EXPECT_TRUE(f[0].Ferma);
  EXPECT_EQ(f[0].Testo, "3");
  EXPECT_FALSE(f[1].Ferma);
  EXPECT_TRUE(r.Tick().DaDire.isEmpty());

  qint64 end = 0;
  const auto said = RunToEnd(r, &end);
  const std::map<qint64, QStringList> expected{
      {101, {"Secondo estratto: 18"}}, {151, {"Terzo estratto: 27"}}, {201, {"Quarto estratto: 44"}},
      {251, {"Quinto estratto: 61"}},  {301, {"Sesto estratto: 90"}}, {351, {"Numero Jolly: 7"}},
      {401, {"Super Star: 52"}},
  };
  EXPECT_EQ(said, expected);
  EXPECT_EQ(end, 450);
  EXPECT_TRUE(r.Finito());
  EXPECT_FALSE(r.InCorso());

  // After the end the frame shows the eight real numbers, in slot order.
  QStringList texts;
  for (const auto& c : r.Fotogramma(&Fixed77)) texts << c.Testo;
  EXPECT_EQ(texts, (QStringList{"3", "18", "27", "44", "61", "90", "7", "52"}));
}

TEST(ReplayModel, SystemReplayRevealsTheCountsInOrderAndEndsAtFourHundred) {
  Replay r(Replay::VerificaSistema);
  Vincite v;
  v.PuntiTotali = 5;
  v.Punti2 = 120;
  v.Punti3 = 14;
  v.Punti4 = 3;
  v.Punti5 = 1;
  v.Punti5p = 0;
  v.Punti6 = 0;
  r.Avvia(simulazione::ValoriVincite(v));

  for (int i = 0; i < 50; ++i) r.Tick();
  for (const auto& c : r.Fotogramma(&Fixed77)) EXPECT_EQ(c.Testo, "77");

  qint64 end = 0;
  const auto said = RunToEnd(r, &end);
  const std::map<qint64, QStringList> expected{
      {51, {"Numeri vincenti: 5"}},          {101, {"Punteggio 2, vincite: 120"}}, {151, {"Punteggio 3, vincite: 14"}},
      {201, {"Punteggio 4, vincite: 3"}},    {251, {"Punteggio 5, vincite: 1"}},   {301, {"Punteggio 5+1, vincite: 0"}},
      {351, {"Punteggio 6, vincite: 0"}},
  };
  EXPECT_EQ(said, expected);
  EXPECT_EQ(end, 400);
  QStringList texts;
  for (const auto& c : r.Fotogramma(&Fixed77)) {
    EXPECT_TRUE(c.Ferma);
    texts << c.Testo;
  }
  EXPECT_EQ(texts, (QStringList{"5", "120", "14", "3", "1", "0", "0"}));
}

TEST(ReplayModel, SystemPhasesFollowTheSecondsPerPhase) {
  Replay r(Replay::VerificaSistema, 2);
  r.Avvia({1, 2, 3, 4, 5, 6, 7});
  qint64 end = 0;
  const auto said = RunToEnd(r, &end);
  std::vector<qint64> ticks;
  for (const auto& [tick, texts] : said) ticks.push_back(tick);
  EXPECT_EQ(ticks, (std::vector<qint64>{21, 41, 61, 81, 101, 121, 141}));
  EXPECT_EQ(end, 160);
}

TEST(ReplayModel, RollingNumbersStayInTheirRanges) {
  Replay draw(Replay::Estrazione), system(Replay::VerificaSistema);
  std::vector<std::pair<qint64, qint64>> asked;
  auto record = [&](qint64 lo, qint64 hi) {
    asked.emplace_back(lo, hi);
    return hi;
  };
  draw.Fotogramma(record);
  system.Fotogramma(record);
  ASSERT_EQ(asked.size(), 15u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(asked[i], (std::pair<qint64, qint64>{1, 90}));
  for (size_t i = 8; i < 15; ++i) EXPECT_EQ(asked[i], (std::pair<qint64, qint64>{1, 99999}));
  // The program's generator gives whole numbers inside the range.
  for (int i = 0; i < 200; ++i)
    for (const auto& c : draw.Fotogramma()) {
      const int n = c.Testo.toInt();
      EXPECT_TRUE(n >= 1 && n <= 90) << n;
    }
}

// Pause and resume: only a replay that was started and has not ended moves.
TEST(ReplayModel, PauseActsOnlyBetweenStartAndEnd) {
  struct Case {
    const char* name;
    Replay::Tipo tipo;
  };
  for (const Case& c : {Case{"draw", Replay::Estrazione}, Case{"system", Replay::VerificaSistema}}) {
    SCOPED_TRACE(c.name);
    Replay r(c.tipo);
    // Before the start: the pause changes nothing and ticks do not move.
    EXPECT_FALSE(r.PausaRiprendi());
    EXPECT_FALSE(r.InCorso());
    r.Tick();
    EXPECT_EQ(r.iSimula(), 0);

    r.Avvia(std::vector<qint64>(8, 1));
    for (int i = 0; i < 60; ++i) r.Tick();
    EXPECT_TRUE(r.PausaRiprendi());  // paused
    EXPECT_FALSE(r.InCorso());
    EXPECT_TRUE(r.Tick().DaDire.isEmpty());
    EXPECT_EQ(r.iSimula(), 60);
    EXPECT_TRUE(r.PausaRiprendi());  // resumed where it stopped
    EXPECT_TRUE(r.InCorso());
    r.Tick();
    EXPECT_EQ(r.iSimula(), 61);

    qint64 end = 0;
    RunToEnd(r, &end);
    EXPECT_EQ(end, r.Fine());
    // After the end: no resume, the counter never passes the end.
    EXPECT_FALSE(r.PausaRiprendi());
    EXPECT_FALSE(r.InCorso());
    r.Tick();
    EXPECT_EQ(r.iSimula(), r.Fine());

    // A new start runs again from 0 and announces again.
    r.Avvia(std::vector<qint64>(8, 2));
    EXPECT_EQ(r.iSimula(), 0);
    EXPECT_TRUE(r.InCorso());
    EXPECT_FALSE(r.Parlato(0));
    const auto said = RunToEnd(r, &end);
    EXPECT_EQ(said.size(), static_cast<size_t>(r.NumeroCaselle()));
  }
}

// ---- scoring ---------------------------------------------------------------------------------

TEST(ReplayScoring, CasesOfOneColumn) {
  const DatiEstrazione e = Draw({5, 12, 23, 45, 67, 88}, 31, 7);
  struct Case {
    const char* name;
    std::array<qint64, 6> col;
    Vincite expected;  // only the column counts are compared here
  };
  auto only = [](qint64 Vincite::*field) {
    Vincite v;
    v.*field = 1;
    return v;
  };
  const Case cases[] = {
      {"five and the Jolly: 5+1", {5, 12, 23, 31, 45, 67}, only(&Vincite::Punti5p)},
      {"five without the Jolly: 5", {5, 12, 23, 45, 67, 90}, only(&Vincite::Punti5)},
      {"four and the Jolly: 4", {12, 23, 31, 45, 67, 90}, only(&Vincite::Punti4)},
      {"all six: 6 only", {88, 67, 45, 23, 12, 5}, only(&Vincite::Punti6)},
      {"three", {5, 12, 23, 1, 2, 3}, only(&Vincite::Punti3)},
      {"two", {1, 2, 3, 4, 5, 88}, only(&Vincite::Punti2)},
      {"one counts nowhere", {5, 1, 2, 3, 4, 6}, Vincite{}},
      {"the SuperStar adds nothing", {5, 7, 1, 2, 3, 4}, Vincite{}},
      {"a repeated number counts once", {5, 5, 5, 5, 5, 5}, Vincite{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vincite v = simulazione::ContaVincite(e, QString(), {Col(1, c.col)});
    EXPECT_EQ(v.Punti2, c.expected.Punti2);
    EXPECT_EQ(v.Punti3, c.expected.Punti3);
    EXPECT_EQ(v.Punti4, c.expected.Punti4);
    EXPECT_EQ(v.Punti5, c.expected.Punti5);
    EXPECT_EQ(v.Punti5p, c.expected.Punti5p);
    EXPECT_EQ(v.Punti6, c.expected.Punti6);
    EXPECT_EQ(v.PuntiTotali, 0);
  }
}

TEST(ReplayScoring, WinningNumbersOfTheSystemList) {
  const DatiEstrazione e = Draw({5, 12, 23, 45, 67, 88}, 31, 7);
  const std::pair<const char*, qint64> cases[] = {
      {"5,12,23,31,45,67,90", 5},  // the Jolly 31 and 90 do not count
      {"7,31,90", 0},              // nor does the SuperStar
      {"05,12, 23,45 ,67", 2},     // a leading zero or a blank is not the number
      {"", 0},
      {"88,88", 2},  // each item counts
  };
  for (const auto& [list, expected] : cases) {
    SCOPED_TRACE(list);
    EXPECT_EQ(simulazione::ContaVincite(e, QString::fromLatin1(list), std::vector<ClsColonna>{}).PuntiTotali, expected);
  }
}

TEST(ReplayScoring, WorkedExampleOfThreeColumns) {
  const DatiEstrazione e = Draw({5, 12, 23, 45, 67, 88}, 31, 7);
  const Vincite v = simulazione::ContaVincite(
      e, "5,12,23,31,45,67,90",
      {Col(1, {5, 12, 23, 31, 45, 67}), Col(2, {5, 12, 23, 45, 67, 90}), Col(3, {12, 23, 31, 45, 67, 90})});
  EXPECT_EQ(v.Punti2, 0);
  EXPECT_EQ(v.Punti3, 0);
  EXPECT_EQ(v.Punti4, 1);
  EXPECT_EQ(v.Punti5, 1);
  EXPECT_EQ(v.Punti5p, 1);
  EXPECT_EQ(v.Punti6, 0);
  EXPECT_EQ(v.PuntiTotali, 5);
}

// Many columns drawn from a small pool (so that high scores happen), counted
// again with sets.
TEST(ReplayScoring, CountsAgreeWithAnIndependentCount) {
  QRandomGenerator rng(20240611);
  for (int round = 0; round < 20; ++round) {
    std::vector<qint64> pool;
    while (pool.size() < 12) {
      const qint64 n = rng.bounded(1, 91);
      if (std::find(pool.begin(), pool.end(), n) == pool.end()) pool.push_back(n);
    }
    DatiEstrazione e;
    for (int i = 0; i < 6; ++i) e.Num[static_cast<size_t>(i)] = pool[static_cast<size_t>(i)];
    e.NumJ = pool[6];
    e.NumSS = pool[7];
    std::vector<ClsColonna> cols;
    for (int c = 0; c < 300; ++c) {
      std::vector<qint64> p = pool;
      std::shuffle(p.begin(), p.end(), rng);
      cols.push_back(Col(c + 1, {p[0], p[1], p[2], p[3], p[4], p[5]}));
    }
    std::map<QString, qint64> expected;
    const std::set<qint64> drawn(e.Num.begin(), e.Num.end());
    for (const ClsColonna& c : cols) {
      const std::set<qint64> col{c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
      std::vector<qint64> common;
      std::set_intersection(col.begin(), col.end(), drawn.begin(), drawn.end(), std::back_inserter(common));
      const size_t hits = common.size();
      if (hits == 5 && col.count(e.NumJ)) ++expected["5+1"];
      else if (hits >= 2) ++expected[QString::number(hits)];
    }
    const Vincite v = simulazione::ContaVincite(e, QString(), cols);
    EXPECT_EQ(v.Punti2, expected["2"]);
    EXPECT_EQ(v.Punti3, expected["3"]);
    EXPECT_EQ(v.Punti4, expected["4"]);
    EXPECT_EQ(v.Punti5, expected["5"]);
    EXPECT_EQ(v.Punti5p, expected["5+1"]);
    EXPECT_EQ(v.Punti6, expected["6"]);
  }
}

// ---- list of saved systems --------------------------------------------------------------------

TEST(ReplaySystemList, RowTexts) {
  const QStringList cols{"SS01_ID", "SS01_DATA", "SS01_NOME", "SS01_TOT_NUMERI", "SS01_GARANZIA_DEL", "SS01_TOT_COLONNE"};
  RecordSet rs(cols, {
                         1, "2019-03-05", "Prova", 10, 3, 30,                            //
                         2, "2024-11-20", "  Il mio  sistema ", 12, 4, 1234,            //
                         3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),  //
                     });
  EXPECT_EQ(simulazione::TestoSistema(rs, 0), "05/03/2019 - Prova - [N.10] - [G.3] - [C.30]");
  EXPECT_EQ(simulazione::TestoSistema(rs, 1), "20/11/2024 - Il mio  sistema - [N.12] - [G.4] - [C.1234]");
  EXPECT_EQ(simulazione::TestoSistema(rs, 2), " -  - [N.0] - [G.0] - [C.0]");
}

// ---- the latest stored draw ----------------------------------------------------------------------

class ReplayLatestDraw : public archivetest::ArchiveTest {};

TEST_F(ReplayLatestDraw, NoneInAnEmptyArchiveThenTheNewest) {
  EXPECT_FALSE(simulazione::UltimaEstrazione(db).has_value());
  ASSERT_TRUE(Store(archivetest::Detail("2024-01-04", 3, {9, 2, 40, 33, 81, 17}, 55, 60)).stored());
  ASSERT_TRUE(Store(archivetest::Detail("2024-01-06", 4, {70, 1, 15, 88, 42, 30}, 5, 11)).stored());
  const auto e = simulazione::UltimaEstrazione(db);
  ASSERT_TRUE(e.has_value());
  // The numbers as stored (ascending), the Jolly and the SuperStar.
  EXPECT_EQ(e->Num, (std::array<qint64, 6>{1, 15, 30, 42, 70, 88}));
  EXPECT_EQ(e->NumJ, 5);
  EXPECT_EQ(e->NumSS, 11);
}

}  // namespace
