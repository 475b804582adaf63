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

#include <QColor>
#include <QString>
#include <QWidget>

class CustTabButton : public QWidget {
  Q_OBJECT
 public:
  explicit CustTabButton(QWidget* parent = nullptr);

  QColor ColorBackSelected{0x4E, 0x9F, 0x43};
  QColor ColorTextSelected{0xFD, 0xC3, 0x00};
  int Radius = 10;
  QColor ColorBorderSelected{0xFD, 0xC3, 0x00};
  QString Caption = QStringLiteral("Custom Buttom");
  qint64 TextSize = 14;
  QString TextFont = QStringLiteral("Open Sans");
  bool TextBold = false;
  bool TextUnderline = false;
  QColor ColorTextOver{0x33, 0x33, 0x33};
  QColor ColorBackOver{0xFF, 0xD9, 0x53};
  QColor ColorBorderOver{0xFD, 0xC3, 0x00};
  QColor ColorTextDown{0x33, 0x33, 0x33};
  QColor ColorBackDown{0xD7, 0xA7, 0x00};
  QColor ColorBorderDown{0xFD, 0xC3, 0x00};
  bool bIsOver = false;
  bool bIsDown = false;
  QColor ColorBackDisable{0xC0, 0xC0, 0xC0};
  QColor ColorBorderDisable{0x80, 0x80, 0x80};
  QColor ColorTextDisable{0x80, 0x80, 0x80};
  QColor ColorBackUnselected{0xFD, 0xC3, 0x00};
  QColor ColorBorderUnselected{0xFD, 0xC3, 0x00};
  QColor ColorTextUnselected{0x33, 0x33, 0x33};

  bool Selected() const { return mSelected; }
  void SetSelected(bool selected);

  void Push();

  QSize sizeHint() const override { return {150, 30}; }

 signals:
  void Action();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool mSelected = false;
};
