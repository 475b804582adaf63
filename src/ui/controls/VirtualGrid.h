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
// and how it looks come from the subclass. Clicking a heading never sorts.
//
// VirtualListGrid offers ListGrid's ways over it: headings, a widths text,
// alignments, rows whose texts the owner's source makes as they are shown,
// and the owner's two painters (background, then text colour and weight).

#include <QAbstractScrollArea>
#include <QFont>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class QHeaderView;
class QPainter;

class VirtualGrid : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Height of the rows, of the empty rows below them and of the heading row.
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int height);
  // Room left and right of a cell's text (2 points unless set).
  void SetTextMargin(int margin) { textMargin_ = margin; }

  // Rows listed.
  qint64 ListCount() const { return RowsListed(); }
  // The selected row, -1 for none.
  qint64 ListIndex() const { return listIndex_; }
  // Selects a row (-1 or a row that is not listed: none) and brings it into
  // view; emits Change when the selected row changes.
  void SetListIndex(qint64 row);

  // Paints one cell the way the grid does: the background, then, on a listed
  // row, the text in the pen and font PaintTextStyle leaves.
  void PaintCell(QPainter& g, const QRect& cell, qint64 row, int column) const;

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
  VirtualGrid(int rowHeight, QWidget* parent);

  virtual qint64 RowsListed() const = 0;
  virtual int ColumnsListed() const = 0;
  virtual QString HeadingText(int column) const = 0;
  virtual Qt::Alignment HeadingAlignment(int column) const { return CellAlignment(column); }
  // Paints the whole background of a cell of cell.size() at the origin of g.
  virtual void PaintBackground(QPainter& g, const QRect& cell, qint64 row, int column) const = 0;
  // Leaves the text's pen (and font) on g; true when the cell shows no text.
  virtual bool PaintTextStyle(QPainter& g, qint64 row, int column) const = 0;
  virtual QString CellText(qint64 row, int column) const = 0;
  virtual Qt::Alignment CellAlignment(int column) const = 0;
  // The font of the texts (the widget's unless told otherwise).
  virtual QFont CellFont() const { return font(); }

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
  int textMargin_ = 2;
  qint64 listIndex_ = -1;
  std::vector<int> widths_;
  QHeaderView* header_ = nullptr;
  Headings* headings_ = nullptr;
};

class VirtualListGrid : public VirtualGrid {
  Q_OBJECT
 public:
  using CellSource = std::function<QString(qint64 row, int column)>;
  using BackgroundPainter = std::function<bool(QPainter& g, const QRect& cell, qint64 row, qint64 column)>;
  using TextPainter = std::function<bool(QPainter& g, qint64 row, qint64 column)>;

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

  // The owner's painting of the cells; without it (or when it returns false)
  // a cell gets the grid's plain background and black text.
  BackgroundPainter CellBackgroundPaint;
  TextPainter CellTextPaint;

 protected:
  qint64 RowsListed() const override { return rows_; }
  int ColumnsListed() const override { return columns_; }
  QString HeadingText(int column) const override { return Heading(column); }
  void PaintBackground(QPainter& g, const QRect& cell, qint64 row, int column) const override;
  bool PaintTextStyle(QPainter& g, qint64 row, int column) const override;
  QString CellText(qint64 row, int column) const override { return Cell(row, column); }
  Qt::Alignment CellAlignment(int column) const override;
  QFont CellFont() const override { return font_; }

  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyColumnWidths();

  int columns_;
  qint64 rows_ = 0;
  CellSource source_;
  QStringList headings_;
  QVector<Qt::Alignment> alignment_;
  QString widths_;
  QFont font_;
};
