// Start-up of the application shell: main window, menu bar, notifications.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <unistd.h>

#include "PaginaWeb.h"
#include "AppMain.h"
#include "Log.h"
#include "MainMenuBar.h"
#include "TestSupport.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

class FakeCenter : public NotificationCenter {
 public:
  void deliverNotification(const UserNotification& n) override {
    if (!AskShouldPresent(n)) return;
    delivered.push_back(n);
    NotifyDelivered(n);
  }
  void Click(int activationType) {
    UserNotification n = delivered.back();
    n.activationType = activationType;
    NotifyActivated(n);
  }
  std::vector<UserNotification> delivered;
};

using testsupport::UrlRecorder;

FakeCenter* g_center = nullptr;
UrlRecorder* g_urls = nullptr;
QStringList* g_dialogs = nullptr;
QTemporaryDir* g_root = nullptr;

class Shell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QUINTORA_SITE_URL", "https://sito.test");
    g_root = new QTemporaryDir;
    g_urls = new UrlRecorder;
    g_dialogs = new QStringList;
    App::SetBrowser(g_urls->Browser());
    mFunz::DialogHandler h;
    h.showDialog = [](const QString&, const QString& m, const QString&, bool) { *g_dialogs << m; };
    mFunz::SetDialogHandler(h);
    App::SetNotificationCenterFactory([] {
      auto c = std::make_unique<FakeCenter>();
      g_center = c.get();
      return c;
    });
    // No shipped folder at all: the start goes on and the window still opens.
    App::SetStartupOverrides(g_root->filePath("missing/"), g_root->filePath("data/"));
    App::Event_Open();
    // What the start has to tell comes over the window once it has painted.
    testsupport::WaitUntil([] { return g_dialogs->size() >= 3; }, 10000);
  }
  // The data folder goes with the suite (the program's data folder would be
  // left in the system's temporary folder otherwise).
  static void TearDownTestSuite() {
    delete g_root;
    g_root = nullptr;
  }
  static MainMenuBar* Bar() { return MainMenuBar::Instance(); }
};

TEST_F(Shell, StartsWithoutShippedFilesAndShowsTheMainWindow) {
  // The missing archive is said, and never created empty.
  EXPECT_EQ(*g_dialogs, (QStringList{"3. itmOrig.Exists = False", "Impossibile aprire l'archivio delle estrazioni.",
                                      "Impossibile aprire il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa."}));
  EXPECT_FALSE(QFile::exists(g_root->filePath("data/IniFiles/Quintora.s3db")));
  EXPECT_FALSE(QFile::exists(g_root->filePath("data/IniFiles/UserData.s3db")));
  ASSERT_TRUE(wMain::HasInstance());
  wMain* w = wMain::Instance();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Quintora - Ver. 2.48");
  EXPECT_EQ(w->menuBar(), Bar());
  EXPECT_NE(App::macNotifyCenter(), nullptr);
  EXPECT_NE(App::macNotifyCenterDelegate(), nullptr);
  EXPECT_NE(App::cStart(), nullptr);
  int mainWindows = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<wMain*>(top)) ++mainWindows;
  EXPECT_EQ(mainWindows, 1);
}

TEST_F(Shell, MenuBarHoldsEveryMenuInOrder) {
  struct Menu {
    const char* name;
    const char* caption;
    int entries;
    int separators;
  };
  const Menu menus[] = {{"FileMenu", "&File", 1, 0},
                        {"EditMenu", "&Edit", 8, 2},
                        {"mnuStatistiche", "&Statistiche", 16, 5},
                        {"mnuHelp", "&Help", 11, 2}};
  const QList<QAction*> top = Bar()->actions();
  ASSERT_EQ(top.size(), 4);
  for (int i = 0; i < 4; ++i) {
    QMenu* m = top[i]->menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), menus[i].name);
    EXPECT_EQ(m->title(), menus[i].caption);
    EXPECT_EQ(m->actions().size(), menus[i].entries) << menus[i].name;
    int separators = 0;
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) {
        ++separators;
        EXPECT_TRUE(a->text().isEmpty()) << "a separator's text shows beside its line";
      }
      if (i >= 2) EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    }
    EXPECT_EQ(separators, menus[i].separators) << menus[i].name;
  }
}

TEST_F(Shell, ItemsHaveTheirCaptionsAndShortcuts) {
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Item items[] = {
      {"FileQuit", "&Quit", "Ctrl+Q"},
      {"EditUndo", "&Undo", "Ctrl+Z"},
      {"EditCut", "Cu&t", "Ctrl+X"},
      {"EditCopy", "&Copy", "Ctrl+C"},
      {"EditPaste", "&Paste", "Ctrl+V"},
      {"EditClear", "&Delete", ""},
      {"EditSelectAll", "Select &All", "Ctrl+A"},
      {"mnuStatsFreqAmbi", "Frequenza Ambi", ""},
      {"mnuStatsNumeriInUscitaRit", "Andamento dei ritardi per numero", ""},
      {"mnuStatsPronNumSpia", "Pronostico numeri Spia e Simpatici", ""},
      {"mnuStatsMediaVincite", "Importi Medi per Vincita", ""},
      {"mnuVideoTutorial", "Guida per iniziare", ""},
      {"mnuSitoWeb", "Visita il sito web...", ""},
      {"mnuInfoSu", "Informazioni su...", ""},
  };
  for (const Item& it : items) {
    QAction* a = Bar()->ItemNamed(it.name);
    ASSERT_NE(a, nullptr) << it.name;
    EXPECT_EQ(a->text(), it.caption);
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), it.shortcut) << it.name;
  }
  // The two separators that share a name keep their indexes, 1 then 0.
  QList<int> indexes;
  for (QAction* a : Bar()->MenuNamed("mnuStatistiche")->actions())
    if (a->objectName() == "mnuStatsSep3") indexes << a->property("index").toInt();
  EXPECT_EQ(indexes, (QList<int>{1, 0}));
}

TEST_F(Shell, HelpItemsOpenTheProductPages) {
  struct Item {
    const char* name;
    const char* url;
  };
  const Item items[] = {
      {"mnuVideoTutorial", "https://sito.test/come-iniziare/"},
      {"mnuGuidaAiSistemi", "https://sito.test/sistemi/"},
      {"mnuGuidaAgliAlgoritmi", "https://sito.test/algoritmi/"},
      {"mnuGuidaVerificaSistema", "https://sito.test/verifica-sistema/"},
      {"mnuGuidaGiocaOnLine", "https://sito.test/gioca-online/"},
      {"mnuGuidaSettingStampante", "https://sito.test/impostazioni-stampante/"},
      {"mnuGuidaStatistiche", "https://sito.test/statistiche/"},
      {"mnuSitoWeb", "https://sito.test"},
  };
  for (const Item& it : items) {
    g_urls->urls.clear();
    Bar()->ItemNamed(it.name)->trigger();
    EXPECT_EQ(g_urls->urls, QStringList{it.url}) << it.name;
  }
}

TEST_F(Shell, NewVersionNoticeAndItsClick) {
  ASSERT_NE(g_center, nullptr);
  g_center->delivered.clear();
  {
    Log::Capture log;
    wMain::Instance()->VisualizzaPopupNuovaVersione("2.49");
    EXPECT_EQ(log.Lines(), (QStringList{"wMain.ShowMessagePopup", "wMain.ShowMessagePopupTargetMacOS",
                                        "wMain.ShowMessagePopupShow Popup!"}));
  }
  ASSERT_EQ(g_center->delivered.size(), 1u);
  const UserNotification& n = g_center->delivered.back();
  EXPECT_EQ(n.Title, "Quintora - Vers. 2.49");
  EXPECT_EQ(n.subTitle, "Nuova versione disponibile.");
  EXPECT_EQ(n.informativeText, "Vai su https://sito.test e scaricala.");

  struct Click {
    int activationType;
    QStringList opened;
  };
  const Click clicks[] = {{1, {"https://sito.test/download/?mov=upd"}}, {2, {}}, {0, {}}};
  for (const Click& c : clicks) {
    g_urls->urls.clear();
    g_center->Click(c.activationType);
    EXPECT_EQ(g_urls->urls, c.opened) << c.activationType;
  }
}

TEST_F(Shell, WindowsToastEventsAreLogged) {
  WinUserNotificationCenter toasts;
  EXPECT_EQ(toasts.list, nullptr);
  const UserNotification n;
  struct Dismissal {
    qint64 reason;
    const char* line;
  };
  const Dismissal dismissals[] = {{0, "WinUserNotificationCenter.Dismissed - r: User Cancelled"},
                                  {1, "WinUserNotificationCenter.Dismissed - r: Application Hidden"},
                                  {2, "WinUserNotificationCenter.Dismissed - r: Time Out"},
                                  {7, "WinUserNotificationCenter.Dismissed - r: 7"},
                                  {-3, "WinUserNotificationCenter.Dismissed - r: -3"}};
  for (const Dismissal& d : dismissals) {
    Log::Capture log;
    toasts.Dismissed(n, d.reason);
    EXPECT_EQ(log.Lines(), QStringList{d.line}) << d.reason;
  }
  {
    Log::Capture log;
    toasts.Failed(n, -1);
    EXPECT_EQ(log.Lines(), QStringList{"WinUserNotificationCenter.Failed - ErrorCode: -1"});
  }
  Log::Capture log;
  g_urls->urls.clear();
  toasts.Activated(n);  // whatever the activation, the download page opens
  EXPECT_EQ(log.Lines(), QStringList{"WinUserNotificationCenter.Activated - Activated."});
  EXPECT_EQ(g_urls->urls, QStringList{"https://sito.test/download/?mov=upd"});
}

TEST_F(Shell, EditMenuWorksOnTheFocusedTextField) {
  auto* field = new QLineEdit(wMain::Instance());
  field->setText("Quintora");
  field->show();
  field->setFocus();
  QApplication::setActiveWindow(wMain::Instance());
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), field);
  Bar()->ItemNamed("EditSelectAll")->trigger();
  EXPECT_EQ(field->selectedText(), "Quintora");
  Bar()->ItemNamed("EditClear")->trigger();
  EXPECT_EQ(field->text(), "");
  Bar()->ItemNamed("EditUndo")->trigger();
  EXPECT_EQ(field->text(), "Quintora");
  delete field;
}

// Runs `show` while a timer reads the captions of the message box it opens and
// presses the button captioned `press`.
QStringList AnswerBox(const QString& press, const std::function<void()>& show) {
  QStringList captions;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer.stop();
    for (QAbstractButton* b : box->buttons()) captions << b->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == press) b->click();
  });
  timer.start(20);
  show();
  // Opened without a nested event loop: `show` has returned; the box is
  // answered meanwhile.
  testsupport::WaitUntil([&] { return !timer.isActive() && QApplication::activeModalWidget() == nullptr; }, 20000);
  captions.sort();
  return captions;
}

TEST_F(Shell, QuestionsOfferSiAndNo) {
  App::InstallGuiDialogs();
  const QString si = QString::fromUtf8("Sì");
  struct Case {
    QString press;
    bool answer;
  };
  for (const Case& c : {Case{si, true}, Case{"No", false}}) {
    bool answer = !c.answer;
    const QStringList captions = AnswerBox(c.press, [&] {
      mFunz::ShowQuestionYesNo("Quintora", "Eliminare il sistema?", "", nullptr, [&](bool si) { answer = si; });
    });
    EXPECT_EQ(captions, (QStringList{"No", si}));
    EXPECT_EQ(answer, c.answer) << c.press.toStdString();
  }
  EXPECT_EQ(AnswerBox(si, [] { mFunz::ShowDialog("Quintora", "Domanda", "", true); }), (QStringList{"No", si}));
  mFunz::DialogHandler h;
  h.showDialog = [](const QString&, const QString& m, const QString&, bool) { *g_dialogs << m; };
  mFunz::SetDialogHandler(h);
}

// A message box is as wide as the sentence that explains it, so a short one
// stands on one line (Qt sized it to its first line and wrapped the
// explanation to three); a long one still wraps, inside a box that fits the
// screen. The boxes are kept as pictures.
TEST_F(Shell, MessageBoxesAreWideEnoughForTheirSentence) {
  App::InstallGuiDialogs();
  const QString lunga = QString::fromUtf8(
      "Il sistema salvato contiene dati non validi o mancanti, che non sono stati caricati (le condizioni che ne "
      "dipendono sono azzerate): 2 numeri fuori da 1..90, 3 colonne non valide.");
  const struct {
    const char* name;
    QString message, explanation;
    bool question;
    int lines;  // lines of the explanation; 0: wrapped, as many as it takes
  } cases[] = {
      {"messaggio_breve", "Elaborazione terminata", QString::fromUtf8("Il sistema è stato elaborato correttamente."),
       false, 1},
      {"domanda_a_paragrafi", "Eliminazione sistema",
       QString::fromUtf8("Stai per eliminare questo sistema.\n\nSe prosegui non potrai più recuperarlo.\n\nSicuro "
                         "di voler cancellare?"),
       true, 5},
      {"messaggio_lungo", "Sistema caricato in parte", lunga, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int height = 0, lineSpacing = 0, width = 0, screen = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      timer.stop();
      auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
      if (label) {
        // The height of its lines at the width it has.
        const QFontMetrics metrics = label->fontMetrics();
        height = metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 100000), Qt::TextWordWrap, label->text())
                     .height();
        lineSpacing = metrics.lineSpacing();
      }
      width = box->width();
      screen = box->screen()->availableGeometry().width();
      const QString folder = testsupport::BinaryPath("artifacts/app");
      QDir().mkpath(folder);
      box->grab().save(folder + "/" + QString::fromLatin1(c.name) + ".png");
      box->buttons().first()->click();
    });
    timer.start(20);
    if (c.question) mFunz::ShowQuestionYesNo("Elimina Sistema", c.message, c.explanation, nullptr, [](bool) {});
    else mFunz::ShowDialog("Quintora", c.message, c.explanation, false);
    testsupport::WaitUntil([&] { return !timer.isActive() && QApplication::activeModalWidget() == nullptr; }, 20000);
    ASSERT_GT(lineSpacing, 0) << "no explanation shown";
    if (c.lines > 0) {
      EXPECT_LT(height, c.lines * lineSpacing + lineSpacing / 2) << "the explanation wraps";
    } else {
      EXPECT_GE(height, 2 * lineSpacing) << "a long explanation wraps";
      EXPECT_LT(width, screen) << "the box is wider than the screen";
    }
  }
  mFunz::DialogHandler h;
  h.showDialog = [](const QString&, const QString& m, const QString&, bool) { *g_dialogs << m; };
  mFunz::SetDialogHandler(h);
}

// A message whose cause has ended goes from the screen as if answered: the
// box shown with that text closes; another text closes nothing.
TEST_F(Shell, AMessageWhoseCauseEndedIsClosed) {
  App::InstallGuiDialogs();
  const QString testo = QString::fromUtf8("Il file è usato da un altro programma.");
  bool chiusoAltro = false, chiuso = false;
  QTimer::singleShot(50, [&chiusoAltro] {
    mFunz::ChiudiDialogo(QStringLiteral("Un altro messaggio."));
    chiusoAltro = QApplication::activeModalWidget() != nullptr;
  });
  QTimer::singleShot(100, [testo, &chiuso] {
    mFunz::ChiudiDialogo(testo);
    chiuso = true;
  });
  mFunz::ShowDialog("Quintora", testo, "", false);
  EXPECT_NE(QApplication::activeModalWidget(), nullptr) << "opened at once";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return chiuso && QApplication::activeModalWidget() == nullptr; }, 20000));
  EXPECT_TRUE(chiusoAltro) << "another text closed it";
  mFunz::ChiudiDialogo(testo);  // none shown: nothing happens
  mFunz::DialogHandler h;
  h.showDialog = [](const QString&, const QString& m, const QString&, bool) { *g_dialogs << m; };
  mFunz::SetDialogHandler(h);
}

TEST_F(Shell, CloseReleasesTheNotificationCentre) {
  App::Event_Close();
  EXPECT_EQ(App::macNotifyCenter(), nullptr);
  EXPECT_EQ(App::macNotifyCenterDelegate(), nullptr);
}

// What the program says by itself waits in one queue: nothing opens over a
// dialog the player has open, and then one at a time, in the order said,
// each once the one before is closed (the window layer opens it and
// returns: no caller waits). What follows a message runs once it is closed,
// unless its object has gone; a message whose cause ended while it waited is
// dropped unsaid; what a command run from its queue says joins the queue;
// once the window has gone, nothing is shown and the debug log keeps what
// was not.
TEST(MessageQueue, OneAtATimeInOrderAfterTheDialogOpen) {
  bool aperto = true;
  QStringList mostrati, seguiti, chiesti;
  QList<std::function<void()>> daChiudere;
  std::function<void(bool)> risposta;
  mFunz::DialogHandler h;
  h.showDialog = [&](const QString&, const QString& m, const QString&, bool) { mostrati << "subito " + m; };
  h.dialogOpen = [&aperto] { return aperto; };
  h.openDialog = [&](const QString&, const QString& m, const QString&, QObject*, std::function<void()> chiuso) {
    mostrati << m;
    daChiudere << std::move(chiuso);
    return true;
  };
  h.openQuestion = [&](const QString&, const QString& m, const QString&, QObject*, std::function<void(bool)> r) {
    chiesti << m;
    risposta = std::move(r);
    return true;
  };
  const mFunz::DialogHandler prima = mFunz::SetDialogHandler(h);
  mFunz::IniziaMessaggi();
  auto chiudiIlPrimo = [&] { daChiudere.takeFirst()(); };
  auto pausa = [] { testsupport::WaitUntil([] { return false; }, 150); };

  // Said while the player's dialog is open: nothing comes, nobody waits.
  QObject pagina;
  mFunz::DiDaSolo("T", "Primo", "", &pagina, [&] { seguiti << "dopo il primo"; });
  mFunz::DiDaSolo("T", "Secondo", "");
  mFunz::ChiediDaSolo("T", "Terzo?", "", &pagina, [&](bool si) { seguiti << (si ? "sì" : "no"); });
  pausa();
  EXPECT_TRUE(mostrati.isEmpty());
  EXPECT_EQ(mFunz::InCoda(), 3);
  EXPECT_TRUE(mFunz::DialogoAperto()) << "what waits counts as open for whoever waits too";
  // The dialog closed: the first, alone, until it is closed.
  aperto = false;
  mFunz::GuardaCoda();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return mostrati.size() == 1; }, 2000));
  pausa();
  EXPECT_EQ(mostrati, QStringList{"Primo"});
  chiudiIlPrimo();
  EXPECT_EQ(seguiti, QStringList{"dopo il primo"});
  ASSERT_TRUE(testsupport::WaitUntil([&] { return mostrati.size() == 2; }, 2000));
  chiudiIlPrimo();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return chiesti.size() == 1; }, 2000));
  EXPECT_EQ(chiesti, QStringList{"Terzo?"});
  std::exchange(risposta, nullptr)(true);
  EXPECT_EQ(seguiti, (QStringList{"dopo il primo", "sì"}));
  EXPECT_EQ(mostrati, (QStringList{"Primo", "Secondo"}));
  EXPECT_FALSE(mFunz::DialogoAperto());

  // Its cause ended while it waited: dropped unsaid; what follows a message
  // whose object has gone does not run.
  aperto = true;
  {
    QObject andata;
    mFunz::DiDaSolo("T", "Finito prima", "");
    mFunz::DiDaSolo("T", "Quarto", "", &andata, [&] { seguiti << "dopo il quarto"; });
  }
  mFunz::ChiudiDialogo("Finito prima");
  EXPECT_EQ(mFunz::InCoda(), 1);
  aperto = false;
  mFunz::GuardaCoda();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return mostrati.size() == 3; }, 2000));
  EXPECT_EQ(mostrati.last(), "Quarto");
  chiudiIlPrimo();
  EXPECT_EQ(seguiti.size(), 2);

  // A command run from its queue: its plain message joins the queue.
  {
    mFunz::ComandoInCoda inCoda;
    mFunz::ShowDialog("T", "Dal comando", "", false);
  }
  EXPECT_EQ(mostrati.last(), "Dal comando");
  chiudiIlPrimo();
  // Said in answer to the player: opened at once when nothing is open,
  // without a nested event loop (the window layer opens it and returns)...
  mFunz::ShowDialog("T", "Diretto", "", false);
  EXPECT_EQ(mostrati.last(), "Diretto") << "a direct answer is shown at once";
  chiudiIlPrimo();
  // ... and in its turn over a dialog open; a question's answer comes to
  // what asked it, once.
  aperto = true;
  int risposte = 0;
  mFunz::ShowQuestionYesNo("T", "Eliminare?", "", &pagina, [&](bool si) {
    ++risposte;
    seguiti << (si ? "eliminare sì" : "eliminare no");
  });
  pausa();
  EXPECT_EQ(chiesti.size(), 1) << "asked over the dialog open";
  aperto = false;
  mFunz::GuardaCoda();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return chiesti.size() == 2; }, 2000));
  std::exchange(risposta, nullptr)(true);
  pausa();
  EXPECT_EQ(risposte, 1);
  EXPECT_EQ(seguiti.last(), "eliminare sì");

  // The window gone: what waited and what comes after is logged, not shown.
  Log::Capture log;
  aperto = true;
  mFunz::DiDaSolo("T", "Quinto", "detto");
  mFunz::FinisciMessaggi(QStringLiteral("la finestra si è chiusa"));
  aperto = false;
  mFunz::DiDaSolo("T", "Sesto", "detto");
  mFunz::GuardaCoda();
  pausa();
  EXPECT_EQ(mostrati.size(), 5);
  EXPECT_EQ(log.Lines().filter("mFunz - messaggio non mostrato"),
            (QStringList{"mFunz - messaggio non mostrato (la finestra si è chiusa): T - Quinto - detto",
                         "mFunz - messaggio non mostrato (la finestra si è chiusa): T - Sesto - detto"}));
  mFunz::IniziaMessaggi();
  mFunz::SetDialogHandler(prima);
}

// A program started with its output piped to a reader that has gone (a log
// viewer closed, `| head`) went on until its next log line, then ended without
// a word. Now the write fails and the program carries on.
TEST(ShellOutput, LogLinesToAClosedPipeLeaveTheProgramRunning) {
  App::IgnoreClosedOutput();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // nobody reads any more
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_GE(dup2(ends[1], STDERR_FILENO), 0);
  close(ends[1]);

  qWarning("wStatsPronNumSpia.ElaboraSimpatici");
  Log::Write("Check: 18 -> 85");
  errno = 0;
  const ssize_t written = write(STDERR_FILENO, "Check: 18 -> 68\n", 16);
  const int error = errno;

  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(written, -1);
  EXPECT_EQ(error, EPIPE);
}

}  // namespace
