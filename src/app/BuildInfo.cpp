#include "BuildInfo.h"

namespace BuildInfo {

QDate BuildDate() { return QDate::fromString(QStringLiteral(QUINTORA_BUILD_DATE), Qt::ISODate); }

}  // namespace BuildInfo
