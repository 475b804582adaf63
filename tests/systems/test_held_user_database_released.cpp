// The program started while another program holds the user database, which
// lets it go while the player stays on a page: the first command that writes
// the file works at once, without leaving the page, and a page left alone
// fills by itself a moment later, whatever the other program's hold: an
// exclusive one, or a write of its own under way on a file of an older
// version (it can be read, not given the columns it lacks). Each case starts
// the program with the file held, in a process of its own, so that the
// program passes run whole as well as case by case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <memory>

#include "AltroProgramma.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Log.h"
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

// Rows of a table of the file, read on a connection of the test's own.
qint64 Righe(const QString& file, const QString& tabella) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect("select count(*) from " + tabella);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

struct Comando {
  const char* nome;
  const char* tab;  // the page the player stays on
  // On the page while the file is held (the player gets ready).
  std::function<void(wMain*)> prepara;
  // The command, pushed once the file is free; returns when it has ended.
  std::function<void(wMain*)> premi;
  // What it wrote, read back from the file.
  std::function<void(wMain*, const QString& file)> scritto;
};

const Comando kComandi[] = {
    {"SalvaSistema", "cmdCreaSistema",
     [](wMain* w) {
       contCreaSistema* p = w->cntCreaSist();
       guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
       p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
       guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
       ASSERT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 60000));
       ASSERT_TRUE(p->SistemaDisponibile());
     },
     [](wMain* w) {
       contCreaSistema* p = w->cntCreaSist();
       guitest::NamingAnswer<wNomeSistema> nome([](wNomeSistema& d) {
         d.txtNome->setText(QStringLiteral("Dopo la presa"));
         d.cmdSalva->Push();
       });
       guitest::Controllo<CustButton>(p, "cmdSalvaSistema")->Push();
       ASSERT_TRUE(nome.opened);
       // The save runs once the file is opened again, after SQLite's check of
       // it, which takes the time the machine gives it.
       auto* lista = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
       ASSERT_TRUE(guitest::WaitUntil([p, lista] { return !p->SalvataggioInCorso() && lista->ListCount() == 2; }, 60000));
     },
     [](wMain* w, const QString& file) {
       EXPECT_EQ(Righe(file, "SS01_SISTEMI"), 2);
       EXPECT_EQ(Righe(file, "SS02_COLONNE"), 1 + 7);
       auto* lista = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
       ASSERT_EQ(lista->ListCount(), 2) << "the saved-systems page lists it";
     }},
    {"NuovoAlgoritmo", "cmdAlgoritmi", [](wMain*) {},
     [](wMain* w) {
       guitest::NamingAnswer<wNomeAlgoritmo> nome([](wNomeAlgoritmo& d) {
         d.txtNome->setText(QStringLiteral("Dopo la presa"));
         d.cmdSalva->Push();
       });
       guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
       // The name is asked once the file is opened again.
       ASSERT_TRUE(guitest::WaitUntil([&nome] { return nome.opened; }, 60000));
       auto* lista = guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi");
       ASSERT_TRUE(guitest::WaitUntil([lista] { return lista->ListCount() == 2; }, 60000));
     },
     [](wMain* w, const QString& file) {
       EXPECT_EQ(Righe(file, "AL01_ALGORITMI"), 2);
       EXPECT_EQ(guitest::Controllo<ListGrid>(w->cntAlgoritmi(), "grdAlgoritmi")->ListCount(), 2);
     }},
    {"SalvaImpostazioniDiStampa", "cmdTestStampa",
     [](wMain* w) {
       // Typed while the stored calibration could not be read.
       guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText(QStringLiteral("1,25"));
     },
     [](wMain* w) {
       guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push();
       // Saved once the file is opened again.
       auto* log = guitest::Controllo<QLabel>(w->cntImpStampa(), "lblLog");
       ASSERT_TRUE(guitest::WaitUntil([log] { return log->text().contains("salvate correttamente"); }, 60000));
     },
     [](wMain* w, const QString& file) {
       DbSQLite db(file);
       ASSERT_TRUE(db.Connect());
       auto p = userDB::GetClass_IM01(&db);
       ASSERT_TRUE(p);
       EXPECT_DOUBLE_EQ(p->IM01_ZOOMX, 1.25) << "what the player typed, not the stored value read over it";
       EXPECT_TRUE(guitest::Controllo<QLabel>(w->cntImpStampa(), "lblLog")->text().contains("salvate correttamente"));
     }},
};

void PrintTo(const Comando& c, std::ostream* os) { *os << c.nome; }

class HeldUserDatabaseReleased : public ::testing::TestWithParam<Comando> {};
class HeldUserDatabaseReleasedChild : public ::testing::TestWithParam<Comando> {};

TEST_P(HeldUserDatabaseReleased, TheFirstCommandAfterTheReleaseWorks) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(
      QStringLiteral("Comandi/HeldUserDatabaseReleasedChild.DISABLED_Run/") + QString::fromLatin1(GetParam().nome),
      &output))
      << output.toStdString();
}

TEST_P(HeldUserDatabaseReleasedChild, DISABLED_Run) {
  const Comando& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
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

  auto altro = std::make_unique<testsupport::AltroProgramma>(file);
  guitest::StartProgramIn(appData);
  wMain* w = wMain::Instance();
  ASSERT_TRUE(userDB::InAttesa());
  {
    // The page is opened while the file is held, and says so.
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustTabButton>(w, c.tab)->Push();
    c.prepara(w);
  }
  ASSERT_TRUE(userDB::InAttesa());

  // The other program lets go; the player, on the same page, pushes at once.
  altro.reset();
  guitest::DialogCapture dialoghi;
  c.premi(w);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_FALSE(userDB::InAttesa());
  c.scritto(w, file);
  guitest::SaveArtifact(w, "systems", QStringLiteral("released_then_%1.png").arg(c.nome));
}

INSTANTIATE_TEST_SUITE_P(Comandi, HeldUserDatabaseReleased, ::testing::ValuesIn(kComandi),
                         [](const ::testing::TestParamInfo<Comando>& i) { return std::string(i.param.nome); });
INSTANTIATE_TEST_SUITE_P(Comandi, HeldUserDatabaseReleasedChild, ::testing::ValuesIn(kComandi),
                         [](const ::testing::TestParamInfo<Comando>& i) { return std::string(i.param.nome); });

// The holds a page left alone waits out: the other program's transaction,
// and what the file is like before it (an older version lacks a column the
// start adds).
struct Presa {
  const char* nome;
  const char* begin;
  bool versioneVecchia;
};
const Presa kPrese[] = {
    {"Esclusiva", "begin exclusive", false},
    {"ScritturaSuVersioneVecchia", "begin immediate", true},
};
void PrintTo(const Presa& p, std::ostream* os) { *os << p.nome; }

class HeldUserDatabaseReleasedAlone : public ::testing::TestWithParam<Presa> {};
class HeldUserDatabaseReleasedAloneChild : public ::testing::TestWithParam<Presa> {};

TEST_P(HeldUserDatabaseReleasedAlone, ThePagesFillWithoutLeavingThem) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(QStringLiteral("Prese/HeldUserDatabaseReleasedAloneChild.DISABLED_Run/") +
                                           QString::fromLatin1(GetParam().nome),
                                       &output))
      << output.toStdString();
}

// A page left alone while the file is held fills by itself once it is free:
// the list of saved systems and, behind it, the algorithms and the builder's
// menu, without a tab pushed; an older file gets the columns it lacked.
TEST_P(HeldUserDatabaseReleasedAloneChild, DISABLED_Run) {
  const Presa& presa = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  {
    DbSQLite user(file);
    ASSERT_TRUE(user.Connect());
    SS01_SISTEMI s = testsupport::IntestazioneSistema("Alfa", {1, 2, 3, 4, 5, 6}, 1, QDate(2024, 5, 1));
    ASSERT_TRUE(userDB::SalvaSistema(s, {ClsColonna{1, 1, 2, 3, 4, 5, 6}}, &user).ok);
    if (presa.versioneVecchia) {
      user.SQLExecute(QStringLiteral("alter table SS01_SISTEMI drop column SS01_GRUPPO3_NUMS; "
                                     "update IM00_SETTINGS set IM00_VERSION = '2.40' where IM00_ID = 1;"));
      ASSERT_FALSE(user.Error) << user.ErrorMessage.toStdString();
    }
  }
  auto altro = std::make_unique<testsupport::AltroProgramma>(file, QString::fromLatin1(presa.begin));
  guitest::StartProgramIn(appData);
  EXPECT_EQ(guitest::StartDialogs(), QStringList{"Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un altro programma."});
  wMain* w = wMain::Instance();
  auto* sistemi = guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi");
  {
    // The start said it for every page: the page adds nothing, its list
    // says why it is empty.
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustTabButton>(w, "cmdSistemiSalvati")->Push();
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  EXPECT_EQ(sistemi->ListCount(), 0);
  EXPECT_TRUE(sistemi->Avviso().contains("è usato da un altro programma")) << sistemi->Avviso().toStdString();
  // Still held a while: nothing is said again, nor written to the debug log
  // at every look at the file.
  {
    guitest::DialogCapture dialoghi;
    Log::Capture debug;
    guitest::WaitUntil([] { return false; }, 2500);
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_TRUE(debug.Lines().isEmpty()) << debug.Lines().join(" | ").toStdString();
  }
  altro.reset();
  guitest::DialogCapture dialoghi;
  ASSERT_TRUE(guitest::WaitUntil([sistemi] { return sistemi->ListCount() == 1; }, 20000));
  EXPECT_FALSE(userDB::InAttesa());
  EXPECT_EQ(sistemi->Cell(0, 2), "Alfa");
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  EXPECT_TRUE(userDB::ChekIfTableExists(QStringLiteral("SS01_SISTEMI")));
  {
    DbSQLite letto(file);
    ASSERT_TRUE(letto.Connect());
    auto colonne = letto.SQLSelect(QStringLiteral("select count(*) from pragma_table_info('SS01_SISTEMI') "
                                                  "where name = 'SS01_GRUPPO3_NUMS'"));
    ASSERT_TRUE(colonne);
    EXPECT_EQ(colonne->Field(0, 0).IntegerValue(), 1) << "the column the older file lacked is added";
    EXPECT_EQ(userDB::GetDatabaseVersion(&letto), QStringLiteral("2.48"));
  }
  guitest::SaveArtifact(w, "systems", QStringLiteral("released_page_filled_%1.png").arg(presa.nome));
}

INSTANTIATE_TEST_SUITE_P(Prese, HeldUserDatabaseReleasedAlone, ::testing::ValuesIn(kPrese),
                         [](const ::testing::TestParamInfo<Presa>& i) { return std::string(i.param.nome); });
INSTANTIATE_TEST_SUITE_P(Prese, HeldUserDatabaseReleasedAloneChild, ::testing::ValuesIn(kPrese),
                         [](const ::testing::TestParamInfo<Presa>& i) { return std::string(i.param.nome); });

}  // namespace
