#pragma once
// Grids of millions of rows, painted from the rows in view and keeping
// nothing per row. (A table view keeps a record for every row in its vertical
// header, eight bytes each, and walks them all whenever the rows change: 42 MB
// and a long wait for five million rows.)
//
// VirtualGrid is the frame, as PaintedGrid is for ListGrid: a heading row,
// columns of fixed widths, rows of one height numbered from 0 and scrolled a
// row at a time, one selected row (or none) chosen by a click or by the keys
// (arrows, page up and down, home, end), and the empty rows below the last
// one painted on as rows that go on numbering from the last. What a cell holds
// comes from the subclass; its cells are painted by the shared GridDelegate
// from the looks of their columns, as in every list grid. Clicking a heading
// never sorts.
//
// VirtualListGrid offers ListGrid's ways over it: headings, a widths text,
// alignments, rows whose texts the owner's source makes as they are shown,
// and marks the owner's source gives as they are painted.

#include <QAbstractScrollArea>
#include <QFont>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <vector>

#include "GridDelegate.h"

class QHeaderView;
class QPainter;

class VirtualGrid : public QAbstractScrollArea {
  Q_OBJECT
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

  // Rows listed.
  qint64 ListCount() const { return RowsListed(); }
  // The selected row, -1 for none.
  qint64 ListIndex() const { return listIndex_; }
  // Selects a row (-1 or a row that is not listed: none) and brings it into
  // view; emits Change when the selected row changes.
  void SetListIndex(qint64 row);

  // Paints one cell the way the grid does, whole, into `cell` of g.
  void PaintCell(QPainter& g, const QRect& cell, qint64 row, int column) const;
  // What the delegate is given for a cell.
  GridCell CellAt(qint64 row, int column) const;
  // A cell's text as it is painted at its column's present width.
  GridText TextOf(qint64 row, int column) const;

  // Geometry, in the viewport's coordinates.
  int columnWidth(int column) const;
  int columnViewportPosition(int column) const;
  int rowHeight(qint64 row = 0) const {
    (void)row;
    return rowHeight_;
  }
  // The first row in view.
  qint64 FirstVisibleRow() const;
  // The listed row at height y of the viewport, -1 for none.
  qint64 rowAt(int y) const;
  // Where a cell is drawn now; an empty rectangle when its row is not in view.
  QRect visualRect(qint64 row, int column) const;
  // Scrolls so that the row is in view.
  void scrollTo(qint64 row);
  void scrollToTop();
  void scrollToBottom();
  // The heading row.
  QHeaderView* horizontalHeader() const { return header_; }

 signals:
  void Change();

 protected:
  // Reads a cell through the methods below.
  template <class Grid>
  friend GridCell CellOfGrid(const Grid& grid, qint64 row, int column);
  VirtualGrid(int rowHeight, QWidget* parent);

  virtual qint64 RowsListed() const = 0;
  virtual int ColumnsListed() const = 0;
  virtual QString HeadingText(int column) const = 0;
  virtual Qt::Alignment HeadingAlignment(int column) const { return CellAlignment(column); }
  virtual QString CellText(qint64 row, int column) const = 0;
  virtual Qt::Alignment CellAlignment(int column) const = 0;
  // The font of the texts (the widget's unless told otherwise).
  virtual QFont CellFont() const { return font(); }
  // A row shown selected (by default the selected row).
  virtual bool RowSelected(qint64 row) const { return row >= 0 && row == listIndex_; }
  // A listed cell's mark (none by default).
  virtual int CellMark(qint64 /*row*/, int /*column*/) const { return 0; }

  // The subclass says what changed: the rows (their count or their texts: the
  // selection goes when its row is no longer listed), or the columns (their
  // count or headings).
  void RowsChanged();
  void ColumnsChanged();
  void SetColumnWidth(int column, int width);
  // The heading row's height apart from the rows' (SetRowHeight sets both).
  void SetHeadingHeight(int height);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Headings;
  void UpdateGeometries();
  int VisibleRows() const;

  int rowHeight_;
  int headingHeight_;
  qint64 listIndex_ = -1;
  GridDelegate* delegate_;
  std::map<int, GridDelegate*> special_;
  std::vector<int> widths_;
  QHeaderView* header_ = nullptr;
  Headings* headings_ = nullptr;
};

class VirtualListGrid : public VirtualGrid {
  Q_OBJECT
 public:
  using CellSource = std::function<QString(qint64 row, int column)>;
  // A cell's mark (GridDelegate::MarkRole's meaning), asked for as it is
  // painted.
  using MarkSource = std::function<int(qint64 row, int column)>;

  explicit VirtualListGrid(int columnCount, QWidget* parent = nullptr);

  int ColumnCount() const { return columns_; }
  // Text of a cell; "" outside the rows and columns.
  QString Cell(qint64 row, int column) const;
  // The cell read as a number (mFunz::Val), 0 for none.
  qint64 CellNumber(qint64 row, int column) const;

  void SetHeading(int column, const QString& text);
  void SetHeadings(const QStringList& headings);
  QString Heading(int column) const { return headings_.value(column); }
  void SetColumnAlignment(int column, Qt::Alignment a);
  // Widths text, comma-separated, one entry per column from column 0: a number
  // of points or "*" (the "*" columns share what the others leave).
  void SetColumnWidths(const QString& widths);
  QString ColumnWidths() const { return widths_; }

  // No rows.
  void DeleteAllRows();
  // `rows` rows whose texts `source` makes as they are shown; no row selected,
  // the first row in view.
  void SetRowSource(qint64 rows, CellSource source);
  // What the source gives for a column (or, with -1, for every column) has
  // changed: the rows in view are painted again.
  void ColumnChanged(int column = -1);

  void SetGridFont(const QFont& font);
  QFont GridFont() const { return font_; }
  void SetHeadingFont(const QFont& font, int height);

  // Which cells are marked; asked for as they are painted, so the owner's
  // state at each paint decides.
  void SetMarks(MarkSource marks);
  // The rows shown selected: the selected row alone (1, the default), or the
  // whole block of `rows` rows it belongs to (rows 0..n-1, n..2n-1, ...).
  void SetSelectedBlock(int rows);

 protected:
  qint64 RowsListed() const override { return rows_; }
  int ColumnsListed() const override { return columns_; }
  QString HeadingText(int column) const override { return Heading(column); }
  bool RowSelected(qint64 row) const override;
  int CellMark(qint64 row, int column) const override;
  QString CellText(qint64 row, int column) const override { return Cell(row, column); }
  Qt::Alignment CellAlignment(int column) const override;
  QFont CellFont() const override { return font_; }

  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyColumnWidths();

  int columns_;
  qint64 rows_ = 0;
  CellSource source_;
  MarkSource marks_;
  int selectedBlock_ = 1;
  QStringList headings_;
  QVector<Qt::Alignment> alignment_;
  QString widths_;
  QFont font_;
};
