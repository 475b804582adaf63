#include "AppMain.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <csignal>

#include "Log.h"
#include "MainMenuBar.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace App {
namespace {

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
  s.start->CreaCartelleProgramma();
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
