#pragma once
// The print-settings page (page 4 of the main window): the printer calibration.

#include <QColor>
#include <QWidget>

class QLineEdit;

class contImpStampante : public QWidget {
  Q_OBJECT
 public:
  explicit contImpStampante(QWidget* parent = nullptr);
  ~contImpStampante() override;

  QColor BackColor{0xFF, 0xFF, 0xFF};
  QColor BorderColor{0xFF, 0xFF, 0xFF};
  qint64 iCurrfocus = -1;

  // Applies BackColor and BorderColor to the page's frames.
  void RefreshColor();
  // Reads the calibration from the user database into the fields.
  void LoadSettings();

  // The first calibration field.
  QLineEdit* txtZoomX = nullptr;
};
