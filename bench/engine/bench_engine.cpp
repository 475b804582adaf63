// Speed and memory of a full generation run (matrix, integral, conditions,
// reduction) on one core. Counters: the column counts of the run and the bytes
// the engine held per integral column at its end (conditioned bits, reduced
// system, cover index).

#include "Log.h"
#include "MotoreSistema.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

Richiesta Req(int n, qint64 g) {
  Richiesta r;
  r.numeriSelezionati = {0};
  // Spread over 1..90 so that the conditions see varied numbers.
  for (int i = 0; i < n; ++i) r.numeriSelezionati.append(1 + (i * 89) / std::max(1, n - 1));
  r.iGaranzia = g;
  return r;
}

void Esegui(benchmark::State& state, const Richiesta& r) {
  Log::SetSink([](const QString&) {});
  MotoreSistema m;
  m.ImpostaRandom(std::make_shared<RandomSeminato>(12345));
  for (auto _ : state) {
    const EsitoElaborazione e = m.Elabora(r);
    if (!e.Completato()) state.SkipWithError(qPrintable(e.spiegazione));
    benchmark::DoNotOptimize(m.Ridotte().Count());
  }
  const double integrali = static_cast<double>(m.NumColonneIntegrali());
  state.counters["integral"] = integrali;
  state.counters["conditioned"] = static_cast<double>(m.NumColonneCondizionate());
  state.counters["reduced"] = static_cast<double>(m.Ridotte().Count());
  state.counters["seeds"] = static_cast<double>(m.NumColonneSeme());
  state.counters["bytes_per_integral"] = integrali > 0 ? static_cast<double>(m.BytesHeld()) / integrali : 0;
}

// Full run without conditions: N numbers, guarantee index g (0 = integral, 1..4 = G5..G2).
void BM_FullRun(benchmark::State& state) {
  Esegui(state, Req(static_cast<int>(state.range(0)), state.range(1)));
}
BENCHMARK(BM_FullRun)
    ->ArgNames({"N", "g"})
    ->Args({20, 0})->Args({20, 1})->Args({20, 2})->Args({20, 3})->Args({20, 4})
    ->Args({30, 0})->Args({30, 1})->Args({30, 2})->Args({30, 3})->Args({30, 4})
    ->Args({40, 1})->Args({40, 2})->Args({40, 3})->Args({40, 4})
    ->Args({50, 0})->Args({50, 1})->Args({50, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Full run with typical conditions (sum, even/odd splits, greatest gap, a range).
void BM_ConditionedRun(benchmark::State& state) {
  Richiesta r = Req(static_cast<int>(state.range(0)), state.range(1));
  Condizioni& c = r.condizioni;
  c.bUsaSomme = true;
  c.iSommaMin = 150;
  c.iSommaMax = 400;
  c.bUsaPariDispari = true;
  c.bUsaPariDisp24 = c.bUsaPariDisp33 = c.bUsaPariDisp42 = true;
  c.bUsaDistMax = true;
  c.iDistanzaMax = 30;
  c.bGrp01_30 = true;
  c.iGrp01_30_Min = 1;
  c.iGrp01_30_Max = 3;
  Esegui(state, r);
}
BENCHMARK(BM_ConditionedRun)
    ->ArgNames({"N", "g"})
    ->Args({40, 1})->Args({50, 1})->Args({50, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
