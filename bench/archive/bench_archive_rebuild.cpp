// Taking the working archive back to a draw of the previous year: the archive
// of the whole history (as the build ships it) loses every draw of the newest
// year, and becomes what a fresh build of the draws before them makes, with
// the new file put in its place (mArchiveRebuild::Prepare, then PutInPlace).
//
// - reference_165_behind: the reference copy beside it lacks the last 165
//   draws of the history (the archive holds 165 downloaded draws past it):
//   its rows are taken as they are, and the 3 kept draws after its last one
//   are stored again.
// - reference_300_behind: the same with a reference copy 300 draws behind:
//   138 kept draws stored again.
// - no_reference: no reference copy; every kept draw (about 4,100) is stored
//   again, as a build from the history file stores them.
// - stop: the user's "Ferma" 300 ms into a rebuild without reference copy:
//   the time from the stop to the end of Prepare (manual time). Goal: under
//   half a second.
//
// - compare_with_reference: what each update does before any page is read,
//   the shipped archive compared draw by draw with the reference copy beside
//   it (the whole history: nothing differs). Goal: a few tens of
//   milliseconds, small beside a catch-up (bench_catch_up).
// - reference_values: a draw of 2000 with another Jolly, put back to the
//   reference copy's values (the whole history): the copy's rows taken from
//   that draw on, the archive ending with the copy.
//
// Each repetition starts from a new copy of the shipped archive (not timed);
// the figure to read is the median.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>
#include <benchmark/benchmark.h>

#include "ArchiveRebuild.h"
#include "DbSQLite.h"
#include "HistoryFile.h"
#include "Log.h"
#include "TrimmedHistory.h"

namespace {

const QString kHistory = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");
const QString kShipped = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/Quintora.s3db");

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// A reference copy of the history without its last `missing` draws, built
// once for the whole program; empty on failure (*error says why).
QString Reference(int missing, QString* error) {
  static QMap<int, QString> built;
  if (built.contains(missing)) return built.value(missing);
  const QString csv = Scratch().filePath(QStringLiteral("storico-%1.csv").arg(missing));
  const QString out = Scratch().filePath(QStringLiteral("riferimento-%1.s3db").arg(missing));
  if (!testsupport::WriteTrimmedHistory(kHistory, missing, csv)) {
    *error = QStringLiteral("storico non scritto");
    return {};
  }
  if (!mHistory::BuildReferenceArchive(csv, out, error)) return {};
  built.insert(missing, out);
  return out;
}

// The first draw of the history's newest year.
std::pair<qint64, qint64> FirstOfNewestYear() {
  QString error;
  const auto draws = mHistory::ReadHistoryFile(kHistory, &error);
  if (!draws || draws->isEmpty()) return {0, 0};
  const QString year = draws->last().detail.value(QStringLiteral("anno"));
  for (const auto& d : *draws)
    if (d.detail.value(QStringLiteral("anno")) == year)
      return {year.toLongLong(), d.detail.value(QStringLiteral("concorso")).toLongLong()};
  return {0, 0};
}

// A data folder with a new copy of the shipped archive and, unless
// `missing` is negative, the reference copy `missing` draws behind; the
// request that takes it back to the previous year.
std::optional<mArchiveRebuild::Request> Folder(benchmark::State& state, int missing) {
  const QString folder = Scratch().filePath(QStringLiteral("dati-%1/").arg(missing));
  QDir().mkpath(folder);
  const QString archive = folder + QStringLiteral("Quintora.s3db");
  const QString reference = folder + QStringLiteral("Quintora_ini.s3db");
  QFile::remove(archive);
  QFile::remove(reference);
  if (!QFile::copy(kShipped, archive)) {
    state.SkipWithError("archivio spedito mancante");
    return std::nullopt;
  }
  QFile::setPermissions(archive, QFile::ReadOwner | QFile::WriteOwner);
  if (missing >= 0) {
    QString error;
    const QString built = Reference(missing, &error);
    if (built.isEmpty() || !QFile::copy(built, reference)) {
      state.SkipWithError(qPrintable(QStringLiteral("copia di riferimento: ") + error));
      return std::nullopt;
    }
  }
  mArchiveRebuild::Request r;
  r.archive = archive;
  std::tie(r.anno, r.concorso) = FirstOfNewestYear();
  return r;
}

void BM_RebuildBackToThePreviousYear(benchmark::State& state, int missing) {
  Log::SetSink([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    const auto request = Folder(state, missing);
    if (!request) break;
    state.ResumeTiming();

    mArchiveRebuild::Prepared p = mArchiveRebuild::Prepare(*request);
    const mArchiveRebuild::Outcome o = p.Ready() ? mArchiveRebuild::PutInPlace(p) : p.outcome();

    state.PauseTiming();
    if (!o.ok) {
      state.SkipWithError(qPrintable(o.message));
      break;
    }
    state.counters["kept"] = o.kept;
    state.counters["stored"] = o.stored;
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_RebuildBackToThePreviousYear, reference_165_behind, 165)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(BM_RebuildBackToThePreviousYear, reference_300_behind, 300)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(BM_RebuildBackToThePreviousYear, no_reference, -1)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

void BM_CompareWithReference(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const auto request = Folder(state, 0);
  if (!request) return;
  DbSQLite db(request->archive);
  if (!db.ConnectForWorker()) {
    state.SkipWithError("archivio non aperto");
    return;
  }
  for (auto _ : state) {
    const mArchiveRebuild::ConfrontoRiferimento c = mArchiveRebuild::ConfrontaConRiferimento(db);
    if (!c.letto || c.differenza) {
      state.SkipWithError("confronto non riuscito, o una differenza dove non ce n'è");
      break;
    }
  }
}
BENCHMARK(BM_CompareWithReference)->Name("compare_with_reference")
    ->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_ReferenceValues(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    auto request = Folder(state, 0);
    if (!request) break;
    {
      DbSQLite db(request->archive);
      db.Connect();
      db.SQLExecute(QStringLiteral("update ES01_ESTRAZIONI set ES01_NUMJ = 90 - ES01_NUMJ where ES01_ANNO = 2000 and "
                                   "ES01_CONCORSO = 50;"));
    }
    request->anno = 2000;
    request->concorso = 50;
    request->valoriDelRiferimento = true;
    state.ResumeTiming();

    mArchiveRebuild::Prepared p = mArchiveRebuild::Prepare(*request);
    const mArchiveRebuild::Outcome o = p.Ready() ? mArchiveRebuild::PutInPlace(p) : p.outcome();

    state.PauseTiming();
    if (!o.ok) {
      state.SkipWithError(qPrintable(o.message));
      break;
    }
    state.counters["kept"] = o.kept;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReferenceValues)->Name("reference_values")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_StopDuringRebuild(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  for (auto _ : state) {
    auto request = Folder(state, -1);
    if (!request) break;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    request->stop = &stop;
    QString message;
    std::thread worker([&] {
      mArchiveRebuild::Prepared p = mArchiveRebuild::Prepare(*request);
      message = p.outcome().message;
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    stop = true;
    while (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    worker.join();
    if (!message.contains(QStringLiteral("fermata"))) {
      state.SkipWithError(qPrintable(QStringLiteral("non fermata: ") + message));
      break;
    }
  }
}
BENCHMARK(BM_StopDuringRebuild)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
