#pragma once
// The twin-frequency window's search: a worker thread with its own connection
// to the archive runs the three twin queries one after the other (single twins,
// pairs, triples) and publishes each result as soon as its query has ended. The
// window's timers poll Finita(part) on the user-interface thread and take the
// result with Prendi(part). Stop() asks the worker to stop, interrupts a query
// that is running and joins the thread; the destructor does the same.

#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "RecordSet.h"

class DbSQLite;

class RicercaGemelli {
 public:
  // The query of a part (1, 2 or 3) on a connection; tests replace it.
  using Query = std::function<std::optional<RecordSet>(int part, DbSQLite& db)>;

  // archiveFile: the archive database the worker opens for itself.
  explicit RicercaGemelli(QString archiveFile, Query query = {});
  ~RicercaGemelli();
  RicercaGemelli(const RicercaGemelli&) = delete;
  RicercaGemelli& operator=(const RicercaGemelli&) = delete;

  // Starts a search (after joining a finished one). Every part starts unfinished.
  void Start();
  // True once part 1, 2 or 3 has ended, with a result or without one (a failed
  // query, no matching draw, no connection, or a stop).
  bool Finita(int part) const;
  // The result of a finished part, once: nullopt when it has none or was taken.
  std::optional<RecordSet> Prendi(int part);
  // True from Start until the worker has ended (or been stopped).
  bool InCorso() const;
  // Stops the search: no further part runs, a running query is interrupted, and
  // the thread is joined. Parts that had not ended count as ended without result.
  void Stop();

 private:
  void Run();

  QString file_;
  Query query_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::array<std::atomic<bool>, 3> done_{};
  std::array<std::optional<RecordSet>, 3> results_;
  std::mutex dbMutex_;
  DbSQLite* db_ = nullptr;  // the worker's connection while it is open (under dbMutex_)
};
