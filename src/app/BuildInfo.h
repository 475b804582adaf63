#pragma once
// Values fixed when the program is built.

#include <QDate>
#include <QString>

namespace BuildInfo {

// The release date of this build, shown beside the version.
QDate BuildDate();

// "Ver. 2.48 del 05/03/2020": the version, the word given and the build date
// (day and month with two digits, the year with four), as the main window's
// banner and the about window show it.
QString VersionLine(const QString& del = QStringLiteral("del"));

}  // namespace BuildInfo
