// Prints as a player meets them on the saved-systems page, beyond a few
// slips: a large job asks first, then runs on a worker with a progress bar
// and "Ferma" while the window goes on; the system it prints is the one it
// started with whatever is selected meanwhile, and no system is deleted or
// renamed until it ends; a user database another program holds is told at
// once; a system whose name no file name can hold prints to the PDF file the
// print dialog offers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "AppMain.h"
#include "ColonneMostrate.h"
#include "Controlli.h"
#include "IntegralSystem.h"
#include "ListGrid.h"
#include "PrintPath.h"
#include "PrintRecorder.h"
#include "mFunz.h"
#include "printing/StampaInCorso.h"

namespace {

using namespace printpath;
using Step = DialogDriver::Step;

// The program's own message boxes while it lives, answered with keys.
class FinestreVere {
 public:
  FinestreVere() { App::InstallGuiDialogs(); }
  ~FinestreVere() { mFunz::SetDialogHandler({}); }
};

// The saved-systems page with system `id` selected and its columns read.
contSistemiSalvati* Selezionato(wMain* w, qint64 id) {
  w->cmdSistemiSalvati_Action();
  contSistemiSalvati* page = w->cntSistSalvati();
  page->RefreshData(id);
  EXPECT_TRUE(testsupport::AttendiColonne(page));
  EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Pronte);
  return page;
}

// Every six of 1 to 23: 100,947 columns, 20,190 slips.
qint64 SistemaGrande() {
  static qint64 id = 0;
  if (id == 0)
    id = testsupport::SalvaSistemaDiProva(QStringLiteral("Integrale di 23 numeri"), testsupport::DaUnoA(23),
                                          testsupport::Integrale(23), QDate(2024, 6, 1));
  return id;
}

// The text and the explanation of a message box, as "text\nexplanation".
Step Leggi(QString& into, const QString& picture, int key) {
  return DialogDriver::Grabbed(picture, [&into, key](QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) into = box->text() + "\n" + box->informativeText();
    DialogDriver::Press(d, key);
  });
}

// Runs `start` with `steps` answering the windows it opens, until none is left.
void Rispondi(const std::function<void()>& start, std::vector<Step> steps) {
  DialogDriver driver(std::move(steps));
  start();
  guitest::WaitUntil([&driver] { return driver.Done() && QApplication::activeModalWidget() == nullptr; }, 60000);
  EXPECT_TRUE(driver.Done()) << "the windows met: " << driver.met.join(", ").toStdString();
  EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(", ").toStdString();
}

// The page as it is without a print: both print buttons, no bar, delete and
// rename at hand.
void ExpectSenzaStampa(contSistemiSalvati* page) {
  EXPECT_EQ(mStampa::InCorso(), nullptr);
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdStampaSistema")->isVisibleTo(page));
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->isVisibleTo(page));
  EXPECT_FALSE(guitest::Controllo<QProgressBar>(page, "prgStampa")->isVisibleTo(page));
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdFermaStampa")->isVisibleTo(page));
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdRinominaSistema")->isEnabled());
}

// The files a job writes before its PDF takes its name.
QStringList Temporanei(const QString& pdf) {
  const QFileInfo info(pdf);
  return info.dir().entryList({info.fileName() + ".*", "." + info.fileName() + ".*"}, QDir::Files | QDir::Hidden);
}

}  // namespace

// 20,190 slips: the question comes first and says so; "No" prints nothing
// and opens no dialog; "Sì", then the dialogs, prints on a worker with the
// bar and "Ferma" in place of the print buttons, and "Ferma" stops it, says
// so, and leaves no PDF; a file that had its name keeps its bytes, and only
// then is it spoken of. The summary of the same system asks too, once its
// columns are read.
TEST(LargePrint, AsksFirstThenRunsWithProgressAndFermaStopsIt) {
  wMain* w = guitest::StartProgramActive();
  contSistemiSalvati* page = Selezionato(w, SistemaGrande());
  ASSERT_EQ(page->Stato().Ridotte.size(), 100947u);
  const QString pdf = guitest::ArtifactPath("printing", "schedine_grandi.pdf");
  QFile::remove(pdf);
  FinestreVere finestre;
  auto stampaSchedine = [page] { guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push(); };

  QString domanda;
  Rispondi(stampaSchedine, {Leggi(domanda, "domanda_stampa_grande.png", Qt::Key_Escape)});
  EXPECT_EQ(domanda, "La stampa sarà di 20.190 pagine (una schedina per pagina). Continuare?\nLe pagine vengono "
                     "preparate mentre il programma resta utilizzabile; \"Ferma\", accanto alla barra di "
                     "avanzamento, interrompe la stampa.");
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_TRUE(Temporanei(pdf).isEmpty());
  ExpectSenzaStampa(page);

  // Stopped twice: with no file of that name, then with an older one.
  const QByteArray vecchio = "un PDF di prima";
  for (const bool cEraGia : {false, true}) {
    SCOPED_TRACE(cEraGia ? "an older file" : "no older file");
    if (cEraGia) {
      QFile f(pdf);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(vecchio);
    }
    QString si;
    std::vector<Step> passi{Leggi(si, "domanda_si.png", Qt::Key_Return), DialogDriver::Ok(),
                            DialogDriver::PrintTo(pdf)};
    // The print dialog asks whether the file that is there may be replaced: "Sì".
    if (cEraGia) passi.push_back(DialogDriver::Yes());
    Rispondi(stampaSchedine, passi);
    ASSERT_NE(mStampa::InCorso(), nullptr);
    auto* barra = guitest::Controllo<QProgressBar>(page, "prgStampa");
    EXPECT_TRUE(barra->isVisibleTo(page));
    EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdFermaStampa")->isVisibleTo(page));
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdStampaSistema")->isVisibleTo(page));
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->isVisibleTo(page));
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->isEnabled());
    EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdRinominaSistema")->isEnabled());
    // The bar follows the pages drawn.
    ASSERT_TRUE(guitest::WaitUntil([barra] { return barra->value() > 0; }, 60000)) << barra->text().toStdString();
    EXPECT_TRUE(barra->text().startsWith("Stampa: pagina ")) << barra->text().toStdString();
    EXPECT_TRUE(barra->text().endsWith(" di 20.190")) << barra->text().toStdString();
    if (!cEraGia) guitest::SaveArtifact(w, "printing", "stampa_in_corso.png");

    QString fermata;
    Rispondi([page] { guitest::Controllo<CustButton>(page, "cmdFermaStampa")->Push(); },
             {Leggi(fermata, cEraGia ? "stampa_fermata_file_di_prima.png" : "stampa_fermata.png", Qt::Key_Return)});
    EXPECT_TRUE(fermata.startsWith("Stampa fermata\nLa stampa è stata fermata dopo ")) << fermata.toStdString();
    const QString fine = cEraGia ? " non è stato scritto (il file che c'era già con quel nome è rimasto com'era)."
                                 : " non è stato scritto.";
    EXPECT_TRUE(fermata.endsWith(" di 20.190: il file " + QDir::toNativeSeparators(pdf) + fine))
        << fermata.toStdString();
    if (cEraGia) {
      QFile f(pdf);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), vecchio);
    } else {
      EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    EXPECT_TRUE(Temporanei(pdf).isEmpty()) << Temporanei(pdf).join(", ").toStdString();
    ExpectSenzaStampa(page);
  }
  QFile::remove(pdf);

  // The summary: its columns read on a worker, then the question; "No".
  const QString prospetto = guitest::ArtifactPath("printing", "prospetto_grande.pdf");
  QFile::remove(prospetto);
  QString domandaProspetto;
  Rispondi([page] { guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->Push(); },
           {DialogDriver::Ok(), DialogDriver::PrintTo(prospetto),
            Leggi(domandaProspetto, "domanda_prospetto_grande.png", Qt::Key_Escape)});
  EXPECT_TRUE(domandaProspetto.startsWith("La stampa sarà di ")) << domandaProspetto.toStdString();
  EXPECT_TRUE(domandaProspetto.contains(" pagine A4. Continuare?")) << domandaProspetto.toStdString();
  EXPECT_TRUE(guitest::WaitUntil([] { return mStampa::InCorso() == nullptr; }, 5000));
  EXPECT_FALSE(QFileInfo::exists(prospetto));
  EXPECT_TRUE(Temporanei(prospetto).isEmpty());
  ExpectSenzaStampa(page);
}

// The print holds back at its first new page: meanwhile another system is
// selected, and delete, rename and another print are refused; let go, it
// prints the seven columns it started with.
TEST(LargePrint, ThePrintKeepsItsSystemAndNoSystemIsDroppedMeanwhile) {
  wMain* w = guitest::StartProgramActive();
  contSistemiSalvati* page = SistemaSelezionato(w);
  const qint64 stampato = guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(
      guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex()).Field("SS01_ID").IntegerValue();
  const qint64 altro = testsupport::SalvaSistemaDiProva("Un altro", {1, 2, 3, 4, 5, 6}, {Col(1, {1, 2, 3, 4, 5, 6})},
                                                        QDate(2024, 4, 2));
  page->RefreshData(stampato);
  ASSERT_TRUE(testsupport::AttendiColonne(page));
  RecordingBackend backend(281, 624);
  std::atomic<bool> aperto{false};
  backend.cancello = &aperto;
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push();
  ASSERT_NE(mStampa::InCorso(), nullptr);
  const int sistemi = guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount();

  page->RefreshData(altro);
  ASSERT_TRUE(guitest::WaitUntil([page] { return page->Stato().Ridotte.size() == 1; }, 5000));
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdRinominaSistema")->isEnabled());
  for (const char* comando : {"cmdEliminaSistema", "cmdRinominaSistema", "cmdStampaSistema", "cmdStampaProspetto"}) {
    SCOPED_TRACE(comando);
    dialogs.shown.clear();
    guitest::Controllo<CustButton>(page, comando)->Push();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, "Stampa in corso");
  }
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), sistemi);
  EXPECT_EQ(backend.jobs.size(), 1u);

  aperto = true;
  ASSERT_TRUE(FineStampa());
  dialogs.shown.clear();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.shown.isEmpty()) << "a complete print says nothing";
  ASSERT_EQ(backend.recorders.size(), 1u);
  const PrintRecorder& rec = *backend.recorders[0];
  EXPECT_EQ(rec.pages, 2);
  EXPECT_EQ(rec.Of(DrawOp::Kind::Oval).size(), 6u * Colonne().size());
  ExpectSenzaStampa(page);
}

// "Ferma" on a print to a printer: the pages drawn by then were given to it,
// and the player is told how many and that they cannot be taken back.
TEST(LargePrint, AStopSaysWhatThePrinterWasGiven) {
  wMain* w = guitest::StartProgramActive();
  // Every six of 1 to 8: 28 columns, 6 slips.
  const qint64 id = testsupport::SalvaSistemaDiProva("Otto numeri", testsupport::DaUnoA(8), testsupport::Integrale(8),
                                                     QDate(2024, 8, 1));
  contSistemiSalvati* page = Selezionato(w, id);
  RecordingBackend backend(281, 624);
  std::atomic<bool> aperto{false};
  backend.cancello = &aperto;
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push();
  ASSERT_NE(mStampa::InCorso(), nullptr);
  // The first slip drawn, the second held back until "Ferma".
  ASSERT_TRUE(guitest::WaitUntil([] { return mStampa::InCorso() && mStampa::InCorso()->Fatte() == 1; }, 10000));
  guitest::Controllo<CustButton>(page, "cmdFermaStampa")->Push();
  aperto = true;
  ASSERT_TRUE(FineStampa());
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].title, "Stampa schedine");
  EXPECT_EQ(dialogs.shown[0].message, "Stampa fermata");
  EXPECT_EQ(dialogs.shown[0].explanation,
            "La stampa è stata fermata dopo 2 pagine di 6: alla stampante sono state mandate solo le prime 2 pagine, "
            "le altre non verranno stampate. Le pagine già mandate non si possono richiamare dal programma.");
  ASSERT_EQ(backend.recorders.size(), 1u);
  EXPECT_EQ(backend.recorders[0]->pages, 2);
  ExpectSenzaStampa(page);
}

// Another program holds the user database: each print command says so at
// once (not after SQLite's ten seconds), opens no dialog and leaves the page
// as it was. A hold that begins while the dialogs are open is told by the
// summary's reading of its columns, and nothing is printed.
TEST(LargePrint, AUserDatabaseHeldElsewhereIsToldAtOnce) {
  wMain* w = guitest::StartProgramActive();
  contSistemiSalvati* page = SistemaSelezionato(w);
  const int riga = guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex();
  const auto blocco = page->Stato().Ridotte.Blocco();
  const struct {
    const char* comando;
    const char* titolo;
    const char* cosa;
  } casi[] = {{"cmdStampaSistema", "Stampa schedine", "Le impostazioni di stampa non si possono leggere ora"},
              {"cmdStampaProspetto", "Stampa prospetto", "Le colonne del sistema non si possono leggere ora"}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.comando);
    RecordingBackend backend(538, 785);
    guitest::DialogCapture dialogs;
    AltroProgramma altro;
    QElapsedTimer t;
    t.start();
    guitest::Controllo<CustButton>(page, c.comando)->Push();
    EXPECT_LT(t.elapsed(), 3000) << "waited for the database";
    // (The summary finds out on a worker: its answer follows.)
    ASSERT_TRUE(ProspettoControllato());
    EXPECT_TRUE(backend.jobs.empty()) << "a dialog was opened";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, c.titolo);
    EXPECT_EQ(dialogs.shown[0].message, "Nulla è stato stampato.");
    EXPECT_TRUE(dialogs.shown[0].explanation.contains(userDB::MotivoOccupato()));
    EXPECT_TRUE(dialogs.shown[0].explanation.startsWith(QString::fromUtf8(c.cosa)))
        << dialogs.shown[0].explanation.toStdString();
    EXPECT_TRUE(dialogs.shown[0].explanation.contains(QDir::toNativeSeparators(userDB::Resolve().DatabaseFile)));
    EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), riga);
    EXPECT_EQ(page->Stato().Ridotte.Blocco(), blocco);
    ExpectSenzaStampa(page);
  }

  // The hold begins while the dialogs are open: the summary's columns,
  // read on a worker, cannot be read.
  std::optional<AltroProgramma> altro;
  const QString pdf = guitest::ArtifactPath("printing", "prospetto_database_occupato.pdf");
  const mStampa::PrintBackend previous = mStampa::SetPrintBackend([&](const mStampa::PrintJob& job) {
    altro.emplace();
    return PainterSurface::ForPdf(pdf, job.carta, job.paginaIntera);
  });
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->Push();
  EXPECT_TRUE(FineStampa());
  mStampa::SetPrintBackend(previous);
  altro.reset();
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].message, "Nulla è stato stampato.");
  EXPECT_TRUE(dialogs.shown[0].explanation.contains(userDB::MotivoOccupato()));
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_TRUE(Temporanei(pdf).isEmpty());
  ExpectSenzaStampa(page);
}

// "12/G4: prova" cannot be a file name; the print dialog offers the PDF
// "Schedine - 12-G4- prova.pdf" (or "Prospetto - ...") in the documents
// folder, and choosing "Print to File (PDF)" and accepting with Return
// prints there.
TEST(PdfName, ANameNoFileCanHoldPrintsToThePdfOffered) {
  wMain* w = guitest::StartProgramActive();
  const qint64 id = testsupport::SalvaSistemaDiProva("12/G4: prova", testsupport::DaUnoA(7), testsupport::Integrale(7),
                                                     QDate(2024, 7, 1));
  contSistemiSalvati* page = Selezionato(w, id);
  ASSERT_EQ(page->Stato().Ridotte.size(), 7u);

  // A home of the test's own, with its documents folder.
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
  const QByteArray homeBefore = qgetenv("HOME");
  const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
  const auto ripristina = qScopeGuard([&] {
    qputenv("HOME", homeBefore);
    if (!configBefore.isNull()) qputenv("XDG_CONFIG_HOME", configBefore);
  });
  qputenv("HOME", home.path().toLocal8Bit());
  qunsetenv("XDG_CONFIG_HOME");
  const QString documenti = QDir(home.path()).filePath("Documents");
  ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documenti);

  const struct {
    const char* comando;
    const char* file;
    size_t pagine;
  } casi[] = {{"cmdStampaSistema", "Schedine - 12-G4- prova.pdf", 2},
              {"cmdStampaProspetto", "Prospetto - 12-G4- prova.pdf", 1}};
  for (const auto& c : casi) {
    SCOPED_TRACE(c.comando);
    QString offerto;
    const Step stampa = [&offerto](QWidget* d) {
      offerto = d->findChild<QLineEdit*>("filename")->text();
      // "Print to File (PDF)", the last printer of the list, then Return.
      auto* printers = d->findChild<QComboBox*>("printers");
      printers->setFocus(Qt::TabFocusReason);
      QTest::keyClick(printers, Qt::Key_End);
      DialogDriver::Press(d, Qt::Key_Return);
    };
    guitest::DialogCapture dialogs;
    Rispondi([page, &c] { guitest::Controllo<CustButton>(page, c.comando)->Push(); },
             {DialogDriver::Ok(), DialogDriver::Grabbed(QString("dialogo_nome_pdf_%1.png").arg(c.comando), stampa)});
    ASSERT_TRUE(FineStampa());
    const QString atteso = QDir(documenti).filePath(QString::fromUtf8(c.file));
    EXPECT_EQ(offerto, atteso);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join("; ").toStdString();
    ASSERT_TRUE(QFileInfo::exists(atteso)) << QDir(documenti).entryList().join(", ").toStdString();
    const pdflettura::Lettura letto =
        pdflettura::Leggi(atteso, guitest::ArtifactPath("printing", QString("nome_pdf_%1").arg(c.comando)));
    EXPECT_TRUE(letto.errore.isEmpty()) << letto.errore.toStdString();
    EXPECT_EQ(letto.pagine.size(), c.pagine);
    QFile::remove(guitest::ArtifactPath("printing", QString::fromUtf8(c.file)));
    QFile::copy(atteso, guitest::ArtifactPath("printing", QString::fromUtf8(c.file)));
  }
}
