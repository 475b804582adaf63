// One dialog at a time: what the program says or asks by itself waits in a
// queue, and each comes (opened without a nested event loop) once the dialog
// the player has open is closed, whatever that dialog is, the program's own
// windows included; a close asked meanwhile is kept, not dropped.
//  - "Nuovo algoritmo" waits for a file another program holds; the player
//    opens "Informazioni su..." and the file is let go: the name prompt
//    waits for the about window, and the Escape meant for that window closes
//    it, not the prompt, which then takes the name typed.
//  - The window is asked to close while a message of the start, the
//    download window or a name prompt is open, a save waiting: nothing is
//    asked over the dialog, and the close's question comes once it is
//    closed; "No" closes the window, as logged.
//  - Under X, the window manager's request to close the main window while a
//    message blocks it (which Qt drops) is kept the same way.
//  - Two messages said while the about window is open come after it, in
//    order, one at a time; two still waiting when the window closes are
//    never shown, and the debug log says what they said.
// Each case starts the program in a process of its own, with the program's
// own message boxes, answered as the player does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

#include <unistd.h>

#include "AltroProgramma.h"
#include "App.h"
#include "AppMain.h"
#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "Log.h"
#include "MessaggiAperti.h"
#include "MainMenuBar.h"
#include "SchermoX.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "archive/contStorico.h"
#include "archive/wSync.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ui/main/wInfo.h"
#include "ui/main/wMain.h"

namespace {

qint64 Numero(const QString& file, const QString& sql) {
  DbSQLite db(file);
  if (!db.Connect()) return -1;
  auto rs = db.SQLSelect(sql);
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : -1;
}

using guitest::Messaggi;
using guitest::Messaggio;
using guitest::Pausa;
using guitest::Premi;
using guitest::Visibile;

const QString kFileTenuto = QStringLiteral(
    "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un altro programma.");

// The program started on a data folder of its own whose user database
// another program holds; returns the file.
QString AvviaColFileTenuto(const QTemporaryDir& dir, std::unique_ptr<testsupport::AltroProgramma>& altro) {
  qputenv("QUINTORA_RESULTS_URL", "http://127.0.0.1:1");
  qputenv("QUINTORA_SITE_URL", "http://127.0.0.1:1");
  const QString folder = damagedfolders::FirstStart(dir.filePath("data/"));
  const QString file = folder + "UserData.s3db";
  altro = std::make_unique<testsupport::AltroProgramma>(file);
  guitest::StartProgramOn(dir.filePath("data/"));
  return file;
}

// ---- a queued prompt and the about window ----------------------------------------------

TEST(OneDialogAtATime, AQueuedNamePromptWaitsForTheAboutWindow) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneDialogAtATimeChild.DISABLED_Informazioni", &output)) << output.toStdString();
}

// The start says that the file is held; the player reads it and closes it.
// Then "Nuovo algoritmo", which waits for the file.
void NuovoAlgoritmoColFileTenuto(wMain* w) {
  ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 30000));
  EXPECT_EQ(Messaggio()->text(), kFileTenuto);
  Premi(Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil([] { return !mFunz::DialogoAperto(); }, 10000));
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();
}

TEST(OneDialogAtATimeChild, DISABLED_Informazioni) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::unique_ptr<testsupport::AltroProgramma> altro;
  const QString file = AvviaColFileTenuto(dir, altro);
  wMain* w = wMain::Instance();
  NuovoAlgoritmoColFileTenuto(w);
  Pausa(300);
  ASSERT_EQ(Visibile<wNomeAlgoritmo>(), nullptr);

  // "Informazioni su...", from the Help menu; the other program lets the
  // file go while it is open, and the player closes it with Escape.
  bool promptSopra = true, informazioniInCima = false;
  guitest::DialogAnswer<wInfo> informazioni([&](wInfo& d) {
    altro.reset();
    EXPECT_TRUE(guitest::WaitUntil([] { return !userDB::InAttesa(); }, 60000));
    // Time for what waited to come, were it to come over this window.
    Pausa(1500);
    promptSopra = Visibile<wNomeAlgoritmo>() != nullptr;
    informazioniInCima = QApplication::activeModalWidget() == &d;
    guitest::SaveArtifact(&d, "main", "one_dialog_about_with_a_prompt_waiting.png");
    Premi(Qt::Key_Escape);
    // (Were the key taken by another dialog, the window is closed all the
    // same, so that the case goes on to say what went wrong.)
    Pausa(200);
    if (d.isVisible()) d.close();
  });
  MainMenuBar::Instance()->ItemNamed("mnuInfoSu")->trigger();
  ASSERT_TRUE(informazioni.opened);
  EXPECT_FALSE(promptSopra) << "the name prompt opened over the about window";
  EXPECT_TRUE(informazioniInCima) << "the about window was not the one on top";
  EXPECT_FALSE(userDB::Rinunce().contains("un nuovo algoritmo")) << "the Escape went to the name prompt";

  // Then the name is asked, over the main window, and takes what is typed.
  ASSERT_TRUE(guitest::WaitUntil([] { return Visibile<wNomeAlgoritmo>() != nullptr; }, 30000));
  wNomeAlgoritmo* prompt = Visibile<wNomeAlgoritmo>();
  EXPECT_EQ(QApplication::activeModalWidget(), prompt);
  EXPECT_EQ(Visibile<wInfo>(), nullptr);
  guitest::SaveArtifact(prompt, "main", "one_dialog_prompt_after_the_about_window.png");
  prompt->txtNome->selectAll();
  QTest::keyClicks(prompt->txtNome, QStringLiteral("Dopo le informazioni"));
  QTest::keyClick(prompt->txtNome, Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil(
      [&] { return Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Dopo le informazioni'") == 1; },
      30000));
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI"), 1);
  EXPECT_TRUE(Messaggi().isEmpty());
}

// ---- a close asked while a prompt that came due waits for a dialog ---------------------

// "Nuovo algoritmo" waits for the file another program holds; the about
// window is opened, the file let go, then the window is asked to close: the
// name prompt, due first, comes before any question of the close, and once
// the name is given and written the window closes, nothing being left to
// save.
TEST(OneDialogAtATime, ACloseAskedAfterAPromptCameDueComesAfterIt) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneDialogAtATimeChild.DISABLED_ChiusuraDopoIlNome", &output))
      << output.toStdString();
}

TEST(OneDialogAtATimeChild, DISABLED_ChiusuraDopoIlNome) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  std::unique_ptr<testsupport::AltroProgramma> altro;
  const QString file = AvviaColFileTenuto(dir, altro);
  QPointer<wMain> w = wMain::Instance();
  NuovoAlgoritmoColFileTenuto(w);

  bool domandaPrima = false;
  guitest::DialogAnswer<wInfo> informazioni([&](wInfo& d) {
    altro.reset();
    EXPECT_TRUE(guitest::WaitUntil([] { return !userDB::InAttesa(); }, 60000));
    Pausa(1000);
    // The desktop's close, while the about window is open.
    App::ChiusuraDalSistema(w);
    Pausa(500);
    Premi(Qt::Key_Escape);
    Pausa(200);
    if (d.isVisible()) d.close();
  });
  MainMenuBar::Instance()->ItemNamed("mnuInfoSu")->trigger();
  ASSERT_TRUE(informazioni.opened);
  // The prompt first, alone.
  ASSERT_TRUE(guitest::WaitUntil(
      [&] {
        if (Messaggio()) domandaPrima = true;
        return Visibile<wNomeAlgoritmo>() != nullptr;
      },
      30000));
  Pausa(300);
  EXPECT_FALSE(domandaPrima || Messaggio()) << "the close's question came before the name prompt";
  wNomeAlgoritmo* prompt = Visibile<wNomeAlgoritmo>();
  EXPECT_EQ(QApplication::activeModalWidget(), prompt);
  prompt->txtNome->selectAll();
  QTest::keyClicks(prompt->txtNome, QStringLiteral("Prima della chiusura"));
  QTest::keyClick(prompt->txtNome, Qt::Key_Return);
  // Written, and then the window closes, asking nothing.
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(Messaggi().isEmpty());
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI where AL01_NOME = 'Prima della chiusura'"), 1);
  EXPECT_TRUE(log.Contains("wMain - finestra chiusa, chiesto dal giocatore")) << log.Lines().join('\n').toStdString();
}

// ---- a close asked while a dialog is open ----------------------------------------------

struct DialogoDurante {
  const char* nome;
  // The start's message is answered before the dialog comes.
  bool rispondiAllAvvio;
  // On the page before (the player gets ready).
  std::function<void(wMain*)> prepara;
  // Opens the dialog as the player does, runs `durante` while it is open,
  // then closes it as the player does.
  std::function<void(wMain*, const std::function<void()>& durante)> apri;
  // The close's question once the dialog is closed.
  const char* domanda;
};

const DialogoDurante kDialoghi[] = {
    {"MessaggioDellAvvio", false, [](wMain*) {},
     [](wMain*, const std::function<void()>& durante) {
       ASSERT_NE(Messaggio(), nullptr);
       ASSERT_EQ(Messaggio()->text(), kFileTenuto);
       durante();
       Premi(Qt::Key_Return);
     },
     "In attesa di salvataggio: un nuovo algoritmo."},
    {"FinestraDiScaricamento", true, [](wMain*) {},
     [](wMain* w, const std::function<void()>& durante) {
       guitest::DialogAnswer<wSync> scarica([&](wSync& d) {
         durante();
         Premi(Qt::Key_Escape);
         // (Were the key taken by another dialog, the window is closed all
         // the same, so that the case goes on to say what went wrong.)
         Pausa(200);
         if (d.isVisible()) d.close();
       });
       guitest::Controllo<CustTabButton>(w, "cmdStorico")->Push();
       guitest::Controllo<CustButton>(w->cntStorico(), "cmdAggiornaEstrazioni")->Push();
       ASSERT_TRUE(scarica.opened);
     },
     "In attesa di salvataggio: un nuovo algoritmo."},
    {"NomeDelSistema", true,
     [](wMain* w) {
       contCreaSistema* p = w->cntCreaSist();
       guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
       guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
       p->ImportaNumeri({3, 8, 15, 22, 41, 57, 70});
       guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
       ASSERT_TRUE(guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, 60000));
       // The run's end is said; the player closes it.
       ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 10000));
       Premi(Qt::Key_Return);
       ASSERT_TRUE(p->SistemaDisponibile());
     },
     [](wMain* w, const std::function<void()>& durante) {
       guitest::DialogAnswer<wNomeSistema> nome([&](wNomeSistema& d) {
         durante();
         d.txtNome->selectAll();
         QTest::keyClicks(d.txtNome, QStringLiteral("Sistema alla chiusura"));
         QTest::keyClick(d.txtNome, Qt::Key_Return);
       });
       guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
       ASSERT_TRUE(nome.opened);
     },
     "In attesa di salvataggio: un nuovo algoritmo e il sistema \"Sistema alla chiusura\"."},
};

void PrintTo(const DialogoDurante& d, std::ostream* os) { *os << d.nome; }

class CloseDuringADialog : public ::testing::TestWithParam<DialogoDurante> {};
class CloseDuringADialogChild : public ::testing::TestWithParam<DialogoDurante> {};

TEST_P(CloseDuringADialog, TheQuestionComesOnceItIsClosed) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(
      QStringLiteral("Dialoghi/CloseDuringADialogChild.DISABLED_Run/") + QString::fromLatin1(GetParam().nome), &output))
      << output.toStdString();
}

TEST_P(CloseDuringADialogChild, DISABLED_Run) {
  const DialogoDurante& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  std::unique_ptr<testsupport::AltroProgramma> altro;
  const QString file = AvviaColFileTenuto(dir, altro);
  QPointer<wMain> w = wMain::Instance();
  ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 30000));
  if (c.rispondiAllAvvio) {
    Premi(Qt::Key_Return);
    ASSERT_TRUE(guitest::WaitUntil([] { return !mFunz::DialogoAperto(); }, 10000));
  }
  c.prepara(w);
  // A new algorithm waits for the file another program holds.
  guitest::Controllo<CustTabButton>(w, "cmdAlgoritmi")->Push();
  guitest::Controllo<CustButton>(w->cntAlgoritmi(), "cmdNuovoAlgoritmo")->Push();

  // The window is asked to close while the dialog is open, as the window
  // system asks it (its close button): nothing is asked over the dialog.
  bool domandaSopra = true, apertaDurante = false;
  c.apri(w, [&] {
    App::ChiusuraDalSistema(w);
    Pausa(700);
    apertaDurante = !w.isNull() && w->isVisible();
    domandaSopra = false;
    for (QMessageBox* m : Messaggi())
      if (m->text().startsWith("In attesa di salvataggio")) domandaSopra = true;
    guitest::SaveArtifact(QApplication::activeModalWidget(), "main",
                          QStringLiteral("one_dialog_close_during_%1.png").arg(c.nome));
  });
  EXPECT_TRUE(apertaDurante) << "the window closed under the dialog";
  EXPECT_FALSE(domandaSopra) << "the close's question came over the dialog";
  EXPECT_TRUE(log.Contains("wMain - chiusura chiesta con un dialogo aperto: fatta appena è chiuso"))
      << log.Lines().join('\n').toStdString();

  // Closed, the dialog leaves its turn to the close's question.
  ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 30000)) << log.Lines().join('\n').toStdString();
  QMessageBox* domanda = Messaggio();
  EXPECT_EQ(domanda->text(), QString::fromUtf8(c.domanda));
  // What the saves wait for, as it is: the file, which the other program
  // still holds.
  EXPECT_TRUE(domanda->informativeText().startsWith(
      "Il salvataggio avverrà appena il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è "
      "disponibile: ora è usato da un altro programma."))
      << domanda->informativeText().toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), domanda);
  guitest::SaveArtifact(domanda, "main", QStringLiteral("one_dialog_close_question_after_%1.png").arg(c.nome));
  // "No": closed at once, without saving.
  Premi(Qt::Key_Escape);
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Contains("wMain - finestra chiusa, chiesto dal giocatore")) << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Contains("FileUtente - non scritto un nuovo algoritmo: chiusura senza salvare, scelta dal giocatore"))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(Messaggi().isEmpty());
  altro.reset();
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI"), 0);
  EXPECT_EQ(Numero(file, "select count(*) from SS01_SISTEMI where SS01_NOME = 'Sistema alla chiusura'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialoghi, CloseDuringADialog, ::testing::ValuesIn(kDialoghi),
                         [](const ::testing::TestParamInfo<DialogoDurante>& i) { return std::string(i.param.nome); });
INSTANTIATE_TEST_SUITE_P(Dialoghi, CloseDuringADialogChild, ::testing::ValuesIn(kDialoghi),
                         [](const ::testing::TestParamInfo<DialogoDurante>& i) { return std::string(i.param.nome); });

// ---- the close's question follows the hold --------------------------------------------

// The close's question says what the save waits for as it is while the
// question is open: the other program's hold, then, once it lets the file
// go, that the save waits only for the answer (as the pages' notices
// follow it).
TEST(CloseQuestionFollowsTheHold, ItSaysTheFileIsFreeOnceItIs) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("CloseQuestionFollowsTheHoldChild.DISABLED_Run", &output))
      << output.toStdString();
}

TEST(CloseQuestionFollowsTheHoldChild, DISABLED_Run) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  std::unique_ptr<testsupport::AltroProgramma> altro;
  const QString file = AvviaColFileTenuto(dir, altro);
  QPointer<wMain> w = wMain::Instance();
  NuovoAlgoritmoColFileTenuto(w);
  Pausa(300);
  w->close();
  ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 30000));
  QPointer<QMessageBox> domanda = Messaggio();
  EXPECT_EQ(domanda->text(), "In attesa di salvataggio: un nuovo algoritmo.");
  const QString resto = QStringLiteral(
      "\n\nSalvare prima di chiudere il programma?\n«Sì»: il programma chiede il nome del nuovo algoritmo, salva e "
      "poi si chiude da solo (chiudendo di nuovo la finestra si può rinunciare).\n«No»: il programma si chiude "
      "subito, senza salvare.");
  EXPECT_EQ(domanda->informativeText(),
            "Il salvataggio avverrà appena il file dei sistemi salvati, degli algoritmi e delle impostazioni di "
            "stampa è disponibile: ora è usato da un altro programma." +
                resto);
  // The other program lets the file go while the question is open.
  altro.reset();
  const QString libero = QStringLiteral(
      "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa ora è disponibile: il salvataggio "
      "attende solo la tua risposta.");
  ASSERT_TRUE(guitest::WaitUntil([&] { return domanda && domanda->informativeText() == libero + resto; }, 30000))
      << (domanda ? domanda->informativeText().toStdString() : std::string("(chiusa)"));
  EXPECT_EQ(Messaggio(), domanda) << "the same question, not another";
  EXPECT_TRUE(domanda->screen()->availableGeometry().contains(domanda->frameGeometry()));
  guitest::SaveArtifact(domanda, "main", "close_question_after_the_hold.png");
  // Nothing is written meanwhile: the answer decides. "No".
  Pausa(500);
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI"), 0);
  Premi(Qt::Key_Escape);
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 30000))
      << log.Lines().join('\n').toStdString();
  EXPECT_EQ(Numero(file, "select count(*) from AL01_ALGORITMI"), 0);
}

// ---- the window manager's close under X -----------------------------------------------

TEST(OneDialogAtATimeUnderX, TheWindowManagersCloseDuringAMessageIsKept) {
  // A display of its own.
  guitest::SchermoX x;
  ASSERT_TRUE(x.Pronto()) << x.Errore().toStdString();
  QString output;
  const bool passato = guitest::RunInOwnProcess("OneDialogAtATimeUnderXChild.DISABLED_ChiusuraDalGestore", &output,
                                                {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}});
  EXPECT_TRUE(passato) << output.toStdString();
}

TEST(OneDialogAtATimeUnderXChild, DISABLED_ChiusuraDalGestore) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  damagedfolders::FirstStart(dir.filePath("data/"));
  guitest::StartProgramOn(dir.filePath("data/"));
  QPointer<wMain> w = wMain::Instance();
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w->isVisible() && w->windowHandle()->isExposed(); }, 20000));
  Pausa(300);
  ASSERT_TRUE(Messaggi().isEmpty());
  // A message the program says by itself, over the window.
  mFunz::DiDaSolo(QStringLiteral("Quintora"), QStringLiteral("Un messaggio del programma."), QString());
  ASSERT_TRUE(guitest::WaitUntil([] { return Messaggio() != nullptr; }, 10000));
  ASSERT_TRUE(guitest::ChiediChiusuraComeIlGestore(static_cast<quint32>(w->winId())));
  Pausa(1000);
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible()) << "closed under its message";
  EXPECT_NE(Messaggio(), nullptr);
  EXPECT_TRUE(log.Contains("wMain - chiusura chiesta con un dialogo aperto: fatta appena è chiuso"))
      << "the request was dropped\n"
      << log.Lines().join('\n').toStdString();
  guitest::SaveArtifact(w, "main", "one_dialog_window_manager_close_kept.png");
  // The player closes the message: the window closes, as asked.
  Premi(Qt::Key_Return);
  ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 20000))
      << log.Lines().join('\n').toStdString();
  EXPECT_TRUE(log.Contains("wMain - finestra chiusa, chiesto dal giocatore")) << log.Lines().join('\n').toStdString();
}

// ---- messages that wait ----------------------------------------------------------------

TEST(OneDialogAtATime, WaitingMessagesComeInOrderAndGoUnshownWithTheWindow) {
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("OneDialogAtATimeChild.DISABLED_DueMessaggi", &output)) << output.toStdString();
}

TEST(OneDialogAtATimeChild, DISABLED_DueMessaggi) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Log::Capture log;
  damagedfolders::FirstStart(dir.filePath("data/"));
  guitest::StartProgramOn(dir.filePath("data/"));
  QPointer<wMain> w = wMain::Instance();
  App::AscoltaFineDallEsterno(qApp);
  QAction* informazioni = MainMenuBar::Instance()->ItemNamed("mnuInfoSu");
  auto spiega = [](const char* quale) { return QStringLiteral("Il %1 dei due.").arg(QString::fromLatin1(quale)); };

  // Said while the about window is open: they wait for it, then come one
  // at a time, in the order said.
  int mostratiDurante = -1;
  {
    guitest::DialogAnswer<wInfo> aperta([&](wInfo&) {
      mFunz::DiDaSolo(QStringLiteral("Quintora"), QStringLiteral("Primo messaggio."), spiega("primo"));
      mFunz::DiDaSolo(QStringLiteral("Quintora"), QStringLiteral("Secondo messaggio."), spiega("secondo"));
      Pausa(500);
      mostratiDurante = static_cast<int>(Messaggi().size());
      for (QMessageBox* m : Messaggi()) m->accept();
      Premi(Qt::Key_Escape);
    });
    informazioni->trigger();
    ASSERT_TRUE(aperta.opened);
  }
  EXPECT_EQ(mostratiDurante, 0) << "a message came over the about window";
  QStringList venuti;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(guitest::WaitUntil([] { return !Messaggi().isEmpty(); }, 10000)) << venuti.join(" | ").toStdString();
    Pausa(200);
    ASSERT_EQ(Messaggi().size(), 1) << "two messages at once";
    venuti << Messaggi().first()->text();
    if (i == 0) guitest::SaveArtifact(w, "main", "one_dialog_first_of_two_messages.png");
    Premi(Qt::Key_Return);
  }
  EXPECT_EQ(venuti, (QStringList{"Primo messaggio.", "Secondo messaggio."}));
  Pausa(300);
  EXPECT_TRUE(Messaggi().isEmpty());

  // Two wait behind the about window when the program is asked to end: the
  // window closes, they are never shown, and the debug log says them.
  int mostratiDopo = 0;
  QTimer guarda;
  QObject::connect(&guarda, &QTimer::timeout, [&] { mostratiDopo += static_cast<int>(Messaggi().size()); });
  {
    guitest::DialogAnswer<wInfo> aperta([&](wInfo&) {
      mFunz::DiDaSolo(QStringLiteral("Quintora"), QStringLiteral("Terzo messaggio."), spiega("terzo"));
      mFunz::DiDaSolo(QStringLiteral("Quintora"), QStringLiteral("Quarto messaggio."), spiega("quarto"));
      guarda.start(5);
      ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
      ASSERT_TRUE(guitest::WaitUntil([&w] { return w.isNull() || !w->isVisible(); }, 20000));
    });
    informazioni->trigger();
    ASSERT_TRUE(aperta.opened);
  }
  Pausa(1000);
  guarda.stop();
  ASSERT_TRUE(w.isNull() || !w->isVisible());
  EXPECT_EQ(mostratiDopo, 0) << "a message was shown after the window closed";
  EXPECT_TRUE(log.Contains("wMain - finestra chiusa, chiesto dall'esterno")) << log.Lines().join('\n').toStdString();
  const QString terzo =
      "mFunz - messaggio non mostrato (la finestra si è chiusa): Quintora - Terzo messaggio. - " + spiega("terzo");
  const QString quarto =
      "mFunz - messaggio non mostrato (la finestra si è chiusa): Quintora - Quarto messaggio. - " + spiega("quarto");
  const QStringList righe = log.Lines();
  ASSERT_TRUE(righe.contains(terzo)) << righe.join('\n').toStdString();
  ASSERT_TRUE(righe.contains(quarto)) << righe.join('\n').toStdString();
  EXPECT_LT(righe.indexOf(terzo), righe.indexOf(quarto));
  EXPECT_EQ(righe.filter("messaggio non mostrato").size(), 2) << righe.join('\n').toStdString();

  // Said after the window has gone: written to the log, never shown.
  mFunz::DiDaSolo(QStringLiteral("Quintora"), QStringLiteral("Quinto messaggio."), spiega("quinto"));
  Pausa(300);
  EXPECT_TRUE(Messaggi().isEmpty());
  EXPECT_TRUE(
      log.Contains("mFunz - messaggio non mostrato (la finestra si è chiusa): Quintora - Quinto messaggio. - " +
                   spiega("quinto")))
      << log.Lines().join('\n').toStdString();
}

}  // namespace
