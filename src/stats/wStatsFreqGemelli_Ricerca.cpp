/*
 * Runs the three archive queries in sequence on a worker thread and hands each result to a polling
 * caller. Start launches Run, which opens its own connection, stores each part's record set in
 * results_ and then raises its done_ flag; Prendi checks the flag before it touches the result.
 * dbMutex_ guards db_, through which Stop interrupts the query in progress.
 */
#include "wStatsFreqGemelli_Ricerca.h"

#include <sqlite3.h>

#include "DbSQLite.h"
#include "Log.h"
#include "data/archive/mDB_Stats.h"

namespace {

std::optional<RecordSet> TwinQuery(int part, DbSQLite& db) {
  switch (part) {
    case 1: return mDB::GetRs_StatsFreqGemelli1(db);
    case 2: return mDB::GetRs_StatsFreqGemelli2(db);
    case 3: return mDB::GetRs_StatsFreqGemelli3(db);
    default: return std::nullopt;
  }
}

}  // namespace

RicercaGemelli::RicercaGemelli(QString archiveFile, Query query)
    : file_(std::move(archiveFile)), query_(query ? std::move(query) : Query(TwinQuery)) {
  for (auto& d : done_) d.store(false);
}

RicercaGemelli::~RicercaGemelli() { Stop(); }

void RicercaGemelli::Start() {
  // Joins the old thread first: assigning to a joinable std::thread would terminate the program,
  // and results_ must have no other user while it is reset.
  Stop();
  stop_.store(false);
  for (size_t k = 0; k < 3; ++k) {
    results_[k].reset();
    done_[k].store(false);
  }
  // Raised before the thread exists, so it cannot overwrite the false that Run stores at its end.
  running_.store(true);
  thread_ = std::thread([this] { Run(); });
}

bool RicercaGemelli::Finita(int part) const {
  if (part < 1 || part > 3) return false;
  return done_[static_cast<size_t>(part - 1)].load(std::memory_order_acquire);
}

std::optional<RecordSet> RicercaGemelli::Prendi(int part) {
  if (!Finita(part)) return std::nullopt;
  std::optional<RecordSet> rs = std::move(results_[static_cast<size_t>(part - 1)]);
  // A moved-from optional still counts as filled, so it is reset to make a second call return
  // nullopt.
  results_[static_cast<size_t>(part - 1)].reset();
  return rs;
}

bool RicercaGemelli::InCorso() const { return running_.load(); }

void RicercaGemelli::Stop() {
  stop_.store(true);
  {
    std::lock_guard<std::mutex> lock(dbMutex_);
    if (db_ && db_->Handle()) sqlite3_interrupt(db_->Handle());
  }
  if (thread_.joinable()) thread_.join();
}

void RicercaGemelli::Run() {
  DbSQLite db(file_);
  const bool connected = db.Connect();
  if (!connected) Log::Write("wStatsFreqGemelli - " + QString::number(db.ErrorCode) + " - " + db.ErrorMessage);
  {
    std::lock_guard<std::mutex> lock(dbMutex_);
    if (connected) db_ = &db;
  }
  for (int part = 1; part <= 3; ++part) {
    const size_t k = static_cast<size_t>(part - 1);
    if (!stop_.load() && connected) {
      std::optional<RecordSet> rs = query_(part, db);
      if (!stop_.load()) results_[k] = std::move(rs);
    }
    // Also raised for skipped parts, so that pollers finish; the release pairs with the acquire in
    // Finita and makes the stored result visible.
    done_[k].store(true, std::memory_order_release);
  }
  {
    std::lock_guard<std::mutex> lock(dbMutex_);
    // Withdrawn before Close, so Stop cannot interrupt a connection that has been closed.
    db_ = nullptr;
  }
  db.Close();
  running_.store(false);
}
