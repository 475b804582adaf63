// The builder page without runs: its state when it opens, the condition
// fields' bounds, the distance captions, the reset, the quick commands, the
// enabling around a run and the resizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>

#include <memory>
#include <set>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "LineaPagina.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "ui/main/wMain.h"

namespace {

// A page of its own for each test (not placed in the main window).
std::unique_ptr<contCreaSistema> NuovaPagina() {
  auto p = std::make_unique<contCreaSistema>();
  p->show();
  QApplication::processEvents();
  return p;
}

std::set<qint64> Stato(const contCreaSistema& p, qint64 stato) {
  std::set<qint64> out;
  for (qint64 n = 1; n <= 90; ++n)
    if (p.oNumeri->Numeri[static_cast<size_t>(n)] == stato) out.insert(n);
  return out;
}

QRect SullaPagina(const contCreaSistema& p, const QWidget* w) {
  return QRect(w->mapTo(&p, QPoint(0, 0)), w->size());
}

}  // namespace

TEST(BuilderPage, OpensInTheMainWindowAsDocumented) {
  guitest::StartProgram();
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ParentWindow, w);
  EXPECT_EQ(w->tbPage->widget(1), p);
  EXPECT_EQ(p->size(), QSize(1260, 719));
  // Right after the start the next run rebuilds every stage.
  EXPECT_TRUE(p->bSistemaDaRiElaborare);

  EXPECT_EQ(p->lblNumSel->text(), "Numeri selezionati: 0");
  EXPECT_EQ(p->lblNumDesel->text(), "Numeri liberi: 90");
  EXPECT_EQ(p->lblNumDis->text(), "Numeri disabilitati: 0");
  // Pickers.
  EXPECT_EQ(p->cboRitardatari->currentText(), "Disabilita");
  EXPECT_EQ(p->txtRitardatari->text(), "30");
  EXPECT_EQ(p->cboFrequenti->currentText(), "Seleziona");
  EXPECT_EQ(p->txtFrequenti->text(), "30");
  EXPECT_EQ(p->cboEstrazioni->currentText(), "Disabilita");
  EXPECT_EQ(p->txtEstrazioni->text(), "3");
  for (QLineEdit* t : {p->txtRitardatari, p->txtFrequenti, p->txtEstrazioni}) EXPECT_EQ(t->maxLength(), 2);
  // Run area.
  EXPECT_EQ(p->cboRiduzione->count(), 5);
  EXPECT_EQ(p->cboRiduzione->currentText(), "Integrale - Garanzia del 6 con 6 numeri vincenti");
  EXPECT_EQ(p->cboRiduzione->itemText(4), "G2 - Garanzia del 2 con 6 numeri vincenti");
  for (QLabel* l : {p->lblColMatriceNum, p->lblColIntegraliNum, p->lblColCondizionateNum, p->lblColRidottoNum})
    EXPECT_EQ(l->text(), "0");
  EXPECT_FALSE(p->prgMat->isEnabled());
  EXPECT_TRUE(p->cmdFerma->isEnabled());
  // Nothing to show or save yet.
  EXPECT_FALSE(p->cmdVisualRidotto->isEnabled());
  EXPECT_FALSE(p->cmdSalvaSistema->isEnabled());

  // The 21 condition boxes unticked, every dependent control disabled; the
  // split boxes disabled with 2/4, 3/3 and 4/2 ticked.
  const QList<contCheckBox*> caselle = p->CaselleCondizioni();
  ASSERT_EQ(caselle.size(), 21);
  for (contCheckBox* c : caselle) {
    EXPECT_FALSE(c->Value()) << c->objectName().toStdString();
    EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* d : p->DipendentiDi(c)) EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
  }
  EXPECT_TRUE(p->chkPariDisp24->Value() && p->chkPariDisp33->Value() && p->chkPariDisp42->Value());
  EXPECT_FALSE(p->chkPariDisp06->Value() || p->chkPariDisp15->Value() || p->chkPariDisp51->Value() ||
               p->chkPariDisp60->Value());
  EXPECT_EQ(p->chkDistanzaMin->Caption(), "Estrai solo le sestine con una Distanza Minima tra i numeri di: 4");
  EXPECT_EQ(p->chkDistanzaMax->Caption(), "Estrai solo le sestine con una Distanza Massima tra i numeri di: 30");
  EXPECT_EQ(p->lblDistanzaEsemp->text(), "Esempio ( 1 - 5 - 9 - 13 - 17 - 21 )");
  EXPECT_EQ(p->txtSommaMin->text(), "100");
  EXPECT_EQ(p->txtSommaMax->text(), "400");
  EXPECT_EQ(p->txtGrp01_15_Max->text(), "2");
  EXPECT_EQ(p->txtGrp31_60_Max->text(), "3");
  EXPECT_EQ(p->txtGrp46_90_Max->text(), "4");
  EXPECT_EQ(p->txtGemelliMin->text(), "1");
  EXPECT_EQ(p->txtGemelliMax->text(), "2");
  EXPECT_EQ(p->txtFissa1->text(), "0");
  EXPECT_EQ(p->oCondizioni.GrpNum1Max, 1);
  EXPECT_TRUE(p->oCondizioni.GrpNums1.isEmpty());

  // A few controls at their documented places (page coordinates), also those
  // that live in the two condition frames.
  struct Posto {
    const QWidget* w;
    QRect r;
  };
  const Posto posti[] = {
      {p->oNumeri, {5, 25, 384, 352}},           {p->cmdDisabSel, {257, 450, 120, 30}},
      {p->cboAlgoritmi, {143, 669, 182, 20}},    {p->lblNumDis, {750, 694, 170, 22}},
      {p->cmdFerma, {1137, 25, 118, 30}},        {p->prgMat, {932, 126, 320, 20}},
      {p->cmdSalvaSistema, {935, 684, 320, 30}}, {p->txtSommaMax, {850, 26, 60, 28}},
      {p->sldDistanzaMax, {425, 287, 468, 24}},  {p->chkGrp_46_90, {566, 514, 65, 20}},
      {p->txtGrp46_90_Max, {677, 508, 40, 28}},  {p->txtFissa2, {806, 507, 84, 28}},
      {p->cmdGrpNum3, {729, 580, 160, 30}},      {p->cmdAzzeraCondizioni, {403, 634, 160, 30}},
  };
  for (const Posto& x : posti) EXPECT_EQ(SullaPagina(*p, x.w), x.r) << x.w->objectName().toStdString();

  w->cmdCreaSistema_Action();
  guitest::SaveArtifact(w, "builder", "builder_page_open.png");
}

// Each kind of condition field keeps its value within its bounds as it is typed.
TEST(BuilderPage, FieldsAreClampedAsTheyChange) {
  auto p = NuovaPagina();
  for (contCheckBox* c : {p->chkSomme, p->chkGrp_16_30, p->chkGemelli, p->chkFissa1}) c->SetValue(true);
  struct Caso {
    QLineEdit* campo;
    const char* scritto;
    const char* atteso;
  };
  const Caso casi[] = {
      {p->txtSommaMin, "-5", "0"},    {p->txtSommaMax, "999", "999"}, {p->txtSommaMax, "050", "050"},
      {p->txtSommaMin, "abc", "abc"}, {p->txtSommaMin, "12345", "123"},  // at most 3 characters
      {p->txtGrp16_30_Min, "9", "6"}, {p->txtGrp16_30_Max, "-1", "0"},    {p->txtGrp16_30_Max, "06", "06"},
      {p->txtGrp16_30_Min, "-", "-"}, {p->txtGrp16_30_Min, "123", "6"},  // "12" typed, then clamped
      {p->txtGemelliMax, "9", "8"},   {p->txtGemelliMin, "-1", "0"},      {p->txtGemelliMin, "5", "5"},
      {p->txtFissa1, "95", "90"},     {p->txtFissa1, "12", "12"},         {p->txtFissa1, "7.5", "7."},
  };
  for (const Caso& c : casi) {
    p->bSistemaDaRiElaborare = false;
    c.campo->setText(QString::fromLatin1(c.scritto));
    EXPECT_EQ(c.campo->text(), c.atteso) << c.campo->objectName().toStdString() << " <- " << c.scritto;
    EXPECT_TRUE(p->bSistemaDaRiElaborare) << c.scritto;
  }
  EXPECT_TRUE(p->chkFissa1->Value());

  // A fixed number of 0 or less switches its condition off.
  p->txtFissa1->setText("-3");
  EXPECT_EQ(p->txtFissa1->text(), "0");
  EXPECT_FALSE(p->chkFissa1->Value());
  EXPECT_FALSE(p->oCondizioni.bUsaFissa1);
  EXPECT_FALSE(p->txtFissa1->isEnabled());
  // Leaving a ticked fixed-number field that reads "0" unticks its box.
  p->chkFissa2->SetValue(true);
  ASSERT_TRUE(p->txtFissa2->isEnabled());
  QFocusEvent uscita(QEvent::FocusOut);
  QApplication::sendEvent(p->txtFissa2, &uscita);
  EXPECT_FALSE(p->chkFissa2->Value());
  EXPECT_FALSE(p->txtFissa2->isEnabled());
}

TEST(BuilderPage, DistanceCaptionsFollowTheSliders) {
  auto p = NuovaPagina();
  struct Caso {
    int valore;
    const char* esempio;
  };
  for (const Caso& c : {Caso{4, "Esempio ( 1 - 5 - 9 - 13 - 17 - 21 )"}, Caso{7, "Esempio ( 1 - 8 - 15 - 22 - 29 - 36 )"},
                        Caso{16, "Esempio ( 1 - 17 - 33 - 49 - 65 - 81 )"}, Caso{1, "Esempio ( 1 - 2 - 3 - 4 - 5 - 6 )"}}) {
    p->sldDistanzaMin->setValue(c.valore);
    EXPECT_EQ(p->chkDistanzaMin->Caption(),
              "Estrai solo le sestine con una Distanza Minima tra i numeri di: " + QString::number(c.valore));
    EXPECT_EQ(p->lblDistanzaEsemp->text(), c.esempio);
  }
  p->sldDistanzaMin->setValue(40);  // beyond its range
  EXPECT_EQ(p->sldDistanzaMin->value(), 16);
  p->sldDistanzaMax->setValue(84);
  EXPECT_EQ(p->chkDistanzaMax->Caption(), "Estrai solo le sestine con una Distanza Massima tra i numeri di: 84");
  EXPECT_EQ(p->lblDistanzaEsemp->text(), "Esempio ( 1 - 17 - 33 - 49 - 65 - 81 )");  // only the least distance has one
  p->sldDistanzaMax->setValue(5);
  EXPECT_EQ(p->sldDistanzaMax->value(), 16);

  // A press on the example toggles the least-distance condition.
  ASSERT_FALSE(p->chkDistanzaMin->Value());
  for (bool atteso : {true, false}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(p->lblDistanzaEsemp, &press);
    EXPECT_EQ(p->chkDistanzaMin->Value(), atteso);
    EXPECT_EQ(p->sldDistanzaMin->isEnabled(), atteso);
  }
}

// Only the left button acts on the conditions: the right and the middle
// button change no box, through the box itself or the distance example.
TEST(BuilderPage, OnlyTheLeftButtonTogglesAConditionBox) {
  auto p = NuovaPagina();
  auto clic = [](QWidget* w, Qt::MouseButton button) {
    const QPointF at(5, 5);
    QEnterEvent enter(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &enter);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  };
  struct Caso {
    const char* cosa;
    QWidget* premuto;
    contCheckBox* casella;
  };
  for (const Caso& c : {Caso{"sum", p->chkSomme, p->chkSomme}, Caso{"range", p->chkGrp_61_75, p->chkGrp_61_75},
                        Caso{"fixed number", p->chkFissa1, p->chkFissa1}, Caso{"group", p->chkGrpNum2, p->chkGrpNum2},
                        Caso{"distance example", p->lblDistanzaEsemp, p->chkDistanzaMin}}) {
    SCOPED_TRACE(c.cosa);
    ASSERT_FALSE(c.casella->Value());
    p->bSistemaDaRiElaborare = false;
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) clic(c.premuto, button);
    EXPECT_FALSE(c.casella->Value());
    EXPECT_FALSE(p->bSistemaDaRiElaborare);
    clic(c.premuto, Qt::LeftButton);
    EXPECT_TRUE(c.casella->Value());
    c.casella->SetValue(false);
  }
}

// The guarantee's items are wider than the menu of the design: the chosen one
// is shown whole, in smaller text, not cut at the menu's arrow.
TEST(BuilderPage, TheChosenGuaranteeIsShownWhole) {
  auto p = NuovaPagina();
  p->resize(1260, 719);
  QApplication::processEvents();
  ASSERT_EQ(p->cboRiduzione->width(), 230);
  QComboBox largo;  // the same items where they fit
  for (int i = 0; i < p->cboRiduzione->count(); ++i) largo.addItem(p->cboRiduzione->itemText(i));
  largo.resize(700, p->cboRiduzione->height());
  for (int i = 0; i < p->cboRiduzione->count(); ++i) {
    SCOPED_TRACE(p->cboRiduzione->itemText(i).toStdString());
    p->cboRiduzione->setCurrentIndex(i);
    largo.setCurrentIndex(i);
    auto campo = [](QComboBox* c) {
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    };
    const QImage img = p->cboRiduzione->grab().toImage();
    const QImage intero = largo.grab().toImage();
    const QRect ink = guitest::Inchiostro(img, campo(p->cboRiduzione).adjusted(1, 1, -1, -1));
    const QRect inkIntero = guitest::Inchiostro(intero, campo(&largo).adjusted(1, 1, -1, -1));
    ASSERT_FALSE(ink.isEmpty());
    ASSERT_GT(inkIntero.width(), campo(p->cboRiduzione).width()) << "the item is wider than the menu";
    EXPECT_LT(ink.height(), inkIntero.height()) << "drawn smaller, not cut";
  }
  p->cboRiduzione->setCurrentIndex(0);
}

TEST(BuilderPage, ResetPutsEveryConditionBackButTheSumsAndSplits) {
  guitest::StartProgram();
  contCreaSistema* p = wMain::Instance()->cntCreaSist;  // ParentWindow is set: the sliders reset too
  for (contCheckBox* c : p->CaselleCondizioni()) c->SetValue(true);
  p->chkPariDisp15->SetValue(true);
  p->chkPariDisp33->SetValue(false);
  p->txtSommaMin->setText("250");
  p->txtGrp61_75_Max->setText("5");
  p->txtGemelliMax->setText("7");
  p->txtFissa1->setText("12");
  p->sldDistanzaMin->setValue(9);
  p->sldDistanzaMax->setValue(60);
  p->oCondizioni.GrpNums2 = {1, 2, 3};
  p->oCondizioni.GrpNum2Min = 2;
  p->oCondizioni.GrpNum2Max = 3;
  p->bSistemaDaRiElaborare = false;

  p->cmdAzzeraCondizioni->Push();

  EXPECT_TRUE(p->bSistemaDaRiElaborare);
  for (contCheckBox* c : p->CaselleCondizioni()) {
    EXPECT_FALSE(c->Value()) << c->objectName().toStdString();
    for (QWidget* d : p->DipendentiDi(c)) EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
  }
  EXPECT_FALSE(p->oCondizioni.bUsaFissa1 || p->oCondizioni.bGemelli || p->oCondizioni.bGrpNum1 || p->oCondizioni.bGrpNum2 || p->oCondizioni.bGrpNum3);
  EXPECT_TRUE(p->oCondizioni.GrpNums2.isEmpty());
  EXPECT_EQ(p->oCondizioni.GrpNum2Min, 0);
  EXPECT_EQ(p->oCondizioni.GrpNum2Max, 1);
  EXPECT_EQ(p->txtGrp61_75_Max->text(), "2");
  EXPECT_EQ(p->txtGemelliMax->text(), "2");
  EXPECT_EQ(p->txtFissa1->text(), "0");
  EXPECT_EQ(p->sldDistanzaMin->value(), 4);
  EXPECT_EQ(p->sldDistanzaMax->value(), 30);
  EXPECT_EQ(p->lblDistanzaEsemp->text(), "Esempio ( 1 - 5 - 9 - 13 - 17 - 21 )");
  EXPECT_EQ(p->chkDistanzaMax->Caption(), "Estrai solo le sestine con una Distanza Massima tra i numeri di: 30");
  // Left alone: the sums and the split ticks.
  EXPECT_EQ(p->txtSommaMin->text(), "250");
  EXPECT_TRUE(p->chkPariDisp15->Value());
  EXPECT_FALSE(p->chkPariDisp33->Value());
  p->txtSommaMin->setText("100");
  p->chkPariDisp15->SetValue(false);
  p->chkPariDisp33->SetValue(true);

  // A page that is not in the main window yet keeps its sliders.
  auto sola = NuovaPagina();
  sola->sldDistanzaMin->setValue(9);
  sola->AzzeraCondizioni();
  EXPECT_EQ(sola->sldDistanzaMin->value(), 9);
}

TEST(BuilderPage, QuickCommandsChangeTheGridAndCounters) {
  auto p = NuovaPagina();
  Numbers90* g = p->oNumeri;
  // A click on a number (1 is the first inner cell, 31 x 31 pixels) selects it
  // and refreshes the counters; a click on a disabled number changes nothing
  // but still marks the system as changed.
  auto clic = [g](QPointF punto) {
    QMouseEvent giu(QEvent::MouseButtonPress, punto, g->mapToGlobal(punto), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QMouseEvent su(QEvent::MouseButtonRelease, punto, g->mapToGlobal(punto), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(g, &giu);
    QApplication::sendEvent(g, &su);
  };
  p->bSistemaDaRiElaborare = false;
  clic({45, 45});
  EXPECT_EQ(g->Numeri[1], 1);
  EXPECT_EQ(p->lblNumSel->text(), "Numeri selezionati: 1");
  EXPECT_TRUE(p->bSistemaDaRiElaborare);
  g->DisabilitaNumero(2);
  p->bSistemaDaRiElaborare = false;
  clic({76, 45});
  EXPECT_EQ(g->Numeri[2], -1);
  EXPECT_EQ(p->lblNumDis->text(), "Numeri disabilitati: 1");
  EXPECT_TRUE(p->bSistemaDaRiElaborare);
  p->cmdAzzera->Push();
  for (qint64 n : {1, 2, 3, 40}) g->SelezionaNumero(n);
  for (qint64 n : {22, 50}) g->DisabilitaNumero(n);
  const auto prima = g->Numeri;

  // Inverting twice gives the grid back; disabled numbers are untouched.
  p->cmdInvertiSel->Push();
  EXPECT_EQ(Stato(*p, 1).size(), 84u);
  EXPECT_EQ(Stato(*p, -1), (std::set<qint64>{22, 50}));
  EXPECT_EQ(p->lblNumSel->text(), "Numeri selezionati: 84");
  p->cmdInvertiSel->Push();
  EXPECT_EQ(g->Numeri, prima);
  EXPECT_EQ(p->lblNumSel->text(), "Numeri selezionati: 4");

  // Twins: the disabled one stays disabled; a second click changes nothing.
  p->bSistemaDaRiElaborare = false;
  p->cmdSelGemelli->Push();
  EXPECT_TRUE(p->bSistemaDaRiElaborare);
  EXPECT_EQ(Stato(*p, 1), (std::set<qint64>{1, 2, 3, 11, 33, 40, 44, 55, 66, 77, 88}));
  EXPECT_EQ(Stato(*p, -1), (std::set<qint64>{22, 50}));
  const auto gemelli = g->Numeri;
  p->cmdSelGemelli->Push();
  EXPECT_EQ(g->Numeri, gemelli);

  // Select all leaves disabled numbers; disabling the selection and enabling
  // all leaves every number free.
  p->cmdSelTutti->Push();
  EXPECT_EQ(p->lblNumSel->text(), "Numeri selezionati: 88");
  EXPECT_EQ(p->lblNumDis->text(), "Numeri disabilitati: 2");
  p->cmdDisabSel->Push();
  p->cmdAbilitaTutti->Push();
  EXPECT_EQ(Stato(*p, 0).size(), 90u);
  EXPECT_EQ(p->lblNumDesel->text(), "Numeri liberi: 90");

  // Random numbers add to the selection, never over a disabled number.
  g->SelezionaNumero(5);
  for (qint64 n = 1; n <= 45; ++n)
    if (n != 5) g->DisabilitaNumero(n);
  p->cmdNumeriCasuali->Push();
  const std::set<qint64> scelti = Stato(*p, 1);
  EXPECT_TRUE(scelti.count(5));
  EXPECT_LE(scelti.size(), 31u);
  for (qint64 n : scelti) EXPECT_TRUE(n == 5 || n > 45) << n;
  EXPECT_EQ(Stato(*p, -1).size(), 44u);

  // "Azzera" frees everything.
  p->cmdAzzera->Push();
  EXPECT_EQ(Stato(*p, 0).size(), 90u);
  EXPECT_EQ(p->lblNumSel->text(), "Numeri selezionati: 0");
  EXPECT_EQ(p->lblNumDis->text(), "Numeri disabilitati: 0");
}

TEST(BuilderPage, RunningFaceLeavesOnlyTheStopButton) {
  auto p = NuovaPagina();
  p->chkSomme->SetValue(true);
  p->chkGrp_46_60->SetValue(true);
  p->chkPariDispari->SetValue(true);
  p->chkPariDisp33->SetValue(false);

  p->AbilitaOggettiPerElaborazione(false);
  EXPECT_TRUE(p->cmdFerma->isEnabled());
  for (QWidget* w : std::initializer_list<QWidget*>{p->oNumeri, p->cmdAzzera, p->cmdElabora, p->cboRiduzione,
                                                    p->cboAlgoritmi, p->txtRitardatari, p->cmdNumeriCasuali,
                                                    p->cmdAzzeraCondizioni, p->cmdVisualRidotto})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (contCheckBox* c : p->CaselleCondizioni()) {
    EXPECT_FALSE(c->isEnabled());
    for (QWidget* d : p->DipendentiDi(c)) EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
  }
  // Ticks and texts are kept.
  EXPECT_TRUE(p->chkSomme->Value());
  EXPECT_EQ(p->txtSommaMin->text(), "100");

  for (int volte = 0; volte < 2; ++volte) {
    p->AbilitaOggettiPerElaborazione(true);
    EXPECT_FALSE(p->cmdFerma->isEnabled());
    EXPECT_TRUE(p->cmdElabora->isEnabled());
    const std::set<QWidget*> accesi = {p->txtSommaMin,    p->txtSommaMax,    p->txtGrp46_60_Min, p->txtGrp46_60_Max,
                                       p->chkPariDisp06, p->chkPariDisp15, p->chkPariDisp24,   p->chkPariDisp33,
                                       p->chkPariDisp42, p->chkPariDisp51, p->chkPariDisp60};
    for (contCheckBox* c : p->CaselleCondizioni())
      for (QWidget* d : p->DipendentiDi(c))
        EXPECT_EQ(d->isEnabled(), accesi.count(d) == 1) << d->objectName().toStdString();
  }
}

// The page's look is a function of its height alone.
TEST(BuilderPage, ResizingFollowsTheHeightThresholds) {
  auto p = NuovaPagina();
  // At the design height, before any change of size, the pickers keep the form's places.
  EXPECT_EQ(p->cboRitardatari->y(), 513);
  EXPECT_EQ(p->ln1->Y2(), 708);
  EXPECT_EQ(p->ln1->BorderColor(), QColor(0xFD, 0xC3, 0x00));
  struct Caso {
    int h;
    bool completo, azzera, contatori;
    int topGen, topGruppi;
  };
  const Caso casi[] = {{701, true, true, true, 320, 555},   {700, false, false, true, 320, 555},
                       {641, false, false, true, 320, 555}, {640, false, false, false, 320, 555},
                       {616, false, false, false, 320, 555}, {615, false, false, false, 310, 540},
                       {605, false, false, false, 310, 540}, {719, true, true, true, 320, 555}};
  for (const Caso& c : casi) {
    p->resize(1260, c.h);
    QApplication::processEvents();
    SCOPED_TRACE(c.h);
    EXPECT_EQ(p->lblRitardatari->text(), c.completo ? "Numeri più ritardatari" : "Num. Ritardatari");
    EXPECT_EQ(p->lblAlgoritmi->text(), c.completo ? "Applica algoritmo" : "Applica Algoritmo");
    EXPECT_EQ(p->cmdFrequenti->geometry(), c.completo ? QRect(5, 560, 126, 30) : QRect(131, 515, 70, 27));
    EXPECT_EQ(p->cboAlgoritmi->geometry(), c.completo ? QRect(143, 666, 182, 20) : QRect(205, 576, 170, 20));
    EXPECT_EQ(p->txtEstrazioni->geometry(), c.completo ? QRect(265, 613, 60, 28) : QRect(315, 546, 60, 28));
    EXPECT_EQ(p->cmdAzzeraCondizioni->isHidden(), !c.azzera);
    EXPECT_EQ(p->lblNumSel->isHidden(), !c.contatori);
    EXPECT_EQ(p->ln3->isHidden(), !c.contatori);
    EXPECT_EQ(p->rctCondGen->y(), c.topGen);
    EXPECT_EQ(p->rctCondGruppi->y(), c.topGruppi);
    EXPECT_EQ(SullaPagina(*p, p->chkFissa1).y(), c.topGen + 162);
    EXPECT_EQ(p->ln1->Y2(), c.h - 11);
    EXPECT_EQ(p->ln3->Y1(), c.h - 26);
    EXPECT_EQ(p->lblNumSel->y(), c.h - 25);
    EXPECT_EQ(p->grdSistema->height(), 344 + c.h - 719);
  }
  // A change of width alone leaves the number and condition areas in place;
  // the narrow run column puts its stop command under the run command.
  p->resize(1100, 719);
  QApplication::processEvents();
  EXPECT_EQ(p->ln1->X1(), 390);
  EXPECT_EQ(p->ln2->X1(), 923);
  EXPECT_EQ(p->cmdElabora->geometry(), QRect(935, 25, 160, 30));
  EXPECT_EQ(p->cmdFerma->geometry(), QRect(935, 61, 160, 30));
  EXPECT_EQ(p->cboFrequenti->geometry(), QRect(143, 562, 110, 20));
}

TEST(BuilderPage, IsCondizionatoCountsTheConditionBoxes) {
  auto p = NuovaPagina();
  EXPECT_FALSE(p->IsCondizionato());
  p->chkPariDisp15->SetValue(true);  // a split alone, with its condition off
  EXPECT_FALSE(p->IsCondizionato());
  struct Caso {
    contCheckBox* box;
    const char* testoFisso;
  };
  for (const Caso& c : {Caso{p->chkSomme, nullptr}, Caso{p->chkGrp_61_90, nullptr}, Caso{p->chkGemelli, nullptr},
                        Caso{p->chkDistanzaMax, nullptr}, Caso{p->chkFissa2, "33"}, Caso{p->chkGrpNum3, nullptr}}) {
    c.box->SetValue(true);
    if (c.testoFisso) p->txtFissa2->setText(c.testoFisso);
    EXPECT_TRUE(p->IsCondizionato()) << c.box->objectName().toStdString();
    c.box->SetValue(false);
    EXPECT_FALSE(p->IsCondizionato()) << c.box->objectName().toStdString();
  }
}

TEST(BuilderPage, ElapsedTimeText) {
  struct Caso {
    qint64 secondi;
    const char* testo;
  };
  for (const Caso& c : {Caso{0, "00:00:00"}, Caso{59, "00:00:59"}, Caso{61, "00:01:01"}, Caso{3600, "01:00:00"},
                        Caso{359999, "99:59:59"}, Caso{360000, "00:00:00"}, Caso{363723, "01:02:03"}})
    EXPECT_EQ(contCreaSistema::HHMMSS(c.secondi), c.testo) << c.secondi;
}
