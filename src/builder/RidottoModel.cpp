/*
 * Feeds a grid from a compact store of number columns, working out texts and marks on demand.
 * Replacing or clearing the columns resets the model, and on that signal the grid drops its
 * selection, recounts its rows and scrolls to the top. Marks travel the other way: the model's
 * callback asks the grid, which reads the page's state. That state is frozen while a paint runs,
 * so all cells of one picture agree; outside a paint it is fetched anew at each call.
 */
#include "RidottoModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "ControlPaint.h"

using risultato::kColonne;

// ---- model -------------------------------------------------------------------------

RidottoModel::RidottoModel(QObject* parent) : QAbstractTableModel(parent) {}

void RidottoModel::Imposta(ColonneCompatte colonne) {
  beginResetModel();
  colonne_ = std::move(colonne);
  endResetModel();
}

void RidottoModel::Svuota() {
  beginResetModel();
  colonne_.Clear();
  endResetModel();
}

risultato::ValoriRiga RidottoModel::Riga(qint64 row) const {
  return risultato::Valori(colonne_.Id(row), colonne_.At(row));
}

int RidottoModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent must report no rows.
  if (parent.isValid()) return 0;
  // Qt counts rows in int and the store in qint64; a larger count is capped at INT_MAX instead of
  // being cut to a wrong value.
  return static_cast<int>(std::min<qint64>(colonne_.Count(), INT_MAX));
}

int RidottoModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColonne; }

QVariant RidottoModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return risultato::Testo(Riga(index.row()), index.column());
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(risultato::Allineamento(index.column()) | Qt::AlignVCenter);
  if (role == GridDelegate::MarkRole) return Segni ? Segni(index.row(), index.column()) : 0;
  return {};
}

QVariant RidottoModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return risultato::Intestazione(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

Qt::ItemFlags RidottoModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- view ----------------------------------------------------------------------------

namespace {

bool Divisore(int column) {
  switch (column) {
    case 1: case 7: case 8: case 10: case 11: case 13: case 19: case 22:
      return true;
    default:
      return false;
  }
}

// The lower bound keeps out 0, which 11 also divides, and the upper one 99: only 11, 22 and so on
// up to 88 pass.
bool Gemello(qint64 n) { return n >= 11 && n <= 88 && n % 11 == 0; }

}  // namespace

GrigliaRidotto::GrigliaRidotto(QWidget* parent) : VirtualGrid(kAltezzaRiga, parent), model_(new RidottoModel(this)) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The system font of the forms is Open Sans.
  setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  horizontalHeader()->setFont(font());
  ColumnsChanged();
  for (int c = 0; c < kColonne; ++c) SetColumnWidth(c, risultato::Larghezza(c));
  // New rows, or none: the selection goes, the first row comes into view.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    SetListIndex(-1);
    RowsChanged();
    scrollToTop();
  });

  // The looks read the state taken at each paint: column number, the six
  // numbers with their marks, the statistics.
  const StatoPitturaRisultato& s = stato_;
  // The delegate is given addresses inside stato_, so a refresh must assign into that same object;
  // replacing it elsewhere would leave the delegate reading old colours.
  auto* segni = new NumberMarksDelegate(
      Delegate(), {&s.ColoreGruppo[0], &s.ColoreGruppo[1], &s.ColoreGruppo[2]}, kColoreZero);
  for (int c = 0; c < kColonne; ++c) {
    GridColumn look = c == risultato::kCol      ? GridColumn::Sched(s)
                      : c <= risultato::kNum6 ? GridColumn::Row(s)
                                                : GridColumn::Ris(s);
    SetColumn(c, look.SetLines(Divisore(c)));
    if (c >= risultato::kNum1 && c <= risultato::kNum6) SetColumnDelegate(c, segni);
  }
  model_->Segni = [this](qint64 row, int column) { return Segni(row, column); };
}

QString GrigliaRidotto::Cell(qint64 row, int column) const {
  // Riga makes no range check of its own, so rows outside the list have to stop here.
  if (row < 0 || row >= ListCount()) return {};
  return risultato::Testo(model_->Riga(row), column);
}

bool GrigliaRidotto::SortColumn(int) { return true; }

const StatoPitturaRisultato& GrigliaRidotto::StatoCorrente() const {
  // While inPittura_ is set the stored copy is returned, which spares a call to Stato for each
  // cell and keeps the selection fixed too.
  if (!inPittura_) {
    stato_ = Stato ? Stato() : StatoPitturaRisultato();
    indiceSelezionato_ = ListIndex();
  }
  return stato_;
}

bool GrigliaRidotto::RowSelected(qint64 row) const {
  StatoCorrente();
  // Index -1 means no selection, so a row of -1 must not match it.
  return row >= 0 && row == indiceSelezionato_;
}

int GrigliaRidotto::Segni(qint64 row, int column) const {
  if (column < risultato::kNum1 || column > risultato::kNum6 || row < 0 || row >= ListCount()) return 0;
  const StatoPitturaRisultato& s = StatoCorrente();
  // Grid column 1 reads element 0 and column 6 element 5.
  const qint64 n = model_->Colonne().At(row)[static_cast<size_t>(column - risultato::kNum1)];
  // Marks are bits that add up: with the twins condition on and 33 in the second group, a 33 gets
  // kTwin and kGroup2 together.
  int segni = 0;
  if (s.bGemelli && Gemello(n)) segni |= NumberMarksDelegate::kTwin;
  static constexpr int kGruppo[3] = {NumberMarksDelegate::kGroup1, NumberMarksDelegate::kGroup2,
                                     NumberMarksDelegate::kGroup3};
  for (size_t gr = 0; gr < 3; ++gr)
    if (s.bGrpNum[gr] && s.GrpNums[gr].contains(n)) segni |= kGruppo[gr];
  for (size_t f = 0; f < 2; ++f)
    if (s.bUsaFissa[f] && s.Fissa[f] == n) segni |= NumberMarksDelegate::kFixed;
  // Unlike the other marks, this one depends on no setting of the page.
  if (n == 0) segni |= NumberMarksDelegate::kZero;
  return segni;
}

void GrigliaRidotto::paintEvent(QPaintEvent* event) {
  // The state has to be taken before the flag goes up: StatoCorrente stops refreshing once
  // inPittura_ is set, and the paint would reuse the state left by an earlier call.
  StatoCorrente();
  inPittura_ = true;
  VirtualGrid::paintEvent(event);
  inPittura_ = false;
}
