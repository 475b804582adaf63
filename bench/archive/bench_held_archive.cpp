// The archive held by another program, as a player meets it: another
// connection holds the archive file (BEGIN EXCLUSIVE: nothing can be read; or
// BEGIN IMMEDIATE: a write of its own under way, nothing else can write).
// The whole program is started first on a data folder of its own (offscreen),
// so that every read goes through the window's own archive handle as opened
// by the start; every message is answered at once.
//
// The download window opened with the hold already there, then "Aggiorna
// estrazioni" against the local results site: the longest the window's thread
// does not answer from the opening until the update has given up (goal: at
// most 100 ms), and how long the update takes to give up (about 10 s: one
// budget of waiting for the whole update).
//
// Each statistics window that reads the archive on the window's thread,
// opened (and, for the two trend windows, asked for a number's figures) with
// the archive held exclusively: the longest the window's thread does not
// answer (goal: at most 100 ms).
//
// Each command of the main window's pages that reads the archive on the
// window's thread, given with the archive held exclusively (the builder's
// three pickers and "Applica algoritmo", the saved-systems page's year and
// draw, the banner after a download, the archive page read again after a
// download, the about window): the longest the window's thread does not answer
// until the command has said so (attesa_max_ms, goal: at most 100 ms), and
// whether the player was told (detto).
//
// Each frequency window (pairs, triples, twins) closed while its search waits
// on the archive held exclusively: how long the close takes (chiusura_ms) and
// the longest the window's thread does not answer around it (attesa_max_ms),
// goal for both: at most 100 ms.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <functional>
#include <vector>
#include <benchmark/benchmark.h>

#include "AppMain.h"
#include "BenchArchive.h"
#include "BenchHold.h"
#include "BenchTicker.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "ListGrid.h"
#include "Log.h"
#include "Numbers90.h"
#include "Numbers90light.h"
#include "STARTUP.h"
#include "SingleWindow.h"
#include "ResultsSite.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "stats/StatsWindows.h"
#include "wInfo.h"
#include "wMain.h"
#include "wSync.h"

namespace {

const QString kHistory = QStringLiteral(QUINTORA_SOURCE_DIR "/resources/superenalotto-history.csv");
const char* const kHolds[] = {"begin exclusive", "begin immediate"};

using benchsupport::Hold;

// Runs the event loop for `ms`.
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The program, started once on a data folder of its own, with a saved system
// and an algorithm whose rules read the archive's rankings.
struct Programma {
  QTemporaryDir dir;
  wMain* main = nullptr;
  QString archivio;

  bool Avvia() {
    const QString dati = dir.filePath(QStringLiteral("dati/"));
    STARTUP primo;
    primo.overrideContIni = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
    primo.overrideAppData = dati;
    primo.CreaCartelleProgramma();
    {
      DbSQLite db(primo.pathAppIni() + QStringLiteral("UserData.s3db"));
      if (!db.Connect()) return false;
      SS01_SISTEMI s;
      s.SS01_DATA = QDate(2024, 5, 1);
      s.SS01_NOME = QStringLiteral("Alfa");
      s.SS01_NUMERI = QStringLiteral("1,2,3,4,5,6,7");
      s.SS01_TOT_NUMERI = 7;
      s.SS01_GARANZIA_DEL = 6;
      s.SS01_GARANZIA_CON = 6;
      s.SS01_TOT_COLONNE = 2;
      if (!userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}}, &db).ok)
        return false;
      AL01_ALGORITMI a;
      a.AL01_NOME = QStringLiteral("Ritardatari");
      a.AL01_DATA = QDate(2024, 3, 5);
      if (!userDB::Insert_AL01(a, &a.AL01_ID, &db)) return false;
      AL02_REGOLE r;
      r.AL02_ID_AL01 = a.AL01_ID;
      r.AL02_POS = 1;
      r.AL02_DAL = 1;
      r.AL02_AL = 10;
      if (!userDB::Insert_AL02(r, nullptr, &db)) return false;
    }
    App::SetStartupOverrides(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/"), dati);
    App::Event_Open();
    main = wMain::Instance();
    QElapsedTimer t;
    t.start();
    while (!main->PagineCostruite() && t.elapsed() < 120000) Spin(5);
    archivio = mDB::DB ? mDB::DB->DatabaseFile : QString();
    return !archivio.isEmpty() && mDB::DB->IsConnected();
  }
};

std::unique_ptr<Programma> g_programma;

// Every message is answered at once; whether one came is kept.
bool g_detto = false;
void RispondiSubito() {
  mFunz::SetDialogHandler({[](const QString&, const QString&, const QString&, bool) { g_detto = true; },
                           [](const QString&, const QString&, const QString&) {
                             g_detto = true;
                             return false;
                           }, {}});
}

void BM_UpdateWithTheArchiveHeld(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const char* how = kHolds[state.range(0)];
  state.SetLabel(how);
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
    {
      // The update stores nothing of what meets the hold: the program's own
      // archive serves every round.
      Hold hold(g_programma->archivio, how);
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
  Hold hold(g_programma->archivio, kHolds[0]);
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
}
BENCHMARK(BM_StatsWindowWithTheArchiveHeld)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(5);

// A frequency window with its search started.
struct FreqWindow {
  const char* name;
  std::function<QDialog*()> open;
};

template <class T>
QDialog* Searching() {
  auto* w = new T;
  w->show();
  w->cmdElabora->Push();
  return w;
}

void BM_FreqWindowClosedDuringAHeldSearch(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  static const FreqWindow windows[] = {{"wStatsFreqAmbi", Searching<wStatsFreqAmbi>},
                                       {"wStatsFreqTerni", Searching<wStatsFreqTerni>},
                                       {"wStatsFreqGemelli", Searching<wStatsFreqGemelli>}};
  const FreqWindow& window = windows[state.range(0)];
  state.SetLabel(window.name);
  Hold hold(g_programma->archivio, kHolds[0]);
  if (!hold.Ok()) {
    state.SkipWithError("l'altra connessione non tiene l'archivio");
    return;
  }
  std::vector<double> longest, closes;
  for (auto _ : state) {
    QDialog* w = window.open();
    // The search waits on the hold by now.
    Spin(200);
    benchsupport::UiTicker ticker;
    ticker.Start();
    Spin(20);
    QElapsedTimer t;
    t.start();
    w->close();
    closes.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    Spin(50);
    ticker.Stop();
    longest.push_back(ticker.LongestMs());
    delete w;
  }
  std::sort(longest.begin(), longest.end());
  std::sort(closes.begin(), closes.end());
  state.counters["chiusura_ms"] = closes[closes.size() / 2];
  state.counters["chiusura_peggiore_ms"] = closes.back();
  state.counters["attesa_max_ms"] = longest[longest.size() / 2];
  state.counters["attesa_peggiore_ms"] = longest.back();
}
BENCHMARK(BM_FreqWindowClosedDuringAHeldSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

// A command of the main window's pages: the page made ready with the archive
// free, then the command as the player gives it.
struct Comando {
  const char* name;
  std::function<void(wMain*)> prepara;
  std::function<void(wMain*)> premi;
  // How long to watch the window after the command (the archive page's
  // reading waits for the lock on a worker: until it has said so).
  int osservaMs = 300;
};

template <class T>
T* Di(QWidget* page, const char* name) {
  return guitest::Controllo<T>(page, QString::fromLatin1(name));
}

Comando Selettore(const char* name, const char* cmd, const char* cbo, const char* txt) {
  return {name,
          [cbo, txt](wMain* w) {
            Di<CustTabButton>(w, "cmdCreaSistema")->Push();
            Di<QComboBox>(w->cntCreaSist(), cbo)->setCurrentIndex(0);
            Di<QLineEdit>(w->cntCreaSist(), txt)->setText(QStringLiteral("10"));
          },
          [cmd](wMain* w) { Di<CustButton>(w->cntCreaSist(), cmd)->Push(); }};
}

const std::vector<Comando>& Comandi() {
  static const std::vector<Comando> comandi = {
      Selettore("Numeri più ritardatari", "cmdRitardatari", "cboRitardatari", "txtRitardatari"),
      Selettore("Numeri più frequenti", "cmdFrequenti", "cboFrequenti", "txtFrequenti"),
      Selettore("Numeri delle ultime N estrazioni", "cmdEstrazioni", "cboEstrazioni", "txtEstrazioni"),
      {"Applica algoritmo",
       [](wMain* w) {
         Di<CustTabButton>(w, "cmdCreaSistema")->Push();
         auto* menu = Di<QComboBox>(w->cntCreaSist(), "cboAlgoritmi");
         menu->setCurrentIndex(menu->findText(QStringLiteral("Ritardatari")));
       },
       [](wMain* w) { Di<CustButton>(w->cntCreaSist(), "cmdEseguiAlgoritmo")->Push(); }},
      {"Sistemi salvati: anno",
       [](wMain* w) {
         Di<CustTabButton>(w, "cmdSistemiSalvati")->Push();
         Di<ListGrid>(w->cntSistSalvati(), "grdSistemi")->SetListIndex(0);
       },
       [](wMain* w) {
         auto* anni = Di<QComboBox>(w->cntSistSalvati(), "cboAnno");
         anni->setCurrentIndex(anni->findText(QStringLiteral("2020")));
       }},
      {"Sistemi salvati: concorso",
       [](wMain* w) {
         Di<CustTabButton>(w, "cmdSistemiSalvati")->Push();
         Di<ListGrid>(w->cntSistSalvati(), "grdSistemi")->SetListIndex(0);
       },
       [](wMain* w) { Di<QComboBox>(w->cntSistSalvati(), "cboConcorso")->setCurrentIndex(2); }},
      {"Montepremi dopo uno scarico", [](wMain* w) { Di<CustTabButton>(w, "cmdStorico")->Push(); },
       [](wMain* w) { w->RefreshMontepremio(); }},
      {"Storico riletto dopo uno scarico", [](wMain* w) { Di<CustTabButton>(w, "cmdStorico")->Push(); },
       [](wMain* w) { w->cntStorico()->RefreshDataInBackground(); }, 15000},
      {"Informazioni su...", [](wMain*) {},
       [](wMain*) {
         wInfo* info = SingleInstance<wInfo>();
         info->show();
         QCoreApplication::processEvents();
         info->close();
       }},
  };
  return comandi;
}

void BM_MainWindowCommandWithTheArchiveHeld(benchmark::State& state) {
  Log::SetSink([](const QString&) {});
  const Comando& c = Comandi().at(static_cast<size_t>(state.range(0)));
  state.SetLabel(c.name);
  wMain* w = g_programma->main;
  std::vector<double> longest;
  bool detto = true;
  for (auto _ : state) {
    c.prepara(w);
    Spin(50);
    Hold hold(g_programma->archivio, kHolds[0]);
    if (!hold.Ok()) {
      state.SkipWithError("l'altra connessione non tiene l'archivio");
      break;
    }
    benchsupport::UiTicker ticker;
    ticker.Start();
    g_detto = false;
    Spin(20);
    QTimer::singleShot(0, [&c, w] { c.premi(w); });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < c.osservaMs && !(c.osservaMs > 300 && g_detto)) Spin(5);
    Spin(50);
    ticker.Stop();
    longest.push_back(ticker.LongestMs());
    // The banner and the about window say nothing: they keep what they show.
    if (std::string(c.name) != "Montepremi dopo uno scarico" && std::string(c.name) != "Informazioni su...")
      detto = detto && g_detto;
  }
  std::sort(longest.begin(), longest.end());
  state.counters["attesa_max_ms"] = longest[longest.size() / 2];
  state.counters["attesa_peggiore_ms"] = longest.back();
  state.counters["detto"] = detto ? 1 : 0;
}
BENCHMARK(BM_MainWindowCommandWithTheArchiveHeld)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The local site directly, whatever proxy the machine names.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(name);
  if (!qEnvironmentVariableIsSet("BENCH_DEBUG")) Log::SetSink([](const QString&) {});
  App::PreparaApplicazione();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RispondiSubito();
  g_programma = std::make_unique<Programma>();
  if (!g_programma->Avvia()) {
    std::fprintf(stderr, "the program could not be started on its archive\n");
    return 1;
  }
  // The start's own dialogs are answered too.
  RispondiSubito();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_programma->main->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_programma.reset();
  return 0;
}
