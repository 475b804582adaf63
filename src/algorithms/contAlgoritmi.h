#pragma once
// The algorithms page (page 3 of the main window).

#include <QColor>
#include <QWidget>

class wMain;

class contAlgoritmi : public QWidget {
  Q_OBJECT
 public:
  explicit contAlgoritmi(QWidget* parent = nullptr);
  ~contAlgoritmi() override;

  // The main window, set when the page opens.
  wMain* ParentWindow = nullptr;

  // Refills the list of algorithms and the builder page's cboAlgoritmi.
  void RefreshData();

  QColor ColorRowBack{0xFF, 0xFF, 0xFF};
  QColor ColorRowBackAlt{0xFF, 0xFB, 0xEC};
  QColor ColorRowBackSel{0x0F, 0x7F, 0xFE};
  QColor ColorCellText{0x22, 0x22, 0x22};
  QColor ColorCellTextSel{0xFF, 0xFF, 0xFF};
};
