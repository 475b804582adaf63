#pragma once
// The online-play window: a saved system's columns beside an operator's page.

#include <QColor>
#include <QWidget>
#include <vector>

#include "data/user/ClsColonna.h"

class wMain;

class wGiocaOnline : public QWidget {
  Q_OBJECT
 public:
  explicit wGiocaOnline(QWidget* parent = nullptr);
  ~wGiocaOnline() override;

  // The one open window, built when none is open.
  static wGiocaOnline* Instance();

  std::vector<ClsColonna> Ridotte;
  wMain* ParentWindow = nullptr;
  QColor ColorCellDivider{0xC0, 0xC0, 0xC0};
  QColor ColorRowBack{0xFF, 0xFF, 0xFF};
  QColor ColorRowBackAlt{0xFF, 0xFB, 0xEC};

  // Refills the column grid from Ridotte.
  void CaricaColonneSistema();
  // Shows the window or brings it to the front; returns at once.
  void Show();
};
