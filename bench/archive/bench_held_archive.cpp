// The archive held by another program, as a player meets it: another
// connection holds the archive file (BEGIN EXCLUSIVE: nothing can be read; or
// BEGIN IMMEDIATE: a write of its own under way, nothing else can write).
//
// The download window opened on a copy of the shipped archive with the hold
// already there, then "Aggiorna estrazioni" against the local results site:
// the longest the window's thread does not answer from the opening until the
// update has given up (goal: at most 100 ms), and how long the update takes
// to give up (about 10 s: one budget of waiting for the whole update).
//
// Each statistics window that reads the archive on the window's thread,
// opened (and, for the two trend windows, asked for a number's figures) with
// the archive held exclusively: the longest the window's thread does not
// answer (goal: at most 100 ms).
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchTicker.h"
#include "CustButton.h"
#include "Log.h"
#include "Numbers90light.h"
#include "ResultsSite.h"
#include "data/archive/mDB.h"
#include "stats/StatsWindows.h"
#include "wSync.h"

namespace {

const QString kHistory = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");
const char* const kHolds[] = {"begin exclusive", "begin immediate"};

// Another connection's hold on the archive file while it lives.
class Hold {
 public:
  Hold(const QString& file, const char* how) : other_(file) {
    ok_ = other_.Connect();
    if (ok_) other_.SQLExecute(QString::fromLatin1(how));
    ok_ = ok_ && !other_.Error;
  }
  ~Hold() { other_.SQLExecute(QStringLiteral("rollback")); }
  bool Ok() const { return ok_; }

 private:
  DbSQLite other_;
  bool ok_ = false;
};

// Runs the event loop for `ms`.
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_UpdateWithTheArchiveHeld(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const char* how = kHolds[state.range(0)];
  state.SetLabel(how);
  QTemporaryDir dir;
  ResultsSite site;
  QString error;
  if (!site.LoadHistory(kHistory, &error) || !site.Listen()) {
    state.SkipWithError("sito locale non avviato");
    return;
  }
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
  std::vector<double> longest, durations;
  for (auto _ : state) {
    state.PauseTiming();
    benchsupport::OpenShippedArchive(dir);
    const QString file = mDB::DB->DatabaseFile;
    state.ResumeTiming();
    {
      Hold hold(file, how);
      if (!hold.Ok()) {
        state.SkipWithError("l'altra connessione non tiene l'archivio");
        break;
      }
      benchsupport::UiTicker ticker;
      ticker.Start();
      Spin(20);
      QPointer<wSync> w = new wSync;
      w->Prepara();
      w->show();
      Spin(300);  // the window up, as the player sees it before pressing
      QElapsedTimer run;
      run.start();
      w->cmdSync->Push();
      while (w->AggiornamentoInCorso() && run.elapsed() < 60000) Spin(5);
      durations.push_back(run.elapsed() / 1000.0);
      Spin(50);
      ticker.Stop();
      longest.push_back(ticker.LongestMs());
      if (w->LogMessages().value(w->LogCount() - 1) != QStringLiteral("Aggiornamento interrotto."))
        state.SkipWithError("l'aggiornamento non si è fermato sull'archivio tenuto");
      delete w;
    }
    state.PauseTiming();
    mDB::DB.reset();
    state.ResumeTiming();
  }
  if (longest.empty()) return;
  std::sort(longest.begin(), longest.end());
  std::sort(durations.begin(), durations.end());
  state.counters["attesa_max_ms"] = longest[longest.size() / 2];
  state.counters["attesa_peggiore_ms"] = longest.back();
  state.counters["resa_s"] = durations[durations.size() / 2];
}
BENCHMARK(BM_UpdateWithTheArchiveHeld)->DenseRange(0, 1)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// A statistics window opened and asked for its figures, then closed.
struct StatsWindow {
  const char* name;
  std::function<QDialog*()> open;
};

template <class T>
QDialog* Open() {
  auto* w = new T;
  w->show();
  return w;
}

const std::vector<StatsWindow>& StatsWindows() {
  static const std::vector<StatsWindow> windows = {
      {"wStatsPronNumRit", Open<wStatsPronNumRit>},
      {"wStatsPronNumSpia", Open<wStatsPronNumSpia>},
      {"wStatsCronomiaFreq", Open<wStatsCronomiaFreq>},
      {"wStatsCronomiaRit", Open<wStatsCronomiaRit>},
      {"wStatsImpMediVinc", Open<wStatsImpMediVinc>},
      {"wStatsFirmaGrafica", Open<wStatsFirmaGrafica>},
      {"wStatsAndamentoNumeri",
       [] {
         auto* w = new wStatsAndamentoNumeri;
         w->show();
         w->cmdSelTutti->Push();
         return static_cast<QDialog*>(w);
       }},
      {"wStatsAndamentoRitardi",
       [] {
         auto* w = new wStatsAndamentoRitardi;
         w->show();
         w->oNum->SelezionaNumero(17);
         w->oNum_Action(17, 1);
         return static_cast<QDialog*>(w);
       }},
  };
  return windows;
}

void BM_StatsWindowWithTheArchiveHeld(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const StatsWindow& window = StatsWindows().at(static_cast<size_t>(state.range(0)));
  state.SetLabel(window.name);
  QTemporaryDir dir;
  benchsupport::OpenShippedArchive(dir);
  Hold hold(mDB::DB->DatabaseFile, kHolds[0]);
  if (!hold.Ok()) {
    state.SkipWithError("l'altra connessione non tiene l'archivio");
    return;
  }
  std::vector<double> longest;
  for (auto _ : state) {
    benchsupport::UiTicker ticker;
    ticker.Start();
    Spin(20);
    QDialog* w = window.open();
    Spin(50);
    ticker.Stop();
    longest.push_back(ticker.LongestMs());
    delete w;
  }
  std::sort(longest.begin(), longest.end());
  state.counters["attesa_max_ms"] = longest[longest.size() / 2];
  state.counters["attesa_peggiore_ms"] = longest.back();
  mDB::DB.reset();
}
BENCHMARK(BM_StatsWindowWithTheArchiveHeld)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The local site directly, whatever proxy the machine names.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(name);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
