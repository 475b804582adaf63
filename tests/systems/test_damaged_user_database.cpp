// A user database that SQLite finds damaged, as the start finds it: it is
// only read. Every command that would write it, given through the real pages
// (delete and rename of a saved system, the builder's save, the algorithms'
// and the rules' writes, the print settings), is refused with the reason the
// start promised, and the file keeps every byte. A process of its own: the
// damage stays to the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>

#include <functional>
#include <memory>

#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "SavedSystemSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

QByteArray Impronta(const QString& path) {
  return QCryptographicHash::hash(damagedfolders::Bytes(path), QCryptographicHash::Sha256);
}

TEST(DamagedUserDatabase, EveryWriteOfThePagesIsRefusedWithTheReasonAndTheFileKeepsItsBytes) {
  const QString folder = guitest::StartProgram();
  wMain* w = wMain::Instance();
  const QString file = folder + "UserData.s3db";
  // What the player had stored: a system of seven columns, an algorithm with
  // a rule.
  ASSERT_TRUE(damagedfolders::SaveSystem("Mio"));
  ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Ritardatari", QDate(2024, 3, 5), {{1, 10}}), 0);

  // The page of its columns spoilt, and the file opened again as the start
  // opens it.
  qint64 root = 0;
  {
    auto rs = userDB::uDB()->SQLSelect("select rootpage from sqlite_master where name = 'SS02_COLONNE'");
    ASSERT_TRUE(rs.has_value());
    root = rs->Field(0, 0).IntegerValue();
  }
  userDB::uDB()->Close();
  damagedfolders::OverwritePage(file, root, '\x5a');
  {
    guitest::DialogCapture detto;
    w->OpenUserDatabase(folder);
    EXPECT_EQ(detto.Messages(), QStringList{damagedfolders::kUserDamaged});
  }
  ASSERT_TRUE(userDB::Danneggiato());
  w->cntSistSalvati()->RefreshData(0);
  ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
  w->cntAlgoritmi()->RefreshData();
  auto* sistemi = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
  ASSERT_EQ(sistemi->ListCount(), 1) << "the saved systems are still listed";
  ASSERT_EQ(guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi")->ListCount(), 1);
  const QByteArray prima = Impronta(file);

  // The builder holds a system of its own run, to be saved.
  contCreaSistema* b = w->cntCreaSist();
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  b->ImportaNumeri({1, 2, 3, 4, 5, 6, 7});
  guitest::Controllo<CustButton>(b, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([b] { return !b->ElaborazioneInCorso(); }, 60000));
  ASSERT_TRUE(b->SistemaDisponibile());

  auto algoritmi = [w] { return w->cntAlgoritmi(); };
  std::unique_ptr<guitest::NamingAnswer<wNomeSistema>> nomeSistema;
  std::unique_ptr<guitest::NamingAnswer<wNomeAlgoritmo>> nomeAlgoritmo;
  struct Caso {
    const char* cosa;
    std::function<void()> premi;  // the command, as the player gives it
    QString messaggio;            // the last thing the player is told
    bool domanda;                 // a question comes first
  };
  const Caso casi[] = {
      {"Elimina sistema",
       [w] {
         w->cmdSistemiSalvati_Action();
         guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdEliminaSistema")->Push();
       },
       "Eliminazione non riuscita", false},
      {"Rinomina sistema",
       [w, &nomeSistema] {
         nomeSistema = std::make_unique<guitest::NamingAnswer<wNomeSistema>>([](wNomeSistema& d) {
           d.txtNome->setText("Nuovo nome");
           d.cmdSalva->Push();
         });
         guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdRinominaSistema")->Push();
         EXPECT_FALSE(nomeSistema->opened) << "refused before a name is asked";
       },
       "Nome non salvato", false},
      {"Salva sistema",
       [w, b, &nomeSistema] {
         w->cmdCreaSistema_Action();
         nomeSistema = std::make_unique<guitest::NamingAnswer<wNomeSistema>>([](wNomeSistema& d) { d.cmdSalva->Push(); });
         guitest::Controllo<CustButton>(b, "cmdSalvaSistema")->Push();
         EXPECT_TRUE(guitest::WaitUntil([b] { return !b->SalvataggioInCorso(); }, 60000));
         EXPECT_FALSE(nomeSistema->opened) << "refused before a name is asked";
       },
       "Sistema non salvato", false},
      {"Nuovo algoritmo",
       [w, algoritmi, &nomeAlgoritmo] {
         w->cmdAlgoritmi_Action();
         nomeAlgoritmo =
             std::make_unique<guitest::NamingAnswer<wNomeAlgoritmo>>([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
         guitest::Controllo<CustButton>(algoritmi(), "cmdNuovoAlgoritmo")->Push();
         QApplication::processEvents();
         EXPECT_FALSE(nomeAlgoritmo->opened) << "refused before a name is asked";
       },
       "Algoritmo non salvato", false},
      {"Salva algoritmo",
       [algoritmi] {
         guitest::Controllo<QLineEdit>(algoritmi(), "txtNome")->setText("Frequenti");
         guitest::Controllo<CustButton>(algoritmi(), "cmdSalvaAgoritmo")->Push();
       },
       "Algoritmo non salvato", false},
      {"Elimina algoritmo",
       [algoritmi] { guitest::Controllo<CustButton>(algoritmi(), "cmdEliminaAlgoritmo")->Push(); },
       "Eliminazione non riuscita", false},
      {"Nuova regola", [algoritmi] { guitest::Controllo<CustButton>(algoritmi(), "cmdNuovaRegola")->Push(); },
       "Regola non aggiunta", false},
      {"Salva regola",
       [algoritmi] {
         guitest::Controllo<QLineEdit>(algoritmi(), "txtAl")->setText("25");
         guitest::Controllo<CustButton>(algoritmi(), "cmdSalvaRegola")->Push();
       },
       "Regola non salvata", false},
      {"Elimina regola", [algoritmi] { guitest::Controllo<CustButton>(algoritmi(), "cmdEliminaRegola")->Push(); },
       "Regola non eliminata", false},
      {"Salva impostazioni di stampa",
       [w] {
         w->cmdTestStampa_Action();
         guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText("1,2");
         guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push();
       },
       "Impostazioni non salvate.", false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    guitest::DialogCapture dialoghi(true);
    c.premi();
    QApplication::processEvents();
    ASSERT_FALSE(dialoghi.shown.isEmpty());
    EXPECT_EQ(dialoghi.shown.size(), c.domanda ? 2 : 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown.back().message, c.messaggio);
    // The reason the start promised: the file is damaged and only read.
    const QString& perche = dialoghi.shown.back().explanation;
    EXPECT_TRUE(perche.contains(userDB::MotivoDanneggiato())) << perche.toStdString();
    // Every sentence ends with its full stop, and none promises that saving
    // again would help.
    EXPECT_FALSE(perche.contains("del file)\n") || perche.endsWith("del file)")) << perche.toStdString();
    EXPECT_FALSE(perche.contains("di nuovo")) << perche.toStdString();
    EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
    EXPECT_FALSE(QFile::exists(file + "-journal"));
    if (QString::fromLatin1(c.cosa) == "Elimina sistema")
      guitest::SaveArtifact(w, "systems", "delete_refused_damaged.png");
  }
  // The pages still show what the file holds.
  EXPECT_EQ(sistemi->ListCount(), 1);
  EXPECT_EQ(sistemi->Cell(0, 2), "Mio");
  EXPECT_EQ(guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi")->Cell(0, 2), "Ritardatari");
  w->cmdStorico_Action();
}

// A user database SQLite cannot open at all for damage (its header gone): the
// start says so and that a copy is to be put back; the user database's
// refusals give the same reason, never "not open", and "Nuovo algoritmo"
// refuses before it asks for a name; the file keeps every byte.
TEST(DamagedUserDatabase, AFileThatCannotBeOpenedIsSaidDamagedByEveryCommand) {
  const QString folder = guitest::StartProgram();
  wMain* w = wMain::Instance();
  const QString file = folder + "UserData.s3db";
  userDB::uDB()->Close();
  damagedfolders::OverwritePage(file, 1, '\0', 100);
  {
    guitest::DialogCapture detto;
    w->OpenUserDatabase(folder);
    ASSERT_EQ(detto.Messages(), QStringList{damagedfolders::kUserNotOpen});
    EXPECT_TRUE(detto.shown[0].explanation.contains("copia di sicurezza")) << detto.shown[0].explanation.toStdString();
  }
  ASSERT_TRUE(userDB::Danneggiato());
  ASSERT_FALSE(userDB::uDB()->IsConnected());
  const QByteArray prima = Impronta(file);
  w->cntSistSalvati()->RefreshData(0);
  ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
  w->cntAlgoritmi()->RefreshData();

  // What the user database's own writes and reads say of it, whatever page
  // gives them.
  {
    AL01_ALGORITMI a;
    a.AL01_NOME = "Nuovo";
    EXPECT_FALSE(userDB::Insert_AL01(a));
    const QString perche = userDB::MotivoConDettaglio();
    EXPECT_EQ(perche, userDB::MotivoDanneggiato() + ".");
    EXPECT_FALSE(userDB::GetRs_SS01(0).has_value());
    EXPECT_EQ(userDB::Motivo(), userDB::MotivoDanneggiato());
    EXPECT_EQ(userDB::MotivoNonAperto(), userDB::MotivoDanneggiato());
  }
  std::unique_ptr<guitest::NamingAnswer<wNomeAlgoritmo>> nomeAlgoritmo;
  const struct {
    const char* cosa;
    std::function<void()> premi;
    QString messaggio;
  } casi[] = {
      {"Nuovo algoritmo",
       [w, &nomeAlgoritmo] {
         w->cmdAlgoritmi_Action();
         nomeAlgoritmo =
             std::make_unique<guitest::NamingAnswer<wNomeAlgoritmo>>([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
         guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
         QApplication::processEvents();
         EXPECT_FALSE(nomeAlgoritmo->opened) << "refused before a name is asked";
       },
       "Algoritmo non salvato"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.cosa);
    guitest::DialogCapture dialoghi(true);
    c.premi();
    QApplication::processEvents();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_EQ(dialoghi.shown[0].message, c.messaggio);
    const QString& perche = dialoghi.shown[0].explanation;
    EXPECT_TRUE(perche.contains(userDB::MotivoDanneggiato())) << perche.toStdString();
    EXPECT_TRUE(perche.contains("non si può aprire")) << perche.toStdString();
    EXPECT_FALSE(perche.contains("non è aperto")) << perche.toStdString();
    EXPECT_TRUE(perche.endsWith(".")) << perche.toStdString();
    EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
  }
  guitest::SaveArtifact(w, "systems", "unopenable_user_database.png");
  w->cmdStorico_Action();
}

}  // namespace
