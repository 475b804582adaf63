// A saved system of 5,245,786 columns (the integral system of 42 numbers) in
// the user database, met as a player meets it: the whole program started on
// a data folder that holds it, then the system selected on "Sistemi salvati",
// exported to CSV, loaded into the builder with "Crea sistema da qui..." and,
// last, deleted.
//
// The user-interface thread is watched all along by a timer that should fire
// every millisecond; ui_max_stall_ms is the longest it was held (the goal:
// under 100 ms for the selection, the export, the restore and the delete).
//   BM_Avvio        the start: first_paint_ms, from the start-up's call to the
//                   first paint of the archive page; rss_MB, the process's
//                   resident memory then.
//   BM_Selezione    the system selected from no selection, until its columns
//                   are listed and scored: total_ms.
//   BM_SelezioneSenzaIndice
//                   the same in a user database without the index of the
//                   columns by system (IX_SS02_ID_SS01).
//   BM_SelezionePiccolo, BM_SelezionePiccoloSenzaIndice
//                   a system of 7 columns saved beside it, selected from the
//                   large one, with the index and without it (every column
//                   of the file then read to find its 7), until its columns
//                   are listed and scored; the small system goes afterwards.
//   BM_Esportazione "Esporta in CSV" until the file is in place: total_ms.
//   BM_Ripristino   "Crea sistema da qui..." until the builder lists the
//                   columns: total_ms.
//   BM_StampaSchedine, BM_StampaProspetto
//                   "Stampa schedine" (1,049,158 slips) and "Stampa prospetto"
//                   (its A4 summary) pressed, the dialogs replaced by a
//                   printer in PDF mode into the temporary folder and the
//                   question answered yes; the job runs for a sample of
//                   BENCH_PRINT_SECONDS seconds (20 by default; 0: the whole
//                   job), then "Ferma". ui_max_stall_ms covers the press, the
//                   job and the stop; rss_growth_MB is the most the process's
//                   resident memory grew over its value before the press;
//                   pages_per_s and est_total_s extrapolate the whole job from
//                   the sample, pdf_MB_per_1000 the file it writes.
//   BM_StampaDatabaseOccupato
//                   both print buttons pressed while another connection holds
//                   the user database (begin exclusive): the longest hold of
//                   the window until each has said so (the summary after its
//                   check on a worker).
//   BM_SimulaSistema
//                   the download window opened and "Simula vincite sistema"
//                   pressed on the system, until its replay starts (the
//                   columns read and scored against the newest draw on a
//                   worker): total_ms.
//   BM_Eliminazione "Elimina sistema", answered yes, until the list is empty
//                   (the delete of every column on a worker): total_ms.
//
// Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "AppMain.h"
#include "BenchTicker.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DbSQLite.h"
#include "IntegralSystem.h"
#include "ListGrid.h"
#include "Log.h"
#include "SingleWindow.h"
#include "archive/wSync.h"
#include "builder/contCreaSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "printing/PrintSurface.h"
#include "printing/StampaInCorso.h"
#include "printing/mStampa.h"
#include "simulation/VoceProcesso.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

constexpr int kNumeri = 42;  // C(42,6) = 5,245,786 columns

double ResidentMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// The longest gap of the user-interface thread while `work` is started and
// until `done` holds (or 60 s pass); the thread sleeps between events.
struct Misura {
  double stallMs = 0, totalMs = 0;
  bool finito = false;
};
Misura Osserva(const std::function<void()>& work, const std::function<bool()>& done) {
  Misura m;
  benchsupport::UiTicker watch;
  watch.Start();
  const QElapsedTimer& clock = watch.Clock();
  qint64 startNs = -1;
  QTimer::singleShot(5, [&] {
    startNs = clock.nsecsElapsed();
    work();
  });
  while (clock.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (startNs >= 0 && done()) {
      m.finito = true;
      break;
    }
  }
  m.totalMs = static_cast<double>(clock.nsecsElapsed() - std::max<qint64>(startNs, 0)) / 1e6;
  // A last turn of the loop, so a stall at the very end is counted too.
  QApplication::processEvents();
  watch.Stop();
  m.stallMs = watch.LongestMs();
  return m;
}

// The data folder with the user database that holds the system, and the
// program started on it.
struct Scena {
  QTemporaryDir dir;
  QString dati;
  wMain* main = nullptr;
  double firstPaintMs = 0, rssMb = 0;
  qint64 colonne = 0;
  QString csv;

  bool Prepara() {
    dati = dir.filePath(QStringLiteral("dati/"));
    // The program keeps its databases in the IniFiles folder of its data folder.
    const QString ini = dati + QStringLiteral("IniFiles/");
    QDir().mkpath(ini);
    const QString shipped = QStringLiteral(QUINTORA_BINARY_DIR "/share/quintora/IniFiles/");
    if (!QFile::copy(shipped + "UserData.s3db", ini + "UserData.s3db")) return false;
    QFile::setPermissions(ini + "UserData.s3db", QFile::ReadOwner | QFile::WriteOwner);
    DbSQLite db(ini + "UserData.s3db");
    if (!db.Connect()) return false;
    const std::vector<qint64> numeri = testsupport::DaUnoA(kNumeri);
    SS01_SISTEMI s;
    s.SS01_DATA = QDate::currentDate();
    s.SS01_NOME = QStringLiteral("Integrale di 42 numeri");
    QStringList t;
    for (qint64 n : numeri) t << QString::number(n);
    s.SS01_NUMERI = t.join(',');
    s.SS01_TOT_NUMERI = kNumeri;
    s.SS01_IDX_GARANZIA = 0;
    s.SS01_GARANZIA_DEL = 6;
    s.SS01_GARANZIA_CON = 6;
    const std::vector<ClsColonna> cols = testsupport::Integrale(numeri);
    s.SS01_TOT_COLONNE = static_cast<qint64>(cols.size());
    colonne = s.SS01_TOT_COLONNE;
    return userDB::SalvaSistema(s, cols, &db).ok;
  }

  // The start-up as the program runs it, until the archive page's first paint.
  void Avvia() {
    mFunz::SetDialogHandler({[](const QString&, const QString&, const QString&, bool) {},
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
    QElapsedTimer t;
    t.start();
    App::Event_Open();
    while (!pittura.dipinta && t.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    firstPaintMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    rssMb = ResidentMb();
    qApp->removeEventFilter(&pittura);
    main = wMain::Instance();
    guitest::Controllo<CustTabButton>(main, "cmdSistemiSalvati")->Push();
  }

  contSistemiSalvati* Pagina() const { return main->cntSistSalvati(); }
  bool ColonneMostrate() const {
    return guitest::Controllo<QWidget>(Pagina(), "grdColonne") && Pagina()->Stato().Ridotte.size() == static_cast<size_t>(colonne) &&
           !Pagina()->RisultatoColonna(static_cast<int>(colonne - 1)).isEmpty();
  }
};

std::unique_ptr<Scena> g_scena;

void BM_Avvio(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(g_scena->firstPaintMs / 1000.0);
  state.counters["first_paint_ms"] = g_scena->firstPaintMs;
  state.counters["rss_MB"] = g_scena->rssMb;
  state.counters["columns"] = static_cast<double>(g_scena->colonne);
}
BENCHMARK(BM_Avvio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Riporta(benchmark::State& state, const Misura& peggiore) {
  state.counters["ui_max_stall_ms"] = peggiore.stallMs;
  state.counters["total_ms"] = peggiore.totalMs;
  state.counters["columns"] = static_cast<double>(g_scena->colonne);
}

// The first row of the list selected (from no selection): the columns read
// and listed, then scored against the draw in the fields.
Misura Seleziona() {
  Scena& s = *g_scena;
  ListGrid* sistemi = guitest::Controllo<ListGrid>(s.Pagina(), "grdSistemi");
  sistemi->SetListIndex(-1);
  QApplication::processEvents();
  return Osserva([sistemi] { sistemi->SetListIndex(0); }, [&s] { return s.ColonneMostrate(); });
}

void BM_Selezione(benchmark::State& state) {
  Misura peggiore;
  for (auto _ : state) {
    const Misura m = Seleziona();
    if (!m.finito) state.SkipWithError("the columns were not shown");
    state.SetIterationTime(m.totalMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
  }
  Riporta(state, peggiore);
}
BENCHMARK(BM_Selezione)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same selection in a user database that lacks the index of the columns
// by system (IX_SS02_ID_SS01), dropped by another connection meanwhile: even
// the first column is then found only by reading them all. The index comes
// back afterwards for the benchmarks that follow.
void BM_SelezioneSenzaIndice(benchmark::State& state) {
  const QString file = userDB::Resolve().DatabaseFile;
  auto indice = [&file](const QString& sql) {
    DbSQLite db(file);
    if (!db.Connect()) return false;
    db.SQLExecute(sql);
    return !db.Error;
  };
  if (!indice(QStringLiteral("drop index if exists IX_SS02_ID_SS01"))) state.SkipWithError("the index was not dropped");
  Misura peggiore;
  for (auto _ : state) {
    const Misura m = Seleziona();
    if (!m.finito) state.SkipWithError("the columns were not shown");
    state.SetIterationTime(m.totalMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
  }
  Riporta(state, peggiore);
  indice(QStringLiteral("create index if not exists IX_SS02_ID_SS01 on SS02_COLONNE (SS02_ID_SS01, SS02_NCOL)"));
}
BENCHMARK(BM_SelezioneSenzaIndice)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A system of 7 columns saved beside the large one (another connection),
// selected from the large one, with or without the index of the columns by
// system; it goes afterwards.
void SelezionePiccolo(benchmark::State& state, bool senzaIndice) {
  Scena& s = *g_scena;
  const QString file = userDB::Resolve().DatabaseFile;
  auto esegui = [&file](const QString& sql, const QVariantList& valori = {}) {
    DbSQLite db(file);
    if (!db.Connect()) return false;
    db.SQLExecute(sql, valori);
    return !db.Error;
  };
  qint64 id = -1;
  {
    DbSQLite db(file);
    const std::vector<qint64> numeri = testsupport::DaUnoA(7);
    SS01_SISTEMI piccolo;
    piccolo.SS01_DATA = QDate::currentDate().addDays(-1);
    piccolo.SS01_NOME = QStringLiteral("Integrale di 7 numeri");
    piccolo.SS01_NUMERI = QStringLiteral("1,2,3,4,5,6,7");
    piccolo.SS01_TOT_NUMERI = 7;
    piccolo.SS01_GARANZIA_DEL = 6;
    piccolo.SS01_GARANZIA_CON = 6;
    piccolo.SS01_TOT_COLONNE = 7;
    const userDB::EsitoScrittura e =
        db.Connect() ? userDB::SalvaSistema(piccolo, testsupport::Integrale(numeri), &db) : userDB::EsitoScrittura();
    if (!e.ok) {
      state.SkipWithError("the small system was not saved");
      return;
    }
    id = e.id;
  }
  if (senzaIndice && !esegui(QStringLiteral("drop index if exists IX_SS02_ID_SS01")))
    state.SkipWithError("the index was not dropped");
  contSistemiSalvati* pagina = s.Pagina();
  pagina->RefreshData(0);
  ListGrid* sistemi = guitest::Controllo<ListGrid>(pagina, "grdSistemi");
  int riga = -1;
  for (int r = 0; r < sistemi->ListCount(); ++r)
    if (sistemi->RowTag(r).Field(QStringLiteral("SS01_ID")).IntegerValue() == id) riga = r;
  if (riga < 0) state.SkipWithError("the small system is not listed");
  auto piccoloMostrato = [pagina, sistemi, riga] {
    return !pagina->LetturaColonneInCorso() && sistemi->ListIndex() == riga && pagina->Stato().Ridotte.size() == 7 &&
           !pagina->RisultatoColonna(6).isEmpty();
  };
  Misura peggiore;
  for (auto _ : state) {
    // From the large system shown.
    sistemi->SetListIndex(1 - riga);
    Osserva([] {}, [&s] { return s.ColonneMostrate(); });
    const Misura m = Osserva([sistemi, riga] { sistemi->SetListIndex(riga); }, piccoloMostrato);
    if (!m.finito) state.SkipWithError("the small system's columns were not shown");
    state.SetIterationTime(m.totalMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
  }
  state.counters["ui_max_stall_ms"] = peggiore.stallMs;
  state.counters["total_ms"] = peggiore.totalMs;
  state.counters["columns"] = 7;
  // The small system goes, the index comes back, the large one is shown.
  esegui(QStringLiteral("delete from SS02_COLONNE where SS02_ID_SS01 = ?"), {id});
  esegui(QStringLiteral("delete from SS01_SISTEMI where SS01_ID = ?"), {id});
  esegui(QStringLiteral("create index if not exists IX_SS02_ID_SS01 on SS02_COLONNE (SS02_ID_SS01, SS02_NCOL)"));
  pagina->RefreshData(0);
  Osserva([] {}, [&s] { return s.ColonneMostrate(); });
}

void BM_SelezionePiccolo(benchmark::State& state) { SelezionePiccolo(state, false); }
BENCHMARK(BM_SelezionePiccolo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelezionePiccoloSenzaIndice(benchmark::State& state) { SelezionePiccolo(state, true); }
BENCHMARK(BM_SelezionePiccoloSenzaIndice)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Esportazione(benchmark::State& state) {
  Scena& s = *g_scena;
  if (!s.ColonneMostrate() && !Seleziona().finito) state.SkipWithError("the columns were not shown");
  // Each line: the six numbers, five ";" and the end of line.
  qint64 attesi = 0;
  testsupport::OgniSestina(testsupport::DaUnoA(kNumeri), [&attesi](const std::array<qint64, 6>& c) {
    for (qint64 n : c) attesi += n < 10 ? 1 : 2;
    attesi += 6;
  });
  const QString percorso = s.dir.filePath(QStringLiteral("sistema.csv"));
  contSistemiSalvati::ScegliFileCsv() = [percorso](QWidget*, const QString&, const QString&, const QString&) {
    return percorso;
  };
  CustButton* esporta = guitest::Controllo<CustButton>(s.Pagina(), "cmdEsportaCSV");
  Misura peggiore;
  for (auto _ : state) {
    QFile::remove(percorso);
    const Misura m = Osserva([esporta] { esporta->Push(); },
                             [&] { return QFileInfo(percorso).size() == attesi && esporta->isVisible(); });
    if (!m.finito) state.SkipWithError("the file was not written");
    state.SetIterationTime(m.totalMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
  }
  Riporta(state, peggiore);
  state.counters["file_MB"] = static_cast<double>(attesi) / 1048576.0;
}
BENCHMARK(BM_Esportazione)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Ripristino(benchmark::State& state) {
  Scena& s = *g_scena;
  contCreaSistema* b = s.main->cntCreaSist();
  Misura peggiore;
  for (auto _ : state) {
    guitest::Controllo<CustTabButton>(s.main, "cmdSistemiSalvati")->Push();
    if (!s.ColonneMostrate() && !Seleziona().finito) state.SkipWithError("the columns were not shown");
    b->Svuota();
    QApplication::processEvents();
    CustButton* carica = guitest::Controllo<CustButton>(s.Pagina(), "cmdCaricaSistema");
    const Misura m = Osserva([carica] { carica->Push(); }, [&] {
      return b->Ridotte().Count() == s.colonne && b->isVisible() && s.main->Stato().iPagina == 1;
    });
    if (!m.finito) state.SkipWithError("the builder did not list the columns");
    state.SetIterationTime(m.totalMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
  }
  Riporta(state, peggiore);
}
BENCHMARK(BM_Ripristino)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- printing --------------------------------------------------------------------

// A printer as the print dialog leaves one set up for "Print to File (PDF)":
// the job's paper, its document name, its file.
std::unique_ptr<PrintSurface> StampanteInPdf(const mStampa::PrintJob& job, const QString& file) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(job.titolo);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(file);
  if (job.paginaIntera) {
    printer->setPageLayout(QPageLayout(job.carta, job.orientamento, QMarginsF(), QPageLayout::Millimeter));
  } else {
    QPageLayout l = printer->pageLayout();
    l.setPageSize(job.carta, l.minimumMargins());
    printer->setPageLayout(l);
  }
  printer->setFullPage(job.paginaIntera);
  return PainterSurface::ForPrinter(printer);
}

// The size of the file the program is writing in `folder` before it takes
// its name: a file the system keeps without a name until then, found among
// the process's open files.
qint64 DimensioneInScrittura(const QString& folder) {
  qint64 size = 0;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    if (!target.startsWith(folder + QStringLiteral("/"))) continue;
    struct stat st {};
    if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && S_ISREG(st.st_mode))
      size = std::max<qint64>(size, st.st_size);
  }
  return size;
}

struct MisuraStampa {
  double stallMs = 0, stallAtS = 0, jobS = 0, rssGrowthMb = 0, pagesPerS = 0, estTotalS = 0, pdfMbPer1000 = 0;
  qint64 pages = 0, total = 0;
  bool started = false, complete = false;
};

// Presses the print button `comando` and follows the job for `secondi` (0:
// to its end), then "Ferma".
MisuraStampa Stampa(const char* comando, int secondi) {
  Scena& s = *g_scena;
  MisuraStampa m;
  const QString file = s.dir.filePath(QStringLiteral("stampa.pdf"));
  QFile::remove(file);
  const mStampa::PrintBackend previous =
      mStampa::SetPrintBackend([&file](const mStampa::PrintJob& job) { return StampanteInPdf(job, file); });
  CustButton* button = guitest::Controllo<CustButton>(s.Pagina(), comando);
  CustButton* ferma = guitest::Controllo<CustButton>(s.Pagina(), "cmdFermaStampa");
  const double rssBefore = ResidentMb();
  double rssMax = rssBefore;
  benchsupport::UiTicker watch;
  watch.Start();
  const QElapsedTimer& clock = watch.Clock();
  qint64 drawStartMs = -1;
  QTimer::singleShot(5, [button] { button->Push(); });
  QElapsedTimer sample;
  sample.start();
  while (clock.elapsed() < 3600000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (sample.elapsed() >= 100) {
      rssMax = std::max(rssMax, ResidentMb());
      sample.restart();
    }
    const mStampa::StampaInCorso* job = mStampa::InCorso();
    if (job && job->FaseCorrente() == mStampa::StampaInCorso::Fase::Stampa) {
      if (drawStartMs < 0) drawStartMs = clock.elapsed();
      m.started = true;
      m.pages = job->Fatte();
      m.total = job->Totale();
      if (secondi > 0 && clock.elapsed() - drawStartMs >= secondi * 1000) break;
    }
    if (m.started && !job) {
      m.complete = true;
      break;
    }
  }
  const double drawnS = static_cast<double>(clock.elapsed() - std::max<qint64>(drawStartMs, 0)) / 1000.0;
  if (!m.complete && mStampa::InCorso()) {
    // The size of the file drawn so far, before "Ferma" takes it away.
    const qint64 drawn = DimensioneInScrittura(QFileInfo(file).absolutePath());
    if (drawn > 0 && m.pages > 0)
      m.pdfMbPer1000 = static_cast<double>(drawn) / 1048576.0 / static_cast<double>(m.pages) * 1000.0;
    ferma->Push();
    while (mStampa::InCorso() && clock.elapsed() < 3600000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  } else if (m.complete && m.total > 0) {
    m.pages = m.total;
    m.pdfMbPer1000 = static_cast<double>(QFileInfo(file).size()) / 1048576.0 / static_cast<double>(m.total) * 1000.0;
  }
  QApplication::processEvents();
  watch.Stop();
  rssMax = std::max(rssMax, ResidentMb());
  mStampa::SetPrintBackend(previous);
  QFile::remove(file);
  m.stallMs = watch.LongestMs();
  m.stallAtS = watch.LongestAtMs() / 1000.0;
  m.jobS = static_cast<double>(clock.elapsed()) / 1000.0;
  m.rssGrowthMb = rssMax - rssBefore;
  m.pagesPerS = drawnS > 0 ? static_cast<double>(m.pages) / drawnS : 0;
  m.estTotalS = m.pagesPerS > 0 ? static_cast<double>(m.total) / m.pagesPerS : 0;
  return m;
}

int SecondiDiStampa() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("BENCH_PRINT_SECONDS", &ok);
  return ok ? std::max(0, n) : 20;
}

void RiportaStampa(benchmark::State& state, const char* comando) {
  Scena& s = *g_scena;
  if (!s.ColonneMostrate() && !Seleziona().finito) state.SkipWithError("the columns were not shown");
  MisuraStampa m;
  for (auto _ : state) {
    m = Stampa(comando, SecondiDiStampa());
    if (!m.started) state.SkipWithError("the print did not start");
    state.SetIterationTime(m.estTotalS);
  }
  state.counters["ui_max_stall_ms"] = m.stallMs;
  // When the longest hold began, and how long the press, the job and the stop took.
  state.counters["stall_at_s"] = m.stallAtS;
  state.counters["measured_s"] = m.jobS;
  state.counters["rss_growth_MB"] = m.rssGrowthMb;
  state.counters["pages"] = static_cast<double>(m.pages);
  state.counters["pages_total"] = static_cast<double>(m.total);
  state.counters["pages_per_s"] = m.pagesPerS;
  state.counters["est_total_s"] = m.estTotalS;
  state.counters["pdf_MB_per_1000"] = m.pdfMbPer1000;
  state.counters["whole_job"] = m.complete ? 1 : 0;
}

void BM_StampaSchedine(benchmark::State& state) { RiportaStampa(state, "cmdStampaSistema"); }
BENCHMARK(BM_StampaSchedine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_StampaProspetto(benchmark::State& state) { RiportaStampa(state, "cmdStampaProspetto"); }
BENCHMARK(BM_StampaProspetto)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_StampaDatabaseOccupato(benchmark::State& state) {
  Scena& s = *g_scena;
  if (!s.ColonneMostrate() && !Seleziona().finito) state.SkipWithError("the columns were not shown");
  double peggiore = 0;
  for (auto _ : state) {
    DbSQLite altro(userDB::Resolve().DatabaseFile);
    if (!altro.Connect()) state.SkipWithError("no second connection");
    altro.SQLExecute(QStringLiteral("begin exclusive"));
    for (const char* comando : {"cmdStampaSistema", "cmdStampaProspetto"}) {
      CustButton* button = guitest::Controllo<CustButton>(s.Pagina(), comando);
      // Until it has said so (the summary after its check on a worker).
      const Misura m = Osserva([button] { button->Push(); }, [] { return !mStampa::ProspettoInPreparazione(); });
      peggiore = std::max(peggiore, m.stallMs);
      if (mStampa::InCorso()) state.SkipWithError("a print started on a held database");
    }
    altro.SQLExecute(QStringLiteral("rollback"));
    altro.Close();
    state.SetIterationTime(peggiore / 1000.0);
  }
  state.counters["ui_max_stall_ms"] = peggiore;
}
BENCHMARK(BM_StampaDatabaseOccupato)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SimulaSistema(benchmark::State& state) {
  // A voice that says nothing: the figures are the window's, not speech's.
  struct Muta : simulazione::Voce {
    void Annuncia(const QString&) override {}
  };
  simulazione::SetFabbricaVoce([] { return std::make_unique<Muta>(); });
  Misura peggiore;
  for (auto _ : state) {
    QPointer<wSync> w = SingleInstance<wSync>();
    w->ParentWindow = g_scena->main;
    w->Prepara();
    w->show();
    QApplication::processEvents();
    if (w->cboSistemi->count() != 1) state.SkipWithError("the system is not in the window's list");
    const Misura m = Osserva([w] { w->cmdSimulaSistema->Push(); },
                             [w] { return w && w->tmrSimulaVerSist->isActive(); });
    if (!m.finito || !w) state.SkipWithError("the replay did not start");
    state.SetIterationTime(m.totalMs / 1000.0);
    if (m.stallMs >= peggiore.stallMs) peggiore = m;
    if (w) {
      w->tmrSimulaVerSist->stop();
      w->close();
    }
    while (w) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  simulazione::SetFabbricaVoce(nullptr);
  Riporta(state, peggiore);
}
BENCHMARK(BM_SimulaSistema)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// Last, since the system goes: "Elimina sistema", answered yes, until the list
// is empty (the delete runs on a worker, the row greyed meanwhile).
void BM_Eliminazione(benchmark::State& state) {
  Scena& s = *g_scena;
  guitest::Controllo<CustTabButton>(s.main, "cmdSistemiSalvati")->Push();
  if (!s.ColonneMostrate() && !Seleziona().finito) state.SkipWithError("the columns were not shown");
  ListGrid* sistemi = guitest::Controllo<ListGrid>(s.Pagina(), "grdSistemi");
  CustButton* elimina = guitest::Controllo<CustButton>(s.Pagina(), "cmdEliminaSistema");
  Misura m;
  for (auto _ : state) {
    m = Osserva([elimina] { elimina->Push(); },
                [&] { return s.Pagina()->SistemaInEliminazione() < 0 && sistemi->ListCount() == 0; });
    if (!m.finito) state.SkipWithError("the system was not deleted");
    state.SetIterationTime(m.totalMs / 1000.0);
  }
  Riporta(state, m);
}
BENCHMARK(BM_Eliminazione)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  if (!g_scena->Prepara()) {
    std::fprintf(stderr, "the user database with the large system could not be made\n");
    return 1;
  }
  g_scena->Avvia();
  if (qEnvironmentVariableIsSet("BENCH_DEBUG")) {
    auto* p = g_scena->Pagina();
    std::fprintf(stderr, "rows %d sel %d ridotte %zu ris0 '%s'\n", guitest::Controllo<ListGrid>(p, "grdSistemi")->ListCount(),
                 guitest::Controllo<ListGrid>(p, "grdSistemi")->ListIndex(), p->Stato().Ridotte.size(), qPrintable(p->RisultatoColonna(0)));
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The program's own end: its windows closed, its workers stopped.
  g_scena->main->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_scena.reset();
  return 0;
}
