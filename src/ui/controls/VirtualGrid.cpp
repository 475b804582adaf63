/*
 * Shows a table whose rows are not stored here: counts and cells are asked for when needed, and
 * only rows in view are painted. The vertical scroll bar counts rows and the horizontal one
 * pixels; UpdateGeometries sets both ranges and places the heading row after a change of size,
 * rows or columns. Painting runs from paintEvent through CellAt to the column's delegate. Mouse
 * and keys choose a row and hand it to SetListIndex. VirtualListGrid builds on this with a row
 * source, headings, shared column widths and marks.
 */
#include "VirtualGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "ControlPaint.h"
#include "GridHeading.h"
#include "mFunz.h"
#include "mPaint.h"

// ---- heading row ------------------------------------------------------------------

// The headings as a model of columns without rows, for the heading row only.
class VirtualGrid::Headings : public QAbstractTableModel {
 public:
  explicit Headings(VirtualGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}
  int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
  // The count the grid gave at its last change of columns (none while the
  // grid is being made: its subclass is not there yet to ask).
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    // Nothing is copied into the model, so after a heading changes it is enough to tell the header
    // to ask again.
    if (role == Qt::DisplayRole) return grid_->HeadingText(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(grid_->HeadingAlignment(section) | Qt::AlignVCenter);
    return {};
  }
  // The count must change between the begin and end calls, since the header reads it anew when the
  // reset ends.
  void Reset(int columns) {
    beginResetModel();
    columns_ = std::max(0, columns);
    endResetModel();
  }

 private:
  VirtualGrid* grid_;
  int columns_ = 0;
};

namespace {

// Scroll bars hold int while rows are qint64. A plain cast of 3,000,000,000 would turn negative;
// clamping stops at INT_MAX.
int ToInt(qint64 v) { return static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

}  // namespace

// ---- VirtualGrid ------------------------------------------------------------------

VirtualGrid::VirtualGrid(int rowHeight, QWidget* parent)
    : QAbstractScrollArea(parent),
      rowHeight_(std::max(1, rowHeight)),
      headingHeight_(rowHeight_),
      delegate_(new GridDelegate(this)) {
  headings_ = new Headings(this);
  header_ = new GridHeading(this);
  header_->setModel(headings_);
  header_->setSectionResizeMode(QHeaderView::Fixed);
  header_->setStretchLastSection(false);
  // Lets a section shrink to nothing, so that a column of width 0 is hidden in the heading row as
  // it is in the rows.
  header_->setMinimumSectionSize(0);
  header_->setHighlightSections(false);
  header_->setSectionsMovable(false);
  header_->setSectionsClickable(false);
  header_->setSortIndicatorShown(false);
  header_->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  // Right of a heading row shorter than the view, the grid shows what the
  // rows' area shows right of the columns, not the page behind it.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  verticalScrollBar()->setSingleStep(1);
  // The geometry is laid out by the subclass's first ColumnsChanged: the rows
  // and columns are its own, not known while this frame is made.
}

void VirtualGrid::SetRowHeight(int height) {
  // The height divides in VisibleRows and rowAt and is the step of the paint loop, so zero would
  // crash the one and hang the other.
  rowHeight_ = std::max(1, height);
  SetHeadingHeight(rowHeight_);
}

void VirtualGrid::SetHeadingHeight(int height) {
  headingHeight_ = std::max(0, height);
  UpdateGeometries();
}

void VirtualGrid::RowsChanged() {
  // A selection outlives a change of rows as long as its index still exists. Otherwise it is
  // cleared, and Change goes out before the scroll range is updated.
  if (listIndex_ >= RowsListed()) {
    listIndex_ = -1;
    emit Change();
  }
  UpdateGeometries();
}

void VirtualGrid::ColumnsChanged() {
  // The reset makes the header rebuild its sections, so the widths kept in widths_ have to be
  // applied again after it. Columns new to the list start at width 0.
  headings_->Reset(ColumnsListed());
  widths_.resize(static_cast<size_t>(std::max(0, ColumnsListed())), 0);
  for (size_t c = 0; c < widths_.size(); ++c) header_->resizeSection(static_cast<int>(c), widths_[c]);
  UpdateGeometries();
}

void VirtualGrid::SetColumnWidth(int column, int width) {
  if (column < 0) return;
  // A width may be given before the header has the column: it is kept here, and ColumnsChanged
  // passes it on once the column is listed.
  if (static_cast<size_t>(column) >= widths_.size()) widths_.resize(static_cast<size_t>(column) + 1, 0);
  widths_[static_cast<size_t>(column)] = std::max(0, width);
  if (column < header_->count()) header_->resizeSection(column, widths_[static_cast<size_t>(column)]);
  UpdateGeometries();
}

int VirtualGrid::columnWidth(int column) const {
  return column >= 0 && static_cast<size_t>(column) < widths_.size() ? widths_[static_cast<size_t>(column)] : 0;
}

int VirtualGrid::columnViewportPosition(int column) const {
  int x = 0;
  for (int c = 0; c < column && static_cast<size_t>(c) < widths_.size(); ++c) x += widths_[static_cast<size_t>(c)];
  return x - horizontalScrollBar()->value();
}

// Counts whole rows only: a height of 100 with rows of 22 gives 4, and the strip of a fifth is
// left out. The minimum of 1 keeps the page keys moving in a very low view.
int VirtualGrid::VisibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

qint64 VirtualGrid::FirstVisibleRow() const { return verticalScrollBar()->value(); }

qint64 VirtualGrid::rowAt(int y) const {
  if (y < 0) return -1;
  const qint64 row = FirstVisibleRow() + y / rowHeight_;
  return row < RowsListed() ? row : -1;
}

QRect VirtualGrid::visualRect(qint64 row, int column) const {
  const qint64 offset = row - FirstVisibleRow();
  // An offset equal to VisibleRows is let through because that row may show in part at the bottom.
  // The limits also keep the offset small enough for the cast to int.
  if (row < 0 || offset < 0 || offset > VisibleRows() || column < 0 || column >= ColumnsListed()) return QRect();
  return QRect(columnViewportPosition(column), static_cast<int>(offset) * rowHeight_, columnWidth(column), rowHeight_);
}

void VirtualGrid::scrollTo(qint64 row) {
  if (row < 0) return;
  QScrollBar* v = verticalScrollBar();
  const qint64 first = FirstVisibleRow();
  // Scrolls no further than needed. With 4 visible rows starting at 0, row 10 sets the first row
  // to 7, which makes row 10 the last whole one.
  if (row < first) v->setValue(ToInt(row));
  else if (row >= first + VisibleRows()) v->setValue(ToInt(row - VisibleRows() + 1));
}

void VirtualGrid::scrollToTop() { verticalScrollBar()->setValue(0); }

void VirtualGrid::scrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void VirtualGrid::SetListIndex(qint64 row) {
  // Any row outside the list means no selection. Scrolling comes before the equality test, so
  // choosing the selected row again still brings it into view. The index is stored before Change
  // is emitted, so handlers read the new one.
  const qint64 now = row >= 0 && row < RowsListed() ? row : -1;
  if (now >= 0) scrollTo(now);
  if (now == listIndex_) return;
  listIndex_ = now;
  viewport()->update();
  emit Change();
}

void VirtualGrid::UpdateGeometries() {
  const int frame = frameWidth();
  // The margins come first because they change the height of the viewport, from which the visible
  // rows are counted below.
  setViewportMargins(0, headingHeight_, 0, 0);
  header_->setVisible(headingHeight_ > 0);
  header_->setFixedHeight(std::max(1, headingHeight_));
  int total = 0;
  for (int w : widths_) total += w;
  // The heading row ends where the columns end (scrolled sideways, they fill
  // the view).
  header_->setGeometry(frame, frame, std::min(total, viewport()->width()), headingHeight_);

  QScrollBar* h = horizontalScrollBar();
  h->setPageStep(viewport()->width());
  h->setSingleStep(20);
  h->setRange(0, std::max(0, total - viewport()->width()));

  QScrollBar* v = verticalScrollBar();
  const int visible = VisibleRows();
  v->setPageStep(visible);
  // The last position shows a full page: 1000 rows with 4 visible give a maximum of 996.
  v->setRange(0, ToInt(std::max<qint64>(0, RowsListed() - visible)));
  // Setting the range may have pulled the scroll value back, so the heading row is lined up with
  // it again.
  header_->setOffset(h->value());
  viewport()->update();
}

void VirtualGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateGeometries();
}

void VirtualGrid::scrollContentsBy(int, int) {
  // Repaints everything instead of shifting pixels, since a vertical step here is a row and not a
  // pixel.
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void VirtualGrid::SetTextMargin(int margin) {
  delegate_->SetTextMargins(margin, margin);
  viewport()->update();
}

void VirtualGrid::SetColumn(int column, GridColumn look) {
  delegate_->SetColumn(column, std::move(look));
  viewport()->update();
}

void VirtualGrid::SetColumnDelegate(int column, GridDelegate* delegate) {
  if (!delegate) return;
  // The grid becomes the parent and deletes the delegate along with its other children, so the
  // delegate must be allocated with new.
  delegate->setParent(this);
  special_[column] = delegate;
  viewport()->update();
}

GridCell VirtualGrid::CellAt(qint64 row, int column) const { return CellOfGrid(*this, row, column); }

GridText VirtualGrid::TextOf(qint64 row, int column) const {
  // A column's own delegate takes precedence over the shared one. PaintCell makes the same choice,
  // and the two must agree for the reported text to match the painted one.
  auto it = special_.find(column);
  const GridDelegate* d = it != special_.end() ? it->second : delegate_;
  return d->TextOf(CellAt(row, column), columnWidth(column));
}

void VirtualGrid::PaintCell(QPainter& g, const QRect& cell, qint64 row, int column) const {
  if (cell.width() <= 0 || cell.height() <= 0) return;
  auto it = special_.find(column);
  const GridDelegate* d = it != special_.end() ? it->second : delegate_;
  d->PaintCell(g, cell, CellAt(row, column));
}

void VirtualGrid::paintEvent(QPaintEvent* event) {
  QPainter g(viewport());
  const QRect area = event->rect();
  const int columns = ColumnsListed();
  const qint64 first = FirstVisibleRow();
  const int height = viewport()->height();
  // Each position is a sum over the columns to its left, so the positions are worked out once per
  // paint and not for every row.
  std::vector<int> x(static_cast<size_t>(std::max(0, columns)));
  for (int c = 0; c < columns; ++c) x[static_cast<size_t>(c)] = columnViewportPosition(c);
  // Listed rows and, below them, empty rows that go on numbering from the last.
  qint64 row = first;
  for (int y = 0; y < height; y += rowHeight_, ++row) {
    // Bands outside the area to repaint are skipped, but the loop still advances row, which keeps
    // the rows below matched to their y.
    if (y + rowHeight_ <= area.top() || y > area.bottom()) continue;
    for (int c = 0; c < columns; ++c) {
      const QRect cell(x[static_cast<size_t>(c)], y, columnWidth(c), rowHeight_);
      if (cell.width() > 0 && cell.intersects(area)) PaintCell(g, cell, row, c);
    }
  }
}

void VirtualGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const qint64 row = rowAt(event->position().toPoint().y());
    // A click below the last row leaves the selection alone but still takes the focus.
    if (row >= 0) SetListIndex(row);
    setFocus(Qt::MouseFocusReason);
  }
  event->accept();
}

void VirtualGrid::keyPressEvent(QKeyEvent* event) {
  const qint64 rows = RowsListed();
  if (rows <= 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const qint64 now = listIndex_;
  qint64 next = now;
  // With nothing selected, Up and Down both go to row 0, and the page keys count from the first
  // visible row.
  switch (event->key()) {
    case Qt::Key_Up: next = now < 0 ? 0 : now - 1; break;
    case Qt::Key_Down: next = now < 0 ? 0 : now + 1; break;
    case Qt::Key_PageUp: next = (now < 0 ? FirstVisibleRow() : now) - VisibleRows(); break;
    case Qt::Key_PageDown: next = (now < 0 ? FirstVisibleRow() : now) + VisibleRows(); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = rows - 1; break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  // Clamping stops the moves at the ends: Up on row 0 yields -1 and stays on 0 instead of clearing
  // the selection, and PageDown from row 8 of 10 ends on 9.
  SetListIndex(std::clamp<qint64>(next, 0, rows - 1));
  event->accept();
}

// ---- VirtualListGrid -------------------------------------------------------------------

namespace {

constexpr int kRowHeight = 22;

}  // namespace

VirtualListGrid::VirtualListGrid(int columnCount, QWidget* parent)
    : VirtualGrid(kRowHeight, parent), columns_(std::max(1, columnCount)) {
  // Headings and alignments are filled before ColumnsChanged, because the heading row may ask for
  // them as soon as its model is reset.
  for (int c = 0; c < columns_; ++c) headings_ << QString();
  alignment_.fill(Qt::AlignLeft, columns_);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  font_ = font();
  ColumnsChanged();
  SetColumnWidths(QStringLiteral("*"));
}

QString VirtualListGrid::Cell(qint64 row, int column) const {
  // The source is called only with a row and column inside the list. Its answer is not kept, so it
  // is asked again at each call.
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_ || !source_) return QString();
  return source_(row, column);
}

qint64 VirtualListGrid::CellNumber(qint64 row, int column) const { return mFunz::Val(Cell(row, column)); }

void VirtualListGrid::SetHeading(int column, const QString& text) {
  if (column < 0 || column >= columns_) return;
  headings_[column] = text;
  horizontalHeader()->headerDataChanged(Qt::Horizontal, column, column);
}

void VirtualListGrid::SetHeadings(const QStringList& headings) {
  for (int c = 0; c < headings.size() && c < columns_; ++c) SetHeading(c, headings[c]);
}

void VirtualListGrid::SetColumnAlignment(int column, Qt::Alignment a) {
  if (column < 0 || column >= columns_) return;
  alignment_[column] = a;
  horizontalHeader()->headerDataChanged(Qt::Horizontal, column, column);
  viewport()->update();
}

Qt::Alignment VirtualListGrid::CellAlignment(int column) const {
  return column >= 0 && column < columns_ ? alignment_[column] : Qt::Alignment(Qt::AlignLeft);
}

void VirtualListGrid::SetColumnWidths(const QString& widths) {
  widths_ = widths;
  ApplyColumnWidths();
}

// A part that is missing, empty, negative or not a whole number makes a star column, and the star
// columns share what the fixed ones leave. For "50,*,*" in a view of 301 pixels, 251 remain: the
// share is 125 with 1 over, so the widths are 50, 126 and 125.
void VirtualListGrid::ApplyColumnWidths() {
  const QStringList parts = widths_.split(u',');
  std::vector<int> fixed(static_cast<size_t>(columns_), -1);
  int fixedTotal = 0, stars = 0;
  for (int c = 0; c < columns_; ++c) {
    bool ok = false;
    const int w = c < parts.size() ? parts[c].trimmed().toInt(&ok) : 0;
    if (ok && w >= 0) {
      fixed[static_cast<size_t>(c)] = w;
      fixedTotal += w;
    } else {
      ++stars;
    }
  }
  // When the fixed columns already fill the view, the star columns get width 0 and vanish.
  const int rest = std::max(0, viewport()->width() - fixedTotal);
  const int share = stars > 0 ? rest / stars : 0;
  int extra = stars > 0 ? rest - share * stars : 0;
  for (int c = 0; c < columns_; ++c) {
    int w = fixed[static_cast<size_t>(c)];
    if (w < 0) {
      // Leftover pixels go one each to the leftmost star columns, so the widths add up to the view
      // exactly.
      w = share + (extra > 0 ? 1 : 0);
      if (extra > 0) --extra;
    }
    SetColumnWidth(c, w);
  }
}

void VirtualListGrid::DeleteAllRows() { SetRowSource(0, nullptr); }

void VirtualListGrid::SetRowSource(qint64 rows, CellSource source) {
  source_ = std::move(source);
  // Without a source the count is forced to 0, whatever the caller passed.
  rows_ = source_ ? std::max<qint64>(0, rows) : 0;
  // The new source and count are stored by now, so a Change handler that reads cells gets the new
  // ones. The old selection is dropped even if its index exists in the new list.
  SetListIndex(-1);
  RowsChanged();
  scrollToTop();
}

void VirtualListGrid::ColumnChanged(int) { viewport()->update(); }

void VirtualListGrid::SetGridFont(const QFont& font) {
  font_ = font;
  setFont(font);
  // This replaces the heading font as well, so a separate one has to be set with SetHeadingFont
  // afterwards.
  horizontalHeader()->setFont(font);
  viewport()->update();
}

void VirtualListGrid::SetHeadingFont(const QFont& font, int height) {
  horizontalHeader()->setFont(font);
  SetHeadingHeight(std::max(1, height));
}

void VirtualListGrid::SetMarks(MarkSource marks) {
  marks_ = std::move(marks);
  viewport()->update();
}

void VirtualListGrid::SetSelectedBlock(int rows) {
  // At least 1, because RowSelected divides by it.
  selectedBlock_ = std::max(1, rows);
  viewport()->update();
}

bool VirtualListGrid::RowSelected(qint64 row) const {
  const qint64 selected = ListIndex();
  if (selected < 0 || row < 0) return false;
  // Rows are grouped in blocks counted from row 0: with blocks of 3 and row 4 selected, 4 / 3 = 1
  // and rows 3 to 5 count as selected.
  return row / selectedBlock_ == selected / selectedBlock_;
}

int VirtualListGrid::CellMark(qint64 row, int column) const { return marks_ ? marks_(row, column) : 0; }

void VirtualListGrid::resizeEvent(QResizeEvent* event) {
  VirtualGrid::resizeEvent(event);
  // The shares depend on the width of the viewport, which also changes when the vertical scroll
  // bar appears or goes. The base class runs first, and the columns are then fitted to the new
  // width.
  ApplyColumnWidths();
}
