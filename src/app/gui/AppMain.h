#pragma once
// The running application: start-up, shutdown and the state every window reaches
// through App (start-up object, operators dictionary, notification centre).

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "App.h"
#include "AvvioDati.h"
#include "NotificationCenter.h"
#include "STARTUP.h"
#include "data/archive/TB01_GIOCAONLINE.h"

class QObject;
class QWidget;

namespace App {

// Set by Event_Open.
STARTUP* cStart();
QHash<QString, TB01_GIOCAONLINE>& dicGiocaOnline();
NotificationCenter* macNotifyCenter();
NotificationCenterDelegate* macNotifyCenterDelegate();

// Makes the notification centre Event_Open creates (tests install a fake).
using NotificationCenterFactory = std::function<std::unique_ptr<NotificationCenter>()>;
void SetNotificationCenterFactory(NotificationCenterFactory factory);
// Folders Event_Open's start-up object uses in place of the computed ones (tests).
void SetStartupOverrides(const QString& shippedFolder, const QString& appDataFolder);

// The application's Open event: folders and data files, notification centre,
// then the main window, shown.
void Event_Open();
// The application's Close event: releases the notification centre and its delegate.
void Event_Close();

// Message boxes for mFunz's dialogs, every one opened in the queue's turn
// with open() (modal to the window it is said over, no nested event loop)
// and left to the player; what follows it runs once it is answered. The
// queue looks again as soon as a window hides. Under X, the window system's requests to close the main
// window reach it also while a dialog blocks it (ChiusuraDalSistema).
void InstallGuiDialogs();
// Whether a dialog the player has to answer is shown, whatever its kind: a
// message or a question, a name prompt, the group picker, a file, print or
// page dialog, or any window of the program's that blocks the others (the
// about window, the download window, the statistics windows). What
// InstallGuiDialogs answers for mFunz::DialogoAperto.
bool DialogoSulloSchermo();
// The same but for the window `contesto` (a page, a window) belongs to: that
// window's own work is not kept waiting by it. What InstallGuiDialogs
// answers for mFunz::DialogoApertoSopra.
bool DialogoSulloSchermoSopra(const QObject* contesto);
// The window of its own (not the main window) that `contesto` belongs to,
// or, without it, the one the player is in now (a message or a prompt over
// it stands for the window under it); null for the main window. What
// InstallGuiDialogs answers for the window a message is said over.
QObject* FinestraPropria(const QObject* contesto);
// The window system asked `finestra` to close (its close button, Alt+F4):
// Qt drops such a request while a modal dialog blocks the window. For the
// main window it is made all the same, and the window keeps it until the
// dialog is closed (wMain::closeEvent); any other window is left to Qt.
void ChiusuraDalSistema(QWidget* finestra);

// Qt's own texts (file, print and page-setup dialogs, the menus of text
// fields, message-box buttons) in Italian whatever the desktop's language:
// Qt's Italian translations (qtbase_it, Debian's qt6-translations-l10n) from
// Qt's translations folder, and Qt's dialogs in place of the desktop's, which
// would speak the desktop's language. False, and a log line, when the
// translations are not installed.
bool InstallItalianQtTexts();

// Writing to an output nobody reads any more (a closed pipe or log stream)
// fails quietly instead of ending the program. Run calls it first.
void IgnoreClosedOutput();

// What the program sets before it makes its application object: the empty
// OpenGL context that embedded web views will share, and the attribute that
// has Qt share it. Run calls it; so does a test program that starts as the
// program does.
void PreparaApplicazione();

// Makes, on its first call in the running program, the OpenGL context that
// embedded web views share (see Run); a window calls it before it makes its
// first web view. Does nothing elsewhere (tests), where Qt WebEngine made the
// context as the application object was created.
void PreparaContestoWeb();

// A request from outside to end the program (SIGTERM, SIGINT, SIGHUP) ends it
// as the player does by closing the main window; a command that waits for a
// file another program holds gives up at once, writing nothing. Run sets it
// up; so does a test program that starts as the program does, once it has
// its application object (`owner`, which the reading of the requests lives
// in).
void AscoltaFineDallEsterno(QObject* owner);
// True once the program was asked to end from outside: nothing is asked of
// the player any more, and nothing waits for them.
bool FineRichiesta();
// Started as the program starts (Run); not started when the program's parts
// run without it (tests).
const QElapsedTimer& StartupTimer();

// A start on the data folder `cartellaDati`, which another copy of the
// program (process `processo`, 0 when unknown) holds and which did not bring
// its window forward, says so, through mFunz's dialogs; `letto` runs once
// the player has closed the message.
void DiGiaAperto(const QString& cartellaDati, qint64 processo, std::function<void()> letto);
// A start whose data folder's lock (`file`: the folder itself, or a lock
// file) is held by something that cannot be asked (`chi`: who, as CopiaUnica
// says it after "tenuto "; `fuoriVista`: one that cannot be seen from here)
// says so, naming what is held, the folder and what to do (`rimedio`);
// `letto` runs once the player has closed the message.
void InUso(const QString& cartellaDati, const QString& file, const QString& chi, const QString& rimedio,
           bool fuoriVista, std::function<void()> letto);

// What a start says when the lock file `file` of its data folder could not
// be used (`motivo`, as CopiaUnica says it, and what to do about it), naming
// the file: the program runs all the same, holding the folder's own lock
// (`conLaCartella`) when it could; when it listens for later starts
// (`ascolta`), a later start brings its window forward; when another
// program holds the socket's name (`canaleAltrui`), it says so. A fault of
// the data folder (`perLaCartella`) goes into the folder's one message.
avvio::Messaggio SenzaBlocco(const QString& file, const QString& motivo, const QString& rimedio, bool ascolta,
                             bool perLaCartella = false, const QString& canaleAltrui = {},
                             bool conLaCartella = false);
// What a copy that holds its data folder says when another program holds
// the socket's name of that folder (`canaleAltrui`, who): a later start
// cannot bring its window forward.
avvio::Messaggio CanaleDiAltri(const QString& cartellaDati, const QString& canaleAltrui);

// The whole program: start-up, event loop, shutdown.
int Run(int argc, char** argv);

}  // namespace App
