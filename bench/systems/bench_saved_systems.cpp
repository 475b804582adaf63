// The saved-systems page on the shipped archive with a user database of its
// own: verifying a system of 38,760 columns (the integral system of 20
// numbers) against a draw, alone and as a whole draw change (the columns
// reloaded, then verified), and filling the list with 1,000 saved systems.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "BenchArchive.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "IntegralSystem.h"
#include "Log.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "systems/VerificaColonne.h"
#include "systems/contSistemiSalvati.h"
#include "Controlli.h"

namespace {

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

// A fresh user database made the module's handle (a new file at every call:
// a benchmark function runs more than once).
std::unique_ptr<DbSQLite> NewUserDb(const QString& name) {
  static int made = 0;
  auto db = std::make_unique<DbSQLite>(Folder().filePath(QString::number(++made) + name));
  if (!db->CreateDatabaseFile() || !userDB::CreateUserDatabase(*db)) std::abort();
  userDB::SetUDB(db.get());
  return db;
}

// Until the page has shown the columns it reads on a worker.
void AttendiColonne(const contSistemiSalvati& page) {
  while (page.LetturaColonneInCorso()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

qint64 Save(const QString& name, int numbers, const std::vector<ClsColonna>& cols) {
  SS01_SISTEMI s;
  s.SS01_DATA = QDate(2024, 5, 1);
  s.SS01_NOME = name;
  QStringList t;
  for (int i = 1; i <= numbers; ++i) t << QString::number(i);
  s.SS01_NUMERI = t.join(',');
  s.SS01_TOT_NUMERI = numbers;
  s.SS01_IDX_GARANZIA = 0;
  s.SS01_GARANZIA_DEL = 6;
  s.SS01_GARANZIA_CON = 6;
  s.SS01_TOT_COLONNE = static_cast<qint64>(cols.size());
  const userDB::EsitoScrittura e = userDB::SalvaSistema(s, cols);
  if (!e.ok) std::abort();
  return e.id;
}

void BM_VerificaColonne(benchmark::State& state) {
  const std::vector<ClsColonna> cols = testsupport::Integrale(20);
  const verifica::Estrazione e{{3, 7, 11, 15, 19, 44}, 2};
  for (auto _ : state) benchmark::DoNotOptimize(verifica::VerificaColonne(cols, e).totali);
  state.counters["columns"] = static_cast<double>(cols.size());
}
BENCHMARK(BM_VerificaColonne)->Unit(benchmark::kMillisecond);

// The page with the 38,760-column system selected and a draw of 2019 chosen.
struct BigSystemPage {
  BigSystemPage() : db(NewUserDb("big.s3db")) {
    Save("Integrale di 20 numeri", 20, testsupport::Integrale(20));
    page.resize(1260, 719);
    page.show();
    page.RefreshData(0);
    AttendiColonne(page);
    guitest::Controllo<QComboBox>(page, "cboAnno")->setCurrentIndex(guitest::Controllo<QComboBox>(page, "cboAnno")->findText("2019"));
    QApplication::processEvents();
  }
  ~BigSystemPage() { userDB::SetUDB(nullptr); }
  std::unique_ptr<DbSQLite> db;
  contSistemiSalvati page;
};

void BM_VerificaSistema(benchmark::State& state) {
  BigSystemPage p;
  if (p.page.Stato().Ridotte.size() != 38760) state.SkipWithError("system not loaded");
  CustButton* verifica = guitest::Controllo<CustButton>(p.page, "cmdVerificaSistema");
  for (auto _ : state) {
    verifica->Push();
    p.page.repaint();
    benchmark::DoNotOptimize(p.page.Stato().iNumeriVincenti);
  }
}
BENCHMARK(BM_VerificaSistema)->Unit(benchmark::kMillisecond);

// Choosing another draw: its numbers read, the columns reloaded and verified.
void BM_SceltaEstrazione(benchmark::State& state) {
  BigSystemPage p;
  QComboBox* concorsi = guitest::Controllo<QComboBox>(p.page, "cboConcorso");
  int i = 0;
  for (auto _ : state) {
    concorsi->setCurrentIndex(i++ % 2);
    p.page.repaint();
    benchmark::DoNotOptimize(p.page.RisultatoColonna(0));
  }
}
BENCHMARK(BM_SceltaEstrazione)->Unit(benchmark::kMillisecond);

// Selecting the system in the list: its columns read from the user database
// on a worker and shown, then verified (the time until then).
void BM_SelezioneSistema(benchmark::State& state) {
  BigSystemPage p;
  ListGrid* sistemi = guitest::Controllo<ListGrid>(p.page, "grdSistemi");
  for (auto _ : state) {
    state.PauseTiming();
    sistemi->SetListIndex(-1);
    state.ResumeTiming();
    sistemi->SetListIndex(0);
    AttendiColonne(p.page);
    p.page.repaint();
    benchmark::DoNotOptimize(p.page.RisultatoColonna(0));
  }
}
BENCHMARK(BM_SelezioneSistema)->Unit(benchmark::kMillisecond);

// The reload after the builder saved the integral system of 40 numbers
// (3,838,380 columns): the list filled again and the new system shown with
// the compact block of columns the builder's worker handed over, its scoring
// started on a worker (the user-interface thread's whole wait after a save;
// goal: under 50 ms).
void BM_SistemaAppenaSalvato3838380(benchmark::State& state) {
  auto db = NewUserDb("appena.s3db");
  const std::vector<ClsColonna> cols = testsupport::Integrale(40);
  const qint64 id = Save("Integrale di 40 numeri", 40, cols);
  contSistemiSalvati page;
  page.resize(1260, 719);
  page.show();
  // A draw in the fields, as the archive page leaves one.
  const char* estratti[] = {"3", "17", "22", "38", "61", "84", "5"};
  QLineEdit* campi[] = {guitest::Controllo<QLineEdit>(page, "txtNum1"), guitest::Controllo<QLineEdit>(page, "txtNum2"), guitest::Controllo<QLineEdit>(page, "txtNum3"), guitest::Controllo<QLineEdit>(page, "txtNum4"), guitest::Controllo<QLineEdit>(page, "txtNum5"), guitest::Controllo<QLineEdit>(page, "txtNum6"), guitest::Controllo<QLineEdit>(page, "txtNumJ")};
  for (int i = 0; i < 7; ++i) campi[i]->setText(estratti[i]);
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<const ColonneCompatte> blocco = ColonneCompatte::Condividi(cols);
    guitest::Controllo<ListGrid>(page, "grdSistemi")->DeleteAllRows();
    state.ResumeTiming();
    page.SistemaAggiunto(id, std::move(blocco));
    page.repaint();
    if (page.Stato().Ridotte.size() != cols.size()) state.SkipWithError("system not shown");
  }
  userDB::SetUDB(nullptr);
  state.counters["columns"] = static_cast<double>(cols.size());
}
BENCHMARK(BM_SistemaAppenaSalvato3838380)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshData1000(benchmark::State& state) {
  auto db = NewUserDb("many.s3db");
  const std::vector<ClsColonna> few = testsupport::Integrale(7);
  for (int i = 0; i < 1000; ++i) Save(QString("Sistema %1").arg(i), 7, few);
  contSistemiSalvati page;
  page.resize(1260, 719);
  page.show();
  ListGrid* sistemi = guitest::Controllo<ListGrid>(page, "grdSistemi");
  for (auto _ : state) {
    page.RefreshData(0);
    page.repaint();
    benchmark::DoNotOptimize(sistemi->ListCount());
  }
  if (sistemi->ListCount() != 1000) state.SkipWithError("list not filled");
  userDB::SetUDB(nullptr);
}
BENCHMARK(BM_RefreshData1000)->Unit(benchmark::kMillisecond);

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
