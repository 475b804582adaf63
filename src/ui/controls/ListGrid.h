#pragma once
// The program's list grid and the database record a row may carry.
//
// ListGrid is a table of text cells (a model and a view, no item per cell) with
// a fixed column count, one heading row, column widths given as one text
// ("80,30,*": "*" columns share what the fixed ones leave), centred columns and
// a single selected row that may be none (ListIndex -1). Selecting a row, by
// the user or from code, emits Change; so does losing the selection.
//
// The owner paints every cell through two handlers:
//   CellBackgroundPaint(g, cell, row, column) paints the whole background of a
//     cell (the grid draws no background or highlight of its own); it is also
//     called for the empty rows below the last one, which go on numbering
//     from ListCount, so stripes and dividers carry on down the grid;
//   CellTextPaint(g, row, column) only leaves the text colour (pen) and, when
//     wanted, a bold font on g; the grid then draws the cell's text with them.
// Clicking a heading never re-sorts the rows.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "RecordSet.h"

class QPainter;
class QWidget;

// The whole database record of one row, read by column name (any letter case).
// A column the record does not have, or a row without a record, reads as a
// missing field (NULL).
class RowRecord {
 public:
  RowRecord() = default;
  RowRecord(std::shared_ptr<const RecordSet> source, int row) : source_(std::move(source)), row_(row) {}
  bool IsValid() const { return source_ && row_ >= 0 && row_ < source_->RecordCount(); }
  DatabaseField Field(const QString& name) const;
  // The names of the record's columns, in the query's order.
  QStringList Columns() const { return IsValid() ? source_->Columns() : QStringList(); }

 private:
  std::shared_ptr<const RecordSet> source_;
  int row_ = -1;
};

class ListGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListGridModel(int columnCount, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  int ColumnCount() const { return columns_; }
  int ListCount() const { return rows_; }
  // Text of a cell; "" outside the rows and columns.
  QString Cell(int row, int column) const;
  void SetHeading(int column, const QString& text);
  QString Heading(int column) const { return headings_.value(column); }
  void SetAlignment(int column, Qt::Alignment alignment);
  Qt::Alignment Alignment(int column) const;

  void DeleteAllRows();
  // Appends rows; each list gives the cells from column 0 (missing cells are "",
  // extra ones are dropped). Tags, when given, match the rows one by one.
  void AddRows(const std::vector<QStringList>& rows, std::vector<RowRecord> tags = {});
  RowRecord RowTag(int row) const;

  // Rows the owner keeps: `rows` rows whose texts `source` gives as they are
  // asked for, in place of any rows held before (for grids of millions of
  // rows), with their records when given. DeleteAllRows and AddRows drop the
  // source.
  using CellSource = std::function<QString(int row, int column)>;
  void SetRowSource(int rows, CellSource source, std::vector<RowRecord> tags = {});
  // The owner changed what its source gives for a column.
  void ColumnChanged(int column);

 private:
  int columns_;
  int rows_ = 0;
  CellSource source_;
  std::vector<QString> cells_;  // row-major, rows_ * columns_
  std::vector<RowRecord> tags_;
  QStringList headings_;
  QVector<Qt::Alignment> alignment_;
};

// A table view whose owner paints every cell: one whole row selected at a
// time (or none), no editing, dragging, sorting, grid lines or word wrap, rows
// of one height under a heading row as high (unless set apart), and the empty
// rows below the last one painted on as rows that go on numbering from the
// last. ListGrid and the builder's result grid are built on it.
class PaintedGrid : public QTableView {
 public:
  // Height of the rows, of the empty rows below them and of the heading row.
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int height);
  // Room left and right of a cell's text (2 points unless set).
  void SetTextMargin(int margin) { textMargin_ = margin; }

  // Paints one cell the way the view does: the background, then, on a listed
  // row, the text in the pen and font PaintTextStyle leaves. Used by the view
  // and by tests that look at a single cell.
  void PaintCell(QPainter& g, const QRect& cell, qint64 row, int column) const;

 protected:
  PaintedGrid(int rowHeight, QWidget* parent);

  // The heading row's height apart from the rows' (SetRowHeight sets both).
  void SetHeadingHeight(int height);

  // Rows listed (the empty rows below them are numbered on from there).
  virtual qint64 RowsListed() const = 0;
  // Paints the whole background of a cell of cell.size() at the origin of g.
  virtual void PaintBackground(QPainter& g, const QRect& cell, qint64 row, int column) const = 0;
  // Leaves the text's pen (and font) on g; true when the cell shows no text.
  virtual bool PaintTextStyle(QPainter& g, qint64 row, int column) const = 0;
  virtual QString CellText(qint64 row, int column) const = 0;
  virtual Qt::Alignment CellAlignment(int column) const = 0;
  // The font of the texts (the widget's unless told otherwise).
  virtual QFont CellFont() const { return font(); }

  void paintEvent(QPaintEvent* event) override;

 private:
  int rowHeight_;
  int textMargin_ = 2;
};

class ListGrid : public PaintedGrid {
  Q_OBJECT
 public:
  using BackgroundPainter = std::function<bool(QPainter& g, const QRect& cell, qint64 row, qint64 column)>;
  using TextPainter = std::function<bool(QPainter& g, qint64 row, qint64 column)>;

  ListGrid(int columnCount, QWidget* parent = nullptr);

  ListGridModel* Model() const { return model_; }
  int ColumnCount() const { return model_->ColumnCount(); }
  int ListCount() const { return model_->ListCount(); }
  QString Cell(int row, int column) const { return model_->Cell(row, column); }
  // The cell read as a number (mFunz::Val): the number its text starts with,
  // the fraction dropped; 0 for a text that is no number or a cell that does
  // not exist.
  qint64 CellNumber(int row, int column) const;
  RowRecord RowTag(int row) const { return model_->RowTag(row); }

  void SetHeading(int column, const QString& text) { model_->SetHeading(column, text); }
  // Headings from column 0 (extra ones dropped, missing ones left as they are).
  void SetHeadings(const QStringList& headings);
  QString Heading(int column) const { return model_->Heading(column); }
  void SetColumnAlignment(int column, Qt::Alignment a) { model_->SetAlignment(column, a); }
  // Widths text, comma-separated, one entry per column from column 0: a number
  // of points or "*"; missing entries count as "*".
  void SetColumnWidths(const QString& widths);
  QString ColumnWidths() const { return widths_; }

  void DeleteAllRows();
  void AddRow(const QStringList& cells) { AddRows({cells}); }
  void AddRows(const std::vector<QStringList>& rows, std::vector<RowRecord> tags = {});
  // Rows given by the owner (see ListGridModel::SetRowSource); no row selected.
  void SetRowSource(int rows, ListGridModel::CellSource source, std::vector<RowRecord> tags = {});

  // The selected row, -1 for none.
  int ListIndex() const { return listIndex_; }
  // Selects a row (-1 or a row that does not exist: none); emits Change when
  // the selected row changes.
  void SetListIndex(int row);

  // Grid font (row texts and headings); the rows are 22 points high unless
  // SetRowHeight says otherwise.
  void SetGridFont(const QFont& font);
  QFont GridFont() const { return font_; }
  // A font and height of the heading row's own (SetGridFont and SetRowHeight
  // give it those of the rows).
  void SetHeadingFont(const QFont& font, int height);

  // The owner's painting of the cells; without it (or when it returns false)
  // a cell gets the grid's plain background and black text.
  BackgroundPainter CellBackgroundPaint;
  TextPainter CellTextPaint;

 signals:
  void Change();

 protected:
  qint64 RowsListed() const override { return ListCount(); }
  void PaintBackground(QPainter& g, const QRect& cell, qint64 row, int column) const override;
  bool PaintTextStyle(QPainter& g, qint64 row, int column) const override;
  QString CellText(qint64 row, int column) const override { return Cell(static_cast<int>(row), column); }
  Qt::Alignment CellAlignment(int column) const override { return model_->Alignment(column); }
  QFont CellFont() const override { return font_; }

  void resizeEvent(QResizeEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void ApplyColumnWidths();
  void SyncListIndex();

  ListGridModel* model_;
  QString widths_;
  QFont font_;
  int listIndex_ = -1;
};
