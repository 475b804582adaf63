#include "StatsFreqRicerca.h"

#include <algorithm>

#include "DbSQLite.h"
#include "Log.h"
#include "data/archive/mDB.h"

void StatsFreqRicerca::Start(const QString& archiveFile, int parts, Query query, std::function<void()> onEnd) {
  Stop();
  stop_.store(false);
  for (size_t k = 0; k < kMaxParts; ++k) {
    results_[k].reset();
    failed_[k] = false;
    occupato_[k] = false;
    finished_[k].store(false);
  }
  thread_ = std::thread(&StatsFreqRicerca::Run, this, archiveFile, std::clamp(parts, 1, kMaxParts), std::move(query),
                        std::move(onEnd));
}

void StatsFreqRicerca::Run(QString archiveFile, int parts, Query query, std::function<void()> onEnd) {
  // The stop comes before the opening: a closing window ends at once a wait
  // for another program's lock, the opening's included, and a long query.
  const std::unique_ptr<DbSQLite> connection = mDB::ConnessioneDelLavoro(archiveFile, mDB::kAttesaLavoroMs, &stop_);
  DbSQLite& db = *connection;
  const bool connected = db.IsConnected();
  if (connected) {
    // A new connection starts with an empty page cache: mapping the file reads
    // the pages the system already holds instead of copying each one in.
    db.SQLExecute(QStringLiteral("PRAGMA mmap_size = 268435456"));
  } else if (!name_.isEmpty()) {
    Log::Write(name_ + " - " + QString::number(db.ErrorCode) + " - " + db.ErrorMessage);
  }
  for (int part = 1; part <= kMaxParts; ++part) {
    const size_t k = static_cast<size_t>(part - 1);
    if (part <= parts && !stop_.load()) {
      std::optional<RecordSet> rs;
      if (connected && query) rs = query(part, db);
      failed_[k] = !rs && (!connected || db.Error);
      occupato_[k] = failed_[k] && mDB::Occupato(db);
      results_[k] = std::move(rs);
    }
    finished_[k].store(true, std::memory_order_release);
  }
  db.Close();
  if (!stop_.load() && onEnd) onEnd();
}

bool StatsFreqRicerca::Finished(int part) const {
  const int k = Slot(part);
  return k >= 0 && finished_[static_cast<size_t>(k)].load(std::memory_order_acquire);
}

void StatsFreqRicerca::Join() {
  if (thread_.joinable()) thread_.join();
}

void StatsFreqRicerca::Stop() {
  stop_.store(true);
  Join();
}

std::optional<RecordSet> StatsFreqRicerca::TakeResult(int part) {
  if (!Finished(part)) return std::nullopt;
  std::optional<RecordSet> out = std::move(results_[static_cast<size_t>(Slot(part))]);
  results_[static_cast<size_t>(Slot(part))].reset();
  return out;
}

bool StatsFreqRicerca::Failed(int part) const { return Finished(part) && failed_[static_cast<size_t>(Slot(part))]; }

bool StatsFreqRicerca::Occupato(int part) const {
  return Finished(part) && occupato_[static_cast<size_t>(Slot(part))];
}
