#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "util/executor_thread.h"
#include "util/msgq.h"
#include "util/hvwlog.h"
#include "support/log_capture.h"
#include "support/parked_clock.h"
#include "support/wait_for.h"

namespace exec_executor_thread_test {

// What happened to one task, kept outside it so it can be read after deletion.
struct Trace {
  testsupport::Noted<int> runs{0};
  testsupport::Noted<int> cancels{0};
  testsupport::Noted<int> deletes{0};
  testsupport::Noted<int> runs_after_cancel{0};
};

// Finishes (-1) on its finish_at-th Run; finish_at 0 = never.
class StepTask : public HVTHREADTASK {
 public:
  StepTask(Trace* trace, int finish_at) : trace_(trace), finish_at_(finish_at) {}
  ~StepTask() override { trace_->deletes.fetch_add(1); }
  int Run() override {
    if (cancelled_) trace_->runs_after_cancel.fetch_add(1);
    trace_->runs.fetch_add(1);
    int n = ++own_runs_;
    return (finish_at_ != 0 && n >= finish_at_) ? -1 : 0;
  }
  int Cancel() override {
    cancelled_ = true;
    trace_->cancels.fetch_add(1);
    return 0;
  }

 private:
  Trace* trace_;
  int finish_at_;
  int own_runs_ = 0;
  bool cancelled_ = false;
};

TEST(ExecutorThread, AddTaskResultsAndRefusedTasksStayWithCaller) {
  testsupport::LogCapture log(0, 3);
  Trace trace;
  HVEXECUTORTHREAD ex;
  StepTask spare(&trace, 0);
  EXPECT_EQ(ex.AddTask(&spare, 0, 1), -1);  // before Init
  EXPECT_EQ(ex.Start(), -1);                // before Init
  ASSERT_EQ(ex.Init(2, 1, 1), 0);
  EXPECT_EQ(ex.AddTask(&spare, 0, 1), -2);  // stopped
  ASSERT_EQ(ex.Start(), 0);

  Trace kept;
  ASSERT_EQ(ex.AddTask(new StepTask(&kept, 0), 1, 1), 0);
  ASSERT_EQ(ex.AddTask(new StepTask(&kept, 0), 1, 1), 0);
  auto* refused = new StepTask(&trace, 0);
  EXPECT_EQ(ex.AddTask(refused, 1, 1), -3);  // busy
  delete refused;                            // still the caller's

  ex.Stop();
  EXPECT_EQ(ex.Join(), 0);
  // Owned tasks are deleted on the way out, without Cancel.
  EXPECT_EQ(kept.deletes.load(), 2);
  EXPECT_EQ(kept.cancels.load(), 0);
  EXPECT_EQ(ex.AddTask(&spare, 0, 1), -2);
  EXPECT_EQ(trace.runs.load(), 0);
  std::string text = log.Text();
  EXPECT_NE(text.find("#ERROR# Task executor is not properly initialized\n"), std::string::npos);
  EXPECT_NE(text.find("#ERROR# Task executor is stopped\n"), std::string::npos);
  EXPECT_NE(text.find("#ERROR# Task executor busy\n"), std::string::npos);
}

TEST(ExecutorThread, FinishedTaskLeavesAfterOneRunDeletedOnlyWhenOwned) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(8, 1, 1), 0);
  ASSERT_EQ(ex.Start(), 0);
  Trace owned_trace, loose_trace;
  auto* owned = new StepTask(&owned_trace, 1);
  uint32_t owned_id = owned->GetId();
  StepTask loose(&loose_trace, 1);
  ASSERT_EQ(ex.AddTask(owned, 1, 1), 0);
  ASSERT_EQ(ex.AddTask(&loose, 0, 1), 0);
  EXPECT_EQ(ex.WaitGone(owned_id, 1, 1), 0);
  EXPECT_EQ(ex.WaitGone(loose.GetId(), 1, 1), 0);
  ex.Stop();
  ex.Join();
  EXPECT_EQ(owned_trace.runs.load(), 1);
  EXPECT_EQ(owned_trace.deletes.load(), 1);
  EXPECT_EQ(loose_trace.runs.load(), 1);
  EXPECT_EQ(loose_trace.deletes.load(), 0);
}

TEST(ExecutorThread, CancelByIdCallsCancelOnceAndRunNeverAgain) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(4, 1, 1), 0);
  ASSERT_EQ(ex.Start(), 0);
  Trace trace;
  auto* task = new StepTask(&trace, 0);
  uint32_t id = task->GetId();
  ASSERT_EQ(ex.AddTask(task, 1, 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return trace.runs.load() >= 2; }));

  ex.LockTasks();
  EXPECT_EQ(ex.FindTask(id), task);
  EXPECT_EQ(ex.WaitGone(id, 0, 0), -4);
  ex.UnlockTasks();

  {
    testsupport::LogCapture log(0, 3);
    EXPECT_EQ(ex.CancelTaskById(id ^ 0x00800000u, 1), -1);  // unknown id
    EXPECT_NE(log.Text().find("#ERROR# task not found.\n"), std::string::npos);
  }
  EXPECT_EQ(ex.CancelTaskById(id, 1), 0);
  EXPECT_EQ(ex.WaitGone(id, 1, 1), 0);
  EXPECT_EQ(ex.FindTask(id), nullptr);
  // The task ran twice before the cancel; joined, the thread can run it no more.
  int runs = trace.runs.load();
  ex.Stop();
  ex.Join();
  EXPECT_EQ(trace.cancels.load(), 1);
  EXPECT_EQ(trace.runs_after_cancel.load(), 0);
  EXPECT_EQ(trace.runs.load(), runs);
  EXPECT_EQ(trace.deletes.load(), 1);
}

TEST(ExecutorThread, CancelByPointer) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(4, 1, 1), 0);
  ASSERT_EQ(ex.Start(), 0);
  Trace trace;
  StepTask loose(&trace, 0);
  EXPECT_EQ(ex.CancelTask(&loose, 1), -1);  // not in a slot
  ASSERT_EQ(ex.AddTask(&loose, 0, 1), 0);
  EXPECT_EQ(ex.CancelTask(&loose, 1), 0);
  EXPECT_EQ(ex.WaitGone(loose.GetId(), 1, 1), 0);
  ex.Stop();
  ex.Join();
  EXPECT_EQ(trace.cancels.load(), 1);
  EXPECT_EQ(trace.runs_after_cancel.load(), 0);
  EXPECT_EQ(trace.deletes.load(), 0);  // not owned
}

// Adds a task from inside its own Run; the new one lands in a later slot.
class SpawningTask : public HVTHREADTASK {
 public:
  SpawningTask(HVEXECUTORTHREAD* ex, testsupport::Noted<int>* tick, testsupport::Noted<int>* child_tick)
      : ex_(ex), tick_(tick), child_tick_(child_tick) {}
  int Run() override;

 private:
  HVEXECUTORTHREAD* ex_;
  testsupport::Noted<int>* tick_;
  testsupport::Noted<int>* child_tick_;
  bool spawned_ = false;
};

class TickRecorder : public HVTHREADTASK {
 public:
  TickRecorder(testsupport::Noted<int>* tick, testsupport::Noted<int>* seen) : tick_(tick), seen_(seen) {}
  int Run() override {
    seen_->store(tick_->load());
    return -1;
  }

 private:
  testsupport::Noted<int>* tick_;
  testsupport::Noted<int>* seen_;
};

int SpawningTask::Run() {
  int now = tick_->fetch_add(1) + 1;
  if (!spawned_ && now == 3) {
    spawned_ = true;
    EXPECT_EQ(ex_->AddTask(new TickRecorder(tick_, child_tick_), 1, 1), 0);
  }
  return now >= 10 ? -1 : 0;
}

TEST(ExecutorThread, TaskAddedBehindTheCursorRunsInTheSameTick) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(4, 1, 1), 0);
  ASSERT_EQ(ex.Start(), 0);
  testsupport::Noted<int> tick{0}, child_tick{-1};
  auto* parent = new SpawningTask(&ex, &tick, &child_tick);
  uint32_t parent_id = parent->GetId();
  ASSERT_EQ(ex.AddTask(parent, 1, 1), 0);
  EXPECT_EQ(ex.WaitGone(parent_id, 1, 1), 0);
  ex.Stop();
  ex.Join();
  EXPECT_EQ(child_tick.load(), 3);
}

TEST(ExecutorThread, RestartAfterJoinRunsOnTheSameTable) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(2, 1, 1), 0);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(ex.Start(), 0);
    Trace trace;
    auto* task = new StepTask(&trace, 2);
    uint32_t id = task->GetId();
    ASSERT_EQ(ex.AddTask(task, 1, 1), 0);
    EXPECT_EQ(ex.WaitGone(id, 1, 1), 0);
    ex.Stop();
    EXPECT_EQ(ex.Join(), 0);
    EXPECT_EQ(trace.runs.load(), 2);
    EXPECT_EQ(trace.deletes.load(), 1);
  }
  EXPECT_EQ(ex.Join(), -1);  // nothing left to join
}

// A restart that keeps its tasks goes on with them; a plain stop, or the
// destructor after a kept stop, deletes the owned ones without running them.
TEST(ExecutorThread, StopKeepingTasksCarriesUnfinishedTasksOverARestart) {
  Trace kept, dropped;
  {
    HVEXECUTORTHREAD ex;
    ASSERT_EQ(ex.Init(2, 1, 1), 0);
    ASSERT_EQ(ex.Start(), 0);
    auto* task = new StepTask(&kept, 0);
    uint32_t id = task->GetId();
    ASSERT_EQ(ex.AddTask(task, 1, 1), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return kept.runs.load() > 0; }));
    ex.StopKeepingTasks();
    ASSERT_EQ(ex.Join(), 0);
    EXPECT_EQ(kept.deletes.load(), 0);
    int runs_before = kept.runs.load();
    ASSERT_EQ(ex.Start(), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return kept.runs.load() > runs_before; }));
    ASSERT_EQ(ex.CancelTaskById(id, 1), 0);
    EXPECT_EQ(ex.WaitGone(id, 1, 1), 0);
    EXPECT_EQ(kept.cancels.load(), 1);
    EXPECT_EQ(kept.deletes.load(), 1);

    ASSERT_EQ(ex.AddTask(new StepTask(&dropped, 0), 1, 1), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return dropped.runs.load() > 0; }));
    ex.StopKeepingTasks();
    ASSERT_EQ(ex.Join(), 0);
  }
  EXPECT_EQ(dropped.deletes.load(), 1);
  EXPECT_EQ(dropped.cancels.load(), 0);
}

TEST(ExecutorThread, ManyPostersAllTasksRunAndAreDeleted) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(368, 1, 1), 0);
  ASSERT_EQ(ex.Start(), 0);
  Trace trace;
  const int kThreads = 4, kEach = 100;
  testsupport::Noted<int> refused{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        auto* task = new StepTask(&trace, 3);
        if (ex.AddTask(task, 1, 1) != 0) {
          refused.fetch_add(1);
          delete task;
        }
      }
    });
  }
  for (auto& p : posters) p.join();
  ASSERT_TRUE(testsupport::WaitFor([&] { return trace.deletes.load() == kThreads * kEach; }));
  ex.Stop();
  ex.Join();
  EXPECT_EQ(trace.runs.load(), 3 * (kThreads * kEach - refused.load()));
}

class IdleWorker : public HVTASKEXECUTOR {
 public:
  int IsIdle() override { return 1; }
  void OnThreadEnter() override {}
  void OnRun() override {}
  void OnTick() override {}
  void OnThreadExit() override {}
  const char* GetName() override { return "et-idle"; }
};

TEST(ExecutorThread, FiveRegisteredThreadsAtMost) {
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(1, 1, 1), 0);
  IdleWorker workers[6];
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ex.AddHandler(&workers[i]), 0);
    EXPECT_EQ(workers[i].IsWaitWhenIdle(), 1u);
  }
  EXPECT_EQ(ex.AddHandler(&workers[5]), -1);
  EXPECT_EQ(workers[5].IsWaitWhenIdle(), 0u);
  EXPECT_EQ(ex.RemoveHandler(&workers[5]), -1);
  EXPECT_EQ(ex.RemoveHandler(&workers[2]), 0);
  EXPECT_EQ(workers[2].IsWaitWhenIdle(), 1u);  // left as it was
  EXPECT_EQ(ex.AddHandler(&workers[5]), 0);
}

// A task whose step says it has nothing to do until a time.
class IdleStepTask : public HVTHREADTASK {
 public:
  explicit IdleStepTask(testsupport::Noted<int>* runs) : runs_(runs) {}
  int Run() override {
    runs_->fetch_add(1);
    IdleUntil(plat::monotonic_ms() + 60000);
    return 0;
  }

 private:
  testsupport::Noted<int>* runs_;
};

// An executor of four slots under a test clock that stands still unless
// moved; a post to `replies` wakes it.
class ClockedExecutor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(msgq_init(1, 1, 8, 0, &replies), 0);
    ASSERT_EQ(ex.Init(4, 1, 1), 0);
    msgq_set_post_hook(&HVEXECUTORTHREAD::NotifyPosted, &ex, &replies);
    ASSERT_EQ(ex.Start(), 0);
  }
  // A test that stopped short leaves the executor running: it ends before the queue goes.
  ~ClockedExecutor() override {
    if (ex.IsRunning()) {
      ex.Stop();
      ex.Join();
    }
    msgq_destroy(&replies);
  }

  plat::FakeClock clock;
  plat::ScopedClockSource scope{&clock};
  msgq replies{};
  HVEXECUTORTHREAD ex;
};

// Between events the executor sleeps: a task that is idle until a time is
// stepped again when something is posted to a queue the executor watches or
// when its time comes, and not otherwise; a task that says nothing is stepped
// again within one period.
TEST_F(ClockedExecutor, IdleTasksAreSteppedOnlyWhenSomethingHappens) {
  testsupport::Noted<int> runs{0};
  IdleStepTask idle(&runs);
  ASSERT_EQ(ex.AddTask(&idle, 0, 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return runs.load() >= 1; }));
  // (An add may end the sleep after the pass that ran the task: one pass more.)
  int before = runs.load();
  ASSERT_EQ(msgq_post_header(7, 0, 0, 0, 0, &replies), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return runs.load() > before; }));
  before = runs.load();
  clock.AdvanceMs(60001);
  ASSERT_TRUE(testsupport::WaitFor([&] { return runs.load() > before; }));

  // Nothing happens now: the executor parks (it sleeps until a time to
  // come, nothing woke it since its last pass) and makes no tick between
  // two looks.
  int64_t ticks = -1;
  ASSERT_TRUE(testsupport::WhenParked(&ex, [&] {
    before = runs.load();
    ticks = ex.GetTickCount();
  }));
  ASSERT_TRUE(testsupport::WhenParked(&ex, [&] {
    EXPECT_EQ(runs.load(), before);
    EXPECT_EQ(ex.GetTickCount(), ticks);
  }));

  Trace busy;
  ASSERT_EQ(ex.AddTask(new StepTask(&busy, 0), 1, 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return busy.runs.load() >= 20; }));
  ASSERT_EQ(ex.CancelTask(&idle, 1), 0);
  EXPECT_EQ(ex.WaitGone(idle.GetId(), 1, 1), 0);
  ex.Stop();
  EXPECT_EQ(ex.Join(), 0);
}

// A task that awaits a reply while its flag is set, else waits for a time.
class AwaitingTask : public HVTHREADTASK {
 public:
  int Run() override {
    runs.fetch_add(1);
    if (awaiting.load())
      AwaitUntil(plat::monotonic_ms() + 1000);
    else
      IdleUntil(plat::monotonic_ms() + 1000);
    return 0;
  }
  testsupport::Noted<int> runs{0};
  testsupport::Noted<bool> awaiting{true};
};

// The executor counts as parked on the clock only once every task waits for a
// time alone: not while one awaits a reply, nor while one asks to run again at
// once; nothing woke it since its last pass began, and no pass runs while the
// parked call does.
TEST_F(ClockedExecutor, ParkedOnlyWhileEveryTaskWaitsForTheClockAlone) {
  testsupport::LogCapture log(0, 3);
  // No task: parked.
  ASSERT_TRUE(testsupport::WhenParked(&ex, [] {}));

  testsupport::Noted<int> idle_runs{0};
  IdleStepTask idle(&idle_runs);
  AwaitingTask waiting;
  ASSERT_EQ(ex.AddTask(&idle, 0, 1), 0);
  ASSERT_EQ(ex.AddTask(&waiting, 0, 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return waiting.runs.load() >= 1 && idle_runs.load() >= 1; }));
  // The reply on its way: a look (no wait) finds it not parked, and says so.
  bool ran = false;
  EXPECT_FALSE(testsupport::WhenParked(
      &ex, [&] { ran = true; }, 0));
  EXPECT_FALSE(ran);
  EXPECT_NE(log.Text().find("#ERROR# Task executor not parked within 0 ms\n"), std::string::npos);

  // The reply comes: parked after the pass that took it.
  waiting.awaiting.store(false);
  ASSERT_EQ(msgq_post_header(7, 0, 0, 0, 0, &replies), 0);
  int before = -1;
  ASSERT_TRUE(testsupport::WhenParked(&ex, [&] {
    EXPECT_FALSE(waiting.awaiting.load());
    before = waiting.runs.load();
    // Under the call no pass runs, even one a post or a clock move asks for;
    // either ends the park until the next pass.
    const int64_t ticks = ex.GetTickCount();
    EXPECT_EQ(msgq_post_header(8, 0, 0, 0, 0, &replies), 0);
    clock.AdvanceMs(1000);
    EXPECT_EQ(ex.GetTickCount(), ticks);
  }));
  ASSERT_TRUE(testsupport::WhenParked(&ex, [&] { EXPECT_GT(waiting.runs.load(), before); }));

  // A task that asks to run again at once keeps it from parking.
  Trace busy;
  StepTask spinning(&busy, 0);
  ASSERT_EQ(ex.AddTask(&spinning, 0, 1), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return busy.runs.load() >= 2; }));
  EXPECT_FALSE(testsupport::WhenParked(
      &ex, [] {}, 0));
  ASSERT_EQ(ex.CancelTask(&spinning, 1), 0);
  EXPECT_EQ(ex.WaitGone(spinning.GetId(), 1, 1), 0);
  ASSERT_TRUE(testsupport::WhenParked(&ex, [] {}));
  ex.Stop();
  EXPECT_EQ(ex.Join(), 0);
}

}  // namespace exec_executor_thread_test
