// Catching up 100 and 1,000 missing draws from the local results site
// through the download window (and 100 from sites that limit their
// requests, side by side: see BM_CatchUpLimited): an archive built from the history without its
// last 100 (1,000) draws, "Aggiorna estrazioni", until "Fine aggiornamento."
// (program data, the year pages, every new draw's page asked for twice, the
// second time past any cache, and the last six stored draws' pages read
// again, then the draws stored with all their statistics). Goal: at most 1.5
// times a catch-up that asks for each page once (2 s and 13 s in the real
// window on a quiet machine). The counter `requests` is how many requests one
// catch-up makes. As in the program's data folder, the shipped reference copy
// "Quintora_ini.s3db" (the whole history) lies beside the working archive,
// so the update's look at it is timed too.
//
// Closing the download window after such a catch-up, over the main window's
// archive page (which then reads the archive again): a 1 ms timer on the
// user-interface thread records the longest gap between its ticks from the
// close until the page is filled and painted. Goal: no wait over 50 ms.
//
// Closing the download window while a draw's write waits for another
// connection that holds BEGIN IMMEDIATE on the archive: how long the close
// holds the window. Goal: under 100 ms (the write gives up whole).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "CustButton.h"
#include "HistoryFile.h"
#include "Log.h"
#include "ResultsSite.h"
#include "SyncChain.h"
#include "TrimmedHistory.h"
#include "data/archive/mDB.h"
#include "contStorico.h"
#include "wMain.h"
#include "wSync.h"

namespace {

const QString kHistory = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");

// The archive of the history without its last `missing` draws, in `dir`.
QString BuildStale(const QTemporaryDir& dir, int missing, QString* error) {
  const QString csv = dir.filePath(QStringLiteral("storico.csv"));
  if (!testsupport::WriteTrimmedHistory(kHistory, missing, csv)) return {};
  const QString archive = dir.filePath(QStringLiteral("base.s3db"));
  if (!mHistory::BuildReferenceArchive(csv, archive, error)) return {};
  return archive;
}

// An archive `missing` draws behind in `dir` and the local site that has
// them, the program pointed at it; the archive's path, or empty after
// skipping `state`.
QString Prepara(benchmark::State& state, const QTemporaryDir& dir, ResultsSite& site, int missing = 100) {
  QString error;
  const QString base = BuildStale(dir, missing, &error);
  if (base.isEmpty()) {
    state.SkipWithError(qPrintable(QStringLiteral("archivio di partenza: ") + error));
    return QString();
  }
  if (!site.LoadHistory(kHistory, &error) || !site.Listen()) {
    state.SkipWithError("sito locale non avviato");
    return QString();
  }
  qputenv("QUINTORA_RESULTS_URL", site.BaseUrl().toUtf8());
  qputenv("QUINTORA_SITE_URL", site.BaseUrl().toUtf8());
  // The reference copy the build ships, beside the working archives.
  const QString shipped = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/Quintora_ini.s3db");
  const QString reference = dir.filePath(QStringLiteral("Quintora_ini.s3db"));
  QFile::remove(reference);
  if (!QFile::copy(shipped, reference)) {
    state.SkipWithError("copia di riferimento non trovata");
    return QString();
  }
  return base;
}

// How a site limits its requests: so many in any `finestraMs` (0: no
// limit), the refused ones counted too, answering 429 with "Retry-After:
// <retryAfter>" (below 0: none); and refusing every request for `rafficaMs`
// of every `periodoMs`, counted from the first request of a draw's page
// (the windows are not counted by the limit).
struct Limite {
  const char* nome;
  int quante = 0;
  int finestraMs = 1000;
  int retryAfter = 1;
  int rafficaMs = 0;
  int periodoMs = 0;
};

// The time a catch-up that asks for nothing but its own pages takes, per
// request the site served: measured once, for the time the windows of
// refusals alone allow.
double TempoLiberoPerRichiesta = 0;

// The time the site's limits allow for `servite` requests served: each at
// the site's rate while it accepts (no sooner than a catch-up of a site that
// limits nothing asks for it), through its windows of refusals, which a site
// of so many a minute makes up within its minute.
double Consentito(const Limite& l, int servite) {
  double ognuna = TempoLiberoPerRichiesta;
  if (l.quante > 0 && l.finestraMs <= 1000) ognuna = std::max(ognuna, double(l.finestraMs) / l.quante / 1000.0);
  double aperto = ognuna * servite, tempo = aperto;
  if (l.rafficaMs > 0 && l.periodoMs > l.rafficaMs) {
    const double chiuso = l.rafficaMs / 1000.0, periodo = l.periodoMs / 1000.0;
    for (double inizio = 0;; inizio += periodo) {
      if (aperto <= periodo - chiuso) {
        tempo = inizio + chiuso + aperto;
        break;
      }
      aperto -= periodo - chiuso;
    }
  }
  if (l.quante > 0) tempo = std::max(tempo, double(servite) * l.finestraMs / l.quante / 1000.0);
  return tempo;
}

// One catch-up of `missing` draws per iteration, on a site that limits its
// requests as `limite` says. The counter `allowed_s` is the time the site's
// limits allow for the requests that passed (Consentito), `ratio` the
// catch-up's time over it, `seconds` the catch-up's time: each repetition
// (--benchmark_repetitions) prints its own.
void CatchUp(benchmark::State& state, int missing, const Limite& limite = {}) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  ResultsSite site;
  const QString base = Prepara(state, dir, site, missing);
  if (base.isEmpty()) return;
  const QString work = dir.filePath(QStringLiteral("lavoro.s3db"));
  // A catch-up ready in its window (the archive copied anew), and its run:
  // its time, or -1 (the reason in `perche`) when it did not end.
  auto prepara = [&] {
    benchsupport::OpenArchiveCopy(base, work);
    auto* w = new wSync;
    w->Prepara();
    return w;
  };
  auto corri = [&](wSync* w, int* servite, int* rifiutate, QString* perche) -> double {
    const qsizetype asked = site.Requests().size();
    const int refusedBefore = site.Refused();
    // (Windows of refusals begin with the first draw's page asked for.)
    site.RestartBursts();
    QElapsedTimer limit;
    limit.start();
    w->cmdSync->Push();
    // (Waiting for events, not polling: a paced catch-up idles most of its time.
    // The tick wakes the loop to look at the limit.)
    QTimer tick;
    tick.start(100);
    while (w->AggiornamentoInCorso() && limit.elapsed() < 1800000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double elapsed = limit.elapsed() / 1000.0;
    const QStringList log = w->LogMessages();
    const auto stored = log.count(QStringLiteral("Sincronizzo estrazione - END."));
    *rifiutate = site.Refused() - refusedBefore;
    *servite = int(site.Requests().size() - asked) - *rifiutate;
    const bool concluso = !log.isEmpty() && log.last() == QStringLiteral("Fine aggiornamento.") && stored == missing;
    *perche = log.value(log.size() - 2);
    return concluso ? elapsed : -1;
  };
  auto chiudi = [&](wSync* w) {
    delete w;
    mDB::DB.reset();
  };
  if (TempoLiberoPerRichiesta <= 0 && limite.rafficaMs > 0) {
    // (The windows alone allow what a catch-up of a site without limits takes.)
    int servite = 0, rifiutate = 0;
    QString perche;
    wSync* w = prepara();
    const double libero = corri(w, &servite, &rifiutate, &perche);
    chiudi(w);
    if (libero > 0 && servite > 0) TempoLiberoPerRichiesta = libero / servite;
  }
  site.faults.rateLimit = limite.quante;
  site.faults.rateWindowMs = limite.finestraMs;
  site.faults.rateRetryAfter = limite.retryAfter;
  site.faults.burstRefuseMs = limite.rafficaMs;
  site.faults.burstPeriodMs = limite.periodoMs;
  site.faults.burstsFromFirstDetail = true;
  for (auto _ : state) {
    state.PauseTiming();
    int servite = 0, rifiutate = 0;
    QString perche;
    wSync* w = prepara();
    state.ResumeTiming();
    const double elapsed = corri(w, &servite, &rifiutate, &perche);
    state.PauseTiming();
    chiudi(w);
    state.counters["requests"] = double(servite + rifiutate);
    state.counters["refused"] = double(rifiutate);
    state.counters["seconds"] = elapsed;
    if (limite.quante > 0 || limite.rafficaMs > 0) {
      const double allowed = Consentito(limite, servite);
      state.counters["allowed_s"] = allowed;
      state.counters["ratio"] = elapsed / allowed;
    }
    // (An update that did not end is said, and the loop left without timing again.)
    if (elapsed < 0) {
      state.SkipWithError(qPrintable(QStringLiteral("aggiornamento non concluso: %1").arg(perche)));
      break;
    }
    state.ResumeTiming();
  }
}
void BM_CatchUp(benchmark::State& state) {
  TempoLiberoPerRichiesta = 0;
  CatchUp(state, int(state.range(0)));
}
BENCHMARK(BM_CatchUp)->Name("catch_up")->Arg(100)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// 100 draws from sites that limit their requests, side by side with one that
// does not: 2, 5 and 10 requests a second, with "Retry-After: 1" on their
// refusals and without Retry-After, 60 and 30 a minute without it, sites that
// refuse every request for 3 s of every 10 s and for 8 s of every 20 s
// (counted from the first draw's page), and those windows on sites of 5 a
// second and of 60 a minute. Goal: each within 1.5 times the time the site's
// limits allow for the requests served (`ratio`), the windows of 3 s of 10
// alone within 60 s, in every run, and with no limit nothing slower than
// `catch_up/100`. One iteration each (about half an hour in all); more runs
// with --benchmark_repetitions, one shape with --benchmark_filter (the
// label names it).
const Limite kLimiti[] = {
    {"nessun_limite", 0},
    {"2_al_secondo_retry_after_1", 2, 1000, 1},
    {"2_al_secondo_senza_retry_after", 2, 1000, -1},
    {"5_al_secondo_retry_after_1", 5, 1000, 1},
    {"5_al_secondo_senza_retry_after", 5, 1000, -1},
    {"10_al_secondo_retry_after_1", 10, 1000, 1},
    {"10_al_secondo_senza_retry_after", 10, 1000, -1},
    {"60_al_minuto_senza_retry_after", 60, 60000, -1},
    {"30_al_minuto_senza_retry_after", 30, 60000, -1},
    {"rifiuti_per_3_s_ogni_10_s", 0, 1000, -1, 3000, 10000},
    {"rifiuti_per_8_s_ogni_20_s", 0, 1000, -1, 8000, 20000},
    {"5_al_secondo_e_rifiuti_per_3_s_ogni_10_s", 5, 1000, -1, 3000, 10000},
    {"5_al_secondo_e_rifiuti_per_8_s_ogni_20_s", 5, 1000, -1, 8000, 20000},
    {"60_al_minuto_e_rifiuti_per_3_s_ogni_10_s", 60, 60000, -1, 3000, 10000},
    {"60_al_minuto_e_rifiuti_per_8_s_ogni_20_s", 60, 60000, -1, 8000, 20000},
};
void BM_CatchUpLimited(benchmark::State& state) {
  const Limite& limite = kLimiti[state.range(0)];
  state.SetLabel(limite.nome);
  CatchUp(state, 100, limite);
}
BENCHMARK(BM_CatchUpLimited)
    ->Name("catch_up_limitato")
    ->DenseRange(0, int(std::size(kLimiti)) - 1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_CloseAfterCatchUp(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  ResultsSite site;
  const QString base = Prepara(state, dir, site);
  if (base.isEmpty()) return;
  const QString work = dir.filePath(QStringLiteral("chiusura.s3db"));
  wMain* main = wMain::Instance();
  main->show();
  std::vector<double> longest;
  for (auto _ : state) {
    state.PauseTiming();
    benchsupport::OpenArchiveCopy(base, work);
    main->cntStorico()->RefreshData();
    QPointer<wSync> w = new wSync;
    w->ParentWindow = main;
    w->Prepara();
    w->show();
    w->cmdSync->Push();
    QElapsedTimer limit;
    limit.start();
    while (w->AggiornamentoInCorso() && limit.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (w->LogMessages().value(w->LogCount() - 1) != QStringLiteral("Fine aggiornamento.")) {
      state.SkipWithError("aggiornamento non concluso");
      delete w;
      break;
    }
    bool refreshed = false;
    QObject::connect(main->cntStorico(), &contStorico::AfterRefreshData, w, [&refreshed] { refreshed = true; });
    QElapsedTimer clock;
    qint64 last = 0, gap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      gap = std::max(gap, clock.nsecsElapsed() - last);
      last = clock.nsecsElapsed();
    });
    state.ResumeTiming();

    clock.start();
    tick.start();
    w->close();
    while (!refreshed && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    main->repaint();
    const qint64 settled = clock.elapsed() + 100;
    while (clock.elapsed() < settled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();

    state.PauseTiming();
    gap = std::max(gap, clock.nsecsElapsed() - last);
    longest.push_back(gap / 1e6);
    if (!refreshed) state.SkipWithError("pagina dell'archivio non aggiornata");
    delete w;
    state.ResumeTiming();
  }
  if (longest.empty()) return;
  std::sort(longest.begin(), longest.end());
  state.counters["attesa_max_ms"] = longest[longest.size() / 2];
  state.counters["attesa_peggiore_ms"] = longest.back();
}
BENCHMARK(BM_CloseAfterCatchUp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CloseDuringLockedWrite(benchmark::State& state) {
  // The write of the first new draw has begun when its first line is logged.
  std::atomic<bool> writing{false};
  Log::SetSink([&writing](const QString& line) {
    if (line.contains(QLatin1String("Sincronizzo estrazione - INI..."))) writing = true;
  });
  struct Silence {
    ~Silence() { Log::SetSink([](const QString&) {}); }
  } silence;  // the sink above goes with `writing`
  QTemporaryDir dir;
  ResultsSite site;
  const QString base = Prepara(state, dir, site);
  if (base.isEmpty()) return;
  const QString work = dir.filePath(QStringLiteral("bloccato.s3db"));
  std::vector<double> closes;
  for (auto _ : state) {
    state.PauseTiming();
    benchsupport::OpenArchiveCopy(base, work);
    writing = false;
    // Another connection holds the archive from the fourth draw's page asked
    // for on, before any draw is written (each is written once every page
    // of the update is read).
    std::atomic<bool> release{false}, holding{false};
    std::thread other;
    int pages = 0;
    site.onRequest = [&](const QString& path) {
      if (other.joinable() || path.size() != QStringLiteral("/estrazioni/dd-mm-yyyy").size() || ++pages < 4) return;
      other = std::thread([&] {
        DbSQLite db(work);
        if (db.Connect() && db.BeginTransaction()) {
          holding = true;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          db.RollbackTransaction();
        }
        holding = true;
      });
    };
    QPointer<wSync> w = new wSync;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Prepara();
    w->show();
    w->cmdSync->Push();
    QElapsedTimer limit;
    limit.start();
    while (!(holding && writing) && limit.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const qint64 settle = limit.elapsed() + 200;
    while (limit.elapsed() < settle) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const bool waiting = holding && writing && w && w->AggiornamentoInCorso();
    QElapsedTimer clock;
    state.ResumeTiming();

    clock.start();
    w->close();
    const double ms = clock.nsecsElapsed() / 1e6;

    state.PauseTiming();
    closes.push_back(ms);
    if (!waiting) state.SkipWithError("la scrittura non attendeva il blocco");
    release = true;
    if (other.joinable()) other.join();
    site.onRequest = nullptr;
    SyncChain::AttendiLavori(10000);
    while (w) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    mDB::DB.reset();
    state.ResumeTiming();
  }
  if (closes.empty()) return;
  std::sort(closes.begin(), closes.end());
  state.counters["chiusura_ms"] = closes[closes.size() / 2];
  state.counters["chiusura_peggiore_ms"] = closes.back();
}
BENCHMARK(BM_CloseDuringLockedWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The local site directly, whatever proxy the machine names.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(name);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
