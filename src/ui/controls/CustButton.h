#pragma once
// CustButton: owner-drawn rounded push button with a one-line caption.
//
// Events are Qt signals:
//   Action()  - raised when a press on the enabled button is released (wherever the
//               pointer is at that moment) and by Push().
// Push() emits Action() synchronously (the handlers have run when it returns), also
// on a disabled button, and changes nothing else (no flag, no repaint).
//
// Colours: the normal set, then the "Over" set while bIsOver, the "Down" set while
// bIsDown, the "Disable" set while the widget is disabled; each later test wins.
// Plain fields are design-time properties: writing them does not repaint; the change
// shows at the next repaint. Caption is the only property whose setter repaints.
// Flags, mouse handling, Push, caption font and the shared colour sets: see
// CustButtonBase.h.

#include <QColor>
#include <QString>

#include "CustButtonBase.h"

class CustButton : public CustCaptionButtonBase {
  Q_OBJECT
 public:
  explicit CustButton(QWidget* parent = nullptr);
  // A button with the object name `name` showing `caption`, in every default
  // below: the yellow face with a dark caption in "Open Sans" 14, corners of 6,
  // and no keyboard focus. The place is the caller's to set.
  CustButton(QWidget* parent, const QString& name, const QString& caption);

  QColor ColorBack{0xFD, 0xC3, 0x00};
  QColor ColorText{0x33, 0x33, 0x33};
  QColor ColorBorder{0xFD, 0xC3, 0x00};

  // The colours of a plain button: `back` behind the caption and on the
  // border, `over` and `down` behind it under the pointer and while pressed
  // (the border staying `back`), `text` for the caption in all three, and the
  // usual greys while disabled.
  void SetColours(const QColor& back, const QColor& over, const QColor& down, const QColor& text);
  // The colours of the blue "Guida" buttons, with a white caption.
  void SetHelpColours();

  QString Caption() const { return mCaption; }
  // Stores the text and requests a repaint (also for the same text); no event.
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString mCaption = QStringLiteral("Custom Buttom");
};
