#pragma once
// The program's list grid and the database record a row may carry.
//
// ListGrid is a table of text cells (a model and a view, no item per cell) with
// a fixed column count, one heading row, column widths given as one text
// ("80,30,*": "*" columns share what the fixed ones leave), centred columns and
// a single selected row that may be none (ListIndex -1). Selecting a row, by
// the user or from code, emits Change; so does losing the selection.
//
// Its cells are painted by the grid's delegate (GridDelegate.h) from the look
// the owner gives each column once (SetColumn) and from the data of the
// model: the cells' texts and, through SetMarks, which cells are marked. The
// empty rows below the last one are painted too, numbered on from ListCount,
// so stripes and dividers carry on down the grid. Clicking a heading never
// re-sorts the rows.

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

#include "GridDelegate.h"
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

  // The marks of the cells (GridDelegate::MarkRole), asked for as the cells
  // are painted: 0 for an unmarked cell.
  using MarkSource = std::function<int(int row, int column)>;
  void SetMarkSource(MarkSource marks) { marks_ = std::move(marks); }
  // A column of names: its cells' tooltip is their whole text.
  void SetNameColumn(int column, bool name);

 private:
  int columns_;
  int rows_ = 0;
  CellSource source_;
  MarkSource marks_;
  QVector<bool> names_;
  std::vector<QString> cells_;  // row-major, rows_ * columns_
  std::vector<RowRecord> tags_;
  QStringList headings_;
  QVector<Qt::Alignment> alignment_;
};

// A table view whose cells are painted by GridDelegate with the looks of its
// columns: one whole row selected at a time (or none), no editing, dragging,
// sorting, grid lines or word wrap, rows of one height under a heading row as
// high (unless set apart), and the empty rows below the last one painted on
// as rows that go on numbering from the last. ListGrid and the builder's
// result grid are built on it.
class PaintedGrid : public QTableView {
 public:
  // Height of the rows, of the empty rows below them and of the heading row.
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int height);
  // Room left and right of a cell's text (2 points unless set).
  void SetTextMargin(int margin);

  // The look of a column's cells (a column never set is plain: the grid's
  // base colour and black text).
  void SetColumn(int column, GridColumn look);
  const GridColumn& Column(int column) const { return delegate_->Column(column); }
  // The grid's own delegate, for its settings (SetRowGroup, ...).
  GridDelegate* Delegate() const { return delegate_; }
  // A column painted by a special delegate made on Delegate(); the grid
  // owns it from then on.
  void SetColumnDelegate(int column, GridDelegate* delegate);

  // Paints one cell the way the view does, whole, into `cell` of g. Used by
  // the view and by tests that look at a single cell.
  void PaintCell(QPainter& g, const QRect& cell, qint64 row, int column) const;
  // What the delegate is given for a cell.
  GridCell CellAt(qint64 row, int column) const;
  // A cell's text as it is painted at its column's present width.
  GridText TextOf(qint64 row, int column) const;

 protected:
  // Reads a cell through the methods below.
  template <class Grid>
  friend GridCell CellOfGrid(const Grid& grid, qint64 row, int column);
  PaintedGrid(int rowHeight, QWidget* parent);

  // The heading row's height apart from the rows' (SetRowHeight sets both).
  void SetHeadingHeight(int height);

  // Rows listed (the empty rows below them are numbered on from there).
  virtual qint64 RowsListed() const = 0;
  virtual QString CellText(qint64 row, int column) const = 0;
  virtual Qt::Alignment CellAlignment(int column) const = 0;
  // The font of the texts (the widget's unless told otherwise).
  virtual QFont CellFont() const { return font(); }
  // A row shown selected (by default a row of the view's selection).
  virtual bool RowSelected(qint64 row) const;
  // A listed cell's mark: the model's GridDelegate::MarkRole.
  virtual int CellMark(qint64 row, int column) const;
  // A column's look has just been set.
  virtual void ColumnLookSet(int /*column*/) {}

  void paintEvent(QPaintEvent* event) override;

 private:
  GridDelegate* DelegateFor(int column) const;

  int rowHeight_;
  GridDelegate* delegate_;
};

class QLabel;

class ListGrid : public PaintedGrid {
  Q_OBJECT
 public:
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

  // Which cells are marked (see ListGridModel::SetMarkSource); asked for as
  // they are painted, so the owner's state at each paint decides.
  void SetMarks(ListGridModel::MarkSource marks) { model_->SetMarkSource(std::move(marks)); }

  // The selected row, -1 for none.
  int ListIndex() const { return listIndex_; }
  // The rows shown selected: the selected row alone (1, the default), or the
  // whole block of `rows` rows it belongs to (rows 0..n-1, n..2n-1, ...).
  void SetSelectedBlock(int rows);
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

  // A notice over the rows, below the heading row ("lblAvviso"): why the
  // list is empty for now. Over a list that shows rows (what waits for the
  // file, say), it stands at the list's foot instead, leaving the first rows
  // to be seen. An empty text takes it away.
  void SetAvviso(const QString& testo);
  QString Avviso() const;
  // A label in the look of that notice (boxed, on white), child of `parent`
  // and named `nome`, hidden: for a page that puts a notice of its own over
  // one of its lists.
  static QLabel* NuovoAvviso(QWidget* parent, const QString& nome);
  // Where a notice stands over this list, in the list's coordinates: below
  // the heading row, as wide as the list less a margin, as tall as its text
  // within the list (the list's own notice over rows: at its foot).
  QRect PostoAvviso(const QLabel* avviso) const;

 signals:
  void Change();

 protected:
  qint64 RowsListed() const override { return ListCount(); }
  bool RowSelected(qint64 row) const override;
  void ColumnLookSet(int column) override;
  QString CellText(qint64 row, int column) const override { return Cell(static_cast<int>(row), column); }
  Qt::Alignment CellAlignment(int column) const override { return model_->Alignment(column); }
  QFont CellFont() const override { return font_; }

  void resizeEvent(QResizeEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  void ApplyColumnWidths();
  void SyncListIndex();
  void PlaceAvviso();
  QLabel* avviso_ = nullptr;

  ListGridModel* model_;
  QString widths_;
  QFont font_;
  int listIndex_ = -1;
  int selectedBlock_ = 1;
};
