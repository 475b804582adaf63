#pragma once
// Helpers shared by the test programs.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Path of a file in the source tree (fixtures, the history file).
QString SourcePath(const QString& relative);
// Path of a file in the build tree (shipped data files).
QString BinaryPath(const QString& relative);

}  // namespace testsupport
