#pragma once
// Helpers shared by the test programs.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

namespace testsupport {

// Path of a file in the source tree (fixtures, the history file).
QString SourcePath(const QString& relative);
// Path of a file in the build tree (shipped data files).
QString BinaryPath(const QString& relative);

// Runs the event loop until `done` is true or `timeoutMs` has passed;
// returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// While it lives, the permissions of files bind the thread that made it (and
// the threads that thread starts) also when the tests run as root, whose
// power to override them is set aside meanwhile: a file without write
// permission is then read-only to the program, as it is to a player.
class PermissionsBind {
 public:
  PermissionsBind();
  ~PermissionsBind();
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;

 private:
  bool restore_ = false;
  unsigned effective_[2] = {0, 0};
};

// Takes the place of the browser: App::SetBrowser(recorder.Browser()) (or
// QDesktopServices::setUrlHandler(scheme, &recorder, "open")) makes it keep
// every address the program opens.
class UrlRecorder : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { urls << url.toString(); }

 public:
  std::function<void(const QUrl&)> Browser() {
    return [this](const QUrl& url) { open(url); };
  }
  QStringList urls;
};

}  // namespace testsupport
