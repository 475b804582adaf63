#include "mStampa.h"

namespace mStampa {

std::vector<ClsColonna>& VirtualRidotte() {
  static std::vector<ClsColonna> columns;
  return columns;
}

QWidget*& wVirtualPrint() {
  static QWidget* owner = nullptr;
  return owner;
}

void StampaSchedine(qint64, bool) {}
void StampaProspettoSuA4(const QVariantMap&, const QColor&) {}

}  // namespace mStampa
