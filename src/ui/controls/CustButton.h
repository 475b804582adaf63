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

#include <QColor>
#include <QString>
#include <QWidget>

class CustButton : public QWidget {
  Q_OBJECT
 public:
  explicit CustButton(QWidget* parent = nullptr);

  QColor ColorBack{0xFD, 0xC3, 0x00};
  QColor ColorText{0x33, 0x33, 0x33};
  int Radius = 6;  // width and height of the corner ellipse
  QColor ColorBorder{0xFD, 0xC3, 0x00};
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

  QString Caption() const { return mCaption; }
  // Stores the text and requests a repaint (also for the same text); no event.
  void SetCaption(const QString& caption);

  // Raises Action(); works whatever the enabled state.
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
  QString mCaption = QStringLiteral("Custom Buttom");
};
