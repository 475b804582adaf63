// "Salva sistema" on a disk that fills up under the save: the program on a
// data folder of a small disk of its own, a system too large for the room
// left. When the player is told, the user database is already as it was:
// its bytes, its size and the free space of before, no journal beside it.
// Once there is room again, the next save works. A process of its own: the
// program starts once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <optional>

#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "DiscoPiccolo.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

// The disk and the user database at the moment the player is told.
struct AlMessaggio {
  QString titolo, messaggio, spiegazione;
  testsupport::FileSulDisco file;
  bool giornale = true;
  qint64 libero = -1;
};

TEST(SaveSystemFullDisk, TheUserDatabaseIsAsItWasWhenThePlayerIsTold) {
  testsupport::DiscoPiccolo disco(16);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString appData = disco.Cartella() + "data/";
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  guitest::StartProgramIn(appData);
  wMain* w = wMain::Instance();
  ASSERT_TRUE(userDB::uDB() && userDB::uDB()->IsConnected());

  // An integral system of 22 numbers: 74,613 columns, some megabytes.
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  std::vector<qint64> numeri;
  for (qint64 n = 1; n <= 22; ++n) numeri.push_back(n * 4);
  p->ImportaNumeri(numeri);
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 120000));
  ASSERT_TRUE(p->SistemaDisponibile());

  ASSERT_TRUE(disco.LasciaLiberi(1024 * 1024));
  const testsupport::FileSulDisco prima = testsupport::Fotografa(file);
  ASSERT_TRUE(prima.esiste);
  const qint64 liberoPrima = disco.Libero();

  std::optional<AlMessaggio> detto;
  mFunz::DialogHandler h;
  h.showDialog = [&](const QString& t, const QString& m, const QString& e, bool) {
    AlMessaggio a{t, m, e, testsupport::Fotografa(file), QFile::exists(file + "-journal"), disco.Libero()};
    if (!detto) detto = a;
  };
  h.askYesNo = [](const QString&, const QString&, const QString&) { return true; };
  const mFunz::DialogHandler primaHandler = mFunz::SetDialogHandler(h);
  auto salva = [p] {
    guitest::NamingAnswer<wNomeSistema> nome([](wNomeSistema& d) { d.cmdSalva->Push(); });
    guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
    ASSERT_TRUE(nome.opened);
    ASSERT_TRUE(guitest::WaitUntil([p] { return !p->SalvataggioInCorso(); }, 120000));
  };
  salva();
  ASSERT_TRUE(detto.has_value()) << "the player is told";
  EXPECT_EQ(detto->titolo, "Salva sistema");
  EXPECT_EQ(detto->messaggio, "Sistema non salvato");
  EXPECT_TRUE(detto->spiegazione.startsWith(
      "Il sistema non è stato scritto nel file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa, "
      "che è rimasto com'era. Causa: il disco è pieno. Libera spazio sul disco e riprova."))
      << detto->spiegazione.toStdString();
  EXPECT_FALSE(detto->giornale) << "no journal beside the file when the player is told";
  EXPECT_EQ(detto->file, prima) << "the file's bytes and size when the player is told";
  EXPECT_EQ(detto->libero, liberoPrima) << "the free space of before";
  guitest::SaveArtifact(w, "builder", "save_full_disk.png");
  EXPECT_EQ(testsupport::Fotografa(file), prima);
  EXPECT_EQ(w->cntSistSalvati()->findChild<ListGrid*>("grdSistemi")->ListCount(), 0);

  // Room again: the same save works at once.
  ASSERT_TRUE(QFile::remove(disco.Cartella() + "riempimento.bin"));
  detto.reset();
  salva();
  EXPECT_FALSE(detto.has_value()) << detto.value_or(AlMessaggio{}).spiegazione.toStdString();
  DbSQLite letto(file);
  ASSERT_TRUE(letto.Connect());
  auto rs = letto.SQLSelect("select count(*) from SS02_COLONNE");
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->Field(0, 0).IntegerValue(), 74613);
  mFunz::SetDialogHandler(primaHandler);
  w->cmdStorico_Action();
}

}  // namespace
