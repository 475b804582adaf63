// The builder page while it generates a system (offscreen):
//   ui_max_gap_ms   the longest wait of the user-interface thread between two
//                   turns of its event loop, from the click on "Elabora sistema"
//                   to the end message (the click's own work included);
//   click_to_end_ms from the click to the end message;
//   engine_ms       the engine alone on the same input and shuffle, on one thread;
//   overhead_ms     click_to_end_ms - engine_ms (the goal: under one 300 ms tick).
// With BENCH_GAPS set, every wait above 20 ms is printed with its time after the click.
//
// Saving the integral system of 40 numbers (3,838,380 columns) from the page:
//   ui_max_gap_ms   the longest wait of the user-interface thread from the
//                   confirmed name to the end of the save (goal: under 50 ms);
//   save_ms         from the confirmed name to the end (goal: under 3 s).

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "CustButton.h"
#include "Log.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "DbSQLite.h"
#include "contCheckBox.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "wNomeSistema.h"
#include "Controlli.h"

namespace {

constexpr quint64 kSeme = 424242;

struct Misura {
  double gapMaxMs = 0;
  double clickFineMs = 0;
};

// One run on the page, driven by the event loop as a click would be.
Misura UnaEsecuzione(contCreaSistema& p) {
  Misura m;
  QEventLoop loop;
  QElapsedTimer orologio;
  qint64 ultimo = -1;
  qint64 clickNs = 0;
  bool finito = false;

  // Fires every millisecond when the loop is free: a late tick is a turn of
  // the loop that waited (1 ms of the gap is the ticker's own period).
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 ora = orologio.nsecsElapsed();
    if (ultimo >= 0 && clickNs > 0) m.gapMaxMs = std::max(m.gapMaxMs, (ora - ultimo) / 1e6);
    if (qEnvironmentVariableIsSet("BENCH_GAPS") && clickNs > 0 && (ora - ultimo) > 20'000'000)
      fprintf(stderr, "gap %.1f ms at %.1f ms after the click\n", (ora - ultimo) / 1e6, (ultimo - clickNs) / 1e6);
    ultimo = ora;
    if (finito) loop.quit();
  });
  mFunz::DialogHandler h;
  h.showDialog = [&](const QString&, const QString& msg, const QString& spieg, bool) {
    m.clickFineMs = (orologio.nsecsElapsed() - clickNs) / 1e6;
    if (msg != QLatin1String("Elaborazione terminata")) Log::Write("bench: " + msg + " - " + spieg);
    finito = true;  // the next turn of the loop ends the measure
  };
  h.askYesNo = [](const QString&, const QString&, const QString&) { return false; };
  const mFunz::DialogHandler prima = mFunz::SetDialogHandler(h);

  orologio.start();
  ticker.start();
  QTimer::singleShot(5, [&] {
    p.oMotore.ImpostaRandom(std::make_shared<engine::RandomSeminato>(kSeme));
    // Every run builds all its stages: the numbers are pushed in again.
    p.ImportaNumeri({guitest::Controllo<Numbers90>(p, "oNumeri")->GetNumeriSelezionati().value(1)});
    clickNs = orologio.nsecsElapsed();
    ultimo = clickNs;
    guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  });
  loop.exec();
  ticker.stop();
  mFunz::SetDialogHandler(prima);
  return m;
}

double MotoreDaSolo(contCreaSistema& p) {
  engine::Richiesta r;
  r.numeriSelezionati = guitest::Controllo<Numbers90>(p, "oNumeri")->GetNumeriSelezionati();
  r.condizioni = p.Stato().oCondizioni;
  r.iGaranzia = guitest::Controllo<QComboBox>(p, "cboRiduzione")->currentIndex();
  engine::MotoreSistema m;
  m.ImpostaRandom(std::make_shared<engine::RandomSeminato>(kSeme));
  QElapsedTimer t;
  t.start();
  const engine::EsitoElaborazione e = m.Elabora(r);
  benchmark::DoNotOptimize(e.stato);
  return t.nsecsElapsed() / 1e6;
}

// N numbers spread over 1..90, guarantee index g; with `somma` the sum condition
// 100..200 is on.
void BM_PageRun(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const int n = static_cast<int>(state.range(0));
  contCreaSistema p;
  p.show();
  QApplication::processEvents();
  for (int i = 0; i < n; ++i) guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(1 + (i * 89) / std::max(1, n - 1));
  p.AggiornaLabel();
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(static_cast<int>(state.range(1)));
  if (state.range(2)) {
    guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
    guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("200");
  }

  double gap = 0, click = 0, motore = 0;
  for (auto _ : state) {
    const Misura m = UnaEsecuzione(p);
    gap = std::max(gap, m.gapMaxMs);
    click += m.clickFineMs;
    state.PauseTiming();
    motore += MotoreDaSolo(p);
    state.ResumeTiming();
  }
  const double volte = static_cast<double>(state.iterations());
  state.counters["ui_max_gap_ms"] = gap;
  state.counters["click_to_end_ms"] = click / volte;
  state.counters["engine_ms"] = motore / volte;
  state.counters["overhead_ms"] = (click - motore) / volte;
  state.counters["columns"] = static_cast<double>(p.Ridotte().Count());
}
BENCHMARK(BM_PageRun)
    ->ArgNames({"N", "g", "somma"})
    ->Args({40, 1, 0})
    ->Args({30, 2, 0})
    ->Args({70, 1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PageSave(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  DbSQLite db(dir.filePath("UserData.s3db"));
  if (!db.CreateDatabaseFile() || !userDB::CreateUserDatabase(db)) {
    state.SkipWithError("no user database");
    return;
  }
  userDB::SetUDB(&db);
  contCreaSistema p;
  p.show();
  QApplication::processEvents();
  for (int i = 1; i <= 40; ++i) guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(i);
  p.AggiornaLabel();
  UnaEsecuzione(p);
  if (p.Ridotte().Count() != 3'838'380) {
    state.SkipWithError("system not built");
    return;
  }

  double gap = 0, totale = 0;
  for (auto _ : state) {
    QEventLoop loop;
    QElapsedTimer orologio;
    qint64 ultimo = -1, confermaNs = 0;
    bool finito = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 ora = orologio.nsecsElapsed();
      // The name is confirmed: the dialog's own loop has ended.
      if (confermaNs == 0) {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<wNomeSistema*>(w); d && d->isVisible()) {
            confermaNs = orologio.nsecsElapsed();
            ultimo = confermaNs;
            d->cmdSalva->Push();
            return;
          }
        return;
      }
      gap = std::max(gap, (ora - ultimo) / 1e6);
      if (qEnvironmentVariableIsSet("BENCH_GAPS") && (ora - ultimo) > 20'000'000)
        fprintf(stderr, "gap %.1f ms at %.1f ms after the name\n", (ora - ultimo) / 1e6, (ultimo - confermaNs) / 1e6);
      ultimo = ora;
      if (!finito && !p.SalvataggioInCorso()) {
        finito = true;
        totale += (ora - confermaNs) / 1e6;
        loop.quit();
      }
    });
    orologio.start();
    ticker.start();
    QTimer::singleShot(5, [&] { guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push(); });
    loop.exec();
    ticker.stop();
    state.PauseTiming();
    db.SQLExecute("delete from SS02_COLONNE; delete from SS01_SISTEMI;");
    state.ResumeTiming();
  }
  userDB::SetUDB(nullptr);
  state.counters["ui_max_gap_ms"] = gap;
  state.counters["save_ms"] = totale / static_cast<double>(state.iterations());
  state.counters["columns"] = static_cast<double>(p.Ridotte().Count());
}
BENCHMARK(BM_PageSave)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
