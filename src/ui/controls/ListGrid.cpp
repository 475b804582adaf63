/*
 * Holds the rows of a text table and shows them in a view whose cells a delegate paints. The model
 * answers either from its own cells or from a function of the owner, and the view gathers what it
 * says of a cell into a GridCell for the column's delegate. The view paints the listed rows first,
 * then goes on with empty ones down to the bottom edge. Selection runs from Qt's selection model
 * through SyncListIndex into listIndex_, and from there to the painting and the Change signal, so
 * whatever replaces the rows must end in SyncListIndex.
 */
#include "ListGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ControlPaint.h"
#include "GridHeading.h"
#include "mFunz.h"

// ---- RowRecord ----------------------------------------------------------------

DatabaseField RowRecord::Field(const QString& name) const {
  // source_ may be null here, so this test has to come before the column lookup.
  if (!IsValid()) return DatabaseField();
  const int column = source_->ColumnIndex(name);
  if (column < 0) return DatabaseField();
  return source_->Field(row_, column);
}

// ---- ListGridModel ------------------------------------------------------------

ListGridModel::ListGridModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::max(1, columnCount)) {
  // One entry per column from the start, so SetHeading can assign by index.
  for (int c = 0; c < columns_; ++c) headings_ << QString();
  alignment_.fill(Qt::AlignLeft, columns_);
}

int ListGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant ListGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return Cell(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(index.column()) | Qt::AlignVCenter);
  if (role == Qt::ToolTipRole) {
    // names_ stays empty until SetNameColumn is first called for an existing column, hence the
    // size test before the lookup.
    if (index.column() < names_.size() && names_[index.column()]) return Cell(index.row(), index.column());
    return {};
  }
  if (role == GridDelegate::MarkRole) return marks_ ? marks_(index.row(), index.column()) : 0;
  return {};
}

void ListGridModel::SetNameColumn(int column, bool name) {
  if (column < 0 || column >= columns_) return;
  if (names_.size() < columns_) names_.resize(columns_, false);
  names_[column] = name;
}

QVariant ListGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return Heading(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(section) | Qt::AlignVCenter);
  return {};
}

// Every reader of a cell's text comes through here, so the range test guards the owner's source as
// well as cells_. Stored cells lie row after row: with 3 columns, row 2, column 1 is entry 2 * 3 +
// 1 = 7. The product is worked out in size_t because it may exceed an int.
QString ListGridModel::Cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return QString();
  if (source_) return source_(row, column);
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

void ListGridModel::SetHeading(int column, const QString& text) {
  if (column < 0 || column >= columns_) return;
  headings_[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListGridModel::SetAlignment(int column, Qt::Alignment alignment) {
  if (column < 0 || column >= columns_) return;
  alignment_[column] = alignment;
  emit headerDataChanged(Qt::Horizontal, column, column);
  // Without rows there is no last cell to name, so the signal is left out.
  if (rows_ > 0) emit dataChanged(index(0, column), index(rows_ - 1, column));
}

Qt::Alignment ListGridModel::Alignment(int column) const {
  return column >= 0 && column < columns_ ? alignment_[column] : Qt::Alignment(Qt::AlignLeft);
}

// Drops the contents alone: headings, alignments, name columns and the mark source stay for the
// next rows.
void ListGridModel::DeleteAllRows() {
  beginResetModel();
  rows_ = 0;
  cells_.clear();
  tags_.clear();
  source_ = nullptr;
  endResetModel();
}

void ListGridModel::SetRowSource(int rows, CellSource source, std::vector<RowRecord> tags) {
  beginResetModel();
  cells_.clear();
  source_ = std::move(source);
  // An empty source leaves no rows whatever `rows` says, since Cell would otherwise look into the
  // cells_ just cleared.
  rows_ = source_ ? std::max(0, rows) : 0;
  tags_ = source_ ? std::move(tags) : std::vector<RowRecord>();
  endResetModel();
}

void ListGridModel::ColumnChanged(int column) {
  if (rows_ > 0 && column >= 0 && column < columns_) emit dataChanged(index(0, column), index(rows_ - 1, column));
}

void ListGridModel::AddRows(const std::vector<QStringList>& rows, std::vector<RowRecord> tags) {
  // beginInsertRows takes the last row inclusively, so an empty list would give it a range that
  // ends before it starts.
  if (rows.empty()) return;
  // Given rows and stored rows do not mix. This must come before `first` is read, as it sets rows_
  // back to 0.
  if (source_) DeleteAllRows();
  const int first = rows_;
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  cells_.reserve(cells_.size() + rows.size() * static_cast<size_t>(columns_));
  for (const QStringList& r : rows) {
    for (int c = 0; c < columns_; ++c) cells_.push_back(c < r.size() ? r[c] : QString());
  }
  // Keeps tags_ in step with the rows: 3 rows held and 2 added with a single tag make 5 entries,
  // the last an invalid RowRecord. Tags beyond the added rows are dropped.
  tags_.resize(static_cast<size_t>(first));
  for (size_t i = 0; i < rows.size(); ++i) tags_.push_back(i < tags.size() ? std::move(tags[i]) : RowRecord());
  rows_ += static_cast<int>(rows.size());
  endInsertRows();
}

RowRecord ListGridModel::RowTag(int row) const {
  // A row source may come with fewer tags than rows, so the row is checked against both counts.
  if (row < 0 || row >= rows_ || static_cast<size_t>(row) >= tags_.size()) return RowRecord();
  return tags_[static_cast<size_t>(row)];
}

// ---- PaintedGrid ------------------------------------------------------------------

namespace {

// The heading row is as high as it is told, whatever the style would ask for,
// so a list grid 47 points high shows its heading and one row without a
// scroll bar.
class PaintedGridHeader : public GridHeading {
 public:
  PaintedGridHeader(QWidget* parent, int height) : GridHeading(parent), height_(height) {}
  // The view places the header itself and reads only its height; the width
  // is the sections' length, so that no heading is measured each time one is
  // set (QHeaderView's own hint measures every heading's text again).
  QSize sizeHint() const override { return {length(), height_}; }
  int height_;
};

}  // namespace

PaintedGrid::PaintedGrid(int rowHeight, QWidget* parent)
    : QTableView(parent), rowHeight_(rowHeight), delegate_(new GridDelegate(this)) {
  // SetHeadingHeight casts the horizontal header to this class without a check, so no other header
  // may take its place.
  setHorizontalHeader(new PaintedGridHeader(this, rowHeight));
  setItemDelegate(delegate_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setSortingEnabled(false);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);

  QHeaderView* v = verticalHeader();
  v->hide();
  // Matches the lowest row height SetRowHeight accepts.
  v->setMinimumSectionSize(1);
  v->setSectionResizeMode(QHeaderView::Fixed);
  v->setDefaultSectionSize(rowHeight);

  QHeaderView* h = horizontalHeader();
  h->setSectionResizeMode(QHeaderView::Fixed);
  h->setStretchLastSection(false);
  // Lets a width of 0 in the widths text close a column completely.
  h->setMinimumSectionSize(0);
  h->setHighlightSections(false);
  h->setSectionsMovable(false);
  h->setSectionsClickable(false);
  h->setSortIndicatorShown(false);
  h->setFixedHeight(rowHeight);
}

// The height is at least 1 because paintEvent steps down by rowHeight_ and would never finish with
// 0. The heading row follows, so a heading height of its own has to be set after this.
void PaintedGrid::SetRowHeight(int height) {
  rowHeight_ = std::max(1, height);
  verticalHeader()->setDefaultSectionSize(rowHeight_);
  SetHeadingHeight(rowHeight_);
  viewport()->update();
}

void PaintedGrid::SetHeadingHeight(int height) {
  // The view reads this through sizeHint when it lays itself out, so it is set before
  // updateGeometries.
  static_cast<PaintedGridHeader*>(horizontalHeader())->height_ = height;
  horizontalHeader()->setFixedHeight(height);
  updateGeometries();
}

void PaintedGrid::SetTextMargin(int margin) {
  delegate_->SetTextMargins(margin, margin);
  viewport()->update();
}

void PaintedGrid::SetColumn(int column, GridColumn look) {
  delegate_->SetColumn(column, std::move(look));
  // Called after the delegate has the look, because ListGrid reads it back through Column.
  ColumnLookSet(column);
  viewport()->update();
}

void PaintedGrid::SetColumnDelegate(int column, GridDelegate* delegate) {
  if (!delegate) return;
  // Qt takes no ownership of a column's delegate; the parent is what makes the grid delete it.
  delegate->setParent(this);
  setItemDelegateForColumn(column, delegate);
  viewport()->update();
}

// A column without a delegate of its own, or with one that is no GridDelegate, falls back to the
// grid's.
GridDelegate* PaintedGrid::DelegateFor(int column) const {
  if (auto* own = dynamic_cast<GridDelegate*>(itemDelegateForColumn(column))) return own;
  return delegate_;
}

bool PaintedGrid::RowSelected(qint64 row) const {
  const QItemSelectionModel* sel = selectionModel();
  return sel && row >= 0 && row < RowsListed() && sel->isRowSelected(static_cast<int>(row), QModelIndex());
}

int PaintedGrid::CellMark(qint64 row, int column) const {
  return model() ? model()->index(static_cast<int>(row), column).data(GridDelegate::MarkRole).toInt() : 0;
}

GridCell PaintedGrid::CellAt(qint64 row, int column) const { return CellOfGrid(*this, row, column); }

GridText PaintedGrid::TextOf(qint64 row, int column) const {
  return DelegateFor(column)->TextOf(CellAt(row, column), columnWidth(column));
}

void PaintedGrid::PaintCell(QPainter& g, const QRect& cell, qint64 row, int column) const {
  // Closed columns come here too from the loop of paintEvent, and have nothing to paint.
  if (cell.width() <= 0 || cell.height() <= 0) return;
  DelegateFor(column)->PaintCell(g, cell, CellAt(row, column));
}

void PaintedGrid::paintEvent(QPaintEvent* event) {
  // The view's own painting must be over before a second painter opens on the viewport.
  QTableView::paintEvent(event);
  // The empty rows below the last one keep their stripes and dividers.
  const qint64 rows = RowsListed();
  const int height = viewport()->height();
  const int last = static_cast<int>(rows - 1);
  // Starts at the bottom edge of the last listed row, scrolling included. Three rows of 22 points,
  // unscrolled, in a viewport 120 high end at 66, so empty rows 3, 4 and 5 are painted at 66, 88
  // and 110, the last one cut by the edge.
  int y = rows > 0 ? rowViewportPosition(last) + QTableView::rowHeight(last) : 0;
  if (y >= height) return;
  QPainter g(viewport());
  const int columns = model() ? model()->columnCount() : 0;
  for (qint64 r = rows; y < height; ++r, y += rowHeight_) {
    for (int c = 0; c < columns; ++c) {
      PaintCell(g, QRect(columnViewportPosition(c), y, columnWidth(c), rowHeight_), r, c);
    }
  }
}

// ---- ListGrid -------------------------------------------------------------------

namespace {

constexpr int kRowHeight = 22;

}  // namespace

ListGrid::ListGrid(int columnCount, QWidget* parent)
    : PaintedGrid(kRowHeight, parent), model_(new ListGridModel(columnCount, this)) {
  // The header has sections to size only once the model is set, so the widths come last.
  setModel(model_);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  SetColumnWidths(QStringLiteral("*"));
}

qint64 ListGrid::CellNumber(int row, int column) const { return mFunz::Val(Cell(row, column)); }

void ListGrid::SetHeadings(const QStringList& headings) {
  for (int c = 0; c < headings.size() && c < ColumnCount(); ++c) SetHeading(c, headings[c]);
}

void ListGrid::SetColumnWidths(const QString& widths) {
  // The text is kept because the shares of the "*" columns are worked out again at each resize.
  widths_ = widths;
  ApplyColumnWidths();
}

// Turns the widths text into section sizes. Missing, negative and unreadable entries count as "*".
// For "80,30,*,*" in a viewport 301 wide, the fixed columns take 110 and leave 191; each "*" gets
// 95 and the odd point goes to the first, so they become 96 and 95.
void ListGrid::ApplyColumnWidths() {
  const QStringList parts = widths_.split(u',');
  const int columns = ColumnCount();
  std::vector<int> fixed(static_cast<size_t>(columns), -1);
  int fixedTotal = 0, stars = 0;
  for (int c = 0; c < columns; ++c) {
    bool ok = false;
    const int w = c < parts.size() ? parts[c].trimmed().toInt(&ok) : 0;
    if (ok && w >= 0) {
      fixed[static_cast<size_t>(c)] = w;
      fixedTotal += w;
    } else {
      ++stars;
    }
  }
  // The viewport's width leaves out the frame and the scroll bar. When the fixed columns alone
  // fill it, the "*" columns shrink to 0.
  const int rest = std::max(0, viewport()->width() - fixedTotal);
  const int share = stars > 0 ? rest / stars : 0;
  int extra = stars > 0 ? rest - share * stars : 0;  // leftover points, one each to the first "*" columns
  QHeaderView* h = horizontalHeader();
  for (int c = 0; c < columns; ++c) {
    int w = fixed[static_cast<size_t>(c)];
    if (w < 0) {
      w = share + (extra > 0 ? 1 : 0);
      if (extra > 0) --extra;
    }
    h->resizeSection(c, w);
  }
}

void ListGrid::DeleteAllRows() {
  model_->DeleteAllRows();
  // A model reset empties the selection without a selectionChanged signal, so the index must be
  // brought up to date by hand; Change follows if a row was selected.
  SyncListIndex();
}

void ListGrid::AddRows(const std::vector<QStringList>& rows, std::vector<RowRecord> tags) {
  model_->AddRows(rows, std::move(tags));
  // Appending leaves the selection alone, but rows given by a source are dropped first, and the
  // selected row goes with them.
  SyncListIndex();
}

void ListGrid::SetRowSource(int rows, ListGridModel::CellSource source, std::vector<RowRecord> tags) {
  model_->SetRowSource(rows, std::move(source), std::move(tags));
  SyncListIndex();
}

void ListGrid::SetListIndex(int row) {
  QItemSelectionModel* sel = selectionModel();
  if (row < 0 || row >= ListCount()) {
    sel->clearSelection();
    // Clearing the selection leaves the current cell in place, so that is taken away too.
    sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else {
    sel->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // As a rule selectionChanged has already done this by now; the repeated call then finds the same
  // index and emits nothing.
  SyncListIndex();
}

void ListGrid::SetGridFont(const QFont& font) {
  font_ = font;
  setFont(font);
  // The heading takes the rows' font here, so SetHeadingFont has to be called after this to keep
  // its own.
  horizontalHeader()->setFont(font);
  viewport()->update();
}

void ListGrid::SetHeadingFont(const QFont& font, int height) {
  horizontalHeader()->setFont(font);
  SetHeadingHeight(std::max(1, height));
}

void ListGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  SyncListIndex();
}

// The one place where listIndex_ changes and Change is emitted, so several calls for one change of
// selection give a single signal.
void ListGrid::SyncListIndex() {
  int now = -1;
  if (QItemSelectionModel* sel = selectionModel()) {
    const QModelIndexList rows = sel->selectedRows();
    if (!rows.isEmpty()) now = rows.first().row();
  }
  if (now >= ListCount()) now = -1;
  if (now == listIndex_) return;
  // Stored before the signal, so that a slot reading ListIndex, or selecting another row, meets
  // the new value.
  listIndex_ = now;
  // The whole viewport is repainted because a selected block may reach rows whose selection in the
  // view did not change.
  viewport()->update();
  emit Change();
}

void ListGrid::SetSelectedBlock(int rows) {
  selectedBlock_ = std::max(1, rows);
  viewport()->update();
}

// Replaces the view's own selection for painting. With blocks of 3 and row 4 selected, 4 / 3 = 1
// picks rows 3 to 5. The test for -1 is needed because -1 / 3 is 0 in C++, which would light up
// the first block.
bool ListGrid::RowSelected(qint64 row) const {
  if (listIndex_ < 0 || row < 0) return false;
  return row / selectedBlock_ == listIndex_ / selectedBlock_;
}

void ListGrid::ColumnLookSet(int column) {
  // Ties the tooltip to the look: a column of kind Name offers its whole text, and one changed to
  // another kind stops doing so.
  model_->SetNameColumn(column, Column(column).kind == GridColumn::Kind::Name);
}

void ListGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  ApplyColumnWidths();
  PlaceAvviso();
}

void ListGrid::SetAvviso(const QString& testo) {
  if (testo.isEmpty()) {
    if (avviso_) avviso_->hide();
    return;
  }
  if (!avviso_) avviso_ = NuovoAvviso(this, QStringLiteral("lblAvviso"));
  // The text goes in before the placing, since the notice's height depends on it.
  avviso_->setText(testo);
  PlaceAvviso();
  avviso_->show();
  // The notice is a child of the grid beside the viewport, so it must be raised to lie over the
  // rows.
  avviso_->raise();
}

// isHidden tells whether the notice was taken away; isVisible would also be false while the window
// itself is not yet shown.
QString ListGrid::Avviso() const { return avviso_ && !avviso_->isHidden() ? avviso_->text() : QString(); }

QLabel* ListGrid::NuovoAvviso(QWidget* parent, const QString& nome) {
  auto* avviso = new QLabel(parent);
  avviso->setObjectName(nome);
  avviso->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  // PostoAvviso fixes the width first and asks for the height that goes with it, which supposes a
  // text that wraps.
  avviso->setWordWrap(true);
  avviso->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  avviso->setMargin(8);
  // Without a filled background the rows underneath would show through.
  avviso->setAutoFillBackground(true);
  avviso->setFrameShape(QFrame::Box);
  QPalette p = avviso->palette();
  p.setColor(QPalette::Window, QColor(0xFF, 0xFE, 0xFE));
  p.setColor(QPalette::WindowText, QColor(0x19, 0x19, 0x19));
  avviso->setPalette(p);
  avviso->hide();
  return avviso;
}

// In a list 300 by 200 with rows of 22, a notice is 284 wide, at most 162 high, and starts at 30.
// The list's own notice over rows, if 50 high, starts at 200 - 50 - 8 = 142 instead, but never
// above 30. The minimum of 40 keeps the sizes positive in a tiny list.
QRect ListGrid::PostoAvviso(const QLabel* avviso) const {
  const int w = std::max(40, width() - 16);
  const int h = std::min(avviso->heightForWidth(w), std::max(40, height() - RowHeight() - 16));
  if (avviso == avviso_ && ListCount() > 0) return QRect(8, std::max(RowHeight() + 8, height() - h - 8), w, h);
  return QRect(8, RowHeight() + 8, w, h);
}

void ListGrid::PlaceAvviso() {
  // Resizes come here too, also before any notice has been made.
  if (avviso_) avviso_->setGeometry(PostoAvviso(avviso_));
}
