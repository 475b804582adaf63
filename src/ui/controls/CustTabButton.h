#pragma once
// CustTabButton: owner-drawn page tab with rounded top corners and an open bottom.
//
// Events are Qt signals:
//   Action() - raised after the tab has made itself selected: by the release of a
//              press on an enabled tab that was not selected (wherever the pointer
//              is), and by every Push().
// A click on the tab that is already selected raises nothing. Push() sets Selected
// and emits Action() synchronously, whatever the enabled state and the old value.
// The tab selects only itself: keeping one tab selected is the owner's work.
// Selected's setter repaints and raises no event; Caption and every other field are
// plain design-time values that show at the next repaint.
// Flags, mouse handling, caption font and the shared colour sets: see
// CustButtonBase.h; the normal colours are the selected or the unselected set.

#include <QColor>
#include <QString>

#include "CustButtonBase.h"

class CustTabButton : public CustCaptionButtonBase {
  Q_OBJECT
 public:
  explicit CustTabButton(QWidget* parent = nullptr);

  QColor ColorBackSelected{0x4E, 0x9F, 0x43};
  QColor ColorTextSelected{0xFD, 0xC3, 0x00};
  QColor ColorBorderSelected{0xFD, 0xC3, 0x00};
  QString Caption = QStringLiteral("Custom Buttom");
  QColor ColorBackUnselected{0xFD, 0xC3, 0x00};
  QColor ColorBorderUnselected{0xFD, 0xC3, 0x00};
  QColor ColorTextUnselected{0x33, 0x33, 0x33};

  bool Selected() const { return mSelected; }
  void SetSelected(bool selected);

  void Push() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // Selects an unselected tab and raises Action, then clears the press.
  void Released() override;

 private:
  bool mSelected = false;
};
