/*
 * Starts the whole program inside a test process and lets tests see and answer its dialogs.
 * StartProgram and StartProgramIn run the start under a DialogCapture, whose messages are then
 * kept in a process-wide list; StartProgramOn installs the program's own message boxes, which
 * StartAnswered accepts from a timer. Both paths set the notification factory and folder overrides
 * before App::Event_Open, then have the late pages built. A process-wide flag records that a start
 * was made, and RanInAFreshProgram uses it to move a case into a child process.
 */
#include "GuiTestSupport.h"

#include "DiscoPiccolo.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "AppMain.h"
#include "TestSupport.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace guitest {

namespace {

class SilentCenter : public NotificationCenter {
 public:
  void deliverNotification(const UserNotification&) override {}
};

// Filled by StartProgramIn alone; after StartProgramOn by itself it stays empty.
QList<ShownDialog>& StartMessages() {
  static QList<ShownDialog> messages;
  return messages;
}

bool MainWindowShown() { return wMain::HasInstance() && wMain::Instance()->isVisible(); }

}  // namespace

// The handlers hold this object's address, so it must stay in place while they are installed.
DialogCapture::DialogCapture(bool answer) : answer(answer) {
  mFunz::DialogHandler h;
  h.showDialog = [this](const QString& t, const QString& m, const QString& e, bool q) {
    shown.append({t, m, e, q, MainWindowShown()});
  };
  // The member is read at each question, so a test can change the answer between two questions.
  h.askYesNo = [this](const QString& t, const QString& m, const QString& e) {
    shown.append({t, m, e, true, MainWindowShown()});
    return this->answer;
  };
  h.closeDialog = [this](const QString& m) { closed.append(m); };
  // The captured messages are never open; the program's real dialogs (a
  // name prompt, a file dialog) are, as for the player.
  h.dialogOpen = &App::DialogoSulloSchermo;
  h.dialogOpenOver = &App::DialogoSulloSchermoSopra;
  // A message is said over the window the player is in, as on the screen.
  h.windowOf = &App::FinestraPropria;
  mFunz::SetDialogHandler(std::move(h));
}

DialogCapture::~DialogCapture() { mFunz::SetDialogHandler({}); }

QStringList DialogCapture::Messages() const {
  QStringList out;
  for (const ShownDialog& d : shown) out << d.message;
  return out;
}

namespace {

// The program a moment after its start: the pages behind the archive page are
// built once the window has painted; a window that does not paint builds them
// when they are first asked for, here.
void PagineDopoLAvvio() {
  wMain* w = wMain::Instance();
  WaitUntil([w] { return w->PagineCostruite(); }, 5000);
  w->cntCreaSist();
}

}  // namespace

// Set before App::Event_Open on both start paths, so even a start that is still running counts.
static bool& ProgramStarted() {
  static bool started = false;
  return started;
}

// The folder is made before the disk is filled, while there is still room for it. If either step
// fails the program is not started.
QString StartProgramOnAFullDisk(testsupport::DiscoPiccolo& disco) {
  const QString appData = disco.Cartella() + "data/";
  if (!QDir().mkpath(appData) || !disco.LasciaLiberi(16 * 1024)) return {};
  return StartProgramIn(appData);
}

QString StartProgramIn(const QString& appDataFolder) {
  ProgramStarted() = true;
  App::InstallItalianQtTexts();
  {
    DialogCapture capture;
    App::SetNotificationCenterFactory([] { return std::make_unique<SilentCenter>(); });
    App::SetStartupOverrides(testsupport::BinaryPath("share/quintora/IniFiles/"), appDataFolder);
    App::Event_Open();
    PagineDopoLAvvio();
    // Copied while the capture still exists, since its list dies with the block. Dialogs that come
    // later are not added.
    StartMessages() = capture.shown;
  }
  return App::cStart()->pathAppIni();
}

// The temporary folder is static so that it outlasts the first call: later calls return the same
// path without a second start.
QString StartProgram() {
  static QString dataFolder;
  if (!dataFolder.isEmpty()) return dataFolder;
  static QTemporaryDir root;
  dataFolder = StartProgramIn(root.filePath("data/"));
  return dataFolder;
}

QStringList StartDialogs() {
  QStringList out;
  for (const ShownDialog& d : StartMessages()) out << d.message;
  return out;
}

QList<ShownDialog> StartDialogsShown() { return StartMessages(); }

QString StartProgramOn(const QString& appDataFolder, const QString& shippedFolder) {
  ProgramStarted() = true;
  App::InstallItalianQtTexts();
  App::InstallGuiDialogs();
  App::SetNotificationCenterFactory([] { return std::make_unique<SilentCenter>(); });
  App::SetStartupOverrides(
      shippedFolder.isEmpty() ? testsupport::BinaryPath("share/quintora/IniFiles/") : shippedFolder, appDataFolder);
  App::Event_Open();
  PagineDopoLAvvio();
  return App::cStart()->pathAppIni();
}

struct StartAnswered::Impl {
  QTimer answer;
};

// The timer must run before StartProgramOn: a modal box met during the start holds that call in
// its own event loop, and only a timer firing there can accept it.
StartAnswered::StartAnswered(const QString& appDataFolder, const QString& area, const QString& name,
                             const QString& shippedFolder)
    : impl_(std::make_unique<Impl>()) {
  impl_->answer.setInterval(20);
  QObject::connect(&impl_->answer, &QTimer::timeout, [this, area, name] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const bool overWindow = MainWindowShown();
    if (overWindow && shown.isEmpty()) SaveArtifact(wMain::Instance(), area, name + "-finestra.png");
    // The number is taken before the append, so the first box gives name-1.png and the second
    // name-2.png.
    SaveArtifact(box, area, QStringLiteral("%1-%2.png").arg(name).arg(shown.size() + 1));
    shown.append({box->windowTitle(), box->text(), box->informativeText(), false, overWindow});
    box->accept();
  });
  impl_->answer.start();
  dataFolder = StartProgramOn(appDataFolder, shippedFolder);
}

// Defined here, where Impl is complete. The timer is destroyed before the list its callback fills,
// because impl_ is declared last.
StartAnswered::~StartAnswered() = default;

// The count is the total since construction, not the boxes still to come.
bool StartAnswered::WaitFor(int count) {
  return WaitUntil([this, count] { return shown.size() >= count && QApplication::activeModalWidget() == nullptr; },
                   30000);
}

bool RunInOwnProcess(const QString& filter, QString* output, const QMap<QString, QString>& environment) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Inserted after the platform, so a caller's QT_QPA_PLATFORM replaces offscreen.
  for (auto i = environment.cbegin(); i != environment.cend(); ++i) env.insert(i.key(), i.value());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
  if (!child.waitForStarted()) return false;
  QByteArray printed;
  const bool ended = WaitUntil(
      [&] {
        printed += child.readAll();
        return child.state() == QProcess::NotRunning;
      },
      600000);
  // Picks up what arrived after the last poll; a child still running after ten minutes is then
  // killed and counts as failed.
  printed += child.readAll();
  if (!ended) child.kill();
  child.waitForFinished(5000);
  if (output) *output = QString::fromLocal8Bit(printed);
  // The exit code is not enough, as a filter that matches nothing can also end with 0. Exactly one
  // passed test is required: a filter matching two prints "2 tests" and gives false.
  return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
         printed.contains("[  PASSED  ] 1 test") && !printed.contains("[  FAILED  ]");
}

wMain* StartProgramActive() {
  StartProgram();
  wMain* w = wMain::Instance();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  WaitUntil([w] { return w->isActiveWindow(); }, 3000);
  return w;
}

// The child process begins with the flag unset, so the same call returns false there and the case
// body runs instead of spawning again.
bool RanInAFreshProgram() {
  if (!ProgramStarted()) return false;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString output;
  EXPECT_TRUE(RunInOwnProcess(QString::fromUtf8(info->test_suite_name()) + "." + QString::fromUtf8(info->name()),
                              &output))
      << output.toStdString();
  return true;
}

QString ArtifactPath(const QString& area, const QString& name) {
  const QString dir = testsupport::BinaryPath("artifacts/" + area);
  QDir().mkpath(dir);
  return dir + "/" + name;
}

// Pending events are handled first, so layout and paint requests already queued show in the
// picture.
QImage SaveArtifact(QWidget* widget, const QString& area, const QString& name) {
  QCoreApplication::processEvents();
  QImage image = widget->grab().toImage();
  image.save(ArtifactPath(area, name));
  return image;
}

// Clipping to the image keeps every pixel read in range, and an area wholly outside it gives an
// empty result. The limit itself does not count as dark. Dark pixels at (3,4) and (7,5) give a
// rectangle at (3,4), 5 wide and 2 high.
QRect Inchiostro(const QImage& image, const QRect& area, int soglia) {
  QRect out;
  const QRect dentro = area.intersected(image.rect());
  for (int y = dentro.top(); y <= dentro.bottom(); ++y)
    for (int x = dentro.left(); x <= dentro.right(); ++x)
      if (image.pixelColor(x, y).lightness() < soglia) out |= QRect(x, y, 1, 1);
  return out;
}

}  // namespace guitest
