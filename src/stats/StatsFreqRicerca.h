#pragma once
// The search thread of the frequency windows (pairs, triples and twins). It
// touches no widget: it opens its own connection to the archive file, runs the
// search's queries one after the other (parts 1, 2, ...) and publishes each
// result with its end flag as soon as its query has ended. The windows' timers
// poll Finished(part) on the user-interface thread and take the result with
// TakeResult(part). Stop() asks the worker to stop, interrupts a query that is
// running (no further part starts) and joins the thread; the destructor does
// the same, so no late result reaches a closed window.

#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "RecordSet.h"

class DbSQLite;

class StatsFreqRicerca {
 public:
  // The query of a part of the search, on the worker's connection.
  using Query = std::function<std::optional<RecordSet>(int part, DbSQLite& db)>;
  // The most parts one search runs.
  static constexpr int kMaxParts = 3;

  // name: how the log names the search when the archive cannot be opened.
  explicit StatsFreqRicerca(QString name = {}) : name_(std::move(name)) {}
  ~StatsFreqRicerca() { Stop(); }
  StatsFreqRicerca(const StatsFreqRicerca&) = delete;
  StatsFreqRicerca& operator=(const StatsFreqRicerca&) = delete;

  // Starts a search of `parts` queries (1 to kMaxParts) on the archive file,
  // after stopping the one before; every part starts unfinished. onEnd, when
  // given, runs on the worker thread once the last part is published, unless
  // the search was stopped.
  void Start(const QString& archiveFile, int parts, Query query, std::function<void()> onEnd = {});
  // A thread was started and has not been waited for yet.
  bool Running() const { return thread_.joinable(); }
  // True once the part has ended, with a result or without one (a failed
  // query, no matching draw, no connection, or a stop).
  bool Finished(int part = 1) const;
  // Waits for the thread to end.
  void Join();
  // Stops the search: no further part runs, a running query is interrupted,
  // and the thread is waited for. Parts that had not ended count as ended
  // without a result.
  void Stop();
  // The result of a finished part, once: nullopt when it has none or was taken.
  std::optional<RecordSet> TakeResult(int part = 1);
  // A finished part found nothing because its query (or the connection) failed.
  bool Failed(int part = 1) const;
  // ... failed because another program held the archive (mDB::Occupato).
  bool Occupato(int part = 1) const;

 private:
  void Run(QString archiveFile, int parts, Query query, std::function<void()> onEnd);
  // The slot of part 1 to kMaxParts; -1 for any other number.
  static int Slot(int part) { return part >= 1 && part <= kMaxParts ? part - 1 : -1; }

  QString name_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::array<std::atomic<bool>, kMaxParts> finished_{};
  std::array<std::optional<RecordSet>, kMaxParts> results_;
  std::array<bool, kMaxParts> failed_{};
  std::array<bool, kMaxParts> occupato_{};
};
