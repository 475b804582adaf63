// A job on a thread of its own: its result comes back on the owner's thread,
// it can be stopped, and a job whose Compito is gone hands nothing back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

#include "Compito.h"

namespace {

// The event loop the owners' queued calls need.
void App() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_compito";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` or two seconds have passed.
template <typename F>
bool Attendi(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

TEST(Compito, TheResultComesBackOnTheOwnersThreadWithTheProgress) {
  App();
  QObject owner;
  std::thread::id lavoroSu, fineSu;
  int ricevuto = 0;
  auto c = Compito::Avvia<int>(
      &owner,
      [&lavoroSu](Compito::Controllo& k) {
        lavoroSu = std::this_thread::get_id();
        k.Totale(10);
        for (int i = 0; i < 10; ++i) k.Avanza();
        return 42;
      },
      [&](int r) {
        fineSu = std::this_thread::get_id();
        ricevuto = r;
      });
  ASSERT_TRUE(Attendi([&] { return ricevuto != 0; }));
  EXPECT_EQ(ricevuto, 42);
  EXPECT_NE(lavoroSu, std::this_thread::get_id());
  EXPECT_EQ(fineSu, std::this_thread::get_id());
  EXPECT_TRUE(c->Finito());
  EXPECT_EQ(c->Fatto(), 10);
  EXPECT_EQ(c->Totale(), 10);
}

TEST(Compito, FermaReachesTheJobWhichStillHandsItsResultBack) {
  App();
  QObject owner;
  std::atomic<bool> partito{false};
  int ricevuto = -1;
  auto c = Compito::Avvia<int>(
      &owner,
      [&partito](Compito::Controllo& k) {
        partito = true;
        int giri = 0;
        while (!k.Fermato()) {
          ++giri;
          QThread::msleep(1);
        }
        return giri > 0 ? 7 : 0;
      },
      [&ricevuto](int r) { ricevuto = r; });
  ASSERT_TRUE(Attendi([&] { return partito.load(); }));
  EXPECT_FALSE(c->FermaRichiesto());
  c->Ferma();
  EXPECT_TRUE(c->FermaRichiesto());
  ASSERT_TRUE(Attendi([&] { return ricevuto != -1; }));
  EXPECT_EQ(ricevuto, 7);
}

TEST(Compito, AJobWhoseCompitoIsGoneIsStoppedWaitedForAndHandsNothingBack) {
  App();
  QObject owner;
  std::atomic<bool> partito{false}, finito{false};
  bool ricevuto = false;
  auto c = Compito::Avvia<bool>(
      &owner,
      [&](Compito::Controllo& k) {
        partito = true;
        // The request seen as a flag, as a database connection reads it.
        while (!k.Bandiera()->load()) QThread::msleep(1);
        finito = true;
        return true;
      },
      [&ricevuto](bool) { ricevuto = true; });
  ASSERT_TRUE(Attendi([&] { return partito.load(); }));
  c.reset();
  // The thread has ended by the time the Compito is gone.
  EXPECT_TRUE(finito.load());
  QCoreApplication::processEvents();
  QThread::msleep(20);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ricevuto);
}

TEST(Compito, AResultQueuedBeforeTheCompitoEndsIsDropped) {
  App();
  QObject owner;
  bool ricevuto = false;
  auto c = Compito::Avvia<int>(&owner, [](Compito::Controllo&) { return 1; }, [&ricevuto](int) { ricevuto = true; });
  // Waited for without running the owner's queue, where the result goes as
  // soon as the job has returned.
  QElapsedTimer attesa;
  attesa.start();
  while (!c->Finito() && attesa.elapsed() < 60000) QThread::msleep(1);
  ASSERT_TRUE(c->Finito());
  c.reset();  // the result is in the owner's queue by now, not yet run
  QCoreApplication::processEvents();
  EXPECT_FALSE(ricevuto);
}

}  // namespace
