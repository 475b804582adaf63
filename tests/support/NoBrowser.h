#pragma once
// No web browser to be found, as on a desktop without one; an opener of the
// desktop (xdg-open) that finds none behind it; the terminal the test
// program writes to, kept apart.

#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

#include "PaginaWeb.h"

namespace guitest {

// While it lives: no browser in place of the desktop's opener
// (App::SetBrowser), a PATH of an empty folder, no BROWSER nor
// DEFAULT_BROWSER. What was there comes back at its end, but the browser put
// in the opener's place, which the test puts again when it needs one.
class NoBrowser {
 public:
  NoBrowser() {
    for (const char* v : {"PATH", "BROWSER", "DEFAULT_BROWSER"})
      kept_.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
    App::SetBrowser(nullptr);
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

 protected:
  QTemporaryDir empty_;  // the PATH
};

// While it lives: no browser but the desktop's opener, "xdg-open", a script
// on a PATH of its own. It notes its arguments, writes 17 lines to its
// output and 17 to its errors (as an xdg-open with no browser behind it
// does), waits until the test lets it go (20 s at most), then runs `fine`
// ("exit 3", "kill -9 $$", ...).
class FakeOpener : public NoBrowser {
 public:
  explicit FakeOpener(const QString& fine) {
    QFile f(empty_.filePath(QStringLiteral("xdg-open")));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QStringLiteral("#!/bin/sh\n"
                           "echo \"$@\" > '%1/argomenti'\n"
                           "i=0\n"
                           "while [ $i -lt 17 ]; do\n"
                           "  echo \"xdg-open: riga $i dell'apritore\"\n"
                           "  echo \"xdg-open: errore $i dell'apritore\" >&2\n"
                           "  i=$((i+1))\n"
                           "done\n"
                           "n=0\n"
                           "while [ ! -e '%1/via' ] && [ $n -lt 400 ]; do /bin/sleep 0.05; n=$((n+1)); done\n"
                           ": > '%1/finito'\n"
                           "%2\n")
                .arg(empty_.path(), fine)
                .toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  bool Avviato() const { return QFile::exists(empty_.filePath(QStringLiteral("argomenti"))); }
  bool Finito() const { return QFile::exists(empty_.filePath(QStringLiteral("finito"))); }
  void LasciaAndare() const {
    QFile f(empty_.filePath(QStringLiteral("via")));
    f.open(QIODevice::WriteOnly);
  }
  // What it was started with, on one line.
  QString Argomenti() const {
    QFile f(empty_.filePath(QStringLiteral("argomenti")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
  }
};

// While it lives, what the test program (and every process it starts that
// keeps its output) writes to its output and its errors goes to a file of
// its own instead of the terminal.
class TerminaleCatturato {
 public:
  TerminaleCatturato() {
    if (!file_.open()) return;
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = ::dup(1);
    err_ = ::dup(2);
    ::dup2(file_.handle(), 1);
    ::dup2(file_.handle(), 2);
  }
  ~TerminaleCatturato() { Rilascia(); }
  TerminaleCatturato(const TerminaleCatturato&) = delete;
  TerminaleCatturato& operator=(const TerminaleCatturato&) = delete;

  // Gives the terminal back; what was written meanwhile.
  QString Rilascia() {
    if (out_ >= 0) {
      std::fflush(stdout);
      std::fflush(stderr);
      ::dup2(out_, 1);
      ::dup2(err_, 2);
      ::close(out_);
      ::close(err_);
      out_ = err_ = -1;
    }
    QFile f(file_.fileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

 private:
  QTemporaryFile file_;
  int out_ = -1, err_ = -1;
};

}  // namespace guitest
