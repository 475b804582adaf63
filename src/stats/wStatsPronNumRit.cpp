/*
 * Lists numbers with their delay figures under a chosen filter and order, and imports one or all
 * of them into the system. The option boxes form two exclusive groups; a click first passes
 * opt_BeforeAction, then the group's handler switches the other boxes off and calls Elabora.
 * Elabora turns the boxes into a where and an order by clause, lets pronrit::Calcola produce the
 * rows, refills the grid and adjusts the import buttons. Both import handlers read the numbers
 * back from column 0. The constructor runs the first calculation itself, so the widgets must exist
 * by then.
 */
#include "wStatsPronNumRit.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ControlPaint.h"
#include "CustButton.h"
#include "Log.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "StatsPronNumRitCalc.h"
#include "contOptionalBox.h"
#include "data/archive/mDB.h"
#include "StarsDelegate.h"
#include "wStatsSpiaGemelliAndamenti.h"

namespace {

// Open Sans runs wider than the system font the form was laid out with: a group
// whose longest caption would be cut is set up to two pixels smaller, all alike.
void FitCaptions(const QList<contOptionalBox*>& boxes) {
  for (contOptionalBox* b : boxes) {
    // The caption's space is the width less a square of the box's height and three border offsets:
    // a filter box of 250 by 20 with an offset of 1 leaves 227 pixels, an order box 180 wide
    // leaves 157.
    const double room = b->width() - b->height() - 3.0 * b->OffsetBorder;
    while (b->TextSize > 12 &&
           ctlpaint::TextWidth(ctlpaint::MakeFont(b->TextFont, b->TextSize, b->TextBold, false), b->Caption()) > room) {
      for (contOptionalBox* other : boxes) other->TextSize = b->TextSize - 1;
    }
  }
}

// The caption while no row is selected, shared by the constructor and grdRis_Change.
const QString kImportaVuoto = QStringLiteral("Importa il numero [0] nel sistema");

}  // namespace

wStatsPronNumRit::wStatsPronNumRit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("wStatsPronNumRit"));
  statsframe::SetupWindow(this, 870, 700, QStringLiteral("Pronostico numeri in base ai ritardi"));

  lblTitle = statsframe::MakeLabel(this, "lblTitle", QRect(20, 20, 608, 40),
                                   QStringLiteral("Pronostico numeri in base ai ritardi"), 24, true);
  lblDescr = statsframe::MakeLabel(
      this, "lblDescr", QRect(20, 70, 830, 100),
      QStringLiteral("Questa funzione permette di pronosticare i numeri in uscita in base al loro ritardo storico.\n"
                     "Avendo per ogni numero lo storico completo conosciamo: gli intervalli dei ritardi dall'inizio "
                     "ad oggi; il ritardo attuale; il ritardo massimo; la media dei ritardi; il punto di rottura.\n"
                     "Il punto di rottura è una media ottenuta escludendo tutti i valori inferiori alla media dei "
                     "ritardi. Se il ritardo attuale è superiore al punto di rottura la probabilità che il numero "
                     "esca è molto alta."),
      14, true);
  statsfreq::FitLabelText(lblDescr);

  // Created before the labels and boxes that lie inside them, because Qt stacks later siblings on
  // top.
  rct1 = MakeGroupRect("rct1", QRect(20, 175, 400, 145));
  rct2 = MakeGroupRect("rct2", QRect(430, 175, 420, 145));
  lblFiltro = statsframe::MakeLabel(this, "lblFiltro", QRect(30, 180, 200, 22), QStringLiteral("Seleziona un filtro:"),
                                    14, true);
  lblOrdina = statsframe::MakeLabel(this, "lblOrdina", QRect(448, 180, 200, 22), QStringLiteral("Ordine per:"), 14,
                                    true);

  // The fourth argument is the starting value: one box per group is on, optFiltroRottura and
  // optOrdinaNumUscite, and these shape the first calculation. The last argument tells filter
  // boxes from order boxes.
  optFiltroNessuno = MakeOption("optFiltroNessuno", QStringLiteral("Nessuno"), QRect(30, 205, 250, 20), false, true);
  optFiltroRottura = MakeOption("optFiltroRottura", QStringLiteral("Ritardo attuale >= Punto di Rottura"),
                                QRect(30, 235, 250, 20), true, true);
  optFiltroMedio = MakeOption("optFiltroMedio", QStringLiteral("Ritardo attuale >= Ritardo Medio"),
                              QRect(30, 265, 250, 20), false, true);
  optFiltroMassimo = MakeOption("optFiltroMassimo", QStringLiteral("Ritardo attuale >= Ritardo Massimo"),
                                QRect(30, 295, 250, 20), false, true);
  optOrdinaNumero = MakeOption("optOrdinaNumero", QStringLiteral("Numero"), QRect(448, 205, 180, 20), false, false);
  optOrdinaRitMedio =
      MakeOption("optOrdinaRitMedio", QStringLiteral("Ritardo Medio"), QRect(643, 205, 180, 20), false, false);
  optOrdinaNumUscite =
      MakeOption("optOrdinaNumUscite", QStringLiteral("Numero Uscite"), QRect(448, 235, 180, 20), true, false);
  optOrdinaRitAttuale =
      MakeOption("optOrdinaRitAttuale", QStringLiteral("Ritardo Attuale"), QRect(643, 235, 180, 20), false, false);
  optOrdinaRitMassimo =
      MakeOption("optOrdinaRitMassimo", QStringLiteral("Ritardo Massimo"), QRect(448, 265, 180, 20), false, false);

  // Needs the finished boxes, since it reads their size, font and caption; the groups are fitted
  // apart because their widths differ.
  FitCaptions({optFiltroNessuno, optFiltroRottura, optFiltroMedio, optFiltroMassimo});
  FitCaptions({optOrdinaNumero, optOrdinaRitMedio, optOrdinaNumUscite, optOrdinaRitAttuale, optOrdinaRitMassimo});

  cmdGuida = statsframe::MakeHelpButton(this, QRect(760, 10, 100, 32), QStringLiteral("/pronostico-ritardi/"));
  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", QRect(20, 648, 200, 32), QStringLiteral("Chiudi"));
  cmdImportaTutto = statsframe::MakeCommandButton(this, "cmdImportaTutto", QRect(298, 648, 270, 32),
                                                  QStringLiteral("Importa tutti i numeri nel sistema"));
  cmdImporta = statsframe::MakeCommandButton(this, "cmdImporta", QRect(580, 648, 270, 32), kImportaVuoto);
  cmdImportaTutto->setEnabled(false);
  cmdImporta->setEnabled(false);
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);

  grdRis = new ListGrid(7, this);
  grdRis->setObjectName(QStringLiteral("grdRis"));
  grdRis->setGeometry(20, 330, 830, 290);
  grdRis->SetGridFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  grdRis->SetRowHeight(25);
  // The fixed widths add up to 680 of the grid's 830 pixels; the star column takes what is left.
  grdRis->SetColumnWidths(QStringLiteral("75,120,120,120,125,120,*"));
  // The number, five figures each in its own colour, the rating as stars
  // (as many as the cell says) behind a divider.
  grdRis->SetColumn(0, GridColumn::Row(*this).SetText(&ColorTextNum, &ColorTextNumSel));
  const quint32 colours[] = {0x333333, 0xCC66FE, 0x0F7FFE, 0xFC6665, 0x74B243};
  // The colours are indexed by c - 1, so column 1 takes the first and column 5 the last.
  for (int c = 1; c <= 5; ++c)
    grdRis->SetColumn(c, GridColumn::Ris(*this).SetText(ctlpaint::Rgb(colours[c - 1])).SetLines(c == 1));
  // The cell keeps its number, which the marks below read, but does not show it as text beside the
  // stars.
  grdRis->SetColumn(6, GridColumn::Row(*this).SetNoText().SetLines(true));
  grdRis->SetColumnDelegate(6, new StarsDelegate(grdRis->Delegate(), &ReviewsValueColor, &ReviewsBorderColor,
                                                 &ReviewsBackColor));
  // Reads the cell whenever it is asked, so new rows need no new marks: a 3 in column 6 gives 3,
  // and the other columns give 0.
  grdRis->SetMarks([this](int row, int column) {
    return column == 6 ? static_cast<int>(grdRis->CellNumber(row, 6)) : 0;
  });
  grdRis->Delegate()->SetSelectedTextWhileActive(true);
  lblGrigliaVuota = statsfreq::MakeEmptyNote(grdRis);

  // Connected before Event_Open, so that a change of row during the first fill already reaches
  // grdRis_Change.
  connect(grdRis, &ListGrid::Change, this, &wStatsPronNumRit::grdRis_Change);
  connect(cmdClose, &CustButton::Action, this, &wStatsPronNumRit::cmdClose_Action);
  connect(cmdImporta, &CustButton::Action, this, &wStatsPronNumRit::cmdImporta_Action);
  connect(cmdImportaTutto, &CustButton::Action, this, &wStatsPronNumRit::cmdImportaTutto_Action);

  Event_Open();
}

wStatsPronNumRit::~wStatsPronNumRit() = default;

// The dialog is the parent and therefore owns the shape. Both border colours are the same, which
// gives a flat frame.
StatsRectShape* wStatsPronNumRit::MakeGroupRect(const char* name, const QRect& geometry) {
  auto* r = new StatsRectShape(this);
  r->setObjectName(QString::fromLatin1(name));
  r->setGeometry(geometry);
  r->SetFillColor(statsframe::kColorBackground);
  r->SetBorderColorTopLeft(ctlpaint::Rgb(0xFDC300));
  r->SetBorderColorBottomRight(ctlpaint::Rgb(0xFDC300));
  r->SetBorderWidth(1);
  return r;
}

// Builds one option box, owned by the dialog, and wires it to the handler of its group: filtro
// true means the filter group, false the order group. A new box must also be added to the list in
// SelezionaOptFiltro or SelezionaOptOrdina, or it would stay on when another box of its group is
// chosen.
contOptionalBox* wStatsPronNumRit::MakeOption(const char* name, const QString& caption, const QRect& geometry,
                                              bool value, bool filtro) {
  auto* box = new contOptionalBox(this);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(geometry);
  box->SetCaption(caption);
  box->TextFont = QStringLiteral("Open Sans");
  box->TextSize = 14;
  box->TextBold = false;
  box->ColorText = ctlpaint::Rgb(0xFEFEFE);
  box->ColorBorder = ctlpaint::Rgb(0x666666);
  box->BorderWidth = 2;
  box->ColorBackCheck = ctlpaint::Rgb(0xFFFFFF);
  box->ColorCheck = ctlpaint::Rgb(0xFDC300);
  box->OffsetBorder = 1;
  box->OffsetCheck = 2;
  box->CheckSide = contOnOffBox::CheckLeft;
  // Set before the connections, so the starting value cannot launch Elabora while the grid does
  // not exist yet.
  box->SetValue(value);
  // The answer goes back through the pointer, so the slot has to run directly, before the emitting
  // box continues.
  connect(box, &contOnOffBox::BeforeAction, this, [this, box](bool* veto) { *veto = opt_BeforeAction(box); });
  if (filtro) {
    connect(box, &contOnOffBox::Action, this, [this, box] { optFiltro_Action(box); });
  } else {
    connect(box, &contOnOffBox::Action, this, [this, box] { optOrdina_Action(box); });
  }
  return box;
}

void wStatsPronNumRit::Event_Open() {
  SettaGriglia();
  Elabora();
}

void wStatsPronNumRit::SettaGriglia() {
  const QStringList headings = {QStringLiteral("Numero"),          QStringLiteral("Numero Uscite"),
                                QStringLiteral("Ritardo Massimo"), QStringLiteral("Ritardo Medio"),
                                QStringLiteral("Punto di Rottura"), QStringLiteral("Ritardo Attuale"),
                                QStringLiteral("Valutazione")};
  for (int c = 0; c < 7; ++c) {
    grdRis->SetHeading(c, headings[c]);
    grdRis->SetColumnAlignment(c, Qt::AlignHCenter);
  }
}

// A box that is already on answers true, which vetoes the click: otherwise clicking the active
// option could turn it off and leave its group without a choice.
bool wStatsPronNumRit::opt_BeforeAction(contOptionalBox* box) { return box->Value(); }

void wStatsPronNumRit::optFiltro_Action(contOptionalBox* box) {
  SelezionaOptFiltro(box);
  Elabora();
}

void wStatsPronNumRit::optOrdina_Action(contOptionalBox* box) {
  SelezionaOptOrdina(box);
  Elabora();
}

void wStatsPronNumRit::SelezionaOptFiltro(contOptionalBox* box) {
  // Read before the loop, which clears the clicked box along with the others.
  const bool value = box->Value();
  for (contOptionalBox* b : {optFiltroNessuno, optFiltroRottura, optFiltroMedio, optFiltroMassimo}) {
    b->SetValue(false);
  }
  box->SetValue(value);
}

// Works like SelezionaOptFiltro on the five order boxes; the filter group keeps its choice, so the
// two combine freely.
void wStatsPronNumRit::SelezionaOptOrdina(contOptionalBox* box) {
  const bool value = box->Value();
  for (contOptionalBox* b :
       {optOrdinaNumero, optOrdinaNumUscite, optOrdinaRitMassimo, optOrdinaRitMedio, optOrdinaRitAttuale}) {
    b->SetValue(false);
  }
  box->SetValue(value);
}

// Recalculates the whole list from the current state of the boxes. No earlier result is reused:
// each change of option empties the grid, builds both clauses anew and runs the calculation, and
// control returns once the grid and buttons are up to date.
void wStatsPronNumRit::Elabora() {
  Log::Write(QStringLiteral("wStatsPronNumRit.Elabora"));
  grdRis->DeleteAllRows();
  statsfreq::SetEmptyNote(lblGrigliaVuota, QString());

  // A later test would override an earlier one, but with one box on in the group just one clause
  // results. With no box on, the order would stay empty.
  QueryOrder.clear();
  if (optOrdinaNumero->Value()) QueryOrder = QStringLiteral("order by NUMERO asc");
  if (optOrdinaNumUscite->Value()) QueryOrder = QStringLiteral("order by NUM_USCITE desc");
  if (optOrdinaRitMassimo->Value()) QueryOrder = QStringLiteral("order by RIT_MASSIMO desc");
  if (optOrdinaRitMedio->Value()) QueryOrder = QStringLiteral("order by RIT_MEDIO desc");
  if (optOrdinaRitAttuale->Value()) QueryOrder = QStringLiteral("order by RIT_ATTUALE desc");

  QueryFiltro.clear();
  // No filter means no where clause at all, so an empty string goes to the calculation.
  if (optFiltroNessuno->Value()) QueryFiltro.clear();
  // The comparisons include equality: a current delay of 12 against a breaking point of 12 stays
  // in the list, while 11 drops out.
  if (optFiltroRottura->Value()) QueryFiltro = QStringLiteral("where RIT_ATTUALE >= ROTTURA");
  if (optFiltroMedio->Value()) QueryFiltro = QStringLiteral("where RIT_ATTUALE >= RIT_MEDIO");
  if (optFiltroMassimo->Value()) QueryFiltro = QStringLiteral("where RIT_ATTUALE >= RIT_MASSIMO");

  Log::Write(QStringLiteral("wStatsPronNumRit.Elabora - Filtro: ") + QueryFiltro);
  Log::Write(QStringLiteral("wStatsPronNumRit.Elabora - Order: ") + QueryOrder);

  // Tells a calculation that failed apart from one in which no number passes the filter; the note
  // and the visibility of the buttons depend on it.
  bool fallito = false;
  std::vector<pronrit::Riga> righe =
      pronrit::Calcola(QueryFiltro, QueryOrder, optFiltroRottura->Value(), DbRef(), &fallito);
  std::vector<QStringList> rows;
  rows.reserve(righe.size());
  // The cells are moved out, so they must not be read from righe after this loop.
  for (pronrit::Riga& r : righe) rows.push_back(std::move(r.celle));
  grdRis->AddRows(rows);

  if (grdRis->ListCount() > 0) {
    cmdImporta->setEnabled(true);
    cmdImportaTutto->setEnabled(true);
    // With the first row selected, cmdImporta has a number to import and both import handlers pass
    // their row check.
    grdRis->SetListIndex(0);
  } else {
    cmdImporta->setEnabled(false);
    cmdImportaTutto->setEnabled(false);
    grdRis->SetListIndex(-1);
    // An empty grid has two causes with different texts: the calculation failed, or the filter
    // matched nothing.
    statsfreq::SetEmptyNote(lblGrigliaVuota, fallito ? statsframe::TestoNonLetto(QStringLiteral("Calcolo non riuscito"),
                                                                                  mDB::Occupato())
                                                     : QStringLiteral("Nessun numero soddisfa il filtro scelto."));
  }
  // An archive that could not be read offers nothing to import.
  cmdImporta->setVisible(!fallito);
  // Set on each run, so the buttons come back once a later calculation succeeds.
  cmdImportaTutto->setVisible(!fallito);
}

// Relies on column 0 holding the number itself; moving that column would change both the caption
// and what is imported.
qint64 wStatsPronNumRit::NumeroRiga(int row) const { return grdRis->CellNumber(row, 0); }

// Keeps the button's caption in step with the selection: a row for 47 gives "Importa il numero
// [47] nel sistema", and no row brings back the text with [0].
void wStatsPronNumRit::grdRis_Change() {
  const int row = grdRis->ListIndex();
  if (row < 0) {
    cmdImporta->SetCaption(kImportaVuoto);
  } else {
    cmdImporta->SetCaption(QStringLiteral("Importa il numero [%1] nel sistema").arg(NumeroRiga(row)));
  }
}

void wStatsPronNumRit::cmdClose_Action() { close(); }

void wStatsPronNumRit::cmdImporta_Action() {
  const int row = grdRis->ListIndex();
  if (row < 0) return;
  spiaGemelliTrend::ImportaNelSistema({NumeroRiga(row)});
}

void wStatsPronNumRit::cmdImportaTutto_Action() {
  // Elabora selects row 0 whenever there are rows, so a missing selection is taken here as an
  // empty list.
  if (grdRis->ListIndex() < 0) return;
  std::vector<qint64> numeri;
  // Takes every row in displayed order; the selected row plays no part beyond the check above.
  for (int row = 0; row < grdRis->ListCount(); ++row) numeri.push_back(NumeroRiga(row));
  spiaGemelliTrend::ImportaNelSistema(numeri);
}
