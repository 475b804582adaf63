#pragma once
// The painting the list grids share. One delegate draws every cell from what
// the grid's model gives (the text, and a mark under GridDelegate::MarkRole)
// and from the look of the cell's column: the stripes of even and odd rows,
// the selected row, the dividers, the marks and the text. Pages and windows
// set their columns' looks once and give data; they paint no cell.
//
// A cell is painted in this order: its background (by row parity, or the
// selected colour on the selected row), the picture of a special delegate
// (StarsDelegate, NumberMarksDelegate), the dividers, the mark of a marked
// cell (a ring or a filled pill), then the text, only on the rows the grid
// lists.
//
// Text by kind of column:
//   Figure:  numbers, dates, counts, captions: one wider than its cell is drawn
//            smaller, never cut;
//   Name:    names and descriptions: one wider than its cell keeps the grid's
//            size and is cut short with "...", and the whole text is the
//            cell's tooltip;
//   Message: a line of a log: one wider than its cell wraps from the top over
//            the height its row was given.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <QStyledItemDelegate>
#include <map>
#include <vector>

struct GridPalette;

// A colour of a look: a fixed one, or a colour property of the grid's owner
// given by its address and read at every paint (so an owner may set its
// colours after the looks). Unset by default.
class GridColour {
 public:
  GridColour() = default;
  GridColour(const QColor& fixed) : fixed_(fixed), set_(true) {}
  GridColour(const QColor* live) : live_(live), set_(live != nullptr) {}
  bool IsSet() const { return set_; }
  QColor Value() const { return live_ ? *live_ : fixed_; }
  QColor ValueOr(const QColor& otherwise) const { return set_ ? Value() : otherwise; }

 private:
  QColor fixed_;
  const QColor* live_ = nullptr;
  bool set_ = false;
};

// How a marked cell shows: a ring (an outline) or a pill (filled and
// outlined) inside the cell less `inset`, with rounded corners whose ellipse
// is `corner` wide and high; and its text's colour and weight.
struct GridMark {
  enum class Shape { None, Ring, Pill };
  Shape shape = Shape::None;
  QMargins inset;
  int corner = 4;
  GridColour fill;
  GridColour outline;
  // The text of the marked cell (unset: as on an unmarked cell).
  GridColour text;
  bool bold = false;

  static GridMark Ring(const QMargins& inset, int corner, GridColour outline);
  static GridMark Pill(const QMargins& inset, int corner, GridColour fill, GridColour outline);
  // Only the text changes.
  static GridMark Text(GridColour text, bool bold);
  GridMark& SetText(GridColour colour, bool bold);
};

// The look of a column's cells.
struct GridColumn {
  enum class Kind { Figure, Name, Message };
  Kind kind = Kind::Figure;
  // Background of even rows, odd rows and the selected row; unset: the
  // grid's base colour on every row.
  GridColour back, backAlt, backSel;
  // Text colour, and on the selected row (unset: the same); unset: black.
  GridColour text, textSel;
  bool bold = false;
  // Pixel size of the text (0: the grid's).
  int pixelSize = 0;
  // No text at all (a picture says it).
  bool noText = false;
  // The text's baseline from the cell's top (0: the text centred on the
  // cell's height); a centred text is then centred on the whole cell's width.
  int baseline = 0;
  // One-pixel dividers on the cell's left and right edges, and the colour of
  // every divider of the column (the lines above groups of rows too).
  bool lineLeft = false, lineRight = false;
  GridColour lines;
  // The look of a cell by its mark; a marked cell whose mark is not listed
  // shows as unmarked.
  std::map<int, GridMark> marks;

  // The palette's three sets of colours: Sched for positions, dates and
  // column numbers (ColorTextPos text), Row for numbers and names
  // (ColorCellText), Ris for statistics (ColorCellText on every row); their
  // dividers in ColorCellDivider. The palette is read at every paint.
  static GridColumn Sched(const GridPalette& p);
  static GridColumn Row(const GridPalette& p);
  static GridColumn Ris(const GridPalette& p);

  GridColumn& SetKind(Kind k);
  GridColumn& SetText(GridColour normal, GridColour selected = {});
  GridColumn& SetBold(bool on = true);
  GridColumn& SetPixelSize(int size);
  GridColumn& SetNoText();
  GridColumn& SetBaseline(int y);
  GridColumn& SetLines(bool left, bool right = false);
  // One background on every row, the selected one too.
  GridColumn& SetFlat(GridColour colour);
  GridColumn& SetMark(int mark, GridMark look);
};

// One cell as the delegate paints it.
struct GridCell {
  qint64 row = 0;
  int column = 0;
  // A row of the list, not one of the empty rows painted below the last.
  bool listed = false;
  bool selected = false;
  // The grid's window is the active one.
  bool active = true;
  QString text;
  int mark = 0;
  Qt::Alignment alignment = Qt::AlignLeft;
  QFont font;
  // The grid's own background (a column without colours of its own).
  QColor base{0xFF, 0xFF, 0xFF};
};

// A cell of either kind of grid (PaintedGrid, VirtualGrid) as that grid
// describes it: both say the same things of their cells through the same
// protected methods, and befriend this.
template <class Grid>
GridCell CellOfGrid(const Grid& grid, qint64 row, int column) {
  GridCell c;
  c.row = row;
  c.column = column;
  c.listed = row >= 0 && row < grid.RowsListed();
  c.selected = grid.RowSelected(row);
  c.active = grid.isActiveWindow();
  if (c.listed) {
    c.text = grid.CellText(row, column);
    c.mark = grid.CellMark(row, column);
  }
  c.alignment = grid.CellAlignment(column);
  c.font = grid.CellFont();
  c.base = grid.palette().color(QPalette::Base);
  return c;
}

// A cell's text as it is painted.
struct GridText {
  bool shown = false;
  // The text drawn: a name cut short ends with "...".
  QString text;
  QFont font;
  QColor colour;
  // A name cut short; a message wrapped onto more lines.
  bool cut = false;
  bool wrapped = false;
};

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // The model's role of a cell's mark: an int, 0 (or none) when unmarked.
  static constexpr int MarkRole = Qt::UserRole + 1;

  explicit GridDelegate(QObject* parent = nullptr);

  // Looks and settings; a column never set is plain (the grid's base colour,
  // black text). A special delegate reads those of the grid's own delegate.
  void SetColumn(int column, GridColumn look);
  const GridColumn& Column(int column) const;
  // A line above every n-th row (0: none), in the column's divider colour.
  void SetRowGroup(int rows);
  // The selected row's text colour only while the grid's window is active.
  void SetSelectedTextWhileActive(bool on);
  // Room left and right of a text (2 points each unless set).
  void SetTextMargins(int left, int right);

  // Paints the whole cell `cell` of g.
  void PaintCell(QPainter& g, const QRect& cell, const GridCell& c) const;
  // The text of a cell `width` points wide as it is painted.
  GridText TextOf(const GridCell& c, int width) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A name cut short shows its whole text (the model's tooltip) under the
  // pointer; one that fits shows none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 protected:
  // A delegate for some columns of a grid with its own picture: the looks and
  // settings are those of `shared`, the grid's own delegate.
  GridDelegate(const GridDelegate* shared, QObject* parent);

  // Drawn over the background, under the dividers (nothing by default).
  virtual void PaintPicture(QPainter& g, const QRect& cell, const GridCell& c, const GridColumn& look) const;
  // The text's look once the column and the mark have set it (nothing more
  // by default).
  virtual void AdjustText(GridText& t, const GridCell& c, const GridColumn& look) const;

 private:
  const GridDelegate& Looks() const { return *looks_; }
  // The cell of a plain view (not a list grid of the program).
  GridCell CellOf(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  const GridDelegate* looks_ = this;
  std::vector<GridColumn> columns_;
  int rowGroup_ = 0;
  bool selectedTextWhileActive_ = false;
  int marginLeft_ = 2;
  int marginRight_ = 2;
};
