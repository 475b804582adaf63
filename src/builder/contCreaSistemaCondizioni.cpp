// The builder page's condition area: its controls, their handlers and bounds,
// the reset, and the hand-over of every setting to the engine.
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "CustButton.h"
#include "LineaPagina.h"
#include "Numbers90.h"
#include "contCheckBox.h"
#include "contCreaSistema.h"
#include "contCreaSistemaStile.h"
#include "mFunz.h"
#include "wGruppiNumeri.h"

using creastile::Rgb;
using creastile::ScriviTesto;

// One number range: its controls, its values in the conditions, its reset
// text and its place on the page.
struct contCreaSistema::Intervallo {
  // These are pointers to members, not to controls, so one table serves any page object:
  // this->*r.chk picks that page's own box. The field they point at is still null until
  // CreaAreaCondizioni assigns it.
  contCheckBox* contCreaSistema::*chk;
  QLineEdit* contCreaSistema::*txtMin;
  QLineEdit* contCreaSistema::*txtMax;
  // The engine side of the row, resolved against whichever conditions object is at hand:
  // stato_.oCondizioni in the handlers, a local copy in CondizioniDaiControlli, the loaded set in
  // ImpostaCondizioni.
  bool engine::Condizioni::*cOn;
  qint64 engine::Condizioni::*cMin;
  qint64 engine::Condizioni::*cMax;
  // Goes into the object names: "01_15" gives chkGrp_01_15, txtGrp01_15_Min and txtGrp01_15_Max.
  const char* nome;  // "01_15"
  const char* caption;
  // Used both when the field is built and by AzzeraCondizioni, so the starting text and the reset
  // text can't drift apart.
  const char* testoMax;  // reset text of the Max field
  // Page coordinates, from which CreaAreaCondizioni takes off the frame's corner. The Max field
  // has no entry of its own because it is placed 44 pixels right of minLeft.
  int chkLeft, chkTop, minLeft, campiTop;
};

// The bounds are pasted into member names and turned into strings, not evaluated, so they must be
// spelled as in the members: 01, 15 yields chkGrp_01_15 and the caption "01-15", while 1, 15 would
// name a member chkGrp_1_15. The leading zero therefore has no octal meaning here.
#define QNT_INTERVALLO(a, b, mx, cl, ct, ml, ft)                                                              \
  Intervallo {                                                                                                \
    &contCreaSistema::chkGrp_##a##_##b, &contCreaSistema::txtGrp##a##_##b##_Min,                             \
        &contCreaSistema::txtGrp##a##_##b##_Max, &engine::Condizioni::bGrp##a##_##b,                          \
        &engine::Condizioni::iGrp##a##_##b##_Min,                                                             \
        &engine::Condizioni::iGrp##a##_##b##_Max, #a "_" #b, #a "-" #b, mx, cl, ct, ml, ft                   \
  }

const std::array<contCreaSistema::Intervallo, 11>& contCreaSistema::Intervalli() {
  // Built once, on the first call, and shared by reference afterwards. The row count 11 is
  // repeated in the return types here and in CampiIntervalli, so a new range means changing them
  // together.
  static const std::array<Intervallo, 11> tabella = {
      QNT_INTERVALLO(01, 15, "2", 403, 354, 470, 348), QNT_INTERVALLO(16, 30, "2", 403, 386, 470, 380),
      QNT_INTERVALLO(31, 45, "2", 403, 418, 470, 412), QNT_INTERVALLO(46, 60, "2", 403, 450, 470, 444),
      QNT_INTERVALLO(61, 75, "2", 403, 482, 470, 476), QNT_INTERVALLO(76, 90, "2", 403, 514, 470, 508),
      QNT_INTERVALLO(01, 30, "3", 566, 354, 633, 348), QNT_INTERVALLO(31, 60, "3", 566, 386, 633, 380),
      QNT_INTERVALLO(61, 90, "3", 566, 418, 633, 412), QNT_INTERVALLO(01, 45, "4", 566, 482, 633, 476),
      QNT_INTERVALLO(46, 90, "4", 566, 514, 633, 508),
  };
  return tabella;
}
#undef QNT_INTERVALLO

// One even/odd split box.
struct contCreaSistema::Ripartizione {
  // A split box has no fields of its own, so a row needs just the box, the flag it drives and its
  // looks.
  contCheckBox* contCreaSistema::*chk;
  bool engine::Condizioni::*cUsa;
  const char* nome;
  const char* caption;
  int left, top;
  // The tick the box is built with. Rows 2/4, 3/3 and 4/2 start ticked, the others clear.
  bool spuntata;
};

const std::array<contCreaSistema::Ripartizione, 7>& contCreaSistema::Ripartizioni() {
  // The row order fixes the order in which boxes are created, connected and loaded. Handlers find
  // their row by comparing box pointers, so they don't depend on it.
  static const std::array<Ripartizione, 7> tabella = {{
      {&contCreaSistema::chkPariDisp06, &engine::Condizioni::bUsaPariDisp06, "chkPariDisp06", "0 Pari / 6 Dispari", 420, 94, false},
      {&contCreaSistema::chkPariDisp15, &engine::Condizioni::bUsaPariDisp15, "chkPariDisp15", "1 Pari / 5 Dispari", 570, 94, false},
      {&contCreaSistema::chkPariDisp24, &engine::Condizioni::bUsaPariDisp24, "chkPariDisp24", "2 Pari / 4 Dispari", 420, 122, true},
      {&contCreaSistema::chkPariDisp33, &engine::Condizioni::bUsaPariDisp33, "chkPariDisp33", "3 Pari / 3 Dispari", 570, 122, true},
      {&contCreaSistema::chkPariDisp42, &engine::Condizioni::bUsaPariDisp42, "chkPariDisp42", "4 Pari / 2 Dispari", 720, 122, true},
      {&contCreaSistema::chkPariDisp51, &engine::Condizioni::bUsaPariDisp51, "chkPariDisp51", "5 Pari / 1 Dispari", 420, 150, false},
      {&contCreaSistema::chkPariDisp60, &engine::Condizioni::bUsaPariDisp60, "chkPariDisp60", "6 Pari / 0 Dispari", 570, 150, false},
  }};
  return tabella;
}

namespace {

// Shared by the caption at creation and the one rebuilt when the slider moves. The distance is
// appended as plain text, hence the space at the end.
const QString kPrefissoDistMin = QStringLiteral("Estrai solo le sestine con una Distanza Minima tra i numeri di: ");
const QString kPrefissoDistMax = QStringLiteral("Estrai solo le sestine con una Distanza Massima tra i numeri di: ");

}  // namespace

// ---- Form -------------------------------------------------------------------------

void contCreaSistema::CreaAreaCondizioni() {
  using namespace creastile;
  const Qt::Alignment centro = Qt::AlignCenter;
  lbl[5] = Etichetta(this, "lbl5", QStringLiteral("Imposta le condizioni da applicare"), {403, 0, 299, 24}, 14, true);

  chkSomme = Casella(this, "chkSomme", QStringLiteral("La Somma dei numeri deve essere compresa tra"),
                     {403, 30, 354, 20});
  txtSommaMin = Campo(this, "txtSommaMin", QStringLiteral("100"), {760, 26, 60, 28}, 3);
  lbl[4] = Etichetta(this, "lbl4", QStringLiteral("e"), {820, 25, 25, 28}, 14, false, centro);
  txtSommaMax = Campo(this, "txtSommaMax", QStringLiteral("400"), {850, 26, 60, 28}, 3);

  chkPariDispari = Casella(this, "chkPariDispari",
                           QStringLiteral("Estrai solo le sestine con queste combinazioni Pari/Dispari"),
                           {403, 67, 500, 20});
  for (const Ripartizione& r : Ripartizioni())
    this->*r.chk = Casella(this, r.nome, QString::fromUtf8(r.caption), {r.left, r.top, 139, 20}, r.spuntata);

  // The "4" has to match the slider's starting value below. The caption is otherwise written only
  // by the slider's handler, which doesn't run for a value set before the signals are connected.
  chkDistanzaMin = Casella(this, "chkDistanzaMin", kPrefissoDistMin + "4", {403, 190, 500, 20});
  // Both distance sliders differ only in name, range, start and place. The range is set before the
  // value because QSlider clamps a value to the range in force at that moment.
  auto cursore = [this](const char* nome, int min, int max, int valore, QRect r) {
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QString::fromLatin1(nome));
    s->setRange(min, max);
    s->setValue(valore);
    s->setSingleStep(1);
    s->setPageStep(20);
    s->setTracking(true);
    s->setTickPosition(QSlider::NoTicks);
    s->setGeometry(r);
    return s;
  };
  // At the top of this range the example line still fits the numbers 1 to 90: with 16 its last
  // number is 1 + 5 * 16 = 81.
  sldDistanzaMin = cursore("sldDistanzaMin", 1, 16, 4, {425, 212, 468, 24});
  lblDistanzaEsemp = Etichetta(this, "lblDistanzaEsemp", QString(), {430, 231, 250, 28}, 12);
  chkDistanzaMax = Casella(this, "chkDistanzaMax", kPrefissoDistMax + "30", {403, 265, 500, 20});
  sldDistanzaMax = cursore("sldDistanzaMax", 16, 84, 30, {425, 287, 468, 24});
  // Needs both the slider, which it reads, and the label, which was created with an empty text and
  // gets its first example here.
  CambiaEsempioDistanzaMin();

  // General frame: its controls are its children, placed at their page
  // coordinates less the frame's corner, so that they move with it.
  rctCondGen = new QWidget(this);
  rctCondGen->setObjectName(QStringLiteral("rctCondGen"));
  rctCondGen->setGeometry(403, 320, 500, 220);
  // Must equal the corner given to setGeometry above. The label at page position (470, 320), for
  // instance, becomes (67, 0) inside the frame; changing just one of the two would shift the whole
  // contents.
  const QPoint og(403, 320);
  auto inGen = [&og](int left, int top, int w, int h) { return QRect(QPoint(left, top) - og, QSize(w, h)); };
  lbl[6] = Etichetta(rctCondGen, "lbl6", QStringLiteral("Min. -- Max."), inGen(470, 320, 84, 28), 14, false, centro);
  lbl[7] = Etichetta(rctCondGen, "lbl7", QStringLiteral("Min. -- Max."), inGen(633, 320, 84, 28), 14, false, centro);
  lbl[8] = Etichetta(rctCondGen, "lbl8", QStringLiteral("Min. -- Max."), inGen(633, 448, 84, 28), 14, false, centro);
  for (const Intervallo& r : Intervalli()) {
    const QString n = QString::fromLatin1(r.nome);
    // The pointer from qPrintable lives only until the end of this full expression, so the name
    // can be used during the call but its address must not be kept.
    this->*r.chk = Casella(rctCondGen, qPrintable("chkGrp_" + n), QString::fromLatin1(r.caption),
                           inGen(r.chkLeft, r.chkTop, 65, 20));
    this->*r.txtMin = Campo(rctCondGen, qPrintable("txtGrp" + n + "_Min"), QStringLiteral("1"),
                            inGen(r.minLeft, r.campiTop, 40, 28), 2);
    // The 44 is the Min field's width of 40 plus a gap of 4: with minLeft 470 the Max field starts
    // at page position 514.
    this->*r.txtMax = Campo(rctCondGen, qPrintable("txtGrp" + n + "_Max"), QString::fromLatin1(r.testoMax),
                            inGen(r.minLeft + 44, r.campiTop, 40, 28), 2);
  }
  chkGemelli = Casella(rctCondGen, "chkGemelli", QStringLiteral("Gemelli"), inGen(729, 354, 75, 20));
  txtGemelliMin = Campo(rctCondGen, "txtGemelliMin", QStringLiteral("1"), inGen(806, 348, 40, 28), 2);
  txtGemelliMax = Campo(rctCondGen, "txtGemelliMax", QStringLiteral("2"), inGen(850, 348, 40, 28), 2);
  chkFissa1 = Casella(rctCondGen, "chkFissa1", QStringLiteral("Fissa 1"), inGen(729, 482, 75, 20));
  // A "0" means that no fixed number is chosen; txtFissa_LostFocus puts the field back to it and
  // unticks the box.
  txtFissa1 = Campo(rctCondGen, "txtFissa1", QStringLiteral("0"), inGen(806, 476, 84, 28), 2);
  chkFissa2 = Casella(rctCondGen, "chkFissa2", QStringLiteral("Fissa 2"), inGen(729, 514, 75, 20));
  txtFissa2 = Campo(rctCondGen, "txtFissa2", QStringLiteral("0"), inGen(806, 507, 84, 28), 2);

  // Groups frame.
  rctCondGruppi = new QWidget(this);
  rctCondGruppi->setObjectName(QStringLiteral("rctCondGruppi"));
  rctCondGruppi->setGeometry(403, 555, 500, 60);
  // Same scheme as the general frame: this corner has to stay equal to the one in setGeometry, so
  // that page positions turn into frame positions.
  const QPoint og2(403, 555);
  auto inGrp = [&og2](int left, int top, int w, int h) { return QRect(QPoint(left, top) - og2, QSize(w, h)); };
  chkGrpNum1 = Casella(rctCondGruppi, "chkGrpNum1", QStringLiteral("1° Gruppo di numeri"), inGrp(403, 555, 160, 20),
                       false, Rgb(0x0080FF));
  chkGrpNum2 = Casella(rctCondGruppi, "chkGrpNum2", QStringLiteral("2° Gruppo di numeri"), inGrp(566, 555, 160, 20),
                       false, Rgb(0xFF8040));
  chkGrpNum3 = Casella(rctCondGruppi, "chkGrpNum3", QStringLiteral("3° Gruppo di numeri"), inGrp(729, 555, 160, 20),
                       false, Rgb(0x00FF80));
  cmdGrpNum1 = Pulsante(rctCondGruppi, "cmdGrpNum1", QStringLiteral("Seleziona 1° gruppo"), inGrp(403, 580, 160, 30));
  cmdGrpNum2 = Pulsante(rctCondGruppi, "cmdGrpNum2", QStringLiteral("Seleziona 2° gruppo"), inGrp(566, 580, 160, 30));
  cmdGrpNum3 = Pulsante(rctCondGruppi, "cmdGrpNum3", QStringLiteral("Seleziona 3° gruppo"), inGrp(729, 580, 160, 30));

  // Parented to the page rather than to a frame, so its coordinates are used as they stand.
  cmdAzzeraCondizioni =
      Pulsante(this, "cmdAzzeraCondizioni", QStringLiteral("Azzera condizioni"), {403, 634, 160, 30});
  ln3 = new LineaPagina(this);
  ln3->setObjectName(QStringLiteral("ln3"));
  ln3->SetPunti(405, 690, 910, 690);
  ln3->SetBorderColor(Rgb(0xFDC300));

  // The state when first shown: every field, both sliders and the group
  // buttons disabled (the reset at opening disables the split boxes).
  for (const contCheckBox* c : CaselleCondizioni())
    for (QWidget* d : DipendentiDi(c))
      if (c != chkPariDispari) d->setEnabled(false);
}

// Gives the range controls to code that has no need of the table's other columns. Entry i belongs
// to row i of Intervalli(). The pointers are plain copies and pass on no ownership.
std::array<contCreaSistema::CampiIntervallo, 11> contCreaSistema::CampiIntervalli() const {
  std::array<CampiIntervallo, 11> campi{};
  for (size_t i = 0; i < campi.size(); ++i) {
    const Intervallo& r = Intervalli()[i];
    campi[i] = {this->*r.chk, this->*r.txtMin, this->*r.txtMax};
  }
  return campi;
}

void contCreaSistema::CollegaAreaCondizioni() {
  // The controls must exist before this method runs, and it must run only once per page:
  // connecting a second time would make a handler run twice for one signal.
  connect(chkSomme, &contCheckBox::Action, this, &contCreaSistema::chkSomme_Action);
  connect(chkPariDispari, &contCheckBox::Action, this, &contCreaSistema::chkPariDispari_Action);
  connect(chkDistanzaMin, &contCheckBox::Action, this, &contCreaSistema::chkDistanzaMin_Action);
  connect(chkDistanzaMax, &contCheckBox::Action, this, &contCreaSistema::chkDistanzaMax_Action);
  connect(chkGemelli, &contCheckBox::Action, this, &contCreaSistema::chkGemelli_Action);
  connect(chkFissa1, &contCheckBox::Action, this, &contCreaSistema::chkFissa1_Action);
  connect(chkFissa2, &contCheckBox::Action, this, &contCreaSistema::chkFissa2_Action);
  connect(chkGrpNum1, &contCheckBox::Action, this, &contCreaSistema::chkGrpNum1_Action);
  connect(chkGrpNum2, &contCheckBox::Action, this, &contCreaSistema::chkGrpNum2_Action);
  connect(chkGrpNum3, &contCheckBox::Action, this, &contCreaSistema::chkGrpNum3_Action);
  for (const Ripartizione& r : Ripartizioni()) {
    contCheckBox* box = this->*r.chk;
    // Seven boxes share one handler, so the lambda captures which box spoke. With this as the
    // context object, Qt drops the connection when the page is destroyed.
    connect(box, &contCheckBox::Action, this, [this, box] { chkPariDisp_Action(box); });
  }
  for (const Intervallo& r : Intervalli()) {
    contCheckBox* box = this->*r.chk;
    connect(box, &contCheckBox::Action, this, [this, box] { chkGrp_Action(box); });
    // textChanged, unlike textEdited, also fires when code calls setText with a new text.
    // ImpostaCondizioni relies on this to get loaded limits into stato_; with textEdited they
    // would appear on screen but not reach the conditions.
    for (QLineEdit* campo : {this->*r.txtMin, this->*r.txtMax})
      connect(campo, &QLineEdit::textChanged, this, [this, campo] { txtGrp_TextChange(campo); });
  }
  for (QLineEdit* campo : {txtSommaMin, txtSommaMax})
    connect(campo, &QLineEdit::textChanged, this, [this, campo] { txtSomma_TextChange(campo); });
  for (QLineEdit* campo : {txtGemelliMin, txtGemelliMax})
    connect(campo, &QLineEdit::textChanged, this, [this, campo] { txtGemelli_TextChange(campo); });
  for (QLineEdit* campo : {txtFissa1, txtFissa2}) {
    connect(campo, &QLineEdit::textChanged, this, [this, campo] { txtFissa_TextChange(campo); });
    // The signal above covers changes of text only. Other events of the field, such as losing
    // focus, reach the page through its event filter.
    campo->installEventFilter(this);
  }
  // valueChanged also fires for a setValue made by code, so loading and resetting update caption
  // and conditions through the same handler. Setting the value the slider already has fires
  // nothing.
  connect(sldDistanzaMin, &QSlider::valueChanged, this, &contCreaSistema::sldDistanzaMin_ValueChanged);
  connect(sldDistanzaMax, &QSlider::valueChanged, this, &contCreaSistema::sldDistanzaMax_ValueChanged);
  // QLabel has no signal for a plain press, so mouse events on the example text have to come
  // through the event filter.
  lblDistanzaEsemp->installEventFilter(this);
  connect(cmdGrpNum1, &CustButton::Action, this, &contCreaSistema::cmdGrpNum1_Action);
  connect(cmdGrpNum2, &CustButton::Action, this, &contCreaSistema::cmdGrpNum2_Action);
  connect(cmdGrpNum3, &CustButton::Action, this, &contCreaSistema::cmdGrpNum3_Action);
  connect(cmdAzzeraCondizioni, &CustButton::Action, this, &contCreaSistema::cmdAzzeraCondizioni_Action);
}

// ---- Box handlers -------------------------------------------------------------------
// Each handler writes its box's value into the conditions at once.

void contCreaSistema::chkSomme_Action() {
  // The condition is stored before CondizioneCambiata runs, so whatever that call refreshes finds
  // the new value. The other box handlers keep this order too.
  stato_.oCondizioni.bUsaSomme = chkSomme->Value();
  CondizioneCambiata(chkSomme);
}

void contCreaSistema::chkPariDispari_Action() {
  stato_.oCondizioni.bUsaPariDispari = chkPariDispari->Value();
  CondizioneCambiata(chkPariDispari);
}

void contCreaSistema::chkPariDisp_Action(contCheckBox* box) {
  // The row is found by comparing pointers: the "2 Pari / 4 Dispari" box writes bUsaPariDisp24 and
  // leaves the other six flags alone. No CondizioneCambiata here, since a split box has no fields
  // to enable or disable.
  for (const Ripartizione& r : Ripartizioni())
    if (this->*r.chk == box) stato_.oCondizioni.*r.cUsa = box->Value();
  SegnaModifica();
  AbilitaComandiRisultato();
}

void contCreaSistema::chkDistanzaMin_Action() {
  stato_.oCondizioni.bUsaDistMin = chkDistanzaMin->Value();
  CondizioneCambiata(chkDistanzaMin);
}

void contCreaSistema::chkDistanzaMax_Action() {
  stato_.oCondizioni.bUsaDistMax = chkDistanzaMax->Value();
  CondizioneCambiata(chkDistanzaMax);
}

void contCreaSistema::chkGrp_Action(contCheckBox* box) {
  // Writes the flag of the one row that owns the box; a box outside the table would change no
  // flag.
  for (const Intervallo& r : Intervalli())
    if (this->*r.chk == box) stato_.oCondizioni.*r.cOn = box->Value();
  CondizioneCambiata(box);
}

// The flag goes by reference, so CondizioneSegnata writes straight into stato_. The three group
// boxes below work the same way.
void contCreaSistema::chkGemelli_Action() { CondizioneSegnata(chkGemelli, stato_.oCondizioni.bGemelli); }

void contCreaSistema::chkFissa1_Action() {
  // The tick alone isn't enough for a fixed number: box and text are read together, so that flag
  // and number in the conditions come from the same moment.
  LeggiNumeroFisso(1);
  CondizioneCambiata(chkFissa1);
  RichiediRidisegnoRisultato();
}

void contCreaSistema::chkFissa2_Action() {
  LeggiNumeroFisso(2);
  CondizioneCambiata(chkFissa2);
  RichiediRidisegnoRisultato();
}

void contCreaSistema::chkGrpNum1_Action() { CondizioneSegnata(chkGrpNum1, stato_.oCondizioni.bGrpNum1); }

void contCreaSistema::chkGrpNum2_Action() { CondizioneSegnata(chkGrpNum2, stato_.oCondizioni.bGrpNum2); }

void contCreaSistema::chkGrpNum3_Action() { CondizioneSegnata(chkGrpNum3, stato_.oCondizioni.bGrpNum3); }

void contCreaSistema::CondizioneCambiata(contCheckBox* box) {
  // The common end of the box handlers. The caller must already have stored the box's value; this
  // part marks the change, makes the dependent controls follow the tick and then refreshes the
  // result commands.
  SegnaModifica();
  for (QWidget* d : DipendentiDi(box)) d->setEnabled(box->Value());
  AbilitaComandiRisultato();
}

void contCreaSistema::CondizioneSegnata(contCheckBox* box, bool& attiva) {
  // attiva is a field of stato_.oCondizioni, so this assignment is the store itself and has to
  // come before the call below.
  attiva = box->Value();
  CondizioneCambiata(box);
  RichiediRidisegnoRisultato();
}

void contCreaSistema::LeggiNumeroFisso(int quale) {
  // Called from both the box's and the field's handler, so a change to either one updates the
  // pair. A quale of 1 means the first fixed number; any other value is taken as the second.
  engine::Condizioni& c = stato_.oCondizioni;
  if (quale == 1)
    engine::LeggiNumeroFisso(chkFissa1->Value(), txtFissa1->text(), c.bUsaFissa1, c.iFissaNum1);
  else
    engine::LeggiNumeroFisso(chkFissa2->Value(), txtFissa2->text(), c.bUsaFissa2, c.iFissaNum2);
}

// ---- Field handlers --------------------------------------------------------------------
// Each handler keeps its field within bounds, then writes its value into the
// conditions.

void contCreaSistema::txtSomma_TextChange(QLineEdit* campo) {
  SegnaModifica();
  // Bounding comes first because the next statement reads the field again: the value stored is
  // that of the text left after the limits were applied.
  creastile::LimitaCampo(campo, 0, 999);
  (campo == txtSommaMin ? stato_.oCondizioni.iSommaMin : stato_.oCondizioni.iSommaMax) = mFunz::Val(campo->text());
  AbilitaComandiRisultato();
}

void contCreaSistema::txtGrp_TextChange(QLineEdit* campo) {
  SegnaModifica();
  // The upper limit is 6 because a combination has six numbers, so no range can hold more of them.
  creastile::LimitaCampo(campo, 0, 6);
  for (const Intervallo& r : Intervalli()) {
    // A field is the Min or the Max of a single row, so at most one of these two assignments takes
    // place during the whole loop.
    if (this->*r.txtMin == campo) stato_.oCondizioni.*r.cMin = mFunz::Val(campo->text());
    if (this->*r.txtMax == campo) stato_.oCondizioni.*r.cMax = mFunz::Val(campo->text());
  }
  AbilitaComandiRisultato();
}

void contCreaSistema::txtGemelli_TextChange(QLineEdit* campo) {
  SegnaModifica();
  // As in the other field handlers, the limits are applied before the text is read into the
  // conditions.
  creastile::LimitaCampo(campo, 0, 8);
  (campo == txtGemelliMin ? stato_.oCondizioni.iGemelliMin : stato_.oCondizioni.iGemelliMax) =
      mFunz::Val(campo->text());
  AbilitaComandiRisultato();
}

void contCreaSistema::txtFissa_TextChange(QLineEdit* campo) {
  SegnaModifica();
  // The order matters: lower bound, then upper bound, then reading. Typing 95 passes this check,
  // is cut to "90" on the next line, and 90 is what LeggiNumeroFisso gets. Reading earlier would
  // store the number before it was corrected.
  txtFissa_LostFocus(campo);  // 0 or less: "0" and the box unticked
  if (mFunz::ValDecimale(campo->text()) > 90) ScriviTesto(campo, QStringLiteral("90"));
  LeggiNumeroFisso(campo == txtFissa1 ? 1 : 2);
  RichiediRidisegnoRisultato();
  AbilitaComandiRisultato();
}

void contCreaSistema::txtFissa_LostFocus(QLineEdit* campo) {
  // A positive number is left alone, even above 90; that limit belongs to txtFissa_TextChange.
  if (mFunz::ValDecimale(campo->text()) > 0) return;
  // Text and tick are corrected together, so a fixed-number box doesn't stay on with no number to
  // fix.
  ScriviTesto(campo, QStringLiteral("0"));
  (campo == txtFissa1 ? chkFissa1 : chkFissa2)->SetValue(false);
}

void contCreaSistema::ControllaNumeriFissi() {
  // Applies the focus-loss check to both fields at once, for use when no focus change would
  // trigger it. Fields holding a positive number are left untouched.
  for (QLineEdit* campo : {txtFissa1, txtFissa2}) txtFissa_LostFocus(campo);
}

// ---- Distances ------------------------------------------------------------------------

void contCreaSistema::sldDistanzaMin_ValueChanged() {
  SegnaModifica();
  // Slider, condition, caption and example all show the same distance; this handler is what keeps
  // them in step, whether the user or code moved the slider.
  stato_.oCondizioni.iDistanzaMin = sldDistanzaMin->value();
  chkDistanzaMin->SetCaption(kPrefissoDistMin + QString::number(sldDistanzaMin->value()));
  CambiaEsempioDistanzaMin();
  AbilitaComandiRisultato();
}

void contCreaSistema::sldDistanzaMax_ValueChanged() {
  SegnaModifica();
  stato_.oCondizioni.iDistanzaMax = sldDistanzaMax->value();
  // The maximum distance has no example line, so only the condition and the caption follow the
  // slider.
  chkDistanzaMax->SetCaption(kPrefissoDistMax + QString::number(sldDistanzaMax->value()));
  AbilitaComandiRisultato();
}

void contCreaSistema::CambiaEsempioDistanzaMin() {
  const qint64 d = sldDistanzaMin->value();
  QStringList numeri;
  // Starts at 1 and adds the distance five times, giving the closest series that keeps it: for 4
  // the label reads 1 - 5 - 9 - 13 - 17 - 21.
  for (qint64 k = 0; k < 6; ++k) numeri << QString::number(1 + k * d);
  lblDistanzaEsemp->setText(QStringLiteral("Esempio ( ") + numeri.join(QStringLiteral(" - ")) + QStringLiteral(" )"));
}

bool contCreaSistema::lblDistanzaEsemp_MouseDown() {
  // During a run or a save the conditions stay as they are.
  if (!bInCorso_ && !bSalvataggio_) chkDistanzaMin->SetValue(!chkDistanzaMin->Value());
  return false;
}

// ---- Reset --------------------------------------------------------------------------------

void contCreaSistema::cmdAzzeraCondizioni_Action() {
  // The command counts as a change by the user, so it is marked here, outside the reset itself,
  // which is also used when the page opens.
  SegnaModifica();
  AzzeraCondizioni();
}

void contCreaSistema::AzzeraCondizioni() {
  // The boxes are cleared before their fields get the reset texts.
  for (contCheckBox* c : CaselleCondizioni()) c->SetValue(false);
  // The groups' numbers and bounds have no fields on the page; they live only in stato_, so
  // clearing the boxes wouldn't empty them.
  stato_.oCondizioni.AzzeraGruppi();
  for (const Intervallo& r : Intervalli()) {
    ScriviTesto(this->*r.txtMin, QStringLiteral("1"));
    // Comes from the table, so the 01-15 range goes back to 2, 01-30 to 3 and 01-45 to 4, as when
    // the page was built.
    ScriviTesto(this->*r.txtMax, QString::fromLatin1(r.testoMax));
  }
  ScriviTesto(txtGemelliMin, QStringLiteral("1"));
  ScriviTesto(txtGemelliMax, QStringLiteral("2"));
  ScriviTesto(txtFissa1, QStringLiteral("0"));
  ScriviTesto(txtFissa2, QStringLiteral("0"));
  // The sliders follow once the page belongs to the main window.
  if (ParentWindow) {
    // The same values the sliders are created with, and the ones in the first captions. If a
    // slider really moves, its handler brings caption, example and condition along.
    sldDistanzaMin->setValue(4);
    sldDistanzaMax->setValue(30);
  }
  RichiediRidisegnoRisultato();
  AbilitaComandiRisultato();
}

// ---- Conditions for the engine -------------------------------------------------------------

engine::Condizioni contCreaSistema::CondizioniDaiControlli() const {
  // The user groups' numbers and bounds come as the page keeps them; every
  // other value from its control.
  engine::Condizioni c = stato_.oCondizioni;
  // Works on a copy in a const method, so the page's own conditions stay as they are. The box
  // decides whether a group is on; its numbers and bounds are those already in the copy.
  c.bGrpNum1 = chkGrpNum1->Value();
  c.bGrpNum2 = chkGrpNum2->Value();
  c.bGrpNum3 = chkGrpNum3->Value();
  // The same engine function as in the handlers, so a fixed number is read by one rule in both
  // places.
  engine::LeggiNumeroFisso(chkFissa1->Value(), txtFissa1->text(), c.bUsaFissa1, c.iFissaNum1);
  engine::LeggiNumeroFisso(chkFissa2->Value(), txtFissa2->text(), c.bUsaFissa2, c.iFissaNum2);
  c.bUsaSomme = chkSomme->Value();
  // Read without applying limits again; the bounds are those the field handlers enforced while the
  // text was changing.
  c.iSommaMin = mFunz::Val(txtSommaMin->text());
  c.iSommaMax = mFunz::Val(txtSommaMax->text());
  c.bUsaPariDispari = chkPariDispari->Value();
  // Read even when the main even/odd box is off; bUsaPariDispari carries that choice separately.
  // The parentheses are needed because -> binds tighter than ->*.
  for (const Ripartizione& r : Ripartizioni()) c.*r.cUsa = (this->*r.chk)->Value();
  c.bUsaDistMin = chkDistanzaMin->Value();
  c.bUsaDistMax = chkDistanzaMax->Value();
  c.iDistanzaMin = sldDistanzaMin->value();
  c.iDistanzaMax = sldDistanzaMax->value();
  for (const Intervallo& r : Intervalli()) {
    // The member access r.cOn binds first, so this reads as c.*(r.cOn): the row names the field,
    // and c supplies the object.
    c.*r.cOn = (this->*r.chk)->Value();
    c.*r.cMin = mFunz::Val((this->*r.txtMin)->text());
    c.*r.cMax = mFunz::Val((this->*r.txtMax)->text());
  }
  c.bGemelli = chkGemelli->Value();
  c.iGemelliMin = mFunz::Val(txtGemelliMin->text());
  c.iGemelliMax = mFunz::Val(txtGemelliMax->text());
  return c;
}

void contCreaSistema::ImpostaCondizioni(const engine::Condizioni& c) {
  // In the order of the columns of a saved system; a box first, then its values.
  auto campi = [](contCheckBox* box, bool on, std::initializer_list<std::pair<QLineEdit*, qint64>> valori) {
    // Ticking first lets the box's handler enable the fields before their values arrive. When the
    // condition is off, the fields keep the text they have. Writing to the controls is enough, as
    // their handlers carry the values into stato_.
    box->SetValue(on);
    if (on)
      for (const auto& [campo, valore] : valori) campo->setText(QString::number(valore));
  };
  campi(chkSomme, c.bUsaSomme, {{txtSommaMin, c.iSommaMin}, {txtSommaMax, c.iSommaMax}});
  // The split boxes are loaded only if the main box is on; otherwise they keep their present
  // ticks.
  chkPariDispari->SetValue(c.bUsaPariDispari);
  if (c.bUsaPariDispari)
    for (const Ripartizione& r : Ripartizioni()) (this->*r.chk)->SetValue(c.*r.cUsa);
  chkDistanzaMin->SetValue(c.bUsaDistMin);
  // QSlider takes an int and clamps it to its own range, so a stored minimum of 20 would show, and
  // be stored, as 16.
  if (c.bUsaDistMin) sldDistanzaMin->setValue(static_cast<int>(c.iDistanzaMin));
  chkDistanzaMax->SetValue(c.bUsaDistMax);
  // Clamped likewise, here to 16 through 84.
  if (c.bUsaDistMax) sldDistanzaMax->setValue(static_cast<int>(c.iDistanzaMax));
  for (const Intervallo& r : Intervalli())
    campi(this->*r.chk, c.*r.cOn, {{this->*r.txtMin, c.*r.cMin}, {this->*r.txtMax, c.*r.cMax}});
  campi(chkGemelli, c.bGemelli, {{txtGemelliMin, c.iGemelliMin}, {txtGemelliMax, c.iGemelliMax}});
  campi(chkFissa1, c.bUsaFissa1, {{txtFissa1, c.iFissaNum1}});
  campi(chkFissa2, c.bUsaFissa2, {{txtFissa2, c.iFissaNum2}});
  // A group that is off has its defaults there.
  engine::Condizioni gruppi = c.Essenziali();
  // Groups are numbered from 0 in this loop and in Gruppo(), but from 1 in ApriGruppo and
  // ImpostaGruppo.
  contCheckBox* const caselle[3] = {chkGrpNum1, chkGrpNum2, chkGrpNum3};
  for (int g = 0; g < 3; ++g) {
    const engine::Condizioni::RifGruppo da = gruppi.Gruppo(g);
    caselle[g]->SetValue(da.on);
    // RifGruppo refers to fields of the conditions rather than holding copies. That is why a const
    // one can be assigned through, and why the lines below change stato_ itself.
    const engine::Condizioni::RifGruppo a = stato_.oCondizioni.Gruppo(g);
    a.on = da.on;
    a.min = da.min;
    a.max = da.max;
    // Numbers and bounds are written directly, since no control on the page could pass them on
    // through a handler.
    a.nums = da.nums;
  }
}

// Answers from stato_, not from the controls, so it relies on the handlers having stored every
// change.
bool contCreaSistema::IsCondizionato() const { return stato_.oCondizioni.IsCondizionato(); }

// ---- User groups ---------------------------------------------------------------------------

void contCreaSistema::ApriGruppo(int gruppo) {
  SegnaModifica();
  // gruppo runs from 1 to 3 while Gruppo() counts from 0. There is no range check here, so the
  // caller must pass a valid number.
  const engine::Condizioni::RifGruppo gr = stato_.oCondizioni.Gruppo(gruppo - 1);

  QWidget* finestra = window();
  wGruppiNumeri picker(finestra);
  picker.wParent = ParentWindow;
  picker.lblTitolo->setText(QStringLiteral("Seleziona i numeri per il %1° Gruppo").arg(gruppo));
  // Cleared before showing, so that finding it true afterwards can only mean the picker set it.
  picker.bDaSalvare = false;
  // Filled with the numbers from 1 to 90 whose entry in oNumeri isn't 1. Numeri is indexed by the
  // number itself, so it needs at least 91 entries; entry 0 isn't read here.
  picker.DisNums.clear();
  for (qint64 n = 1; n <= 90; ++n)
    if (oNumeri->Numeri[static_cast<size_t>(n)] != 1) picker.DisNums.append(n);
  // The picker starts from the stored group but works on its own values, so closing it without
  // saving leaves the group's numbers and bounds unchanged.
  picker.PresenzaMinima = gr.min;
  picker.PresenzaMassima = gr.max;
  picker.Nums = gr.nums;
  // The result is read on the next line, so this call must not return until the picker has been
  // closed.
  picker.ShowModalWithin(finestra);
  if (picker.bDaSalvare) {
    ImpostaGruppo(gruppo, picker.Nums, picker.PresenzaMinima, picker.PresenzaMassima);
    // ImpostaGruppo has already refreshed the result commands, so the call below is only for a
    // picker closed without saving.
    return;
  }
  AbilitaComandiRisultato();
}

void contCreaSistema::ImpostaGruppo(int gruppo, const QList<qint64>& numeri, qint64 minimo, qint64 massimo) {
  // A number outside 1 to 3 is ignored before Gruppo() is asked for it, leaving the conditions and
  // the change mark untouched.
  if (gruppo < 1 || gruppo > 3) return;
  const engine::Condizioni::RifGruppo gr = stato_.oCondizioni.Gruppo(gruppo - 1);
  // Replaces the group's whole list instead of adding to it. Whether the group is on isn't
  // touched: that stays with its box.
  gr.nums = numeri;
  gr.min = minimo;
  gr.max = massimo;
  // Marking, redrawing and refreshing come after the three assignments, so they work from the
  // complete new group.
  SegnaModifica();
  RichiediRidisegnoRisultato();
  AbilitaComandiRisultato();
}
