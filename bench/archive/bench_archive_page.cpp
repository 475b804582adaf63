// The archive page on the shipped archive (every draw of the history file):
// opening the page (building it, filling every grid and list, selecting the
// newest draw, painting it once) and selecting a draw (prize box, marks in the
// draw grid, bold numbers in the two lists, repainted).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "BenchArchive.h"
#include "DbSQLite.h"
#include "Log.h"
#include "archive/contRiepilogo.h"
#include "archive/contStorico.h"
#include "data/archive/mDB.h"
#include "Controlli.h"

namespace {

// A copy of the shipped archive made the module's handle.
void BM_OpenArchivePage(benchmark::State& state) {
  for (auto _ : state) {
    contStorico page;
    page.resize(1260, 719);
    page.show();
    page.RefreshData();
    page.repaint();
    if (guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListCount() < 4000) state.SkipWithError("archive not loaded");
    benchmark::DoNotOptimize(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ListIndex());
  }
}
BENCHMARK(BM_OpenArchivePage)->Unit(benchmark::kMillisecond);

void BM_RefreshData(benchmark::State& state) {
  contStorico page;
  page.resize(1260, 719);
  page.show();
  ListGrid* estrazioni = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  for (auto _ : state) {
    page.RefreshData();
    benchmark::DoNotOptimize(estrazioni->ListCount());
  }
}
BENCHMARK(BM_RefreshData)->Unit(benchmark::kMillisecond);

void BM_SelectDraw(benchmark::State& state) {
  contStorico page;
  page.resize(1260, 719);
  page.show();
  page.RefreshData();
  QApplication::processEvents();
  // The controls, found once: the measure is the page's own work.
  ListGrid* estrazioni = guitest::Controllo<ListGrid>(page, "grdEstrazioni");
  auto* riepilogo = guitest::Controllo<contRiepilogo>(page, "cntRiep");
  const QList<QWidget*> ridisegnati = {riepilogo, estrazioni->viewport(),
                                       guitest::Controllo<VirtualListGrid>(page, "grdRitardatari")->viewport(),
                                       guitest::Controllo<VirtualListGrid>(page, "grdFrequenti")->viewport()};
  int row = 0;
  for (auto _ : state) {
    row = row == 0 ? 3 : 0;  // two draws on the screen, turn and turn about
    estrazioni->SetListIndex(row);
    for (QWidget* w : ridisegnati) w->repaint();
    benchmark::DoNotOptimize(riepilogo);
  }
}
BENCHMARK(BM_SelectDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  benchsupport::OpenShippedArchive(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
