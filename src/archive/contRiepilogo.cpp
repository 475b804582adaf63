/*
 * Draws the archive page's prize box as two bordered rectangles with a grid of text labels over
 * them. The constructor builds every control at its full-height position, and each resize then
 * moves them vertically between a compact and a full layout. Labels and rectangles are sibling
 * children of the box, tied together only by coordinates and by the index order of lbl. The
 * setters store an appearance value and push it to the rectangles or labels; the rectangles read
 * theirs when they next paint.
 */
#include "contRiepilogo.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <algorithm>

#include "ControlPaint.h"

// With this attribute Qt does not erase the background first, so paintEvent has to cover the whole
// widget itself; its first fill does that.
contRiepilogoRect::contRiepilogoRect(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void contRiepilogoRect::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int w = width(), h = height();
  g.fillRect(rect(), FillColor);
  // The limit keeps the strips inside the widget: a negative width becomes 0 and draws no border,
  // and 500 on a 270 by 69 area becomes 69.
  const int b = static_cast<int>(std::clamp<qint64>(BorderWidth, 0, std::min(w, h)));
  if (b <= 0) return;
  // Bottom and right edges first, so the top-left colour owns the two corners it shares.
  g.fillRect(QRect(0, h - b, w, b), BorderColorBottomRight);
  g.fillRect(QRect(w - b, 0, b, h), BorderColorBottomRight);
  g.fillRect(QRect(0, 0, w, b), BorderColorTopLeft);
  g.fillRect(QRect(0, 0, b, h), BorderColorTopLeft);
}

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
                  int size, bool bold, Qt::Alignment align) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(left, top, width, 22);
  l->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), size, bold, false));
  l->setAlignment(align | Qt::AlignVCenter);
  l->setWordWrap(false);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  l->setAutoFillBackground(false);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(0x19, 0x19, 0x19));
  l->setPalette(p);
  return l;
}

// Changes a copy of the label's own palette, so its other colours stay as they were.
void SetTextColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

contRiepilogo::contRiepilogo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("contRiepilogo"));
  // Qt holds back the resize event of a widget that is not shown yet, so PlaceRows does not run
  // here while the label pointers are still null.
  resize(270, 300);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);

  // Later siblings stack above earlier ones, so each rectangle must be created before the labels
  // that lie on it.
  rctMontepremi = new contRiepilogoRect(this);
  rctMontepremi->setObjectName(QStringLiteral("rctMontepremi"));
  rctMontepremi->setGeometry(0, 0, 270, 69);
  lbl[0] = MakeLabel(this, "lbl0", "Montepremi:", 10, 7, 90, 14, false, Qt::AlignLeft);
  lbl[1] = MakeLabel(this, "lbl1", "Jackpot:", 10, 35, 90, 14, false, Qt::AlignLeft);
  lblInfoMontepremi = MakeLabel(this, "lblInfoMontepremi", "0,00 €", 115, 7, 150, 14, false, Qt::AlignHCenter);
  lblInfoJackpot = MakeLabel(this, "lblInfoJackpot", "0,00 €", 115, 36, 150, 14, false, Qt::AlignHCenter);

  rctVicite = new contRiepilogoRect(this);
  rctVicite->setObjectName(QStringLiteral("rctVicite"));
  rctVicite->setGeometry(0, 71, 270, 229);
  lbl[2] = MakeLabel(this, "lbl2", "Vincita", 5, 79, 60, 12, true, Qt::AlignLeft);
  lbl[3] = MakeLabel(this, "lbl3", "Importo €", 75, 79, 110, 12, true, Qt::AlignHCenter);
  lbl[4] = MakeLabel(this, "lbl4", "N.Vincite", 195, 79, 70, 12, true, Qt::AlignHCenter);

  struct Row {
    const char* caption;
    const char* key;
    QLabel** imp;
    QLabel** num;
  };
  // The table holds the addresses of the member pointers so the loop can assign them. Its order
  // sets lbl[5] to lbl[10], which PlaceRows pairs with its own imp and num lists: keep all three
  // in the same order.
  const Row rows[] = {{"2", "2", &lblInfoVinc2Imp, &lblInfoVinc2Num},     {"3", "3", &lblInfoVinc3Imp, &lblInfoVinc3Num},
                      {"4", "4", &lblInfoVinc4Imp, &lblInfoVinc4Num},     {"5", "5", &lblInfoVinc5Imp, &lblInfoVinc5Num},
                      {"5+1", "5p", &lblInfoVinc5pImp, &lblInfoVinc5pNum}, {"6", "6", &lblInfoVinc6Imp, &lblInfoVinc6Num}};
  int top = 110;
  int index = 5;
  for (const Row& r : rows) {
    const QString key = QString::fromLatin1(r.key);
    lbl[static_cast<size_t>(index)] = MakeLabel(this, "lbl" + QString::number(index), QString::fromLatin1(r.caption),
                                                5, top, 60, 12, false, Qt::AlignLeft);
    *r.imp = MakeLabel(this, "lblInfoVinc" + key + "Imp", "0,00", 75, top, 110, 12, false, Qt::AlignHCenter);
    *r.num = MakeLabel(this, "lblInfoVinc" + key + "Num", "0", 195, top, 70, 12, false, Qt::AlignHCenter);
    ++index;
    top += 30;
  }
}

contRiepilogo::~contRiepilogo() = default;

void contRiepilogo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceRows(height());
}

// Positions come from constants and the given height, not from where the controls are now, so
// repeated resizes do not add up rounding errors.
void contRiepilogo::PlaceRows(int height) {
  // Each top goes from its compact value to its design value as the box goes
  // from its compact height to its design height: the rows 22 apart instead
  // of 30, the areas lower by as much.
  const double k =
      std::clamp(double(height - kCompactHeight) / double(kDesignHeight - kCompactHeight), 0.0, 1.0);
  // At height 256, k is 44 / 88 = 0.5, so at(52, 69) is 52 + lround(8.5) = 61.
  auto at = [k](int compact, int design) { return compact + static_cast<int>(std::lround(k * (design - compact))); };
  const int split = at(52, 69);  // height of the prize pool area
  rctMontepremi->setGeometry(0, 0, rctMontepremi->width(), split);
  // Leaves a gap of 2 and ends at the box's bottom: at height 256 it starts at 63 and is 193 high.
  // Outside 212 to 300 the total stays at the nearer limit.
  rctVicite->setGeometry(0, split + 2, rctVicite->width(), at(kCompactHeight, kDesignHeight) - split - 2);
  auto top = [](QLabel* l, int y) { l->move(l->x(), y); };
  top(lbl[0], at(3, 7));
  top(lblInfoMontepremi, at(3, 7));
  top(lbl[1], at(27, 35));
  top(lblInfoJackpot, at(27, 36));
  for (int i = 2; i <= 4; ++i) top(lbl[static_cast<size_t>(i)], at(57, 79));
  QLabel* const imp[] = {lblInfoVinc2Imp, lblInfoVinc3Imp, lblInfoVinc4Imp, lblInfoVinc5Imp, lblInfoVinc5pImp,
                         lblInfoVinc6Imp};
  QLabel* const num[] = {lblInfoVinc2Num, lblInfoVinc3Num, lblInfoVinc4Num, lblInfoVinc5Num, lblInfoVinc5pNum,
                         lblInfoVinc6Num};
  for (int i = 0; i < 6; ++i) {
    // The compact step equals the labels' height of 22, so rows touch without overlapping; the
    // last runs from 189 to 211, just inside 212.
    const int y = at(79 + 22 * i, 110 + 30 * i);
    top(lbl[static_cast<size_t>(5 + i)], y);
    top(imp[i], y);
    top(num[i], y);
  }
}

void contRiepilogo::SetColorBack(const QColor& c) {
  mColorBack = c;
  for (contRiepilogoRect* r : {rctMontepremi, rctVicite}) {
    // FillColor is a plain field, so the new colour shows only after the update() that follows.
    r->FillColor = mColorBack;
    r->update();
  }
}

void contRiepilogo::SetColorBorder(const QColor& c) {
  mColorBorder = c;
  for (contRiepilogoRect* r : {rctMontepremi, rctVicite}) r->BorderColorTopLeft = mColorBorder;
  for (contRiepilogoRect* r : {rctMontepremi, rctVicite}) {
    r->BorderColorBottomRight = mColorBorder;
    r->update();
  }
}

void contRiepilogo::SetBorderWith(qint64 w) {
  // Stored as given, even when negative or too large; the limit is applied only at painting.
  mBorderWith = w;
  for (contRiepilogoRect* r : {rctMontepremi, rctVicite}) {
    r->BorderWidth = mBorderWith;
    r->update();
  }
}

// The lists cover 11 + 2 + 6 + 6 = 25 labels; a new label outside lbl must be added to one of them
// to follow the colour. Setting a palette makes the label repaint, so no update() is needed.
void contRiepilogo::SetColorText(const QColor& c) {
  mColorText = c;
  for (QLabel* l : lbl) SetTextColour(l, mColorText);
  for (QLabel* l : {lblInfoMontepremi, lblInfoJackpot})
    SetTextColour(l, mColorText);
  for (QLabel* l : {lblInfoVinc2Imp, lblInfoVinc3Imp, lblInfoVinc4Imp, lblInfoVinc5Imp, lblInfoVinc5pImp, lblInfoVinc6Imp})
    SetTextColour(l, mColorText);
  for (QLabel* l : {lblInfoVinc2Num, lblInfoVinc3Num, lblInfoVinc4Num, lblInfoVinc5Num, lblInfoVinc5pNum, lblInfoVinc6Num})
    SetTextColour(l, mColorText);
}
