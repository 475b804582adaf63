// The pair and triple frequency windows from the click on "Ricerca" to the
// filled grid, and the opening of the delay forecast window, in the program
// started on the shipped archive (every draw of the history file).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AppMain.h"
#include "CustButton.h"
#include "NotificationCenter.h"
#include "mFunz.h"
#include "DbSQLite.h"
#include "Log.h"
#include "data/archive/mDB.h"
#include "stats/wStatsFreqAmbi.h"
#include "stats/wStatsFreqTerni.h"
#include "stats/wStatsPronNumRit.h"

namespace {

class SilentCenter : public NotificationCenter {
 public:
  void deliverNotification(const UserNotification&) override {}
};

// Starts the program as it starts for a user, on a temporary data folder
// filled from the build's shipped files, and dialogs answered silently.
void StartProgram() {
  static QTemporaryDir root;
  mFunz::SetDialogHandler({[](const QString&, const QString&, const QString&, bool) {},
                           [](const QString&, const QString&, const QString&) { return false; }, {}});
  App::SetNotificationCenterFactory([] { return std::make_unique<SilentCenter>(); });
  App::SetStartupOverrides(QString(QUINTORA_BINARY_DIR) + "/share/quintora/IniFiles/", root.filePath("data/"));
  App::Event_Open();
  if (!mDB::DB || !mDB::DB->IsConnected()) {
    std::fprintf(stderr, "cannot open the archive\n");
    std::abort();
  }
}

// One search on an open window, from the click to the grid filled by the
// user-interface thread.
template <class W>
void ClickToGrid(benchmark::State& state) {
  W window;
  window.show();
  QCoreApplication::processEvents();
  window.cboMaxRis->setCurrentIndex(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.cmdElabora->Push();
    while (window.RicercaInCorso()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // the grid repaints
    if (window.grdRis->ListCount() == 0) state.SkipWithError("empty grid");
  }
  state.counters["rows"] = window.grdRis->ListCount();
}

void BM_PairsClickToGrid(benchmark::State& state) { ClickToGrid<wStatsFreqAmbi>(state); }
BENCHMARK(BM_PairsClickToGrid)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TriplesClickToGrid(benchmark::State& state) { ClickToGrid<wStatsFreqTerni>(state); }
BENCHMARK(BM_TriplesClickToGrid)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The forecast window built (its list computed) and shown with its first paint.
void BM_ForecastOpens(benchmark::State& state) {
  for (auto _ : state) {
    auto* window = new wStatsPronNumRit();
    window->show();
    QCoreApplication::processEvents();
    if (window->grdRis->ListCount() == 0) state.SkipWithError("empty list");
    state.PauseTiming();
    delete window;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ForecastOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Log::SetSink([](const QString&) {});
  StartProgram();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
