#pragma once
// The saved-systems page reads a system's columns on a worker, however few:
// a test that selects a system waits for them before it looks.

#include "TestSupport.h"
#include "systems/contSistemiSalvati.h"

namespace testsupport {

// Until the page has shown the columns it was reading (or said why not);
// false when it has not within 60 s.
inline bool AttendiColonne(const contSistemiSalvati* page) {
  return WaitUntil([page] { return !page->LetturaColonneInCorso(); }, 60000);
}

}  // namespace testsupport
