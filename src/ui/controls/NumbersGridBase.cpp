/*
 * Keeps the states of the numbers and the behaviour both grids share. The state methods and the
 * clicks end in SetState, which drops numbers out of range, stores the state and asks for a
 * repaint. A click then adds the Action signal, while Open comes from the first show event.
 */
#include "NumbersGridBase.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "ControlPaint.h"

NumbersGridBase::NumbersGridBase(QWidget* parent) : QWidget(parent) {
  Numeri.fill(0);
  setFocusPolicy(Qt::NoFocus);
}

void NumbersGridBase::SetState(qint64 n, qint64 state) {
  if (!IsNumero(n)) return;
  Numeri[static_cast<size_t>(n)] = state;
  update();
}

QString NumbersGridBase::GetNumeriStats() {
  TotNumDisabilitati = 0;
  TotNumSelezionati = 0;
  TotNumNonSelezionati = 0;
  for (int n = 1; n <= kMaxNumero; ++n) {
    // Owners can write other values straight into Numeri; those are counted nowhere, so the three
    // totals may add up to less than 90.
    switch (Numeri[n]) {
      case 0: ++TotNumNonSelezionati; break;
      case 1: ++TotNumSelezionati; break;
      case -1: ++TotNumDisabilitati; break;
      default: break;
    }
  }
  return QStringLiteral("%1|%2|%3").arg(TotNumSelezionati).arg(TotNumNonSelezionati).arg(TotNumDisabilitati);
}

QList<qint64> NumbersGridBase::GetNumeriSelezionati() const {
  QList<qint64> out;
  out.reserve(kMaxNumero + 1);
  out.append(0);
  for (int n = 1; n <= kMaxNumero; ++n)
    if (Numeri[n] == 1) out.append(n);
  return out;
}

void NumbersGridBase::ToggleByClick(qint64 n) {
  if (!IsNumero(n)) return;
  const qint64 s = Numeri[static_cast<size_t>(n)];
  if (s == 0)
    SelezionaNumero(n);
  else if (s == 1)
    DeselezionaNumero(n);
  // Read back from the array, not from s, which still holds the state before the click.
  emit Action(n, Numeri[static_cast<size_t>(n)]);
}

void NumbersGridBase::PaintNumberCell(QPainter& g, int x, int y, int cw, int ch, qint64 n,
                                      const QColor& selectedFill) {
  // n is not checked here: the caller must pass 0 to 90.
  const qint64 s = Numeri[static_cast<size_t>(n)];
  QColor fill = ColorBack, border = ColorBorder, text = ColorText;
  if (s == 1) {
    fill = selectedFill;
    border = ColorBorderSel;
    text = ColorTextSel;
  } else if (s == -1) {
    fill = ColorBackDisable;
    border = ColorBorderDisable;
    text = ColorTextDisable;
  }
  ctlpaint::FillRect(g, x, y, cw, ch, fill);
  ctlpaint::FrameRect(g, x, y, cw, ch, 1, 1, border);
  const QFont font = ctlpaint::MakeFont(TextFont, TextSize, TextBold, TextUnderline);
  const QString label = QString::number(n);
  const double tw = std::trunc(ctlpaint::TextWidth(font, label));
  const double th = std::trunc(ctlpaint::TextHeight(font, label, 500));
  // Half the spare height is left below, then four pixels more: ch = 31 and th = 19 give y + 21.
  ctlpaint::Text(g, font, text, x + (cw - tw) / 2.0, y + ch - (ch - th) / 2.0 - 4.0, label);
}

bool NumbersGridBase::event(QEvent* e) {
  if (e->type() == QEvent::Show && !mOpened) {
    // Set before the signal, so that a show event raised inside an Open handler does not emit it
    // again.
    mOpened = true;
    const bool r = QWidget::event(e);
    emit Open();
    return r;
  }
  return QWidget::event(e);
}

void NumbersGridBase::mousePressEvent(QMouseEvent* e) { e->accept(); }
