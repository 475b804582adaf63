// The builder page: its form, the number grid and its counters, the opening,
// the resizing and the enabling of the controls around a run.
#include "contCreaSistema.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSlider>
#include <QTableView>
#include <QTimer>

#include "CustButton.h"
#include "RidottoModel.h"
#include "LineaPagina.h"
#include "Numbers90.h"
#include "algorithms/mRegole.h"
#include "contCheckBox.h"
#include "contCreaSistemaStile.h"

using creastile::Rgb;
using A = AnchorLayout;

namespace {

// The fixed coordinates in the Crea methods are measured in this 1260 x 719 frame. The run column,
// for instance, starts at 935 and is 320 wide, so it ends at 1255 and leaves the 5 pixel margin
// that AdattaColonnaElaborazione subtracts.
constexpr int kLarghezzaProgetto = 1260;
constexpr int kAltezzaProgetto = 719;

// The pickers' commands: those of the rules up to "Disabilita".
QStringList ComandiSelettore() { return mRegole::Comandi().mid(0, mRegole::kDisabilita + 1); }

}  // namespace

// The design size goes into ancore_ before any control exists, because the Crea methods register
// their controls there as they build them.
contCreaSistema::contCreaSistema(QWidget* parent)
    : QWidget(parent), ancore_(QSize(kLarghezzaProgetto, kAltezzaProgetto)) {
  setObjectName(QStringLiteral("contCreaSistema"));
  setFocusPolicy(Qt::NoFocus);
  resize(kLarghezzaProgetto, kAltezzaProgetto);
  // resizeEvent compares against this size, so a first event that still carries the design size
  // does not run ResizeObjects and the form's own layout stands.
  ultimaDimensione_ = size();

  // Every control gets its design values before any handler is connected, so
  // building the form runs no handler.
  CreaAreaNumeri();
  CreaAreaCondizioni();
  CreaAreaElaborazione();

  // Handlers reach across the areas (AggiornaLabel, run by a click on the grid, also sets the
  // result buttons), so they are connected only once all three areas exist.
  connect(oNumeri, &Numbers90::Open, this, &contCreaSistema::oNumeri_Open);
  connect(oNumeri, &Numbers90::Action, this, &contCreaSistema::oNumeri_Action);
  connect(cmdAzzera, &CustButton::Action, this, &contCreaSistema::cmdAzzera_Action);
  connect(cmdSelTutti, &CustButton::Action, this, &contCreaSistema::cmdSelTutti_Action);
  connect(cmdSelAbilitati, &CustButton::Action, this, &contCreaSistema::cmdSelAbilitati_Action);
  connect(cmdDeselAbilitati, &CustButton::Action, this, &contCreaSistema::cmdDeselAbilitati_Action);
  connect(cmdInvertiSel, &CustButton::Action, this, &contCreaSistema::cmdInvertiSel_Action);
  connect(cmdAbilitaTutti, &CustButton::Action, this, &contCreaSistema::cmdAbilitaTutti_Action);
  connect(cmdDisabSel, &CustButton::Action, this, &contCreaSistema::cmdDisabSel_Action);
  connect(cmdSelGemelli, &CustButton::Action, this, &contCreaSistema::cmdSelGemelli_Action);
  connect(cmdNumeriCasuali, &CustButton::Action, this, &contCreaSistema::cmdNumeriCasuali_Action);
  connect(cmdRitardatari, &CustButton::Action, this, &contCreaSistema::cmdRitardatari_Action);
  connect(cmdFrequenti, &CustButton::Action, this, &contCreaSistema::cmdFrequenti_Action);
  connect(cmdEstrazioni, &CustButton::Action, this, &contCreaSistema::cmdEstrazioni_Action);
  connect(cmdEseguiAlgoritmo, &CustButton::Action, this, &contCreaSistema::cmdEseguiAlgoritmo_Action);
  connect(cmdElabora, &CustButton::Action, this, &contCreaSistema::cmdElabora_Action);
  connect(cmdFerma, &CustButton::Action, this, &contCreaSistema::cmdFerma_Action);
  connect(cmdVisualRidotto, &CustButton::Action, this, &contCreaSistema::cmdVisualRidotto_Action);
  connect(cmdSalvaSistema, &CustButton::Action, this, &contCreaSistema::cmdSalvaSistema_Action);
  // Connecting does not start the timers; a stage's figures are refreshed only while its timer has
  // been started.
  connect(tmrMatrice, &QTimer::timeout, this, &contCreaSistema::tmrMatrice_Action);
  connect(tmrIntegrali, &QTimer::timeout, this, &contCreaSistema::tmrIntegrali_Action);
  connect(tmrCondizionate, &QTimer::timeout, this, &contCreaSistema::tmrCondizionate_Action);
  connect(tmrRidotte, &QTimer::timeout, this, &contCreaSistema::tmrRidotte_Action);
  connect(tmrSalva, &QTimer::timeout, this, &contCreaSistema::tmrSalva_Action);
  // The guarantee is one of the settings a shown system belongs to.
  connect(cboRiduzione, &QComboBox::currentIndexChanged, this, &contCreaSistema::AbilitaComandiRisultato);
  // The conditions as the form shows them; from here on each control's
  // handler keeps them.
  stato_.oCondizioni = CondizioniDaiControlli();
  CollegaAreaCondizioni();

  // Opening: the lines, the conditions back to their defaults (the sliders stay:
  // ParentWindow is not set yet), no result to show.
  ResizeLine();
  AzzeraCondizioni();
  AbilitaComandiRisultato();
}

// Both workers are joined here because a std::thread destroyed while still joinable ends the
// program, and because the run's worker writes into members of this page.
contCreaSistema::~contCreaSistema() {
  // The stop flag goes up before the join; otherwise closing the page would wait for the whole
  // run.
  oMotore.bFerma = true;
  if (thrElabora_.joinable()) thrElabora_.join();
  // A save the user asked for is finished, not dropped.
  if (thrSalva_.joinable()) thrSalva_.join();
}

bool contCreaSistema::SistemaDisponibile() const {
  // The order matters: the worker fills the reduced columns during a run, so bInCorso_ is tested
  // first and the short circuit keeps the store from being read meanwhile. A run that completed
  // with no columns counts as nothing available.
  return !bInCorso_ && oMotore.UltimoEsito().Completato() && !oMotore.Ridotte().Empty();
}

// ---- Form -----------------------------------------------------------------

void contCreaSistema::CreaAreaNumeri() {
  using namespace creastile;
  lbl[0] = Etichetta(this, "lbl0", QStringLiteral("Seleziona i numeri da giocare"), {5, 0, 299, 24}, 14, true);

  oNumeri = new Numbers90(this);
  oNumeri->setObjectName(QStringLiteral("oNumeri"));
  oNumeri->ColorBack = Rgb(0xFFFFFF);
  oNumeri->ColorText = Rgb(0x333333);
  oNumeri->ColorBackSel = Rgb(0xFDC300);
  oNumeri->ColorTextSel = Rgb(0x333333);
  oNumeri->ColorBackDisable = Rgb(0xC0C0C0);
  oNumeri->ColorTextDisable = Rgb(0xFFFFFF);
  oNumeri->ColorBorder = oNumeri->ColorBorderSel = oNumeri->ColorBorderDisable = Rgb(0xFFEC9F);
  oNumeri->ColorBackOut = Rgb(0xFDC300);
  oNumeri->ColorTextOut = Rgb(0x333333);
  oNumeri->ColorBackOutBorder = Rgb(0x4E9F43);
  oNumeri->RadiusOutButtons = 6;
  oNumeri->TextFont = QStringLiteral("Open Sans");
  oNumeri->TextSize = 14;
  oNumeri->TextBold = false;
  oNumeri->TextUnderline = false;
  oNumeri->setFocusPolicy(Qt::NoFocus);
  // The grid spans 384 from x 5 and so ends just before 390, where ln1 stands and where
  // contextMenuEvent stops treating a point as part of the number area.
  oNumeri->setGeometry(5, 25, 384, 352);

  cmdAzzera = Pulsante(this, "cmdAzzera", QStringLiteral("Azzera"), {5, 378, 120, 30});
  cmdSelTutti = Pulsante(this, "cmdSelTutti", QStringLiteral("Sel. tutti"), {131, 378, 120, 30});
  cmdInvertiSel = Pulsante(this, "cmdInvertiSel", QStringLiteral("Inverti sel."), {257, 378, 120, 30});
  cmdDeselAbilitati = Pulsante(this, "cmdDeselAbilitati", QStringLiteral("Desel. abilitati"), {5, 414, 120, 30});
  cmdSelAbilitati = Pulsante(this, "cmdSelAbilitati", QStringLiteral("Sel. abilitati"), {131, 414, 120, 30});
  cmdAbilitaTutti = Pulsante(this, "cmdAbilitaTutti", QStringLiteral("Abilita tutti"), {257, 414, 120, 30});
  cmdSelGemelli = Pulsante(this, "cmdSelGemelli", QStringLiteral("Sel. gemelli"), {5, 450, 120, 30});
  cmdNumeriCasuali = Pulsante(this, "cmdNumeriCasuali", QStringLiteral("Numeri casuali"), {131, 450, 120, 30});
  cmdDisabSel = Pulsante(this, "cmdDisabSel", QStringLiteral("Disabilita sel."), {257, 450, 120, 30});

  lblRitardatari = Etichetta(this, "lblRitardatari", QStringLiteral("Numeri più ritardatari"), {5, 486, 320, 22});
  cmdRitardatari = Pulsante(this, "cmdRitardatari", QStringLiteral("Esegui"), {5, 508, 126, 30});
  // The starting row is the command constant itself, since ComandiSelettore keeps the rules'
  // commands in order from row 0. The list is cut right after kDisabilita, so a command added
  // behind it does not appear in the pickers.
  cboRitardatari = Menu(this, "cboRitardatari", ComandiSelettore(), mRegole::kDisabilita, {143, 513, 110, 20});
  txtRitardatari = Campo(this, "txtRitardatari", QStringLiteral("30"), {265, 509, 60, 28}, 2);
  lblFrequenti = Etichetta(this, "lblFrequenti", QStringLiteral("Numeri più frequenti"), {5, 538, 320, 22});
  cmdFrequenti = Pulsante(this, "cmdFrequenti", QStringLiteral("Esegui"), {5, 560, 126, 30});
  cboFrequenti = Menu(this, "cboFrequenti", ComandiSelettore(), mRegole::kSeleziona, {143, 565, 110, 20});
  txtFrequenti = Campo(this, "txtFrequenti", QStringLiteral("30"), {265, 561, 60, 28}, 2);
  lblEstrazioni =
      Etichetta(this, "lblEstrazioni", QStringLiteral("Numeri delle ultime N estrazioni"), {5, 590, 320, 22});
  cmdEstrazioni = Pulsante(this, "cmdEstrazioni", QStringLiteral("Esegui"), {5, 612, 126, 30});
  cboEstrazioni = Menu(this, "cboEstrazioni", ComandiSelettore(), mRegole::kDisabilita, {143, 617, 110, 20});
  txtEstrazioni = Campo(this, "txtEstrazioni", QStringLiteral("3"), {265, 613, 60, 28}, 2);
  lblAlgoritmi = Etichetta(this, "lblAlgoritmi", QStringLiteral("Applica algoritmo"), {5, 642, 320, 22});
  cmdEseguiAlgoritmo = Pulsante(this, "cmdEseguiAlgoritmo", QStringLiteral("Esegui"), {5, 664, 126, 30});
  // Built empty with no row chosen; ImpostaAlgoritmi fills it.
  cboAlgoritmi = Menu(this, "cboAlgoritmi", {}, -1, {143, 669, 182, 20});
  // The cast is unchecked: it holds only as long as the Menu helper really creates a MenuAdattato.
  static_cast<MenuAdattato*>(cboAlgoritmi)->bNomi = true;  // algorithms' names: cut short, never shrunk

  // The starting texts match an untouched grid, 0 + 90 + 0; AggiornaLabel repeats the same
  // prefixes, so a change of wording has to be made in both places.
  lblNumSel = Etichetta(this, "lblNumSel", QStringLiteral("Numeri selezionati: 0"), {410, 694, 170, 22});
  lblNumDesel = Etichetta(this, "lblNumDesel", QStringLiteral("Numeri liberi: 90"), {590, 694, 140, 22});
  lblNumDis = Etichetta(this, "lblNumDis", QStringLiteral("Numeri disabilitati: 0"), {750, 694, 170, 22});
  // Anchored to the bottom, the row keeps its distance from the foot of the page: 719 - 694 = 25,
  // one pixel below the ln3 line that ResizeLine draws at H - 26.
  for (QLabel* l : {lblNumSel, lblNumDesel, lblNumDis}) ancore_.Keep(l, A::L | A::B);
}

// Builds the run column at its design width of 320 and registers its controls with ancore_. The
// vertical steps used here are reproduced by AdattaColonnaElaborazione for narrow pages, so the
// two have to be changed together.
void contCreaSistema::CreaAreaElaborazione() {
  using namespace creastile;
  // Right-aligned, so that a growing count extends to the left and its last digit stays put.
  auto numero = [this](const char* nome, int top) {
    QLabel* l = Etichetta(this, nome, QStringLiteral("0"), {1155, top, 100, 28}, 14, false,
                          Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  auto barra = [this](const char* nome, QRect r) {
    auto* p = new QProgressBar(this);
    p->setObjectName(QString::fromLatin1(nome));
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    p->setGeometry(r);
    return p;
  };

  cmdElabora = Pulsante(this, "cmdElabora", QStringLiteral("Elabora sistema"), {935, 25, 190, 30});
  ancore_.Keep(cmdElabora, A::L | A::T | A::R);
  cmdFerma = Pulsante(this, "cmdFerma", QStringLiteral("Ferma"), {1137, 25, 118, 30});
  ancore_.Keep(cmdFerma, A::T | A::R);
  lblRiduzione = Etichetta(this, "lblRiduzione", QStringLiteral("Riduzione: "), {935, 66, 80, 22});
  // The row number is the guarantee: a run takes it as iGaranziaRidotto and a saved system stores
  // it as idxGaranzia. Reordering or inserting rows would change the meaning of systems already
  // saved.
  cboRiduzione = Menu(this, "cboRiduzione",
                      {QStringLiteral("Integrale - Garanzia del 6 con 6 numeri vincenti"),
                       QStringLiteral("G5 - Garanzia del 5 con 6 numeri vincenti"),
                       QStringLiteral("G4 - Garanzia del 4 con 6 numeri vincenti"),
                       QStringLiteral("G3 - Garanzia del 3 con 6 numeri vincenti"),
                       QStringLiteral("G2 - Garanzia del 2 con 6 numeri vincenti")},
                      0, {1025, 67, 230, 20});
  ancore_.Keep(lblRiduzione, A::L | A::T);  // stays; the narrow run column moves it
  ancore_.Keep(cboRiduzione, A::L | A::T | A::R);

  lblColSistMat = Etichetta(this, "lblColSistMat", QStringLiteral("Matrice"), {935, 100, 215, 28});
  lblColMatriceNum = numero("lblColMatriceNum", 100);
  // This bar starts at 932, three pixels left of the others; the narrow layout reads each bar's
  // own x and so preserves the difference.
  prgMat = barra("prgMat", {932, 126, 320, 20});
  prgMat->setEnabled(false);
  lblColSistInt = Etichetta(this, "lblColSistInt", QStringLiteral("Sistema integrale:"), {935, 145, 215, 28});
  lblColIntegraliNum = numero("lblColIntegraliNum", 145);
  prgInt = barra("prgInt", {935, 170, 320, 20});
  lblColSistCond = Etichetta(this, "lblColSistCond", QStringLiteral("Sistema condizionato:"), {935, 190, 215, 28});
  lblColCondizionateNum = numero("lblColCondizionateNum", 190);
  prgCond = barra("prgCond", {935, 215, 320, 20});
  lblColSistRid = Etichetta(this, "lblColSistRid", QStringLiteral("Sistema ridotto:"), {935, 235, 215, 28});
  lblColRidottoNum = numero("lblColRidottoNum", 235);
  prgRid = barra("prgRid", {935, 260, 320, 20});
  // Anchored on both sides, these stretch with the column. The list type is spelled out because
  // labels and bars are different pointer types, from which the loop could not deduce one.
  for (QWidget* w : std::initializer_list<QWidget*>{lblColSistMat, prgMat, lblColSistInt, prgInt, lblColSistCond,
                                                    prgCond, lblColSistRid, prgRid})
    ancore_.Keep(w, A::L | A::T | A::R);
  // Without the left anchor the counters keep their width of 100 and move with the right edge.
  for (QWidget* w : {lblColMatriceNum, lblColIntegraliNum, lblColCondizionateNum, lblColRidottoNum})
    ancore_.Keep(w, A::T | A::R);

  cmdVisualRidotto =
      Pulsante(this, "cmdVisualRidotto", QStringLiteral("Visualizza sistema elaborato"), {935, 292, 320, 30});
  ancore_.Keep(cmdVisualRidotto, A::L | A::T | A::R);
  // Creates grdSistema, so it has to come before the Keep that registers the grid.
  CreaGrigliaRisultato();
  // Held on all four sides, the grid is the control of this column that takes up the page's spare
  // height.
  ancore_.Keep(grdSistema, A::L | A::T | A::R | A::B);
  cmdSalvaSistema = Pulsante(this, "cmdSalvaSistema", QStringLiteral("Salva sistema"), {935, 684, 320, 30});
  ancore_.Keep(cmdSalvaSistema, A::L | A::R | A::B);
  // Same rectangle and same anchors as cmdSalvaSistema, so either one can stand in for the other
  // at any page size without the column shifting.
  prgSalva = barra("prgSalva", {935, 684, 320, 30});
  prgSalva->setTextVisible(true);
  // Qt replaces %p with the percentage and leaves the last % as it is: at 40 the bar reads
  // "Salvataggio del sistema: 40%".
  prgSalva->setFormat(QStringLiteral("Salvataggio del sistema: %p%"));
  prgSalva->setAlignment(Qt::AlignCenter);
  prgSalva->hide();
  ancore_.Keep(prgSalva, A::L | A::R | A::B);

  ln1 = new LineaPagina(this);
  ln1->setObjectName(QStringLiteral("ln1"));
  // Only a starting position: the constructor calls ResizeLine, which sets the end points again
  // from the page's height.
  ln1->SetPunti(390, 25, 390, 687);
  ln2 = new LineaPagina(this);
  ln2->setObjectName(QStringLiteral("ln2"));
  ln2->SetPunti(922, 25, 922, 687);

  // The loop goes through the addresses of the members, because it has to store each new timer in
  // the member and not in a copy of the pointer.
  for (QTimer** t : {&tmrMatrice, &tmrIntegrali, &tmrCondizionate, &tmrRidotte}) {
    *t = new QTimer(this);
    (*t)->setInterval(300);
    (*t)->setSingleShot(false);
  }
  tmrMatrice->setObjectName(QStringLiteral("tmrMatrice"));
  tmrIntegrali->setObjectName(QStringLiteral("tmrIntegrali"));
  tmrCondizionate->setObjectName(QStringLiteral("tmrCondizionate"));
  tmrRidotte->setObjectName(QStringLiteral("tmrRidotte"));
  // Kept out of the loop above because it ticks every 100 ms instead of 300.
  tmrSalva = new QTimer(this);
  tmrSalva->setObjectName(QStringLiteral("tmrSalva"));
  tmrSalva->setInterval(100);
}

// ---- Grid and counters ------------------------------------------------------

void contCreaSistema::AggiornaLabel() {
  // The recount has to come first: the three totals read below are the ones it leaves in the grid
  // object.
  oNumeri->GetNumeriStats();
  lblNumSel->setText(QStringLiteral("Numeri selezionati: ") + QString::number(oNumeri->TotNumSelezionati));
  lblNumDesel->setText(QStringLiteral("Numeri liberi: ") + QString::number(oNumeri->TotNumNonSelezionati));
  lblNumDis->setText(QStringLiteral("Numeri disabilitati: ") + QString::number(oNumeri->TotNumDisabilitati));
  // Every change of the grid ends here (the statistics windows' too).
  AbilitaComandiRisultato();
}

// The number and its new state are not needed, since AggiornaLabel recounts the whole grid.
void contCreaSistema::oNumeri_Action(qint64, qint64) {
  AggiornaLabel();
  SegnaModifica();
}

void contCreaSistema::cmdAzzera_Action() {
  SegnaModifica();
  // The numbers are freed one by one but counted once after the loop, which spares 89 recounts and
  // checks of the result buttons.
  for (qint64 n = 1; n <= 90; ++n) oNumeri->AbilitaNumero(n);
  AggiornaLabel();
}

// ---- What the other pages and windows ask of the builder ---------------------

void contCreaSistema::ImportaNumeri(const std::vector<qint64>& numeri) {
  // SelezionaNumero leaves the counters alone, so they are rewritten once for the whole batch. An
  // empty list still marks the system as changed.
  for (qint64 n : numeri) oNumeri->SelezionaNumero(n);
  AggiornaLabel();
  SegnaModifica();
}

void contCreaSistema::ImpostaAlgoritmi(const QList<VoceAlgoritmo>& voci) {
  cboAlgoritmi->clear();
  // The algorithm's columns travel as the row's user data, so a chosen row carries all that is
  // needed to run it.
  for (const VoceAlgoritmo& v : voci) cboAlgoritmi->addItem(v.nome, v.dati);
  if (!voci.isEmpty()) cboAlgoritmi->setCurrentIndex(0);
}

// Goes through the two button handlers, so the marking as changed and the counters follow as for a
// user's clicks. CaricaSistema relies on it to start from a cleared page.
void contCreaSistema::Svuota() {
  cmdAzzera_Action();
  cmdAzzeraCondizioni_Action();
}

std::optional<QStringList> contCreaSistema::CaricaSistema(const salvataggio::ImpostazioniSistema& impostazioni,
                                                          const QList<ClsColonna>& colonne, QStringList lasciati) {
  // Checked here as well as in the overload below, so that a refused load does not first convert
  // all the columns.
  if (bInCorso_ || bSalvataggio_) return std::nullopt;
  qint64 scartate = 0;
  ColonneCompatte store = ColonneCompatte::FromClsColonne(colonne, &scartate);
  return CaricaSistema(impostazioni, std::move(store), scartate, std::move(lasciati));
}

// The order of the steps is the point: numbers, guarantee and conditions go onto the page before
// the columns, because ImpostaRidotte takes the settings as they stand for those of the system. A
// setting changed after it would make the loaded system look as if it were made for other
// settings.
std::optional<QStringList> contCreaSistema::CaricaSistema(const salvataggio::ImpostazioniSistema& impostazioni,
                                                          ColonneCompatte colonne, qint64 scartate,
                                                          QStringList lasciati,
                                                          std::optional<ColonneCompatte> vista) {
  // Returns before Svuota, so a refused load leaves the page untouched; nullopt stands for this
  // case, an empty list for a system loaded whole.
  if (bInCorso_ || bSalvataggio_) return std::nullopt;
  Svuota();
  for (qint64 n : impostazioni.numeriSelezionati)
    if (Numbers90::IsNumero(n)) oNumeri->SelezionaNumero(n);
  // The stored row is checked at its full width before being narrowed to int. With the five rows
  // of the menu 4 is accepted, while -1 or 5 leaves the present choice.
  if (impostazioni.idxGaranzia >= 0 && impostazioni.idxGaranzia < cboRiduzione->count())
    cboRiduzione->setCurrentIndex(static_cast<int>(impostazioni.idxGaranzia));
  // The conditions through the page's own controls, so that their handlers
  // run as for a user's clicks.
  ImpostaCondizioni(impostazioni.condizioni);
  AggiornaLabel();

  // The columns, with their stored numbers, shown in the result grid. The
  // page's settings as loaded become the system's.
  ImpostaRidotte(std::move(colonne));
  // Invalid columns are added before the list is tested, so they alone are enough to bar the
  // system from being saved again. With scartate at 3 the entry reads "3 colonne non valide".
  if (scartate == 1) lasciati << QStringLiteral("1 colonna non valida");
  else if (scartate > 1) lasciati << QStringLiteral("%1 colonne non valide").arg(scartate);
  if (!lasciati.isEmpty())
    SegnaRisultatoIncompleto(
        QStringLiteral("Il sistema è stato caricato in parte (") + lasciati.join(QStringLiteral(", ")) +
        QStringLiteral("): le impostazioni della pagina non descrivono con certezza le sue colonne, perciò non "
                       "può essere salvato di nuovo così. Premi \"Elabora sistema\" per generarne uno nuovo."));
  // Shown at once; a system without a column to show leaves the grid empty
  // without a message of its own (the restore tells what it left out).
  RiempiRisultato(std::move(vista));
  return lasciati;
}

// ---- Resizing ---------------------------------------------------------------

void contCreaSistema::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The anchors have to be applied first, since AdattaColonnaElaborazione starts from the x of
  // cmdElabora and the bottom of the grid that they give.
  ancore_.Apply(size());
  AdattaColonnaElaborazione();
  // The pickers and frames keep the form's layout until the size really changes
  // (also a change made while the page was hidden counts).
  if (size() != ultimaDimensione_) {
    // Stored here and not on each event, so that the comparison is always with the size the layout
    // was last arranged for.
    ultimaDimensione_ = size();
    ResizeObjects();
  }
  ResizeLine();
}

// The run column on the right is designed 320 wide. Narrower, its controls
// no longer fit side by side: the counters go beside their bars, so that a
// stage caption with its elapsed time keeps the whole width, and further down
// the run and stop commands, the reduction menu and the captions take a line
// of their own; what is below moves down and the result grid gets shorter.
void contCreaSistema::AdattaColonnaElaborazione() {
  const int x = cmdElabora->x();
  // The 5 is the right margin. At the design size this is 1260 - 5 - 935 = 320, just enough for
  // the wide layout; a page 1200 wide gives 260.
  const int w = width() - 5 - x;
  const bool stretta = w < 320;
  // The caption and the word wrap are set before the early return, so that a column made wide
  // again gets its long caption and single-line texts back.
  cmdVisualRidotto->SetCaption(stretta && w < 200 ? QStringLiteral("Visualizza sistema")
                                                  : QStringLiteral("Visualizza sistema elaborato"));
  for (QLabel* l : {lblColSistMat, lblColSistInt, lblColSistCond, lblColSistRid}) l->setWordWrap(stretta && w < 212);
  // In the wide case the geometry from the anchors stands as it is.
  if (!stretta) return;

  int y = 25;
  // Side by side the commands need w - 130, a gap of 12 and 118, so at 262 the run button still
  // has 132. Below that each takes a full line.
  if (w >= 262) {
    cmdElabora->setGeometry(x, y, w - 130, 30);
    cmdFerma->setGeometry(x + w - 118, y, 118, 30);
  } else {
    cmdElabora->setGeometry(x, y, w, 30);
    y += 36;
    cmdFerma->setGeometry(x, y, w, 30);
  }
  // With one line of buttons this gives 25 + 41 = 66, the design position of the reduction label;
  // with two lines it is 102.
  y += 41;
  if (w >= 210) {
    lblRiduzione->setGeometry(x, y, 80, 22);
    cboRiduzione->setGeometry(x + 90, y + 1, w - 90, 20);
    y += 34;
  } else {
    lblRiduzione->setGeometry(x, y, w, 22);
    cboRiduzione->setGeometry(x, y + 22, w, 20);
    y += 55;
  }

  QLabel* const didascalie[] = {lblColSistMat, lblColSistInt, lblColSistCond, lblColSistRid};
  QLabel* const numeri[] = {lblColMatriceNum, lblColIntegraliNum, lblColCondizionateNum, lblColRidottoNum};
  QProgressBar* const barre[] = {prgMat, prgInt, prgCond, prgRid};
  const int numero = 85;  // room for a count like 622.614.630
  const bool dueRighe = w < 212;
  // With single-line captions each stage takes 45, as in the design: from y 100 the bar is at 126
  // and, being 20 high, leaves y at 145 for the next caption. With two-line captions the step is
  // 40 + 20 + 2 = 62.
  for (int i = 0; i < 4; ++i) {
    const int alta = dueRighe ? 40 : 28;
    const int yBarra = y + alta - (dueRighe ? 0 : 2);
    didascalie[i]->setGeometry(x, y, w, alta);
    QProgressBar* b = barre[i];
    // The bar keeps its own left edge and ends 6 before the counter. With w at 260 and x at 935 it
    // ends at 1104, so a bar starting at 935 is 169 wide.
    b->setGeometry(b->x(), yBarra, x + w - numero - 6 - b->x(), b->height());
    // Centres the 28 high counter on the middle of its bar.
    numeri[i]->setGeometry(x + w - numero, yBarra + b->height() / 2 - 14, numero, 28);
    y = yBarra + b->height() + (dueRighe ? 2 : -1);
  }
  y += 12;
  cmdVisualRidotto->setGeometry(x, y, w, 30);
  y += 38;
  // The bottom edge comes from the anchored geometry, so only the top of the grid moves.
  // QRect::bottom() is top + height - 1, which is why the height below adds 1.
  const int fondo = grdSistema->geometry().bottom();
  grdSistema->setGeometry(x, y, w, fondo + 1 - y);
}

// Only the height decides the arrangement. Above 700 each picker has its caption on a line of its
// own; otherwise caption, button, menu and field share one line. Both branches set every position
// and text, so going back and forth leaves nothing of the other layout.
void contCreaSistema::ResizeObjects() {
  const int H = height();
  struct Riga {
    QLabel* lbl;
    CustButton* cmd;
    QComboBox* cbo;
    QLineEdit* txt;
  };
  // The algorithm row has no field: its null pointer is the reason why the loops that place the
  // fields stop at 3.
  const Riga righe[] = {{lblRitardatari, cmdRitardatari, cboRitardatari, txtRitardatari},
                        {lblFrequenti, cmdFrequenti, cboFrequenti, txtFrequenti},
                        {lblEstrazioni, cmdEstrazioni, cboEstrazioni, txtEstrazioni},
                        {lblAlgoritmi, cmdEseguiAlgoritmo, cboAlgoritmi, nullptr}};
  auto posiziona = [](QWidget* w, int left, int top, int width, int height) { w->setGeometry(left, top, width, height); };

  // The tall arrangement reaches down to 664 + 30 = 694, while the compact one, with its last
  // button at 575 and 27 high, ends at 602.
  if (H > 700) {
    const QString testi[] = {QStringLiteral("Numeri più ritardatari"), QStringLiteral("Numeri più frequenti"),
                             QStringLiteral("Numeri delle ultime N estrazioni"), QStringLiteral("Applica algoritmo")};
    const int topLabel[] = {486, 538, 590, 642};
    const int topButton[] = {508, 560, 612, 664};
    const int topField[] = {509, 561, 613};
    for (int i = 0; i < 4; ++i) {
      righe[i].lbl->setText(testi[i]);
      posiziona(righe[i].lbl, righe[i].lbl->x(), topLabel[i], 320, righe[i].lbl->height());
    }
    for (int i = 0; i < 4; ++i) posiziona(righe[i].cmd, 5, topButton[i], 126, 30);
    for (int i = 0; i < 4; ++i)
      posiziona(righe[i].cbo, 143, topButton[i] + 2, i == 3 ? 182 : 110, righe[i].cbo->height());
    for (int i = 0; i < 3; ++i) posiziona(righe[i].txt, 265, topField[i], 60, righe[i].txt->height());
  } else {
    const QString testi[] = {QStringLiteral("Num. Ritardatari"), QStringLiteral("Num. Frequenti"),
                             QStringLiteral("Ultime Estrazioni"), QStringLiteral("Applica Algoritmo")};
    const int topLabel[] = {490, 520, 550, 580};
    for (int i = 0; i < 4; ++i) {
      righe[i].lbl->setText(testi[i]);
      posiziona(righe[i].lbl, righe[i].lbl->x(), topLabel[i], 120, righe[i].lbl->height());
    }
    // The buttons are placed first because the menus take their top from them, and the fields
    // theirs from the menus: for the first row 490 - 5 = 485, then 486 for both.
    for (int i = 0; i < 4; ++i) posiziona(righe[i].cmd, 131, topLabel[i] - 5, 70, 27);
    for (int i = 0; i < 4; ++i)
      posiziona(righe[i].cbo, 205, righe[i].cmd->y() + 1, i == 3 ? 170 : 105, righe[i].cbo->height());
    for (int i = 0; i < 3; ++i) posiziona(righe[i].txt, 315, righe[i].cbo->y(), 60, righe[i].txt->height());
  }

  cmdAzzeraCondizioni->setVisible(H > 700);
  // Separator and counters share one threshold, so the line is not left standing without the row
  // below it.
  for (QWidget* w : std::initializer_list<QWidget*>{ln3, lblNumSel, lblNumDesel, lblNumDis}) w->setVisible(H > 640);
  // At 615 or less the frames move up by 10 and 15; both positions are absolute, so repeated calls
  // do not add up.
  rctCondGen->move(rctCondGen->x(), H <= 615 ? 310 : 320);
  rctCondGruppi->move(rctCondGruppi->x(), H <= 615 ? 540 : 555);
}

void contCreaSistema::ResizeLine() {
  const int H = height();
  // Read again on each call, so the lines take whatever colour the run button has at that moment.
  const QColor colore = cmdElabora->ColorBack;
  ln1->SetPunti(390, 34, 390, H - 11);
  ln1->SetBorderColor(colore);
  ln2->SetPunti(923, 34, 923, H - 11);
  ln2->SetBorderColor(colore);
  ln3->SetPunti(400, H - 26, 913, H - 26);
  ln3->SetBorderColor(colore);
}

// ---- Enabling around a run ----------------------------------------------------

QList<contCheckBox*> contCreaSistema::CaselleCondizioni() const {
  // The split boxes are missing on purpose: they depend on chkPariDispari and come from
  // DipendentiDi. A condition box left out of this list would stay enabled during a run.
  return {chkSomme,     chkPariDispari, chkDistanzaMin, chkDistanzaMax, chkGrp_01_15, chkGrp_16_30, chkGrp_31_45,
          chkGrp_46_60, chkGrp_61_75,   chkGrp_76_90,   chkGrp_01_30,   chkGrp_31_60, chkGrp_61_90, chkGrp_01_45,
          chkGrp_46_90, chkGemelli,     chkFissa1,      chkFissa2,      chkGrpNum1,   chkGrpNum2,   chkGrpNum3};
}

QList<QWidget*> contCreaSistema::DipendentiDi(const contCheckBox* box) const {
  if (box == chkSomme) return {txtSommaMin, txtSommaMax};
  if (box == chkPariDispari)
    return {chkPariDisp06, chkPariDisp15, chkPariDisp24, chkPariDisp33, chkPariDisp42, chkPariDisp51, chkPariDisp60};
  if (box == chkDistanzaMin) return {sldDistanzaMin};
  if (box == chkDistanzaMax) return {sldDistanzaMax};
  if (box == chkGemelli) return {txtGemelliMin, txtGemelliMax};
  if (box == chkFissa1) return {txtFissa1};
  if (box == chkFissa2) return {txtFissa2};
  if (box == chkGrpNum1) return {cmdGrpNum1};
  if (box == chkGrpNum2) return {cmdGrpNum2};
  if (box == chkGrpNum3) return {cmdGrpNum3};
  // The eleven range boxes are found in the table that holds their two fields. A box that is in
  // neither place has no dependents and gives an empty list.
  for (const CampiIntervallo& r : CampiIntervalli())
    if (r.box == box) return {r.minimo, r.massimo};
  return {};
}

void contCreaSistema::AbilitaOggettiPerElaborazione(bool bAbilita) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           oNumeri, cmdAzzera, cmdSelTutti, cmdSelAbilitati, cmdDeselAbilitati, cmdDisabSel, cmdRitardatari,
           cmdFrequenti, cmdEstrazioni, cboRitardatari, cboFrequenti, cboEstrazioni, txtRitardatari, txtFrequenti,
           txtEstrazioni, cboRiduzione, cmdElabora})
    w->setEnabled(bAbilita);
  // The stop button is the reverse of the rest: usable only while the page is locked.
  cmdFerma->setEnabled(!bAbilita);
  // Nothing to show or save unless the page's own complete system is there.
  if (bAbilita) {
    AbilitaComandiRisultato();
  } else {
    // Switched off outright instead of through MotivoSenzaRisultato, since nothing may be shown or
    // saved in this state whatever the settings say.
    cmdVisualRidotto->setEnabled(false);
    cmdSalvaSistema->setEnabled(false);
    AggiornaStatoRisultato();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{cmdEseguiAlgoritmo, cboAlgoritmi, cmdAbilitaTutti, cmdSelGemelli,
                                                    cmdInvertiSel})
    w->setEnabled(bAbilita);
  // The list is walked twice, for the boxes and for their dependents. After a run a dependent
  // comes back only if its box is ticked: with chkSomme off, txtSommaMin and txtSommaMax stay
  // disabled.
  const QList<contCheckBox*> caselle = CaselleCondizioni();
  for (contCheckBox* c : caselle) c->setEnabled(bAbilita);
  cmdAzzeraCondizioni->setEnabled(bAbilita);
  cmdNumeriCasuali->setEnabled(bAbilita);
  // The dependent controls follow their boxes (the split boxes follow chkPariDispari only).
  for (contCheckBox* c : caselle)
    for (QWidget* d : DipendentiDi(c)) d->setEnabled(bAbilita && c->Value());
}

void contCreaSistema::AbilitaComandiRisultato() {
  // An empty reason means there is something to work on. The two buttons are asked separately
  // because a system loaded in part can be shown but not saved.
  cmdVisualRidotto->setEnabled(MotivoSenzaRisultato(false).isEmpty());
  cmdSalvaSistema->setEnabled(MotivoSenzaRisultato(true).isEmpty());
  AggiornaStatoRisultato();
}

// ---- Mouse ------------------------------------------------------------------------

void contCreaSistema::contextMenuEvent(QContextMenuEvent* e) {
  // The number area offers the import of numbers from a file.
  if (e->pos().x() >= 390 || bInCorso_ || bSalvataggio_) {
    // An ignored event goes on to the parent widget, which may answer it with a menu of its own.
    e->ignore();
    return;
  }
  QMenu menu(this);
  QAction* importa = menu.addAction(QStringLiteral("Importa numeri da CSV..."));
  // exec returns null when the menu is closed without a choice, which matches no action, so
  // nothing is imported.
  if (menu.exec(e->globalPos()) == importa) ImportaNumeriCSV();
}

// Gathers the events of child controls that have no handler of their own on the page. The grid and
// focus cases go on to the base class, so the watched control still receives its event; only the
// example label can have its press consumed.
bool contCreaSistema::eventFilter(QObject* watched, QEvent* e) {
  if (watched == grdSistema->viewport() && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
    // The notice and its veil lie over the viewport without being laid out by it, so they are
    // moved along with it, but only when one of them is showing.
    if (lblStatoRisultato->isVisible() || rctRisultatoRitirato->isVisible()) PosizionaStatoRisultato();
  } else if (e->type() == QEvent::FocusOut && (watched == txtFissa1 || watched == txtFissa2)) {
    txtFissa_LostFocus(static_cast<QLineEdit*>(watched));
  } else if (e->type() == QEvent::MouseButtonPress && watched == lblDistanzaEsemp) {
    // Only the left button acts, as on the boxes themselves.
    if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
    // The handler's result becomes the filter's: true stops the press here, false lets the label
    // have it.
    return lblDistanzaEsemp_MouseDown();
  }
  return QWidget::eventFilter(watched, e);
}
