// Nothing the program opens by itself opens over a dialog the player has
// open: what comes due meanwhile waits until it is closed, and what the
// player types or presses goes to the dialog they see.
//  - "Nuovo algoritmo" waits for the user database's check; the name of a
//    system's save is asked meanwhile, and the check ends while that prompt
//    is open: the algorithm's prompt comes only once the system's is
//    closed, and each name typed lands in its own dialog.
//  - A save waits for the check, and the window is closed: its question is
//    open when the check ends and has to say the file was brought back as
//    it was. The message comes after the question, whose "Sì" (Return, as
//    the player gives it) is taken: the program saves, then closes by
//    itself.
// Each case starts the program in a process of its own; the check is held
// back by the test (avvio::FileUtente::TrattieniAperture) for as long as
// the case needs it under way, whatever the machine's load.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "App.h"
#include "AppMain.h"
#include "BuilderSupport.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "FileUtente.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "SistemaIntegraleSql.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "ui/main/wMain.h"
#include "wNomeBase.h"

namespace {

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

// A system of seven numbers made on the builder.
void SistemaPronto(wMain* w) {
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  ASSERT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 120000));
  ASSERT_TRUE(p->SistemaDisponibile());
}

// What the user database is made before it is opened again.
struct FileDaControllare {
  // The numbers of the integral system added (26: more than 8 MB).
  int numeri = 26;
  // The journal of a save killed in the middle beside it.
  bool ucciso = false;
  // A system of seven numbers made on the builder first.
  bool sistema = false;
};

// The program started on a data folder of its own in `dir`; its user
// database then made one that SQLite is to check first (a file of more than
// 8 MB, or one beside which a write that did not end left its journal) and
// opened again as the start opens it, the check held back: under way until
// the test lets it go. Returns the file.
QString ConIlControlloInCorso(const QTemporaryDir& dir, const FileDaControllare& come) {
  const QString folder = damagedfolders::FirstStart(dir.filePath("data/"));
  guitest::StartProgramIn(dir.filePath("data/"));
  wMain* w = wMain::Instance();
  if (come.sistema) SistemaPronto(w);
  const QString file = folder + "UserData.s3db";
  userDB::uDB()->Close();
  EXPECT_GT(testsupport::SalvaIntegraleConSql(file, come.numeri, QStringLiteral("Integrale")), 0);
  QString errore;
  if (come.ucciso) {
    EXPECT_TRUE(testsupport::SalvataggioUcciso(file, &errore)) << errore.toStdString();
  }
  avvio::FileUtente::TrattieniAperture(true);
  w->OpenUserDatabase(folder);
  EXPECT_TRUE(userDB::InControllo());
  return file;
}

// Types `testo` into the name field of the dialog on top, as the player
// does, and confirms it with Return; the name of the dialog it went to.
QString DigitaNelDialogoInCima(const QString& testo) {
  auto* d = qobject_cast<wNomeBase*>(QApplication::activeModalWidget());
  if (!d) return QString();
  const QString quale = d->windowTitle();
  d->txtNome->selectAll();
  QTest::keyClicks(d->txtNome, testo);
  QTest::keyClick(d->txtNome, Qt::Key_Return);
  return quale;
}

TEST(OneQuestionAtATime, AQueuedQuestionWaitsForTheNamePromptOpen) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneQuestionAtATimeChild.DISABLED_NomeAperto", &output)) << output.toStdString();
}

TEST(OneQuestionAtATimeChild, DISABLED_NomeAperto) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = ConIlControlloInCorso(dir, {26, false, true});
  wMain* w = wMain::Instance();
  guitest::DialogCapture dialoghi;

  // A new algorithm waits for the check: its name is asked once it ends.
  QString nomeAlgoritmoIn;
  guitest::DialogAnswer<wNomeAlgoritmo> algoritmo(
      [&](wNomeAlgoritmo&) { nomeAlgoritmoIn = DigitaNelDialogoInCima(QStringLiteral("Algoritmo digitato")); });
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  EXPECT_FALSE(algoritmo.opened);

  // The system's name is asked now; while its prompt is open, the check
  // ends and the new algorithm comes due: it waits for the prompt.
  bool sopraIlNome = false;
  QString nomeSistemaIn;
  guitest::DialogAnswer<wNomeSistema> sistema([&](wNomeSistema&) {
    avvio::FileUtente::TrattieniAperture(false);
    EXPECT_TRUE(guitest::WaitUntil([] { return !userDB::InAttesa(); }, 120000));
    // The queue is looked at every few tens of milliseconds: a second and
    // the algorithm's prompt would stand over this one.
    guitest::WaitUntil([&] { return algoritmo.opened; }, 1000);
    sopraIlNome = algoritmo.opened;
    nomeSistemaIn = DigitaNelDialogoInCima(QStringLiteral("Sistema digitato"));
  });
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
  ASSERT_TRUE(sistema.opened);
  EXPECT_FALSE(sopraIlNome) << "the algorithm's prompt opened over the system's";
  EXPECT_EQ(nomeSistemaIn, QStringLiteral("Nome sistema"));

  // Then the algorithm's name is asked, and each is written with its own.
  ASSERT_TRUE(guitest::WaitUntil([&] { return algoritmo.opened; }, 60000));
  EXPECT_EQ(nomeAlgoritmoIn, QStringLiteral("Nome algoritmo"));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !w->cntCreaSist()->SalvataggioInCorso() && !userDB::InAttesa(); }, 120000));
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Sistema digitato'") == 1; },
      60000));
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Algoritmo digitato'"), 1);
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  guitest::SaveArtifact(w, "systems", "one_question_at_a_time_names.png");
}

TEST(OneQuestionAtATime, TheStartsMessageComesAfterTheClosesQuestionWhoseYesIsTaken) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneQuestionAtATimeChild.DISABLED_DomandaDellaChiusura", &output))
      << output.toStdString();
}

TEST(OneQuestionAtATimeChild, DISABLED_DomandaDellaChiusura) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  const QString file = ConIlControlloInCorso(dir, {12, true, true});
  QPointer<wMain> w = wMain::Instance();
  // From now on the program's own message boxes, answered below as the
  // player does.
  App::InstallGuiDialogs();
  testsupport::SalvaSistema(w, QStringLiteral("Alla chiusura"));
  ASSERT_TRUE(testsupport::StatoRisultato(w).startsWith("Il sistema \"Alla chiusura\" sarà salvato appena finisce"));

  // Every box, in the order it comes; the close's question answered with
  // Return once the check has ended under it, the others with their button.
  QStringList venuti;
  int aperteConLaDomanda = 0;
  bool inRisposta = false;
  QTimer giocatore;
  QObject::connect(&giocatore, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (inRisposta || !box || !box->isVisible()) return;
    inRisposta = true;
    venuti << box->text();
    if (box->text().startsWith("In attesa di salvataggio")) {
      avvio::FileUtente::TrattieniAperture(false);
      EXPECT_TRUE(guitest::WaitUntil([] { return !userDB::InAttesa(); }, 120000));
      // The check's message is due now: a second, and it would stand over
      // the question.
      guitest::WaitUntil([] { return false; }, 1000);
      for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(t) && t->isVisible()) ++aperteConLaDomanda;
      guitest::SaveArtifact(QApplication::activeModalWidget(), "systems", "one_question_at_a_time_close.png");
      QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
    } else {
      box->accept();
    }
    inRisposta = false;
  });
  giocatore.start(20);
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([&] { return w.isNull() || !w->isVisible(); }, 120000))
      << venuti.join(" | ").toStdString() << "\n"
      << log.Lines().join('\n').toStdString();
  giocatore.stop();
  EXPECT_EQ(aperteConLaDomanda, 1) << "only the question was open when the check ended";
  ASSERT_EQ(venuti.size(), 2) << venuti.join(" | ").toStdString();
  EXPECT_TRUE(venuti[0].startsWith("In attesa di salvataggio"));
  EXPECT_EQ(venuti[1], "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è stato riportato "
                       "com'era prima di un salvataggio non finito.");
  EXPECT_TRUE(log.Contains("wMain - finestra chiusa, da sola dopo i salvataggi in attesa"))
      << log.Lines().join('\n').toStdString();
  EXPECT_EQ(Numero(file, "select count(*) from SS02_COLONNE where SS02_ID_SS01 = (select SS01_ID from SS01_SISTEMI "
                         "where SS01_NOME = 'Alla chiusura')"),
            7);
}

// "Nuovo algoritmo" waits for the check; the window is closed and the
// player answers "Sì" (save, then close). Once the check ends the name is
// asked, and the player gives it up with Escape: nothing is written, the
// program closes by itself, and the debug log says the save was given up,
// not done.
TEST(OneQuestionAtATime, AnEscapeAtTheNameAfterYesIsLoggedAsTheSaveGivenUp) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneQuestionAtATimeChild.DISABLED_EscDopoSi", &output)) << output.toStdString();
}

TEST(OneQuestionAtATimeChild, DISABLED_EscDopoSi) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  const QString file = ConIlControlloInCorso(dir, {});
  QPointer<wMain> w = wMain::Instance();
  guitest::DialogCapture dialoghi(true);
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  guitest::DialogAnswer<wNomeAlgoritmo> esc([](wNomeAlgoritmo& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  w->close();
  ASSERT_EQ(dialoghi.shown.size(), 1);
  EXPECT_EQ(dialoghi.shown[0].message, "In attesa di salvataggio: un nuovo algoritmo.");
  ASSERT_TRUE(!w.isNull() && w->isVisible());
  avvio::FileUtente::TrattieniAperture(false);
  ASSERT_TRUE(guitest::WaitUntil([&] { return w.isNull() || !w->isVisible(); }, 120000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(esc.opened);
  EXPECT_TRUE(log.Contains("wMain - finestra chiusa, da sola, nulla salvato: salvataggio abbandonato dal giocatore con "
                           "Esc al nome (un nuovo algoritmo)"))
      << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(log.Contains("wMain - finestra chiusa, da sola dopo i salvataggi in attesa"));
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI"), 0);
}

// A run of the builder ends while the player has a name prompt open (a new
// algorithm's, asked meanwhile): the run's message waits for the prompt,
// and comes once the name is given.
TEST(OneQuestionAtATime, TheEndOfARunWaitsForTheNamePromptOpen) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneQuestionAtATimeChild.DISABLED_FineElaborazione", &output))
      << output.toStdString();
}

TEST(OneQuestionAtATimeChild, DISABLED_FineElaborazione) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  damagedfolders::FirstStart(dir.filePath("data/"));
  guitest::StartProgramIn(dir.filePath("data/"));
  wMain* w = wMain::Instance();
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
  guitest::DialogCapture dialoghi;

  // The prompt open, the run begun (as if given just before) and ended: the
  // player, looking at the prompt, finds nothing over it, then gives the
  // name.
  bool sopra = true;
  QTimer giocatore;
  QPointer<wNomeAlgoritmo> prompt;
  QElapsedTimer finita;
  QObject::connect(&giocatore, &QTimer::timeout, [&] {
    if (!prompt || p->ElaborazioneInCorso()) return;
    if (!finita.isValid()) finita.start();
    // A few turns of the event loop after the run's end.
    if (!finita.hasExpired(500)) return;
    giocatore.stop();
    sopra = !dialoghi.shown.isEmpty();
    prompt->txtNome->setText(QStringLiteral("Durante l'elaborazione"));
    prompt->cmdSalva->Push();
  });
  guitest::DialogAnswer<wNomeAlgoritmo> nome([&](wNomeAlgoritmo& d) {
    prompt = &d;
    guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
    giocatore.start(20);
  });
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
  ASSERT_TRUE(nome.opened);
  EXPECT_FALSE(sopra) << dialoghi.Messages().join(" | ").toStdString();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !dialoghi.shown.isEmpty(); }, 60000));
  EXPECT_EQ(dialoghi.shown[0].title, "Elaborazione sistema");
  EXPECT_TRUE(p->SistemaDisponibile());
}

}  // namespace
