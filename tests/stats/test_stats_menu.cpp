// Every statistics window opens on the real archive, from the menu's own
// single-instance rule.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "GuiTestSupport.h"
#include "SingleWindow.h"
#include "stats/StatsWindows.h"
#include "ui/main/wMain.h"

namespace {

template <class T>
void OpenAndClose() {
  T* w = SingleInstance<T>();
  EXPECT_EQ(SingleInstance<T>(), w) << "one window at a time";
  w->show();
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenSingleInstance<T>(), nullptr) << "a closed window is gone";
}

TEST(StatsMenu, EachWindowIsBuiltAfreshAfterItCloses) {
  guitest::StartProgram();
  OpenAndClose<wStatsFreqAmbi>();
  OpenAndClose<wStatsFreqTerni>();
  OpenAndClose<wStatsFreqGemelli>();
  OpenAndClose<wStatsCronomiaFreq>();
  OpenAndClose<wStatsCronomiaRit>();
  OpenAndClose<wStatsAndamentoNumeri>();
  OpenAndClose<wStatsAndamentoRitardi>();
  OpenAndClose<wStatsPronNumRit>();
  OpenAndClose<wStatsPronNumSpia>();
  OpenAndClose<wStatsFirmaGrafica>();
  OpenAndClose<wStatsImpMediVinc>();
}

}  // namespace
