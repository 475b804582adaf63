#pragma once
// contOnOffBox: common base of the painted check box (contCheckBox) and option box
// (contOptionalBox): a square or round box of side equal to the control's height,
// at the left end (CheckSide 0) or the right end (CheckSide 1), and a one-line caption.
//
// Events are Qt signals, to be connected with direct (same-thread) connections:
//   BeforeAction(bool* veto) - raised first by every Push(); a handler vetoes the click
//                              by setting *veto = true (no handler: no veto).
//   Action()                 - the box's value has been written; read Value().
// Push() performs one click: BeforeAction, then on a veto only a repaint; otherwise
// SetValue(!Value()) and a repaint (the two classes differ in when Action follows:
// see contCheckBox.h and contOptionalBox.h). Push works whatever the enabled state.
// Mouse: a release calls Push() only while the pointer is over the box; a disabled
// box takes no clicks. The box takes no keyboard focus and has no background of its
// own: the parent shows through outside the box and the caption.

#include <QColor>
#include <QString>
#include <QWidget>

class contOnOffBox : public QWidget {
  Q_OBJECT
 public:
  enum EnumCheckSide : int { CheckLeft = 0, CheckRight = 1 };

  QColor ColorCheck;
  QColor ColorText;
  qint64 TextSize = 12;
  bool TextBold = false;
  QString TextFont = QStringLiteral("System");
  int OffsetBorder = 1;
  QColor ColorBorder{0x66, 0x66, 0x66};
  bool IsOver = false;
  int CheckSide = CheckLeft;
  int OffsetCheck = 1;
  int BorderWidth = 2;
  QColor ColorBackCheck{0xFF, 0xFF, 0xFF};

  QString Caption() const { return mCaption; }
  void SetCaption(const QString& caption);  // stores and repaints; no event

  bool Value() const { return mValue; }
  virtual void SetValue(bool value) = 0;

  void Push();

  QSize sizeHint() const override { return {150, 20}; }

 signals:
  void BeforeAction(bool* veto);
  void Action();

 protected:
  contOnOffBox(QWidget* parent, bool round, QColor colorCheck, QColor colorText);

  // Stores the value and requests a repaint.
  void StoreValue(bool value);
  // What a click does after an accepted BeforeAction and the write of the new value.
  virtual void AfterToggle() = 0;
  // Colours while disabled: inside of the box and caption (contCheckBox), or none.
  virtual bool DisabledLook(QColor* inside, QColor* caption) const = 0;

  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool mRound;
  bool mValue = false;
  QString mCaption = QStringLiteral("Button");
};
