// Stopping a reading under way from another thread.
#include "PageReader.h"

namespace mPageReader {

namespace {
thread_local const std::atomic<bool>* tFermo = nullptr;
}  // namespace

FermoLettura::FermoLettura(const std::atomic<bool>& fermo) : prima_(tFermo) { tFermo = &fermo; }
FermoLettura::~FermoLettura() { tFermo = prima_; }

bool LetturaFermata() { return tFermo && tFermo->load(std::memory_order_relaxed); }

}  // namespace mPageReader
