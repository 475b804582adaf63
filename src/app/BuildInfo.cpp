/*
 * Parses the compiled-in date and joins it to the version text.
 */
#include "BuildInfo.h"

#include "App.h"
#include "mFunz.h"

namespace BuildInfo {

// A macro not in ISO form gives an invalid QDate.
QDate BuildDate() { return QDate::fromString(QStringLiteral(QUINTORA_BUILD_DATE), Qt::ISODate); }

QString VersionLine(const QString& del) {
  return "Ver. " + App::VersioneMaxjMin() + " " + del + " " + mFunz::LongEuropeanDate(BuildDate(), "/");
}

}  // namespace BuildInfo
