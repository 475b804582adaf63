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
//
// BM_CloseDuringTheCheck: the real program (build/bin/quintora) started on a
// user database of two saved systems of 5,245,786 columns each (about 440 MB),
// asked to end (SIGTERM: its window closes as the player closes it) once its
// debug log says SQLite's check of the file has begun. /1: the same file with
// the journal of a save killed while it rewrote the first system (about 170
// MB), which the check's first reading rolls back and nothing interrupts.
// Counters:
//   chiusura_ms: from the request to the end of the process, the worst of
//     the runs (goal: at most 500 ms, whatever the file's size);
//   controllo_interrotto: 1 when every run ended with the check still under
//     way (the figure is then the one asked for).
// Each run copies the files afresh (into the system's cache, as a file just
// used would be).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

#include "AppMain.h"
#include "BenchTicker.h"
#include "DbSQLite.h"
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
                           [](const QString&, const QString&, const QString&) { return false; }, {}});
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

// The user database of about 440 MB, made once.
QString FileDi440MB(QString* errore) {
  static QTemporaryDir dir;
  static QString file;
  if (!file.isEmpty()) return file;
  const QString f = dir.filePath(QStringLiteral("UserData.s3db"));
  if (!QFile::copy(QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/UserData.s3db"), f)) return {};
  QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
  for (const char* nome : {"Integrale di 42 numeri", "Integrale di 42 numeri (copia)"})
    if (testsupport::SalvaIntegraleConSql(f, 42, QString::fromLatin1(nome), errore) < 0) return {};
  file = f;
  return file;
}

// The same file as a save killed in the middle leaves it: the file written
// in part, and beside it the journal that keeps what was there. Made once.
QString FileConGiornale(const QString& grande) {
  static QTemporaryDir dir;
  static QString file;
  if (!file.isEmpty()) return file;
  const QString scritto = dir.filePath(QStringLiteral("scritto.s3db"));
  if (!QFile::copy(grande, scritto)) return {};
  DbSQLite db(scritto);
  if (!db.Connect()) return {};
  db.SQLExecute(QStringLiteral("pragma cache_size = 8; begin; update SS02_COLONNE set SS02_NUM1 = 0, SS02_NUM6 = 0 "
                               "where SS02_ID_SS01 = 1;"));
  const QString f = dir.filePath(QStringLiteral("UserData.s3db"));
  const bool copiati = !db.Error && QFile::copy(scritto, f) && QFile::copy(scritto + "-journal", f + "-journal");
  db.SQLExecute(QStringLiteral("rollback"));
  if (copiati) file = f;
  return file;
}

void BM_CloseDuringTheCheck(benchmark::State& state) {
  QString errore;
  QString grande = FileDi440MB(&errore);
  if (!grande.isEmpty() && state.range(0) == 1) grande = FileConGiornale(grande);
  if (grande.isEmpty()) {
    state.SkipWithError(qPrintable("file grande non scritto: " + errore));
    return;
  }
  double peggiore = 0;
  bool sempreInCorso = true;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir home;
    const QString cartella = home.filePath(QStringLiteral("it.quintora.Quintora/IniFiles/"));
    QDir().mkpath(cartella);
    QFile::copy(grande, cartella + QStringLiteral("UserData.s3db"));
    if (QFileInfo::exists(grande + "-journal"))
      QFile::copy(grande + "-journal", cartella + QStringLiteral("UserData.s3db-journal"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUINTORA_LOG"), QStringLiteral("terminale"));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(QUINTORA_BINARY_DIR "/bin/quintora"), {});
    QByteArray log;
    const bool iniziato = SpinUntil(
        [&] {
          log += p.readAllStandardError();
          return log.contains("controllo del file dei sistemi salvati iniziato") || p.state() == QProcess::NotRunning;
        },
        60000);
    if (!iniziato || p.state() == QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
      state.SkipWithError("il controllo del file non è iniziato");
      break;
    }
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    p.waitForFinished(60000);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    peggiore = std::max(peggiore, ms);
    log += p.readAllStandardError();
    if (log.contains("archivio dei sistemi salvati aperto dopo l'avvio")) sempreInCorso = false;
  }
  state.counters["chiusura_ms"] = peggiore;
  state.counters["controllo_interrotto"] = sempreInCorso ? 1 : 0;
}
BENCHMARK(BM_CloseDuringTheCheck)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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
