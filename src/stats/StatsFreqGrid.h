#pragma once
// The list grid of the pair, triple and delay-forecast windows: a model of text
// rows and a view whose cells the owning window paints.
//
// Every cell is text. The owner paints through two hooks, called for each cell:
//   CellBackgroundPaint(g, cell, row, column) fills the cell; it is also called
//     for the rows of the empty area below the last row (row >= RowCount()),
//     so the stripes go on down the grid;
//   CellTextPaint(row, column, look) sets the colour and weight of the text the
//     grid then draws at the column's alignment, or returns true to draw none.
// The grid draws no selection highlight, no grid lines and no focus ring of its
// own, and never sorts: a click on a heading only raises SortColumn.
// Change is raised whenever the selected row changes, by a click, a key or
// code (also when RemoveAllRows drops the selection).

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

class QPainter;

class StatsGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Columns keep their rows: a new count only adds or drops headings.
  void SetColumnCount(int count);
  void SetHeading(int column, const QString& text);
  void SetAlignment(int column, Qt::Alignment alignment);
  Qt::Alignment Alignment(int column) const;
  QString Heading(int column) const;

  void RemoveAllRows();
  // Appends the rows at the end, in order (one insertion for all of them).
  void AddRows(std::vector<QStringList> rows);
  // Text of a cell; "" outside the rows and columns.
  QString Cell(int row, int column) const;

 private:
  QStringList headings_;
  QList<Qt::Alignment> alignments_;
  std::vector<QStringList> rows_;
};

class StatsListGrid : public QTableView {
  Q_OBJECT
 public:
  explicit StatsListGrid(QWidget* parent = nullptr);

  struct TextLook {
    QColor color{0x00, 0x00, 0x00};
    bool bold = false;
  };
  std::function<void(QPainter& g, const QRect& cell, int row, int column)> CellBackgroundPaint;
  std::function<bool(int row, int column, TextLook& look)> CellTextPaint;

  StatsGridModel* Model() const { return model_; }
  int RowCount() const { return model_->rowCount(); }
  int ColumnCount() const { return model_->columnCount(); }
  QString CellText(int row, int column) const { return model_->Cell(row, column); }

  void RemoveAllRows();
  void AddRows(std::vector<QStringList> rows) { model_->AddRows(std::move(rows)); }

  // Selected row, -1 when none.
  int ListIndex() const;
  // Selects the row (scrolled into view); -1 or a row outside the grid clears the selection.
  void SetListIndex(int row);

  // True while the grid's window is the active window.
  bool IsActive() const;

  // Fixed column widths in order; with stretchLast the last column takes what is left.
  void SetColumnWidths(const QList<int>& widths, bool stretchLast);
  int DefaultRowHeight() const;

  // A short text shown in the middle of the grid while it holds no row ("" for none).
  void SetEmptyText(const QString& text);
  QString EmptyText() const { return emptyText_; }

  // Paints one cell with the owner's hooks (the view's delegate uses it).
  void PaintCell(QPainter& g, const QRect& cell, int row, int column) const;

 signals:
  void Change();
  void SortColumn(int column);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void CheckSelection();

  StatsGridModel* model_;
  QString emptyText_;
  int lastIndex_ = -1;
};

// Five rating stars in a row at the cell's left edge, each in a square as high as
// the cell; the first n are filled with `value` and outlined with `border`, the
// others filled with `back` and not outlined.
void DrawStarRating(QPainter& g, const QRect& cell, qint64 n, const QColor& value, const QColor& border,
                    const QColor& back);
