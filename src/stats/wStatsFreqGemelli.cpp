/*
 * Searches the archive for single twins, pairs and triples of twins and shows each kind in a list
 * of its own. The constructor builds three parallel sets of list, note, timer and button, numbered
 * by part from 1 to 3. cmdElabora_Action clears the lists, starts the timers and hands the queries
 * to ricerca_; each timer then polls its part, and TmrRicerca_Action moves the finished result
 * into the list. Once riempita_ is true for all parts, FineRicerca joins the worker and gives the
 * buttons back. Closing goes through done, which stops timers and search.
 */
#include "wStatsFreqGemelli.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "CustButton.h"
#include "DbSQLite.h"
#include "ListGrid.h"
#include "data/archive/mDB.h"
#include "data/archive/mDB_Stats.h"
#include "mFunz.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "wStatsSpiaGemelliAndamenti.h"

namespace {

// The archive's query of single twins (part 1), pairs (2) and triples (3).
std::optional<RecordSet> TwinQuery(int part, DbSQLite& db) {
  switch (part) {
    case 1: return mDB::GetRs_StatsFreqGemelli1(db);
    case 2: return mDB::GetRs_StatsFreqGemelli2(db);
    case 3: return mDB::GetRs_StatsFreqGemelli3(db);
    // A part outside 1 to 3 yields no result instead of running a query.
    default: return std::nullopt;
  }
}

}  // namespace

wStatsFreqGemelli::wStatsFreqGemelli(QWidget* parent) : QDialog(parent) {
  using namespace spiaGemelliTrend;
  setObjectName("wStatsFreqGemelli");
  statsframe::SetupWindow(this, 960, 560, "Frequenze Gemelli");

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", {20, 508, 200, 32}, "Chiudi");
  lblTitle = statsframe::MakeLabel(this, "lblTitle", {20, 20, 600, 40}, "Frequenze Gemelli", 24, true);
  lblDescr = statsframe::MakeLabel(this, "lblDescr", {20, 72, 920, 50},
                       "La Frequenza Gemelli è il numero di volte che un gemello, una coppia o una tripla sono "
                       "usciti in tutte le estrazioni.\nVerranno ricercate tutte le combinazioni di Gemelli "
                       "possibili e confrontate con tutte le estrazioni dall'inizio ad oggi.",
                       14, true);
  cmdElabora = statsframe::MakeCommandButton(this, "cmdElabora", {740, 508, 200, 32}, "Ricerca Gemelli");

  const QRect listRects[3] = {{20, 134, 230, 310}, {260, 134, 300, 310}, {570, 134, 370, 310}};
  const QRect buttonRects[3] = {{20, 450, 230, 32}, {260, 450, 300, 32}, {570, 450, 370, 32}};
  const char* const captions[3] = {"Importa gemello nel sistema", "Importa coppia di gemelli nel sistema",
                                   "Importa tripla di gemelli nel sistema"};
  // Pointers to the members, so that one loop can create the widgets and still store each in its
  // own named field.
  ListGrid** lists[3] = {&grdRis1, &grdRis2, &grdRis3};
  QTimer** timers[3] = {&TmrRicerca1, &TmrRicerca2, &TmrRicerca3};
  CustButton** buttons[3] = {&cmdImporta1, &cmdImporta2, &cmdImporta3};
  for (int k = 0; k < 3; ++k) {
    const int part = k + 1;
    // A list has part + 2 columns: 3, 4 and 5. The Latin-1 buffer behind the name is a temporary
    // that lasts until this call has returned.
    ListGrid* l = NuovaLista(this, QStringLiteral("grdRis%1").arg(part).toLatin1().constData(), part + 2, listRects[k]);
    QStringList widths;
    for (int c = 0; c < part + 2; ++c) widths << QStringLiteral("70");
    l->SetColumnWidths(widths.join(','));
    // Position, the twins, the count in bold; the selected row's texts stand
    // out only while the window is the active one.
    const int last = part + 1;
    for (int c = 0; c <= last; ++c) {
      l->SetColumn(c, c == 0      ? GridColumn::Sched(*this)
                      : c == last ? GridColumn::Ris(*this).SetText(&ColorTextVolte).SetBold()
                                  : GridColumn::Row(*this).SetText(&ColorTextNum, &ColorTextNumSel));
    }
    l->Delegate()->SetSelectedTextWhileActive(true);
    *lists[k] = l;
    lblGrigliaVuota[static_cast<size_t>(k)] = statsfreq::MakeEmptyNote(l);

    auto* t = new QTimer(this);
    t->setObjectName(QString("TmrRicerca%1").arg(part));
    // The timer is only set up here; cmdElabora_Action starts it.
    t->setInterval(300);
    // part is captured by value, as the loop's variables are gone when the timer fires.
    connect(t, &QTimer::timeout, this, [this, part] { TmrRicerca_Action(part); });
    *timers[k] = t;
  }
  for (int k = 0; k < 3; ++k) {
    const int part = k + 1;
    CustButton* b = statsframe::MakeCommandButton(this, QString("cmdImporta%1").arg(part).toLatin1().constData(), buttonRects[k],
                                    captions[k]);
    // Nothing can be imported before a search; FineRicerca decides when the button opens.
    b->setEnabled(false);
    connect(b, &CustButton::Action, this, [this, part] { cmdImporta_Action(part); });
    *buttons[k] = b;
  }
  cmdGuida = statsframe::MakeHelpButton(this, {850, 10, 100, 32}, "/frequenze-gemelli/");
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);

  connect(cmdClose, &CustButton::Action, this, &wStatsFreqGemelli::cmdClose_Action);
  connect(cmdElabora, &CustButton::Action, this, &wStatsFreqGemelli::cmdElabora_Action);

  // Open event.
  SettaGriglia();
}

// Stops the worker while the window's members still exist, for a window destroyed without passing
// through done.
wStatsFreqGemelli::~wStatsFreqGemelli() { ricerca_.Stop(); }

// Gives nullptr for a part outside 1 to 3; the callers here use the result unchecked, so they must
// pass a valid part.
ListGrid* wStatsFreqGemelli::Griglia(int part) const {
  return part == 1 ? grdRis1 : part == 2 ? grdRis2 : part == 3 ? grdRis3 : nullptr;
}

QTimer* wStatsFreqGemelli::Timer(int part) const {
  return part == 1 ? TmrRicerca1 : part == 2 ? TmrRicerca2 : part == 3 ? TmrRicerca3 : nullptr;
}

CustButton* wStatsFreqGemelli::PulsanteImporta(int part) const {
  return part == 1 ? cmdImporta1 : part == 2 ? cmdImporta2 : part == 3 ? cmdImporta3 : nullptr;
}

void wStatsFreqGemelli::SettaGriglia() {
  grdRis1->SetHeadings({"Posizione", "Gemello", "N.Uscite"});
  grdRis2->SetHeadings({"Posizione", "Gemello 1", "Gemello 2", "N.Uscite"});
  grdRis3->SetHeadings({"Posizione", "Gemello 1", "Gemello 2", "Gemello 3", "N.Uscite"});
  for (int part = 1; part <= 3; ++part) {
    ListGrid* l = Griglia(part);
    // The position is first and the count last, whatever the number of twins between them, so one
    // rule serves lists of 3, 4 and 5 columns.
    const int last = l->ColumnCount() - 1;
    for (int c = 0; c <= last; ++c)
      l->SetColumnAlignment(c, c == 0 || c == last ? Qt::AlignRight : Qt::AlignHCenter);
  }
}

void wStatsFreqGemelli::cmdElabora_Action() {
  SettaGriglia();
  grdRis1->DeleteAllRows();
  grdRis2->DeleteAllRows();
  grdRis3->DeleteAllRows();
  for (QLabel* note : lblGrigliaVuota) statsfreq::SetEmptyNote(note, QString());
  // Both stay disabled until FineRicerca, so this button cannot start a second search over a
  // running one.
  cmdElabora->setEnabled(false);
  cmdClose->setEnabled(false);
  // Cleared flags make TmrRicerca_Action wait for all three parts of the new search.
  riempita_ = {false, false, false};
  inCorso_ = true;
  for (int part = 1; part <= 3; ++part) Timer(part)->start();
  // With no archive object the search is given an empty file name.
  const QString archive = mDB::DB ? mDB::DB->DatabaseFile : QString();
  ricerca_.Start(archive, 3, QueryRicerca ? QueryRicerca : StatsFreqRicerca::Query(TwinQuery));
}

// For posizione 1, assieme "11-22", totVolte "7" and k = 3 the row is "1°", "11", "22", "", "7": a
// missing piece still takes a cell, which keeps the count in the last column.
QStringList wStatsFreqGemelli::RigaGemelli(int posizione, const QString& assieme, const QString& totVolte, int k) {
  QStringList row = {QString::number(posizione) + QStringLiteral("°")};
  const QStringList pieces = assieme.trimmed().split('-');
  for (int i = 0; i < k; ++i) {
    if (i < pieces.size() && !pieces[i].isEmpty())
      row << ("00" + pieces[i]).right(2);
    else
      row << QString();
  }
  row << totVolte.trimmed();
  return row;
}

void wStatsFreqGemelli::TmrRicerca_Action(int part) {
  // Not ready yet: the timer keeps running and asks again 300 ms later.
  if (!ricerca_.Finished(part)) return;
  // Stopped first, so that a part is taken and listed once per search.
  Timer(part)->stop();
  std::optional<RecordSet> rs = ricerca_.TakeResult(part);
  ListGrid* l = Griglia(part);
  if (ricerca_.Failed(part))
    statsfreq::SetEmptyNote(lblGrigliaVuota[static_cast<size_t>(part - 1)],
                            statsframe::TestoNonLetto(QStringLiteral("Ricerca non riuscita"), ricerca_.Occupato(part)));
  if (rs && rs->RecordCount() > 0) {
    std::vector<QStringList> rows;
    int posizione = 0;
    // Positions follow the order of the query's rows, starting at 1; rows with equal counts still
    // get different positions.
    for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
      ++posizione;
      rows.push_back(RigaGemelli(posizione, mDB::StringValueUTF8(rs->Field("Assieme")),
                                 mDB::StringValueUTF8(rs->Field("TotVolte")), part));
    }
    l->AddRows(rows);
  }
  if (l->ListCount() > 0) l->SetListIndex(0);
  // Without this flag for an empty or failed part, the search and close buttons would stay
  // disabled.
  riempita_[static_cast<size_t>(part - 1)] = true;
  // The search ends once all three lists have been filled, whatever each query gave.
  if (riempita_[0] && riempita_[1] && riempita_[2]) FineRicerca();
}

void wStatsFreqGemelli::FineRicerca() {
  ricerca_.Join();  // the worker has ended
  // One condition, rows in the triples list, governs all three import buttons.
  const bool conTriple = grdRis3->ListCount() > 0;
  // A search that could not read the archive offers nothing to import.
  const bool fallita = ricerca_.Failed(1) || ricerca_.Failed(2) || ricerca_.Failed(3);
  for (CustButton* b : {cmdImporta1, cmdImporta2, cmdImporta3}) {
    b->setEnabled(conTriple);
    // Visibility is set at the end of each search, so a good one brings back the buttons that a
    // failed one hid.
    b->setVisible(!fallita);
  }
  cmdElabora->setEnabled(true);
  cmdClose->setEnabled(true);
  inCorso_ = false;
}

void wStatsFreqGemelli::cmdImporta_Action(int part) {
  ListGrid* l = Griglia(part);
  const int sel = l->ListIndex();
  // Without a selected row there is nothing to import.
  if (sel < 0) return;
  std::vector<qint64> numeri;
  // Column 0 is the position, so the twins of part 2, for example, are read from columns 1 and 2.
  for (int c = 1; c <= part; ++c) numeri.push_back(mFunz::Val(l->Cell(sel, c)));
  spiaGemelliTrend::ImportaNelSistema(numeri);
}

// Routes the request through the button; cmdClose_Action then calls QDialog::reject by its
// qualified name, since a plain reject() there would come back here.
void wStatsFreqGemelli::reject() { pushChiudi_Action(); }

void wStatsFreqGemelli::cmdClose_Action() { QDialog::reject(); }

void wStatsFreqGemelli::pushChiudi_Action() { cmdClose->Push(); }

void wStatsFreqGemelli::done(int r) {
  // The timers go first, so no later tick polls a search that has been stopped.
  for (int part = 1; part <= 3; ++part) Timer(part)->stop();
  ricerca_.Stop();
  inCorso_ = false;
  QDialog::done(r);
}

