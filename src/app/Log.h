#pragma once
// The program's debug log. Every module writes its trace and error lines here;
// the default sink forwards them to Qt's message handler, tests install their
// own, and the running program its file (or the terminal when asked: Apri).

#include <QString>
#include <QStringList>
#include <functional>

namespace Log {

using Sink = std::function<void(const QString&)>;

// Writes one line to the current sink. Safe to call from any thread.
void Write(const QString& line);

// Replaces the sink; returns the previous one. An empty sink restores the default.
Sink SetSink(Sink sink);

// The running program's log, chosen by the environment variable QUINTORA_LOG:
// "terminale" writes each line to standard error as it comes; a path writes
// to that file; otherwise (unset or empty) the lines go to `filePredefinito`.
// A file is added to, each line after its time, and a file grown past a few
// megabytes is first kept as "<file>.1" (the one before that goes); its
// folder is made when missing. Returns where the lines go: "terminale" or the
// file's path; a file that cannot be opened sends them nowhere, says so once
// on standard error and gives an empty text.
QString Apri(const QString& filePredefinito);

// Collects every line written while it lives (for tests and diagnostics).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  QStringList Lines() const;
  bool Contains(const QString& line) const;       // an exact line
  bool AnyStartsWith(const QString& prefix) const;
  bool AnyEndsWith(const QString& suffix) const;
  void Clear();

 private:
  struct State;
  State* d;
  Sink previous_;
};

}  // namespace Log
