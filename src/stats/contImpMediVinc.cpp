/*
 * Lays out the average-prize box and passes its colour and border properties on to the child
 * widgets. The constructor creates the rectangle and two columns of labels; each setter stores its
 * value and applies it at once, to the rectangle or to all twelve labels.
 */
#include "contImpMediVinc.h"

#include <QLabel>
#include <algorithm>

#include "ControlPaint.h"
#include "StatsChronoFrame.h"

namespace {

const QColor kDesignText{0x19, 0x19, 0x19};

QLabel* MakeBoxLabel(QWidget* parent, const QString& name, int left, int top, int width, const QString& text, bool bold,
                     Qt::Alignment align) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(left, top, width, 22);
  l->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, bold, false));
  l->setAlignment(align | Qt::AlignVCenter);
  l->setWordWrap(false);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, kDesignText);
  l->setPalette(pal);
  return l;
}

void SetTextColor(QLabel* l, const QColor& c) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, c);
  l->setPalette(pal);
}

}  // namespace

contImpMediVinc::contImpMediVinc(QWidget* parent) : QWidget(parent) {
  resize(270, 202);
  // Created before the labels, because later siblings are stacked above earlier ones and the
  // filled rectangle would otherwise cover them.
  rctMedie = new StatsRectShape(this);
  rctMedie->setObjectName("rctMedie");
  rctMedie->setGeometry(0, 0, 270, 202);

  static const char* const kCaptions[6] = {
      "Media Quota 2:", "Media Quota 3:", "Media Quota 4:", "Media Quota 5:", "Media Quota 5+1:", "Media Quota 6:"};
  // Rows are 34 pixels apart, from y 5 to y 175; the last one, 22 high, ends at 197, inside the
  // box's 202. Caption i is stored at index 11 + i, which SetColorText relies on.
  for (int i = 0; i < 6; ++i) {
    lbl[static_cast<size_t>(11 + i)] = MakeBoxLabel(this, QStringLiteral("lbl%1").arg(11 + i), 5, 5 + 34 * i, 110,
                                                    QString::fromUtf8(kCaptions[i]), true, Qt::AlignLeft);
  }
  // These pointers, the object names and the captions above run in the same row order; a change to
  // one list must be made in the others.
  QLabel** values[6] = {&lblInfoMed2, &lblInfoMed3, &lblInfoMed4, &lblInfoMed5, &lblInfoMed5p, &lblInfoMed6};
  static const char* const kNames[6] = {"lblInfoMed2", "lblInfoMed3",  "lblInfoMed4",
                                        "lblInfoMed5", "lblInfoMed5p", "lblInfoMed6"};
  for (int i = 0; i < 6; ++i) {
    *values[i] = MakeBoxLabel(this, QString::fromLatin1(kNames[i]), 135, 5 + 34 * i, 130, QStringLiteral("0,00"), false,
                              Qt::AlignRight);
  }
}

contImpMediVinc::~contImpMediVinc() = default;

void contImpMediVinc::SetColorBack(const QColor& value) {
  mColorBack = value;
  rctMedie->SetFillColor(mColorBack);
}

void contImpMediVinc::SetColorBorder(const QColor& value) {
  mColorBorder = value;
  rctMedie->SetBorderColorTopLeft(mColorBorder);
  rctMedie->SetBorderColorBottomRight(mColorBorder);
}

void contImpMediVinc::SetBorderWith(qint64 value) {
  mBorderWith = value;
  // Only the width handed to the rectangle is limited, which also keeps the cast to int in range:
  // 5000 is drawn as 1000 and -5 as 0, while BorderWith() returns the value as it was set.
  rctMedie->SetBorderWidth(static_cast<int>(std::clamp<qint64>(mBorderWith, 0, 1000)));
}

void contImpMediVinc::SetColorText(const QColor& value) {
  mColorText = value;
  // Entries 0 to 10 of lbl are null, so the loop must start at 11.
  for (int i = 11; i <= 16; ++i) SetTextColor(lbl[static_cast<size_t>(i)], mColorText);
  for (QLabel* l : {lblInfoMed2, lblInfoMed3, lblInfoMed4, lblInfoMed5, lblInfoMed5p, lblInfoMed6})
    SetTextColor(l, mColorText);
}
