#pragma once
// The looks that the builder page's controls share (labels, fields, pop-ups,
// check boxes, buttons), used by the page's source files and the group picker.

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ControlPaint.h"
#include "CustButton.h"
#include "contCheckBox.h"
#include "mFunz.h"

namespace creastile {

inline QColor Rgb(quint32 rgb) { return ctlpaint::Rgb(rgb); }

// White "Open Sans" label on the page's background.
inline QLabel* Etichetta(QWidget* parent, const char* nome, const QString& testo, QRect r, int size = 14,
                         bool bold = false, Qt::Alignment allinea = Qt::AlignLeft | Qt::AlignVCenter,
                         QColor colore = QColor(0xFF, 0xFF, 0xFF)) {
  auto* l = new QLabel(testo, parent);
  l->setObjectName(QString::fromLatin1(nome));
  l->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), size, bold, false));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colore);
  l->setPalette(pal);
  l->setAlignment(allinea);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  l->setGeometry(r);
  return l;
}

// Owner-drawn button in CustButton's own colours and font, placed at r.
inline CustButton* Pulsante(QWidget* parent, const char* nome, const QString& caption, QRect r) {
  auto* b = new CustButton(parent, nome, caption);
  b->setGeometry(r);
  return b;
}

// Centred text field: "Open Sans" 14, dark text on a near-white background.
inline QLineEdit* Campo(QWidget* parent, const char* nome, const QString& testo, QRect r, int maxLen,
                        QColor colTesto = QColor(0x19, 0x19, 0x19), QColor colSfondo = QColor(0xFF, 0xFE, 0xFE)) {
  auto* t = new QLineEdit(parent);
  t->setObjectName(QString::fromLatin1(nome));
  t->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 14, false, false));
  t->setAlignment(Qt::AlignCenter);
  t->setMaxLength(maxLen);
  t->setFrame(true);
  QPalette pal = t->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::Text, colTesto);
    pal.setColor(g, QPalette::Base, colSfondo);
  }
  // A disabled field is greyed, so that it does not look editable.
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0xDD, 0xDD, 0xDD));
  t->setPalette(pal);
  t->setText(testo);
  t->setGeometry(r);
  return t;
}

// Pop-up menu in the system font.
// A pop-up menu whose chosen item, when wider than the menu, is shown in
// smaller text rather than cut (the list that opens keeps the menu's font);
// a menu of names (bNomi) cuts it short with "..." instead, in the menu's
// own size, and shows the whole name as its tooltip.
class MenuAdattato : public QComboBox {
 public:
  using QComboBox::QComboBox;
  bool bNomi = false;

  // The chosen item as the menu shows it.
  QString TestoMostrato() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const int larghezza = Campo(opt).width() - 2;
    return bNomi ? ctlpaint::CutShort(font(), opt.currentText, larghezza) : opt.currentText;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    p.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    if (bNomi)
      opt.currentText = TestoMostrato();
    else
      p.setFont(ctlpaint::FontThatFits(font(), opt.currentText, Campo(opt).width() - 2));
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
  }
  bool event(QEvent* e) override {
    if (bNomi && e->type() == QEvent::ToolTip) {
      const QString intero = currentText();
      if (TestoMostrato() != intero)
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), intero, this);
      else
        QToolTip::hideText();
      return true;
    }
    return QComboBox::event(e);
  }

 private:
  QRect Campo(const QStyleOptionComboBox& opt) const {
    return style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  }
};

inline QComboBox* Menu(QWidget* parent, const char* nome, const QStringList& voci, int scelta, QRect r) {
  auto* c = new MenuAdattato(parent);
  c->setObjectName(QString::fromLatin1(nome));
  c->addItems(voci);
  c->setCurrentIndex(scelta);
  c->setGeometry(r);
  return c;
}

// Condition check box: caption in "Open Sans" 14 near white, yellow mark.
inline contCheckBox* Casella(QWidget* parent, const char* nome, const QString& caption, QRect r, bool value = false,
                             QColor colCheck = QColor(0xFD, 0xC3, 0x00)) {
  auto* c = new contCheckBox(parent);
  c->setObjectName(QString::fromLatin1(nome));
  c->TextFont = QStringLiteral("Open Sans");  // the "System" font of the design
  c->TextSize = 14;
  c->TextBold = false;
  c->ColorText = Rgb(0xFFFFFE);
  c->ColorBorder = Rgb(0x666666);
  c->ColorBackCheck = Rgb(0xFFFFFF);
  c->ColorDisabled = Rgb(0xC0C0C0);
  c->ColorCheck = colCheck;
  c->BorderWidth = 2;
  c->OffsetBorder = 1;
  c->OffsetCheck = 1;
  c->CheckSide = contOnOffBox::CheckLeft;
  c->setFocusPolicy(Qt::NoFocus);
  c->SetCaption(caption);
  if (value) c->SetValue(true);  // before any handler is connected
  c->setGeometry(r);
  return c;
}

// Writes a field's text only when it differs, so that a handler that corrects
// its own field does not run again for the same text.
inline void ScriviTesto(QLineEdit* t, const QString& testo) {
  if (t->text() != testo) t->setText(testo);
}

// A field corrected in place: a value below `min` becomes `min`, then (read
// again) a value above `max` becomes `max`; any other text stays as typed.
inline void LimitaCampo(QLineEdit* campo, int min, int max) {
  if (mFunz::ValDecimale(campo->text()) < min) ScriviTesto(campo, QString::number(min));
  if (mFunz::ValDecimale(campo->text()) > max) ScriviTesto(campo, QString::number(max));
}

}  // namespace creastile
