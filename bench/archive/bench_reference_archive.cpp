// Building the reference archive from the whole history file (about 4,280
// draws), each draw stored with all its statistics. Goal: under 30 seconds.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "HistoryFile.h"
#include "Log.h"

static void BM_BuildReferenceArchive(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const QString csv = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");
  for (auto _ : state) {
    QTemporaryDir dir;
    QString error;
    int stored = 0;
    if (!mHistory::BuildReferenceArchive(csv, dir.filePath(QStringLiteral("Quintora_ini.s3db")), &error, &stored)) {
      state.SkipWithError(qPrintable(error));
      break;
    }
    state.counters["draws"] = stored;
  }
}
BENCHMARK(BM_BuildReferenceArchive)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
