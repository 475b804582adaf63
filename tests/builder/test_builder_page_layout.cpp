// The builder page of the running program placed at the main window's
// minimum size, at sizes between it and the default and above: every control
// stays usable (nothing overlaps, is cut or leaves the page), and the default
// size keeps the designed places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QAbstractScrollArea>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "PageLayoutTest.h"
#include "builder/contCreaSistema.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

// Fixture for the tests below, which both measure the builder page inside the real main window.
// `page`, `main` and `Client` come from the base class, and each test gets its own SetUp, so texts
// and sizes set in one test are not meant to carry over to the other.
class BuilderPageLayout : public guitest::PageLayoutTest<contCreaSistema> {
 protected:
  void SetUp() override {
    // A fatal failure inside OpenPage returns only from OpenPage. The macro makes SetUp return as
    // well, so the lines below don't go on with a page that was not opened.
    ASSERT_NO_FATAL_FAILURE(OpenPage(&wMain::cntCreaSist));
    main->cmdCreaSistema_Action();
    main->show();
  }

  // Controls in the two condition frames are checked in the frames.
  static guitest::LayoutRules Rules() {
    guitest::LayoutRules rules;
    // The chained assignment gives both lists the same names, so a frame added here enters both.
    rules.containers = rules.transparent = QStringList{"rctCondGen", "rctCondGruppi"};
    return rules;
  }
};

// The texts are set once, before the loop, and stay for all sizes because no run is started that
// would rewrite them. One window goes through the sizes in turn, so each layout is reached by
// resizing from the one before.
TEST_F(BuilderPageLayout, EveryControlStaysUsableFromTheMinimumSizeUp) {
  // The longest texts of a run: the stages' elapsed times in their captions
  // and large counts.
  for (QLabel* l : {guitest::Controllo<QLabel>(page, "lblColMatriceNum"), guitest::Controllo<QLabel>(page, "lblColIntegraliNum"), guitest::Controllo<QLabel>(page, "lblColCondizionateNum"),
                    guitest::Controllo<QLabel>(page, "lblColRidottoNum")})
    l->setText(QStringLiteral("622.614.630"));
  guitest::Controllo<QLabel>(page, "lblColSistMat")->setText(QStringLiteral("Matrice: (00:00:01)"));
  guitest::Controllo<QLabel>(page, "lblColSistInt")->setText(QStringLiteral("Sistema integrale: (00:01:17)"));
  guitest::Controllo<QLabel>(page, "lblColSistCond")->setText(QStringLiteral("Sistema condizionato: (00:00:00)"));
  guitest::Controllo<QLabel>(page, "lblColSistRid")->setText(QStringLiteral("Sistema ridotto: (12:45:08)"));
  // 1100 x 800 joins the minimum width to the default height, so the width is squeezed alone; 1259
  // x 799 is one pixel short of the default both ways. A null picture means that only the checks
  // are made.
  const struct {
    QSize client;
    const char* picture;
  } sizes[] = {{{1100, 686}, "builder_page_minimum.png"}, {{1180, 743}, "builder_page_middle.png"},
               {{1100, 800}, nullptr}, {{1194, 700}, nullptr}, {{1195, 720}, nullptr}, {{1259, 799}, nullptr},
               {{1260, 800}, nullptr}, {{1500, 950}, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.client.width() << " x " << s.client.height());
    Client(s.client.width(), s.client.height());
    // Each problem is a line of text, and an empty list means a good layout. Joining them shows
    // all the problems of a size in one failure.
    const QStringList problems = guitest::LayoutProblems(page, Rules());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The run commands and the result keep to the right-hand column.
    for (QWidget* w : std::initializer_list<QWidget*>{guitest::Controllo<CustButton>(page, "cmdElabora"), guitest::Controllo<CustButton>(page, "cmdFerma"), guitest::Controllo<QComboBox>(page, "cboRiduzione"),
                                                      guitest::Controllo<QProgressBar>(page, "prgRid"), guitest::Controllo<QLabel>(page, "lblColRidottoNum"), guitest::Controllo<CustButton>(page, "cmdVisualRidotto"),
                                                      guitest::Controllo<QAbstractScrollArea>(page, "grdSistema"), guitest::Controllo<CustButton>(page, "cmdSalvaSistema")}) {
      // 932 is the leftmost designed x of the column, that of prgMat; the controls listed here
      // start at 935 or further right at the default size.
      EXPECT_GE(w->x(), 932) << w->objectName().toStdString();
      // QRect::right() is x + width - 1: a control at 935 with width 320 gives 1254, within the
      // limit of 1255 for a page 1260 wide.
      EXPECT_LE(w->geometry().right(), page->width() - 5) << w->objectName().toStdString();
    }
    // The checks above are not fatal, so the picture is taken also when they fail.
    if (s.picture) guitest::SaveArtifact(main, "builder", s.picture);
  }
}

// At the default size the right-hand column is as designed, also after the
// page has been at its minimum size.
TEST_F(BuilderPageLayout, DefaultSizeKeepsTheDesignedPlaces) {
  // Shrinking first matters: a layout that did not give the room back on growing would pass if
  // only the default size were set.
  Client(1100, 686);
  Client(1260, 800);
  // Each rectangle is x, y, width, height within the control's parent. For example cmdElabora ends
  // at 935 + 190 = 1125, which leaves 12 pixels before cmdFerma at 1137.
  const std::pair<QWidget*, QRect> places[] = {
      {guitest::Controllo<CustButton>(page, "cmdElabora"), {935, 25, 190, 30}},          {guitest::Controllo<CustButton>(page, "cmdFerma"), {1137, 25, 118, 30}},
      {guitest::Controllo<QLabel>(page, "lblRiduzione"), {935, 66, 80, 22}},         {guitest::Controllo<QComboBox>(page, "cboRiduzione"), {1025, 67, 230, 20}},
      {guitest::Controllo<QLabel>(page, "lblColSistMat"), {935, 100, 215, 28}},      {guitest::Controllo<QLabel>(page, "lblColMatriceNum"), {1155, 100, 100, 28}},
      {guitest::Controllo<QProgressBar>(page, "prgMat"), {932, 126, 320, 20}},             {guitest::Controllo<QLabel>(page, "lblColSistInt"), {935, 145, 215, 28}},
      {guitest::Controllo<QLabel>(page, "lblColIntegraliNum"), {1155, 145, 100, 28}}, {guitest::Controllo<QProgressBar>(page, "prgInt"), {935, 170, 320, 20}},
      {guitest::Controllo<QLabel>(page, "lblColSistCond"), {935, 190, 215, 28}},     {guitest::Controllo<QLabel>(page, "lblColCondizionateNum"), {1155, 190, 100, 28}},
      {guitest::Controllo<QProgressBar>(page, "prgCond"), {935, 215, 320, 20}},            {guitest::Controllo<QLabel>(page, "lblColSistRid"), {935, 235, 215, 28}},
      {guitest::Controllo<QLabel>(page, "lblColRidottoNum"), {1155, 235, 100, 28}},  {guitest::Controllo<QProgressBar>(page, "prgRid"), {935, 260, 320, 20}},
      {guitest::Controllo<CustButton>(page, "cmdVisualRidotto"), {935, 292, 320, 30}},   {guitest::Controllo<QAbstractScrollArea>(page, "grdSistema"), {935, 330, 320, 344}},
      {guitest::Controllo<CustButton>(page, "cmdSalvaSistema"), {935, 684, 320, 30}},
  };
  for (const auto& [w, r] : places) EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString();
  EXPECT_EQ(guitest::Controllo<CustButton>(page, "cmdVisualRidotto")->Caption(), "Visualizza sistema elaborato");
  // The table covers only the right-hand column; this looks at the rest of the page too.
  const QStringList problems = guitest::LayoutProblems(page, Rules());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
