#include "RidottoModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "ControlPaint.h"
#include "mPaint.h"

using risultato::kColonne;

// ---- model -------------------------------------------------------------------------

RidottoModel::RidottoModel(QObject* parent) : QAbstractTableModel(parent) {}

void RidottoModel::Imposta(engine::ColumnStore colonne) {
  beginResetModel();
  colonne_ = std::move(colonne);
  endResetModel();
}

void RidottoModel::Svuota() {
  beginResetModel();
  colonne_.Clear();
  endResetModel();
}

risultato::ValoriRiga RidottoModel::Riga(qint64 row) const {
  return risultato::Valori(colonne_.Id(row), colonne_.At(row));
}

int RidottoModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(std::min<qint64>(colonne_.Count(), INT_MAX));
}

int RidottoModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColonne; }

QVariant RidottoModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return risultato::Testo(Riga(index.row()), index.column());
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(risultato::Allineamento(index.column()) | Qt::AlignVCenter);
  return {};
}

QVariant RidottoModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return risultato::Intestazione(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
  return {};
}

Qt::ItemFlags RidottoModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- view ----------------------------------------------------------------------------

namespace {

bool Divisore(int column) {
  switch (column) {
    case 1: case 7: case 8: case 10: case 11: case 13: case 19: case 22:
      return true;
    default:
      return false;
  }
}

bool Gemello(qint64 n) { return n >= 11 && n <= 88 && n % 11 == 0; }

}  // namespace

GrigliaRidotto::GrigliaRidotto(QWidget* parent) : VirtualGrid(kAltezzaRiga, parent), model_(new RidottoModel(this)) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The system font of the forms is Open Sans.
  setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, false, false));
  horizontalHeader()->setFont(font());
  ColumnsChanged();
  for (int c = 0; c < kColonne; ++c) SetColumnWidth(c, risultato::Larghezza(c));
  // New rows, or none: the selection goes, the first row comes into view.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    SetListIndex(-1);
    RowsChanged();
    scrollToTop();
  });
}

QString GrigliaRidotto::Cell(qint64 row, int column) const {
  if (row < 0 || row >= ListCount()) return {};
  return risultato::Testo(model_->Riga(row), column);
}

bool GrigliaRidotto::SortColumn(int) { return true; }

const StatoPitturaRisultato& GrigliaRidotto::StatoCorrente() const {
  if (!inPittura_) {
    stato_ = Stato ? Stato() : StatoPitturaRisultato();
    indiceSelezionato_ = ListIndex();
  }
  return stato_;
}

bool GrigliaRidotto::CellBackgroundPaint(QPainter& g, const QSize& size, qint64 row, int column) const {
  const StatoPitturaRisultato& s = StatoCorrente();
  const QRect cell(QPoint(0, 0), size);
  const int W = size.width(), H = size.height();
  const bool selezionata = row >= 0 && row == indiceSelezionato_;

  // 1. The band.
  const QColor *pari, *dispari, *sel;
  if (column == risultato::kCol) {
    pari = &s.ColorSchedBack, dispari = &s.ColorSchedBackAlt, sel = &s.ColorSchedBackSel;
  } else if (column <= risultato::kNum6) {
    pari = &s.ColorRowBack, dispari = &s.ColorRowBackAlt, sel = &s.ColorRowBackSel;
  } else {
    pari = &s.ColorRisBack, dispari = &s.ColorRisBackAlt, sel = &s.ColorRisBackSel;
  }
  if (selezionata)
    mPaint::DrawBackCell(g, cell, row, column, *sel, *sel);
  else
    mPaint::DrawBackCell(g, cell, row, column, *pari, *dispari);

  // 2. Marks on the numbers of the rows that exist.
  if (column >= risultato::kNum1 && column <= risultato::kNum6 && row >= 0 && row < ListCount()) {
    const qint64 n = model_->Colonne().At(row)[static_cast<size_t>(column - risultato::kNum1)];
    if (s.bGemelli && Gemello(n)) {
      ctlpaint::Line(g, 6, 6, 9, 3, s.ColorCellDivider);
      ctlpaint::Line(g, 6, 9, 12, 3, s.ColorCellDivider);
    }
    static constexpr int kBarraX[3] = {7, 14, 22};
    static constexpr int kBarraW[3] = {8, 8, 7};
    for (size_t gr = 0; gr < 3; ++gr) {
      if (!s.bGrpNum[gr]) continue;
      for (qint64 m : s.GrpNums[gr])
        if (m == n) ctlpaint::FillRect(g, kBarraX[gr], H - 4, kBarraW[gr], 2, s.ColoreGruppo[gr]);
    }
    for (size_t f = 0; f < 2; ++f)
      if (s.bUsaFissa[f] && s.Fissa[f] == n) ctlpaint::FrameRoundRect(g, 6, 3, W - 12, H - 4, 4, 4, s.ColorCellDivider);
  }

  // 3. Dividers on the left edge of the first cell of each group.
  if (Divisore(column)) ctlpaint::Line(g, 0, 0, 0, H, s.ColorCellDivider);
  return true;
}

bool GrigliaRidotto::CellTextPaint(QPainter& g, qint64 row, int column) const {
  const StatoPitturaRisultato& s = StatoCorrente();
  const bool selezionata = row >= 0 && row == indiceSelezionato_;
  QFont f = g.font();
  f.setBold(false);
  if (column == risultato::kCol) {
    g.setPen(selezionata ? s.ColorTextPosSel : s.ColorTextPos);
  } else if (column <= risultato::kNum6) {
    g.setPen(selezionata ? s.ColorCellTextSel : s.ColorCellText);
    if (row >= 0 && row < ListCount() && model_->Colonne().At(row)[static_cast<size_t>(column - 1)] == 0) {
      g.setPen(kColoreZero);
      f.setBold(true);
    }
  } else {
    g.setPen(s.ColorCellText);
  }
  g.setFont(f);
  return false;
}

void GrigliaRidotto::paintEvent(QPaintEvent* event) {
  StatoCorrente();
  inPittura_ = true;
  VirtualGrid::paintEvent(event);
  inPittura_ = false;
}
