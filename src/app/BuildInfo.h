#pragma once
// Values fixed when the program is built.

#include <QDate>

namespace BuildInfo {

// The release date of this build, shown beside the version.
QDate BuildDate();

}  // namespace BuildInfo
