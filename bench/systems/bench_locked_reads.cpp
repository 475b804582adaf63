// The pages' readings while another program holds the user database (a
// connection of its own in an exclusive transaction, so that not even a
// reading gets through), through the whole program (offscreen), every dialog
// answered at once. The user-interface thread is watched all along by a timer
// that should fire every millisecond; ui_max_stall_ms is the longest it was
// held (goal: at most 100 ms; SQLite's own wait on a held file is 10 s a
// statement):
//   BM_AvvioOccupato   the program's start with the file held, to the first
//                      paint of the archive page (first_paint_ms) and until
//                      the pages behind it are built;
//   BM_Selezione       a saved system clicked in the list (its columns read on
//                      a worker, which gives up on the held file after a
//                      moment: the window is watched until the player is
//                      told);
//   BM_Impostazioni    the "Impostazioni di stampa" tab;
//   BM_Algoritmo       an algorithm clicked in the list;
//   BM_Esegui          "Esegui" of an algorithm on the builder page;
//   told               1 when the player was told that the file is held;
//   BM_FileVecchioLetturaLunga
//                      an older user database (a column of the saved systems
//                      missing, its version row 2.40) that another program
//                      reads in a transaction lasting seconds: it can be read,
//                      not given its column, so its opening waits for it to
//                      be writable, tried again every second off the window's
//                      thread; the window is watched for 3.5 s of it, the
//                      start's own first try left out (it runs before the
//                      window shows), and opened tells it was opened once
//                      the reading ended;
//   BM_Apertura        the start's opening of the user database alone, free
//                      and held: opening_ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "AppMain.h"
#include "AvvioDati.h"
#include "BenchTicker.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DbSQLite.h"
#include "ListGrid.h"
#include "Log.h"
#include "STARTUP.h"
#include "algorithms/contAlgoritmi.h"
#include "builder/contCreaSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

// The longest gap of the user-interface thread while `work` runs and the
// events it posted are handled.
struct Misura {
  double stallMs = 0;
  bool detto = false;
};

bool g_detto = false;

Misura Osserva(const std::function<void()>& work) {
  Misura m;
  benchsupport::UiTicker watch;
  watch.Start();
  g_detto = false;
  QTimer::singleShot(5, work);
  QElapsedTimer t;
  t.start();
  // At least 300 ms, and until the player is told (a saved system's columns
  // are read on a worker, which gives up on the held file after a moment).
  while (t.elapsed() < 300 || (!g_detto && t.elapsed() < 5000))
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QApplication::processEvents();
  watch.Stop();
  m.stallMs = watch.LongestMs();
  m.detto = g_detto;
  return m;
}

struct Scena {
  QTemporaryDir dir;
  QString dati;
  QString file;
  std::unique_ptr<DbSQLite> altro;
  wMain* main = nullptr;
  Misura avvio;
  double firstPaintMs = 0;

  bool Prepara() {
    dati = dir.filePath(QStringLiteral("dati/"));
    STARTUP primo;
    primo.overrideContIni = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
    primo.overrideAppData = dati;
    primo.CreaCartelleProgramma();
    file = primo.pathAppIni() + QStringLiteral("UserData.s3db");
    DbSQLite db(file);
    if (!db.Connect()) return false;
    for (const char* nome : {"Alfa", "Beta"}) {
      SS01_SISTEMI s;
      s.SS01_DATA = QDate(2024, 5, 1);
      s.SS01_NOME = QString::fromLatin1(nome);
      s.SS01_NUMERI = QStringLiteral("1,2,3,4,5,6");
      s.SS01_TOT_NUMERI = 6;
      s.SS01_IDX_GARANZIA = 0;
      s.SS01_GARANZIA_DEL = 6;
      s.SS01_GARANZIA_CON = 6;
      s.SS01_TOT_COLONNE = 1;
      if (!userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}}, &db).ok) return false;
    }
    for (const char* nome : {"Frequenti", "Ritardatari"}) {
      AL01_ALGORITMI a;
      a.AL01_NOME = nome;
      a.AL01_DATA = QDate(2024, 3, 5);
      if (!userDB::Insert_AL01(a, &a.AL01_ID, &db)) return false;
      AL02_REGOLE r;
      r.AL02_ID_AL01 = a.AL01_ID;
      r.AL02_POS = 1;
      r.AL02_DAL = 1;
      r.AL02_AL = 10;
      if (!userDB::Insert_AL02(r, nullptr, &db)) return false;
    }
    return true;
  }

  bool Trattieni() {
    altro = std::make_unique<DbSQLite>(file);
    if (!altro->Connect()) return false;
    altro->SQLExecute(QStringLiteral("begin exclusive"));
    return !altro->Error;
  }
  void Rilascia() { altro.reset(); }

  // The start as the program runs it, the file held all along.
  void Avvia() {
    mFunz::SetDialogHandler({[](const QString&, const QString&, const QString&, bool) { g_detto = true; },
                             [](const QString&, const QString&, const QString&) { return true; }, {}});
    App::SetStartupOverrides(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"), dati);
    struct Pittura : QObject {
      bool dipinta = false;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("cntStorico")) dipinta = true;
        return false;
      }
    } pittura;
    qApp->installEventFilter(&pittura);
    benchsupport::UiTicker watch;
    watch.Start();
    g_detto = false;
    QElapsedTimer t;
    t.start();
    App::Event_Open();
    while (!pittura.dipinta && t.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    firstPaintMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&pittura);
    main = wMain::Instance();
    while (!main->PagineCostruite() && t.elapsed() < 120000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
    watch.Stop();
    // The start's own work, from its call on, is in first_paint_ms; the
    // stall counted is the window's once it is there.
    avvio.stallMs = watch.LongestMs();
    avvio.detto = g_detto;
  }
};

std::unique_ptr<Scena> g_scena;

void Riporta(benchmark::State& state, const Misura& peggiore) {
  state.counters["ui_max_stall_ms"] = peggiore.stallMs;
  state.counters["told"] = peggiore.detto ? 1 : 0;
}

void BM_AvvioOccupato(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(g_scena->firstPaintMs / 1000.0);
  state.counters["first_paint_ms"] = g_scena->firstPaintMs;
  Riporta(state, g_scena->avvio);
}
BENCHMARK(BM_AvvioOccupato)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Clicks a row of a list as the player does.
void Clicca(ListGrid* g, int riga) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(riga, 2)).center());
}

// Runs `prepara` with the file free, then `premi` with the file held, as
// often as the benchmark asks; reports the worst.
void Misurato(benchmark::State& state, const std::function<void()>& prepara, const std::function<void()>& premi) {
  Misura peggiore;
  for (auto _ : state) {
    g_scena->Rilascia();
    // The program notices the end of the hold before the next one (it looks
    // every userDB::kRiprovaMs): each is a hold of its own, said anew.
    QElapsedTimer libero;
    libero.start();
    while (libero.elapsed() < userDB::kRiprovaMs + 300) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    prepara();
    QApplication::processEvents();
    if (!g_scena->Trattieni()) state.SkipWithError("the file could not be held");
    const Misura m = Osserva(premi);
    state.SetIterationTime(m.stallMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
  }
  g_scena->Rilascia();
  Riporta(state, peggiore);
}

void BM_Selezione(benchmark::State& state) {
  wMain* w = g_scena->main;
  ListGrid* sistemi = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
  Misurato(
      state,
      [w, sistemi] {
        guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push();
        guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
        sistemi->SetListIndex(0);
        // Its columns come from a worker, before the file is held.
        QElapsedTimer t;
        t.start();
        while (w->cntSistSalvati()->LetturaColonneInCorso() && t.elapsed() < 10000)
          QApplication::processEvents(QEventLoop::AllEvents, 5);
      },
      [sistemi] { Clicca(sistemi, 1); });
}
BENCHMARK(BM_Selezione)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Impostazioni(benchmark::State& state) {
  wMain* w = g_scena->main;
  Misurato(
      state, [w] { guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push(); },
      [w] { guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push(); });
}
BENCHMARK(BM_Impostazioni)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Algoritmo(benchmark::State& state) {
  wMain* w = g_scena->main;
  ListGrid* algoritmi = guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi");
  Misurato(
      state,
      [w, algoritmi] {
        guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push();
        guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
        algoritmi->SetListIndex(0);
      },
      [algoritmi] { Clicca(algoritmi, 1); });
}
BENCHMARK(BM_Algoritmo)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Esegui(benchmark::State& state) {
  wMain* w = g_scena->main;
  contCreaSistema* b = w->cntCreaSist();
  Misurato(
      state,
      [w] {
        guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push();
        guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
      },
      [b] { guitest::Controllo<CustButton>(b, "cmdEseguiAlgoritmo")->Push(); });
}
BENCHMARK(BM_Esegui)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest gap of the user-interface thread over `ms` milliseconds.
double OsservaPer(int ms) {
  benchsupport::UiTicker watch;
  watch.Start();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QApplication::processEvents();
  watch.Stop();
  return watch.LongestMs();
}

void BM_FileVecchioLetturaLunga(benchmark::State& state) {
  wMain* w = g_scena->main;
  const QString cartella = App::cStart()->pathAppIni();
  double peggiore = 0;
  bool aperto = true;
  for (auto _ : state) {
    g_scena->Rilascia();
    userDB::uDB()->Close();
    {
      DbSQLite db(g_scena->file);
      db.Connect();
      db.SQLExecute(QStringLiteral("alter table SS01_SISTEMI drop column SS01_GRUPPO3_NUMS; "
                                   "update IM00_SETTINGS set IM00_VERSION = '2.40' where IM00_ID = 1;"));
      if (db.Error) state.SkipWithError("the older file could not be made");
    }
    DbSQLite lettore(g_scena->file);
    lettore.Connect();
    lettore.SQLExecute(QStringLiteral("begin; select count(*) from SS01_SISTEMI;"));
    if (lettore.Error) state.SkipWithError("the file could not be read in a transaction");
    w->OpenUserDatabase(cartella);
    if (!userDB::InAttesa()) state.SkipWithError("the opening did not wait for the file to be writable");
    const double ms = OsservaPer(3500);
    state.SetIterationTime(ms / 1000.0);
    peggiore = std::max(peggiore, ms);
    lettore.SQLExecute(QStringLiteral("rollback"));
    lettore.Close();
    QElapsedTimer t;
    t.start();
    while (userDB::InAttesa() && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    aperto = aperto && !userDB::InAttesa();
  }
  state.counters["ui_max_stall_ms"] = peggiore;
  state.counters["opened"] = aperto ? 1 : 0;
}
BENCHMARK(BM_FileVecchioLetturaLunga)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The start's opening of the user database alone (avvio::ApriDatabaseUtente),
// the file held or free: opening_ms (SQLite's own wait would be 10 s a
// statement). Last: it opens the module's handle anew.
void BM_Apertura(benchmark::State& state, bool trattenuto) {
  double peggiore = 0;
  for (auto _ : state) {
    g_scena->Rilascia();
    if (trattenuto && !g_scena->Trattieni()) state.SkipWithError("the file could not be held");
    QElapsedTimer t;
    t.start();
    const avvio::EsitoUtente e = avvio::ApriDatabaseUtente(App::cStart()->pathAppIni(),
                                                           QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"));
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    peggiore = std::max(peggiore, ms);
    if (e.occupato != trattenuto) state.SkipWithError("the opening did not find the file as it was");
  }
  g_scena->Rilascia();
  avvio::ApriDatabaseUtente(App::cStart()->pathAppIni(), QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"));
  state.counters["opening_ms"] = peggiore;
}
BENCHMARK_CAPTURE(BM_Apertura, free, false)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Apertura, held, true)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("BENCH_DEBUG")) Log::SetSink([](const QString&) {});
  App::PreparaApplicazione();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_scena = std::make_unique<Scena>();
  if (!g_scena->Prepara() || !g_scena->Trattieni()) {
    std::fprintf(stderr, "the user database could not be made or held\n");
    return 1;
  }
  g_scena->Avvia();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scena->Rilascia();
  g_scena->main->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_scena.reset();
  return 0;
}
