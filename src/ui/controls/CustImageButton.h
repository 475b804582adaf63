#pragma once
// CustImageButton: owner-drawn rounded button showing a picture (Icon) in its middle.
//
// Same events and mouse rules as CustButton: Action() on the release of a press on the
// enabled button (wherever the pointer is), and Push() emits Action() synchronously
// whatever the enabled state, changing nothing else. Without an Icon only the
// background and outline are drawn; a larger Icon is centred and clipped.
// Flags, mouse handling, Push and the shared colour sets: see CustButtonBase.h.

#include <QColor>
#include <QPixmap>

#include "CustButtonBase.h"

class CustImageButton : public CustButtonBase {
  Q_OBJECT
 public:
  explicit CustImageButton(QWidget* parent = nullptr);

  QColor ColorBack{0xFD, 0xC3, 0x00};
  QColor ColorBorder{0xFD, 0xC3, 0x00};
  QPixmap Icon;

 protected:
  void paintEvent(QPaintEvent*) override;
};
