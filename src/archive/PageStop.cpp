// Stopping a reading of a page from another thread.
#include <vector>

#include "PageElements.h"
#include "PageReader.h"

namespace mPageReader {

namespace {

// The flags of the FermoLettura living on this thread, the innermost last:
// they nest (a reading made inside another one's), and when one ends the one
// around it holds again. None: the reading cannot be stopped.
thread_local std::vector<const std::atomic<bool>*> tFermi;

// The work counted since the flag was last looked at, and whether it was set
// then (once set, a reading stays stopped: every count after says so).
thread_local qint64 tLavoro = 0;
thread_local bool tFermata = false;
constexpr qint64 kOgni = 4096;

}  // namespace

FermoLettura::FermoLettura(const std::atomic<bool>& fermo) {
  tFermi.push_back(&fermo);
  tLavoro = 0;
  tFermata = false;
}

FermoLettura::~FermoLettura() {
  tFermi.pop_back();
  tLavoro = 0;
  tFermata = LetturaFermata();
}

bool LetturaFermata() { return !tFermi.empty() && tFermi.back()->load(std::memory_order_relaxed); }

namespace pagina {

bool Lavoro(qsizetype fatto) {
  if (tFermata) return true;
  tLavoro += fatto;
  if (tLavoro < kOgni) return false;
  tLavoro = 0;
  tFermata = LetturaFermata();
  return tFermata;
}

}  // namespace pagina

}  // namespace mPageReader
