// The simulator's work on the user-interface thread: scoring the biggest
// system the builder makes (C(20,6) = 38,760 columns) against a draw when the
// system replay starts, and one frame of each replay (model and painting of
// the 854 x 182 canvas), which the 100 ms timer asks for ten times a second.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "IntegralSystem.h"
#include "PitturaSimulazione.h"
#include "Simulazione.h"

namespace {

simulazione::DatiEstrazione Draw() {
  simulazione::DatiEstrazione e;
  e.Num = {3, 7, 11, 15, 19, 44};
  e.NumJ = 20;
  e.NumSS = 5;
  return e;
}

void BM_ScoreSystem38760(benchmark::State& state) {
  const auto cols = testsupport::Integrale(20);
  const QString numbers = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20";
  for (auto _ : state) {
    const auto v = simulazione::ContaVincite(Draw(), numbers, cols);
    benchmark::DoNotOptimize(v.Punti2);
  }
}
BENCHMARK(BM_ScoreSystem38760)->Unit(benchmark::kMillisecond);

void BM_Frame(benchmark::State& state, simulazione::Replay::Tipo tipo) {
  simulazione::Replay r(tipo);
  r.Avvia(tipo == simulazione::Replay::Estrazione ? simulazione::ValoriEstrazione(Draw())
                                                  : std::vector<qint64>{5, 120, 14, 3, 1, 0, 0});
  for (int i = 0; i < 220; ++i) r.Tick();  // half of the balls settled
  QImage canvas(854, 182, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter g(&canvas);
    simulazione::DisegnaReplay(g, canvas.size(), QColor(0x4E, 0x9F, 0x43), tipo, r.Fotogramma());
  }
}
BENCHMARK_CAPTURE(BM_Frame, draw, simulazione::Replay::Estrazione)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, system, simulazione::Replay::VerificaSistema)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
