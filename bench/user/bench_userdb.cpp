// Saving and reading back the biggest system the builder makes from 20
// numbers: every combination of six, C(20,6) = 38,760 columns.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "DbSQLite.h"
#include "IntegralSystem.h"
#include "Log.h"
#include "data/user/userDB.h"

namespace {

// The order of the fields matters: members are destroyed in reverse, so db is gone before dir
// removes the temporary folder with the database file in it.
struct Bench {
  Bench() {
    Log::SetSink([](const QString&) {});
    db.DatabaseFile = dir.filePath("UserData.s3db");
    db.CreateDatabaseFile();
    userDB::CreateUserDatabase(db);
    cols = testsupport::Integrale(20);
  }
  QTemporaryDir dir;
  DbSQLite db;
  std::vector<ClsColonna> cols;
};

// Built on the first call and kept until the program ends. Each benchmark calls it ahead of its
// loop, so creating the database and generating the columns stay out of the measured time.
Bench& Shared() {
  static Bench b;
  return b;
}

// Only the column count varies between callers; the fields not set here keep the defaults of
// SS01_SISTEMI.
SS01_SISTEMI Header(qint64 columns) {
  SS01_SISTEMI s;
  s.SS01_DATA = QDate(2024, 6, 1);
  s.SS01_NOME = "20N - G6 - C38760";
  s.SS01_TOT_NUMERI = 20;
  s.SS01_TOT_COLONNE = columns;
  s.SS01_IDX_GARANZIA = 0;
  return s;
}

void BM_SaveSystem38760(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    SS01_SISTEMI s = Header(static_cast<qint64>(b.cols.size()));
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, b.cols, &b.db);
    if (!e.ok) state.SkipWithError("save failed");
    // The system just saved is deleted off the clock, so every save meets tables of the same size
    // instead of tables growing by 38,760 rows a pass.
    state.PauseTiming();
    userDB::EliminaSistema(e.id, &b.db);
    state.ResumeTiming();
  }
  state.counters["columns"] = static_cast<double>(b.cols.size());
}
BENCHMARK(BM_SaveSystem38760)->Unit(benchmark::kMillisecond)->Iterations(10);

// The static is filled by the first call, so the reading benchmarks share one saved system. The
// library may run a benchmark function several times to settle its iteration count, and a save in
// each run would add another 38,760 rows. This system stays in the database afterwards.
qint64 SavedOnce() {
  static qint64 id = [] {
    Bench& b = Shared();
    SS01_SISTEMI s = Header(static_cast<qint64>(b.cols.size()));
    return userDB::SalvaSistema(s, b.cols, &b.db).id;
  }();
  return id;
}

void BM_ReadColumns38760(benchmark::State& state) {
  Bench& b = Shared();
  const qint64 id = SavedOnce();
  for (auto _ : state) {
    auto cols = userDB::CaricaColonne(id, &b.db);
    if (cols.size() != b.cols.size()) state.SkipWithError("wrong column count");
    benchmark::DoNotOptimize(cols.data());
  }
}
BENCHMARK(BM_ReadColumns38760)->Unit(benchmark::kMillisecond);

// The record-set reader alone.
void BM_GetRsSS02_38760(benchmark::State& state) {
  Bench& b = Shared();
  const qint64 id = SavedOnce();
  for (auto _ : state) {
    auto rs = userDB::GetRs_SS02(id, 0, &b.db);
    if (!rs || rs->RecordCount() != static_cast<int>(b.cols.size())) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rs);
  }
}
BENCHMARK(BM_GetRsSS02_38760)->Unit(benchmark::kMillisecond);

// The record-set reader, turned into columns field by field by name.
void BM_ReadRecordSet38760(benchmark::State& state) {
  Bench& b = Shared();
  const qint64 id = SavedOnce();
  for (auto _ : state) {
    auto rs = userDB::GetRs_SS02(id, 0, &b.db);
    if (!rs || rs->RecordCount() != static_cast<int>(b.cols.size())) {
      state.SkipWithError("wrong row count");
      // SkipWithError does not leave the loop by itself, and rs may be null here, so the break
      // keeps the code below from using it.
      break;
    }
    std::vector<ClsColonna> cols;
    cols.reserve(static_cast<size_t>(rs->RecordCount()));
    // Made once, so that the loop measures the lookup by name and not the building of strings:
    // seven fields in 38,760 rows are 271,320 lookups a pass.
    static const QString ncol = "SS02_NCOL", n1 = "SS02_NUM1", n2 = "SS02_NUM2", n3 = "SS02_NUM3",
                         n4 = "SS02_NUM4", n5 = "SS02_NUM5", n6 = "SS02_NUM6";
    for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
      ClsColonna c;
      c.ID = rs->Field(ncol).IntegerValue();
      c.Num1 = rs->Field(n1).IntegerValue();
      c.Num2 = rs->Field(n2).IntegerValue();
      c.Num3 = rs->Field(n3).IntegerValue();
      c.Num4 = rs->Field(n4).IntegerValue();
      c.Num5 = rs->Field(n5).IntegerValue();
      c.Num6 = rs->Field(n6).IntegerValue();
      cols.push_back(c);
    }
    benchmark::DoNotOptimize(cols.data());
  }
}
BENCHMARK(BM_ReadRecordSet38760)->Unit(benchmark::kMillisecond);

void BM_DeleteSystem38760(benchmark::State& state) {
  Bench& b = Shared();
  for (auto _ : state) {
    // A delete uses up its system, so each pass saves a new one with the clock stopped.
    state.PauseTiming();
    SS01_SISTEMI s = Header(static_cast<qint64>(b.cols.size()));
    const qint64 id = userDB::SalvaSistema(s, b.cols, &b.db).id;
    state.ResumeTiming();
    if (!userDB::EliminaSistema(id, &b.db).ok) state.SkipWithError("delete failed");
  }
}
BENCHMARK(BM_DeleteSystem38760)->Unit(benchmark::kMillisecond)->Iterations(10);

// The largest system a player saves in practice: the integral system of 40
// numbers, C(40,6) = 3,838,380 columns, on a connection of its own as the
// builder's save worker has it (goal: under 2 s).
void BM_SaveSystem3838380(benchmark::State& state) {
  Bench& b = Shared();
  static const std::vector<ClsColonna> grande = testsupport::Integrale(40);
  for (auto _ : state) {
    SS01_SISTEMI s = Header(static_cast<qint64>(grande.size()));
    // Opening the connection is part of the measured time, and so is closing it by the reset
    // below, which comes before the pause.
    std::unique_ptr<DbSQLite> worker = userDB::ConnessioneDelLavoro(b.db.DatabaseFile, userDB::kAttesaLavoroMs);
    if (!worker->IsConnected()) {
      state.SkipWithError("no connection");
      break;
    }
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, grande, worker.get());
    worker.reset();
    if (!e.ok) state.SkipWithError("save failed");
    state.PauseTiming();
    userDB::EliminaSistema(e.id, &b.db);
    // A delete by default leaves its freed pages in the SQLite file; vacuum rebuilds the file
    // without them, so the next save has to grow it again as the first did. The worker's
    // connection is already closed by then and holds no lock against it.
    b.db.SQLExecute("vacuum");
    state.ResumeTiming();
  }
  state.counters["columns"] = static_cast<double>(grande.size());
}
BENCHMARK(BM_SaveSystem3838380)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
