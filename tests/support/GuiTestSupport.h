#pragma once
// Helpers for the tests of windows and pages: the whole program started on a
// temporary data folder, the dialogs captured, pictures kept for a person.

#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "TestSupport.h"

class QWidget;
class wMain;

namespace testsupport {
class DiscoPiccolo;
}

namespace guitest {

// A message or question shown through mFunz while the capture is installed.
struct ShownDialog {
  QString title, message, explanation;
  bool question = false;
  // The main window was shown when it came.
  bool overTheWindow = false;
};

// Captures mFunz's dialogs instead of showing them; questions get `answer`.
// The previous handler comes back when the capture ends.
class DialogCapture {
 public:
  explicit DialogCapture(bool answer = false);
  ~DialogCapture();
  DialogCapture(const DialogCapture&) = delete;
  DialogCapture& operator=(const DialogCapture&) = delete;

  bool answer;
  QList<ShownDialog> shown;
  // The messages the program closed, their cause ended (mFunz::ChiudiDialogo).
  QStringList closed;
  QStringList Messages() const;
};

// Starts the program once per test program, as the application does: Qt's
// own texts in Italian, data folder (a temporary one) filled from the build's
// shipped files, a silent notification centre, then the main window with
// every page opened on the real archive and shown. Dialogs met during the start are captured and kept
// in StartDialogs(). Returns the data folder ("/" at the end).
QString StartProgram();
QStringList StartDialogs();
// The same dialogs whole.
QList<ShownDialog> StartDialogsShown();
// StartProgram on the application-data folder a test prepared beforehand
// (its data folder is `appDataFolder` + "IniFiles/"), the dialogs of the
// start captured as StartProgram does. Returns the data folder.
QString StartProgramIn(const QString& appDataFolder);
// A first start on the small disk `disco`, filled first but for 16 KB (no
// room for the shipped files): StartProgramIn on its folder "data/".
// Returns the data folder (empty when the disk could not be filled).
QString StartProgramOnAFullDisk(testsupport::DiscoPiccolo& disco);
// StartProgram on the application-data folder a test prepared beforehand
// (its data folder is `appDataFolder` + "IniFiles/"), with the program's own
// message boxes (App::InstallGuiDialogs) in place of the capture: the test
// answers them as a player would. For a test program started in a process of
// its own for it. `shippedFolder`, when given, stands for the install's
// shipped files (one that lacks some, say). Returns the data folder.
QString StartProgramOn(const QString& appDataFolder, const QString& shippedFolder = {});
// Runs the case(s) of this test program that `filter` names (a disabled
// entry, "Suite.DISABLED_Name") in a process of its own, with the offscreen
// platform, and waits for its end: each starts the program once, whatever
// started in this process before. True when it passed; `output` gets what it
// printed. `environment` adds to (or changes) the child's environment (a
// display of its own, say).
bool RunInOwnProcess(const QString& filter, QString* output, const QMap<QString, QString>& environment = {});
// StartProgram, then the main window made the active one, as for a user
// working in it (keys reach the dialogs it opens); returns it.
wMain* StartProgramActive();

// For a case that needs the program as a fresh start leaves it (a page never
// opened yet, say): when this process has already started the program (the
// test program run whole, an earlier case first), runs the current case alone
// in a process of its own, its failures reported here, and returns true (the
// case returns at once); otherwise returns false and the case runs here.
bool RanInAFreshProgram();

// StartProgramOn, with every message box of the program answered as a
// player does (its one button) as long as the object lives, each read into
// `shown` and kept as a picture <area>/<name>-<n>.png, the window under the
// first as <area>/<name>-finestra.png. For a test program started in a
// process of its own for it.
class StartAnswered {
 public:
  StartAnswered(const QString& appDataFolder, const QString& area, const QString& name,
                const QString& shippedFolder = {});
  ~StartAnswered();
  StartAnswered(const StartAnswered&) = delete;
  StartAnswered& operator=(const StartAnswered&) = delete;

  // Waits until `count` boxes were answered and none is open; false when
  // they did not come.
  bool WaitFor(int count);

  QString dataFolder;
  QList<ShownDialog> shown;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where the pictures go: <build>/artifacts/<area>/<name>, folders made.
QString ArtifactPath(const QString& area, const QString& name);
// The widget (with its children) painted into an image and saved as PNG.
QImage SaveArtifact(QWidget* widget, const QString& area, const QString& name);

// The smallest rectangle holding the pixels of `area` darker than `soglia`
// (the ink of a dark text on a light ground); empty when there is none.
QRect Inchiostro(const QImage& image, const QRect& area, int soglia = 190);


// Runs the event loop until `done` is true or `timeoutMs` has passed;
// returns `done()` (see TestSupport.h).
using testsupport::WaitUntil;

}  // namespace guitest
