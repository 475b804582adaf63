#pragma once
// CustButtonBase: what the owner-drawn buttons (CustButton, CustImageButton,
// CustTabButton) share: the pointer and press flags with their mouse handling, the
// Action signal, Push, the over/pressed/disabled colour sets of the face, and the
// choice among a button's colour sets. CustCaptionButtonBase adds the caption's font
// and colour sets of the two buttons that show a text (CustButton, CustTabButton).
//
// Mouse, while enabled: a press sets bIsDown and repaints; its release (wherever the
// pointer then is) runs Released(), which by default clears bIsDown, repaints and
// emits Action(); entering and leaving set and clear bIsOver and repaint. A disabled
// button takes no press (Qt delivers none), and while disabled neither flag changes,
// also when it was disabled between press and release.
// Push() emits Action() synchronously, whatever the enabled state, and changes
// nothing else.
// Colours: the normal colour, then the "Over" one while bIsOver, the "Down" one while
// bIsDown, the "Disable" one while the widget is disabled; each later test wins.
// Every field is a plain design-time value: writing it does not repaint.

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

class CustButtonBase : public QWidget {
  Q_OBJECT
 public:
  int Radius;  // width and height of the corner ellipse
  QColor ColorBackOver{0xFF, 0xD9, 0x53};
  QColor ColorBorderOver{0xFD, 0xC3, 0x00};
  QColor ColorBackDown{0xD7, 0xA7, 0x00};
  QColor ColorBorderDown{0xFD, 0xC3, 0x00};
  bool bIsOver = false;
  bool bIsDown = false;
  QColor ColorBackDisable{0xC0, 0xC0, 0xC0};
  QColor ColorBorderDisable{0x80, 0x80, 0x80};

  virtual void Push() { emit Action(); }

 signals:
  void Action();

 protected:
  CustButtonBase(QWidget* parent, int radius);

  // The colour of the current look, from the normal one and its three overrides.
  QColor Pick(const QColor& normal, const QColor& over, const QColor& down,
              const QColor& disable) const;

  struct Face {
    QColor back, border;
  };
  // Fills and outlines the rounded rectangle of the whole control in the colours of
  // the current look (normal colours given), and returns those colours.
  Face PaintFace(QPainter& g, const QColor& back, const QColor& border);

  // The release of an accepted press while enabled.
  virtual void Released();

  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
};

class CustCaptionButtonBase : public CustButtonBase {
  Q_OBJECT
 public:
  qint64 TextSize = 14;
  QString TextFont = QStringLiteral("Open Sans");
  bool TextBold = false;
  bool TextUnderline = false;
  QColor ColorTextOver{0x33, 0x33, 0x33};
  QColor ColorTextDown{0x33, 0x33, 0x33};
  QColor ColorTextDisable{0x80, 0x80, 0x80};

  QSize sizeHint() const override { return {150, 30}; }

 protected:
  using CustButtonBase::CustButtonBase;

  // Caption on one line, centred, in the colour of the current look (normal colour
  // given), TextFont at TextSize, the given boldness and TextUnderline: width w and
  // wrapped height h truncated, left edge at (W - w) / 2, baseline at H - (H - h) / 2 - 5.
  void PaintCaption(QPainter& g, const QColor& text, const QString& caption, bool bold);
};
