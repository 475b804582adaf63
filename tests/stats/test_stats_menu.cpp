// Every statistics window opens on the real archive, from the menu's own
// single-instance rule.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include "GuiTestSupport.h"
#include "SingleWindow.h"
#include "stats/StatsWindows.h"
#include "ui/main/wMain.h"

namespace {

// Runs one window class through its whole life. The second SingleInstance call must hand back the
// window the first one made, and once the window is closed the lookup must find none.
template <class T>
void OpenAndClose() {
  T* w = SingleInstance<T>();
  EXPECT_EQ(SingleInstance<T>(), w) << "one window at a time";
  w->show();
  w->close();
  // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand;
  // without this the lookup below could still find the closed window.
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

// The labels of a window whose text does not show whole: wider or higher than
// its label, or partly under a control stacked above it (created later).
QStringList CutTexts(QWidget* window) {
  QStringList cut;
  const QObjectList& siblings = window->children();
  // Children come in creation order, which is also stacking order unless something is raised, so
  // only siblings after i can cover label i.
  for (int i = 0; i < siblings.size(); ++i) {
    auto* l = qobject_cast<QLabel*>(siblings[i]);
    if (!l || l->text().trimmed().isEmpty()) continue;
    const QRect r = l->geometry();
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    // The height of 10000 lets wrapped text grow downwards freely, so need holds the full height
    // at the label's own width.
    const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, r.width(), 10000), flags, l->text().trimmed());
    const QRect text(r.topLeft(), QSize(std::min(need.width(), r.width()), need.height()));
    // Rows left uncovered from the label's top: a label 30 high at y 20, with a control over its
    // text from y 40, keeps 20.
    int visible = r.height();
    for (int j = i + 1; j < siblings.size(); ++j) {
      auto* above = qobject_cast<QWidget*>(siblings[j]);
      if (above && above->isVisible() && above->geometry().intersects(text))
        visible = std::min(visible, above->y() - r.y());
    }
    if (need.width() > r.width() || need.height() > visible)
      cut << QString("%1 (%2 x %3 in %4 x %5)").arg(l->objectName()).arg(need.width()).arg(need.height())
                 .arg(r.width()).arg(visible);
  }
  return cut;
}

template <class T>
QStringList CutTextsOf() {
  // Shown before measuring, because CutTexts ignores covering controls that are not visible.
  T w;
  w.show();
  return CutTexts(&w);
}

TEST(StatsMenu, EveryCaptionShowsWhole) {
  guitest::StartProgram();
  EXPECT_EQ(CutTextsOf<wStatsFreqGemelli>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsCronomiaFreq>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsCronomiaRit>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsAndamentoNumeri>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsAndamentoRitardi>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsPronNumSpia>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsFirmaGrafica>(), QStringList());
  EXPECT_EQ(CutTextsOf<wStatsImpMediVinc>(), QStringList());
}

}  // namespace
