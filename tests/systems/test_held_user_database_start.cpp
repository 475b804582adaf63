// The program started while another program holds the user database (a
// process of its own in an exclusive transaction: not even a reading gets
// through): the window comes at once and then, over it, says so once; the
// pages that read the file say nothing more (their lists say why they are
// empty) and read it once it is free; the download window's list of saved
// systems fills by itself once it is free. A process of its own: the program
// starts once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

#include "AltroProgramma.h"
#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "STARTUP.h"
#include "SingleWindow.h"
#include "SavedSystemSupport.h"
#include "TestSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/wSync.h"
#include "builder/contCreaSistema.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

TEST(HeldUserDatabaseStart, TheWindowComesAtOnceSaysItOnceAndReadsTheFileWhenItIsFree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  // The files of a first start, with a saved system and an algorithm.
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  {
    DbSQLite user(file);
    ASSERT_TRUE(user.Connect());
    SS01_SISTEMI s = testsupport::IntestazioneSistema("Alfa", {1, 2, 3, 4, 5, 6}, 1, QDate(2024, 5, 1));
    ASSERT_TRUE(userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}}, &user).ok);
    AL01_ALGORITMI a;
    a.AL01_NOME = "Ritardatari";
    a.AL01_DATA = QDate(2024, 3, 5);
    ASSERT_TRUE(userDB::Insert_AL01(a, nullptr, &user));
  }

  // Another program holds the file for the whole start.
  auto altro = std::make_unique<testsupport::AltroProgramma>(file, QStringLiteral("begin exclusive"));

  QElapsedTimer t;
  t.start();
  guitest::StartProgramIn(appData);
  const qint64 avvio = t.elapsed();
  std::printf("Start with the user database held: %lld ms\n", static_cast<long long>(avvio));
  wMain* w = wMain::Instance();
  // SQLite waits 10 s a statement on a held file; the start waits for none
  // of them (with room for a loaded machine).
  EXPECT_LT(avvio, 8000);
  EXPECT_EQ(guitest::StartDialogs(), QStringList{"Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un altro programma."});
  // Said over the window, not on an empty screen before it.
  for (const guitest::ShownDialog& d : guitest::StartDialogsShown()) EXPECT_TRUE(d.overTheWindow) << d.message.toStdString();
  EXPECT_TRUE(userDB::InAttesa());
  EXPECT_FALSE(userDB::Danneggiato());
  auto* sistemi = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
  auto* algoritmi = guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi");
  auto* menu = guitest::Controllo<QComboBox>(w->cntCreaSist(), "cboAlgoritmi");
  EXPECT_EQ(sistemi->ListCount(), 0);
  EXPECT_EQ(algoritmi->ListCount(), 0);
  EXPECT_EQ(menu->count(), 0);
  EXPECT_GT(guitest::Controllo<ListGrid>(w, "grdEstrazioni")->ListCount(), 0) << "the archive page is whole";

  // Still held: the pages that read it say nothing more (the start said it
  // for them all), and their lists say why they are empty, at once.
  const QString avviso = "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un "
                         "altro programma: i sistemi salvati e gli algoritmi compaiono appena lo lascia libero.";
  for (const char* tab : {"cmdSistemiSalvati", "cmdAlgoritmi"}) {
    SCOPED_TRACE(tab);
    guitest::DialogCapture dialoghi;
    t.restart();
    guitest::Controllo<CustTabButton>(w, tab)->Push();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  EXPECT_EQ(sistemi->Avviso(), avviso);
  EXPECT_EQ(algoritmi->Avviso(), avviso);
  guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
  guitest::SaveArtifact(w, "systems", "start_while_held.png");
  EXPECT_EQ(sistemi->ListCount(), 0);
  // The start's message on the hold is closed once the file is free: what
  // it says ends with the hold.
  guitest::DialogCapture chiusi;

  // The download window opened meanwhile: its list of saved systems says
  // why it is empty, and that it will be read once the file is free; it then
  // fills by itself, the window staying open (and the file is opened for the
  // pages too).
  {
    QPointer<wSync> scarica = SingleInstance<wSync>();
    scarica->ParentWindow = w;
    scarica->Prepara();
    scarica->show();
    EXPECT_EQ(scarica->cboSistemi->count(), 0);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !scarica->LogMessages().isEmpty(); }, 10000));
    EXPECT_EQ(scarica->LogMessages().first(),
              "Elenco dei sistemi salvati non letto: il file dei sistemi salvati, degli algoritmi e delle impostazioni "
              "di stampa è usato da un altro programma. "
              "L'elenco sarà letto appena il file è libero.");
    EXPECT_FALSE(scarica->cmdSimulaSistema->isEnabled());
    guitest::SaveArtifact(scarica, "archive", "download_window_list_held_at_start.png");
    altro.reset();
    ASSERT_TRUE(guitest::WaitUntil([&] { return scarica->cboSistemi->count() == 1; }, 30000));
    EXPECT_TRUE(scarica->cboSistemi->itemText(0).contains("Alfa")) << scarica->cboSistemi->itemText(0).toStdString();
    EXPECT_EQ(scarica->LogMessages().last(), "Elenco dei sistemi salvati letto.");
    EXPECT_TRUE(scarica->cmdSimulaSistema->isEnabled());
    EXPECT_FALSE(userDB::InAttesa());
    EXPECT_EQ(chiusi.closed, QStringList{"Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa "
                                         "è usato da un altro programma."});
    EXPECT_TRUE(chiusi.shown.isEmpty()) << chiusi.Messages().join(" | ").toStdString();
    guitest::SaveArtifact(scarica, "archive", "download_window_list_released.png");
    scarica->close();
    ASSERT_TRUE(guitest::WaitUntil([&] { return scarica.isNull(); }, 5000));
  }

  // The hold has ended: the next opening of a page reads the file, silently.
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  EXPECT_EQ(sistemi->Avviso(), QString());
  EXPECT_EQ(algoritmi->Avviso(), QString());
  EXPECT_FALSE(userDB::InAttesa());
  ASSERT_EQ(sistemi->ListCount(), 1);
  EXPECT_EQ(sistemi->Cell(0, 2), "Alfa");
  ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
  EXPECT_EQ(w->cntSistSalvati()->Stato().Ridotte.size(), 1u);
  EXPECT_EQ(algoritmi->ListCount(), 1);
  EXPECT_EQ(menu->count(), 1) << "the builder's menu of algorithms too";
  guitest::SaveArtifact(w, "systems", "start_while_held_then_free.png");
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
    EXPECT_TRUE(dialoghi.shown.isEmpty());
  }
  // And it is written again.
  EXPECT_TRUE(userDB::Update_SS01(sistemi->RowTag(0).Field("SS01_ID").IntegerValue(), "Alfa 2"));

  // Held again mid-session, by a writer this time: the lists cannot be read
  // again. The first page shown says so, once for the hold; the other says
  // nothing more; once the file is free, both lists are read by themselves
  // and that message is closed.
  auto scrittore = std::make_unique<testsupport::AltroProgramma>(file, QStringLiteral("begin exclusive"));
  {
    guitest::DialogCapture dialoghi;
    w->cntSistSalvati()->RefreshData(0);
    w->cntAlgoritmi()->RefreshData();
    guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
    guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
    // Said from the event loop, once for both pages.
    ASSERT_TRUE(guitest::WaitUntil([&dialoghi] { return !dialoghi.shown.isEmpty(); }, 10000));
    QApplication::processEvents();
    ASSERT_EQ(dialoghi.Messages(), QStringList{"Sistemi salvati non letti"});
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains(userDB::MotivoOccupato()));
    EXPECT_EQ(sistemi->Cell(0, 2), "Alfa") << "what the list showed stays";
    scrittore.reset();
    ASSERT_TRUE(guitest::WaitUntil([&dialoghi] { return !dialoghi.closed.isEmpty(); }, 30000));
    EXPECT_EQ(dialoghi.closed, QStringList{"Sistemi salvati non letti"});
    ASSERT_TRUE(guitest::WaitUntil([&] { return algoritmi->ListCount() == 1; }, 10000));
    EXPECT_EQ(dialoghi.shown.size(), 1);
  }
  w->cmdStorico_Action();
}

}  // namespace
