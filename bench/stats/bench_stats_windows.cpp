// The spy-number and trend windows on a copy of the shipped archive (the whole
// draw history), as a user meets them: opening the spy-number window, selecting
// a draw (its six sympathetic lists into the grid, the hit marks switched on),
// and repainting the two trend charts, which read no database.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "BenchArchive.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "ListGrid.h"
#include "Log.h"
#include "Numbers90light.h"
#include "StatsChronoFrame.h"
#include "data/archive/mDB.h"
#include "stats/wStatsAndamentoNumeri.h"
#include "stats/wStatsAndamentoRitardi.h"
#include "stats/wStatsPronNumSpia.h"

namespace {

void BM_SpyWindowOpen(benchmark::State& state) {
  for (auto _ : state) {
    wStatsPronNumSpia w;
    if (w.grdEstr->ListCount() != wStatsPronNumSpia::kMaxEstrazioni) state.SkipWithError("draw list not full");
  }
}
BENCHMARK(BM_SpyWindowOpen)->Unit(benchmark::kMillisecond);

// Selecting a draw: the sympathetic grid filled, the first row selected, the
// import caption set and the draw list asked to repaint with its marks.
void BM_SpySelectDraw(benchmark::State& state) {
  wStatsPronNumSpia w;
  int row = 1;
  for (auto _ : state) {
    w.grdEstr->SetListIndex(row);
    if (w.grdSimp->ListCount() != 6 || !w.SimpaticiCaricati) state.SkipWithError("grid not filled");
    row = row % 2999 + 1;
  }
}
BENCHMARK(BM_SpySelectDraw)->Unit(benchmark::kMillisecond);

// The same, with both lists then painted (the marks tested on every number of
// the row above the selection).
void BM_SpySelectDrawAndPaint(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  wStatsPronNumSpia w;
  w.resize(1060, 700);
  QImage img(w.size(), QImage::Format_RGB32);
  int row = 1;
  for (auto _ : state) {
    w.grdEstr->SetListIndex(row);
    w.render(&img);
    row = row % 2999 + 1;
  }
}
BENCHMARK(BM_SpySelectDrawAndPaint)->Unit(benchmark::kMillisecond);

// A repaint of the monthly chart with all 90 numbers chosen.
void BM_NumberTrendRepaint90(benchmark::State& state) {
  wStatsAndamentoNumeri w;
  w.cboAnno->setCurrentIndex(w.cboAnno->findText("2025"));
  w.cmdSelTutti->Push();
  QImage img(w.picRis->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter g(&img);
    w.picRis_Paint(g, img.width(), img.height());
  }
}
BENCHMARK(BM_NumberTrendRepaint90)->Unit(benchmark::kMillisecond);

// Choosing another year with all 90 numbers chosen: one read per number, once.
void BM_NumberTrendNewYear90(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<wStatsAndamentoNumeri>();
    for (qint64 n = 1; n <= 90; ++n) w->oNum->SelezionaNumero(n);
    state.ResumeTiming();
    w->cboAnno->setCurrentIndex(w->cboAnno->findText("2024"));
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NumberTrendNewYear90)->Unit(benchmark::kMillisecond);

// A repaint of the delay chart of a number with about 300 delays.
void BM_DelayTrendRepaint(benchmark::State& state) {
  wStatsAndamentoRitardi w;
  w.oNum->SelezionaNumero(45);
  w.RiDisegnaGrafico();
  QImage img(w.picRis->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter g(&img);
    w.picRis_Paint(g, img.width(), img.height());
  }
}
BENCHMARK(BM_DelayTrendRepaint)->Unit(benchmark::kMillisecond);

// Choosing a number in the delay window: five values and its delay history.
void BM_DelayTrendChoose(benchmark::State& state) {
  qint64 n = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<wStatsAndamentoRitardi>();
    w->oNum->SelezionaNumero(n);
    state.ResumeTiming();
    w->RiDisegnaGrafico();
    state.PauseTiming();
    w.reset();
    n = n % 90 + 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DelayTrendChoose)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  benchsupport::OpenShippedArchive(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  mDB::DB.reset();
  return 0;
}
