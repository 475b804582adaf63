// How long the download keeps the user-interface thread busy at a stretch,
// whatever the results site sends. The chain of download steps runs on this
// thread against the local results site (served from a thread of its own, so
// that its writing costs nothing here) and brings up to date an archive that
// lacks the last draw of the history; a 1 ms timer on this thread records the
// longest gap between its ticks: the longest stall. Between events the thread
// sleeps, as in the program's own event loop: a thread that kept polling would
// be the first the system sets aside on a busy machine, and its waits for a
// processor would be counted as stalls of the download.
//
// Replies: an ordinary detail page; a detail page padded to the size cap with
// its markers after the padding (read and stored); a page of the size cap
// without any marker (every search runs to its end); a page of 100 MB (cut at
// the cap); a year page padded to the cap. Goal: no stall over 100 ms.
//
// Counters: the longest stall of the median run and of the worst run, and the
// processor time the thread itself spent in the worst run's longest stall: a
// stall much longer than that time was spent waiting (for a processor, a lock,
// the disk), not working.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "ClsHttp.h"
#include "HistoryFile.h"
#include "Log.h"
#include "ResultsSite.h"
#include "SyncChain.h"
#include "TrimmedHistory.h"
#include "data/archive/mDB.h"

namespace {

const QString kHistory = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");

// The archive of the history without its last draw, built once.
const QString& StaleArchive() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString csv = dir.filePath(QStringLiteral("storico.csv"));
    if (!testsupport::WriteTrimmedHistory(kHistory, 1, csv)) return QString();
    const QString archive = dir.filePath(QStringLiteral("base.s3db"));
    QString error;
    if (!mHistory::BuildReferenceArchive(csv, archive, &error)) return QString();
    return archive;
  }();
  return path;
}

// The site, serving from its own thread.
struct Site {
  Site() {
    site.moveToThread(&thread);
    thread.start();
    Run([this] {
      QString error;
      ok = site.LoadHistory(kHistory, &error) && site.Listen();
    });
  }
  ~Site() {
    Run([this] { site.ClearReplies(); });
    thread.quit();
    thread.wait();
  }
  void Run(const std::function<void()>& f) { QMetaObject::invokeMethod(&site, f, Qt::BlockingQueuedConnection); }
  ResultsSite site;
  QThread thread;
  bool ok = false;
};

Site* server = nullptr;

// Processor time of the calling thread so far, in nanoseconds.
qint64 ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

enum Case { Ordinary, PaddedToTheCap, NoMarkersAtTheCap, HundredMegabytes, YearPageAtTheCap };

void BM_DownloadStall(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const QString& base = StaleArchive();
  if (base.isEmpty()) {
    state.SkipWithError("archivio di partenza non costruito");
    return;
  }
  if (!server || !server->ok) {
    state.SkipWithError("sito locale non avviato");
    return;
  }
  ResultsSite& site = server->site;
  const auto& draws = site.Draws();
  const QString data = draws.last().value(QStringLiteral("data"));
  const QString detailPath = QStringLiteral("/estrazioni/") + data.mid(8, 2) + u'-' + data.mid(5, 2) + u'-' + data.left(4);
  const QString yearPath = QStringLiteral("/estrazioni/") + data.left(4);
  const QByteArray page = ResultsSite::DetailPageOf(draws.last());
  const auto which = static_cast<Case>(state.range(0));
  bool stores = true;
  server->Run([&] {
    site.ClearReplies();
    site.faults = {};
    switch (which) {
      case Ordinary:
        break;
      case PaddedToTheCap:
        site.faults.hugePath = detailPath;
        site.faults.hugeBytes = ClsHttp::kMaxBytes - page.size() - 7;  // with "<!--" and "-->"
        break;
      case NoMarkersAtTheCap: {
        QByteArray junk;
        while (junk.size() < ClsHttp::kMaxBytes) junk += "<tr><td>Pagina senza contrassegni</td><td>0</td></tr>\n";
        junk.truncate(ClsHttp::kMaxBytes);
        site.SetReply(detailPath, {200, junk});
        stores = false;
        break;
      }
      case HundredMegabytes:
        site.faults.hugePath = detailPath;
        site.faults.hugeBytes = 100ll * 1024 * 1024;
        stores = false;
        break;
      case YearPageAtTheCap: {
        const QByteArray year = site.YearPage(data.left(4).toInt());
        site.faults.hugePath = yearPath;
        site.faults.hugeBytes = ClsHttp::kMaxBytes - year.size() - 7;
        break;
      }
    }
  });
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());

  QTemporaryDir dir;
  const QString work = dir.filePath(QStringLiteral("lavoro.s3db"));
  // The longest stall of each run, with the thread's processor time in it (ms).
  std::vector<std::pair<double, double>> longestOfRun;
  for (auto _ : state) {
    state.PauseTiming();
    benchsupport::OpenArchiveCopy(base, work);
    SyncChain chain;
    chain.Prepara();
    QStringList rows;
    QObject::connect(&chain, &SyncChain::RigaLog, &chain, [&rows](const QString& m) { rows << m; });
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, cpuAtLast = 0, cpuInLongest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed(), cpu = ThreadCpuNs();
      if (now - last > longest) {
        longest = now - last;
        cpuInLongest = cpu - cpuAtLast;
      }
      last = now;
      cpuAtLast = cpu;
    });
    state.ResumeTiming();

    clock.start();
    cpuAtLast = ThreadCpuNs();
    tick.start();
    chain.Avvia();
    // (Not the overload with a time limit: it never waits for an event.)
    while (chain.InCorso() && clock.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();

    state.PauseTiming();
    if (clock.nsecsElapsed() - last > longest) {
      longest = clock.nsecsElapsed() - last;
      cpuInLongest = ThreadCpuNs() - cpuAtLast;
    }
    longestOfRun.emplace_back(longest / 1e6, cpuInLongest / 1e6);
    const bool stored = rows.contains(QStringLiteral("Sincronizzo estrazione - END."));
    if (chain.InCorso() || stored != stores)
      state.SkipWithError(qPrintable(QStringLiteral("esito inatteso: ") + rows.value(rows.size() - 2)));
    mDB::DB.reset();
    state.ResumeTiming();
  }
  if (longestOfRun.empty()) return;
  std::sort(longestOfRun.begin(), longestOfRun.end());
  state.counters["stallo_max_ms"] = longestOfRun[longestOfRun.size() / 2].first;
  state.counters["stallo_peggiore_ms"] = longestOfRun.back().first;
  state.counters["cpu_nello_stallo_peggiore_ms"] = longestOfRun.back().second;
}
BENCHMARK(BM_DownloadStall)
    ->ArgName("risposta")
    ->Arg(Ordinary)
    ->Arg(PaddedToTheCap)
    ->Arg(NoMarkersAtTheCap)
    ->Arg(HundredMegabytes)
    ->Arg(YearPageAtTheCap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The local site directly, whatever proxy the machine names.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(name);
  Site site;
  server = &site;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
