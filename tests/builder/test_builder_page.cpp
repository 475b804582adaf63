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
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <set>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "LineaPagina.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
#include "ui/main/wMain.h"
#include "Controlli.h"
#include "BuilderSupport.h"

namespace {

// A page of its own for each test (not placed in the main window).
std::unique_ptr<contCreaSistema> NuovaPagina() {
  // The caller owns the page through the returned pointer, so controls looked up in it are valid
  // only while that pointer lives. A test must not keep them past its own scope.
  auto p = std::make_unique<contCreaSistema>();
  p->show();
  // Showing a widget leaves events in the queue. Running them here lets the page settle its layout
  // before a test reads positions, sizes or enabled states.
  QApplication::processEvents();
  return p;
}

// Collects the numbers of the grid that are in one state: 1 is selected, 0 free, -1 disabled. The
// grid's array is indexed by the number itself, so the loop runs from 1 to 90 and leaves element 0
// out. A set makes the comparison independent of the order in which numbers were chosen.
std::set<qint64> Stato(const contCreaSistema& p, qint64 stato) {
  std::set<qint64> out;
  for (qint64 n = 1; n <= 90; ++n)
    if (guitest::Controllo<Numbers90>(p, "oNumeri")->Numeri[static_cast<size_t>(n)] == stato) out.insert(n);
  return out;
}

// A widget's own position is relative to its direct parent, so a control inside a condition frame
// would give frame coordinates. Mapping its corner up to the page makes controls at different
// depths comparable. The page must be an ancestor of the widget, as mapTo requires.
QRect SullaPagina(const contCreaSistema& p, const QWidget* w) {
  return QRect(w->mapTo(&p, QPoint(0, 0)), w->size());
}

}  // namespace

// Checks the opening state on the page held by the main window, which outlives the test and is
// shared with the reset test. The expected values below are therefore the untouched defaults, and
// a test that alters this page has to put them back.
TEST(BuilderPage, OpensInTheMainWindowAsDocumented) {
  guitest::StartProgram();
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  ASSERT_NE(p, nullptr);
  // The reset depends on this link: a page without a parent window keeps its slider positions, as
  // the end of the reset test shows.
  EXPECT_EQ(p->ParentWindow, w);
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->widget(1), p);
  EXPECT_EQ(p->size(), QSize(1260, 719));
  // Right after the start the next run rebuilds every stage.
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);

  // The three counters share out the 90 numbers, so they add up to 90: here 0 selected, 90 free
  // and 0 disabled.
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 0");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumDesel")->text(), "Numeri liberi: 90");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumDis")->text(), "Numeri disabilitati: 0");
  // Pickers.
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboRitardatari")->currentText(), "Disabilita");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtRitardatari")->text(), "30");
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboFrequenti")->currentText(), "Seleziona");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtFrequenti")->text(), "30");
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboEstrazioni")->currentText(), "Disabilita");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtEstrazioni")->text(), "3");
  // The limit of two characters also applies to text set by code, since QLineEdit cuts what
  // setText gives it.
  for (QLineEdit* t : {guitest::Controllo<QLineEdit>(p, "txtRitardatari"), guitest::Controllo<QLineEdit>(p, "txtFrequenti"), guitest::Controllo<QLineEdit>(p, "txtEstrazioni")}) EXPECT_EQ(t->maxLength(), 2);
  // Run area.
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboRiduzione")->count(), 5);
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboRiduzione")->currentText(), "Integrale - Garanzia del 6 con 6 numeri vincenti");
  // The items go down from the guarantee of 6 at index 0 to that of 2 at index 4, so their order
  // carries meaning and an item inserted between them would shift the rest.
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboRiduzione")->itemText(4), "G2 - Garanzia del 2 con 6 numeri vincenti");
  for (QLabel* l : {guitest::Controllo<QLabel>(p, "lblColMatriceNum"), guitest::Controllo<QLabel>(p, "lblColIntegraliNum"), guitest::Controllo<QLabel>(p, "lblColCondizionateNum"), guitest::Controllo<QLabel>(p, "lblColRidottoNum")})
    EXPECT_EQ(l->text(), "0");
  EXPECT_FALSE(guitest::Controllo<QProgressBar>(p, "prgMat")->isEnabled());
  // The stop button is enabled on a page that has just opened, yet disabled once a run has ended,
  // as the test of the running face checks. The two idle states are not the same.
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
  // Nothing to show or save yet.
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdVisualRidotto")->isEnabled());
  EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->isEnabled());

  // The 21 condition boxes unticked, every dependent control disabled; the
  // split boxes disabled with 2/4, 3/3 and 4/2 ticked.
  const QList<contCheckBox*> caselle = testsupport::CaselleCondizioni(p);
  ASSERT_EQ(caselle.size(), 21);
  // The condition boxes can be ticked from the start, while the controls that depend on them wait
  // for the tick. The object name in the message tells which of the many controls broke the rule.
  for (contCheckBox* c : caselle) {
    EXPECT_FALSE(c->Value()) << c->objectName().toStdString();
    EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* d : testsupport::DipendentiDi(p, c)) EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
  }
  // These ticks are kept although the split boxes themselves are disabled. They take effect only
  // when the even/odd condition is on, so ticking that one box gives a usable choice of splits at
  // once.
  EXPECT_TRUE(guitest::Controllo<contCheckBox>(p, "chkPariDisp24")->Value() && guitest::Controllo<contCheckBox>(p, "chkPariDisp33")->Value() && guitest::Controllo<contCheckBox>(p, "chkPariDisp42")->Value());
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkPariDisp06")->Value() || guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->Value() || guitest::Controllo<contCheckBox>(p, "chkPariDisp51")->Value() ||
               guitest::Controllo<contCheckBox>(p, "chkPariDisp60")->Value());
  EXPECT_EQ(guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->Caption(), "Estrai solo le sestine con una Distanza Minima tra i numeri di: 4");
  EXPECT_EQ(guitest::Controllo<contCheckBox>(p, "chkDistanzaMax")->Caption(), "Estrai solo le sestine con una Distanza Massima tra i numeri di: 30");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblDistanzaEsemp")->text(), "Esempio ( 1 - 5 - 9 - 13 - 17 - 21 )");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtSommaMin")->text(), "100");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtSommaMax")->text(), "400");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGrp01_15_Max")->text(), "2");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGrp31_60_Max")->text(), "3");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGrp46_90_Max")->text(), "4");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGemelliMin")->text(), "1");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGemelliMax")->text(), "2");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtFissa1")->text(), "0");
  // The upper bound of a user group starts at 1 with an empty list of numbers. The reset returns a
  // group to this same pair of values.
  EXPECT_EQ(p->Stato().oCondizioni.GrpNum1Max, 1);
  EXPECT_TRUE(p->Stato().oCondizioni.GrpNums1.isEmpty());

  // A few controls at their documented places (page coordinates), also those
  // that live in the two condition frames.
  struct Posto {
    const QWidget* w;
    QRect r;
  };
  const Posto posti[] = {
      {guitest::Controllo<Numbers90>(p, "oNumeri"), {5, 25, 384, 352}},           {guitest::Controllo<CustButton>(p, "cmdDisabSel"), {257, 450, 120, 30}},
      {guitest::Controllo<QComboBox>(p, "cboAlgoritmi"), {143, 669, 182, 20}},    {guitest::Controllo<QLabel>(p, "lblNumDis"), {750, 694, 170, 22}},
      {guitest::Controllo<CustButton>(p, "cmdFerma"), {1137, 25, 118, 30}},        {guitest::Controllo<QProgressBar>(p, "prgMat"), {932, 126, 320, 20}},
      {guitest::Controllo<CustButton>(p, "cmdSalvaSistema"), {935, 684, 320, 30}}, {guitest::Controllo<QLineEdit>(p, "txtSommaMax"), {850, 26, 60, 28}},
      {guitest::Controllo<QSlider>(p, "sldDistanzaMax"), {425, 287, 468, 24}},  {guitest::Controllo<contCheckBox>(p, "chkGrp_46_90"), {566, 514, 65, 20}},
      {guitest::Controllo<QLineEdit>(p, "txtGrp46_90_Max"), {677, 508, 40, 28}},  {guitest::Controllo<QLineEdit>(p, "txtFissa2"), {806, 507, 84, 28}},
      {guitest::Controllo<CustButton>(p, "cmdGrpNum3"), {729, 580, 160, 30}},      {guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni"), {403, 634, 160, 30}},
  };
  // The rectangles are compared in page coordinates, so moving a frame fails here for the controls
  // inside it even if their places within the frame are unchanged.
  for (const Posto& x : posti) EXPECT_EQ(SullaPagina(*p, x.w), x.r) << x.w->objectName().toStdString();

  w->cmdCreaSistema_Action();
  guitest::SaveArtifact(w, "builder", "builder_page_open.png");
}

// Each kind of condition field keeps its value within its bounds as it is typed.
TEST(BuilderPage, FieldsAreClampedAsTheyChange) {
  auto p = NuovaPagina();
  // Ticking the boxes first enables the fields under test. The box of the first fixed number
  // matters further down: valid numbers must leave it ticked, and a negative one must untick it.
  for (contCheckBox* c : {guitest::Controllo<contCheckBox>(p, "chkSomme"), guitest::Controllo<contCheckBox>(p, "chkGrp_16_30"), guitest::Controllo<contCheckBox>(p, "chkGemelli"), guitest::Controllo<contCheckBox>(p, "chkFissa1")}) c->SetValue(true);
  struct Caso {
    QLineEdit* campo;
    const char* scritto;
    const char* atteso;
  };
  // The rows run in order on one page, so each starts from the text the previous one left. An
  // out-of-range number is replaced by the nearest bound, as 95 becomes 90, while text within
  // range is not rewritten: "050" and "06" keep their zero. Text such as "abc" or "-" stays, which
  // lets a sign be typed before its digits. The length limit acts before the clamp. A new row must
  // differ from the field's current text, because QLineEdit reports no change otherwise.
  const Caso casi[] = {
      {guitest::Controllo<QLineEdit>(p, "txtSommaMin"), "-5", "0"},    {guitest::Controllo<QLineEdit>(p, "txtSommaMax"), "999", "999"}, {guitest::Controllo<QLineEdit>(p, "txtSommaMax"), "050", "050"},
      {guitest::Controllo<QLineEdit>(p, "txtSommaMin"), "abc", "abc"}, {guitest::Controllo<QLineEdit>(p, "txtSommaMin"), "12345", "123"},  // at most 3 characters
      {guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Min"), "9", "6"}, {guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Max"), "-1", "0"},    {guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Max"), "06", "06"},
      {guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Min"), "-", "-"}, {guitest::Controllo<QLineEdit>(p, "txtGrp16_30_Min"), "123", "6"},  // "12" typed, then clamped
      {guitest::Controllo<QLineEdit>(p, "txtGemelliMax"), "9", "8"},   {guitest::Controllo<QLineEdit>(p, "txtGemelliMin"), "-1", "0"},      {guitest::Controllo<QLineEdit>(p, "txtGemelliMin"), "5", "5"},
      {guitest::Controllo<QLineEdit>(p, "txtFissa1"), "95", "90"},     {guitest::Controllo<QLineEdit>(p, "txtFissa1"), "12", "12"},         {guitest::Controllo<QLineEdit>(p, "txtFissa1"), "7.5", "7."},
  };
  for (const Caso& c : casi) {
    // The counter is read again for each row, so a row cannot pass on a change made by an earlier
    // one. Only growth is required, not a step of one, since a clamped entry changes the text
    // twice: "-5" first, then "0".
    const qint64 modifiche = p->Stato().iModifiche;
    c.campo->setText(QString::fromLatin1(c.scritto));
    EXPECT_EQ(c.campo->text(), c.atteso) << c.campo->objectName().toStdString() << " <- " << c.scritto;
    EXPECT_GT(p->Stato().iModifiche, modifiche) << c.scritto;
    EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare) << c.scritto;
  }
  // The last text written was "7.", cut from "7.5" by the two-character limit, and neither it nor
  // the numbers before it switched the condition off.
  EXPECT_TRUE(guitest::Controllo<contCheckBox>(p, "chkFissa1")->Value());

  // A fixed number of 0 or less switches its condition off.
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("-3");
  // One entry sets off a chain: -3 is clamped to 0, the 0 unticks the box, and the unticked box
  // clears the condition and disables the field. The next checks follow that chain to its end.
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtFissa1")->text(), "0");
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkFissa1")->Value());
  EXPECT_FALSE(p->Stato().oCondizioni.bUsaFissa1);
  EXPECT_FALSE(guitest::Controllo<QLineEdit>(p, "txtFissa1")->isEnabled());
  // Leaving a ticked fixed-number field that reads "0" unticks its box.
  guitest::Controllo<contCheckBox>(p, "chkFissa2")->SetValue(true);
  // Ticking the box over a "0" must leave the field enabled, or there would be no way to type the
  // number. The box is dropped only when the field is left still reading "0".
  ASSERT_TRUE(guitest::Controllo<QLineEdit>(p, "txtFissa2")->isEnabled());
  // The event is sent straight to the field, so the test needs neither real keyboard focus nor an
  // active window, and the handler has finished when sendEvent returns.
  QFocusEvent uscita(QEvent::FocusOut);
  QApplication::sendEvent(guitest::Controllo<QLineEdit>(p, "txtFissa2"), &uscita);
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkFissa2")->Value());
  EXPECT_FALSE(guitest::Controllo<QLineEdit>(p, "txtFissa2")->isEnabled());
}

// The example under the slider is six numbers starting from 1 and spaced by the chosen distance d,
// so the last one is 1 + 5 * d: 21 for a distance of 4, and 81 for 16, the largest the slider
// allows.
TEST(BuilderPage, DistanceCaptionsFollowTheSliders) {
  auto p = NuovaPagina();
  struct Caso {
    int valore;
    const char* esempio;
  };
  // The first row sets 4, the slider's opening value. QSlider sends no valueChanged for an
  // unchanged value, so that row checks the texts the page opened with, and the later rows check
  // the update.
  for (const Caso& c : {Caso{4, "Esempio ( 1 - 5 - 9 - 13 - 17 - 21 )"}, Caso{7, "Esempio ( 1 - 8 - 15 - 22 - 29 - 36 )"},
                        Caso{16, "Esempio ( 1 - 17 - 33 - 49 - 65 - 81 )"}, Caso{1, "Esempio ( 1 - 2 - 3 - 4 - 5 - 6 )"}}) {
    guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(c.valore);
    EXPECT_EQ(guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->Caption(),
              "Estrai solo le sestine con una Distanza Minima tra i numeri di: " + QString::number(c.valore));
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblDistanzaEsemp")->text(), c.esempio);
  }
  guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(40);  // beyond its range
  // QSlider limits the value to its range, so 40 becomes 16 and the caption and example follow the
  // limited value.
  EXPECT_EQ(guitest::Controllo<QSlider>(p, "sldDistanzaMin")->value(), 16);
  guitest::Controllo<QSlider>(p, "sldDistanzaMax")->setValue(84);
  EXPECT_EQ(guitest::Controllo<contCheckBox>(p, "chkDistanzaMax")->Caption(), "Estrai solo le sestine con una Distanza Massima tra i numeri di: 84");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblDistanzaEsemp")->text(), "Esempio ( 1 - 17 - 33 - 49 - 65 - 81 )");  // only the least distance has one
  guitest::Controllo<QSlider>(p, "sldDistanzaMax")->setValue(5);
  // The greatest-distance slider starts at 16, exactly where the least-distance slider ends. The
  // least distance can therefore equal the greatest but not exceed it, and widening either range
  // would break that.
  EXPECT_EQ(guitest::Controllo<QSlider>(p, "sldDistanzaMax")->value(), 16);

  // A press on the example toggles the least-distance condition.
  ASSERT_FALSE(guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->Value());
  // The first press must tick the box and the second untick it. Only presses are sent, without a
  // release, so the example acts on the press itself. The slider is checked too, because it has to
  // follow the box whichever way the box was changed.
  for (bool atteso : {true, false}) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(guitest::Controllo<QLabel>(p, "lblDistanzaEsemp"), &press);
    EXPECT_EQ(guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")->Value(), atteso);
    EXPECT_EQ(guitest::Controllo<QSlider>(p, "sldDistanzaMin")->isEnabled(), atteso);
  }
}

// Only the left button acts on the conditions: the right and the middle
// button change no box, through the box itself or the distance example.
TEST(BuilderPage, OnlyTheLeftButtonTogglesAConditionBox) {
  auto p = NuovaPagina();
  // Sends a whole click: the pointer enters, the button goes down, then up. The release passes
  // NoButton as its state because Qt leaves the button just released out of the set of buttons
  // still held.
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
  // In the first four rows the widget pressed and the box watched are the same. In the last one
  // the press lands on the example label, while the box that must react is the least-distance one.
  for (const Caso& c : {Caso{"sum", guitest::Controllo<contCheckBox>(p, "chkSomme"), guitest::Controllo<contCheckBox>(p, "chkSomme")}, Caso{"range", guitest::Controllo<contCheckBox>(p, "chkGrp_61_75"), guitest::Controllo<contCheckBox>(p, "chkGrp_61_75")},
                        Caso{"fixed number", guitest::Controllo<contCheckBox>(p, "chkFissa1"), guitest::Controllo<contCheckBox>(p, "chkFissa1")}, Caso{"group", guitest::Controllo<contCheckBox>(p, "chkGrpNum2"), guitest::Controllo<contCheckBox>(p, "chkGrpNum2")},
                        Caso{"distance example", guitest::Controllo<QLabel>(p, "lblDistanzaEsemp"), guitest::Controllo<contCheckBox>(p, "chkDistanzaMin")}}) {
    SCOPED_TRACE(c.cosa);
    ASSERT_FALSE(c.casella->Value());
    // Taken before the wrong buttons are tried: they must not only leave the tick alone but also
    // not mark the system as changed, which would force a needless rebuild.
    const qint64 modifiche = p->Stato().iModifiche;
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) clic(c.premuto, button);
    EXPECT_FALSE(c.casella->Value());
    EXPECT_EQ(p->Stato().iModifiche, modifiche);
    // The left click shows that the click helper really reaches the box. Without it, the checks on
    // the other two buttons would also pass if no event arrived.
    clic(c.premuto, Qt::LeftButton);
    EXPECT_TRUE(c.casella->Value());
    // Unticks the box so that no condition is left on when the next row starts.
    c.casella->SetValue(false);
  }
}

// The guarantee's items are wider than the menu of the design: the chosen one
// is shown whole, in smaller text, not cut at the menu's arrow.
TEST(BuilderPage, TheChosenGuaranteeIsShownWhole) {
  auto p = NuovaPagina();
  p->resize(1260, 719);
  QApplication::processEvents();
  // The text is shrunk to fit this width, so the measurements below mean something only while the
  // menu has the width of the design.
  ASSERT_EQ(guitest::Controllo<QComboBox>(p, "cboRiduzione")->width(), 230);
  QComboBox largo;  // the same items where they fit
  for (int i = 0; i < guitest::Controllo<QComboBox>(p, "cboRiduzione")->count(); ++i) largo.addItem(guitest::Controllo<QComboBox>(p, "cboRiduzione")->itemText(i));
  // The reference menu has the same height as the real one and differs in width, so a difference
  // in text height comes from the text size chosen and not from the room available vertically.
  largo.resize(700, guitest::Controllo<QComboBox>(p, "cboRiduzione")->height());
  for (int i = 0; i < guitest::Controllo<QComboBox>(p, "cboRiduzione")->count(); ++i) {
    SCOPED_TRACE(guitest::Controllo<QComboBox>(p, "cboRiduzione")->itemText(i).toStdString());
    guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(i);
    largo.setCurrentIndex(i);
    // Asks the style for the part of the menu that holds the text, without the arrow. It is worked
    // out for each menu separately because the two have different widths.
    auto campo = [](QComboBox* c) {
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    };
    const QImage img = guitest::Controllo<QComboBox>(p, "cboRiduzione")->grab().toImage();
    const QImage intero = largo.grab().toImage();
    // The area is shrunk by one pixel on each side, so that the border of the field is not
    // measured as text.
    const QRect ink = guitest::Inchiostro(img, campo(guitest::Controllo<QComboBox>(p, "cboRiduzione")).adjusted(1, 1, -1, -1));
    const QRect inkIntero = guitest::Inchiostro(intero, campo(&largo).adjusted(1, 1, -1, -1));
    ASSERT_FALSE(ink.isEmpty());
    // This is the condition that gives the next check its value: an item that already fitted would
    // have no reason to be drawn smaller.
    ASSERT_GT(inkIntero.width(), campo(guitest::Controllo<QComboBox>(p, "cboRiduzione")).width()) << "the item is wider than the menu";
    // Text cut at the arrow would keep its full height and lose only width. A lower height than
    // the reference is what tells shrinking from cutting.
    EXPECT_LT(ink.height(), inkIntero.height()) << "drawn smaller, not cut";
  }
  guitest::Controllo<QComboBox>(p, "cboRiduzione")->setCurrentIndex(0);
}

// The algorithm menu treats long items in the opposite way to the guarantee menu: the text keeps
// its size and is shortened, and the tooltip supplies the rest. The short second item is the
// reference for the normal text size.
TEST(BuilderPage, ALongAlgorithmNameIsCutShortWithItsWholeNameAsTooltip) {
  auto p = NuovaPagina();
  p->resize(1260, 605);  // the smallest page: the menu is narrowest
  QApplication::processEvents();
  auto* menu = guitest::Controllo<QComboBox>(p, "cboAlgoritmi");
  QString lungo;
  while (lungo.size() < 200) lungo += QStringLiteral("Ritardatari sulla ruota ");
  // The phrase has 24 characters, so the loop stops at 216 and this cuts the name to exactly 200.
  lungo = lungo.left(200);
  // Both names are made of the same kinds of letters, with a capital and tall letters and none
  // below the line, so at one font size their drawn heights are equal. A name with a "g" or a "p"
  // would upset the comparison.
  p->ImpostaAlgoritmi({{lungo, {}}, {QStringLiteral("Ritardatari"), {}}});
  auto campo = [&] {
    QStyleOptionComboBox opt;
    opt.initFrom(menu);
    return menu->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, menu).adjusted(1, 1, -1, -1);
  };
  // Selects the item and then draws the menu into an image, so each call measures what the menu
  // shows for that item. It leaves the item selected, which is why the tooltip part selects index
  // 0 again.
  auto ink = [&](int i) {
    menu->setCurrentIndex(i);
    return guitest::Inchiostro(menu->grab().toImage(), campo());
  };
  const QRect inkLungo = ink(0), inkBreve = ink(1);
  ASSERT_FALSE(inkLungo.isEmpty());
  ASSERT_FALSE(inkBreve.isEmpty());
  EXPECT_EQ(inkLungo.height(), inkBreve.height()) << "the long name is drawn in the menu's size";
  EXPECT_LE(inkLungo.right(), campo().right());

  // The whole name under the pointer.
  menu->setCurrentIndex(0);
  const QPoint at = campo().center();
  // Sending the help event directly avoids waiting for the pointer to rest on the menu. The local
  // point says what is under the pointer, and the global one where the tip appears on the screen.
  QHelpEvent e(QEvent::ToolTip, at, menu->mapToGlobal(at));
  QApplication::sendEvent(menu, &e);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), lungo);
  // The tooltip belongs to the whole application, not to this page, so one left open could still
  // be showing in a later test.
  QToolTip::hideText();
  // The chosen name is still the whole one for the run.
  EXPECT_EQ(menu->currentText(), lungo);
}

// Moves the settings away from their defaults, presses the reset and checks both the controls and
// the conditions held by the page. Two things are meant to survive it, the sum bounds and the
// split ticks, and the test also covers a page outside the main window.
TEST(BuilderPage, ResetPutsEveryConditionBackButTheSumsAndSplits) {
  guitest::StartProgram();
  contCreaSistema* p = wMain::Instance()->cntCreaSist();  // ParentWindow is set: the sliders reset too
  // With the boxes ticked first, the checks after the reset can see each of them go off and each
  // dependent control become disabled again.
  for (contCheckBox* c : testsupport::CaselleCondizioni(p)) c->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkPariDisp33")->SetValue(false);
  guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText("250");
  guitest::Controllo<QLineEdit>(p, "txtGrp61_75_Max")->setText("5");
  guitest::Controllo<QLineEdit>(p, "txtGemelliMax")->setText("7");
  guitest::Controllo<QLineEdit>(p, "txtFissa1")->setText("12");
  // The values written here differ from the defaults, 9 against 4 and 60 against 30, because a
  // value equal to its default could not show whether the reset had touched it.
  guitest::Controllo<QSlider>(p, "sldDistanzaMin")->setValue(9);
  guitest::Controllo<QSlider>(p, "sldDistanzaMax")->setValue(60);
  p->ImpostaGruppo(2, {1, 2, 3}, 2, 3);
  // Read after the last setting has changed, so any growth seen later comes from the reset alone.
  const qint64 modifiche = p->Stato().iModifiche;

  guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni")->Push();

  EXPECT_GT(p->Stato().iModifiche, modifiche);
  EXPECT_TRUE(p->Stato().bSistemaDaRiElaborare);
  for (contCheckBox* c : testsupport::CaselleCondizioni(p)) {
    EXPECT_FALSE(c->Value()) << c->objectName().toStdString();
    for (QWidget* d : testsupport::DipendentiDi(p, c)) EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
  }
  // Checks the stored conditions and not just the boxes: a run reads these flags, so an unticked
  // box with its flag still on would keep filtering.
  EXPECT_FALSE(p->Stato().oCondizioni.bUsaFissa1 || p->Stato().oCondizioni.bGemelli || p->Stato().oCondizioni.bGrpNum1 || p->Stato().oCondizioni.bGrpNum2 || p->Stato().oCondizioni.bGrpNum3);
  EXPECT_TRUE(p->Stato().oCondizioni.GrpNums2.isEmpty());
  // Group 2 had been set to 1, 2, 3 with bounds 2 and 3. It must go back to the opening values, an
  // empty list with bounds 0 and 1, since leftover bounds would apply to the next group entered.
  EXPECT_EQ(p->Stato().oCondizioni.GrpNum2Min, 0);
  EXPECT_EQ(p->Stato().oCondizioni.GrpNum2Max, 1);
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGrp61_75_Max")->text(), "2");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtGemelliMax")->text(), "2");
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtFissa1")->text(), "0");
  EXPECT_EQ(guitest::Controllo<QSlider>(p, "sldDistanzaMin")->value(), 4);
  EXPECT_EQ(guitest::Controllo<QSlider>(p, "sldDistanzaMax")->value(), 30);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblDistanzaEsemp")->text(), "Esempio ( 1 - 5 - 9 - 13 - 17 - 21 )");
  EXPECT_EQ(guitest::Controllo<contCheckBox>(p, "chkDistanzaMax")->Caption(), "Estrai solo le sestine con una Distanza Massima tra i numeri di: 30");
  // Left alone: the sums and the split ticks.
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtSommaMin")->text(), "250");
  EXPECT_TRUE(guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->Value());
  EXPECT_FALSE(guitest::Controllo<contCheckBox>(p, "chkPariDisp33")->Value());
  // This page belongs to the main window and lives on after the test, so what the reset leaves
  // alone is put back by hand: 100 for the lower sum, and the 2/4, 3/3 and 4/2 splits ticked.
  guitest::Controllo<QLineEdit>(p, "txtSommaMin")->setText("100");
  guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->SetValue(false);
  guitest::Controllo<contCheckBox>(p, "chkPariDisp33")->SetValue(true);

  // A page that is not in the main window yet keeps its sliders.
  auto sola = NuovaPagina();
  guitest::Controllo<QSlider>(sola, "sldDistanzaMin")->setValue(9);
  // Called directly on a page with no parent window. The slider stays at 9 instead of going back
  // to 4, which is the difference between the two kinds of page.
  sola->AzzeraCondizioni();
  EXPECT_EQ(guitest::Controllo<QSlider>(sola, "sldDistanzaMin")->value(), 9);
}

// Goes through the commands beside the grid on one page, each step starting from the grid the
// previous one left. Each disabled number must stay so until a command explicitly frees it, and
// the counters must agree with the grid.
TEST(BuilderPage, QuickCommandsChangeTheGridAndCounters) {
  auto p = NuovaPagina();
  Numbers90* g = guitest::Controllo<Numbers90>(p, "oNumeri");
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
  qint64 modifiche = p->Stato().iModifiche;
  clic({45, 45});
  EXPECT_EQ(g->Numeri[1], 1);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 1");
  EXPECT_GT(p->Stato().iModifiche, modifiche);
  g->DisabilitaNumero(2);
  modifiche = p->Stato().iModifiche;
  // One cell is 31 pixels wide, so 45 + 31 = 76 is the same spot one cell to the right, which is
  // number 2, disabled just above.
  clic({76, 45});
  EXPECT_EQ(g->Numeri[2], -1);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumDis")->text(), "Numeri disabilitati: 1");
  EXPECT_GT(p->Stato().iModifiche, modifiche);
  // Clears the selected 1 and the disabled 2 left by the clicks. Without this, the 2 would stay
  // disabled and the counts below would be wrong.
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  for (qint64 n : {1, 2, 3, 40}) g->SelezionaNumero(n);
  for (qint64 n : {22, 50}) g->DisabilitaNumero(n);
  const auto prima = g->Numeri;

  // Inverting twice gives the grid back; disabled numbers are untouched.
  guitest::Controllo<CustButton>(p, "cmdInvertiSel")->Push();
  // Of 90 numbers, 4 were selected and 2 disabled, so inverting selects the other 90 - 4 - 2 = 84.
  EXPECT_EQ(Stato(*p, 1).size(), 84u);
  EXPECT_EQ(Stato(*p, -1), (std::set<qint64>{22, 50}));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 84");
  guitest::Controllo<CustButton>(p, "cmdInvertiSel")->Push();
  EXPECT_EQ(g->Numeri, prima);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 4");

  // Twins: the disabled one stays disabled; a second click changes nothing.
  modifiche = p->Stato().iModifiche;
  guitest::Controllo<CustButton>(p, "cmdSelGemelli")->Push();
  EXPECT_GT(p->Stato().iModifiche, modifiche);
  // Of the eight twins from 11 to 88, 22 is disabled, so seven join the four numbers already
  // selected and make eleven.
  EXPECT_EQ(Stato(*p, 1), (std::set<qint64>{1, 2, 3, 11, 33, 40, 44, 55, 66, 77, 88}));
  EXPECT_EQ(Stato(*p, -1), (std::set<qint64>{22, 50}));
  const auto gemelli = g->Numeri;
  // The command adds to the selection and does not toggle it: a second push would otherwise
  // deselect the twins.
  guitest::Controllo<CustButton>(p, "cmdSelGemelli")->Push();
  EXPECT_EQ(g->Numeri, gemelli);

  // Select all leaves disabled numbers; disabling the selection and enabling
  // all leaves every number free.
  guitest::Controllo<CustButton>(p, "cmdSelTutti")->Push();
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 88");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumDis")->text(), "Numeri disabilitati: 2");
  // Disabling the 88 selected numbers, on top of 22 and 50, leaves the whole grid disabled.
  // Enabling then has to free both those just disabled and the two disabled from the start.
  guitest::Controllo<CustButton>(p, "cmdDisabSel")->Push();
  guitest::Controllo<CustButton>(p, "cmdAbilitaTutti")->Push();
  EXPECT_EQ(Stato(*p, 0).size(), 90u);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumDesel")->text(), "Numeri liberi: 90");

  // Random numbers add to the selection, never over a disabled number.
  g->SelezionaNumero(5);
  for (qint64 n = 1; n <= 45; ++n)
    if (n != 5) g->DisabilitaNumero(n);
  guitest::Controllo<CustButton>(p, "cmdNumeriCasuali")->Push();
  const std::set<qint64> scelti = Stato(*p, 1);
  EXPECT_TRUE(scelti.count(5));
  // The draw is random, so the test fixes limits and not a result: the 5 already selected plus at
  // most 30 others. With 44 numbers disabled, 45 are still free for the draw.
  EXPECT_LE(scelti.size(), 31u);
  for (qint64 n : scelti) EXPECT_TRUE(n == 5 || n > 45) << n;
  EXPECT_EQ(Stato(*p, -1).size(), 44u);

  // "Azzera" frees everything.
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  EXPECT_EQ(Stato(*p, 0).size(), 90u);
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->text(), "Numeri selezionati: 0");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumDis")->text(), "Numeri disabilitati: 0");
}

// Passing false puts the page in its running state and true brings it back. The way back cannot
// just enable everything: each dependent control has to follow its own box again, so three
// conditions are ticked beforehand to have both kinds.
TEST(BuilderPage, RunningFaceLeavesOnlyTheStopButton) {
  auto p = NuovaPagina();
  guitest::Controllo<contCheckBox>(p, "chkSomme")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkGrp_46_60")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkPariDispari")->SetValue(true);
  guitest::Controllo<contCheckBox>(p, "chkPariDisp33")->SetValue(false);

  p->AbilitaOggettiPerElaborazione(false);
  EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
  for (QWidget* w : std::initializer_list<QWidget*>{guitest::Controllo<Numbers90>(p, "oNumeri"), guitest::Controllo<CustButton>(p, "cmdAzzera"), guitest::Controllo<CustButton>(p, "cmdElabora"), guitest::Controllo<QComboBox>(p, "cboRiduzione"),
                                                    guitest::Controllo<QComboBox>(p, "cboAlgoritmi"), guitest::Controllo<QLineEdit>(p, "txtRitardatari"), guitest::Controllo<CustButton>(p, "cmdNumeriCasuali"),
                                                    guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni"), guitest::Controllo<CustButton>(p, "cmdVisualRidotto")})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // During a run even the fields of ticked conditions must be off, so here the tick makes no
  // difference.
  for (contCheckBox* c : testsupport::CaselleCondizioni(p)) {
    EXPECT_FALSE(c->isEnabled());
    for (QWidget* d : testsupport::DipendentiDi(p, c)) EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
  }
  // Ticks and texts are kept.
  EXPECT_TRUE(guitest::Controllo<contCheckBox>(p, "chkSomme")->Value());
  EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtSommaMin")->text(), "100");

  // Done twice because a repeated call must change nothing, as happens if the page is enabled when
  // it already is.
  for (int volte = 0; volte < 2; ++volte) {
    p->AbilitaOggettiPerElaborazione(true);
    EXPECT_FALSE(guitest::Controllo<CustButton>(p, "cmdFerma")->isEnabled());
    EXPECT_TRUE(guitest::Controllo<CustButton>(p, "cmdElabora")->isEnabled());
    // The controls expected to be on are those of the three ticked boxes: two sum fields, two
    // range fields and seven split boxes. The 3/3 split is among them although unticked, since its
    // being enabled depends on the even/odd box and not on its own tick.
    const std::set<QWidget*> accesi = {guitest::Controllo<QLineEdit>(p, "txtSommaMin"),    guitest::Controllo<QLineEdit>(p, "txtSommaMax"),    guitest::Controllo<QLineEdit>(p, "txtGrp46_60_Min"), guitest::Controllo<QLineEdit>(p, "txtGrp46_60_Max"),
                                       guitest::Controllo<contCheckBox>(p, "chkPariDisp06"), guitest::Controllo<contCheckBox>(p, "chkPariDisp15"), guitest::Controllo<contCheckBox>(p, "chkPariDisp24"),   guitest::Controllo<contCheckBox>(p, "chkPariDisp33"),
                                       guitest::Controllo<contCheckBox>(p, "chkPariDisp42"), guitest::Controllo<contCheckBox>(p, "chkPariDisp51"), guitest::Controllo<contCheckBox>(p, "chkPariDisp60")};
    for (contCheckBox* c : testsupport::CaselleCondizioni(p))
      for (QWidget* d : testsupport::DipendentiDi(p, c))
        EXPECT_EQ(d->isEnabled(), accesi.count(d) == 1) << d->objectName().toStdString();
  }
}

// The page's look is a function of its height alone.
TEST(BuilderPage, ResizingFollowsTheHeightThresholds) {
  auto p = NuovaPagina();
  // At the design height, before any change of size, the pickers keep the form's places.
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboRitardatari")->y(), 513);
  // The line ends 11 pixels above the bottom, 719 - 11 = 708, the same rule the loop below checks
  // at the other heights.
  EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln1")->Y2(), 708);
  EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln1")->BorderColor(), QColor(0xFD, 0xC3, 0x00));
  struct Caso {
    int h;
    bool completo, azzera, contatori;
    int topGen, topGruppi;
  };
  // The heights come in pairs on either side of a threshold: 701 and 700 for the full texts and
  // the reset button, 641 and 640 for the counters, 616 and 615 for the position of the frames.
  // The last row goes back to 719 after the smallest size, so whatever was hidden or moved must
  // return.
  const Caso casi[] = {{701, true, true, true, 320, 555},   {700, false, false, true, 320, 555},
                       {641, false, false, true, 320, 555}, {640, false, false, false, 320, 555},
                       {616, false, false, false, 320, 555}, {615, false, false, false, 310, 540},
                       {605, false, false, false, 310, 540}, {719, true, true, true, 320, 555}};
  for (const Caso& c : casi) {
    p->resize(1260, c.h);
    QApplication::processEvents();
    SCOPED_TRACE(c.h);
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblRitardatari")->text(), c.completo ? "Numeri più ritardatari" : "Num. Ritardatari");
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblAlgoritmi")->text(), c.completo ? "Applica algoritmo" : "Applica Algoritmo");
    EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdFrequenti")->geometry(), c.completo ? QRect(5, 560, 126, 30) : QRect(131, 515, 70, 27));
    // After a resize the menu sits at 666 in the full layout, while a page just opened at the same
    // height of 719 has it at 669. Both values are intended, so the opening test and this one
    // cannot share a constant.
    EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboAlgoritmi")->geometry(), c.completo ? QRect(143, 666, 182, 20) : QRect(205, 576, 170, 20));
    EXPECT_EQ(guitest::Controllo<QLineEdit>(p, "txtEstrazioni")->geometry(), c.completo ? QRect(265, 613, 60, 28) : QRect(315, 546, 60, 28));
    // isHidden tells whether the control itself was hidden, whatever the state of its parents, so
    // the result does not depend on the page being visible on the screen.
    EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni")->isHidden(), !c.azzera);
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->isHidden(), !c.contatori);
    EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln3")->isHidden(), !c.contatori);
    EXPECT_EQ(guitest::Controllo<QWidget>(p, "rctCondGen")->y(), c.topGen);
    EXPECT_EQ(guitest::Controllo<QWidget>(p, "rctCondGruppi")->y(), c.topGruppi);
    // The box keeps its place 162 pixels below the top of its frame and moves with it: 320 + 162 =
    // 482 on a tall page, 310 + 162 = 472 on the lowest.
    EXPECT_EQ(SullaPagina(*p, guitest::Controllo<contCheckBox>(p, "chkFissa1")).y(), c.topGen + 162);
    EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln1")->Y2(), c.h - 11);
    EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln3")->Y1(), c.h - 26);
    EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblNumSel")->y(), c.h - 25);
    // The grid takes up the whole difference in height: 344 at 719, and 344 + 605 - 719 = 230 at
    // the smallest height tested.
    EXPECT_EQ(guitest::Controllo<QAbstractScrollArea>(p, "grdSistema")->height(), 344 + c.h - 719);
  }
  // A change of width alone leaves the number and condition areas in place;
  // the narrow run column puts its stop command under the run command.
  p->resize(1100, 719);
  QApplication::processEvents();
  EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln1")->X1(), 390);
  EXPECT_EQ(guitest::Controllo<LineaPagina>(p, "ln2")->X1(), 923);
  // The column starts at 935 and keeps 5 pixels free at the right edge, so a page 1100 wide leaves
  // 1100 - 935 - 5 = 160 for each button, too little to put the two side by side.
  EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdElabora")->geometry(), QRect(935, 25, 160, 30));
  EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdFerma")->geometry(), QRect(935, 61, 160, 30));
  EXPECT_EQ(guitest::Controllo<QComboBox>(p, "cboFrequenti")->geometry(), QRect(143, 562, 110, 20));
}

// A page counts as conditioned when at least one condition is really in force. Split ticks do not
// count by themselves, and a fixed number counts only with a number above 0.
TEST(BuilderPage, IsCondizionatoCountsTheConditionBoxes) {
  auto p = NuovaPagina();
  EXPECT_FALSE(p->IsCondizionato());
  guitest::Controllo<contCheckBox>(p, "chkPariDisp15")->SetValue(true);  // a split alone, with its condition off
  EXPECT_FALSE(p->IsCondizionato());
  struct Caso {
    contCheckBox* box;
    const char* testoFisso;
  };
  // Each row ticks one box, checks, and unticks it, so the answer has to come from that box alone.
  // The fixed-number row also writes 33, because a ticked box over "0" does not put its condition
  // in force.
  for (const Caso& c : {Caso{guitest::Controllo<contCheckBox>(p, "chkSomme"), nullptr}, Caso{guitest::Controllo<contCheckBox>(p, "chkGrp_61_90"), nullptr}, Caso{guitest::Controllo<contCheckBox>(p, "chkGemelli"), nullptr},
                        Caso{guitest::Controllo<contCheckBox>(p, "chkDistanzaMax"), nullptr}, Caso{guitest::Controllo<contCheckBox>(p, "chkFissa2"), "33"}, Caso{guitest::Controllo<contCheckBox>(p, "chkGrpNum3"), nullptr}}) {
    c.box->SetValue(true);
    if (c.testoFisso) guitest::Controllo<QLineEdit>(p, "txtFissa2")->setText(c.testoFisso);
    EXPECT_TRUE(p->IsCondizionato()) << c.box->objectName().toStdString();
    c.box->SetValue(false);
    EXPECT_FALSE(p->IsCondizionato()) << c.box->objectName().toStdString();
  }
}

// Hours have two digits and start again from 0 after 99. So 359999 seconds is 99:59:59, 360000 is
// 100 hours and shows 00, and 363723 is 101 hours, 2 minutes and 3 seconds, shown as 01:02:03.
TEST(BuilderPage, ElapsedTimeText) {
  struct Caso {
    qint64 secondi;
    const char* testo;
  };
  for (const Caso& c : {Caso{0, "00:00:00"}, Caso{59, "00:00:59"}, Caso{61, "00:01:01"}, Caso{3600, "01:00:00"},
                        Caso{359999, "99:59:59"}, Caso{360000, "00:00:00"}, Caso{363723, "01:02:03"}})
    EXPECT_EQ(contCreaSistema::HHMMSS(c.secondi), c.testo) << c.secondi;
}

// Each condition control writes its value into the page's conditions as it
// changes, so that a run, a save and the marks of the result grid read what
// the page shows, not what it showed at the last run.
TEST(BuilderPage, TheConditionsFollowEveryConditionControl) {
  auto p = NuovaPagina();
  // These helpers find the control by name at each call and change it as code would, so the stored
  // conditions have to be updated by the control's own change signals.
  auto box = [&p](const char* nome, bool valore) { guitest::Controllo<contCheckBox>(p, nome)->SetValue(valore); };
  auto testo = [&p](const char* nome, const char* t) { guitest::Controllo<QLineEdit>(p, nome)->setText(t); };
  auto cursore = [&p](const char* nome, int v) { guitest::Controllo<QSlider>(p, nome)->setValue(v); };
  using C = engine::Condizioni;
  struct Caso {
    const char* cosa;
    std::function<void()> fai;
    std::function<bool(const C&)> atteso;
  };
  // The rows share one page and build on each other, so their order matters. The unticked-box row
  // expects the lower sum of 0 left by "-5" and the range maximum of 3 set earlier, and the reset
  // row expects the 1/5 split still ticked from the even/odd row. Moving or removing a row can
  // break a later one.
  const Caso casi[] = {
      {"sum box", [&] { box("chkSomme", true); }, [](const C& c) { return c.bUsaSomme; }},
      {"sum bounds", [&] { testo("txtSommaMin", "150"), testo("txtSommaMax", "320"); },
       [](const C& c) { return c.iSommaMin == 150 && c.iSommaMax == 320; }},
      {"a sum beyond its bound", [&] { testo("txtSommaMin", "-5"); }, [](const C& c) { return c.iSommaMin == 0; }},
      {"even/odd box and splits",
       [&] { box("chkPariDispari", true), box("chkPariDisp15", true), box("chkPariDisp33", false); },
       [](const C& c) { return c.bUsaPariDispari && c.bUsaPariDisp15 && !c.bUsaPariDisp33 && c.bUsaPariDisp24; }},
      {"least distance", [&] { box("chkDistanzaMin", true), cursore("sldDistanzaMin", 7); },
       [](const C& c) { return c.bUsaDistMin && c.iDistanzaMin == 7; }},
      {"greatest distance", [&] { box("chkDistanzaMax", true), cursore("sldDistanzaMax", 50); },
       [](const C& c) { return c.bUsaDistMax && c.iDistanzaMax == 50; }},
      {"a number range",
       [&] { box("chkGrp_31_45", true), testo("txtGrp31_45_Min", "1"), testo("txtGrp31_45_Max", "3"); },
       [](const C& c) { return c.bGrp31_45 && c.iGrp31_45_Min == 1 && c.iGrp31_45_Max == 3; }},
      {"a range bound clamped", [&] { testo("txtGrp46_90_Max", "9"); }, [](const C& c) { return c.iGrp46_90_Max == 6; }},
      {"twins", [&] { box("chkGemelli", true), testo("txtGemelliMax", "4"); },
       [](const C& c) { return c.bGemelli && c.iGemelliMax == 4; }},
      {"a fixed number", [&] { box("chkFissa1", true), testo("txtFissa1", "12"); },
       [](const C& c) { return c.bUsaFissa1 && c.iFissaNum1 == 12; }},
      {"a fixed number over 0", [&] { box("chkFissa2", true); }, [](const C& c) { return !c.bUsaFissa2; }},
      {"a user group", [&] { box("chkGrpNum3", true), p->ImpostaGruppo(3, {4, 8, 15}, 1, 2); },
       [](const C& c) { return c.bGrpNum3 && c.GrpNums3 == QList<qint64>{4, 8, 15} && c.GrpNum3Max == 2; }},
      {"a box unticked", [&] { box("chkSomme", false), box("chkGrp_31_45", false); },
       [](const C& c) { return !c.bUsaSomme && !c.bGrp31_45 && c.iSommaMin == 0 && c.iGrp31_45_Max == 3; }},
      {"the reset", [&] { guitest::Controllo<CustButton>(p, "cmdAzzeraCondizioni")->Push(); },
       [](const C& c) {
         // The reset must leave no condition in force and put the bounds back to 2, while the 1/5
         // split stays ticked because the reset does not touch the splits.
         return !c.IsCondizionato() && c.GrpNums3.isEmpty() && c.iFissaNum1 == 0 && c.iGemelliMax == 2 &&
                c.iGrp31_45_Max == 2 && c.bUsaPariDisp15;
       }},
  };
  for (const Caso& c : casi) {
    // No events are processed between the change and the check, so the conditions must already be
    // up to date when the control's setter returns.
    c.fai();
    EXPECT_TRUE(c.atteso(p->Stato().oCondizioni)) << c.cosa;
  }
}
