// The program started on user databases whose rules hold what their columns
// do not (a NULL kind, a text range, a command or a kind outside its list) or
// what the editor could not show and store again unchanged (a range longer
// than its field of two characters, a position that is not a whole number a
// move can exchange), and on one whose rules share a position or invert a
// selection. A damaged
// value is never read as a rule: the start says which algorithm, rule and
// value, the note over the rules says it again, "Esegui" leaves the numbers
// chosen, that algorithm and its rules are neither saved nor deleted nor
// given a rule, and the file keeps every byte, while the other algorithm
// runs as ever. Rules sharing a position are listed in the order they were
// added and a move takes effect; "Inverti selezione" inverts the numbers of
// its list. Each start runs in a process of its own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <set>
#include <vector>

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
#include "ui/main/wMain.h"

namespace {

using Insieme = std::set<qint64>;

const QString kFile = "file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa";

Insieme Da(qint64 a, qint64 b) {
  Insieme s;
  for (qint64 n = a; n <= b; ++n) s.insert(n);
  return s;
}

Insieme Stato(contCreaSistema* b, qint64 stato) {
  Insieme out;
  for (qint64 n = 1; n <= 90; ++n)
    if (guitest::Controllo<Numbers90>(b, "oNumeri")->Numeri[static_cast<size_t>(n)] == stato) out.insert(n);
  return out;
}

// Chooses the algorithm named `nome` under "Applica algoritmo" and presses
// "Esegui"; what it said.
QList<guitest::ShownDialog> Esegui(wMain* w, const QString& nome) {
  contCreaSistema* b = w->cntCreaSist();
  w->cmdCreaSistema_Action();
  auto* cbo = guitest::Controllo<QComboBox>(b, "cboAlgoritmi");
  const int i = cbo->findText(nome);
  EXPECT_GE(i, 0) << nome.toStdString();
  cbo->setCurrentIndex(i);
  guitest::DialogCapture dialoghi;
  guitest::Controllo<CustButton>(b, "cmdEseguiAlgoritmo")->Push();
  return dialoghi.shown;
}

// Selects the row of the algorithms list that shows `nome`.
void ScegliAlgoritmo(contAlgoritmi* page, const QString& nome) {
  auto* algoritmi = guitest::Controllo<ListGrid>(page, "grdAlgoritmi");
  for (int r = 0; r < algoritmi->ListCount(); ++r)
    if (algoritmi->Cell(r, 2) == nome) algoritmi->SetListIndex(r);
  ASSERT_EQ(algoritmi->Cell(algoritmi->ListIndex(), 2), nome);
}

// "Buono" selects 11 to 19 and disables the decades; it is whole.
const Insieme kBuonoScelti = Da(11, 19);
const Insieme kDecine = {10, 20, 30, 40, 50, 60, 70, 80, 90};

// Run in a process of its own by DamagedRuleValues.AreSaidAndNeverUsed:
// the program started on QUINTORA_TEST_DATI, whose algorithm "Guasto" has
// the rule AL02_ID 4 at position 2 holding a value QUINTORA_TEST_DETTO says.
TEST(DamagedRuleValuesChild, DISABLED_Start) {
  const QString appData = qEnvironmentVariable("QUINTORA_TEST_DATI");
  if (appData.isEmpty()) GTEST_SKIP() << "started by DamagedRuleValues.AreSaidAndNeverUsed";
  const QString detto = qEnvironmentVariable("QUINTORA_TEST_DETTO");
  // The pictures' name: the column and the value ("AL02_TIPO-NULL").
  const QString caso = qEnvironmentVariable("QUINTORA_TEST_CASO");
  guitest::StartAnswered start(appData, "algorithms", "avvio-valore-" + caso);
  const QString file = QDir::toNativeSeparators(start.dataFolder + "UserData.s3db");
  wMain* w = wMain::Instance();
  ASSERT_TRUE(start.WaitFor(1));
  // A rule whose position cannot be read is named by its id alone.
  const QString nome = qEnvironmentVariable("QUINTORA_TEST_REGOLA", "la regola in posizione 2 (AL02_ID 4)");
  const QString regola = nome + " ha " + detto + " ";
  {
    ASSERT_EQ(start.shown.size(), 1);
    const guitest::ShownDialog& d = start.shown[0];
    EXPECT_EQ(d.title, "Quintora");
    EXPECT_EQ(d.message, "Nel " + kFile + " le regole dell'algoritmo \"Guasto\" hanno valori non leggibili.");
    EXPECT_TRUE(d.explanation.startsWith(file + "\nAlgoritmo \"Guasto\" (AL01_ID 2): " + regola.trimmed() + "."))
        << d.explanation.toStdString();
    EXPECT_TRUE(d.explanation.contains("Gli altri algoritmi si possono applicare, modificare ed eliminare"))
        << d.explanation.toStdString();
    EXPECT_TRUE(d.overTheWindow);
  }

  // The whole algorithm is listed with its rules; the other without them,
  // and the note over its rules names rule and value.
  w->cmdAlgoritmi_Action();
  contAlgoritmi* page = w->cntAlgoritmi();
  auto* regole = guitest::Controllo<ListGrid>(page, "grdRegole");
  auto* avviso = guitest::Controllo<QLabel>(page, "lblRegole");
  ScegliAlgoritmo(page, "Buono");
  EXPECT_EQ(regole->ListCount(), 2);
  EXPECT_FALSE(avviso->isVisibleTo(page));
  ScegliAlgoritmo(page, "Guasto");
  EXPECT_EQ(regole->ListCount(), 0);
  EXPECT_TRUE(avviso->isVisibleTo(page));
  EXPECT_TRUE(avviso->text().startsWith("Regole non leggibili: nel " + kFile + " " + regola.trimmed() + "."))
      << avviso->text().toStdString();
  EXPECT_TRUE(avviso->text().endsWith("Gli altri algoritmi si possono usare come sempre."));
  EXPECT_TRUE(avviso->geometry().intersects(regole->geometry()));
  guitest::SaveArtifact(w, "algorithms", "regole_con_valore_" + caso + ".png");

  // Nothing of that algorithm is written, and it is said before anything
  // is asked.
  {
    guitest::NamingAnswer<wNomeAlgoritmo> nome([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
    guitest::Controllo<QLineEdit>(page, "txtNome")->setText("Altro nome");
    const struct {
      const char* comando;
      const char* messaggio;
    } comandi[] = {{"cmdSalvaAgoritmo", "Algoritmo non salvato"},
                   {"cmdNuovaRegola", "Regola non aggiunta"},
                   {"cmdEliminaAlgoritmo", "Eliminazione non riuscita"}};
    for (const auto& c : comandi) {
      SCOPED_TRACE(c.comando);
      guitest::DialogCapture dialoghi(true);
      guitest::Controllo<CustButton>(page, c.comando)->Push();
      QApplication::processEvents();
      ASSERT_EQ(dialoghi.shown.size(), 1) << dialoghi.Messages().join(" | ").toStdString();
      EXPECT_FALSE(dialoghi.shown[0].question) << "refused before the question";
      EXPECT_EQ(dialoghi.shown[0].message, c.messaggio);
      EXPECT_TRUE(dialoghi.shown[0].explanation.contains(regola)) << dialoghi.shown[0].explanation.toStdString();
    }
    EXPECT_FALSE(nome.opened);
  }
  // A new algorithm has nothing to do with those rules: its name is asked
  // (and the test cancels it).
  {
    guitest::NamingAnswer<wNomeAlgoritmo> nome([](wNomeAlgoritmo& d) { d.cmdClose->Push(); });
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdNuovoAlgoritmo")->Push();
    EXPECT_TRUE(nome.opened);
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }

  // "Esegui" refuses it and keeps the numbers chosen; the other one runs.
  contCreaSistema* b = w->cntCreaSist();
  w->cmdCreaSistema_Action();
  guitest::Controllo<CustButton>(b, "cmdAzzera")->Push();
  b->ImportaNumeri({1, 2, 3});
  {
    const QList<guitest::ShownDialog> detti = Esegui(w, "Guasto");
    ASSERT_EQ(detti.size(), 1);
    EXPECT_EQ(detti[0].title, "Esegui algoritmo");
    EXPECT_EQ(detti[0].message, "Regole non leggibili");
    EXPECT_TRUE(detti[0].explanation.contains(regola)) << detti[0].explanation.toStdString();
    EXPECT_TRUE(detti[0].explanation.endsWith("I numeri scelti sono rimasti come erano."));
    EXPECT_EQ(Stato(b, 1), (Insieme{1, 2, 3}));
    EXPECT_TRUE(Stato(b, -1).empty());
  }
  EXPECT_TRUE(Esegui(w, "Buono").isEmpty());
  EXPECT_EQ(Stato(b, 1), kBuonoScelti);
  EXPECT_EQ(Stato(b, -1), kDecine);
  EXPECT_EQ(start.shown.size(), 1) << "said once";
  w->cmdStorico_Action();
}

// Run in a process of its own by SharedPositionsAndInversion.RunThroughTheProgram.
TEST(SharedPositionsAndInversionChild, DISABLED_Start) {
  const QString appData = qEnvironmentVariable("QUINTORA_TEST_DATI");
  if (appData.isEmpty()) GTEST_SKIP() << "started by SharedPositionsAndInversion.RunThroughTheProgram";
  guitest::StartAnswered start(appData, "algorithms", "avvio-posizioni");
  wMain* w = wMain::Instance();
  ASSERT_TRUE(start.WaitFor(0));
  EXPECT_TRUE(start.shown.isEmpty()) << start.shown.value(0).message.toStdString();

  // Rules 1 and 2 share position 1: listed in the order they were added.
  w->cmdAlgoritmi_Action();
  contAlgoritmi* page = w->cntAlgoritmi();
  auto* regole = guitest::Controllo<ListGrid>(page, "grdRegole");
  ScegliAlgoritmo(page, "Ordine");
  ASSERT_EQ(regole->ListCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(regole->Cell(r, 0), QString::number(r + 1));
  EXPECT_TRUE(Esegui(w, "Ordine").isEmpty());
  EXPECT_EQ(Stato(w->cntCreaSist(), 1), (Insieme{3, 4}));
  EXPECT_EQ(Stato(w->cntCreaSist(), -1), Da(5, 15));

  // The second moved up: it goes first, selected, and says nothing.
  w->cmdAlgoritmi_Action();
  regole->SetListIndex(1);
  {
    guitest::DialogCapture dialoghi;
    guitest::Controllo<CustButton>(page, "cmdSu")->Push();
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  ASSERT_EQ(regole->ListCount(), 3);
  EXPECT_EQ(regole->Cell(0, 0), "2");
  EXPECT_EQ(regole->Cell(1, 0), "1");
  EXPECT_EQ(regole->Cell(2, 0), "3");
  EXPECT_EQ(regole->ListIndex(), 0);
  EXPECT_FALSE(guitest::Controllo<CustButton>(page, "cmdSu")->isEnabled());
  EXPECT_TRUE(guitest::Controllo<CustButton>(page, "cmdGiù")->isEnabled());
  guitest::SaveArtifact(w, "algorithms", "regole_spostate.png");
  EXPECT_TRUE(Esegui(w, "Ordine").isEmpty());
  EXPECT_EQ(Stato(w->cntCreaSist(), 1), Da(3, 10));
  EXPECT_EQ(Stato(w->cntCreaSist(), -1), Da(11, 15));

  // "Inverti selezione" on a grid the earlier rules made: each number of the
  // grid checked.
  contCreaSistema* b = w->cntCreaSist();
  guitest::Controllo<Numbers90>(b, "oNumeri")->DisabilitaNumero(50);  // cleared by the run
  EXPECT_TRUE(Esegui(w, "Inverti").isEmpty());
  const Insieme scelti = {1, 2, 3, 4, 13, 14, 15, 16, 17, 18, 19, 20, 22, 33, 44, 55, 66, 77, 88};
  const Insieme disabilitati = {9, 10, 11, 12};
  for (qint64 n = 1; n <= 90; ++n) {
    const qint64 atteso = scelti.count(n) ? 1 : disabilitati.count(n) ? -1 : 0;
    EXPECT_EQ(guitest::Controllo<Numbers90>(b, "oNumeri")->Numeri[static_cast<size_t>(n)], atteso) << n;
  }
  EXPECT_EQ(guitest::Controllo<QLabel>(b, "lblNumSel")->text(), "Numeri selezionati: 19");
  guitest::SaveArtifact(w, "algorithms", "inverti_selezione.png");
  w->cmdStorico_Action();
}

QByteArray Impronta(const QString& path) {
  return QCryptographicHash::hash(damagedfolders::Bytes(path), QCryptographicHash::Sha256);
}

// Runs the child test `filtro` on the application-data folder `appData`.
void Figlio(const QString& filtro, const QString& appData, const QString& detto = {}, const QString& caso = {},
            const QString& regola = {}) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUINTORA_TEST_DATI", appData);
  env.insert("QUINTORA_TEST_DETTO", detto);
  env.insert("QUINTORA_TEST_CASO", caso);
  if (!regola.isEmpty()) env.insert("QUINTORA_TEST_REGOLA", regola);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filtro});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(guitest::WaitUntil([&] { return child.state() == QProcess::NotRunning; }, 300000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// An algorithm with its rules, each (position, command, kind, from, to).
struct Regola {
  double pos;
  qint64 comando, tipo, dal, al;
};
void Algoritmo(DbSQLite& user, const QString& nome, const std::vector<Regola>& regole) {
  damagedfolders::Exec(user, "insert into AL01_ALGORITMI (AL01_DATA, AL01_NOME, AL01_DESCR) values ('2024-03-05', '" +
                                 nome + "', '');");
  for (const Regola& r : regole)
    damagedfolders::Exec(user, QString("insert into AL02_REGOLE (AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, "
                                       "AL02_DAL, AL02_AL) values ((select max(AL01_ID) from AL01_ALGORITMI), "
                                       "%1, %2, %3, %4, %5);")
                                   .arg(r.pos)
                                   .arg(r.comando)
                                   .arg(r.tipo)
                                   .arg(r.dal)
                                   .arg(r.al));
}

TEST(DamagedRuleValues, AreSaidAndNeverUsed) {
  using namespace mRegole;
  const char* dal = " al posto di un numero intero da -9 a 99 (quanto sta nel campo \"Dal\")";
  const char* al = " al posto di un numero intero da -9 a 99 (quanto sta nel campo \"Al\")";
  const char* pos = " al posto di un numero intero di al più 15 cifre";
  const struct {
    const char* colonna;
    const char* valore;  // as SQL
    QString detto;       // what the program says of it
    const char* regola = nullptr;  // how it names the rule, when not by its position
  } casi[] = {
      {"AL02_TIPO", "NULL", "AL02_TIPO vuoto (NULL) al posto di una tipologia (da 0 a 7)"},
      {"AL02_DAL", "'abc'", QString("AL02_DAL con il testo \"abc\"") + dal},
      {"AL02_COMANDO", "7", "AL02_COMANDO 7 al posto di un comando (da 0 a 3)"},
      {"AL02_TIPO", "12", "AL02_TIPO 12 al posto di una tipologia (da 0 a 7)"},
      // Values the editor would cut or could not move: a range its field of
      // two characters shows as "90" (and a move would store so), one of
      // three digits, a position between two, one past what a double keeps.
      {"AL02_AL", "9000000000000000000", QString("AL02_AL 9000000000000000000") + al},
      {"AL02_DAL", "123", QString("AL02_DAL 123") + dal},
      {"AL02_POS", "1.5", QString("AL02_POS 1.5") + pos, "la regola AL02_ID 4"},
      {"AL02_POS", "1e19", QString("AL02_POS 1e+19") + pos, "la regola AL02_ID 4"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.detto.toStdString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString appData = dir.filePath("data/");
    const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
    {
      DbSQLite user(file);
      ASSERT_TRUE(user.Connect());
      Algoritmo(user, "Buono", {{1, kSeleziona, kNumeriEsatti, 10, 20}, {2, kDisabilita, kDecadi, 1, 30}});
      // Rules 3 and 4; the second one spoilt.
      Algoritmo(user, "Guasto", {{1, kSeleziona, kNumeriEsatti, 1, 9}, {2, kSeleziona, kNumeriEsatti, 11, 19}});
      damagedfolders::Exec(user, QString("update AL02_REGOLE set %1 = %2 where AL02_ID = 4;").arg(c.colonna, c.valore));
    }
    const QByteArray prima = Impronta(file);
    Figlio("DamagedRuleValuesChild.DISABLED_Start", appData, c.detto,
           QString(c.colonna) + "-" + QString(c.valore).remove('\''), QString::fromUtf8(c.regola));
    EXPECT_EQ(Impronta(file), prima) << "the file keeps every byte";
  }
}

TEST(SharedPositionsAndInversion, RunThroughTheProgram) {
  using namespace mRegole;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  {
    DbSQLite user(file);
    ASSERT_TRUE(user.Connect());
    // Rules 1 and 2 at one position: 1-10 selected, 5-15 disabled, then 1
    // and 2 freed.
    Algoritmo(user, "Ordine",
              {{1, kSeleziona, kNumeriEsatti, 1, 10},
               {1, kDisabilita, kNumeriEsatti, 5, 15},
               {2, kDeseleziona, kNumeriEsatti, 1, 2}});
    // 1-10 selected, 9-12 disabled, 5-20 inverted, then the twins.
    Algoritmo(user, "Inverti",
              {{1, kSeleziona, kNumeriEsatti, 1, 10},
               {2, kDisabilita, kNumeriEsatti, 9, 12},
               {3, kInvertiSelezione, kNumeriEsatti, 5, 20},
               {4, kInvertiSelezione, kGemelli, 1, 30}});
  }
  Figlio("SharedPositionsAndInversionChild.DISABLED_Start", appData);

  // The move gave the rules places of their own, in one step.
  DbSQLite user(file);
  ASSERT_TRUE(user.Connect());
  auto rs = user.SQLSelect("select AL02_ID, AL02_POS from AL02_REGOLE where AL02_ID_AL01 = 1 order by AL02_ID");
  ASSERT_TRUE(rs.has_value());
  ASSERT_EQ(rs->RecordCount(), 3);
  const double attese[] = {2, 1, 3};
  for (int r = 0; r < 3; ++r) EXPECT_EQ(rs->Field(r, "AL02_POS").DoubleValue(), attese[r]) << r;
  rs = user.SQLSelect("pragma integrity_check");
  ASSERT_TRUE(rs.has_value());
  EXPECT_EQ(rs->Field(0, 0).StringValue(), "ok");
}

}  // namespace
