// The archive page of the running program on the real archive, placed at the
// main window's minimum size, at sizes between it and the default and above:
// every control stays usable (nothing overlaps, is cut or leaves the page),
// and the default size keeps the designed places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "PageLayoutTest.h"
#include "archive/contRiepilogo.h"
#include "archive/contStorico.h"
#include "archive/wSync.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

class ArchivePageLayout : public guitest::PageLayoutTest<contStorico> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenPage(&wMain::cntStorico));
    main->show();
  }

  // The prize box's rows are checked too, over its two framed areas.
  static guitest::LayoutRules Rules() {
    guitest::LayoutRules rules;
    rules.containers = QStringList{"cntRiep"};
    rules.backgrounds = QStringList{"rctMontepremi", "rctVicite"};
    return rules;
  }
};

TEST_F(ArchivePageLayout, EveryControlStaysUsableFromTheMinimumSizeUp) {
  const struct {
    QSize client;
    const char* picture;
  } sizes[] = {{{1100, 686}, "archive_page_minimum.png"}, {{1180, 743}, "archive_page_middle.png"},
               {{1259, 799}, nullptr}, {{1260, 800}, nullptr}, {{1100, 900}, nullptr}, {{1400, 686}, nullptr},
               {{1500, 950}, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.client.width() << " x " << s.client.height());
    Client(s.client.width(), s.client.height());
    const QStringList problems = guitest::LayoutProblems(page, Rules());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // Each caption stays right above its grid; below the default height the
    // whole bottom block moves up together.
    for (const auto& [caption, grid] : {std::pair{12, guitest::Controllo<VirtualListGrid>(page, "grdGruppi45")}, {17, guitest::Controllo<VirtualListGrid>(page, "grdSomma")},
                                        {6, guitest::Controllo<VirtualListGrid>(page, "grdGruppi15")}, {9, guitest::Controllo<VirtualListGrid>(page, "grdGruppi30")}, {18, guitest::Controllo<VirtualListGrid>(page, "grdPariDispari")}}) {
      EXPECT_EQ(grid->y() - guitest::Controllo<QLabel>(page, QStringLiteral("lbl%1").arg(caption))->y(), 20) << caption;
      EXPECT_EQ(guitest::Controllo<QLabel>(page, QStringLiteral("lbl%1").arg(caption))->x() - grid->x(), caption == 17 ? 5 : 0) << caption;
    }
    if (s.client.height() < 800) {
      EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdGruppi45")->y(), guitest::Controllo<VirtualListGrid>(page, "grdGruppi30")->y());
      EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdGruppi45")->height(), guitest::Controllo<VirtualListGrid>(page, "grdGruppi30")->height());
      // The prize box and the draw grid share the top block.
      EXPECT_EQ(guitest::Controllo<contRiepilogo>(page, "cntRiep")->geometry().bottom(), guitest::Controllo<ListGrid>(page, "grdEstrazioni")->geometry().bottom());
    }
    if (s.client.height() == 686) {
      EXPECT_EQ(guitest::Controllo<contRiepilogo>(page, "cntRiep")->height(), contRiepilogo::kCompactHeight);
    }
    // The draw grid's group columns never get narrower than at the default
    // size; when they do not fit, the grid scrolls sideways.
    const QHeaderView* h = guitest::Controllo<ListGrid>(page, "grdEstrazioni")->horizontalHeader();
    for (int c = 9; c <= 19; ++c) EXPECT_GE(h->sectionSize(c), 31) << c;
    if (s.picture) guitest::SaveArtifact(main, "archive", s.picture);
  }
}

// At the default size every control is where the page was designed to put
// it, the draw grid shares its width out as designed and the distances grid
// shows its three rows without scrolling.
TEST_F(ArchivePageLayout, DefaultSizeKeepsTheDesignedPlaces) {
  Client(1100, 686);
  Client(1260, 800);
  const std::pair<QWidget*, QRect> places[] = {
      {guitest::Controllo<QLabel>(page, "lbl0"), {5, 0, 250, 20}},           {guitest::Controllo<ListGrid>(page, "grdEstrazioni"), {5, 25, 970, 300}},
      {guitest::Controllo<QLabel>(page, "lbl1"), {5, 330, 180, 20}},         {guitest::Controllo<VirtualListGrid>(page, "grdRitardatari"), {5, 350, 180, 364}},
      {guitest::Controllo<QLabel>(page, "lbl3"), {195, 330, 180, 20}},       {guitest::Controllo<VirtualListGrid>(page, "grdFrequenti"), {195, 350, 180, 364}},
      {guitest::Controllo<QLabel>(page, "lbl6"), {385, 330, 490, 20}},       {guitest::Controllo<VirtualListGrid>(page, "grdGruppi15"), {385, 350, 380, 294}},
      {guitest::Controllo<QLabel>(page, "lbl9"), {775, 330, 200, 20}},       {guitest::Controllo<VirtualListGrid>(page, "grdGruppi30"), {775, 350, 200, 294}},
      {guitest::Controllo<QLabel>(page, "lbl12"), {985, 330, 130, 20}},      {guitest::Controllo<VirtualListGrid>(page, "grdGruppi45"), {985, 350, 130, 294}},
      {guitest::Controllo<QLabel>(page, "lbl13"), {385, 647, 490, 20}},      {guitest::Controllo<VirtualListGrid>(page, "grdGruppi15Tot"), {385, 667, 380, 47}},
      {guitest::Controllo<QLabel>(page, "lbl14"), {775, 647, 200, 20}},      {guitest::Controllo<VirtualListGrid>(page, "grdGruppi30Tot"), {775, 667, 200, 47}},
      {guitest::Controllo<QLabel>(page, "lbl15"), {985, 647, 130, 20}},      {guitest::Controllo<VirtualListGrid>(page, "grdGruppi45Tot"), {985, 667, 130, 47}},
      {guitest::Controllo<QLabel>(page, "lbl17"), {1132, 330, 128, 20}},     {guitest::Controllo<VirtualListGrid>(page, "grdSomma"), {1127, 350, 128, 95}},
      {guitest::Controllo<QLabel>(page, "lbl18"), {1127, 445, 128, 20}},     {guitest::Controllo<VirtualListGrid>(page, "grdPariDispari"), {1127, 465, 128, 75}},
      {guitest::Controllo<QLabel>(page, "lbl19"), {1127, 540, 128, 20}},     {guitest::Controllo<VirtualListGrid>(page, "grdDistanze"), {1127, 560, 128, 84}},
      {guitest::Controllo<contRiepilogo>(page, "cntRiep"), {985, 25, 270, 300}},      {guitest::Controllo<CustButton>(page, "cmdAggiornaEstrazioni"), {1127, 667, 128, 47}},
  };
  for (const auto& [w, r] : places) EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString();
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->ColumnWidths(),
            "80,30,30,30,30,30,30,35,45,*,*,*,*,*,*,*,*,*,*,*,35,35,40,35,40,40,40");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdEstrazioni")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  ASSERT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdDistanze")->ListCount(), 3);
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdDistanze")->verticalScrollBar()->maximum(), 0);
  const QStringList problems = guitest::LayoutProblems(page, Rules());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The download window the page opens has one size: it cannot be made
// smaller, and at that size its controls are all usable.
TEST_F(ArchivePageLayout, DownloadWindowHasOneUsableSize) {
  auto* w = new wSync;
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  QApplication::processEvents();
  EXPECT_EQ(w->minimumSize(), QSize(880, 400));
  EXPECT_EQ(w->maximumSize(), QSize(880, 400));
  guitest::LayoutRules rules;
  rules.mayOverlap = {{"picReal", "lstInfo"}};  // the replays paint where the log list was
  const QStringList problems = guitest::LayoutProblems(w, rules);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
  guitest::SaveArtifact(w, "archive", "download_window_minimum.png");
  w->close();
}

}  // namespace
