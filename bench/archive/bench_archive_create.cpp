// Creating an empty archive: schema plus the five lookup tables (122,577 rows).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "DbSQLite.h"
#include "Log.h"
#include "data/archive/mDB.h"

// Times building an archive from nothing, then storing one draw in an archive built before the
// loop.
static void BM_CreateArchive(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  int i = 0;
  for (auto _ : state) {
    // A new name each pass (a0, a1, ...), so the schema is never created over an earlier one;
    // creating the file is timed too.
    DbSQLite db(dir.filePath(QString("a%1.s3db").arg(i++)));
    db.CreateDatabaseFile();
    benchmark::DoNotOptimize(mDB::CreateArchive(db));
  }
}
BENCHMARK(BM_CreateArchive)->Unit(benchmark::kMillisecond);

static void BM_InsertDraw(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  DbSQLite db(dir.filePath("b.s3db"));
  db.CreateDatabaseFile();
  mDB::CreateArchive(db);
  qint64 concorso = 0;
  for (auto _ : state) {
    ++concorso;
    // One transaction per draw, so the time includes a commit for each.
    Transaction tx(db);
    const auto s = mDB::CalcolaStatistiche({45, 3, 88, 12, 7, 61});
    // The number never restarts and the year follows it: 199 gives 2000, 200 gives 2001, so no
    // pair repeats.
    mDB::Insert_ES01(2000 + concorso / 200, concorso, QDate(2019, 1, 1), 45, 3, 88, 12, 7, 61, 1, 2, db);
    mDB::Insert_ES04(2000 + concorso / 200, concorso, QDate(2019, 1, 1), s, db);
    mDB::Update_ST01_Totali(s, db);
    tx.Commit();
  }
}
BENCHMARK(BM_InsertDraw)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
