#pragma once
// Statistics window "Frequenza Terni".

#include <QDialog>

class wStatsFreqTerni : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsFreqTerni(QWidget* parent = nullptr);
  ~wStatsFreqTerni() override;
};
