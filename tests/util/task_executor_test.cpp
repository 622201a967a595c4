#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "util/task_executor.h"

#include "support/wait_for.h"

namespace exec_task_executor_test {

// Counts its steps; has work while pending > 0 (each turn takes one unit).
class CountingExecutor : public HVTASKEXECUTOR {
 public:
  ~CountingExecutor() override {
    Stop();
    Join();
  }
  int IsIdle() override {
    idle_tests.fetch_add(1);
    return pending.load() == 0;
  }
  void OnThreadEnter() override { enters.fetch_add(1); }
  void OnRun() override {
    runs.fetch_add(1);
    int p = pending.load();
    if (p > 0) pending.store(p - 1);
  }
  void OnTick() override { ticks.fetch_add(1); }
  void OnThreadExit() override { exits.fetch_add(1); }
  const char* GetName() override { return "te-counting"; }

  testsupport::Noted<int> pending{0};
  testsupport::Noted<int> idle_tests{0};
  testsupport::Noted<int> enters{0}, runs{0}, ticks{0}, exits{0};
};

TEST(TaskExecutor, ParksWhileIdleAndRunsOneTurnPerWake) {
  CountingExecutor ex;
  ex.SetWaitWhenIdle(1);
  ASSERT_EQ(ex.Start(), 0);
  // Two idle tests: the one before the lock and the one under it, then the park.
  ASSERT_TRUE(testsupport::WaitFor([&] { return ex.idle_tests.load() >= 2; }));
  // Parked: no turn ran; the wake below shows that one can.
  EXPECT_EQ(ex.runs.load(), 0);

  ex.Wake();
  ASSERT_TRUE(testsupport::WaitFor([&] { return ex.idle_tests.load() >= 4; }));  // parked again
  EXPECT_EQ(ex.runs.load(), 1);

  ex.Stop();  // wakes the parked thread: one more turn, then the exit step
  EXPECT_EQ(ex.Join(), 0);
  EXPECT_EQ(ex.enters.load(), 1);
  EXPECT_EQ(ex.runs.load(), 2);
  EXPECT_EQ(ex.ticks.load(), 0);
  EXPECT_EQ(ex.exits.load(), 1);
}

TEST(TaskExecutor, PendingWorkRunsWithoutWakeThenParks) {
  CountingExecutor ex;
  ex.SetWaitWhenIdle(1);
  ex.SetPeriod(0);
  ex.pending.store(3);
  ASSERT_EQ(ex.Start(), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return ex.pending.load() == 0 && ex.idle_tests.load() >= 5; }));
  EXPECT_EQ(ex.runs.load(), 3);
  ex.Stop();
  ex.Join();
  EXPECT_EQ(ex.runs.load(), 4);
  EXPECT_EQ(ex.exits.load(), 1);
}

TEST(TaskExecutor, TickIntervalMakesOnTickRunEveryTurn) {
  CountingExecutor ex;
  ex.SetTickInterval(2000);
  ASSERT_EQ(ex.Start(), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return ex.runs.load() >= 5; }));
  ex.Stop();
  ex.Join();
  EXPECT_EQ(ex.ticks.load(), ex.runs.load());
  EXPECT_EQ(ex.idle_tests.load(), 0);  // never asked while not parking
}

TEST(TaskExecutor, SettersAndJoinWithoutThread) {
  CountingExecutor ex;
  EXPECT_EQ(ex.GetPeriod(), 1);
  EXPECT_EQ(ex.GetTickInterval(), 0u);
  EXPECT_EQ(ex.IsWaitWhenIdle(), 0u);
  EXPECT_EQ(ex.Join(), 0);  // never started: returns at once

  ex.SetPeriod(0);
  ex.SetWaitWhenIdle(1);
  EXPECT_EQ(ex.GetPeriod(), 0);
  ex.SetWaitWhenIdle(0);  // no longer parking: never spin without sleeping
  EXPECT_EQ(ex.GetPeriod(), 1);

  ex.SetPeriod(5);
  ex.SetWaitWhenIdle(0);
  EXPECT_EQ(ex.GetPeriod(), 5);
}

TEST(TaskExecutor, StopRacingThePark) {
  // Stop right after Start, many times: whether the thread has parked yet or
  // not, the stop wake is never lost and Join returns.
  for (int i = 0; i < 200; ++i) {
    CountingExecutor ex;
    ex.SetWaitWhenIdle(1);
    ASSERT_EQ(ex.Start(), 0);
    ex.Stop();
    ASSERT_EQ(ex.Join(), 0);
    EXPECT_EQ(ex.exits.load(), 1);
    EXPECT_LE(ex.runs.load(), 1);
  }
}

}  // namespace exec_task_executor_test
