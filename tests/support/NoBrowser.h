#pragma once
// No web browser to be found, as on a desktop without one.

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace guitest {

// While it lives: no handler of "https" addresses, a PATH of an empty folder,
// no BROWSER nor DEFAULT_BROWSER. What was there comes back at its end, but
// the handler, which the test installs again when it needs one.
class NoBrowser {
 public:
  NoBrowser() {
    for (const char* v : {"PATH", "BROWSER", "DEFAULT_BROWSER"})
      kept_.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    qputenv("PATH", QFile::encodeName(empty_.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
  }
  ~NoBrowser() {
    for (const Kept& k : kept_) {
      if (k.set)
        qputenv(k.name, k.value);
      else
        qunsetenv(k.name);
    }
  }
  NoBrowser(const NoBrowser&) = delete;
  NoBrowser& operator=(const NoBrowser&) = delete;

 private:
  struct Kept {
    const char* name;
    QByteArray value;
    bool set;
  };
  QList<Kept> kept_;
  QTemporaryDir empty_;
};

}  // namespace guitest
