// The print-settings page in the running program: the tab colours it, loads
// the shipped calibration and focuses the first field; a change saved there
// comes back on the next visit, an unsaved one does not; the test print runs
// from the page; pictures of the page for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include "CustButton.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "PrintRecorder.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace {

QLineEdit* Field(contImpStampante* page, const char* name) {
  return page->findChild<QLineEdit*>(QString::fromLatin1(name));
}

}  // namespace

TEST(CalibrationPageInProgram, TabLoadsColoursAndFocusesTheFirstField) {
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  w->cmdTestStampa_Action();
  QCoreApplication::processEvents();
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentIndex(), 4);
  EXPECT_EQ(guitest::Controllo<QStackedWidget>(w, "tbPage")->currentWidget(), page);
  EXPECT_EQ(page->Stato().BackColor, w->Stato().cColorBackground);
  EXPECT_EQ(page->Stato().BorderColor, guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->ColorBackUnselected);
  for (int i = 0; i < 4; ++i) {
    auto* f = guitest::Controllo<contImpStampanteFrame>(page, QStringLiteral("rct%1").arg(i));
    EXPECT_EQ(f->FillColor, w->Stato().cColorBackground);
    EXPECT_EQ(f->BorderColorTopLeft, guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->ColorBackUnselected);
  }
  EXPECT_EQ(Field(page, "txtZoomX")->text(), "1,0111");
  EXPECT_EQ(Field(page, "txtSchedAlt")->text(), "220,0");
  EXPECT_EQ(Field(page, "txtMarcDistX")->text(), "4,95");
  EXPECT_EQ(QApplication::focusWidget(), guitest::Controllo<QLineEdit>(page, "txtZoomX"));
  EXPECT_EQ(page->Stato().iCurrfocus, 0);
  guitest::SaveArtifact(w, "printing", "impostazioni_stampa.png");

  Field(page, "txtColDistY")->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(page->Stato().iCurrfocus, 7);
  guitest::SaveArtifact(page, "printing", "impostazioni_stampa_distanza_colonne.png");
  Field(page, "txtMarcDistX")->setFocus();
  QCoreApplication::processEvents();
  guitest::SaveArtifact(guitest::Controllo<QWidget>(page, "cnvSchedina"), "printing", "schedina_distanza_marcatori.png");
}

TEST(CalibrationPageInProgram, SavedChangesComeBackAndUnsavedOnesDoNot) {
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  const IM01_IMP_STAMPANTE original = *userDB::GetClass_IM01();
  w->cmdTestStampa_Action();
  Field(page, "txtOffsetX")->setText("2,25");
  Field(page, "txtColDistY")->setText("24.6");
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa")->Push();
  EXPECT_TRUE(dialogs.shown.isEmpty());
  EXPECT_TRUE(guitest::Controllo<QLabel>(page, "lblLog")->isVisible());
  EXPECT_TRUE(guitest::Controllo<QLabel>(page, "lblLog")->text().endsWith("Impostazioni salvate correttamente."));

  w->cmdStorico_Action();
  guitest::Controllo<CustButton>(page, "cmdResetDefault")->Push();  // not saved: lost when the page shows again
  w->cmdTestStampa_Action();
  EXPECT_EQ(Field(page, "txtOffsetX")->text(), "2,25");
  EXPECT_EQ(Field(page, "txtColDistY")->text(), "24,6");

  // The test print from the page uses what was just saved.
  RecordingBackend backend(281, 624);
  guitest::Controllo<CustButton>(page, "cmdStampaDiProva")->Push();
  ASSERT_EQ(backend.recorders.size(), 1u);
  EXPECT_EQ(backend.recorders[0]->Of(DrawOp::Kind::Oval).size(), 450u);
  const auto rects = backend.recorders[0]->Of(DrawOp::Kind::Rect);
  ASSERT_EQ(rects.size(), 5u);
  const double sy = 624 / 220.0 * 1.0011;
  EXPECT_NEAR(rects[1].y - rects[0].y, sy * 24.6, 1e-9);

  bool ok = false;
  userDB::Update_IM01(original, &ok);
  EXPECT_TRUE(ok);
}
