// The program's start as a user meets it: from the moment the process is
// started to the end of the first complete paint of the archive page, which
// the program writes to its debug log ("wMain - Avvio completato in N ms").
// Warm: one start before the measured ones fills the data folder and the
// system's file cache. Each start waits a quarter of a second first, so that
// the teardown of the one before it is over. Each measured start runs the real program
// (build/bin/quintora) on the display of the environment (offscreen when there
// is none) with its own data folder, and is ended once the line appears.
//
// Counters: rss_MB, the program's resident memory at that moment; pages_ms and
// pages_rss_MB, when the program has also built the four pages hidden behind
// the archive page, which follow the first paint ("wMain - Pagine pronte in
// N ms", counted from main()), and its memory then; in_process_ms,
// the time the program itself counts from main() (the rest is the loading of
// the program and its libraries); cpu_ms, the processor time its threads had
// by then, which other work on the machine moves less than the wall time.
//
// The yardstick: each measured start of the program follows, in the same
// conditions, a start of a bare Qt widgets window with a menu bar and a table
// of 200 x 25 (bench/app/minimal_window.cpp, reporting its first paint the
// same way). minimal_ms, minimal_rss_MB, minimal_cpu_ms and
// minimal_in_process_ms are its figures;
// ratio is the program's time over the window's, cpu_ratio the same for the
// processor time.
//
// BM_StartWithTheUserDatabase: the same start on a data folder whose user
// database holds 1 or 2 saved systems of 5,245,786 columns each (about 210
// MB; about 440 MB), each start paired with one on the shipped user database
// in the same run, warm, without the bare window: SQLite's check of a large
// file begins once the window has painted, so its size does not move the
// start (goal: vs_shipped, the median of the pairs' ratios, at most 1.3).
// The longest hold of the window while that check runs is
// bench_large_user_start's.
//
// BM_StartWithAListOfWritesNotMade: the same start on a data folder whose list
// of writes not made holds 20,000 lines (1.8 MB) or 1,800,000 (160 MB), in
// pairs with the start on the shipped files (goal: vs_shipped at most 1.1).
//
// "archivio tenuto": the same start while another connection holds the data
// folder's archive exclusively (nothing of it can be read) from before the
// program starts to its end: the window comes without waiting for the file,
// says so over itself and reads the archive once it is free (goal: ratio at
// most 1.3).

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>
#include <memory>
#include <optional>

#include "BenchHold.h"
#include "SistemaIntegraleSql.h"

namespace {

struct Start {
  double seconds = 0;
  double rssMb = 0;
  double inProcessMs = 0;
  double cpuMs = 0;
  double pagesMs = 0;
  double pagesRssMb = 0;
};

QTemporaryDir* g_home = nullptr;

double ResidentMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+)\\s+kB"));
  const auto m = rss.match(QString::fromLatin1(status.readAll()));
  return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

// The program started: build/bin/quintora, or the one QUINTORA_BENCH_PROGRAM
// names (another build of it, to compare with; it must write the same line).
QString Program() {
  const QString other = qEnvironmentVariable("QUINTORA_BENCH_PROGRAM");
  return other.isEmpty() ? QStringLiteral(QUINTORA_BINARY_DIR "/bin/quintora") : other;
}

// Processor time the program's threads have had so far (their schedstat
// counters, in nanoseconds); less moved by other work on the machine than the
// wall time.
double CpuMs(qint64 pid) {
  double ns = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
    if (f.open(QIODevice::ReadOnly)) ns += QString::fromLatin1(f.readAll()).section(u' ', 0, 0).toDouble();
  }
  return ns / 1e6;
}

// The bare window started beside it.
QString MinimalWindow() { return QStringLiteral(QUINTORA_BINARY_DIR "/bench/app/minimal_window"); }

// Starts a program once and waits for the line of its first paint (at most
// 30 s); nullopt when it does not come.
std::optional<Start> StartOnce(const QString& program, const QString& home);
std::optional<Start> StartOnce(const QString& program) { return StartOnce(program, g_home->path()); }

std::optional<Start> StartOnce(const QString& program, const QString& home) {
  static const QRegularExpression done(QStringLiteral("Avvio completato in (\\d+) ms"));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home);
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               env.contains(QStringLiteral("DISPLAY")) ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
  // The program's debug log, which says when it painted, to standard error.
  env.insert(QStringLiteral("QUINTORA_LOG"), QStringLiteral("terminale"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setReadChannel(QProcess::StandardError);

  // Each start begins on a quiet machine, as a player's does: the system and
  // the X server have finished tearing down the start before it (its memory,
  // its window and its shared picture), which otherwise runs beside this one
  // and slows whichever start comes next.
  QThread::msleep(250);
  QElapsedTimer t;
  t.start();
  p.start(program, {});
  QByteArray seen;
  std::optional<Start> out;
  while (!out && t.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
    if (!p.waitForReadyRead(100)) continue;
    seen += p.readAllStandardError();
    const auto m = done.match(QString::fromUtf8(seen));
    if (m.hasMatch()) {
      out = Start{static_cast<double>(t.nsecsElapsed()) / 1e9, ResidentMb(p.processId()), m.captured(1).toDouble(),
                  CpuMs(p.processId())};
    }
  }
  // The program's hidden pages, when it builds them (the bare window does not):
  // at most 3 s more.
  static const QRegularExpression pages(QStringLiteral("Pagine pronte in (\\d+) ms"));
  if (out && program == Program()) {
    QElapsedTimer more;
    more.start();
    for (;;) {
      const auto m = pages.match(QString::fromUtf8(seen));
      if (m.hasMatch()) {
        out->pagesMs = m.captured(1).toDouble();
        out->pagesRssMb = ResidentMb(p.processId());
        break;
      }
      if (more.elapsed() > 3000 || p.state() == QProcess::NotRunning) break;
      if (p.waitForReadyRead(100)) seen += p.readAllStandardError();
    }
  }
  p.kill();
  p.waitForFinished(5000);
  if (!out)
    std::fprintf(stderr, "bench_startup: no start-up line from %s; it wrote:\n%s\n", qPrintable(program),
                 seen.constData());
  return out;
}

void BM_StartToFirstPaint(benchmark::State& state) {
  const bool held = state.range(0) == 1;
  if (held) state.SetLabel("archivio tenuto");
  double rss = 0, inProcess = 0, cpu = 0, pagesMs = 0, pagesRss = 0, minimal = 0, minimalRss = 0, minimalCpu = 0, minimalInProcess = 0;
  double ratio = 0, cpuRatio = 0;
  int runs = 0;
  for (auto _ : state) {
    const std::optional<Start> m = StartOnce(MinimalWindow());
    std::unique_ptr<benchsupport::Hold> hold;
    if (held) {
      // The data folder's archive, held by another connection.
      hold = std::make_unique<benchsupport::Hold>(
          g_home->filePath(QStringLiteral("it.quintora.Quintora/IniFiles/Quintora.s3db")));
      if (!hold->Ok()) {
        state.SkipWithError("the other connection does not hold the archive");
        break;
      }
    }
    const std::optional<Start> s = StartOnce(Program());
    hold.reset();
    if (!s || !m) {
      state.SkipWithError(s ? "the bare window did not finish its start" : "the program did not finish its start");
      break;
    }
    state.SetIterationTime(s->seconds);
    rss += s->rssMb;
    pagesMs += s->pagesMs;
    pagesRss += s->pagesRssMb;
    inProcess += s->inProcessMs;
    cpu += s->cpuMs;
    minimal += m->seconds * 1000;
    minimalRss += m->rssMb;
    minimalCpu += m->cpuMs;
    minimalInProcess += m->inProcessMs;
    ratio += s->seconds / m->seconds;
    cpuRatio += m->cpuMs > 0 ? s->cpuMs / m->cpuMs : 0;
    ++runs;
  }
  if (runs > 0) {
    state.counters["rss_MB"] = rss / runs;
    state.counters["pages_ms"] = pagesMs / runs;
    state.counters["pages_rss_MB"] = pagesRss / runs;
    state.counters["in_process_ms"] = inProcess / runs;
    state.counters["cpu_ms"] = cpu / runs;
    state.counters["minimal_ms"] = minimal / runs;
    state.counters["minimal_rss_MB"] = minimalRss / runs;
    state.counters["minimal_cpu_ms"] = minimalCpu / runs;
    state.counters["minimal_in_process_ms"] = minimalInProcess / runs;
    state.counters["ratio"] = ratio / runs;
    state.counters["cpu_ratio"] = cpuRatio / runs;
  }
}
BENCHMARK(BM_StartToFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(false);

// A data folder of its own whose user database holds `sistemi` integral
// systems of 42 numbers, made once for the whole run (the first start of the
// program in it copies the shipped files) and put on disk before any start is
// measured: the writing of hundreds of MB, left to the system, would
// otherwise go on beside the starts. Its home, or empty when it could not be
// made (`errore` says why).
QString FolderWithSystems(int sistemi, QString* errore) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> made;
  auto& home = made[sistemi];
  if (home) return home->path();
  auto dir = std::make_unique<QTemporaryDir>();
  if (!StartOnce(Program(), dir->path())) {
    *errore = QStringLiteral("the program did not finish its first start");
    return {};
  }
  const QString file = dir->filePath(QStringLiteral("it.quintora.Quintora/IniFiles/UserData.s3db"));
  for (int k = 0; k < sistemi; ++k) {
    if (testsupport::SalvaIntegraleConSql(file, 42, QStringLiteral("Integrale %1").arg(k + 1), errore) < 0) return {};
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0) {
    *errore = QStringLiteral("the user database was not put on disk");
    return {};
  }
  f.close();
  // Warm: the system's file cache holds the program and the file, as after
  // an earlier start.
  if (!StartOnce(Program(), dir->path())) {
    *errore = QStringLiteral("the program did not finish its warm start");
    return {};
  }
  home = std::move(dir);
  return home->path();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Starts on the home `grande`, each paired with a start on the home
// `spedito` (the shipped data files), in the same conditions (a shared
// machine moves both alike). The iteration's time is `grande`'s start;
// shipped_ms is the other's median; vs_shipped the median of each pair's
// ratio; rss_MB the median of `grande`'s memory at its first paint.
void StartsInPairs(benchmark::State& state, const QString& spedito, const QString& grande) {
  std::vector<double> tempi, tempiSpedito, rapporti, inProcess, memoria;
  bool grandePrima = false;
  for (auto _ : state) {
    // In turn first and second in the pair: the start that follows another
    // meets what is left of it.
    std::optional<Start> a, b;
    if (grandePrima) b = StartOnce(Program(), grande);
    a = StartOnce(Program(), spedito);
    if (!grandePrima) b = StartOnce(Program(), grande);
    grandePrima = !grandePrima;
    if (!a || !b) {
      state.SkipWithError("the program did not finish its start");
      break;
    }
    state.SetIterationTime(b->seconds);
    tempi.push_back(b->seconds * 1000);
    tempiSpedito.push_back(a->seconds * 1000);
    rapporti.push_back(b->seconds / a->seconds);
    inProcess.push_back(b->inProcessMs);
    memoria.push_back(b->rssMb);
  }
  if (tempi.empty()) return;
  state.counters["median_ms"] = Median(tempi);
  state.counters["shipped_ms"] = Median(tempiSpedito);
  state.counters["in_process_ms"] = Median(inProcess);
  state.counters["vs_shipped"] = Median(rapporti);
  state.counters["rss_MB"] = Median(memoria);
}

// The start on a data folder whose user database holds `sistemi` integral
// systems, in pairs with the start on the shipped user database.
void BM_StartWithTheUserDatabase(benchmark::State& state) {
  const int sistemi = static_cast<int>(state.range(0));
  QString errore;
  const QString spedito = FolderWithSystems(0, &errore);
  const QString grande = spedito.isEmpty() ? QString() : FolderWithSystems(sistemi, &errore);
  if (grande.isEmpty()) {
    state.SkipWithError(qPrintable(errore));
    return;
  }
  state.SetLabel(
      QStringLiteral("%1 MB")
          .arg(QFileInfo(grande + QStringLiteral("/it.quintora.Quintora/IniFiles/UserData.s3db")).size() / 1e6, 0, 'f', 0)
          .toStdString());
  StartsInPairs(state, spedito, grande);
}
BENCHMARK(BM_StartWithTheUserDatabase)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->Repetitions(1);

// The start on a data folder whose list of writes not made
// (SalvataggiNonFatti.txt, left by ends from outside) holds `lines` lines,
// about 90 bytes each (20,000: 1.8 MB; 1,800,000: 160 MB), in pairs with the
// start on the shipped data files. The list is read only up to its bound
// (64 KB), and its message, said over the painted window, is never closed
// (the program is ended first): every start finds the list whole. Goal:
// vs_shipped at most 1.1, rss_MB as the shipped start's.
void BM_StartWithAListOfWritesNotMade(benchmark::State& state) {
  const qint64 righe = state.range(0);
  QString errore;
  const QString spedito = FolderWithSystems(0, &errore);
  static std::map<qint64, std::unique_ptr<QTemporaryDir>> fatte;
  auto& home = fatte[righe];
  if (!spedito.isEmpty() && !home) {
    auto dir = std::make_unique<QTemporaryDir>();
    QFile elenco(dir->filePath(QStringLiteral("it.quintora.Quintora/IniFiles/SalvataggiNonFatti.txt")));
    const bool fatto = StartOnce(Program(), dir->path()) && elenco.open(QIODevice::WriteOnly) && [&] {
      QByteArray blocco;
      for (qint64 i = 0; i < righe; ++i) {
        blocco += QStringLiteral("2026-10-09T21:30:00\til sistema \"Sistema %1\"\til file era usato da un altro "
                                 "programma\n")
                      .arg(i + 1)
                      .toUtf8();
        if (blocco.size() > (1 << 20) || i + 1 == righe) {
          if (elenco.write(blocco) != blocco.size()) return false;
          blocco.clear();
        }
      }
      return ::fsync(elenco.handle()) == 0;
    }();
    if (fatto) home = std::move(dir);
    else errore = QStringLiteral("the list was not written");
  }
  if (spedito.isEmpty() || !home) {
    state.SkipWithError(qPrintable(errore));
    return;
  }
  state.SetLabel(QStringLiteral("%1 MB")
                     .arg(QFileInfo(home->filePath(QStringLiteral("it.quintora.Quintora/IniFiles/"
                                                                  "SalvataggiNonFatti.txt")))
                                  .size() /
                              1e6,
                          0, 'f', 1)
                     .toStdString());
  StartsInPairs(state, spedito, home->path());
}
BENCHMARK(BM_StartWithAListOfWritesNotMade)
    ->Arg(20000)
    ->Arg(1800000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  g_home = &home;
  // The first start copies the shipped files into the data folder: not counted.
  if (!StartOnce(Program()) || !StartOnce(MinimalWindow())) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
