#include "TestSupport.h"

namespace testsupport {

QString SourcePath(const QString& relative) { return QStringLiteral(QUINTORA_SOURCE_DIR "/") + relative; }

QString BinaryPath(const QString& relative) { return QStringLiteral(QUINTORA_BINARY_DIR "/") + relative; }

}  // namespace testsupport
