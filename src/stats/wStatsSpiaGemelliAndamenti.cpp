#include "wStatsSpiaGemelliAndamenti.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>

#include <cmath>
#include <limits>

#include "ControlPaint.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "ui/main/wMain.h"

namespace spiaGemelliTrend {

// ---- Import into the system builder ----

void ImportaNelSistema(const std::vector<qint64>& numeri) {
  contCreaSistema* builder = wMain::Instance()->cntCreaSist;
  for (qint64 n : numeri) builder->oNumeri->SelezionaNumero(n);
  builder->AggiornaLabel();
  builder->bSistemaDaRiElaborare = true;
}

// ---- Cells ----

qint64 ValoreIntero(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    negative = t[i] == '-';
    ++i;
  }
  qint64 v = 0;
  bool digits = false;
  for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
    digits = true;
    if (v > (std::numeric_limits<qint64>::max() - 9) / 10) break;  // stays a 64-bit number
    v = v * 10 + (t[i].unicode() - '0');
  }
  if (!digits) return 0;
  return negative ? -v : v;
}

// ---- Star rating ----

std::vector<QPointF> PuntiStella(int H, int k) {
  static const double kStar[11][2] = {{306, 50},      {216.4, 195.9}, {50, 236},   {161, 366.3},
                                      {147.8, 536.9}, {306, 471.6},   {464.2, 536.9}, {451, 366.3},
                                      {562, 236},     {395.6, 195.9}, {306, 50}};
  const double s = H / 600.0;
  std::vector<QPointF> pts;
  pts.reserve(11);
  for (const auto& p : kStar) pts.emplace_back(p[0] * s + (k - 1) * H, p[1] * s - 1);
  return pts;
}

void DisegnaStelle(QPainter& g, int H, int earned, const QColor& value, const QColor& border, const QColor& back) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  for (int k = 1; k <= 5; ++k) {
    const std::vector<QPointF> pts = PuntiStella(H, k);
    const QPolygonF poly(QList<QPointF>(pts.begin(), pts.end()));
    g.setPen(Qt::NoPen);
    g.setBrush(k <= earned ? value : back);
    g.drawPolygon(poly);
    if (k <= earned) {
      g.setBrush(Qt::NoBrush);
      g.setPen(QPen(border, 1));
      g.drawPolyline(poly);
    }
  }
  g.restore();
}

// ---- Owner-painted list grid ----

class Lista::Model : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  QStringList headings;
  std::vector<Qt::Alignment> alignments;
  std::vector<QStringList> rows;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : headings.size(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(index.column()));
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return headings.value(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Alignment(section));
    return {};
  }
  QString Text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    return rows[static_cast<size_t>(row)].value(column);
  }
  Qt::Alignment Alignment(int column) const {
    if (column < 0 || column >= static_cast<int>(alignments.size())) return Qt::AlignLeft | Qt::AlignVCenter;
    return alignments[static_cast<size_t>(column)] | Qt::AlignVCenter;
  }
  void SetHeadings(const QStringList& h) {
    beginResetModel();
    headings = h;
    alignments.resize(static_cast<size_t>(h.size()), Qt::AlignLeft);
    for (QStringList& r : rows) {
      while (r.size() < h.size()) r << QString();
    }
    endResetModel();
  }
  void Clear() {
    beginResetModel();
    rows.clear();
    endResetModel();
  }
  void Append(const std::vector<QStringList>& more) {
    if (more.empty()) return;
    const int first = static_cast<int>(rows.size());
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    rows.insert(rows.end(), more.begin(), more.end());
    endInsertRows();
  }
};

class Lista::Delegate : public QStyledItemDelegate {
 public:
  Delegate(Lista* owner) : QStyledItemDelegate(owner), owner_(owner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    painter->save();
    painter->translate(r.topLeft());
    painter->setClipRect(QRect(0, 0, r.width(), r.height()));
    if (owner_->CellBackgroundPaint) owner_->CellBackgroundPaint(*painter, r.size(), index.row(), index.column());
    painter->setFont(owner_->font());
    painter->setPen(QColor(0, 0, 0));
    bool noText = false;
    if (owner_->CellTextPaint) noText = owner_->CellTextPaint(*painter, index.row(), index.column());
    if (!noText) {
      const QString text = owner_->model_->Text(index.row(), index.column());
      painter->drawText(QRect(4, 0, r.width() - 8, r.height()), static_cast<int>(owner_->model_->Alignment(index.column())),
                        text);
    }
    painter->restore();
  }

 private:
  Lista* owner_;
};

Lista::Lista(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
  setModel(model_);
  setItemDelegate(new Delegate(this));
  setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setSortingEnabled(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setDragEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(25);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSortIndicatorShown(false);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  // White behind the cells and the heading row, also where no column reaches.
  QPalette p = palette();
  p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
  p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
  setPalette(p);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit Change(); });
}

Lista::~Lista() = default;

void Lista::SetHeadings(const QStringList& headings) {
  // Keep the widths the columns already have.
  QList<int> widths;
  for (int c = 0; c < model_->headings.size(); ++c) widths << columnWidth(c);
  model_->SetHeadings(headings);
  for (int c = 0; c < widths.size() && c < headings.size(); ++c) setColumnWidth(c, widths[c]);
}

int Lista::ColumnCount() const { return model_->headings.size(); }

QString Lista::Heading(int column) const { return model_->headings.value(column); }

void Lista::SetColumnAlignment(int column, Qt::Alignment alignment) {
  if (column < 0 || column >= static_cast<int>(model_->alignments.size())) return;
  model_->alignments[static_cast<size_t>(column)] = alignment;
  viewport()->update();
  horizontalHeader()->viewport()->update();
}

void Lista::SetColumnWidths(const QList<int>& widths, bool lastTakesRest) {
  for (int c = 0; c < widths.size(); ++c) setColumnWidth(c, widths[c]);
  horizontalHeader()->setStretchLastSection(lastTakesRest);
}

int Lista::RowCount() const { return model_->rowCount(); }

void Lista::DeleteAllRows() {
  // Removing the selected row is a change of selection.
  if (ListIndex() >= 0) selectionModel()->clearSelection();
  model_->Clear();
}

void Lista::AddRow(const QStringList& cells) { model_->Append({cells}); }

void Lista::AddRows(const std::vector<QStringList>& rows) { model_->Append(rows); }

QString Lista::Cell(int row, int column) const { return model_->Text(row, column); }

int Lista::ListIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void Lista::SetListIndex(int row) {
  if (row < 0 || row >= RowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

bool Lista::Attiva() const { return isActiveWindow(); }

void Lista::paintEvent(QPaintEvent* e) {
  // The empty area below the last listed row, striped on by row index.
  const int columns = ColumnCount();
  const int rowHeight = verticalHeader()->defaultSectionSize();
  const int count = RowCount();
  int y = 0;
  if (count > 0) {
    const int last = count - 1;
    const int top = rowViewportPosition(last);
    y = top < 0 ? viewport()->height() : top + this->rowHeight(last);
  }
  if (CellBackgroundPaint && columns > 0 && rowHeight > 0 && y < viewport()->height()) {
    QPainter g(viewport());
    for (int row = count; y < viewport()->height(); y += rowHeight, ++row) {
      for (int c = 0; c < columns; ++c) {
        const int x = columnViewportPosition(c);
        const int w = columnWidth(c);
        if (w <= 0) continue;
        g.save();
        g.translate(x, y);
        g.setClipRect(QRect(0, 0, w, rowHeight));
        CellBackgroundPaint(g, QSize(w, rowHeight), row, c);
        g.restore();
      }
    }
  }
  QTableView::paintEvent(e);
}

}  // namespace spiaGemelliTrend
