// Catching up 100 missing draws from the local results site through the
// download window: an archive built from the history without its last 100
// draws, "Aggiorna estrazioni", until "Fine aggiornamento." (program data,
// refresh of the latest stored draw, then 100 year page searches and 100
// draws stored with all their statistics). Goal: under 20 s in total.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "CustButton.h"
#include "HistoryFile.h"
#include "Log.h"
#include "ResultsSite.h"
#include "TrimmedHistory.h"
#include "data/archive/mDB.h"
#include "wSync.h"

namespace {

const QString kHistory = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");

// The archive of the history without its last `missing` draws, in `dir`.
QString BuildStale(const QTemporaryDir& dir, int missing, QString* error) {
  const QString csv = dir.filePath(QStringLiteral("storico.csv"));
  if (!testsupport::WriteTrimmedHistory(kHistory, missing, csv)) return {};
  const QString archive = dir.filePath(QStringLiteral("base.s3db"));
  if (!mHistory::BuildReferenceArchive(csv, archive, error)) return {};
  return archive;
}

void BM_CatchUp100Draws(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  QString error;
  const QString base = BuildStale(dir, 100, &error);
  if (base.isEmpty()) {
    state.SkipWithError(qPrintable(QStringLiteral("archivio di partenza: ") + error));
    return;
  }
  ResultsSite site;
  if (!site.LoadHistory(kHistory, &error) || !site.Listen()) {
    state.SkipWithError("sito locale non avviato");
    return;
  }
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
  const QString work = dir.filePath(QStringLiteral("lavoro.s3db"));
  for (auto _ : state) {
    state.PauseTiming();
    benchsupport::OpenArchiveCopy(base, work);
    auto* w = new wSync;
    w->Prepara();
    state.ResumeTiming();

    w->cmdSync->Push();
    QElapsedTimer limit;
    limit.start();
    while (w->AggiornamentoInCorso() && limit.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    state.PauseTiming();
    const QStringList log = w->LogMessages();
    const auto stored = log.count(QStringLiteral("Sincronizzo estrazione - END."));
    state.counters["draws"] = double(stored);
    if (log.isEmpty() || log.last() != QStringLiteral("Fine aggiornamento.") || stored != 100)
      state.SkipWithError(qPrintable(QStringLiteral("aggiornamento non concluso: ") + log.value(log.size() - 2)));
    delete w;
    mDB::DB.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CatchUp100Draws)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
