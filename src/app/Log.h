#pragma once
// The program's debug log. Every module writes its trace and error lines here;
// the default sink forwards them to Qt's message handler, tests install their own.

#include <QString>
#include <QStringList>
#include <functional>

namespace Log {

using Sink = std::function<void(const QString&)>;

// Writes one line to the current sink. Safe to call from any thread.
void Write(const QString& line);

// Replaces the sink; returns the previous one. An empty sink restores the default.
Sink SetSink(Sink sink);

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
