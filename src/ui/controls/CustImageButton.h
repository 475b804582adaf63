#pragma once
// CustImageButton: owner-drawn rounded button showing a picture (Icon) in its middle.
//
// Same events and mouse rules as CustButton: Action() on the release of a press on the
// enabled button (wherever the pointer is), and Push() emits Action() synchronously
// whatever the enabled state, changing nothing else. Without an Icon only the
// background and outline are drawn; a larger Icon is centred and clipped.

#include <QColor>
#include <QPixmap>
#include <QWidget>

class CustImageButton : public QWidget {
  Q_OBJECT
 public:
  explicit CustImageButton(QWidget* parent = nullptr);

  QColor ColorBack{0xFD, 0xC3, 0x00};
  int Radius = 6;
  QColor ColorBorder{0xFD, 0xC3, 0x00};
  QColor ColorBackOver{0xFF, 0xD9, 0x53};
  QColor ColorBorderOver{0xFD, 0xC3, 0x00};
  QColor ColorBackDown{0xD7, 0xA7, 0x00};
  QColor ColorBorderDown{0xFD, 0xC3, 0x00};
  bool bIsOver = false;
  bool bIsDown = false;
  QColor ColorBackDisable{0xC0, 0xC0, 0xC0};
  QColor ColorBorderDisable{0x80, 0x80, 0x80};
  QPixmap Icon;

  void Push();

 signals:
  void Action();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
};
