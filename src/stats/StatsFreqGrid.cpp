/*
 * Keeps rows of text in a flat model and shows them in a table view that hands its painting to the
 * owner's hooks. The delegate sends each visible cell to PaintCell, and paintEvent uses the same
 * method for the area below the last row, so both follow one path. Selection changes from clicks,
 * keys, code or removed rows all meet in CheckSelection, which compares the selected row with
 * lastIndex_ and raises Change when it differs. Columns should be set up before their headings,
 * alignments and widths, because settings for a missing column are ignored.
 */
#include "StatsFreqGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <array>

#include "ControlPaint.h"

// ---- Model ----

int StatsGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatsGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant StatsGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return Cell(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(index.column()) | Qt::AlignVCenter);
  // Other roles stay empty: colour and weight come from the view's hooks, not from the model.
  return {};
}

QVariant StatsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return Heading(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(section) | Qt::AlignVCenter);
  return {};
}

// Headings and alignments grow and shrink together, so both lists keep the same length. The rows
// are left alone: texts beyond the new count stay stored and show again if the columns come back.
void StatsGridModel::SetColumnCount(int count) {
  count = std::max(0, count);
  const int now = static_cast<int>(headings_.size());
  if (count == now) return;
  if (count > now) {
    // The announced range includes its last column: going from 3 to 5 columns inserts 3 to 4.
    beginInsertColumns(QModelIndex(), now, count - 1);
    while (headings_.size() < count) {
      headings_ << QString();
      alignments_ << Qt::AlignLeft;
    }
    endInsertColumns();
  } else {
    beginRemoveColumns(QModelIndex(), count, now - 1);
    headings_ = headings_.mid(0, count);
    alignments_ = alignments_.mid(0, count);
    endRemoveColumns();
  }
}

void StatsGridModel::SetHeading(int column, const QString& text) {
  if (column < 0 || column >= headings_.size()) return;
  headings_[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void StatsGridModel::SetAlignment(int column, Qt::Alignment alignment) {
  if (column < 0 || column >= alignments_.size()) return;
  alignments_[column] = alignment;
  emit headerDataChanged(Qt::Horizontal, column, column);
  // Without rows there is no valid index to announce, so only the heading is refreshed.
  if (!rows_.empty()) emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment StatsGridModel::Alignment(int column) const {
  return (column >= 0 && column < alignments_.size()) ? alignments_[column] : Qt::AlignLeft;
}

QString StatsGridModel::Heading(int column) const { return headings_.value(column); }

void StatsGridModel::RemoveAllRows() {
  // An empty model would announce the invalid range 0 to -1.
  if (rows_.empty()) return;
  beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
  rows_.clear();
  endRemoveRows();
}

void StatsGridModel::AddRows(std::vector<QStringList> rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  // Views must hear of the range before rows_ changes; 2 rows added to 3 are announced as 3 to 4.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  rows_.reserve(rows_.size() + rows.size());
  for (QStringList& r : rows) rows_.push_back(std::move(r));
  endInsertRows();
}

QString StatsGridModel::Cell(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  // A row may hold fewer texts than there are columns; value() gives "" for the rest.
  return rows_[static_cast<size_t>(row)].value(column);
}

// ---- View ----

namespace {

class OwnerDrawnDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawnDelegate(StatsListGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // The base class's paint is not called, which is what keeps the style's selection highlight and
  // focus mark out of the cells.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    grid_->PaintCell(*painter, option.rect, index.row(), index.column());
  }

 private:
  StatsListGrid* grid_;
};

constexpr int kRowHeight = 25;
constexpr int kTextPadding = 4;

}  // namespace

StatsListGrid::StatsListGrid(QWidget* parent) : QTableView(parent), model_(new StatsGridModel(this)) {
  setModel(model_);
  setItemDelegate(new OwnerDrawnDelegate(this));
  setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  setShowGrid(false);
  setSortingEnabled(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // White where no column reaches, whatever the window's background.
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);

  QHeaderView* v = verticalHeader();
  v->hide();
  v->setMinimumSectionSize(1);
  v->setSectionResizeMode(QHeaderView::Fixed);
  v->setDefaultSectionSize(kRowHeight);

  QHeaderView* h = horizontalHeader();
  // The style's own minimum could otherwise widen narrow columns.
  h->setMinimumSectionSize(1);
  h->setSectionResizeMode(QHeaderView::Fixed);
  h->setHighlightSections(false);
  h->setSectionsClickable(true);
  h->setSectionsMovable(false);
  h->setSortIndicatorShown(false);
  // The header reports clicks only because its sections are clickable; the owner has to reorder
  // the rows itself.
  connect(h, &QHeaderView::sectionClicked, this, [this](int column) { emit SortColumn(column); });

  // This selection model was created by setModel above, so the connection must come after it;
  // setting another model later would leave this connection on the old one.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { CheckSelection(); });
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { CheckSelection(); });
  // A model reset clears the selection without a selectionChanged signal, so it needs its own
  // check.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { CheckSelection(); });
}

void StatsListGrid::RemoveAllRows() {
  model_->RemoveAllRows();
  // Does nothing if a signal during the removal already led to the check, as the index then equals
  // lastIndex_.
  CheckSelection();
}

int StatsListGrid::ListIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  return rows.first().row();
}

void StatsListGrid::SetListIndex(int row) {
  if (row < 0 || row >= RowCount()) {
    selectionModel()->clearSelection();
    // Clearing the selection leaves the current index in place, and the arrow keys would go on
    // from the old row.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else {
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  }
  CheckSelection();
}

bool StatsListGrid::IsActive() const { return window() && window()->isActiveWindow(); }

void StatsListGrid::SetColumnWidths(const QList<int>& widths, bool stretchLast) {
  // The header ignores widths for columns that do not exist yet, so the column count must be set
  // first.
  for (int c = 0; c < widths.size(); ++c) setColumnWidth(c, widths[c]);
  horizontalHeader()->setStretchLastSection(stretchLast);
}

int StatsListGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

void StatsListGrid::SetEmptyText(const QString& text) {
  if (emptyText_ == text) return;
  emptyText_ = text;
  viewport()->update();
}

// The one place that raises Change. Selecting row 3 twice raises it once, and so does a selection
// that several signals report.
void StatsListGrid::CheckSelection() {
  const int now = ListIndex();
  if (now == lastIndex_) return;
  // Stored before the signal, so that a handler calling SetListIndex with the same row does not
  // raise Change again.
  lastIndex_ = now;
  // The whole viewport is repainted because the owner's hooks may paint the selected row
  // differently.
  viewport()->update();
  emit Change();
}

void StatsListGrid::PaintCell(QPainter& g, const QRect& cell, int row, int column) const {
  g.save();
  // Keeps the owner's background from spilling into the neighbouring cells; the restore below
  // drops the clip before the text.
  g.setClipRect(cell);
  if (CellBackgroundPaint) {
    CellBackgroundPaint(g, cell, row, column);
  } else {
    g.fillRect(cell, palette().base());
  }
  g.restore();
  // Filler rows below the data end here, so CellTextPaint is called for existing rows only.
  if (row < 0 || row >= RowCount()) return;

  TextLook look;
  if (CellTextPaint && CellTextPaint(row, column, look)) return;
  const QString text = model_->Cell(row, column);
  if (text.isEmpty()) return;
  QFont f = font();
  f.setBold(look.bold);
  g.save();
  g.setFont(f);
  g.setPen(look.color);
  // A cell 80 wide leaves 72 pixels for the text, and a longer text is cut with an ellipsis at the
  // right.
  const QRect area = cell.adjusted(kTextPadding, 0, -kTextPadding, 0);
  const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, area.width());
  g.drawText(area, static_cast<int>(model_->Alignment(column) | Qt::AlignVCenter), shown);
  g.restore();
}

void StatsListGrid::paintEvent(QPaintEvent* e) {
  // Runs first, because its painter has to be finished before another one opens on the viewport.
  QTableView::paintEvent(e);

  // The empty area below the last row, striped like the rows above it.
  QPainter g(viewport());
  const int rows = RowCount();
  const int h = DefaultRowHeight();
  // Viewport coordinates, so scrolling is already counted: 3 unscrolled rows of 25 start the
  // filler at 75, and a viewport 200 high takes filler rows 3 to 7. The h > 0 test prevents an
  // endless loop.
  int y = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
  for (int row = rows; y < viewport()->height() && h > 0; ++row, y += h) {
    for (int c = 0; c < ColumnCount(); ++c) {
      if (isColumnHidden(c)) continue;
      const QRect cell(columnViewportPosition(c), y, columnWidth(c), h);
      PaintCell(g, cell, row, c);
    }
  }

  // Drawn after the stripes so that they do not cover it.
  if (rows == 0 && !emptyText_.isEmpty()) {
    QFont f = font();
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(0x33, 0x33, 0x33));
    g.drawText(viewport()->rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
  }
}

// ---- Rating stars ----

void DrawStarRating(QPainter& g, const QRect& cell, qint64 n, const QColor& value, const QColor& border,
                    const QColor& back) {
  // A five-pointed star on a 600 x 600 design square (y downwards); the last
  // point closes the outline.
  static constexpr std::array<QPointF, 11> kStar = {
      QPointF(306, 50),      QPointF(216.4, 195.9), QPointF(50, 236),    QPointF(161, 366.3),
      QPointF(147.8, 536.9), QPointF(306, 471.6),   QPointF(464.2, 536.9), QPointF(451, 366.3),
      QPointF(562, 236),     QPointF(395.6, 195.9), QPointF(306, 50)};
  const int H = cell.height();
  // The cell's height sets the scale and the step between stars: at height 30 the scale is 0.05,
  // and the second star's top point lies 15.3 + 30 = 45.3 from the cell's left edge and 2.5 - 1 =
  // 1.5 below its top. Five stars take 5 x H in width, and a narrower cell does not clip them
  // here.
  const double s = H / 600.0;
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  for (int k = 1; k <= 5; ++k) {
    QPolygonF star;
    for (const QPointF& p : kStar) {
      star << QPointF(cell.x() + p.x() * s + (k - 1) * H, cell.y() + p.y() * s - 1);
    }
    // An n of 0 or less fills no star with the value colour, and one above 5 fills all five.
    const bool earned = k <= n;
    g.setPen(Qt::NoPen);
    g.setBrush(earned ? value : back);
    g.drawPolygon(star);
    if (earned) {
      g.setPen(QPen(border, 1.0));
      g.setBrush(Qt::NoBrush);
      // A polyline does not close itself; the repeated first point in kStar draws the last edge.
      g.drawPolyline(star);
    }
  }
  g.restore();
}
