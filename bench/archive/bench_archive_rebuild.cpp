// Putting a stored draw right: the archive of the whole history (as the
// build ships it) gets a draw with its right values and every later draw
// stored again from its stored values, all statistics written anew, with the
// new file put in its place (mArchiveRebuild::Prepare, then PutInPlace).
//
// - put_right_300_back: the draw 300 before the newest, beside a reference
//   copy that lacks the last 300 draws (a player who installed the program a
//   couple of years ago): the copy's rows are taken as they are, the draw put
//   right and the 299 draws after it stored again.
// - put_right_165_back: the same 165 draws back, beside a copy 165 behind.
// - no_reference: the draw 300 back without a reference copy; every draw
//   (about 4,300) is stored again, as a build from the history file stores
//   them.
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
// - reference_values_300_kept: the same beside a copy 300 draws behind: the
//   300 draws after its last stored again from their stored values.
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
// request that puts the draw `back` draws before the newest right (by
// default the first of the newest year: its own values), every later draw
// kept.
std::optional<mArchiveRebuild::Request> Folder(benchmark::State& state, int missing, int back = 0) {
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
  if (back > 0) {
    QString error;
    static const auto draws = mHistory::ReadHistoryFile(kHistory, &error);
    if (!draws || draws->size() < back) {
      state.SkipWithError("storico non letto");
      return std::nullopt;
    }
    const auto v =
        mDrawStoring::ReadDetail(draws->at(draws->size() - back).detail, mDrawStoring::Amounts::InEuro, &error);
    if (!v) {
      state.SkipWithError(qPrintable(error));
      return std::nullopt;
    }
    r.anno = v->anno;
    r.concorso = v->concorso;
    r.correzioni = {*v};
  }
  return r;
}

void BM_PutRight(benchmark::State& state, int missing, int back) {
  Log::SetSink([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    const auto request = Folder(state, missing, back);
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
    state.counters["kept_after"] = o.keptAfter;
    state.counters["stored"] = o.stored;
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_PutRight, put_right_300_back, 300, 300)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(BM_PutRight, put_right_165_back, 165, 165)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(BM_PutRight, no_reference, -1, 300)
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

void BM_ReferenceValues(benchmark::State& state, int missing) {
  Log::SetSink([](const QString&) {});
  for (auto _ : state) {
    state.PauseTiming();
    auto request = Folder(state, missing);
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
    state.counters["kept_after"] = o.keptAfter;
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_ReferenceValues, reference_values, 0)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReferenceValues, reference_values_300_kept, 300)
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
