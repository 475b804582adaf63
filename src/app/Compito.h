#pragma once
// A job on a thread of its own, for work the window's thread must not wait
// for (a print of thousands of pages, a delete of millions of rows):
//   - the job publishes how far it got (Fatto / Totale) and reads a stop
//     request (Fermato) through the Controllo it is given;
//   - its result is handed back by a queued call on the thread of an owner
//     object, which then runs `fine` with it;
//   - the Compito is owned where the job was started: destroying it asks the
//     job to stop and waits for its thread (std::jthread), so nothing the job
//     uses is destroyed while it runs, and a result that arrives afterwards
//     is dropped. The owner object outlives the Compito (it holds it).
//
//   compito_ = Compito::Avvia<Esito>(this,
//       [dati](Compito::Controllo& c) { ...; c.Avanza(); if (c.Fermato()) ...; return esito; },
//       [this](Esito e) { compito_.reset(); Mostra(e); });

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

class Compito {
 public:
  // What the job reads and writes while it runs.
  class Controllo {
   public:
    // True once the owner asked the job to stop (Ferma, or the Compito's end).
    bool Fermato() const { return stop_.stop_requested(); }
    // The same request as a flag, for code that reads one (a database
    // connection's waits, a reading of rows).
    const std::atomic<bool>* Bandiera() const { return &fermo_; }
    // The amount of work, in the job's own units (pages, rows).
    void Totale(qint64 n) { totale_.store(n, std::memory_order_relaxed); }
    // The work done so far: set, or advanced by `n`.
    void Fatto(qint64 n) { fatto_.store(n, std::memory_order_relaxed); }
    void Avanza(qint64 n = 1) { fatto_.fetch_add(n, std::memory_order_relaxed); }
    // The work done as a counter, for code that keeps one (a reading's rows).
    std::atomic<qint64>* Contatore() { return &fatto_; }

   private:
    friend class Compito;
    std::stop_token stop_;
    std::atomic<bool> fermo_{false};
    std::atomic<qint64> fatto_{0};
    std::atomic<qint64> totale_{0};
  };

  // Starts `lavoro` on a new thread; once it returns, `fine` runs with its
  // result on the thread of `owner`, unless the Compito is gone by then.
  template <typename R, typename Lavoro, typename Fine>
  static std::unique_ptr<Compito> Avvia(QObject* owner, Lavoro&& lavoro, Fine&& fine) {
    std::unique_ptr<Compito> c(new Compito);
    auto vivo = c->vivo_;
    Controllo* controllo = &c->controllo_;
    c->thread_ = std::jthread([controllo, vivo, owner, finito = &c->finito_,
                               lavoro = std::forward<Lavoro>(lavoro),
                               fine = std::function<void(R)>(std::forward<Fine>(fine))](std::stop_token stop) mutable {
      controllo->stop_ = stop;
      std::stop_callback bandiera(stop, [controllo] { controllo->fermo_.store(true); });
      R result = lavoro(*controllo);
      finito->store(true, std::memory_order_release);
      QMetaObject::invokeMethod(
          owner,
          [vivo, fine = std::move(fine), result = std::move(result)]() mutable {
            if (vivo->load(std::memory_order_acquire)) fine(std::move(result));
          },
          Qt::QueuedConnection);
    });
    return c;
  }

  ~Compito() {
    vivo_->store(false, std::memory_order_release);
    thread_.request_stop();
    // std::jthread joins on its own; said here so the order is plain.
    if (thread_.joinable()) thread_.join();
  }
  Compito(const Compito&) = delete;
  Compito& operator=(const Compito&) = delete;

  // Asks the job to stop; its result still comes back, as the job makes it.
  void Ferma() { thread_.request_stop(); }
  // Waits for the job to return, without asking it to stop; its result still
  // comes by the queued call.
  void Attendi() {
    if (thread_.joinable()) thread_.join();
  }
  bool FermaRichiesto() const { return thread_.get_stop_token().stop_requested(); }
  // The job has returned (its result may still be on its way to the owner).
  bool Finito() const { return finito_.load(std::memory_order_acquire); }
  qint64 Fatto() const { return controllo_.fatto_.load(std::memory_order_relaxed); }
  qint64 Totale() const { return controllo_.totale_.load(std::memory_order_relaxed); }

 private:
  Compito() = default;

  Controllo controllo_;
  std::atomic<bool> finito_{false};
  // Cleared when the Compito ends: a result still queued is then dropped.
  std::shared_ptr<std::atomic<bool>> vivo_ = std::make_shared<std::atomic<bool>>(true);
  std::jthread thread_;
};
