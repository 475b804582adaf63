#pragma once
// Statistics window "Frequenza Ambi".

#include <QDialog>

class wStatsFreqAmbi : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsFreqAmbi(QWidget* parent = nullptr);
  ~wStatsFreqAmbi() override;
};
