#pragma once
// Statistics window "Frequenza Gemelli".

#include <QDialog>

class wStatsFreqGemelli : public QDialog {
  Q_OBJECT
 public:
  explicit wStatsFreqGemelli(QWidget* parent = nullptr);
  ~wStatsFreqGemelli() override;
};
