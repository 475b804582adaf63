// The program started on a user database whose table of rules lost one of
// its columns, beside others that lost a column of the algorithms a default
// stands in for. A lost rule column is never filled: the start says so, at
// every start, naming the column; the algorithm is listed without its rules
// and a note over the rules says why; "Esegui" under "Applica algoritmo"
// leaves the numbers chosen; a new algorithm, a save of one, a new rule and a
// deletion are refused before anything is asked; and the file keeps every
// byte. A lost description, name or date of the algorithms comes back at its
// default (an algorithm without a name is listed by its identifier), and the
// algorithm selects what its rules say. Each start runs in a process of its
// own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "Controlli.h"
#include "CustButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/mRegole.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "data/user/userDB.h"
#include "ui/main/wMain.h"

namespace {

const QString kRegoleMancanti =
    "Nel file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa manca una colonna delle regole degli "
    "algoritmi.";

using Insieme = std::set<qint64>;

Insieme Stato(contCreaSistema* b, qint64 stato) {
  Insieme out;
  for (qint64 n = 1; n <= 90; ++n)
    if (guitest::Controllo<Numbers90>(b, "oNumeri")->Numeri[static_cast<size_t>(n)] == stato) out.insert(n);
  return out;
}

// What the stored algorithm selects: numbers 10 to 20, then the decades
// disabled.
const Insieme kScelti = {11, 12, 13, 14, 15, 16, 17, 18, 19};
const Insieme kDisabilitati = {10, 20, 30, 40, 50, 60, 70, 80, 90};

// Run by TheStartSaysItAndNothingIsRefilled in a process of its own
// (disabled, so that only that test starts it): the program started on the
// application-data folder QUINTORA_TEST_DATI, whose rules or algorithms lack
// the column QUINTORA_TEST_COLONNA.
TEST(RulesWithoutColumnsChild, DISABLED_Start) {
  const QString appData = qEnvironmentVariable("QUINTORA_TEST_DATI");
  if (appData.isEmpty()) GTEST_SKIP() << "started by RulesWithoutColumns.TheStartSaysItAndNothingIsRefilled";
  const QString colonna = qEnvironmentVariable("QUINTORA_TEST_COLONNA");
  const bool delleRegole = colonna.startsWith("AL02");
  // The start's boxes read and answered as a player does, and pictured.
  guitest::StartAnswered start(appData, "algorithms", "avvio-senza-" + colonna);
  const QString file = start.dataFolder + "UserData.s3db";
  wMain* w = wMain::Instance();
  ASSERT_TRUE(start.WaitFor(delleRegole ? 1 : 0));
  const QList<guitest::ShownDialog> detti = start.shown;
  if (delleRegole) {
    ASSERT_EQ(detti.size(), 1);
    EXPECT_EQ(detti[0].message, kRegoleMancanti);
    EXPECT_TRUE(detti[0].explanation.contains("Manca la colonna " + colonna + " della tabella AL02_REGOLE."))
        << detti[0].explanation.toStdString();
    EXPECT_TRUE(detti[0].explanation.contains(QDir::toNativeSeparators(file))) << detti[0].explanation.toStdString();
    EXPECT_TRUE(detti[0].explanation.contains("copia di sicurezza")) << detti[0].explanation.toStdString();
    EXPECT_TRUE(detti[0].overTheWindow);
    EXPECT_EQ(detti[0].title, "Quintora");
  } else {
    EXPECT_TRUE(detti.isEmpty()) << detti.value(0).message.toStdString();
  }

  // The algorithm is listed; its rules only when they are whole.
  w->cmdAlgoritmi_Action();
  contAlgoritmi* page = w->cntAlgoritmi();
  auto* algoritmi = guitest::Controllo<ListGrid>(page, "grdAlgoritmi");
  auto* regole = guitest::Controllo<ListGrid>(page, "grdRegole");
  auto* avviso = guitest::Controllo<QLabel>(page, "lblRegole");
  ASSERT_EQ(algoritmi->ListCount(), 1);
  // An algorithm that lost its name is told apart by its identifier, here
  // and under "Applica algoritmo".
  const QString mostrato = colonna == "AL01_NOME" ? "(senza nome, ID 1)" : "Mio";
  EXPECT_EQ(algoritmi->Cell(0, 2), mostrato);
  EXPECT_EQ(guitest::Controllo<QComboBox>(w->cntCreaSist(), "cboAlgoritmi")->itemText(0), mostrato);
  if (delleRegole) {
    EXPECT_EQ(regole->ListCount(), 0);
    EXPECT_TRUE(avviso->isVisibleTo(page));
    EXPECT_TRUE(avviso->text().startsWith("Regole non leggibili: ")) << avviso->text().toStdString();
    EXPECT_TRUE(avviso->text().contains("manca la colonna " + colonna + " della tabella AL02_REGOLE"))
        << avviso->text().toStdString();
    EXPECT_TRUE(avviso->geometry().intersects(regole->geometry()));
  } else {
    ASSERT_EQ(regole->ListCount(), 2);
    EXPECT_EQ(regole->Cell(0, 3), mRegole::Tipologie()[static_cast<int>(mRegole::kNumeriEsatti)]);
    EXPECT_EQ(regole->Cell(0, 4), "10");
    EXPECT_EQ(regole->Cell(0, 5), "20");
    EXPECT_FALSE(avviso->isVisibleTo(page));
  }
  guitest::SaveArtifact(w, "algorithms", "regole_senza_" + colonna + ".png");

  // The algorithm run from the builder.
  contCreaSistema* b = w->cntCreaSist();
  w->cmdCreaSistema_Action();
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  b->ImportaNumeri({1, 2, 3});
  guitest::Controllo<QComboBox>(b, "cboAlgoritmi")->setCurrentIndex(0);
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(b, "cmdEseguiAlgoritmo")->Push();
    if (delleRegole) {
      ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
      EXPECT_EQ(dialoghi.shown[0].title, "Esegui algoritmo");
      EXPECT_EQ(dialoghi.shown[0].message, "Regole non leggibili");
      EXPECT_TRUE(dialoghi.shown[0].explanation.contains(colonna)) << dialoghi.shown[0].explanation.toStdString();
      EXPECT_TRUE(dialoghi.shown[0].explanation.endsWith("I numeri scelti sono rimasti come erano."));
      EXPECT_EQ(Stato(b, 1), (Insieme{1, 2, 3}));
      EXPECT_TRUE(Stato(b, -1).empty());
    } else {
      EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
      EXPECT_EQ(Stato(b, 1), kScelti);
      EXPECT_EQ(Stato(b, -1), kDisabilitati);
    }
  }
  if (!delleRegole) {
    EXPECT_TRUE(start.shown.isEmpty()) << start.shown.value(0).message.toStdString();
    return;
  }

  // Every save of an algorithm or of a rule is refused, before anything is
  // asked, with the column named.
  w->cmdAlgoritmi_Action();
  guitest::NamingAnswer<wNomeAlgoritmo> nome([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
  const struct {
    const char* comando;
    const char* messaggio;
  } comandi[] = {{"cmdNuovoAlgoritmo", "Algoritmo non salvato"},
                 {"cmdSalvaAgoritmo", "Algoritmo non salvato"},
                 {"cmdNuovaRegola", "Regola non aggiunta"}};
  guitest::Controllo<QLineEdit>(page, "txtNome")->setText("Altro nome");
  for (const auto& c : comandi) {
    SCOPED_TRACE(c.comando);
    guitest::DialogCapture dialoghi(true);
    guitest::Controllo<CustButton>(page, c.comando)->Push();
    QApplication::processEvents();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_FALSE(dialoghi.shown[0].question);
    EXPECT_EQ(dialoghi.shown[0].message, c.messaggio);
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains("manca la colonna " + colonna))
        << dialoghi.shown[0].explanation.toStdString();
  }
  EXPECT_FALSE(nome.opened) << "refused before a name is asked";
  // The start said the program leaves the file as it is: the algorithm is
  // not deleted either, whichever column is missing, and that is said
  // before the question.
  {
    guitest::DialogCapture dialoghi(true);
    guitest::Controllo<CustButton>(page, "cmdEliminaAlgoritmo")->Push();
    QApplication::processEvents();
    ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
    EXPECT_FALSE(dialoghi.shown[0].question);
    EXPECT_EQ(dialoghi.shown[0].message, "Eliminazione non riuscita");
    EXPECT_TRUE(dialoghi.shown[0].explanation.contains("manca la colonna " + colonna))
        << dialoghi.shown[0].explanation.toStdString();
    EXPECT_EQ(algoritmi->ListCount(), 1);
  }
  EXPECT_TRUE(start.shown[0].explanation.contains("nessun algoritmo si può creare, salvare né eliminare"))
      << start.shown[0].explanation.toStdString();
  EXPECT_EQ(algoritmi->Cell(0, 2), "Mio");
  EXPECT_EQ(start.shown.size(), 1) << "said once";
  w->cmdStorico_Action();
}

QByteArray Impronta(const QString& path) {
  return QCryptographicHash::hash(damagedfolders::Bytes(path), QCryptographicHash::Sha256);
}

QStringList Colonne(DbSQLite& db, const QString& tabella) {
  QStringList out;
  auto rs = db.SQLSelect("pragma table_info(" + tabella + ")");
  for (int r = 0; rs && r < rs->RecordCount(); ++r) out << rs->Field(r, "name").StringValue();
  return out;
}

// One start for each column a rule cannot do without, beside the columns of
// the algorithms a default can stand in for.
TEST(RulesWithoutColumns, TheStartSaysItAndNothingIsRefilled) {
  const struct {
    const char* colonna;
    bool innocua;  // the start gives it back at its default
  } casi[] = {
      {"AL02_TIPO", false},   {"AL02_COMANDO", false}, {"AL02_DAL", false},  {"AL02_AL", false},
      {"AL02_POS", false},    {"AL02_ID_AL01", false}, {"AL01_DESCR", true}, {"AL01_NOME", true},
      {"AL01_DATA", true},
  };
  for (const auto& c : casi) {
    const QString colonna = QString::fromLatin1(c.colonna);
    SCOPED_TRACE(c.colonna);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appData = dir.filePath("data/");
    const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
    {
      DbSQLite user(file);
      ASSERT_TRUE(user.Connect());
      // "Numeri esatti" 10 to 20 selected, then the decades disabled.
      damagedfolders::Exec(user,
                           "insert into AL01_ALGORITMI (AL01_DATA, AL01_NOME, AL01_DESCR) values "
                           "('2024-03-05', 'Mio', 'Dieci-venti senza decine');");
      damagedfolders::Exec(user, QString("insert into AL02_REGOLE (AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, "
                                         "AL02_DAL, AL02_AL) values (1, 1, %1, %2, 10, 20), (1, 2, %3, %4, 1, 30);")
                                     .arg(mRegole::kSeleziona)
                                     .arg(mRegole::kNumeriEsatti)
                                     .arg(mRegole::kDisabilita)
                                     .arg(mRegole::kDecadi));
      if (colonna == "AL02_POS" || colonna == "AL02_ID_AL01") damagedfolders::Exec(user, "drop index IX_AL02_ID_AL01;");
      const QString tabella = c.colonna[3] == '2' ? "AL02_REGOLE" : "AL01_ALGORITMI";
      damagedfolders::Exec(user, "alter table " + tabella + " drop column " + colonna + ";");
    }
    const QByteArray prima = Impronta(file);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUINTORA_TEST_DATI", appData);
    env.insert("QUINTORA_TEST_COLONNA", colonna);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=RulesWithoutColumnsChild.DISABLED_Start"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(guitest::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 300000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();

    DbSQLite user(file);
    ASSERT_TRUE(user.Connect());
    if (c.innocua) {
      EXPECT_TRUE(Colonne(user, "AL01_ALGORITMI").contains(colonna)) << "given back";
    } else {
      EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
      EXPECT_FALSE(Colonne(user, "AL02_REGOLE").contains(colonna)) << "never filled";
    }
  }
}

}  // namespace
