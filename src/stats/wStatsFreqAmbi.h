#pragma once
// Statistics window "Frequenze Ambi": how many draws held each pair of numbers,
// most frequent first, and the import of pairs into the system builder.

#include "StatsFreqWindow.h"

class wStatsFreqAmbi : public StatsFreqWindow {
  Q_OBJECT
 public:
  explicit wStatsFreqAmbi(QWidget* parent = nullptr);
  ~wStatsFreqAmbi() override;

  CustButton* cmdImporta25 = nullptr;
  CustButton* cmdImporta5 = nullptr;

  // Pairs that came out more than 25 times.
  void cmdImporta25_Action();
  // Pairs that came out fewer than 5 times.
  void cmdImporta5_Action();
};
