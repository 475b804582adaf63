// Slips and the test print on a real printer queue: a CUPS scheduler of the
// test's own with a CUPS-PDF queue (CodaCups.h), whose PDF comes out of the
// CUPS filters and Ghostscript as a printer would get the job. The program
// prints in a process of its own that reaches that scheduler; the PDF is read
// back and its marks measured: one slip to a sheet, at the slip's size, with
// marks at full size, whatever paper and "Pagine per foglio" the printer
// properties or the page setup hold, and the player told once of what was
// not used.
//
// Without root, cups and printer-driver-cups-pdf the test says why and is
// skipped.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPrinterInfo>
#include <QProcess>
#include <QThread>

#include "CodaCups.h"
#include "Controlli.h"
#include "PrintPath.h"
#include "printing/contImpStampante.h"

namespace {

using namespace codacups;
using namespace printpath;
using Step = DialogDriver::Step;

struct CasoCoda {
  const char* name;
  bool prova;               // the test print of the calibration page, else the slips of a system
  const char* carta;        // paper chosen in the printer properties (nullptr: properties not opened)
  const char* perFoglio;    // "Pagine per foglio" chosen there (nullptr: left at 1)
  const char* messaggio;    // what the player is told (nullptr: nothing)
  const char* spiegazione;  // how it goes on (checked when there is a message)
  const char* perFoglioImpostazione = nullptr;  // "Pagine per foglio" chosen in the page setup
};
const CasoCoda kCasi[] = {
    {"coda_ok_ok", false, nullptr, nullptr, nullptr, nullptr},
    {"coda_due_per_foglio_impostazione", false, nullptr, nullptr,
     "Le schedine vengono stampate una per foglio, a grandezza naturale.",
     "\"Pagine per foglio\" (2) non è stato usato: i segni cadono nelle caselle solo a grandezza naturale.", "2"},
    {"coda_a4_nelle_proprieta", false, "A4", nullptr,
     "Le schedine vengono stampate sul formato della schedina (99 x 220 mm).",
     "Il formato scelto (A4) non è stato usato: i segni cadono nelle caselle solo sul formato della schedina. Le "
     "misure della schedina si impostano in Impostazioni di stampa."},
    {"coda_due_per_foglio", false, "", "2", "Le schedine vengono stampate una per foglio, a grandezza naturale.",
     "\"Pagine per foglio\" (2) non è stato usato: i segni cadono nelle caselle solo a grandezza naturale."},
    {"coda_a4_quattro_per_foglio", false, "A4", "4",
     "Le schedine vengono stampate sul formato della schedina (99 x 220 mm), una per foglio.",
     "Il formato scelto (A4) e \"Pagine per foglio\" (4) non sono stati usati: i segni cadono nelle caselle solo sul "
     "formato della schedina, a grandezza naturale. Le misure della schedina si impostano in Impostazioni di "
     "stampa."},
    {"coda_prova_due_per_foglio", true, "", "2",
     "La prova di stampa viene stampata a grandezza naturale, da sola sul foglio.",
     "\"Pagine per foglio\" (2) non è stato usato: i segni cadono nelle caselle solo a grandezza naturale."},
};

// The test page: one sheet of the slip's size with the mark of every box of
// every panel at full size.
void ExpectTestPage(const pdflettura::Lettura& pdf) {
  ASSERT_TRUE(pdf.errore.isEmpty()) << pdf.errore.toStdString();
  ASSERT_EQ(pdf.pagine.size(), 1u);
  const mStampa::Calibrazione c;  // the shipped calibration
  ExpectPaper(pdf.pagine[0], 99, 220, 1);
  const auto marks = Segni(pdflettura::Macchie(pdf.pagine[0].image, pdf.dpi), c);
  int missing = 0;
  for (int panel = 1; panel <= 5; ++panel)
    for (int number = 1; number <= 90; ++number)
      if (!pdflettura::Trova(marks, Casella(c, panel, number), kTolleranza)) ++missing;
  EXPECT_EQ(missing, 0) << "boxes without their mark";
}

}  // namespace

TEST(PrintQueue, SlipsThroughACupsQueueLandOnTheSlip) {
  if (const QString why = Manca(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  CodaDiStampa coda;
  const QString error = coda.Avvia();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  for (const CasoCoda& c : kCasi) {
    SCOPED_TRACE(c.name);
    QDir out(coda.Out());
    for (const QString& f : out.entryList({"*.pdf"}, QDir::Files)) out.remove(f);

    // The program, in a process that reaches the test's scheduler only.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", coda.Socket());
    env.insert("QUINTORA_TEST_CODA", kQueue);
    env.insert("QUINTORA_TEST_CASO", QString::fromLatin1(c.name));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=PrintQueueChild.DISABLED_PrintsSlips"});
    ASSERT_TRUE(child.waitForFinished(180000)) << "the program did not end";
    const QString childOutput = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << childOutput.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << childOutput.toStdString();

    // The queue's PDF, once CUPS and Ghostscript are done with the job.
    QString pdf;
    guitest::WaitUntil(
        [&] {
          const QStringList files = out.entryList({"*.pdf"}, QDir::Files);
          if (files.size() == 1 && coda.Finiti()) pdf = out.filePath(files[0]);
          return !pdf.isEmpty();
        },
        120000);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue\n" << coda.Log().toStdString();
    QThread::msleep(200);  // the backend closes its file before it reports the job done
    const pdflettura::Lettura read = pdflettura::Leggi(pdf, guitest::ArtifactPath("printing", c.name));
    QFile::copy(pdf, guitest::ArtifactPath("printing", QString::fromLatin1(c.name) + ".pdf"));
    if (c.prova) ExpectTestPage(read);
    else ExpectSlipsOfColonne(read);
  }
}

// Run by the test above in a process of its own, with CUPS_SERVER set: prints
// the slips of a saved system from "Stampa schedine", or the test print from
// "Prova di stampa schedina", with OK in the page setup, the case's choices
// in the printer properties and Print on the default printer, the test's
// queue.
TEST(PrintQueueChild, DISABLED_PrintsSlips) {
  const QString queue = qEnvironmentVariable("QUINTORA_TEST_CODA");
  const QString name = qEnvironmentVariable("QUINTORA_TEST_CASO");
  ASSERT_FALSE(queue.isEmpty());
  const CasoCoda* caso = nullptr;
  for (const CasoCoda& c : kCasi)
    if (name == QString::fromLatin1(c.name)) caso = &c;
  ASSERT_NE(caso, nullptr);
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), queue);

  wMain* w = guitest::StartProgramActive();
  CustButton* button = nullptr;
  if (caso->prova) {
    w->cmdTestStampa_Action();
    CustButton* reset = guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdResetDefault");
    ASSERT_NE(reset, nullptr);
    reset->Push();
    button = guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdStampaDiProva");
  } else {
    button = guitest::Controllo<CustButton>(SistemaSelezionato(w), "cmdStampaSistema");
  }
  ASSERT_NE(button, nullptr);
  const std::function<void()> start = [button] { button->Push(); };
  QString printer;
  const Step print = [&printer](QWidget* d) {
    if (auto* printers = d->findChild<QComboBox*>("printers")) printer = printers->currentText();
    DialogDriver::PrintTo(QString())(d);  // to the printer chosen: no file
  };
  std::vector<Step> steps = {caso->perFoglioImpostazione
                                 ? DialogDriver::Properties(QString(), QString::fromLatin1(caso->perFoglioImpostazione),
                                                            name + "_impostazione_pagina.png")
                                 : DialogDriver::Ok()};
  const Step printed = DialogDriver::Grabbed(name + "_dialogo_stampa.png", print);
  if (caso->carta) {
    // The print dialog once its properties are closed.
    steps.push_back(DialogDriver::OpenProperties({}, printed));
    steps.push_back(DialogDriver::Properties(QString::fromLatin1(caso->carta), QString::fromLatin1(caso->perFoglio),
                                             name + "_proprieta.png"));
  } else {
    steps.push_back(printed);
  }
  const Stampa s = Esegui(name + "_locale", start, [&steps](const QString&) { return steps; });
  EXPECT_EQ(printer, queue) << s.finestre.join(", ").toStdString();
  EXPECT_FALSE(s.fileScritto);  // to the queue, not to a file
  EXPECT_TRUE(s.inattese.isEmpty()) << s.inattese.join(", ").toStdString();
  if (caso->messaggio) {
    ASSERT_EQ(s.messaggi.size(), 1) << "told once";
    EXPECT_EQ(s.messaggi[0].title, caso->prova ? "Prova di stampa schedina" : "Stampa schedine");
    EXPECT_EQ(s.messaggi[0].message, QString::fromUtf8(caso->messaggio));
    EXPECT_EQ(s.messaggi[0].explanation, QString::fromUtf8(caso->spiegazione));
  } else {
    EXPECT_TRUE(s.messaggi.isEmpty()) << s.messaggi.value(0).message.toStdString();
  }
}
