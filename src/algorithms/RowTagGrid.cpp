/*
 * Shows rows of text, each with a tag map that is not displayed, and lets its owner paint cells
 * through two optional hooks. The grid writes headings, texts and tags into a nested model, whose
 * signals keep the view in step. A nested delegate paints each cell, asking the hooks first and
 * drawing plainly where they decline. Selection changes, by the user or by code, end in one
 * comparison with the last row reported, which decides whether Change is emitted. A model reset
 * clears the selection silently, so the code that resets must make that comparison itself.
 */
#include "RowTagGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <vector>

#include "ControlPaint.h"

// The grid writes these fields directly. texts and tags run in parallel, entry r of both being row
// r, so they must grow and shrink together. A change in the number of rows or columns has to go
// through Append or Reset, or the view would work with stale counts.
class RowTagGrid::Model : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  QStringList headings;
  QList<Qt::Alignment> alignments;
  std::vector<QStringList> texts;
  std::vector<QVariantMap> tags;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(texts.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : headings.size(); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // A row may hold fewer texts than there are headings: value() gives an empty string for the
    // rest, so 3 texts under 5 headings leave columns 3 and 4 blank.
    if (role == Qt::DisplayRole) return texts[static_cast<size_t>(index.row())].value(index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(index.column()));
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return headings.value(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(section) | Qt::AlignVCenter);
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  Qt::Alignment Alignment(int column) const {
    return column >= 0 && column < alignments.size() ? alignments.at(column) : Qt::AlignLeft;
  }

  void Append(const QStringList& rowTexts, const QVariantMap& tag) {
    const int row = rowCount();
    // The view must be told the place before the vectors grow: with 3 rows present, the new one is
    // first and last at index 3.
    beginInsertRows({}, row, row);
    texts.push_back(rowTexts);
    tags.push_back(tag);
    endInsertRows();
  }

  // Runs the change between the two reset signals. The selection is lost without a
  // selectionChanged signal, hence the CheckSelection calls in SetColumns and DeleteAllRows.
  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }
};

// Draws no mark of its own for a selected row: the plain background is the same either way, so a
// highlight has to come from the hooks.
class RowTagGrid::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(RowTagGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    const int row = index.row();
    const int column = index.column();
    // An unset hook and one that returns false end alike, in the plain fill. The text hook below
    // follows the same rule, but receives no rectangle.
    const bool painted = grid_->CellBackgroundPaint && grid_->CellBackgroundPaint(*p, option.rect, row, column);
    if (!painted) p->fillRect(option.rect, option.palette.base());
    p->setPen(option.palette.text().color());
    const bool drawn = grid_->CellTextPaint && grid_->CellTextPaint(*p, row, column);
    if (!drawn) {
      // One line per cell: line breaks of a stored text show as blanks.
      QString text = index.data(Qt::DisplayRole).toString();
      text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
      // A centred text needs no room at the sides; the others keep 4 pixels.
      const Qt::Alignment align = grid_->model_->Alignment(column);
      const int pad = align & Qt::AlignHCenter ? 1 : 4;
      const QRect r = option.rect.adjusted(pad, 0, -pad, 0);
      // Set before the text is shortened, because the painter's metrics follow its current font.
      // In a column of 100 pixels a centred text has 98 to fit in, the others 92.
      p->setFont(grid_->font());
      p->drawText(r, static_cast<int>(align | Qt::AlignVCenter),
                  p->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    }
    p->restore();
  }

 private:
  RowTagGrid* grid_;
};

RowTagGrid::RowTagGrid(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
  setModel(model_);
  setItemDelegate(new Delegate(this));
  setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(false);
  setShowGrid(false);
  setWordWrap(false);
  setSortingEnabled(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setFont(font());
  horizontalHeader()->setMinimumSectionSize(0);
  // Connected after setModel, which installs a new selection model; a connection to an earlier one
  // would never fire.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { CheckSelection(); });
}

RowTagGrid::~RowTagGrid() = default;

// Widths are comma-separated: "*" stretches, a positive number is a fixed width in pixels, and
// anything else, a missing entry included, hides the column. With "120,0,*" column 0 is 120 wide,
// column 1 hidden and column 2 takes the remaining room. The rows are kept.
void RowTagGrid::SetColumns(const QStringList& headings, const QString& widths,
                            const QList<Qt::Alignment>& alignments) {
  const int before = ListIndex();
  // Only a different number of columns needs a reset; with the same number the selection survives.
  if (headings.size() != model_->headings.size()) {
    model_->Reset([&] {
      model_->headings = headings;
      model_->alignments = alignments;
    });
  } else {
    model_->headings = headings;
    model_->alignments = alignments;
    emit model_->headerDataChanged(Qt::Horizontal, 0, headings.size() - 1);
  }
  const QStringList w = widths.split(QLatin1Char(','));
  QHeaderView* h = horizontalHeader();
  for (int c = 0; c < headings.size(); ++c) {
    const QString wc = w.value(c).trimmed();
    if (wc == QLatin1String("*")) {
      setColumnHidden(c, false);
      h->setSectionResizeMode(c, QHeaderView::Stretch);
    } else {
      const int px = wc.toInt();
      setColumnHidden(c, px <= 0);
      h->setSectionResizeMode(c, QHeaderView::Fixed);
      if (px > 0) h->resizeSection(c, px);
    }
  }
  if (before != ListIndex()) CheckSelection();
}

int RowTagGrid::ColumnCount() const { return model_->headings.size(); }

void RowTagGrid::AddRow(const QStringList& texts, const QVariantMap& tag) {
  model_->Append(texts, tag);
}

void RowTagGrid::DeleteAllRows() {
  model_->Reset([this] {
    model_->texts.clear();
    model_->tags.clear();
  });
  // Without this lastSelected_ would keep the old row, and selecting that same row after a refill
  // would emit no Change.
  CheckSelection();
}

int RowTagGrid::RowCount() const { return model_->rowCount(); }

// Out-of-range rows give an empty text, so the -1 of ListIndex can be passed straight in; RowTag
// does the same with an empty map.
QString RowTagGrid::Cell(int row, int column) const {
  if (row < 0 || row >= RowCount()) return {};
  return model_->texts[static_cast<size_t>(row)].value(column);
}

QVariantMap RowTagGrid::RowTag(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return model_->tags[static_cast<size_t>(row)];
}

int RowTagGrid::ListIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// Any row out of range, such as -1, clears the selection. Change follows through the
// selectionChanged connection, and not at all when the row was already selected.
void RowTagGrid::SetListIndex(int row) {
  if (row < 0 || row >= RowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void RowTagGrid::CheckSelection() {
  const int now = ListIndex();
  if (now == lastSelected_) return;
  // Stored before the signal, so a handler that selects another row comes back in here with the
  // right value to compare.
  lastSelected_ = now;
  viewport()->update();
  emit Change();
}

void RowTagGrid::paintEvent(QPaintEvent* event) {
  // The row places below the last row take the stripes of their index too.
  if (CellBackgroundPaint) {
    // This painter must end with its block, before QTableView opens its own on the same viewport.
    QPainter g(viewport());
    const int rows = RowCount();
    // Starts at the bottom edge of the last row, scrolling included, and row goes on counting from
    // there: after 3 rows the first empty place is painted as row 3, in one call across the whole
    // width with column 0.
    int y = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    const int width = viewport()->width();
    for (int row = rows; y < viewport()->height(); ++row, y += kRowHeight) {
      g.save();
      CellBackgroundPaint(g, QRect(0, y, width, kRowHeight), row, 0);
      g.restore();
    }
  }
  QTableView::paintEvent(event);
}
