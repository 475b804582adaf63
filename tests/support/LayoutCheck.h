#pragma once
// Whether the controls of a page or window can all be used at its present
// size, as a person would judge it by looking:
//   - every visible control lies inside its parent;
//   - no two visible siblings overlap (a label counts by the text it shows,
//     a check box by its box and caption, so empty label space may overlap);
//   - none is too small for what it holds: a caption, a typed value or a
//     column heading cut, a grid that shows no row, a small summary grid
//     that hides one of its few rows.
// The result lists one line per problem, empty when there is none.

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <utility>
#include <vector>

#include "ControlPaint.h"
#include "CustButton.h"
#include "contOnOffBox.h"

namespace guitest {

struct LayoutRules {
  // Object names of siblings that may lie over each other by design (a
  // canvas under a list, a frame drawn behind its fields).
  std::vector<std::pair<QString, QString>> mayOverlap;
  // Object names left out of every check (a button kept off-screen on purpose).
  QStringList ignore;
  // Object names of containers whose children are checked as well, in the
  // container's own rectangle.
  QStringList containers;
  // Object names of containers that paint nothing themselves: they take the
  // room of their children only.
  QStringList transparent;
  // Object names of frames drawn behind their siblings: a sibling over one
  // must lie wholly inside it.
  QStringList backgrounds;
};

namespace layoutdetail {

inline QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline QString Rect(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The part of a control a person sees as taken, in its parent's coordinates;
// an empty rectangle for a control that shows nothing. A container that
// paints nothing (`transparent`) shows only its children.
inline QRect Footprint(const QWidget* w, const QStringList& transparent = {}) {
  const QRect g = w->geometry();
  if (transparent.contains(w->objectName())) {
    QRect all;
    for (const QObject* o : w->children()) {
      const auto* c = qobject_cast<const QWidget*>(o);
      if (c && !c->isWindow() && !c->isHidden()) all |= Footprint(c, transparent);
    }
    return all.translated(g.topLeft());
  }
  if (const auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->autoFillBackground() || l->wordWrap() || !l->pixmap().isNull()) return g;
    if (l->text().isEmpty()) return {};
    const QRect c = l->contentsRect().translated(g.topLeft());
    const QFontMetrics fm(l->font());
    const int tw = std::min(c.width(), fm.horizontalAdvance(l->text()));
    const int th = std::min(c.height(), fm.height());
    const Qt::Alignment a = l->alignment();
    int x = c.x(), y = c.y();
    if (a & Qt::AlignRight) x = c.right() + 1 - tw;
    if (a & Qt::AlignHCenter) x = c.x() + (c.width() - tw) / 2;
    if (a & Qt::AlignBottom) y = c.bottom() + 1 - th;
    if (a & Qt::AlignVCenter) y = c.y() + (c.height() - th) / 2;
    // The line box has room above the capitals and below the baseline that
    // most captions leave empty: two points of it may touch a neighbour.
    const int inset = th > 8 ? 2 : 0;
    return {x, y + inset, std::max(1, tw), std::max(1, th - 2 * inset)};
  }
  if (const auto* b = qobject_cast<const contOnOffBox*>(w)) {
    const QFont f = ctlpaint::MakeFont(b->TextFont, b->TextSize, b->TextBold, false);
    const int need = g.height() + 3 * b->OffsetBorder + static_cast<int>(ctlpaint::TextWidth(f, b->Caption())) + 1;
    const int width = std::min(g.width(), need);
    return b->CheckSide == contOnOffBox::CheckRight ? QRect(g.right() + 1 - width, g.y(), width, g.height())
                                                     : QRect(g.x(), g.y(), width, g.height());
  }
  return g;
}

// What is wrong with the size of one control; empty when nothing is.
inline QStringList SizeProblems(const QWidget* w) {
  QStringList out;
  const QString name = Name(w);
  const QRect g = w->geometry();
  auto complain = [&](const QString& what) { out << name + " " + Rect(g) + ": " + what; };

  if (g.width() <= 0 || g.height() <= 0) {
    complain(QStringLiteral("has no area"));
    return out;
  }
  if (const auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) return out;
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
      const int need = l->heightForWidth(g.width());
      if (need > g.height()) complain(QStringLiteral("wrapped text needs %1 high").arg(need));
    } else {
      const int need = fm.horizontalAdvance(l->text()) + l->contentsMargins().left() + l->contentsMargins().right();
      if (need > g.width()) complain(QStringLiteral("caption \"%1\" needs %2 wide").arg(l->text()).arg(need));
      if (fm.height() > g.height() + 2) complain(QStringLiteral("caption needs %1 high").arg(fm.height()));
    }
    return out;
  }
  if (const auto* b = qobject_cast<const CustButton*>(w)) {
    const QFont f = ctlpaint::MakeFont(b->TextFont, b->TextSize, b->TextBold, false);
    const int need = static_cast<int>(ctlpaint::TextWidth(f, b->Caption())) + 8;
    if (need > g.width()) complain(QStringLiteral("caption \"%1\" needs %2 wide").arg(b->Caption()).arg(need));
    if (g.height() < 20) complain(QStringLiteral("lower than 20"));
    return out;
  }
  if (const auto* b = qobject_cast<const contOnOffBox*>(w)) {
    const QFont f = ctlpaint::MakeFont(b->TextFont, b->TextSize, b->TextBold, false);
    const int need = g.height() + 3 * b->OffsetBorder + static_cast<int>(ctlpaint::TextWidth(f, b->Caption()));
    if (need > g.width()) complain(QStringLiteral("caption \"%1\" needs %2 wide").arg(b->Caption()).arg(need));
    return out;
  }
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
    const QFontMetrics fm(e->font());
    const int need = std::max(fm.horizontalAdvance(e->text()), fm.horizontalAdvance(QStringLiteral("00"))) + 8;
    if (need > g.width()) complain(QStringLiteral("field needs %1 wide").arg(need));
    if (fm.height() > g.height()) complain(QStringLiteral("field needs %1 high").arg(fm.height()));
    return out;
  }
  if (qobject_cast<const QComboBox*>(w)) {
    if (g.width() < 60 || g.height() < 18) complain(QStringLiteral("pop-up smaller than 60 x 18"));
    return out;
  }
  if (qobject_cast<const QProgressBar*>(w) || qobject_cast<const QSlider*>(w)) {
    if (g.width() < 40 || g.height() < 10) complain(QStringLiteral("smaller than 40 x 10"));
    return out;
  }
  if (const auto* t = qobject_cast<const QTableView*>(w)) {
    const QHeaderView* h = t->horizontalHeader();
    const int headerHeight = h->isHidden() ? 0 : h->height();
    const int rowHeight = t->verticalHeader()->defaultSectionSize();
    const int rows = t->model() ? t->model()->rowCount() : 0;
    const int inside = g.height() - 2 * t->frameWidth() - headerHeight;
    // A few rows (a summary) are all shown; a longer list shows two at least.
    const int shown = rows <= 4 ? std::max(rows, 1) : 2;
    const bool sideBar = t->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                         (t->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded && h->length() > g.width());
    const int bar = sideBar ? t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t) : 0;
    if (inside - bar < shown * rowHeight) complain(QStringLiteral("shows fewer than %1 rows").arg(shown));
    // Headings fit their columns, and columns beyond the view can be scrolled to.
    if (!h->isHidden() && t->model()) {
      const QFontMetrics fm(h->font());
      for (int c = 0; c < h->count(); ++c) {
        const int width = h->sectionSize(c);
        if (h->isSectionHidden(c) || width == 0) continue;
        const QString text = t->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (fm.horizontalAdvance(text) > width)
          complain(QStringLiteral("heading \"%1\" cut to %2").arg(text).arg(width));
      }
      const int view = g.width() - 2 * t->frameWidth() - (rows > 0 && t->verticalScrollBar()->maximum() > 0
                                                               ? t->verticalScrollBar()->sizeHint().width()
                                                               : 0);
      if (h->length() > view + 1 && t->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        complain(QStringLiteral("columns need %1 wide and cannot be scrolled to").arg(h->length()));
    }
    return out;
  }
  // Lines are one or two pixels thick on purpose.
  if (std::min(g.width(), g.height()) <= 2) return out;
  if (g.width() < 16 || g.height() < 16) complain(QStringLiteral("smaller than 16 x 16"));
  return out;
}

inline bool Allowed(const LayoutRules& rules, const QString& a, const QString& b) {
  for (const auto& [x, y] : rules.mayOverlap)
    if ((x == a && y == b) || (x == b && y == a)) return true;
  return false;
}

inline void Check(const QWidget* top, const QWidget* parent, const LayoutRules& rules, QStringList& out) {
  std::vector<const QWidget*> shown;
  for (const QObject* o : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w || w->isWindow() || !w->isVisibleTo(top) || rules.ignore.contains(w->objectName())) continue;
    shown.push_back(w);
  }
  const QRect area = parent->rect();
  for (const QWidget* w : shown) {
    const QRect f = Footprint(w, rules.transparent);
    if (!f.isEmpty() && !area.contains(f))
      out << Name(w) + " " + Rect(f) + ": outside " + Name(parent) + " " + Rect(area);
    out << SizeProblems(w);
    if (rules.containers.contains(w->objectName())) Check(top, w, rules, out);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QRect a = Footprint(shown[i], rules.transparent), b = Footprint(shown[j], rules.transparent);
      if (a.isEmpty() || b.isEmpty() || !a.intersects(b)) continue;
      if (Allowed(rules, shown[i]->objectName(), shown[j]->objectName())) continue;
      const bool backI = rules.backgrounds.contains(shown[i]->objectName());
      const bool backJ = rules.backgrounds.contains(shown[j]->objectName());
      if (backI != backJ) {
        const QRect& back = backI ? a : b;
        const QRect& front = backI ? b : a;
        if (!back.contains(front))
          out << Name(backI ? shown[j] : shown[i]) + " " + Rect(front) + " sticks out of " +
                     Name(backI ? shown[i] : shown[j]) + " " + Rect(back);
        continue;
      }
      out << Name(shown[i]) + " " + Rect(a) + " overlaps " + Name(shown[j]) + " " + Rect(b);
    }
  }
}

}  // namespace layoutdetail

// The problems of `page`'s visible controls at its present size.
inline QStringList LayoutProblems(const QWidget* page, const LayoutRules& rules = {}) {
  QStringList out;
  layoutdetail::Check(page, page, rules, out);
  return out;
}

}  // namespace guitest
