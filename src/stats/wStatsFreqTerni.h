#pragma once
// Statistics window "Frequenze Terni": how many draws held each triple of
// numbers, most frequent first, and the import of triples into the system builder.

#include "StatsFreqWindow.h"

class wStatsFreqTerni : public StatsFreqWindow {
  Q_OBJECT
 public:
  explicit wStatsFreqTerni(QWidget* parent = nullptr);
  ~wStatsFreqTerni() override;

  CustButton* cmdImportaMag5 = nullptr;

  // Triples that came out more than 5 times.
  void cmdImportaMag5_Action();
};
