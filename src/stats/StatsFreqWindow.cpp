/*
 * Builds the dialog from a Form and runs its search as a cycle between the user-interface thread
 * and one worker. cmdElabora_Action clears the grid, locks the buttons and starts ThrRicerca;
 * TmrRicerca_Action later takes the record set, turns it into grid rows and unlocks the buttons.
 * bRicercaInCorso marks the time between the two, and whichever of them or FermaRicerca ends a
 * search must clear it. Once the rows are shown the record set is dropped, so the imports read
 * their numbers back from the grid cells.
 */
#include "StatsFreqWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "ControlPaint.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "StatsChronoFrame.h"
#include "StatsFreqForm.h"
#include "wStatsSpiaGemelliAndamenti.h"

// ---- Window ----

StatsFreqWindow::StatsFreqWindow(const Form& form, QWidget* parent)
    : QDialog(parent), ThrRicerca(form.nome), form_(form) {
  setObjectName(form.nome);
  statsframe::SetupWindow(this, 750, 560, form.titolo);

  cmdClose = statsframe::MakeCommandButton(this, "cmdClose", form.rClose, QStringLiteral("Chiudi"));
  lblTitle = statsframe::MakeLabel(this, "lblTitle", form.rTitle, form.titolo, 24, true);
  lblDescr = statsframe::MakeLabel(this, "lblDescr", form.rDescr, form.descrizione, 14, true);
  statsfreq::FitLabelText(lblDescr);
  cmdElabora = statsframe::MakeCommandButton(this, "cmdElabora", form.rElabora, form.ricerca);

  // Two columns more than the numbers: the position in front and the count at the end. A pair
  // window has columns 0 to 3, with the numbers in 1 and 2.
  grdRis = statsfreq::MakeGrid(this, "grdRis", form.numeri + 2, form.rGrid);
  QStringList widths;
  for (int w : form.larghezze) widths << QString::number(w);
  grdRis->SetColumnWidths(widths.join(','));
  lblGrigliaVuota = statsfreq::MakeEmptyNote(grdRis);

  lblMaxRis = statsframe::MakeLabel(this, "lblMaxRis", form.rMaxRis, form.maxRis, 14, true);
  statsfreq::FitLabelText(lblMaxRis);
  cboMaxRis = new QComboBox(this);
  cboMaxRis->setObjectName(QStringLiteral("cboMaxRis"));
  cboMaxRis->setGeometry(form.rCboMaxRis);
  cboMaxRis->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  // LimiteRighe maps these items by index, not by text, so a change of order or values here must
  // be made there too.
  cboMaxRis->addItems({QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("5000")});
  cboMaxRis->setCurrentIndex(0);

  TmrRicerca = new QTimer(this);
  TmrRicerca->setObjectName(QStringLiteral("TmrRicerca"));
  // The poll backs up the wake-up the worker posts when it ends; either one may be the first to
  // find the search finished.
  TmrRicerca->setInterval(300);
  TmrRicerca->setSingleShot(false);

  cmdImporta = statsframe::MakeCommandButton(this, "cmdImporta", form.rImporta, form.importa);
  cmdImportaAll = statsframe::MakeCommandButton(this, "cmdImportaAll", form.rImportaAll, form.importaAll);
  cmdImporta->setEnabled(false);
  cmdImportaAll->setEnabled(false);
  cmdGuida = statsframe::MakeHelpButton(this, QRect(640, 10, 100, 32), form.guida);
  pushChiudi = statsframe::MakeEscButton(this, cmdClose);

  // Position, the numbers, the count in bold; the selected row's texts
  // stand out only while the window is the active one.
  const int last = grdRis->ColumnCount() - 1;
  for (int c = 0; c <= last; ++c) {
    grdRis->SetColumn(c, c == 0      ? GridColumn::Sched(*this)
                         : c == last ? GridColumn::Ris(*this).SetText(&ColorTextVolte).SetBold()
                                     : GridColumn::Row(*this).SetText(&ColorTextNum, &ColorTextNumSel));
  }
  grdRis->Delegate()->SetSelectedTextWhileActive(true);

  connect(cmdClose, &CustButton::Action, this, &StatsFreqWindow::cmdClose_Action);
  connect(cmdElabora, &CustButton::Action, this, &StatsFreqWindow::cmdElabora_Action);
  connect(TmrRicerca, &QTimer::timeout, this, &StatsFreqWindow::TmrRicerca_Action);
  connect(cmdImporta, &CustButton::Action, this, &StatsFreqWindow::cmdImporta_Action);
  connect(cmdImportaAll, &CustButton::Action, this, &StatsFreqWindow::cmdImportaAll_Action);

  Event_Open();
}

// The worker's end callback holds this window's pointer, so the thread must be joined while the
// window and its child timer still exist.
StatsFreqWindow::~StatsFreqWindow() { FermaRicerca(); }

void StatsFreqWindow::Event_Open() { SettaGriglia(); }

void StatsFreqWindow::SettaGriglia() {
  const int last = form_.numeri + 1;
  grdRis->SetHeading(0, QStringLiteral("Posizione"));
  for (int k = 1; k <= form_.numeri; ++k) grdRis->SetHeading(k, QStringLiteral("Estratto %1").arg(k));
  grdRis->SetHeading(last, QStringLiteral("N.Uscite"));
  grdRis->SetColumnAlignment(0, Qt::AlignRight);
  for (int k = 1; k <= form_.numeri; ++k) grdRis->SetColumnAlignment(k, Qt::AlignHCenter);
  grdRis->SetColumnAlignment(last, Qt::AlignRight);
}

void StatsFreqWindow::cmdClose_Action() { close(); }

// The search is ended before QDialog::done hides the window and reports the result to its
// listeners.
void StatsFreqWindow::done(int result) {
  FermaRicerca();
  QDialog::done(result);
}

// Runs from both done() and the destructor, so it must bear being called twice: the second time
// there is no thread left and the flag is already false. A wake-up the worker had queued can still
// arrive after the join; TmrRicerca_Action ignores it because the flag is cleared here. The
// buttons are unlocked so that the window can be used if it is shown again.
void StatsFreqWindow::FermaRicerca() {
  TmrRicerca->stop();
  ThrRicerca.Stop();
  if (bRicercaInCorso) {
    bRicercaInCorso = false;
    rsRic.reset();
    cmdElabora->setEnabled(true);
    cmdClose->setEnabled(true);
  }
}

// An index outside 1 to 3, including -1 for no selection, falls back to 100 rows.
qint64 StatsFreqWindow::LimiteRighe(int index) {
  switch (index) {
    case 1: return 500;
    case 2: return 1000;
    case 3: return 5000;
    default: return 100;
  }
}

QString StatsFreqWindow::TestoNessunRisultato() const {
  return form_.numeri == 2 ? QStringLiteral("Nessun ambo trovato nell'archivio.")
                           : QStringLiteral("Nessun terno trovato nell'archivio.");
}

QString StatsFreqWindow::TestoRicercaNonRiuscita(bool occupato) {
  return statsframe::TestoNonLetto(QStringLiteral("Ricerca non riuscita"), occupato);
}

void StatsFreqWindow::cmdElabora_Action() {
  if (bRicercaInCorso) return;
  SettaGriglia();
  grdRis->DeleteAllRows();
  statsfreq::SetEmptyNote(lblGrigliaVuota, QString());
  cmdElabora->setEnabled(false);
  cmdClose->setEnabled(false);
  rsRic.reset();
  bRicercaInCorso = true;
  TmrRicerca->start();
  // The path is read here, on the user-interface thread, so the worker gets its own copy and does
  // not touch mDB::DB.
  const QString archivio = mDB::DB ? mDB::DB->DatabaseFile : QString();
  // The worker only posts a wake-up: the result is taken on this thread.
  const auto query = form_.query;
  // One part only, so the part number is ignored. The query pointer is captured by value, and the
  // queued call makes TmrRicerca_Action run on the window's thread and not on the worker's.
  ThrRicerca.Start(
      archivio, 1, [query](int, DbSQLite& db) { return query(db); },
      [this] { QMetaObject::invokeMethod(this, &StatsFreqWindow::TmrRicerca_Action, Qt::QueuedConnection); });
}

void StatsFreqWindow::TmrRicerca_Action() {
  // Reached by the timer and by the worker's wake-up. The first call that finds the part finished
  // does the work; a later one stops here because the flag is already cleared.
  if (!bRicercaInCorso || !ThrRicerca.Finished()) return;
  TmrRicerca->stop();
  // The finished flag is published before the thread itself has ended, so the join waits for its
  // last steps, the end callback included.
  ThrRicerca.Join();
  rsRic = ThrRicerca.TakeResult();
  const bool failed = ThrRicerca.Failed();
  const bool occupato = ThrRicerca.Occupato();

  if (rsRic && rsRic->RecordCount() > 0) {
    // The limit is applied here and not in the query: with 100 chosen and 2500 records found, the
    // first 100 become rows. The choice is read when the result arrives, not when the search
    // starts.
    const qint64 limite = LimiteRighe(cboMaxRis->currentIndex());
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(std::min<qint64>(limite, rsRic->RecordCount())));
    const int cAssieme = rsRic->ColumnIndex(QStringLiteral("Assieme"));
    const int cVolte = rsRic->ColumnIndex(QStringLiteral("TotVolte"));
    qint64 pos = 0;
    for (int r = 0; r < rsRic->RecordCount() && pos < limite; ++r) {
      ++pos;
      QStringList row;
      row << QString::number(pos) + QStringLiteral("°");
      // The numbers come joined in one field: "5-12" is split into "5" and "12" and shown as "05"
      // and "12", since the last two characters of "005" are "05". A pair row then has four cells,
      // and the count falls in the last column only if the field holds as many numbers as
      // form_.numeri.
      const QStringList pieces = mDB::StringValueUTF8(rsRic->Field(r, cAssieme)).split(QLatin1Char('-'));
      for (const QString& p : pieces) row << (QStringLiteral("00") + p.trimmed()).right(2);
      row << mDB::StringValueUTF8(rsRic->Field(r, cVolte));
      rows.push_back(std::move(row));
    }
    grdRis->AddRows(rows);
  }
  rsRic.reset();

  const bool conRighe = grdRis->ListCount() > 0;
  if (conRighe) {
    grdRis->SetListIndex(0);
  } else {
    statsfreq::SetEmptyNote(lblGrigliaVuota, failed ? TestoRicercaNonRiuscita(occupato) : TestoNessunRisultato());
  }
  // An empty result leaves the buttons visible but disabled; a failed one hides them as well. Both
  // states are set after each search, so a later success brings them back.
  for (CustButton* b : ImportButtons) {
    b->setEnabled(conRighe);
    b->setVisible(!failed);
  }
  bRicercaInCorso = false;
  cmdElabora->setEnabled(true);
  cmdClose->setEnabled(true);
}

std::vector<qint64> StatsFreqWindow::NumeriRiga(int row) const {
  std::vector<qint64> out;
  for (int c = 1; c <= form_.numeri; ++c) out.push_back(grdRis->CellNumber(row, c));
  return out;
}

qint64 StatsFreqWindow::UsciteRiga(int row) const {
  return grdRis->CellNumber(row, form_.numeri + 1);
}

void StatsFreqWindow::cmdImporta_Action() {
  const int row = grdRis->ListIndex();
  if (row < 0) return;
  spiaGemelliTrend::ImportaNelSistema(NumeriRiga(row));
}

void StatsFreqWindow::cmdImportaAll_Action() {
  ImportaPerUscite([](qint64) { return true; });
}

// Joins the numbers of the accepted rows into one list, in row order and with repeats kept: rows
// 05-12 and 05-30 give 5, 12, 5, 30. When the grid has rows but none passes the test, the import
// is still called, with an empty list.
void StatsFreqWindow::ImportaPerUscite(const std::function<bool(qint64)>& passa) {
  if (grdRis->ListCount() == 0) return;
  std::vector<qint64> numeri;
  for (int row = 0; row < grdRis->ListCount(); ++row) {
    if (!passa(UsciteRiga(row))) continue;
    const std::vector<qint64> riga = NumeriRiga(row);
    numeri.insert(numeri.end(), riga.begin(), riga.end());
  }
  spiaGemelliTrend::ImportaNelSistema(numeri);
}
