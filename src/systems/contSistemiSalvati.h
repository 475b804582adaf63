#pragma once
// The saved-systems page (page 2 of the main window).

#include <QColor>
#include <QWidget>
#include <vector>

#include "data/user/ClsColonna.h"

class QComboBox;
class QLineEdit;
class wMain;

class contSistemiSalvati : public QWidget {
  Q_OBJECT
 public:
  explicit contSistemiSalvati(QWidget* parent = nullptr);
  ~contSistemiSalvati() override;

  // The main window, set when the page opens and each time its tab is chosen.
  wMain* ParentWindow = nullptr;

  // Refills the list of saved systems and selects the system with that id, or
  // the first row when none has it.
  void RefreshData(qint64 id);

  // The columns of the system loaded on the page.
  std::vector<ClsColonna> Ridotte;

  // Grid colours; the main window's form sets four of them.
  QColor ColorRowBack{0xFF, 0xFF, 0xFF};
  QColor ColorCellText{0x22, 0x22, 0x22};
  QColor ColorCellTextSel{0xFF, 0xFF, 0xFF};
  QColor ColorTextPosSel{0xCC, 0xCC, 0xCC};

  // The draw to verify against: year, draw number, six numbers, Jolly, SuperStar.
  // Selecting an item of either pop-up runs its change handler.
  QComboBox* cboAnno = nullptr;
  QComboBox* cboConcorso = nullptr;
  QLineEdit* txtNum1 = nullptr;
  QLineEdit* txtNum2 = nullptr;
  QLineEdit* txtNum3 = nullptr;
  QLineEdit* txtNum4 = nullptr;
  QLineEdit* txtNum5 = nullptr;
  QLineEdit* txtNum6 = nullptr;
  QLineEdit* txtNumJ = nullptr;
  QLineEdit* txtNumSS = nullptr;

 signals:
  void AfterRefreshData();
};
