// The builder page's result grid and saving a system.
//
// Showing: from the press of "Visualizza sistema elaborato" to the grid on
// screen: the model takes its copy of the reduced system and the grid paints
// its first screen (320 by 344, as on the page). Systems: the integral system
// of 20 numbers, C(20,6) = 38,760 columns, and of 40 numbers, C(40,6) =
// 3,838,380 columns. Counters: the bytes the grid keeps per column and the
// growth of the process's resident memory while it shows the system.
//
// Scrolling: one page down and its repaint, at the start, middle and end of
// the 3.8 million rows.
//
// Saving: the 38,760 columns with their header into a user database, in one
// transaction (the naming step answers at once).
//
// Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include "data/user/ColonneCompatte.h"
#include "DbSQLite.h"
#include "IntegralSystem.h"
#include "Log.h"
#include "RidottoModel.h"
#include "SistemaSalvato.h"

namespace {

const ColonneCompatte& System(int n) {
  static std::map<int, ColonneCompatte> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, testsupport::IntegraleIn<ColonneCompatte>(n)).first;
  return it->second;
}

// Resident memory of the process in bytes (0 where /proc is missing).
qint64 ResidentBytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

void PaintScreen(GrigliaRidotto& g, QImage& target) {
  QPainter p(&target);
  g.render(&p);
}

void BM_ShowSystem(benchmark::State& state) {
  const ColonneCompatte& system = System(static_cast<int>(state.range(0)));
  GrigliaRidotto g;
  g.resize(320, 344);
  g.show();
  QApplication::processEvents();
  QImage screen(g.size(), QImage::Format_ARGB32_Premultiplied);
  qint64 growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.Modello()->Svuota();
    QApplication::processEvents();
    const qint64 before = ResidentBytes();
    state.ResumeTiming();
    g.Modello()->Imposta(system);
    PaintScreen(g, screen);
    state.PauseTiming();
    growth = std::max(growth, ResidentBytes() - before);
    state.ResumeTiming();
  }
  state.counters["columns"] = static_cast<double>(system.Count());
  state.counters["bytes_per_column"] =
      static_cast<double>(g.Modello()->Colonne().BytesHeld()) / static_cast<double>(system.Count());
  state.counters["rss_growth_MB"] = static_cast<double>(growth) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ShowSystem)->ArgName("N")->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollPage(benchmark::State& state) {
  GrigliaRidotto g;
  g.Modello()->Imposta(System(40));
  g.resize(320, 344);
  g.show();
  QApplication::processEvents();
  QScrollBar* bar = g.verticalScrollBar();
  // A stretch of 1000 pages that starts at the given place (the last one ends at the bottom).
  const int page = bar->pageStep();
  const int first = std::clamp(static_cast<int>(static_cast<double>(bar->maximum()) * state.range(0) / 100.0), 0,
                               std::max(0, bar->maximum() - 1000 * page));
  QImage screen(g.size(), QImage::Format_ARGB32_Premultiplied);
  int at = first;
  for (auto _ : state) {
    at = at + page > first + 1000 * page ? first : at + page;
    bar->setValue(at);
    PaintScreen(g, screen);
  }
}
BENCHMARK(BM_ScrollPage)->ArgName("at_percent")->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_SaveSystem(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  QTemporaryDir dir;
  DbSQLite db(dir.filePath(QStringLiteral("UserData.s3db")));
  db.CreateDatabaseFile();
  userDB::CreateUserDatabase(db);
  const ColonneCompatte& system = System(20);
  salvataggio::ImpostazioniSistema imp;
  imp.numeriSelezionati = {0};
  for (int i = 1; i <= 20; ++i) imp.numeriSelezionati.append(i);
  imp.condizioni.bUsaSomme = true;
  imp.condizioni.iSommaMin = 100;
  imp.condizioni.iSommaMax = 400;
  const auto nome = [](const QString& proposto) -> std::optional<QString> { return proposto; };
  for (auto _ : state) {
    SS01_SISTEMI rec = salvataggio::RecordSistema(imp, system.Count(), QDate(2025, 6, 14));
    const salvataggio::EsitoSalvataggio e = salvataggio::Salva(rec, system, nome, &db);
    if (e.stato != salvataggio::EsitoSalvataggio::Salvato) state.SkipWithError(qPrintable(e.messaggio));
    state.PauseTiming();
    db.SQLExecute(QStringLiteral("delete from SS02_COLONNE; delete from SS01_SISTEMI;"));
    state.ResumeTiming();
  }
  state.counters["columns"] = static_cast<double>(system.Count());
}
BENCHMARK(BM_SaveSystem)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
