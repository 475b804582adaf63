/*
 * Describes how grid columns and marks look, and paints cells accordingly. Painting starts in
 * paint, which either hands the cell to a PaintedGrid or collects it from the model with CellOf;
 * PaintCell then layers background, picture, dividers, mark and text. TextOf decides the final
 * text, font and colour, and helpEvent asks for the same result, so a tooltip appears just when
 * the painted name was cut. Column settings are written to this delegate but read through Looks(),
 * which lets several delegates share one set.
 */
#include "GridDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "ControlPaint.h"
#include "GridPalette.h"
#include "ListGrid.h"
#include "mPaint.h"

// ---- GridMark -------------------------------------------------------------------------

GridMark GridMark::Ring(const QMargins& inset, int corner, GridColour outline) {
  GridMark m;
  m.shape = Shape::Ring;
  m.inset = inset;
  // PaintCell passes this as both arc sizes of the rounded rectangle, so a corner of 10 gives a
  // radius of 5.
  m.corner = corner;
  m.outline = outline;
  return m;
}

GridMark GridMark::Pill(const QMargins& inset, int corner, GridColour fill, GridColour outline) {
  GridMark m;
  m.shape = Shape::Pill;
  m.inset = inset;
  m.corner = corner;
  m.fill = fill;
  m.outline = outline;
  return m;
}

GridMark GridMark::Text(GridColour text, bool bold) {
  GridMark m;
  m.text = text;
  m.bold = bold;
  return m;
}

GridMark& GridMark::SetText(GridColour colour, bool on) {
  text = colour;
  bold = on;
  return *this;
}

// ---- GridColumn -----------------------------------------------------------------------

GridColumn GridColumn::Sched(const GridPalette& p) {
  GridColumn c;
  c.back = &p.ColorSchedBack;
  c.backAlt = &p.ColorSchedBackAlt;
  c.backSel = &p.ColorSchedBackSel;
  c.text = &p.ColorTextPos;
  c.textSel = &p.ColorTextPosSel;
  c.lines = &p.ColorCellDivider;
  return c;
}

GridColumn GridColumn::Row(const GridPalette& p) {
  GridColumn c;
  c.back = &p.ColorRowBack;
  c.backAlt = &p.ColorRowBackAlt;
  c.backSel = &p.ColorRowBackSel;
  c.text = &p.ColorCellText;
  c.textSel = &p.ColorCellTextSel;
  c.lines = &p.ColorCellDivider;
  return c;
}

// Unlike Sched and Row this assigns no textSel; TextOf uses the normal text colour on selected
// rows wherever textSel is unset.
GridColumn GridColumn::Ris(const GridPalette& p) {
  GridColumn c;
  c.back = &p.ColorRisBack;
  c.backAlt = &p.ColorRisBackAlt;
  c.backSel = &p.ColorRisBackSel;
  c.text = &p.ColorCellText;
  c.lines = &p.ColorCellDivider;
  return c;
}

GridColumn& GridColumn::SetKind(Kind k) {
  kind = k;
  return *this;
}

GridColumn& GridColumn::SetText(GridColour normal, GridColour selected) {
  text = normal;
  textSel = selected;
  return *this;
}

GridColumn& GridColumn::SetBold(bool on) {
  bold = on;
  return *this;
}

GridColumn& GridColumn::SetPixelSize(int size) {
  pixelSize = size;
  return *this;
}

GridColumn& GridColumn::SetNoText() {
  noText = true;
  return *this;
}

GridColumn& GridColumn::SetBaseline(int y) {
  baseline = y;
  return *this;
}

GridColumn& GridColumn::SetLines(bool left, bool right) {
  lineLeft = left;
  lineRight = right;
  return *this;
}

// One colour for even, odd and selected rows alike, so the column shows neither stripes nor
// selection in its background.
GridColumn& GridColumn::SetFlat(GridColour colour) {
  back = backAlt = backSel = colour;
  return *this;
}

// A second look for the same mark replaces the first. Mark 0 means no mark: TextOf and PaintCell
// skip it, so a look stored under 0 has no effect.
GridColumn& GridColumn::SetMark(int mark, GridMark look) {
  marks[mark] = look;
  return *this;
}

// ---- GridDelegate ---------------------------------------------------------------------

GridDelegate::GridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A null shared makes the delegate use its own settings.
GridDelegate::GridDelegate(const GridDelegate* shared, QObject* parent)
    : QStyledItemDelegate(parent), looks_(shared ? shared : this) {}

void GridDelegate::SetColumn(int column, GridColumn look) {
  if (column < 0) return;
  // Growing fills the gap with default columns: setting column 5 first creates 0 to 5. It may also
  // move the storage, so references obtained from Column must not be kept across this call.
  if (static_cast<size_t>(column) >= columns_.size()) columns_.resize(static_cast<size_t>(column) + 1);
  columns_[static_cast<size_t>(column)] = std::move(look);
}

const GridColumn& GridDelegate::Column(int column) const {
  static const GridColumn plain;
  const std::vector<GridColumn>& looks = Looks().columns_;
  // A column that was never set gets the default look instead of an out-of-range access.
  return column >= 0 && static_cast<size_t>(column) < looks.size() ? looks[static_cast<size_t>(column)] : plain;
}

// Zero or a negative number turns the group lines off.
void GridDelegate::SetRowGroup(int rows) { rowGroup_ = std::max(0, rows); }

void GridDelegate::SetSelectedTextWhileActive(bool on) { selectedTextWhileActive_ = on; }

void GridDelegate::SetTextMargins(int left, int right) {
  marginLeft_ = left;
  marginRight_ = right;
}

// The order matters: column font and colour first, then the mark's overrides, then AdjustText, and
// the fitting last, because size and boldness change the width being fitted.
GridText GridDelegate::TextOf(const GridCell& c, int width) const {
  const GridColumn& look = Column(c.column);
  GridText t;
  t.shown = c.listed && !look.noText;
  t.text = c.text;
  t.font = c.font;
  if (look.pixelSize > 0) t.font.setPixelSize(look.pixelSize);
  if (look.bold) t.font.setBold(true);
  // With selectedTextWhileActive_ set, a selected cell loses its selected text colour while its
  // window is inactive.
  const bool selectedText = c.selected && (c.active || !Looks().selectedTextWhileActive_);
  t.colour = selectedText && look.textSel.IsSet() ? look.textSel.Value() : look.text.ValueOr(QColor(0, 0, 0));
  if (c.mark != 0) {
    const auto mark = look.marks.find(c.mark);
    if (mark != look.marks.end()) {
      if (mark->second.text.IsSet()) t.colour = mark->second.text.Value();
      if (mark->second.bold) t.font.setBold(true);
    }
  }
  // The hook for subclasses runs before the fitting, so a text or font changed there is still
  // shrunk, cut or wrapped to the column.
  AdjustText(t, c, look);

  const double room = width - Looks().marginLeft_ - Looks().marginRight_;
  // A Figure shrinks its font, a Name is cut and remembers that for the tooltip, and a Message is
  // only flagged for wrapping in PaintCell.
  switch (look.kind) {
    case GridColumn::Kind::Figure:
      t.font = ctlpaint::FontThatFits(t.font, t.text, room);
      break;
    case GridColumn::Kind::Name: {
      const QString shown = ctlpaint::CutShort(t.font, t.text, room);
      t.cut = shown != t.text;
      t.text = shown;
      break;
    }
    case GridColumn::Kind::Message:
      t.wrapped = QFontMetrics(t.font).horizontalAdvance(t.text) > room;
      break;
  }
  return t;
}

void GridDelegate::PaintCell(QPainter& g, const QRect& cell, const GridCell& c) const {
  if (cell.width() <= 0 || cell.height() <= 0) return;
  const GridColumn& look = Column(c.column);
  const int w = cell.width(), h = cell.height();
  const QRect local(0, 0, w, h);
  g.save();
  g.translate(cell.topLeft());
  // Coordinates now start at the cell's corner, and the clip keeps pictures and oversized text out
  // of neighbouring cells.
  g.setClipRect(local);

  // This inner save lets the text start from a clean painter state, whatever PaintPicture leaves
  // set.
  g.save();
  // 1. The background: the row's stripe, or the whole row in the selected colour.
  const QColor even = look.back.ValueOr(c.base);
  const QColor odd = look.backAlt.ValueOr(even);
  if (c.selected && look.backSel.IsSet()) {
    const QColor sel = look.backSel.Value();
    // Passing the same colour for even and odd removes the stripe from a selected row.
    mPaint::DrawBackCell(g, local, c.row, c.column, sel, sel);
  } else {
    mPaint::DrawBackCell(g, local, c.row, c.column, even, odd);
  }
  // 2. A special delegate's picture.
  PaintPicture(g, local, c, look);
  // 3. The dividers.
  const QColor line = look.lines.ValueOr(QColor(0, 0, 0));
  if (look.lineLeft) g.fillRect(QRect(0, 0, 1, h), line);
  if (look.lineRight) g.fillRect(QRect(w - 1, 0, 1, h), line);
  const int group = Looks().rowGroup_;
  // With a group of 3 the line lies on top of rows 3, 6, 9 and so on; row 0 is excluded although 0
  // % 3 is 0.
  if (group > 0 && c.row >= 1 && c.row % group == 0) g.fillRect(QRect(0, 0, w, 1), line);
  // 4. The mark.
  if (c.listed && c.mark != 0) {
    const auto found = look.marks.find(c.mark);
    if (found != look.marks.end() && found->second.shape != GridMark::Shape::None) {
      const GridMark& m = found->second;
      const QRect r = local.marginsRemoved(m.inset);
      if (m.shape == GridMark::Shape::Pill)
        ctlpaint::FillRoundRect(g, r.x(), r.y(), r.width(), r.height(), m.corner, m.corner, m.fill.Value());
      // Reached by Ring and Pill alike, and after the pill's fill so that the outline stays
      // visible. Marks of shape None act only on the text, in TextOf.
      ctlpaint::FrameRoundRect(g, r.x(), r.y(), r.width(), r.height(), m.corner, m.corner, m.outline.Value());
    }
  }
  g.restore();

  // 5. The text.
  const GridText t = TextOf(c, w);
  if (t.shown && !t.text.isEmpty()) {
    const QRect room = local.adjusted(Looks().marginLeft_, 0, -Looks().marginRight_, 0);
    g.setFont(t.font);
    g.setPen(t.colour);
    // Only the horizontal part of the alignment is kept; the branches below settle the vertical
    // position themselves.
    const Qt::Alignment across = c.alignment & Qt::AlignHorizontal_Mask;
    if (look.baseline > 0) {
      const double width = ctlpaint::TextWidth(t.font, t.text);
      // Drawing at a point ignores alignment, so x is computed here. Centring uses the full cell
      // width, not the margins. QRect::right() is the last pixel inside, hence the + 1: with w
      // 100, a right margin of 3 and a text 40 wide, x = 96 + 1 - 40 = 57.
      const double x = across & Qt::AlignHCenter ? (w - width) / 2.0
                       : across & Qt::AlignRight ? room.right() + 1 - width
                                                 : room.left();
      g.drawText(QPointF(x, look.baseline), t.text);
    } else if (t.wrapped)
      g.drawText(room.adjusted(0, 1, 0, -1), static_cast<int>(across | Qt::AlignTop | Qt::TextWordWrap), t.text);
    else
      g.drawText(room, static_cast<int>(across | Qt::AlignVCenter), t.text);
  }
  g.restore();
}

void GridDelegate::PaintPicture(QPainter&, const QRect&, const GridCell&, const GridColumn&) const {}

void GridDelegate::AdjustText(GridText&, const GridCell&, const GridColumn&) const {}

GridCell GridDelegate::CellOf(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  GridCell c;
  c.row = index.row();
  c.column = index.column();
  c.listed = true;
  c.selected = option.state.testFlag(QStyle::State_Selected);
  c.active = option.state.testFlag(QStyle::State_Active);
  c.text = index.data(Qt::DisplayRole).toString();
  // A model without this role yields an invalid variant, which converts to 0 and so to no mark.
  c.mark = index.data(MarkRole).toInt();
  const QVariant alignment = index.data(Qt::TextAlignmentRole);
  c.alignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::Alignment(Qt::AlignLeft);
  c.font = option.font;
  c.base = option.palette.color(QPalette::Base);
  return c;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A PaintedGrid supplies its own cells, so the model's roles are not read here.
  if (const auto* grid = dynamic_cast<const PaintedGrid*>(option.widget)) {
    grid->PaintCell(*painter, option.rect, index.row(), index.column());
    return;
  }
  PaintCell(*painter, option.rect, CellOf(option, index));
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
  // Only tooltips over valid Name cells are handled here; other events and column kinds keep Qt's
  // standard behaviour.
  if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid() ||
      Column(index.column()).kind != GridColumn::Kind::Name)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  GridText t;
  if (const auto* grid = dynamic_cast<const PaintedGrid*>(view))
    t = grid->TextOf(index.row(), index.column());
  else
    t = TextOf(CellOf(option, index), option.rect.width());
  if (t.cut) {
    // Passing the cell's rectangle makes the tip disappear once the pointer leaves that cell.
    QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(),
                       view->visualRect(index));
  } else {
    QToolTip::hideText();
  }
  // Reported as handled in both cases, so the view does not go on to show a tip for a name that
  // fits.
  return true;
}
