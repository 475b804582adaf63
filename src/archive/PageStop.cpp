// Stopping a reading of a page from another thread.
#include <vector>

#include "PageReader.h"

namespace mPageReader {

namespace {

// The flags of the FermoLettura living on this thread, the innermost last:
// they nest (a reading made inside another one's), and when one ends the one
// around it holds again. None: the reading cannot be stopped.
thread_local std::vector<const std::atomic<bool>*> tFermi;

}  // namespace

FermoLettura::FermoLettura(const std::atomic<bool>& fermo) { tFermi.push_back(&fermo); }

FermoLettura::~FermoLettura() { tFermi.pop_back(); }

bool LetturaFermata() { return !tFermi.empty() && tFermi.back()->load(std::memory_order_relaxed); }

}  // namespace mPageReader
