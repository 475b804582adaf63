#pragma once
// Statistics window "Pronostico numeri in base ai ritardi".

#include <QDialog>

class wStatsPronNumRit : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsPronNumRit(QWidget* parent = nullptr);
  ~wStatsPronNumRit() override;
};
