// "Gioca OnLine" on a saved system of 5,245,786 columns (the integral system
// of 42 numbers), as the program does it: the saved-systems page holds the
// system and hands it to the online-play window, whose module this program
// loads the first time (it is linked as the program is).
//
// Each opening is timed from the click to the window on screen with its grid
// painted, and the user-interface thread is watched all along by a timer that
// should fire every millisecond:
//   ui_max_stall_ms   the longest the thread was held (the goal: under 100 ms);
//   click_ms          the click's own handler, hand-over of the columns included;
//   handover_ms       the page making the compact block it hands over;
//   window_peak_MB    the most the process's resident memory grew above what it
//                     was before the click (the goal: under 300 MB);
//   kept_MB           what it still holds above that once the window is closed;
//   bytes_per_column  what the handed-over block keeps per column.
// First: the module and Qt WebEngine loaded and the web engine started by this
// opening. Again: the window closed and opened anew, the module in place.
// Open: pressed again while the window is open (another system chosen).
//
// Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "AppMain.h"
#include "BenchArchive.h"
#include "BenchTicker.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "IntegralSystem.h"
#include "ListGrid.h"
#include "Log.h"
#include "ModuloGiocaOnline.h"
#include "data/user/ColonneCompatte.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"

namespace {

constexpr int kNumeri = 42;  // C(42,6) = 5,245,786 columns

qint64 StatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
  return 0;
}
double ResidentMb() { return static_cast<double>(StatusKb("VmRSS:")) / 1024.0; }
// The peak resident memory is counted again from now on.
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}
double PeakMb() { return static_cast<double>(StatusKb("VmHWM:")) / 1024.0; }

QWidget* OnlineWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("wGiocaOnline") && w->isVisible()) return w;
  return nullptr;
}

// The page with the system's columns loaded, as after choosing it.
struct Scene {
  Scene() {
    benchsupport::OpenShippedArchive(dir);
    user = std::make_unique<DbSQLite>(dir.filePath(QStringLiteral("UserData.s3db")));
    if (!user->CreateDatabaseFile() || !userDB::CreateUserDatabase(*user)) std::abort();
    userDB::SetUDB(user.get());
    page = std::make_unique<contSistemiSalvati>();
    page->resize(1260, 719);
    page->show();
    // A system stored without its columns, which the page then takes as just
    // saved: its columns are those handed over, never read back.
    SS01_SISTEMI s;
    s.SS01_NOME = QStringLiteral("Grande");
    qint64 id = 0;
    if (!userDB::Insert_SS01(s, &id)) std::abort();
    page->SistemaAggiunto(id, testsupport::Integrale(testsupport::DaUnoA(kNumeri)));
    button = page->findChild<CustButton*>(QStringLiteral("cmdGiocaOnline"));
    if (!button) std::abort();
    QApplication::processEvents();
  }
  QTemporaryDir dir;
  std::unique_ptr<DbSQLite> user;
  std::unique_ptr<contSistemiSalvati> page;
  CustButton* button = nullptr;
};

// Made in main() once the application object exists, gone before it goes.
std::unique_ptr<Scene> g_scene;
Scene& TheScene() { return *g_scene; }

struct Opening {
  double stallMs = 0, clickMs = 0, totalMs = 0, peakMb = 0;
};

// Presses the button inside the event loop and runs the loop until the
// window is up with its grid painted and the thread has been free for a
// while; the watch timer measures every gap of the thread meanwhile.
Opening Open(Scene& s, double baseMb) {
  Opening o;
  benchsupport::UiTicker watch;
  watch.Start();
  const QElapsedTimer& clock = watch.Clock();
  bool clicked = false;
  QTimer::singleShot(5, [&] {
    const qint64 t0 = clock.nsecsElapsed();
    s.button->Push();
    o.clickMs = static_cast<double>(clock.nsecsElapsed() - t0) / 1e6;
    clicked = true;
  });
  qint64 shownAt = -1;
  while (clock.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (clicked && shownAt < 0) {
      if (QWidget* w = OnlineWindow()) {
        w->repaint();
        shownAt = clock.nsecsElapsed();
        o.totalMs = static_cast<double>(shownAt) / 1e6 - 5;
      }
    }
    // A second after the window came up, the web view's start included.
    if (shownAt >= 0 && clock.nsecsElapsed() - shownAt > 1000000000LL) break;
  }
  watch.Stop();
  o.stallMs = watch.LongestMs();
  o.peakMb = PeakMb() - baseMb;
  return o;
}

void CloseWindow() {
  QPointer<QWidget> w = OnlineWindow();
  if (!w) return;
  w->close();
  QElapsedTimer t;
  t.start();
  while (w && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Report(benchmark::State& state, const Opening& worst, double keptMb) {
  state.counters["ui_max_stall_ms"] = worst.stallMs;
  state.counters["click_ms"] = worst.clickMs;
  state.counters["window_peak_MB"] = worst.peakMb;
  state.counters["kept_MB"] = keptMb;
  // The page hands the window the block it holds itself: no copy is made.
  QElapsedTimer t;
  t.start();
  const std::shared_ptr<const ColonneCompatte> block = TheScene().page->Stato().Ridotte.Blocco();
  state.counters["handover_ms"] = static_cast<double>(t.nsecsElapsed()) / 1e6;
  if (!block || block->Empty()) {
    state.SkipWithError("no columns");
    return;
  }
  state.counters["bytes_per_column"] = static_cast<double>(block->BytesHeld()) / static_cast<double>(block->Count());
  state.counters["columns"] = static_cast<double>(block->Count());
}

enum class Apertura { Prima, DiNuovo, AFinestraAperta };

void Measure(benchmark::State& state, Apertura kind) {
  Scene& s = TheScene();
  if (kind == Apertura::Prima && giocaonline::Disponibile()) {
    state.SkipWithError("the module is loaded already: this one must run first");
    return;
  }
  if (kind != Apertura::Prima && !giocaonline::Disponibile()) Open(s, ResidentMb());
  Opening worst;
  double kept = 0;
  for (auto _ : state) {
    if (kind == Apertura::AFinestraAperta && !OnlineWindow()) Open(s, ResidentMb());
    if (kind != Apertura::AFinestraAperta) CloseWindow();
    QApplication::processEvents();
    const double base = ResidentMb();
    ResetPeak();
    const Opening o = Open(s, base);
    state.SetIterationTime(o.totalMs / 1000.0);
    if (o.stallMs >= worst.stallMs) worst = o;
    worst.peakMb = std::max(worst.peakMb, o.peakMb);
    if (kind != Apertura::AFinestraAperta) {
      CloseWindow();
      QApplication::processEvents();
      kept = std::max(kept, ResidentMb() - base);
    }
  }
  Report(state, worst, kept);
  CloseWindow();
}

void BM_FirstOpening(benchmark::State& state) { Measure(state, Apertura::Prima); }
void BM_OpenAgain(benchmark::State& state) { Measure(state, Apertura::DiNuovo); }
void BM_PressedWhileOpen(benchmark::State& state) { Measure(state, Apertura::AFinestraAperta); }
BENCHMARK(BM_FirstOpening)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAgain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressedWhileOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Log::SetSink([](const QString&) {});
  App::PreparaApplicazione();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_scene = std::make_unique<Scene>();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseWindow();
  g_scene.reset();
  return 0;
}
