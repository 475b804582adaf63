#include "AppMain.h"

#include <QApplication>
#include <QFont>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QPushButton>
#include <csignal>
#include <future>

#include "Log.h"
#include "MainMenuBar.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

// Qt's global share context, which Qt's private headers declare.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace App {
namespace {

// The share context put in place, empty, before the application object.
QOpenGLContext* g_contestoWeb = nullptr;

struct State {
  std::unique_ptr<STARTUP> start;
  QHash<QString, TB01_GIOCAONLINE> operators;
  std::unique_ptr<NotificationCenter> center;
  std::unique_ptr<NotificationCenterDelegate> centerDelegate;
  NotificationCenterFactory factory;
  QString shippedOverride;
  QString appDataOverride;
};

State& S() {
  static State s;
  return s;
}

QElapsedTimer& Startup() {
  static QElapsedTimer t;
  return t;
}

}  // namespace

const QElapsedTimer& StartupTimer() { return Startup(); }

STARTUP* cStart() { return S().start.get(); }
QHash<QString, TB01_GIOCAONLINE>& dicGiocaOnline() { return S().operators; }
NotificationCenter* macNotifyCenter() { return S().center.get(); }
NotificationCenterDelegate* macNotifyCenterDelegate() { return S().centerDelegate.get(); }

void SetNotificationCenterFactory(NotificationCenterFactory factory) { S().factory = std::move(factory); }

void SetStartupOverrides(const QString& shippedFolder, const QString& appDataFolder) {
  S().shippedOverride = shippedFolder;
  S().appDataOverride = appDataFolder;
}

void Event_Open() {
  State& s = S();
  s.operators = QHash<QString, TB01_GIOCAONLINE>();
  s.start = std::make_unique<STARTUP>();
  s.start->overrideContIni = s.shippedOverride;
  s.start->overrideAppData = s.appDataOverride;
  // The archive's check runs on its own thread while the start goes on, and
  // so does the copy of the shipped files, which the main window's Open event
  // waits for before it opens the databases. Without the shipped folder the
  // copy runs here, since it then shows its message.
  wMain::StartArchiveCheck(s.start->pathAppIni());
  if (QFileInfo(s.start->pathContIni()).isDir()) {
    wMain::WaitBeforeOpening(std::async(std::launch::async, [start = s.start.get()] {
                               start->CreaCartelleProgramma();
                             }).share());
  } else {
    s.start->CreaCartelleProgramma();
  }
  s.center = s.factory ? s.factory() : std::make_unique<FreedesktopNotificationCenter>();
  s.centerDelegate = std::make_unique<MyNSUserNotificationCenterDelegateMBS>();
  s.center->setDelegate(s.centerDelegate.get());
  wMain* window = wMain::Instance();
  window->Show();
}

void Event_Close() {
  State& s = S();
  if (s.center) s.center->setDelegate(nullptr);
  s.center.reset();
  s.centerDelegate.reset();
}

void PreparaContestoWeb() {
  if (!g_contestoWeb || g_contestoWeb->isValid() || qt_gl_global_share_context() != g_contestoWeb) return;
  g_contestoWeb->setScreen(QGuiApplication::primaryScreen());
  g_contestoWeb->setFormat(QSurfaceFormat::defaultFormat());
  if (!g_contestoWeb->create()) Log::Write("App.PreparaContestoWeb - contesto OpenGL non creato");
}

void InstallGuiDialogs() {
  mFunz::DialogHandler h;
  h.showDialog = [](const QString& title, const QString& message, const QString& explanation, bool question) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(message);
    box.setInformativeText(explanation);
    if (question) {
      box.setIcon(QMessageBox::Question);
      box.addButton(kYes(), QMessageBox::AcceptRole);
      box.addButton("No", QMessageBox::RejectRole);
    } else {
      box.setIcon(QMessageBox::Information);
      box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
  };
  h.askYesNo = [](const QString& title, const QString& message, const QString& explanation) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(message);
    box.setInformativeText(explanation);
    box.setIcon(QMessageBox::Question);
    QPushButton* no = box.addButton("No", QMessageBox::RejectRole);
    QPushButton* yes = box.addButton(kYes(), QMessageBox::AcceptRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
  };
  mFunz::SetDialogHandler(std::move(h));
}

void IgnoreClosedOutput() {
#ifdef SIGPIPE
  // Every log line goes to standard error: when whoever read it has gone, the
  // default action of SIGPIPE would end the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

int Run(int argc, char** argv) {
  Startup().start();
  IgnoreClosedOutput();
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  // The online-play window's web view shares OpenGL resources through a global
  // context, which Qt WebEngine makes as the application object is created
  // unless one is in place: making it loads the system's OpenGL driver, a
  // third of the start-up, for a window most starts never open. An empty one
  // is put in place now and made when that window first opens. It lives as
  // long as the process.
  g_contestoWeb = new QOpenGLContext;
  qt_gl_set_global_share_context(g_contestoWeb);
  // Widgets with OpenGL (the web view's) share it when the attribute is set;
  // with a context in place the application object makes none of its own.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(TitoloApp);
  QApplication::setApplicationVersion(ShortVersion);
  QApplication::setOrganizationDomain("quintora.it");
  QApplication::setDesktopFileName(BundleIdentifier);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  InstallGuiDialogs();
  MainMenuBar::Instance();

  Event_Open();
  // The default window is the one Event_Open made: no second main window.
  wMain::Instance();
  const int rc = app.exec();
  Event_Close();
  return rc;
}

}  // namespace App
