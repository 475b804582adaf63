// The print-settings page of the running program placed at the main window's
// minimum size, at sizes between it and the default and above: every control
// stays usable (nothing overlaps, is cut or leaves the page), the slip
// picture stays whole with its mark, and the default size keeps the designed
// places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStackedWidget>

#include "CustButton.h"
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "PageLayoutTest.h"
#include "printing/contImpStampante.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

class CalibrationPageLayout : public guitest::PageLayoutTest<contImpStampante> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenPage(&wMain::cntImpStampa));
    main->cmdTestStampa_Action();
    main->show();
    // The log line is shown once settings have been saved.
    ASSERT_TRUE(page->SaveSettings());
    ASSERT_TRUE(guitest::Controllo<QLabel>(page, "lblLog")->isVisibleTo(page));
  }

  // The fields and their captions are checked inside their frames.
  static guitest::LayoutRules Rules() {
    guitest::LayoutRules rules;
    rules.containers = QStringList{"rct0", "rct1", "rct2", "rct3"};
    return rules;
  }
};

TEST_F(CalibrationPageLayout, EveryControlStaysUsableFromTheMinimumSizeUp) {
  const struct {
    QSize client;
    const char* picture;
  } sizes[] = {{{1100, 686}, "impostazioni_stampa_minimum.png"}, {{1180, 743}, "impostazioni_stampa_middle.png"},
               {{1100, 800}, nullptr}, {{1259, 762}, nullptr}, {{1260, 761}, nullptr}, {{1260, 787}, nullptr},
               {{1260, 800}, nullptr}, {{1500, 950}, nullptr}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.client.width() << " x " << s.client.height());
    Client(s.client.width(), s.client.height());
    const QStringList problems = guitest::LayoutProblems(page, Rules());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The whole slip is on the page, at the picture's proportions.
    const QRect slip = guitest::Controllo<QWidget>(page, "cnvSchedina")->geometry();
    EXPECT_LE(slip.bottom(), page->height() - 1);
    EXPECT_NEAR(double(slip.width()) / slip.height(), 300.0 / 660.0, 0.005);
    if (s.picture) {
      // With the mark of the first field: its corners reach the slip's corners.
      guitest::Controllo<QLineEdit>(page, "txtZoomX")->setFocus();
      QApplication::processEvents();
      const QImage shot = guitest::Controllo<QWidget>(page, "cnvSchedina")->grab().toImage();
      for (const QPoint corner : {QPoint(2, 2), QPoint(shot.width() - 3, 2), QPoint(2, shot.height() - 3),
                                  QPoint(shot.width() - 3, shot.height() - 3)})
        EXPECT_LT(qGray(shot.pixel(corner)), 64) << corner.x() << "," << corner.y();
      guitest::SaveArtifact(main, "printing", s.picture);
    }
  }
}

// At the default size every control is where the page was designed to put it.
TEST_F(CalibrationPageLayout, DefaultSizeKeepsTheDesignedPlaces) {
  Client(1100, 686);
  Client(1260, 800);
  const std::pair<QWidget*, QRect> places[] = {
      {guitest::Controllo<contImpStampanteFrame>(page, "rct0"), {5, 25, 690, 130}},           {guitest::Controllo<contImpStampanteFrame>(page, "rct1"), {5, 165, 690, 70}},
      {guitest::Controllo<contImpStampanteFrame>(page, "rct2"), {5, 245, 690, 190}},          {guitest::Controllo<contImpStampanteFrame>(page, "rct3"), {5, 445, 690, 190}},
      {guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa"), {5, 650, 225, 30}}, {guitest::Controllo<CustButton>(page, "cmdStampaDiProva"), {242, 650, 220, 30}},
      {guitest::Controllo<CustButton>(page, "cmdResetDefault"), {474, 650, 220, 30}}, {guitest::Controllo<QWidget>(page, "cnvSchedina"), {707, 20, 300, 660}},
      {guitest::Controllo<QLabel>(page, "lbl23"), {1019, 20, 221, 411}},        {guitest::Controllo<QLabel>(page, "lblLog"), {5, 679, 689, 28}},
  };
  for (const auto& [w, r] : places) EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString();
  EXPECT_FALSE(guitest::Controllo<QLabel>(page, "lblLog")->wordWrap());
  const QStringList problems = guitest::LayoutProblems(page, Rules());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The notice that stands in the log line's place while the calibration
// cannot be read stands under the buttons at every size, the smallest
// window's included, whole, in the log line's own type (12 pixels), never in
// a smaller one; the log line comes back with it once it goes.
TEST_F(CalibrationPageLayout, TheNoticeStandsUnderTheButtonsInThePagesTypeAtEverySize) {
  // The longest notice the page shows.
  const QString avviso = QStringLiteral(
      "Il programma non ha il permesso di scrivere nella cartella dei dati (/home/giocatore/.local/share/"
      "it.quintora.Quintora/IniFiles): chiudi il programma, dai il permesso di scrittura alla cartella e riavvialo.");
  page->ImpostaAvviso(avviso);
  auto* notice = guitest::Controllo<QLabel>(page, "lblAvviso");
  const QSize sizes[] = {{1100, 686}, {1180, 743}, {1100, 800}, {1259, 762}, {1260, 761}, {1260, 787}, {1260, 800},
                         {1500, 950}};
  for (const QSize& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width() << " x " << s.height());
    Client(s.width(), s.height());
    ASSERT_TRUE(notice->isVisible());
    int sotto = 0;
    for (const char* b : {"cmdSalvaImpStampa", "cmdStampaDiProva", "cmdResetDefault"})
      sotto = std::max(sotto, guitest::Controllo<CustButton>(page, b)->geometry().bottom());
    const QRect r = notice->geometry();
    EXPECT_GT(r.top(), sotto) << "under the buttons";
    EXPECT_LE(r.bottom(), page->height() - 1);
    EXPECT_EQ(notice->font().pixelSize(), 12);
    EXPECT_GE(r.height(), notice->heightForWidth(r.width())) << "whole";
    const QStringList problems = guitest::LayoutProblems(page, Rules());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    if (s == QSize(1100, 686)) guitest::SaveArtifact(main, "printing", "impostazioni_stampa_avviso_minimum.png");
  }
  page->ImpostaAvviso(QString());
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(guitest::Controllo<QLabel>(page, "lblLog")->isVisible());
}

}  // namespace
