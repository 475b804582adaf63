#pragma once
// What the spy-number, twin-frequency and the two trend windows share beyond the
// statistics window frame (StatsChronoFrame.h): the import into the system
// builder, reading a cell's text as a number, the star rating picture, and the
// owner-painted list grid of the spy and twin windows.

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

class QPainter;

namespace spiaGemelliTrend {

// ---- Import into the system builder ----

// Selects each number on the builder's grid (whatever its state; 0 and numbers
// outside 1..90 change nothing), then refreshes the builder's counters once and
// marks its system to be worked out again from the first stage.
void ImportaNelSistema(const std::vector<qint64>& numeri);

// ---- Cells ----

// The decimal number at the start of a text, truncated toward zero: "12" 12,
// "7.9" 7, "-3" -3, "1°" 1; 0 when the text does not begin with a number.
qint64 ValoreIntero(const QString& text);

// ---- Star rating ----

// The five stars of a rating in a cell of height H, from the cell's left edge,
// raised by one pixel: stars 1 to `earned` filled with `value` and outlined with
// `border`, the others filled with `back`.
void DisegnaStelle(QPainter& g, int H, int earned, const QColor& value, const QColor& border, const QColor& back);
// The eleven points (the last closes the outline) of star k (1 to 5) in a cell of height H.
std::vector<QPointF> PuntiStella(int H, int k);

// ---- Owner-painted list grid ----

// A list of text rows under a heading row, one row selectable at a time (or
// none), rows in the order they were added (never sorted), default row height
// 25, font Open Sans 14, vertical scroll bar when needed, no horizontal one.
// The owner paints every cell: CellBackgroundPaint gets the painter with its
// origin at the cell's top-left corner and the cell's size, for every listed
// cell and for the rows of the empty area below the last listed row (their row
// index continues after the last one); CellTextPaint sets the painter's pen (and
// font) in which the grid then draws the cell's text, or returns true to draw
// no text. Change is emitted whenever the selected row changes, by a click, the
// keyboard or code, also when emptying the list removes the selection.
class Lista : public QTableView {
  Q_OBJECT
 public:
  explicit Lista(QWidget* parent = nullptr);
  ~Lista() override;

  using BackgroundPaint = std::function<bool(QPainter& g, const QSize& cell, int row, int column)>;
  using TextPaint = std::function<bool(QPainter& g, int row, int column)>;
  BackgroundPaint CellBackgroundPaint;
  TextPaint CellTextPaint;

  // Column count and headings (one per column).
  void SetHeadings(const QStringList& headings);
  int ColumnCount() const;
  QString Heading(int column) const;
  void SetColumnAlignment(int column, Qt::Alignment alignment);
  // Column widths in pixels; with lastTakesRest the last column fills the rest.
  void SetColumnWidths(const QList<int>& widths, bool lastTakesRest);

  int RowCount() const;
  void DeleteAllRows();
  void AddRow(const QStringList& cells);
  // Many rows at once, in order.
  void AddRows(const std::vector<QStringList>& rows);
  QString Cell(int row, int column) const;

  // Selected row, -1 when none.
  int ListIndex() const;
  // Selects the row (and shows it); a row outside the list clears the selection.
  void SetListIndex(int row);
  // True while the list's window is the active window.
  bool Attiva() const;

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  class Model;
  class Delegate;
  Model* model_;
};

}  // namespace spiaGemelliTrend
