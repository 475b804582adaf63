/*
 * Resolves paths against the source and build trees set at compile time, turns the event loop
 * while a test waits, and lowers the calling thread's capabilities for an object's lifetime.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

QString SourcePath(const QString& relative) { return QStringLiteral(QUINTORA_SOURCE_DIR "/") + relative; }

QString BinaryPath(const QString& relative) { return QStringLiteral(QUINTORA_BINARY_DIR "/") + relative; }

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so one already true succeeds even with a timeout of
  // 0.
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

namespace {

bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  // Pid 0 means the calling thread; version 3 takes two data elements, 32 capabilities in each.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

PermissionsBind::PermissionsBind() {
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  effective_[0] = data[0].effective;
  effective_[1] = data[1].effective;
  constexpr unsigned kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  if ((data[0].effective & kOverride) == 0) return;
  // The permitted set keeps these bits, which lets the destructor raise them again on the same
  // thread.
  data[0].effective &= ~kOverride;
  restore_ = Capabilities(data, true);
}

PermissionsBind::~PermissionsBind() {
  if (!restore_) return;
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  data[0].effective = effective_[0];
  data[1].effective = effective_[1];
  Capabilities(data, true);
}

}  // namespace testsupport
