// The program started on a user database whose table of saved columns lost
// the column of their sixth number: no 0 takes its place. The start says so,
// over the window; the saved system is listed, its columns are said
// unreadable and nothing is verified against any draw; every command that
// needs them says why it cannot run, a save is refused before a name is
// asked; and the file keeps every byte. A process of its own: the program
// starts once.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "VirtualGrid.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

QByteArray Impronta(const QString& path) {
  return QCryptographicHash::hash(damagedfolders::Bytes(path), QCryptographicHash::Sha256);
}

TEST(ColumnsWithoutNumbers, AreSaidUnreadableNeverVerifiedAndTheFileKeepsItsBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  // The files of a first start, with a saved system of seven columns.
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  {
    DbSQLite user(file);
    ASSERT_TRUE(user.Connect());
    ASSERT_TRUE(damagedfolders::SaveSystem("Mio", &user));
    damagedfolders::Exec(user, "alter table SS02_COLONNE drop column SS02_NUM6;");
  }
  const QByteArray prima = Impronta(file);

  guitest::StartProgramIn(appData);
  wMain* w = wMain::Instance();
  const QList<guitest::ShownDialog> detti = guitest::StartDialogsShown();
  ASSERT_EQ(detti.size(), 1);
  EXPECT_EQ(detti[0].message, damagedfolders::kUserNumbersMissing);
  EXPECT_TRUE(detti[0].explanation.contains("SS02_NUM6")) << detti[0].explanation.toStdString();
  EXPECT_TRUE(detti[0].explanation.contains(QDir::toNativeSeparators(file))) << detti[0].explanation.toStdString();
  EXPECT_TRUE(detti[0].overTheWindow);
  EXPECT_FALSE(userDB::Danneggiato()) << "a file whole but for a column";
  EXPECT_EQ(Impronta(file), prima) << "the start wrote nothing";

  // The system is listed, its columns are not; the draw in the fields is
  // never scored against columns of zeros.
  contSistemiSalvati* page = w->cntSistSalvati();
  guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
  auto* sistemi = guitest::Controllo<ListGrid>(page, "grdSistemi");
  ASSERT_EQ(sistemi->ListCount(), 1);
  EXPECT_EQ(sistemi->Cell(0, 2), "Mio");
  ASSERT_TRUE(guitest::WaitUntil(
      [page] { return page->Stato().colonne != contSistemiSalvati::Colonne::InLettura; }, 30000));
  EXPECT_EQ(page->Stato().colonne, contSistemiSalvati::Colonne::Illeggibili);
  auto* avviso = guitest::Controllo<QLabel>(page, "lblColonne");
  EXPECT_TRUE(avviso->isVisibleTo(page));
  EXPECT_TRUE(avviso->text().contains("SS02_NUM6")) << avviso->text().toStdString();
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 0);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 0) << "no totals";
  EXPECT_TRUE(page->Stato().Ridotte.empty());
  guitest::SaveArtifact(w, "systems", "columns_without_numbers.png");

  // The commands that need the columns say why, and do nothing.
  for (const char* comando : {"cmdVerificaSistema", "cmdEsportaCSV", "cmdStampaSistema"}) {
    SCOPED_TRACE(comando);
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, comando)->Push();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, "Colonne non leggibili");
    EXPECT_EQ(dialoghi.shown[0].explanation, avviso->text());
  }
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdRis")->ListCount(), 0);

  // A system of the builder's is not saved beside them, nor half of it.
  contCreaSistema* b = w->cntCreaSist();
  w->cmdCreaSistema_Action();
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  b->ImportaNumeri({1, 2, 3, 4, 5, 6, 7});
  guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([b] { return !b->ElaborazioneInCorso(); }, 60000));
  ASSERT_TRUE(b->SistemaDisponibile());
  {
    guitest::NamingAnswer<wNomeSistema> nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(guitest::WaitUntil([b] { return !b->SalvataggioInCorso(); }, 60000));
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown.back().message, "Sistema non salvato") << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_TRUE(dialoghi.shown.back().explanation.contains("manca la colonna SS02_NUM6 della tabella SS02_COLONNE"))
        << dialoghi.shown.back().explanation.toStdString();
    EXPECT_FALSE(nome.opened) << "refused before a name is asked";
  }
  w->cmdSistemiSalvati_Action();
  EXPECT_EQ(sistemi->ListCount(), 1);
  EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
  w->cmdStorico_Action();
}

}  // namespace
