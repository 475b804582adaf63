#pragma once
// Printing: systems onto five-column play slips, and the A4 summary of a system.

#include <QColor>
#include <QVariantMap>
#include <vector>

#include "data/user/ClsColonna.h"

class QWidget;

namespace mStampa {

// The columns StampaSchedine prints; set by the caller before the call.
std::vector<ClsColonna>& VirtualRidotte();
// Owner of the page-setup and print dialogs.
QWidget*& wVirtualPrint();

// Prints VirtualRidotte from column `first` (counted from 1), five columns to
// a slip; with `all` every following slip too, else one slip.
void StampaSchedine(qint64 first, bool all);
// Prints the A4 summary of the saved system whose SS01_SISTEMI row is `record`.
void StampaProspettoSuA4(const QVariantMap& record, const QColor& colour);

}  // namespace mStampa
