// The pages' writes while another program holds the user database (a
// connection of its own in an exclusive or a reserved transaction), on the
// pages themselves (offscreen), every dialog answered at once:
//   wait_ms   how long the user-interface thread was held by the click, from
//             the press of the command to its return: the refused write and
//             the list read back after it (goal: under 300 ms; SQLite's own
//             wait on a busy database is 10 s a statement); a delete returns
//             at once and is refused on its worker;
//   told      1 when the user was told that nothing was written.
// The builder's "Salva sistema" writes on a worker: for it wait_ms is the
// longest the user-interface thread was held (a 1 ms ticker) from the press,
// through the naming dialog answered at once, until the refusal is told
// (goal: at most 100 ms), and told_ms how long that took.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "BenchArchive.h"
#include "BenchTicker.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "Log.h"
#include "algorithms/contAlgoritmi.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "Controlli.h"

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// The user database of the benchmark: two saved systems, an algorithm with
// two rules, the calibration row; the module's handle.
struct UserDb {
  UserDb() : db(std::make_unique<DbSQLite>(Folder().filePath("UserData.s3db"))) {
    if (!db->CreateDatabaseFile() || !userDB::CreateUserDatabase(*db)) std::abort();
    userDB::SetUDB(db.get());
    // As the program's start opens it: short waits for another's lock.
    db->SetBusyTimeout(userDB::kAttesaBreveMs);
    for (const char* nome : {"Alfa", "Beta"}) {
      SS01_SISTEMI s;
      s.SS01_DATA = QDate(2024, 5, 1);
      s.SS01_NOME = nome;
      s.SS01_NUMERI = "1,2,3,4,5,6";
      s.SS01_TOT_NUMERI = 6;
      s.SS01_GARANZIA_DEL = 6;
      s.SS01_GARANZIA_CON = 6;
      if (!userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}}).ok) std::abort();
    }
    AL01_ALGORITMI a;
    a.AL01_NOME = "Ritardatari";
    a.AL01_DATA = QDate(2024, 3, 5);
    qint64 alg = 0;
    if (!userDB::Insert_AL01(a, &alg)) std::abort();
    for (int pos = 1; pos <= 2; ++pos) {
      AL02_REGOLE r;
      r.AL02_ID_AL01 = alg;
      r.AL02_POS = pos;
      r.AL02_DAL = 1;
      r.AL02_AL = 10;
      if (!userDB::Insert_AL02(r)) std::abort();
    }
  }
  ~UserDb() { userDB::SetUDB(nullptr); }
  std::unique_ptr<DbSQLite> db;
};

UserDb& Database() {
  static UserDb db;
  return db;
}

// Presses a command while another connection holds the database with
// `begin`; every dialog is answered "yes" at once.
void Misura(benchmark::State& state, const char* begin, const std::function<void()>& premi,
            const std::function<void()>& attendi = {}) {
  bool detto = false;
  mFunz::DialogHandler h;
  h.showDialog = [&detto](const QString&, const QString&, const QString&, bool) { detto = true; };
  h.askYesNo = [](const QString&, const QString&, const QString&) { return true; };
  const mFunz::DialogHandler prima = mFunz::SetDialogHandler(h);
  double peggiore = 0;
  for (auto _ : state) {
    DbSQLite altro(Database().db->DatabaseFile);
    if (!altro.Connect()) state.SkipWithError("no second connection");
    altro.SQLExecute(QString::fromLatin1(begin));
    detto = false;
    QElapsedTimer t;
    t.start();
    premi();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    peggiore = std::max(peggiore, ms);
    // Work left to a worker ends, refused, while the hold lasts.
    if (attendi) attendi();
    altro.SQLExecute(QStringLiteral("rollback"));
  }
  state.counters["wait_ms"] = peggiore;
  state.counters["told"] = detto ? 1 : 0;
  mFunz::SetDialogHandler(prima);
}

void BM_EliminaSistema(benchmark::State& state, const char* begin) {
  Database();
  contSistemiSalvati page;
  page.resize(1260, 719);
  page.RefreshData(0);
  // The selected system's columns come from a worker, before the file is held.
  while (page.LetturaColonneInCorso()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  CustButton* elimina = guitest::Controllo<CustButton>(page, "cmdEliminaSistema");
  // The click returns at once: the delete goes on on a worker, which gives
  // up after its own wait and then tells.
  Misura(state, begin, [elimina] { elimina->Push(); }, [&page] {
    QElapsedTimer t;
    t.start();
    while (page.SistemaInEliminazione() >= 0 && t.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  });
}
BENCHMARK_CAPTURE(BM_EliminaSistema, exclusive, "begin exclusive")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EliminaSistema, reserved, "begin immediate")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SalvaSistema(benchmark::State& state, const char* begin) {
  Database();
  contCreaSistema page;
  page.resize(1260, 719);
  page.show();
  page.ImportaNumeri({1, 2, 3, 4, 5, 6, 7});
  guitest::Controllo<CustButton>(page, "cmdElabora")->Push();
  QElapsedTimer attesa;
  attesa.start();
  while (page.ElaborazioneInCorso() && attesa.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  if (!page.SistemaDisponibile()) {
    state.SkipWithError("no system to save");
    return;
  }
  bool detto = false;
  mFunz::DialogHandler h;
  h.showDialog = [&detto](const QString&, const QString&, const QString&, bool) { detto = true; };
  h.askYesNo = [](const QString&, const QString&, const QString&) { return true; };
  const mFunz::DialogHandler prima = mFunz::SetDialogHandler(h);
  double peggiore = 0, detto_ms = 0;
  for (auto _ : state) {
    DbSQLite altro(Database().db->DatabaseFile);
    if (!altro.Connect()) state.SkipWithError("no second connection");
    altro.SQLExecute(QString::fromLatin1(begin));
    detto = false;
    // The name is confirmed as soon as its dialog shows.
    QTimer risposta;
    QObject::connect(&risposta, &QTimer::timeout, [&risposta] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<wNomeSistema*>(w); d && d->isVisible()) {
          risposta.stop();
          d->cmdSalva->Push();
        }
    });
    risposta.start(5);
    benchsupport::UiTicker watch;
    watch.Start();
    qint64 premuto = -1;
    QTimer::singleShot(5, [&] {
      premuto = watch.Clock().nsecsElapsed();
      guitest::Controllo<CustButton>(page, "cmdSalvaSistema")->Push();
    });
    while (!detto && watch.Clock().elapsed() < 60000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double fine = static_cast<double>(watch.Clock().nsecsElapsed() - premuto) / 1e6;
    QApplication::processEvents();
    watch.Stop();
    state.SetIterationTime(watch.LongestMs() / 1000.0);
    peggiore = std::max(peggiore, watch.LongestMs());
    detto_ms = std::max(detto_ms, fine);
    altro.SQLExecute(QStringLiteral("rollback"));
  }
  state.counters["wait_ms"] = peggiore;
  state.counters["told_ms"] = detto_ms;
  state.counters["told"] = detto ? 1 : 0;
  mFunz::SetDialogHandler(prima);
}
BENCHMARK_CAPTURE(BM_SalvaSistema, exclusive, "begin exclusive")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SalvaSistema, reserved, "begin immediate")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SalvaRegola(benchmark::State& state, const char* begin) {
  Database();
  contAlgoritmi page;
  page.RefreshData();
  guitest::Controllo<QLineEdit>(page, "txtAl")->setText("25");
  CustButton* salva = guitest::Controllo<CustButton>(page, "cmdSalvaRegola");
  Misura(state, begin, [salva] { salva->Push(); });
}
BENCHMARK_CAPTURE(BM_SalvaRegola, exclusive, "begin exclusive")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SalvaRegola, reserved, "begin immediate")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SalvaAlgoritmo(benchmark::State& state, const char* begin) {
  Database();
  contAlgoritmi page;
  page.RefreshData();
  guitest::Controllo<QLineEdit>(page, "txtNome")->setText("Frequenti");
  CustButton* salva = guitest::Controllo<CustButton>(page, "cmdSalvaAgoritmo");
  Misura(state, begin, [salva] { salva->Push(); });
}
BENCHMARK_CAPTURE(BM_SalvaAlgoritmo, exclusive, "begin exclusive")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SalvaCalibrazione(benchmark::State& state, const char* begin) {
  Database();
  contImpStampante page;
  page.LoadSettings();
  CustButton* salva = guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa");
  Misura(state, begin, [salva] { salva->Push(); });
}
BENCHMARK_CAPTURE(BM_SalvaCalibrazione, exclusive, "begin exclusive")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  Log::SetSink([](const QString&) {});
  benchsupport::OpenShippedArchive(Folder());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
