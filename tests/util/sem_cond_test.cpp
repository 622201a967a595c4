#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/wait_for.h"
#include "util/cond.h"
#include "util/sem.h"

namespace {

TEST(SemMutex, ReleasedByAnotherThread) {
  HVSEM s;
  ASSERT_EQ(sem_create_mutex(&s), 0);
  ASSERT_EQ(sem_wait(&s), SEM_OBTAINED);
  testsupport::Noted<bool> taken{false};
  testsupport::Noted<bool> refused{false};
  std::thread waiter([&] {
    // Held by the test thread: another thread cannot take it ...
    refused = sem_try_wait(&s) == SEM_TIMED_OUT;
    // ... until a third thread releases it.
    sem_wait(&s);
    taken = true;
    sem_release(&s);
  });
  ASSERT_TRUE(testsupport::WaitFor([&] { return refused.load(); }));
  EXPECT_FALSE(taken.load());
  std::thread releaser([&] { EXPECT_EQ(sem_release(&s), 0); });
  releaser.join();
  waiter.join();
  EXPECT_TRUE(taken.load());
  sem_close(&s);
  EXPECT_EQ(s, nullptr);
}

TEST(SemMutex, TryWaitOnHeldTimesOutAtOnceAndSecondReleaseRefused) {
  HVSEM s;
  ASSERT_EQ(sem_create_mutex(&s), 0);
  ASSERT_EQ(sem_try_wait(&s), SEM_OBTAINED);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(sem_try_wait(&s), SEM_TIMED_OUT);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(sem_release(&s), 0);
  EXPECT_EQ(sem_release(&s), -1);
  EXPECT_EQ(sem_try_wait(&s), SEM_OBTAINED);  // the refused release left it binary
  EXPECT_EQ(sem_try_wait(&s), SEM_TIMED_OUT);
  sem_release(&s);
  sem_close(&s);
}

TEST(Cond, TimedWaitTimesOutWithLockHeld) {
  cond c;
  HVSEM lock;
  ASSERT_EQ(cond_init(&c), 0);
  ASSERT_EQ(sem_create_mutex(&lock), 0);
  cond_signal(&c);  // nobody waiting: lost
  sem_wait(&lock);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(cond_timed_wait(&c, &lock, 10), -2);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(9));
  EXPECT_EQ(sem_try_wait(&lock), SEM_TIMED_OUT);  // still held by us
  sem_release(&lock);
  sem_close(&lock);
  cond_destroy(&c);
}

TEST(Cond, OneSignalWakesExactlyOneOfTwoWaiters) {
  monitor m;
  ASSERT_EQ(monitor_init(&m), 0);
  testsupport::Noted<int> woken{0};
  testsupport::Noted<int> entered{0};
  auto body = [&] {
    monitor_lock(&m);
    entered++;
    if (monitor_timed_wait(&m, 60000) == 0) woken++;
    monitor_unlock(&m);
  };
  std::thread a(body), b(body);
  ASSERT_TRUE(testsupport::WaitFor([&] { return entered.load() == 2; }));
  // Taking the lock proves both waiters are inside their wait (it released it).
  monitor_lock(&m);
  monitor_signal_unlocked(&m);  // the caller holds the lock
  monitor_unlock(&m);
  ASSERT_TRUE(testsupport::WaitFor([&] { return woken.load() >= 1; }));
  // Under the lock the woken one has counted itself; the other still waits.
  monitor_lock(&m);
  EXPECT_EQ(woken.load(), 1);
  monitor_signal_unlocked(&m);
  monitor_unlock(&m);
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  monitor_destroy(&m);
}

}  // namespace
