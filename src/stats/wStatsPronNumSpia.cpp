/*
 * Lists the latest draws and, for the six numbers of the selected one, the five numbers most often
 * drawn next, with a star rating. Opening loads the draws into grdEstr and the sympathetic lists
 * of 1 to 90 into simpatici_, so a later selection needs no further read of the archive. Selecting
 * a draw refills grdSimp from that table, and selecting a row there renames the import button. The
 * grids are themselves the store: rings, stars and imports read the numbers back from the cell
 * texts, so the column positions must agree in all these methods.
 */
#include "wStatsPronNumSpia.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ControlPaint.h"
#include "CustButton.h"
#include "ListGrid.h"
#include "Log.h"
#include "data/archive/mDB.h"
#include "mFunz.h"
#include "StarsDelegate.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "wStatsSpiaGemelliAndamenti.h"


namespace {

const QColor kText333{0x33, 0x33, 0x33};
const QColor kTextE9{0xE9, 0xE9, 0xE9};

}  // namespace

wStatsPronNumSpia::wStatsPronNumSpia(QWidget* parent) : QDialog(parent) {
  using namespace spiaGemelliTrend;
  setObjectName("wStatsPronNumSpia");
  statsframe::SetupWindow(this, 1060, 700, "Pronostico numeri Spia e Simpatici");
  simpatici_.fill(mDB::NumberList(7, 0));

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", {20, 648, 200, 32}, "Chiudi");
  lblTitle = statsframe::MakeLabel(this, "lblTitle", {20, 20, 608, 40}, "Pronostico numeri Spia e Simpatici", 24, true);
  // Four lines of text down to the draw list, which lies above it: at 13 pixels
  // (as in the other statistics windows with long descriptions), since at 14
  // the fourth line needs 80 pixels and the list covered half of it.
  lblDescr = statsframe::MakeLabel(
      this, "lblDescr", {20, 70, 1020, 76},
      "I numeri SPIA rappresentano degli indicatori mediante i quali prevedere, dopo l'estrazione di un numero "
      "(detto spia), l'uscita di uno o più numeri (detti simpatici). L'analisi viene effettuata sulla base delle "
      "passate estrazioni ricercando per un numero SPIA i numeri SIMPATICI più frequenti nell'estrazione "
      "successiva.\nLo scopo è quello di pronosticare i numeri SIMPATICI che usciranno dopo l'estrazione di un "
      "numero SPIA.",
      13, true);
  grdEstr = NuovaLista(this, "grdEstr", 9, {20, 145, 450, 475});
  grdEstr->SetColumnWidths("85,40,40,40,40,40,40,40,50");
  lblGrigliaVuota = statsfreq::MakeEmptyNote(grdEstr);
  cmdGuida = statsframe::MakeHelpButton(this, {950, 10, 100, 32}, "/numeri-spia/");
  // The caption is a placeholder until grdSimp_Change puts real numbers in it; both import buttons
  // stay disabled until ElaboraSimpatici has filled grdSimp.
  cmdImporta = statsframe::MakeCommandButton(this, "cmdImporta", {770, 648, 270, 32}, "Importa il [0] nel sistema");
  cmdImporta->setEnabled(false);
  cmdImportaTutto =
      statsframe::MakeCommandButton(this, "cmdImportaTutto", {480, 648, 270, 32}, "Importa tutti i simpatici nel sistema");
  cmdImportaTutto->setEnabled(false);
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);
  grdSimp = NuovaLista(this, "grdSimp", 8, {480, 235, 560, 385});
  grdSimp->SetColumnWidths("40,70,64,64,64,64,64,*");
  lblDescrSimp = statsframe::MakeLabel(this, "lblDescrSimp", {480, 145, 560, 80},
                           "In questa griglia vengono visualizzati i numeri SIMPATICI per ciascun numero "
                           "dell'estrazione selezionata.\nI numeri simpatici sono ordinati per frequenza, dal "
                           "Simp.1 al Simp.5. In realtà sono molti di più ma vengono visualizzati solo i 5 numeri "
                           "più frequenti.",
                           14, true);
  setTabOrder(grdEstr, grdSimp);

  // The draws: date, six numbers (ringed in the draw after the selected one
  // where they are among the sympathetic numbers shown), Jolly, SuperStar.
  // The selected row keeps its text colours also while the window is not the
  // active one: its background stays blue, and the other rows' colours would
  // hide the SuperStar number on it.
  const GridMark hit = GridMark::Ring(QMargins(6, 3, 6, 1), 4, &ColorCellDivider);
  grdEstr->SetColumn(0, GridColumn::Sched(*this).SetText(kText333, kTextE9));
  for (int c = 1; c <= 6; ++c)
    grdEstr->SetColumn(
        c, GridColumn::Row(*this).SetText(&ColorTextNum, &ColorTextNumSel).SetMark(1, hit).SetLines(c == 1));
  grdEstr->SetColumn(
      7, GridColumn::Row(*this).SetText(QColor(0xE6, 0x33, 0x38), QColor(0xFD, 0xC3, 0x00)).SetLines(true));
  grdEstr->SetColumn(8, GridColumn::Row(*this).SetText(QColor(0x0F, 0x7F, 0xFE), kText333).SetLines(true, true));
  grdEstr->SetMarks([this](int row, int column) { return Segnato(row, column) ? 1 : 0; });

  // The sympathetic numbers: which number, the spy number, Simp.1 to Simp.5,
  // the rating as stars.
  grdSimp->SetColumn(0, GridColumn::Sched(*this).SetText(kText333, kTextE9));
  grdSimp->SetColumn(1, GridColumn::Ris(*this).SetText(kText333).SetLines(true));
  for (int c = 2; c <= 6; ++c)
    grdSimp->SetColumn(c, GridColumn::Row(*this).SetText(&ColorTextNum, &ColorTextNumSel).SetLines(c == 2, c == 6));
  grdSimp->SetColumn(7, GridColumn::Row(*this).SetText(&ColorTextNum).SetNoText());
  grdSimp->SetColumnDelegate(7, new StarsDelegate(grdSimp->Delegate(), &ReviewsValueColor, &ReviewsBorderColor,
                                                  &ReviewsBackColor));
  // The rating cell keeps the total of the list as its text, and the mark is the star count worked
  // out from it: a total of 117 gives (117 - 80) / 10 = 3. The other columns have no mark.
  grdSimp->SetMarks([this](int row, int column) {
    return column == 7 ? Stelle(mFunz::Val(grdSimp->Cell(row, column))) : 0;
  });
  grdSimp->Delegate()->SetSelectedTextWhileActive(true);
  connect(cmdClose, &CustButton::Action, this, &wStatsPronNumSpia::cmdClose_Action);
  connect(cmdImporta, &CustButton::Action, this, &wStatsPronNumSpia::cmdImporta_Action);
  connect(cmdImportaTutto, &CustButton::Action, this, &wStatsPronNumSpia::cmdImportaTutto_Action);
  connect(grdEstr, &ListGrid::Change, this, &wStatsPronNumSpia::grdEstr_Change);
  connect(grdSimp, &ListGrid::Change, this, &wStatsPronNumSpia::grdSimp_Change);

  // Comes last: loading selects the first draw, and that fills grdSimp and the button caption only
  // through the Change connections made above.
  Event_Open();
}

wStatsPronNumSpia::~wStatsPronNumSpia() = default;

void wStatsPronNumSpia::Event_Open() {
  SettaGriglie();
  Elabora();
}

void wStatsPronNumSpia::reject() { pushChiudi_Action(); }

// Calls the base class by name: the override of reject would push the button again instead of
// closing the window.
void wStatsPronNumSpia::cmdClose_Action() { QDialog::reject(); }

void wStatsPronNumSpia::pushChiudi_Action() { cmdClose->Push(); }

void wStatsPronNumSpia::SettaGriglie() {
  grdEstr->SetHeadings({"Estrazione", "N.1", "N.2", "N.3", "N.4", "N.5", "N.6", "Jolly", "S.Star"});
  for (int c = 0; c < 9; ++c) grdEstr->SetColumnAlignment(c, Qt::AlignHCenter);
  grdSimp->SetHeadings({"Tipo", "Numero", "Simp.1", "Simp.2", "Simp.3", "Simp.4", "Simp.5", "Valutazione"});
  for (int c = 0; c < 8; ++c) grdSimp->SetColumnAlignment(c, Qt::AlignHCenter);
}

// The order matters: old rows and note cleared, draws listed, the ninety sympathetic lists worked
// out, and only then the first draw selected, because the selection looks its numbers up in
// simpatici_.
void wStatsPronNumSpia::Elabora() {
  Log::Write("wStatsPronNumSpia.Elabora");
  SimpaticiCaricati = false;
  grdEstr->DeleteAllRows();
  grdSimp->DeleteAllRows();
  statsfreq::SetEmptyNote(lblGrigliaVuota, QString());
  cmdImporta->setVisible(true);
  cmdImportaTutto->setVisible(true);
  // An archive that cannot be read shows no draw and offers nothing to import.
  auto nonLetto = [this] {
    // Rows are removed here too, since the second read can fail after the draws have been listed.
    grdEstr->DeleteAllRows();
    grdSimp->DeleteAllRows();
    statsfreq::SetEmptyNote(lblGrigliaVuota,
                            statsframe::TestoNonLetto(QStringLiteral("Estrazioni non lette"), mDB::Occupato()));
    for (CustButton* b : {cmdImporta, cmdImportaTutto}) {
      b->setEnabled(false);
      b->setVisible(false);
    }
  };

  std::optional<RecordSet> rs = mDB::GetRs_ESXX(kMaxEstrazioni);
  // No record set together with an error is a failed read and gets the note. No record set without
  // an error, or one with no records, falls to the test below and leaves the list empty with no
  // note.
  if (!rs && mDB::Resolve().Error) {
    nonLetto();
    return;
  }
  if (!rs || rs->RecordCount() < 1) return;
  std::vector<QStringList> rows;
  rows.reserve(static_cast<size_t>(rs->RecordCount()));
  static const char* const kNumeri[] = {"ES01_NUM1", "ES01_NUM2", "ES01_NUM3", "ES01_NUM4",
                                        "ES01_NUM5", "ES01_NUM6", "ES01_NUMJ", "ES01_NUMSS"};
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    QStringList cells;
    cells << mDB::ItalianLongDate(rs->Field("ES01_DATA"));
    for (const char* f : kNumeri) cells << QString::number(rs->Field(f).IntegerValue());
    rows.push_back(cells);
  }
  grdEstr->AddRows(rows);

  // Every number's sympathetic list, from one read of the archive: selecting a
  // draw then only looks its six lists up.
  const mDB::TabellaSimpatici table = mDB::GetTabellaSimpatici();
  if (mDB::Resolve().Error) {
    nonLetto();
    return;
  }
  for (size_t n = 1; n <= 90; ++n) simpatici_[n] = mDB::NumeriSimpaticiDaConteggi(table.Conteggi[n]);

  // Its Change event runs grdEstr_Change and so fills grdSimp. Row 0 is the newest draw, which has
  // no later one to ring.
  if (grdEstr->ListCount() > 0) grdEstr->SetListIndex(0);
}

mDB::NumberList wStatsPronNumSpia::Simpatici(qint64 numero) const {
  // A cell that does not give 1 to 90 gets seven zeros, so callers can read elements 1 to 6
  // without testing.
  if (numero < 1 || numero > 90) return mDB::NumberList(7, 0);
  return simpatici_[static_cast<size_t>(numero)];
}

void wStatsPronNumSpia::grdEstr_Change() {
  if (grdEstr->ListIndex() < 0) return;
  grdSimp->DeleteAllRows();
  // Dropped before the refill, so a paint in between rings nothing on the strength of the former
  // draw's numbers.
  SimpaticiCaricati = false;
  ElaboraSimpatici();
}

void wStatsPronNumSpia::ElaboraSimpatici() {
  Log::Write("wStatsPronNumSpia.ElaboraSimpatici");
  grdSimp->DeleteAllRows();
  const int sel = grdEstr->ListIndex();
  if (sel < 0) return;

  std::array<qint64, 6> numeri{};
  std::array<mDB::NumberList, 6> liste;
  for (int k = 0; k < 6; ++k) numeri[static_cast<size_t>(k)] = mFunz::Val(grdEstr->Cell(sel, k + 1));
  for (size_t k = 0; k < 6; ++k) liste[k] = Simpatici(numeri[k]);

  std::vector<QStringList> rows;
  for (size_t k = 0; k < 6; ++k) {
    QStringList cells = {"N." + QString::number(k + 1), QString::number(numeri[k])};
    // Elements 1 to 5 are the numbers and element 6 the total, which lands in column 7 as the
    // source of the stars; element 0 is not used.
    for (size_t e = 1; e <= 6; ++e) cells << QString::number(liste[k][e]);
    rows.push_back(cells);
  }
  grdSimp->AddRows(rows);
  grdSimp->SetListIndex(0);
  cmdImporta->setEnabled(true);
  cmdImportaTutto->setEnabled(true);

  // Row 0 has no following draw. For the others the flag goes up only now that all six rows are in
  // place, and the repaint is asked for because the row to ring is not the selected one but the
  // one above it.
  if (sel > 0) {
    SimpaticiCaricati = true;
    grdEstr->viewport()->update();
  }
}

int wStatsPronNumSpia::Stelle(qint64 totale) {
  if (totale < 90) return 0;
  if (totale >= 130) return 5;
  // Integer division drops the units: 90 to 99 give 1, 120 to 129 give 4. The tests above keep the
  // result between 1 and 4.
  return static_cast<int>((totale - 80) / 10);
}

// ---- Marks ----

bool wStatsPronNumSpia::Segnato(int row, int column) const {
  // In the draw that came after the selected one, each of its six numbers
  // that is one of the sympathetic numbers shown.
  if (column < 1 || column > 6 || !SimpaticiCaricati || grdSimp->ListCount() != 6 || grdEstr->ListIndex() != row + 1)
    return false;
  // Draws run newest first, so with row 5 selected only the cells of row 4 get this far.
  const qint64 n = mFunz::Val(grdEstr->Cell(row, column));
  for (int i = 0; i < 6; ++i) {
    // Column 7 is left out: it holds a total, and one of 90 or less could equal a drawn number.
    for (int j = 2; j <= 6; ++j) {
      const qint64 s = mFunz::Val(grdSimp->Cell(i, j));
      // A cell without a match writes all 30 comparisons (6 rows of 5), again at each call.
      Log::Write("Check: " + QString::number(n) + " -> " + QString::number(s));
      if (n == s) return true;
    }
  }
  return false;
}

// ---- Import ----

void wStatsPronNumSpia::grdSimp_Change() {
  const int sel = grdSimp->ListIndex();
  if (sel < 0) {
    cmdImporta->SetCaption("Importa simpatici nel sistema");
    return;
  }
  QStringList n;
  for (int c = 2; c <= 6; ++c) n << QString::number(mFunz::Val(grdSimp->Cell(sel, c)));
  cmdImporta->SetCaption("Importa [" + n.join('-') + "] nel sistema");
}

void wStatsPronNumSpia::cmdImporta_Action() {
  const int sel = grdSimp->ListIndex();
  if (sel < 0) return;
  std::vector<qint64> numeri;
  for (int c = 2; c <= 6; ++c) numeri.push_back(mFunz::Val(grdSimp->Cell(sel, c)));
  spiaGemelliTrend::ImportaNelSistema(numeri);
}

void wStatsPronNumSpia::cmdImportaTutto_Action() {
  if (grdSimp->ListIndex() < 0) return;
  std::vector<qint64> numeri;
  for (int r = 0; r < grdSimp->ListCount(); ++r)
    for (int c = 2; c <= 6; ++c) numeri.push_back(mFunz::Val(grdSimp->Cell(r, c)));
  // A number sympathetic to several of the six is passed as often as it appears, up to 30 entries
  // in all; the import selects a number whatever its state, so a repeat does not switch it off.
  spiaGemelliTrend::ImportaNelSistema(numeri);
}
