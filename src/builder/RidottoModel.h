#pragma once
// The result grid of the builder page: the reduced system shown one row per
// column, each row computed when the view asks for it (nothing is kept per
// cell: the model holds the six numbers of each column, six bytes a column),
// so a system of millions of columns opens at once and scrolls smoothly.
//
// The grid's delegates paint the cells in three bands of alternating colours
// (column number, the six numbers, the statistics), with the selected row in
// the bands' selected colours, dividers between groups of columns, and marks
// (NumberMarksDelegate) on the numbers that meet the page's current
// conditions: twins, members of the three user groups, the two fixed
// numbers; a number that reads 0 is red and bold. The marks are the model's
// (GridDelegate::MarkRole), worked out from the state read at each paint, not
// from the conditions of the run that made the rows. The empty rows below the
// last one keep their stripes and dividers. Clicking a heading never sorts.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

#include <array>
#include <functional>

#include "data/user/ColonneCompatte.h"
#include "GridPalette.h"
#include "ListGrid.h"
#include "NumberMarksDelegate.h"
#include "RisultatoRighe.h"
#include "VirtualGrid.h"

// What the painting reads from the page at each paint: the page's grid
// colours and the state of its marks.
struct StatoPitturaRisultato : GridPalette {
  // Twins condition.
  bool bGemelli = false;
  // The three user groups: on, numbers, colour of their mark.
  std::array<bool, 3> bGrpNum{};
  std::array<QList<qint64>, 3> GrpNums;
  std::array<QColor, 3> ColoreGruppo{QColor(0x00, 0x80, 0xFF), QColor(0xFF, 0x80, 0x40), QColor(0x00, 0xFF, 0x80)};
  // The two fixed numbers: on, and the number their field reads.
  std::array<bool, 2> bUsaFissa{};
  std::array<qint64, 2> Fissa{};
};

// Text colour of a number cell that reads 0.
inline const QColor kColoreZero{0xFB, 0x01, 0x06};

class RidottoModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RidottoModel(QObject* parent = nullptr);

  // Shows these columns (the model keeps its own copy), each with its number.
  void Imposta(ColonneCompatte colonne);
  void Svuota();
  qint64 Conteggio() const { return colonne_.Count(); }
  const ColonneCompatte& Colonne() const { return colonne_; }
  // The values of a row (0 <= row < Conteggio()).
  risultato::ValoriRiga Riga(qint64 row) const;
  // The marks of a cell (GridDelegate::MarkRole), asked for as it is painted.
  std::function<int(qint64 row, int column)> Segni;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  ColonneCompatte colonne_;
};

// The grid paints the rows in view from the model (a view painted by rows,
// VirtualGrid: nothing is kept per row, however many rows the model holds).
class GrigliaRidotto : public VirtualGrid {
  Q_OBJECT
 public:
  static constexpr int kAltezzaRiga = 24;

  explicit GrigliaRidotto(QWidget* parent = nullptr);

  RidottoModel* Modello() const { return model_; }
  // Rows in the grid.
  qint64 ListCount() const { return model_->Conteggio(); }
  // The text of a cell ("" outside the rows).
  QString Cell(qint64 row, int column) const;

  // Where the painting state comes from; read once per paint. Without it the
  // grid paints with the default colours and no marks.
  std::function<StatoPitturaRisultato()> Stato;

  // The marks of a cell (NumberMarksDelegate's bits) in the current state:
  // none outside the six numbers of the rows listed.
  int Segni(qint64 row, int column) const;
  // Clicking a heading never sorts: true for every column.
  static bool SortColumn(int column);

 protected:
  qint64 RowsListed() const override { return ListCount(); }
  int ColumnsListed() const override { return risultato::kColonne; }
  QString HeadingText(int column) const override { return risultato::Intestazione(column); }
  Qt::Alignment HeadingAlignment(int) const override { return Qt::AlignCenter; }
  bool RowSelected(qint64 row) const override;
  int CellMark(qint64 row, int column) const override { return Segni(row, column); }
  QString CellText(qint64 row, int column) const override { return Cell(row, column); }
  Qt::Alignment CellAlignment(int column) const override { return risultato::Allineamento(column); }

  void paintEvent(QPaintEvent* event) override;

 private:
  const StatoPitturaRisultato& StatoCorrente() const;

  RidottoModel* model_;
  // The state the current paint reads (taken at the start of each paint).
  mutable StatoPitturaRisultato stato_;
  mutable qint64 indiceSelezionato_ = -1;
  // While a paint goes on, every cell reads the state taken at its start.
  bool inPittura_ = false;
};
