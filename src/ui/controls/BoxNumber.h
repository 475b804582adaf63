#pragma once
// BoxNumber: a rounded box showing one value (Valore) under a caption band (Etichetta).
// No mouse handling and no events. Writing a field does not repaint: set the values,
// then call RefreshPaint(). Both texts use the application's default font family.

#include <QColor>
#include <QString>
#include <QWidget>

class BoxNumber : public QWidget {
  Q_OBJECT
 public:
  explicit BoxNumber(QWidget* parent = nullptr);

  QString Valore = QStringLiteral("0");
  QString Etichetta = QStringLiteral("Etichetta");
  QColor ColorBorder{0xFD, 0xC3, 0x00};
  QColor ColorValoreBack{0xFF, 0xFE, 0xFE};
  QColor ColorEtichettaBack{0xFD, 0xC3, 0x00};
  QColor ColorEtichettaText{0xFF, 0xFE, 0xFE};
  QColor ColorValoreText{0x33, 0x33, 0x33};
  qint64 Arco = 8;  // width and height of the corner arc
  qint64 TextSizeEtichetta = 20;
  qint64 TextSizeValore = 66;
  bool TextBoldEtichetta = false;
  bool TextBoldValore = true;

  // Requests a repaint with the current values.
  void RefreshPaint();

  QSize sizeHint() const override { return {200, 125}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};
