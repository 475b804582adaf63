// A start while another program holds the archive exclusively (nothing of it
// can be read), in the bench's own process (offscreen unless QT_QPA_PLATFORM
// says otherwise), on a data folder of its own with a saved system; every
// message is answered at once. One start a process: the program has one
// main window.
//
// Counters:
//   avvio_ms: the start itself (the application's Open event, which makes and
//     shows the window), the archive held;
//   attesa_max_ms: the longest the window's thread does not answer while the
//     archive stays held, from the end of the start (the four pages behind the
//     archive page built) over one second (goal: at most 100 ms);
//   riapertura_ms: from the other program's letting go to the archive page,
//     the banner and the saved-systems page's draw read;
//   riapertura_max_ms: the longest the window's thread does not answer
//     meanwhile (goal: at most 100 ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "AppMain.h"
#include "BenchHold.h"
#include "BenchTicker.h"
#include "Controlli.h"
#include "ListGrid.h"
#include "Log.h"
#include "STARTUP.h"
#include "archive/contStorico.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "wMain.h"

namespace {

// Runs the event loop for `ms`, or until `done`.
template <typename Done>
bool SpinUntil(Done done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return done();
}

void BM_StartWithTheArchiveHeld(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  mFunz::SetDialogHandler({[](const QString&, const QString&, const QString&, bool) {},
                           [](const QString&, const QString&, const QString&) { return false; }, {}});
  QTemporaryDir dir;
  const QString dati = dir.filePath(QStringLiteral("dati/"));
  STARTUP primo;
  primo.overrideContIni = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
  primo.overrideAppData = dati;
  primo.CreaCartelleProgramma();
  const QString archivio = primo.pathAppIni() + QStringLiteral("Quintora.s3db");
  {
    // A saved system, scored against the draw the archive page selects.
    DbSQLite db(primo.pathAppIni() + QStringLiteral("UserData.s3db"));
    SS01_SISTEMI s;
    s.SS01_DATA = QDate(2024, 5, 1);
    s.SS01_NOME = QStringLiteral("Alfa");
    s.SS01_NUMERI = QStringLiteral("1,2,3,4,5,6,7");
    s.SS01_TOT_NUMERI = 7;
    s.SS01_GARANZIA_DEL = 6;
    s.SS01_GARANZIA_CON = 6;
    s.SS01_TOT_COLONNE = 2;
    if (!db.Connect() ||
        !userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}}, &db).ok) {
      state.SkipWithError("sistema di prova non salvato");
      return;
    }
  }
  App::SetStartupOverrides(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"), dati);

  for (auto _ : state) {
    auto hold = std::make_unique<benchsupport::Hold>(archivio);
    if (!hold->Ok()) {
      state.SkipWithError("l'altra connessione non tiene l'archivio");
      break;
    }
    QElapsedTimer t;
    t.start();
    App::Event_Open();
    state.counters["avvio_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
    wMain* w = wMain::Instance();
    if (!SpinUntil([w] { return w->PagineCostruite(); }, 60000) || !mDB::InAttesa()) {
      state.SkipWithError("l'avvio non attende l'archivio");
      break;
    }

    benchsupport::UiTicker ticker;
    ticker.Start();
    SpinUntil([] { return false; }, 1000);
    ticker.Stop();
    state.counters["attesa_max_ms"] = ticker.LongestMs();

    auto* estrazioni = guitest::Controllo<ListGrid>(w, QStringLiteral("grdEstrazioni"));
    contSistemiSalvati* sistemi = w->cntSistSalvati();
    ticker.Start();
    SpinUntil([] { return false; }, 20);
    t.restart();
    hold.reset();
    const bool letto = SpinUntil(
        [&] {
          return !mDB::InAttesa() && estrazioni->ListCount() > 0 && w->Stato().dTotJackpot > 0 &&
                 sistemi->Stato().scelta.concorso == w->cntStorico()->Stato().concorso &&
                 sistemi->Stato().scelta.concorso > 0;
        },
        60000);
    state.counters["riapertura_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
    SpinUntil([] { return false; }, 50);
    ticker.Stop();
    state.counters["riapertura_max_ms"] = ticker.LongestMs();
    if (!letto) {
      std::fprintf(stderr, "in attesa %d, estrazioni %d, jackpot %.0f, concorso %lld / %lld\n", mDB::InAttesa(),
                   estrazioni->ListCount(), w->Stato().dTotJackpot,
                   static_cast<long long>(sistemi->Stato().scelta.concorso),
                   static_cast<long long>(w->cntStorico()->Stato().concorso));
      state.SkipWithError("le pagine non hanno letto l'archivio lasciato libero");
    }
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_StartWithTheArchiveHeld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
