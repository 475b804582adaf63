// Runs of the builder page: a complete run with conditions checked against the
// command-line engine driver, a stopped run, numbers pushed into the grid while
// a run goes on, too few numbers, the reuse of the stages, and pictures of the
// page before and after a run in the program's main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>

#include <memory>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "Numbers90.h"
#include "TestSupport.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "ui/main/wMain.h"
#include "Controlli.h"


namespace {

std::unique_ptr<contCreaSistema> NuovaPagina() {
  auto p = std::make_unique<contCreaSistema>();
  p->show();
  QApplication::processEvents();
  return p;
}

void Seleziona(contCreaSistema& p, std::initializer_list<qint64> numeri) { p.ImportaNumeri(numeri); }

void SelezionaDa1A(contCreaSistema& p, qint64 ultimo) {
  std::vector<qint64> numeri;
  for (qint64 n = 1; n <= ultimo; ++n) numeri.push_back(n);
  p.ImportaNumeri(numeri);
}

// Pushes "Elabora sistema" and waits for the end (or the stop) of the run.
bool EseguiFinoAllaFine(contCreaSistema& p, int timeoutMs = 60000) {
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  return guitest::WaitUntil([&p] { return !p.ElaborazioneInCorso(); }, timeoutMs);
}

bool Contiene(const ColonnaCompatta& s, qint64 n) { return std::find(s.begin(), s.end(), n) != s.end(); }

QString Elenco(const QList<qint64>& v, qsizetype da = 0) {
  QStringList out;
  for (qsizetype i = da; i < v.size(); ++i) out << QString::number(v[i]);
  return out.join(',');
}

}  // namespace

// The conditions set on the page reach the engine as the driver's options say:
// same counts and same columns for the same shuffle.
TEST(BuilderRun, CompleteRunWithConditionsMatchesTheEngineDriver) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  p->oMotore.ImpostaRandom(std::make_shared<engine::RandomSeminato>(20240607));
  SelezionaDa1A(*p, 16);
  guitest::Controllo<Numbers90>(p, "oNumeri")->DisabilitaNumero(40);  // disabled numbers are not chosen
  p->AggiornaLabel();

  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText("45");
  guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("70");
  guitest::Controllo<contCheckBox>(p, "chkPariDispari")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->SetValue(true);  // with 2/4, 3/3 and 4/2 ticked by the form
  guitest::Controllo<contCheckBox>(p, "chkDistanzaMax")->SetValue(true);
  guitest::Controllo<QSlider>(p, "sldDistanzaMax")->setValue(16);
  guitest::Controllo<contCheckBox>(p, "chkGrp_01_15")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtGrp01_15_Min")->setText("4");
  guitest::Controllo<QLineEdit>(p, "txtGrp01_15_Max")->setText("6");
  guitest::Controllo<contCheckBox>(p, "chkGemelli")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtGemelliMin")->setText("0");
  guitest::Controllo<QLineEdit>(p, "txtGemelliMax")->setText("1");
  guitest::Controllo<contCheckBox>(p, "chkFissa1")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("7");
  guitest::Controllo<contCheckBox>(p, "chkFissa2")->SetValue(true);  // over "0": switched off when the run starts
  guitest::Controllo<contCheckBox>(p, "chkGrpNum1")->SetValue(true);
  p->ImpostaGruppo(1, {1, 2, 3}, 0, 2);
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(2);  // G4

  Log::Capture log;
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].title, "Elaborazione sistema");
  EXPECT_EQ(dialoghi.shown[0].message, "Elaborazione terminata");
  EXPECT_EQ(dialoghi.shown[0].explanation, "Il sistema è stato elaborato correttamente.");
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkFissa2")->Value());
  EXPECT_TRUE(p->Stato().bIsCondizionato);
  EXPECT_EQ(p->Stato().iGaranziaRidotto, 2);
  EXPECT_FALSE(p->Stato().bSistemaDaRiElaborare);
  for (const char* riga : {"thrMatrice", "thrIntegrali", "thrCondizionate", "thrRidotte", "tmrMatrice - end",
                           "tmrIntegrali - end", "tmrCondizionate - end", "tmrRidotte - end"})
    EXPECT_TRUE(log.Contains(riga)) << riga;

  // The same input through the driver, with the page's shuffle.
  const QList<qint64> mescolati = p->NumeriMescolati();
  ASSERT_EQ(mescolati.size(), 17);
  QProcess driver;
  driver.start(testsupport::BinaryPath("bin/quintora-engine"),
               {"--numbers", Elenco(guitest::Controllo<Numbers90>(p, "oNumeri")->GetNumeriSelezionati(), 1), "--shuffled", Elenco(mescolati), "--g",
                "2", "--somma", "45,70", "--paridispari", "15,24,33,42", "--distmax", "16", "--range", "01-15=4,6",
                "--gemelli", "0,1", "--fissa1", "7", "--gruppo1", "1,2,3:0,2"});
  ASSERT_TRUE(driver.waitForFinished(60000));
  ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
  QStringList righe = QString::fromUtf8(driver.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(righe.isEmpty());
  const QString intestazione = righe.takeFirst();
  const qint64 ridotte = p->Ridotte().Count();
  ASSERT_GT(ridotte, 0);
  EXPECT_EQ(intestazione, QStringLiteral("integral=8008 conditioned=%1 reduced=%2 seeds=0 condizionato=1")
                              .arg(p->oMotore.NumColonneCondizionate())
                              .arg(ridotte));
  ASSERT_EQ(righe.size(), ridotte);
  for (qint64 i = 0; i < ridotte; ++i) {
    const ColonnaCompatta& s = p->Ridotte().At(i);
    const QString colonna = QStringLiteral("%1 %2 %3 %4 %5 %6").arg(s[0]).arg(s[1]).arg(s[2]).arg(s[3]).arg(s[4]).arg(s[5]);
    ASSERT_EQ(colonna, righe[i]) << "column " << i + 1;
    ASSERT_TRUE(Contiene(s, 7));
  }

  // The labels show the counts in Italian grouping.
  const QLocale it(QLocale::Italian, QLocale::Italy);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColMatriceNum")->text(), "8.008");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColIntegraliNum")->text(), "8.008");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColCondizionateNum")->text(), it.toString(p->oMotore.NumColonneCondizionate()));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColRidottoNum")->text(), it.toString(ridotte));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColSistMat")->text(), "Matrice: (00:00:00)");
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lblColSistRid")->text().startsWith("Sistema ridotto: (00:00:0")) << guitest::Controllo<QLabel>(p, "lblColSistRid")->text().toStdString();
  EXPECT_EQ(guitest::Controllo<QProgressBar>(p, "prgMat")->maximum(), 100);  // no busy bar left after the run
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
}

// "Ferma" half way: nothing of the run is kept, and the page is editable again.
TEST(BuilderRun, StoppedRunKeepsNothing) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  // A complete small system first.
  SelezionaDa1A(*p, 8);
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  ASSERT_GT(p->Ridotte().Count(), 0);
  ASSERT_TRUE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());

  // Then a long one: all 90 numbers, sum 100..110, G5.
  guitest::Controllo<CustButton>(p, "cmdSelTutti")->Push();
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  guitest::Controllo<QLineEdit>(p, "txtSommaMax")->setText("110");
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(1);
  dialoghi.shown.clear();
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(p->ElaborazioneInCorso());
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdElabora")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<Numbers90>(p, "oNumeri")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkSomme")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<QLineEdit>(p, "txtSommaMin")->isEnabled());
  ASSERT_TRUE(guitest::WaitUntil([&p] { return p->oMotore.iCurrCond.load() > 2'000'000; }, 30000));
  ASSERT_TRUE(p->ElaborazioneInCorso()) << "the run ended before it could be stopped";

  guitest::Controllo<CustButton>(p, "cmdFerma")->Push();
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p->ElaborazioneInCorso(); }, 5000));
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].title, "Elaborazione sistema");
  EXPECT_EQ(dialoghi.shown[0].message, "Elaborazione annullata");
  EXPECT_EQ(dialoghi.shown[0].explanation, "Il sistema è annullato durante l'elaborazione.");
  EXPECT_EQ(p->Ridotte().Count(), 0);
  EXPECT_FALSE(p->SistemaDisponibile());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  for (QLabel* l : {guitest::Controllo<QLabel>(p, "lblColMatriceNum"), guitest::Controllo<QLabel>(p, "lblColIntegraliNum"), guitest::Controllo<QLabel>(p, "lblColCondizionateNum"), guitest::Controllo<QLabel>(p, "lblColRidottoNum")})
    EXPECT_EQ(l->text(), "0");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColSistMat")->text(), "Matrice:");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColSistInt")->text(), "Colonne integrale:");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColSistCond")->text(), "Colonne condizionato:");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColSistRid")->text(), "Colonne ridotto:");
  for (QProgressBar* b : {guitest::Controllo<QProgressBar>(p, "prgMat"), guitest::Controllo<QProgressBar>(p, "prgInt"), guitest::Controllo<QProgressBar>(p, "prgCond"), guitest::Controllo<QProgressBar>(p, "prgRid")}) EXPECT_EQ(b->value(), 0);
  EXPECT_FALSE(guitest::Controllo<QProgressBar>(p, "prgMat")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdElabora")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<QLineEdit>(p, "txtSommaMin")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<QLineEdit>(p, "txtGemelliMin")->isEnabled());
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);

  // The page can build again after the stop.
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  SelezionaDa1A(*p, 9);
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(false);
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(0);
  dialoghi.shown.clear();
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  EXPECT_EQ(dialoghi.Messages(), QStringList{"Elaborazione terminata"});
  EXPECT_EQ(p->Ridotte().Count(), 84);
}

// A statistics window may push numbers into the grid while a run goes on: the
// run builds what was chosen when it started, and the new numbers are kept for
// the next run, which rebuilds.
TEST(BuilderRun, NumbersPushedDuringARunAreKeptForTheNextRun) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  SelezionaDa1A(*p, 10);
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(p->ElaborazioneInCorso());
  // As the statistics windows do (no event has run since the start).
  p->ImportaNumeri({77});
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p->ElaborazioneInCorso(); }));

  EXPECT_EQ(p->Ridotte().Count(), 210);
  for (const ColonnaCompatta& s : p->Ridotte().Colonne()) EXPECT_FALSE(Contiene(s, 77));
  EXPECT_EQ(guitest::Controllo<Numbers90>(p, "oNumeri")->Numeri[77], 1);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 11");
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);

  // A change that forgets the flag is still seen at the end of the run.
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(78);
  p->AggiornaLabel();
  ASSERT_TRUE(guitest::WaitUntil([&p] { return !p->ElaborazioneInCorso(); }));
  EXPECT_EQ(p->Ridotte().Count(), 462);  // 11 numbers: 77 is in
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);

  // Nothing changed: the flag is cleared.
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  EXPECT_EQ(p->Ridotte().Count(), 924);  // 12 numbers
  EXPECT_FALSE(p->Stato().bSistemaDaRiElaborare);
  EXPECT_EQ(dialoghi.Messages(), QStringList(3, "Elaborazione terminata"));
}

// With nothing changed since a complete run only the reduction is computed
// again: the shuffle of the last run is kept. (A fixed-number field at 0 or
// less unticks its box at every start, which counts as a change: both fields
// hold a number here, with their conditions off.)
TEST(BuilderRun, UnchangedSelectionReusesTheStages) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  p->oMotore.ImpostaRandom(std::make_shared<engine::RandomSeminato>(11));
  SelezionaDa1A(*p, 20);
  for (auto [box, campo] : {std::pair{guitest::Controllo<contCheckBox>(p, "chkFissa1"), guitest::Controllo<QLineEdit>(p, "txtFissa1")}, std::pair{guitest::Controllo<contCheckBox>(p, "chkFissa2"), guitest::Controllo<QLineEdit>(p, "txtFissa2")}}) {
    box->SetValue(true);
    campo->setText("5");
    box->SetValue(false);
  }
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(1);
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  const QList<qint64> primo = p->NumeriMescolati();
  const qint64 g5 = p->Ridotte().Count();
  ASSERT_FALSE(p->Stato().bSistemaDaRiElaborare);

  p->oMotore.ImpostaRandom(std::make_shared<engine::RandomSeminato>(99));
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(3);  // the guarantee is not a change of the system
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  EXPECT_EQ(p->NumeriMescolati(), primo);
  EXPECT_LT(p->Ridotte().Count(), g5);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColIntegraliNum")->text(), "38.760");

  // A condition changed: everything is built again, with a new shuffle.
  guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(2);
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  EXPECT_NE(p->NumeriMescolati(), primo);

  // A fixed-number field at "0" always rebuilds.
  guitest::Controllo<QLineEdit>(p, "txtFissa2")->setText("0");
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  ASSERT_FALSE(p->Stato().bSistemaDaRiElaborare);
  const QList<qint64> quarto = p->NumeriMescolati();
  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  EXPECT_NE(p->NumeriMescolati(), quarto);
}

TEST(BuilderRun, FewerThanSixNumbersStartNothing) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  Seleziona(*p, {3, 14, 15, 92, 65});  // 92 is no number
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  EXPECT_FALSE(p->ElaborazioneInCorso());
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].title, "Elaborazione sistema");
  EXPECT_EQ(dialoghi.shown[0].explanation, "Per elaborare un sistema servono almeno 6 numeri: ne hai scelti 4.");
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdElabora")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<Numbers90>(p, "oNumeri")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColSistMat")->text(), "Matrice");
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);
}

// Closing the page while a run goes on stops and joins its worker.
TEST(BuilderRun, ClosingThePageStopsItsRun) {
  guitest::DialogCapture dialoghi;
  auto p = NuovaPagina();
  guitest::Controllo<CustButton>(p, "cmdSelTutti")->Push();
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(1);
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(p->ElaborazioneInCorso());
  QElapsedTimer t;
  t.start();
  p.reset();
  EXPECT_LT(t.elapsed(), 5000);
  QApplication::processEvents();  // the worker's notice for the deleted page is dropped
  EXPECT_TRUE(dialoghi.shown.isEmpty());
}

// A run that ends leaves no busy bar: also a stage that had nothing to go
// through (no column meets the sum), whose bar had no maximum while it ran.
// The counts stay beside the emptied bars until the next run.
TEST(BuilderRun, AFinishedRunLeavesNoBusyBar) {
  const struct {
    const char* nome;
    int garanzia;
    int sommaMin;  // 0: the sum condition off
    const char* integrali;
    const char* condizionate;
    const char* messaggio;
  } casi[] = {
      {"g3", 3, 0, "924", "924", "Elaborazione terminata"},
      {"g6", 0, 0, "924", "924", "Elaborazione terminata"},
      // 6 of 1..12 add up to 57 at most.
      {"nessuna_colonna", 3, 60, "924", "0", "Sistema vuoto"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    guitest::DialogCapture dialoghi;
    auto p = NuovaPagina();
    p->oMotore.ImpostaRandom(std::make_shared<engine::RandomSeminato>(924));
    SelezionaDa1A(*p, 12);
    if (c.sommaMin > 0) {
      guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
      guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText(QString::number(c.sommaMin));
    }
    guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(c.garanzia);
    ASSERT_TRUE(EseguiFinoAllaFine(*p));
    EXPECT_EQ(dialoghi.Messages(), QStringList{QString::fromUtf8(c.messaggio)});
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColIntegraliNum")->text(), c.integrali);
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColCondizionateNum")->text(), c.condizionate);
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColRidottoNum")->text(),
              QLocale(QLocale::Italian, QLocale::Italy).toString(p->Ridotte().Count()));
    for (const char* nome : {"prgMat", "prgInt", "prgCond", "prgRid"}) {
      auto* b = guitest::Controllo<QProgressBar>(p, nome);
      SCOPED_TRACE(nome);
      EXPECT_GT(b->maximum(), 0);  // no busy bar
      EXPECT_EQ(b->value(), 0);
    }
    guitest::SaveArtifact(p.get(), "builder", QStringLiteral("builder_bars_after_run_%1.png").arg(c.nome));
  }
}

// The page in the program's window, with the real archive, before and after a run.
TEST(BuilderRun, PicturesOfThePageBeforeAndAfterARun) {
  guitest::StartProgram();
  guitest::DialogCapture dialoghi;
  wMain* w = wMain::Instance();
  w->cmdCreaSistema_Action();
  contCreaSistema* p = w->cntCreaSist();
  for (qint64 n : {3, 8, 11, 17, 22, 25, 31, 38, 42, 47, 53, 59, 64, 66, 71, 77, 80, 84, 88, 90}) guitest::Controllo<Numbers90>(p, "oNumeri")->SelezionaNumero(n);
  guitest::Controllo<Numbers90>(p, "oNumeri")->DisabilitaNumero(13);
  p->AggiornaLabel();
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkPariDispari")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkGrp_01_30")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkGemelli")->SetValue(true);
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(1);
  guitest::SaveArtifact(w, "builder", "builder_page_before_run.png");

  ASSERT_TRUE(EseguiFinoAllaFine(*p));
  EXPECT_EQ(dialoghi.Messages(), QStringList{"Elaborazione terminata"});
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblColIntegraliNum")->text(), "38.760");
  guitest::SaveArtifact(w, "builder", "builder_page_after_run.png");

  // The smallest window: compact pickers, no reset button and no counters.
  w->resize(1100, 686 + (w->height() - w->centralWidget()->height()));
  guitest::WaitUntil([p] { return p->height() == 605; }, 3000);
  EXPECT_EQ(p->height(), 605);
  guitest::SaveArtifact(w, "builder", "builder_page_smallest.png");
}
