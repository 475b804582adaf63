// Statistics queries on an archive of the whole draw history (about 4,280
// draws), built at start-up in a temporary file with the store's insert
// functions.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "DbSQLite.h"
#include "Log.h"
#include "StatsArchiveFixture.h"
#include "data/archive/mDB.h"
#include "data/archive/mDB_Stats.h"

namespace {

struct HistoryArchive {
  QTemporaryDir dir;
  DbSQLite db;
  std::vector<statsfixture::Draw> draws;

  HistoryArchive() : db(dir.filePath("Quintora.s3db")) {
    draws = statsfixture::ReadHistoryCsv(QString(QUINTORA_SOURCE_DIR) + "/resources/superenalotto-history.csv");
    statsfixture::ArchiveBuilder builder;
    if (draws.empty() || !db.CreateDatabaseFile() || !builder.Create(db) || !builder.StoreAll(db, draws)) {
      std::fprintf(stderr, "cannot build the history archive\n");
      std::abort();
    }
  }
};

HistoryArchive& Archive() {
  static HistoryArchive* a = [] {
    Log::SetSink([](const QString&) {});  // the store's trace lines
    return new HistoryArchive;
  }();
  return *a;
}

void BM_PairFrequencies(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    auto rs = mDB::GetRs_StatsFreqAmbi(db);
    if (!rs || rs->RecordCount() < 4000) state.SkipWithError("no pairs");
    benchmark::DoNotOptimize(rs);
  }
}
BENCHMARK(BM_PairFrequencies)->Unit(benchmark::kMillisecond);

void BM_TripleFrequencies(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    auto rs = mDB::GetRs_StatsFreqTerni(db);
    if (!rs) state.SkipWithError("no triples");
    benchmark::DoNotOptimize(rs);
  }
}
BENCHMARK(BM_TripleFrequencies)->Unit(benchmark::kMillisecond);

void BM_TwinFrequencies(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    auto a = mDB::GetRs_StatsFreqGemelli1(db);
    auto b = mDB::GetRs_StatsFreqGemelli2(db);
    auto c = mDB::GetRs_StatsFreqGemelli3(db);
    if (!a || !b || !c) state.SkipWithError("no twins");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_TwinFrequencies)->Unit(benchmark::kMillisecond);

// What the delay forecast window reads per refresh: the forecast of the 90
// numbers, then the break point of each.
void BM_DelayForecast(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    auto rs = mDB::GetRsPronosticoRitardi("", "order by RIT_ATTUALE desc", db);
    if (!rs || rs->RecordCount() != 90) state.SkipWithError("no forecast");
    for (int r = 0; rs && r < rs->RecordCount(); ++r) {
      benchmark::DoNotOptimize(mDB::GetRs_ST05_ValoreMedio(rs->Field(r, "NUMERO").IntegerValue(),
                                                           rs->Field(r, "RIT_MEDIO").IntegerValue(), db));
    }
  }
}
BENCHMARK(BM_DelayForecast)->Unit(benchmark::kMillisecond);

void BM_CurrentDelayAllNumbers(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    for (qint64 n = 1; n <= 90; ++n) benchmark::DoNotOptimize(mDB::GetRs_ST05_RitardoAttuale(n, db));
  }
}
BENCHMARK(BM_CurrentDelayAllNumbers)->Unit(benchmark::kMillisecond);

// The spy-number window: the sympathetic numbers of the six numbers of a draw.
void BM_SympatheticNumbersOfADraw(benchmark::State& state) {
  HistoryArchive& a = Archive();
  const auto nums = a.draws[a.draws.size() / 2].nums;
  for (auto _ : state) {
    for (qint64 n : nums) benchmark::DoNotOptimize(mDB::GetNumeriSimpatici(n, a.db));
  }
}
BENCHMARK(BM_SympatheticNumbersOfADraw)->Unit(benchmark::kMillisecond);

// The spy-number window's one read: the tallies of every number's following draws.
void BM_SympatheticTable(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    const mDB::TabellaSimpatici t = mDB::GetTabellaSimpatici(db);
    if (t.Conteggi[1][1] == 0 && t.Conteggi[1][2] == 0) state.SkipWithError("empty table");
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_SympatheticTable)->Unit(benchmark::kMillisecond);

// For comparison: the six-subselect statement that pairs each draw with the row
// whose rowid is one less, for the six numbers of one draw. Its subselects
// cannot use an index, so it scans the archive once per row it returns.
void BM_SympatheticRowidStatement(benchmark::State& state) {
  HistoryArchive& a = Archive();
  const auto nums = a.draws[a.draws.size() / 2].nums;
  for (auto _ : state) {
    for (qint64 n : nums) {
      QString sql = "\nselect\n\n";
      for (int k = 1; k <= 6; ++k) {
        sql += QString(k == 1 ? "(" : ", (") + QString("select T1.ES01_NUM%1\n").arg(k) +
               "from ES01_ESTRAZIONI as T1\nwhere T1.rowid+1 = TMAIN.rowid\nlimit 1\n" +
               QString(") as NUM%1\n\n").arg(k);
      }
      sql += QString("from ES01_ESTRAZIONI as TMAIN\nwhere TMAIN.ES01_NUM1 = %1\n").arg(n);
      for (int k = 2; k <= 6; ++k) sql += QString("or TMAIN.ES01_NUM%1 = %2\n").arg(k).arg(n);
      benchmark::DoNotOptimize(a.db.SQLSelect(sql));
    }
  }
}
BENCHMARK(BM_SympatheticRowidStatement)->Unit(benchmark::kMillisecond)->Iterations(1);

// The archive page's refresh: rankings, groups and summaries.
void BM_ArchivePageQueries(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mDB::GetRs_ST03_Ritardatari(999, db));
    benchmark::DoNotOptimize(mDB::GetRs_ST03_Frequenti(999, db));
    benchmark::DoNotOptimize(mDB::GetRs_Gruppi15(db));
    benchmark::DoNotOptimize(mDB::GetRs_Gruppi15Tot(db));
    benchmark::DoNotOptimize(mDB::GetRs_Gruppi30(db));
    benchmark::DoNotOptimize(mDB::GetRs_Gruppi30Tot(db));
    benchmark::DoNotOptimize(mDB::GetRs_Gruppi45(db));
    benchmark::DoNotOptimize(mDB::GetRs_Gruppi45Tot(db));
    benchmark::DoNotOptimize(mDB::GetRs_MediaSomme(db));
    benchmark::DoNotOptimize(mDB::GetRs_PariDispari(db));
    benchmark::DoNotOptimize(mDB::GetRs_Distanze(db));
  }
}
BENCHMARK(BM_ArchivePageQueries)->Unit(benchmark::kMillisecond);

// A user algorithm's three recent-draw sources over the last 30 draws.
void BM_AlgorithmSources(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mDB::GetRs_UltimeEstrazioniDaA(1, 30, db));
    benchmark::DoNotOptimize(mDB::GetRs_UltimeEstrazioniPosRitardoDaA(1, 30, db));
    benchmark::DoNotOptimize(mDB::GetRs_UltimeEstrazioniPosFrequenzaDaA(1, 30, db));
  }
}
BENCHMARK(BM_AlgorithmSources)->Unit(benchmark::kMillisecond);

void BM_AveragePrizesAndMonthlyOutputs(benchmark::State& state) {
  DbSQLite& db = Archive().db;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mDB::GetRs_MediaVincite(db));
    for (qint64 n = 1; n <= 90; ++n) benchmark::DoNotOptimize(mDB::GetRs_ESXX_SumAnnoMesi(2025, n, db));
  }
}
BENCHMARK(BM_AveragePrizesAndMonthlyOutputs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
