#pragma once
// RowTagGrid: the list grid of the algorithms page. A read-only table with a
// heading row, one selected row at most (none required), rows that each carry
// a tag (a dictionary of the row's stored columns) and cells painted by the
// page's handlers.
//
// Columns are set with a width list such as "0,80,200,*": a width of 0 hides
// the column, "*" gives it the width left over. Headings cannot be clicked,
// so the rows stay in the order they were added.
//
// Change() is raised whenever the selected row changes: when the user selects
// or deselects a row, when code sets the selection, and when emptying the grid
// removes the selected row.
//
// Painting: for every cell, and for the empty row places below the last row,
// CellBackgroundPaint(g, cell, row, column) is called first; when it is not
// set or returns false the grid fills the cell with the base colour. Then
// CellTextPaint(g, row, column) may set the painter's pen; when it returns
// false the grid draws the cell text in the pen's colour, in the grid's font.

#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariantMap>
#include <functional>

class RowTagGrid : public QTableView {
  Q_OBJECT
 public:
  explicit RowTagGrid(QWidget* parent = nullptr);
  ~RowTagGrid() override;

  // Headings, widths ("0,80,200,*") and alignments of the columns.
  void SetColumns(const QStringList& headings, const QString& widths, const QList<Qt::Alignment>& alignments);
  int ColumnCount() const;

  // Appends a row; texts shorter than the column count leave the last cells empty.
  void AddRow(const QStringList& texts, const QVariantMap& tag);
  // Removes every row (raises Change when a row was selected).
  void DeleteAllRows();
  int RowCount() const;
  QString Cell(int row, int column) const;
  QVariantMap RowTag(int row) const;

  // The selected row, -1 when none.
  int ListIndex() const;
  // Selects a row (-1 or a row outside the grid: none).
  void SetListIndex(int row);

  // Height of every row.
  static constexpr int kRowHeight = 22;

  std::function<bool(QPainter& g, const QRect& cell, int row, int column)> CellBackgroundPaint;
  std::function<bool(QPainter& g, int row, int column)> CellTextPaint;

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Model;
  class Delegate;
  friend class Delegate;
  void CheckSelection();

  Model* model_;
  int lastSelected_ = -1;
};
