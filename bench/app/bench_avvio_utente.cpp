// The start-up's opening of a large user database: a saved system of a
// million columns (about 40 MB of file), opened as the program opens it at
// start, with SQLite's check of the whole file. Checked on the spot, the
// opening waits for the check; checked first (as the program does with a
// file this large: on a thread of its own, begun once the window shows), the
// opening, on the window's thread, takes its verdict. Counter: file_MB, the
// size of the user database.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AvvioDati.h"
#include "DbSQLite.h"
#include "Log.h"
#include "data/user/userDB.h"

namespace {

constexpr qint64 kColonne = 1000000;

struct Bench {
  Bench() {
    Log::SetSink([](const QString&) {});
    folder = dir.path() + "/";
    shipped = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
    QFile::copy(shipped + "UserData.s3db", folder + "UserData.s3db");
    QFile::setPermissions(folder + "UserData.s3db", QFile::ReadOwner | QFile::WriteOwner);
    DbSQLite db(folder + "UserData.s3db");
    db.Connect();
    SS01_SISTEMI s;
    s.SS01_NOME = "Grande";
    s.SS01_TOT_COLONNE = kColonne;
    const userDB::EsitoScrittura e = userDB::SalvaSistema(
        s, kColonne,
        [](qint64 i) {
          ClsColonna c;
          c.ID = i + 1;
          c.Num1 = 1 + i % 80, c.Num2 = 2 + i % 80, c.Num3 = 3 + i % 80;
          c.Num4 = 4 + i % 80, c.Num5 = 5 + i % 80, c.Num6 = 6 + i % 80;
          return c;
        },
        &db);
    ok = e.ok;
  }
  QTemporaryDir dir;
  QString folder, shipped;
  bool ok = false;
};

Bench& Shared() {
  static Bench b;
  return b;
}

void Open(benchmark::State& state, bool early) {
  Bench& b = Shared();
  if (!b.ok) {
    state.SkipWithError("the user database could not be made");
    return;
  }
  for (auto _ : state) {
    avvio::EsitoUtente e;
    if (early) {
      state.PauseTiming();
      avvio::AvviaControlli(b.folder);
      if (!avvio::RimandaDatabaseUtente(b.folder)) {
        state.SkipWithError("the opening was not left for after the window");
        break;
      }
      const avvio::VerdettoUtente verdetto = avvio::ControllaFileUtente(b.folder + "UserData.s3db", nullptr);
      state.ResumeTiming();
      e = avvio::ApriDatabaseUtenteSu(userDB::EnsureUDB(), b.folder, b.shipped, false, &verdetto);
      avvio::SegnaEsitoUtente(e);
    } else {
      e = avvio::ApriDatabaseUtente(b.folder, b.shipped);
    }
    if (!e.aperto || !e.messaggi.isEmpty()) state.SkipWithError("not opened as it is");
    state.PauseTiming();
    avvio::DimenticaControlli();
    userDB::uDB()->Close();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = QFileInfo(b.folder + "UserData.s3db").size() / 1048576.0;
}

void BM_OpenLargeUserDatabase_CheckedOnTheSpot(benchmark::State& state) { Open(state, false); }
void BM_OpenLargeUserDatabase_CheckedEarly(benchmark::State& state) { Open(state, true); }

BENCHMARK(BM_OpenLargeUserDatabase_CheckedOnTheSpot)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenLargeUserDatabase_CheckedEarly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
