#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

QString SourcePath(const QString& relative) { return QStringLiteral(QUINTORA_SOURCE_DIR "/") + relative; }

QString BinaryPath(const QString& relative) { return QStringLiteral(QUINTORA_BINARY_DIR "/") + relative; }

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace testsupport
