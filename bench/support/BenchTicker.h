#pragma once
// How long the user-interface thread is held: a precise 1 ms timer ticks on
// the thread, and the longest gap between two ticks is the longest time the
// thread could not answer.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace benchsupport {

class UiTicker {
 public:
  UiTicker() {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      if (last_ >= 0 && now - last_ > worst_) {
        worst_ = now - last_;
        worstAt_ = last_;
      }
      last_ = now;
    });
  }
  // Starts the clock and the ticks; the first tick starts the count.
  void Start() {
    last_ = -1;
    worst_ = 0;
    worstAt_ = 0;
    clock_.start();
    tick_.start();
  }
  void Stop() { tick_.stop(); }
  // The clock started by Start.
  const QElapsedTimer& Clock() const { return clock_; }
  // The longest gap between two ticks so far, and when it began (since Start).
  double LongestMs() const { return static_cast<double>(worst_) / 1e6; }
  double LongestAtMs() const { return static_cast<double>(worstAt_) / 1e6; }

 private:
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = -1;
  qint64 worst_ = 0;
  qint64 worstAt_ = 0;
};

}  // namespace benchsupport
