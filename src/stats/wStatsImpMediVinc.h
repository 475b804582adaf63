#pragma once
// Statistics window "Importi Medi per Vincita".

#include <QDialog>

class wStatsImpMediVinc : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsImpMediVinc(QWidget* parent = nullptr);
  ~wStatsImpMediVinc() override;
};
