// A start on a user database of one saved system of 5,245,786 columns (about
// 210 MB, written by SQL), in the bench's own process (offscreen unless
// QT_QPA_PLATFORM says otherwise); every message is answered at once. One
// start a process: the program has one main window.
//
// Counters:
//   avvio_ms: the start itself (the application's Open event, which makes and
//     shows the window);
//   controllo_ms: from the start to the saved-systems list read, once SQLite's
//     check of the file, off the window's thread, has its verdict;
//   controllo_max_ms: the longest the window's thread does not answer
//     meanwhile, from the start's end to the list read (goal: at most 100 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "AppMain.h"
#include "BenchTicker.h"
#include "ListGrid.h"
#include "Log.h"
#include "STARTUP.h"
#include "SistemaIntegraleSql.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "wMain.h"

namespace {

bool SpinUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

void BM_StartWithALargeUserDatabase(benchmark::State& state) {
  mFunz::SetDialogHandler({[](const QString&, const QString&, const QString&, bool) {},
                           [](const QString&, const QString&, const QString&) { return false; }});
  QTemporaryDir dir;
  const QString dati = dir.filePath(QStringLiteral("dati/"));
  STARTUP primo;
  primo.overrideContIni = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
  primo.overrideAppData = dati;
  primo.CreaCartelleProgramma();
  QString errore;
  if (testsupport::SalvaIntegraleConSql(primo.pathAppIni() + QStringLiteral("UserData.s3db"), 42,
                                        QStringLiteral("Integrale di 42 numeri"), &errore) < 0) {
    state.SkipWithError(qPrintable("sistema grande non scritto: " + errore));
    return;
  }
  App::SetStartupOverrides(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"), dati);
  for (auto _ : state) {
    benchsupport::UiTicker ticker;
    QElapsedTimer t;
    t.start();
    App::Event_Open();
    state.counters["avvio_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
    ticker.Start();
    wMain* w = wMain::Instance();
    auto* lista = w->findChild<ListGrid*>(QStringLiteral("grdSistemi"));
    const bool letto = SpinUntil(
        [&] {
          if (!lista) lista = w->findChild<ListGrid*>(QStringLiteral("grdSistemi"));
          return !userDB::InAttesa() && lista && lista->ListCount() == 1;
        },
        120000);
    state.counters["controllo_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
    QApplication::processEvents();
    ticker.Stop();
    state.counters["controllo_max_ms"] = ticker.LongestMs();
    if (!letto) state.SkipWithError("l'elenco dei sistemi salvati non è stato letto");
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_StartWithALargeUserDatabase)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("BENCH_DEBUG")) Log::SetSink([](const QString&) {});
  App::PreparaApplicazione();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
