#include "Log.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace Log {
namespace {

QMutex& SinkMutex() {
  static QMutex m;
  return m;
}

Sink& CurrentSink() {
  static Sink s;
  return s;
}

}  // namespace

void Write(const QString& line) {
  QMutexLocker lock(&SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(line);
  } else {
    qDebug().noquote() << line;
  }
}

Sink SetSink(Sink sink) {
  QMutexLocker lock(&SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

struct Capture::State {
  QStringList lines;
};

Capture::Capture() : d(new State) {
  State* state = d;
  previous_ = SetSink([state](const QString& line) { state->lines.append(line); });
}

Capture::~Capture() {
  SetSink(std::move(previous_));
  delete d;
}

QStringList Capture::Lines() const {
  QMutexLocker lock(&SinkMutex());
  return d->lines;
}

bool Capture::Contains(const QString& line) const { return Lines().contains(line); }

bool Capture::AnyStartsWith(const QString& prefix) const {
  for (const QString& l : Lines())
    if (l.startsWith(prefix)) return true;
  return false;
}

bool Capture::AnyEndsWith(const QString& suffix) const {
  for (const QString& l : Lines())
    if (l.endsWith(suffix)) return true;
  return false;
}

void Capture::Clear() {
  QMutexLocker lock(&SinkMutex());
  d->lines.clear();
}

}  // namespace Log
