// The print-settings page in the running program: the tab colours it, loads
// the shipped calibration and focuses the first field; a change saved there
// comes back on the next visit, an unsaved one does not; the test print runs
// from the page; the page first opened while another program holds the user
// database; pictures of the page for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>

#include "AltroProgramma.h"
#include "AppMain.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "CustTabButton.h"
#include "GuiTestSupport.h"
#include "DiscoPiccolo.h"
#include "PrintPath.h"
#include "PrintRecorder.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "ui/main/wMain.h"
#include "Controlli.h"
#include "LayoutCheck.h"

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
  EXPECT_EQ(Field(page, "txtZoomX")->text(), "1.0111");
  EXPECT_EQ(Field(page, "txtSchedAlt")->text(), "220.0");
  EXPECT_EQ(Field(page, "txtMarcDistX")->text(), "4.95");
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
  EXPECT_EQ(Field(page, "txtOffsetX")->text(), "2.25");
  EXPECT_EQ(Field(page, "txtColDistY")->text(), "24.6");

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

namespace {

QStringList Testi(contImpStampante* page) {
  QStringList out;
  for (QLineEdit* f : page->findChildren<QLineEdit*>()) out << f->text();
  return out;
}

// The log line shows its whole text inside the page: wrapped, never cut.
void ExpectLogIntero(contImpStampante* page) {
  auto* log = guitest::Controllo<QLabel>(page, "lblLog");
  EXPECT_TRUE(log->isVisible());
  EXPECT_LE(log->geometry().bottom(), page->height() - 1);
  guitest::LayoutRules rules;
  rules.containers = QStringList{"rct0", "rct1", "rct2", "rct3"};
  const QStringList problems = guitest::LayoutProblems(page, rules);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

// The print-settings tab first clicked while another program holds the user
// database: the fields stay empty (no value a 0 would pretend), the message
// and the log line say why, whole; "Salva impostazioni di stampa" writes
// nothing while the hold lasts and says on its line that it waits. Once the
// file is free, the save reads the stored calibration into the empty fields
// and saves it as it was, and the tab reads the calibration.
TEST(CalibrationPageInProgram, OpenedWhileTheFileIsHeldStaysEmptyAndSaysWhy) {
  if (guitest::RanInAFreshProgram()) return;  // the page must not have been opened yet
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  auto* log = guitest::Controllo<QLabel>(page, "lblLog");
  const IM01_IMP_STAMPANTE salvate = *userDB::GetClass_IM01();
  const QString letto = QStringLiteral("Le impostazioni di stampa non sono state lette perché ") +
                        userDB::MotivoOccupato() + QStringLiteral(".");
  {
    printpath::AltroProgramma altro;
    guitest::DialogCapture dialogs;
    guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
    // Said from the event loop, once.
    ASSERT_TRUE(guitest::WaitUntil([&dialogs] { return !dialogs.shown.isEmpty(); }, 10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Impostazioni di stampa");
    EXPECT_EQ(dialogs.shown[0].message, "Impostazioni non lette.");
    EXPECT_EQ(dialogs.shown[0].explanation,
              letto.chopped(1) + ". I campi restano vuoti finché non si possono leggere.");
    EXPECT_EQ(Testi(page), QStringList(17, QString()));
    EXPECT_EQ(log->text(), "Impossibile leggere le impostazioni di stampa: " + userDB::MotivoOccupato() + ".");
    ExpectLogIntero(page);
    guitest::SaveArtifact(w, "printing", "impostazioni_stampa_file_occupato.png");

    dialogs.shown.clear();
    const testsupport::FileSulDisco prima = testsupport::Fotografa(userDB::uDB()->DatabaseFile);
    guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa")->Push();
    guitest::WaitUntil([] { return false; }, 1200);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join("; ").toStdString();
    EXPECT_EQ(log->text(), "Le impostazioni di stampa saranno salvate appena il " + userDB::NomeFile() +
                               " è disponibile.");
    ExpectLogIntero(page);
    EXPECT_EQ(Testi(page), QStringList(17, QString()));
    EXPECT_EQ(testsupport::Fotografa(userDB::uDB()->DatabaseFile), prima) << "nothing written while held";
  }
  ASSERT_TRUE(guitest::WaitUntil([log] { return log->text().endsWith(" - Impostazioni salvate correttamente."); },
                                 30000))
      << log->text().toStdString();
  EXPECT_EQ(Field(page, "txtZoomX")->text(), "1.0111") << "the stored calibration, read into the empty fields";
  const IM01_IMP_STAMPANTE dopo = *userDB::GetClass_IM01();
  EXPECT_DOUBLE_EQ(dopo.IM01_ZOOMX, salvate.IM01_ZOOMX);
  EXPECT_DOUBLE_EQ(dopo.IM01_OFFSET_LEFT, salvate.IM01_OFFSET_LEFT);

  guitest::DialogCapture dialogs;
  guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join("; ").toStdString();
  EXPECT_EQ(Field(page, "txtZoomX")->text(), "1.0111");
  EXPECT_EQ(Field(page, "txtMarcDistY")->text(), "3.50");
  EXPECT_FALSE(log->text().startsWith("Impossibile leggere")) << log->text().toStdString();
  guitest::SaveArtifact(w, "printing", "impostazioni_stampa_file_libero.png");
}

// Held at the first opening; the player types into one field meanwhile.
// Once the other program lets go, the page reads by itself: the field typed
// into keeps what was typed, the sixteen others show the stored calibration,
// the hold's message is closed, and the log line says what the fields show
// (nothing of the hold any more). Nothing is saved.
TEST(CalibrationPageInProgram, WhatWasTypedWhileHeldStaysAndTheOthersAreReadOnceFree) {
  if (guitest::RanInAFreshProgram()) return;  // the page must not have been opened yet
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  auto* log = guitest::Controllo<QLabel>(page, "lblLog");
  const IM01_IMP_STAMPANTE salvate = *userDB::GetClass_IM01();
  guitest::DialogCapture dialogs;
  {
    printpath::AltroProgramma altro;
    guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
    ASSERT_TRUE(guitest::WaitUntil([&dialogs] { return !dialogs.shown.isEmpty(); }, 10000));
    EXPECT_EQ(Testi(page), QStringList(17, QString()));
    Field(page, "txtOffsetX")->setText("2,25");
  }
  ASSERT_TRUE(guitest::WaitUntil([&] { return !Field(page, "txtZoomX")->text().isEmpty(); }, 30000))
      << log->text().toStdString();
  EXPECT_EQ(Field(page, "txtOffsetX")->text(), "2,25");
  EXPECT_EQ(Field(page, "txtZoomX")->text(), "1.0111");
  EXPECT_EQ(Field(page, "txtMarcDistY")->text(), "3.50");
  EXPECT_FALSE(Testi(page).contains(QString())) << Testi(page).join(" | ").toStdString();
  EXPECT_EQ(log->text(), "Impostazioni di stampa lette: il campo scritto nel frattempo mostra ciò che è stato "
                         "scritto, non ancora salvato.");
  ExpectLogIntero(page);
  EXPECT_EQ(dialogs.closed, QStringList{"Impostazioni non lette."});
  EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.Messages().join("; ").toStdString();
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, salvate.IM01_OFFSET_LEFT);
  guitest::SaveArtifact(w, "printing", "impostazioni_stampa_scritto_durante_la_presa.png");
}

// Held at the first opening, then let go: "Salva" reads the calibration
// into the fields left empty, keeps what was typed into the others, and
// saves; a save given while the file is held again waits for it, saying so on
// a line that is not cut, and saves what was typed once it is free.
TEST(CalibrationPageInProgram, ASaveOnceTheFileIsFreeFillsTheEmptyFieldsFirst) {
  if (guitest::RanInAFreshProgram()) return;  // the page must not have been opened yet
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  auto* log = guitest::Controllo<QLabel>(page, "lblLog");
  const IM01_IMP_STAMPANTE salvate = *userDB::GetClass_IM01();
  {
    printpath::AltroProgramma altro;
    guitest::DialogCapture dialogs;
    guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  }
  Field(page, "txtOffsetX")->setText("2,25");
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa")->Push();
  EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join("; ").toStdString();
  EXPECT_EQ(Field(page, "txtOffsetX")->text(), "2,25");
  EXPECT_EQ(Field(page, "txtZoomX")->text(), "1.0111");
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, 2.25);
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_ZOOMX, salvate.IM01_ZOOMX);
  EXPECT_TRUE(log->text().endsWith(" - Impostazioni salvate correttamente.")) << log->text().toStdString();

  // A save while the file is held waits: said whole on the line, with its
  // full stop; nothing more is said, and it is saved once the file is free.
  {
    printpath::AltroProgramma altro;
    Field(page, "txtOffsetX")->setText("3");
    guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa")->Push();
    EXPECT_EQ(log->text(), "Le impostazioni di stampa saranno salvate appena il " + userDB::NomeFile() +
                               " è disponibile.");
    ExpectLogIntero(page);
    guitest::SaveArtifact(w, "printing", "impostazioni_stampa_salvataggio_in_attesa.png");
  }
  ASSERT_TRUE(guitest::WaitUntil([log] { return log->text().endsWith(" - Impostazioni salvate correttamente."); },
                                 30000))
      << log->text().toStdString();
  // (The first hold's own message may come now: no refusal of the save.)
  EXPECT_FALSE(dialogs.Messages().contains("Impostazioni non salvate.")) << dialogs.Messages().join("; ").toStdString();
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, 3.0);
  bool ok = false;
  userDB::Update_IM01(salvate, &ok);
  EXPECT_TRUE(ok);
}

// "Salva" given while another program, begun while the program runs, holds
// the user database, for the whole file or for a reading of its own (which
// keeps a write from ending, not a reading): the log line says that the save
// waits for the file while the hold lasts, and no refusal is said. Once the
// file is free the line no longer speaks of the hold: the save is made, with
// what the field holds then, and said. The same page is grabbed while held
// and again after.
TEST(CalibrationPageInProgram, TheHoldLineGoesWithTheHold) {
  if (guitest::RanInAFreshProgram()) return;
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  auto* log = guitest::Controllo<QLabel>(page, "lblLog");
  guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  const IM01_IMP_STAMPANTE salvate = *userDB::GetClass_IM01();
  const QString attesa =
      "Le impostazioni di stampa saranno salvate appena il " + userDB::NomeFile() + " è disponibile.";
  const struct {
    const char* nome;
    const char* begin;
    const char* scritto;
    double salvato;
    bool leggibile;  // the file can be read while held
  } casi[] = {
      {"esclusiva", "begin exclusive", "3", 3.0, false},
      {"lettura", "begin", "4", 4.0, true},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    guitest::DialogCapture dialogs;
    const double prima = userDB::GetClass_IM01()->IM01_OFFSET_LEFT;
    {
      testsupport::AltroProgramma altro(userDB::Resolve().DatabaseFile, QString::fromLatin1(c.begin));
      Field(page, "txtOffsetX")->setText(QString::fromLatin1(c.scritto));
      guitest::Controllo<CustButton>(page, "cmdSalvaImpStampa")->Push();
      EXPECT_EQ(log->text(), attesa);
      // Still so a few looks at the file later, while the hold lasts.
      QElapsedTimer attesaHold;
      attesaHold.start();
      guitest::WaitUntil([&attesaHold] { return attesaHold.elapsed() > 2500; }, 5000);
      EXPECT_EQ(log->text(), attesa);
      if (c.leggibile) EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, prima);
      guitest::SaveArtifact(w, "printing", QStringLiteral("impostazioni_stampa_salvataggio_tenuto_%1.png").arg(c.nome));
    }
    ASSERT_TRUE(guitest::WaitUntil([log, &attesa] { return log->text() != attesa; }, 10000)) << "the hold's line stayed";
    EXPECT_TRUE(log->text().endsWith(" - Impostazioni salvate correttamente.")) << log->text().toStdString();
    ExpectLogIntero(page);
    EXPECT_FALSE(dialogs.Messages().contains("Impostazioni non salvate.")) << dialogs.Messages().join("; ").toStdString();
    EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, c.salvato);
    guitest::SaveArtifact(w, "printing", QStringLiteral("impostazioni_stampa_presa_finita_%1.png").arg(c.nome));
  }
  bool ok = false;
  userDB::Update_IM01(salvate, &ok);
  EXPECT_TRUE(ok);
}

// The print-settings tab first clicked while another program holds the user
// database, its message in the program's own box answered as a player
// answers it: once the box is closed, the page has the zoom field focused and
// its mark on the slip picture, as when the file is free.
TEST(CalibrationPageInProgram, FirstOpenedWhileTheFileIsHeldFocusesTheZoomAndShowsItsMark) {
  if (guitest::RanInAFreshProgram()) return;  // the page must not have been opened yet
  wMain* w = guitest::StartProgramActive();
  contImpStampante* page = w->cntImpStampa();
  App::InstallGuiDialogs();
  QStringList boxes;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&boxes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    guitest::SaveArtifact(box, "printing", "impostazioni_stampa_file_occupato_messaggio.png");
    boxes << box->text();
    box->accept();
  });
  answer.start();
  {
    printpath::AltroProgramma altro;
    guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
    // Said from the event loop, while the file is held.
    ASSERT_TRUE(guitest::WaitUntil([&boxes] { return !boxes.isEmpty(); }, 10000));
  }
  answer.stop();
  ASSERT_EQ(boxes, QStringList{"Impostazioni non lette."});
  auto* zoom = Field(page, "txtZoomX");
  ASSERT_TRUE(guitest::WaitUntil([w] { return w->isActiveWindow(); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), zoom);
  EXPECT_EQ(page->Stato().iCurrfocus, 0);
  const QImage slip = guitest::SaveArtifact(guitest::Controllo<QWidget>(page, "cnvSchedina"), "printing",
                                            "schedina_file_occupato.png");
  // The two diagonals of the zoom mark cross at the middle of the slip.
  EXPECT_EQ(slip.pixelColor(slip.width() / 2, slip.height() / 2), QColor(Qt::black));
  guitest::SaveArtifact(w, "printing", "impostazioni_stampa_file_occupato_dopo.png");
  // The other program has let go: the page fills by itself at its next look.
  ASSERT_TRUE(guitest::WaitUntil([zoom] { return !zoom->text().isEmpty(); }, 10000));
  auto* log = guitest::Controllo<QLabel>(page, "lblLog");
  EXPECT_FALSE(log->isVisible()) << log->text().toStdString();
  guitest::SaveArtifact(w, "printing", "impostazioni_stampa_file_liberato.png");
}
