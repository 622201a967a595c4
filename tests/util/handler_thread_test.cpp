#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/clock.h"
#include "util/executor_thread.h"
#include "util/handler_thread.h"
#include "util/hvwlog.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

namespace exec_handler_thread_test {

struct HtTrace {
  testsupport::Noted<int> runs{0};
  testsupport::Noted<int> deletes{0};
};

class CountTask : public HVTHREADTASK {
 public:
  explicit CountTask(HtTrace* trace) : trace_(trace) {}
  ~CountTask() override { trace_->deletes.fetch_add(1); }
  int Run() override {
    trace_->runs.fetch_add(1);
    return -1;  // ignored by the handler thread
  }

 private:
  HtTrace* trace_;
};

// Holds the handler thread inside its Run until opened.
class GateTask : public HVTHREADTASK {
 public:
  int Run() override {
    entered.store(true);
    gate.Wait();
    return 0;
  }
  testsupport::Noted<bool> entered{false};
  testsupport::Gate gate;
};

// A task that stays on an executor and counts its turns: each turn is followed
// by the executor's wake pass, so two more turns mean a whole pass has run.
class TickCounter : public HVTHREADTASK {
 public:
  int Run() override {
    turns.fetch_add(1);
    return 0;
  }
  // Waits until the executor has run at least one full wake pass from now.
  bool WaitFullPass() {
    const int from = turns.load();
    return testsupport::WaitFor([&] { return turns.load() >= from + 2; });
  }
  testsupport::Noted<int> turns{0};
};

// A tick hook that counts its runs and answers 1 (work left for a later
// tick) or 0 as told; with a count of idle tests it notes that count at its
// last run.
class AnsweringHook : public HVTHREADTASK {
 public:
  int Run() override {
    if (idle_tests != nullptr) idle_tests_at_run.store(idle_tests->load());
    runs.fetch_add(1);
    return answer.load();
  }
  testsupport::Noted<int> runs{0};
  testsupport::Noted<int> answer{1};
  const testsupport::Noted<int>* idle_tests = nullptr;
  testsupport::Noted<int> idle_tests_at_run{-1};
};

// A handler that counts its turns and its idle tests.
class CountingHandler : public HVHANDLERTHREAD {
 public:
  ~CountingHandler() override {
    Stop();
    Join();
  }
  int IsIdle() override {
    idle_tests.fetch_add(1);
    return HVHANDLERTHREAD::IsIdle();
  }
  void OnRun() override {
    turns.fetch_add(1);
    HVHANDLERTHREAD::OnRun();
  }
  testsupport::Noted<int> idle_tests{0};
  testsupport::Noted<int> turns{0};
};

// Starts the handler parking and posts a gate that holds it.
void ht_start_held(HVHANDLERTHREAD* h, GateTask* gate, int32_t n) {
  ASSERT_EQ(h->InitQueue(n), 0);
  h->SetWaitWhenIdle(1);
  ASSERT_EQ(h->Start(), 0);
  ASSERT_EQ(h->PostTask(gate, 0), 0);
  h->Wake();
  ASSERT_TRUE(testsupport::WaitFor([&] { return gate->entered.load(); }));
}

TEST(HandlerThread, StartNeedsQueueAndStoppedHandlerRefusesPosts) {
  testsupport::LogCapture log(0, 3);
  HVHANDLERTHREAD h;
  EXPECT_EQ(h.GetTickInterval(), 2000u);
  EXPECT_EQ(h.GetPeriod(), 0);
  EXPECT_EQ(h.Start(), -1);  // no queue yet
  HtTrace trace;
  CountTask task(&trace);
  EXPECT_EQ(h.PostTask(&task, 1), -2);  // never started
  ASSERT_EQ(h.InitQueue(4), 0);
  h.SetWaitWhenIdle(1);
  ASSERT_EQ(h.Start(), 0);
  h.Stop();
  h.Join();
  EXPECT_EQ(h.PostTask(&task, 1), -2);  // stopped: the task stays with the caller
  EXPECT_EQ(trace.runs.load(), 0);
  EXPECT_EQ(trace.deletes.load(), 0);
  EXPECT_EQ(h.InitQueue(-1), -1);
  std::string text = log.Text();
  EXPECT_NE(text.find("#ERROR# Failed to start handler. Message queue not initialized\n"), std::string::npos);
  EXPECT_NE(text.find("#ERROR# Handler thread is stopped\n"), std::string::npos);
  EXPECT_NE(text.find("#ERROR# Failed to set queue params\n"), std::string::npos);
}

TEST(HandlerThread, FullQueueRefusesWithoutDroppingQueuedTasks) {
  HVHANDLERTHREAD h;
  GateTask gate;
  ht_start_held(&h, &gate, 2);
  HtTrace trace, refused_trace;
  ASSERT_EQ(h.PostTask(new CountTask(&trace), 1), 0);
  ASSERT_EQ(h.PostTask(new CountTask(&trace), 1), 0);
  CountTask* refused = new CountTask(&refused_trace);
  {
    testsupport::LogCapture log(0, 3);
    EXPECT_EQ(h.PostTask(refused, 1), -3);
    EXPECT_NE(log.Text().find("#ERROR# Queue is full\n"), std::string::npos);
  }
  delete refused;
  gate.gate.Open();
  ASSERT_TRUE(testsupport::WaitFor([&] { return trace.deletes.load() == 2; }));
  h.Stop();
  h.Join();
  EXPECT_EQ(trace.runs.load(), 2);
  EXPECT_EQ(refused_trace.runs.load(), 0);
}

TEST(HandlerThread, CancelRemovesOnlyTheQueuedTask) {
  HVHANDLERTHREAD h;
  GateTask gate;
  ht_start_held(&h, &gate, 8);
  HtTrace a, b, c;
  auto* ta = new CountTask(&a);
  auto* tb = new CountTask(&b);
  CountTask tc(&c);
  ASSERT_EQ(h.PostTask(ta, 1), 0);
  ASSERT_EQ(h.PostTask(tb, 1), 0);
  ASSERT_EQ(h.PostTask(&tc, 0), 0);
  EXPECT_EQ(h.CancelTask(tb->GetId()), 0);
  EXPECT_EQ(b.deletes.load(), 1);
  EXPECT_EQ(h.CancelTask(gate.GetId()), -3);  // already taken: cannot be cancelled
  {
    testsupport::LogCapture log(0, 3);
    EXPECT_EQ(h.CancelTask(0x7Eu), -3);
    std::string text = log.Text();
    EXPECT_NE(text.find("##Try to cancel the task[uiRequestID]:126\n"), std::string::npos);
    EXPECT_NE(text.find("##Find and cancel tag error\n"), std::string::npos);
  }
  gate.gate.Open();
  ASSERT_TRUE(testsupport::WaitFor([&] { return c.runs.load() == 1; }));
  h.Stop();
  h.Join();
  EXPECT_EQ(a.runs.load(), 1);
  EXPECT_EQ(a.deletes.load(), 1);
  EXPECT_EQ(b.runs.load(), 0);
  EXPECT_EQ(c.deletes.load(), 0);  // not handed over
}

TEST(HandlerThread, StopDrainsOwnedTasksWithoutRunningThem) {
  HtTrace owned, loose;
  CountTask loose_task(&loose);
  {
    HVHANDLERTHREAD h;
    GateTask gate;
    ht_start_held(&h, &gate, 8);
    ASSERT_EQ(h.PostTask(new CountTask(&owned), 1), 0);
    ASSERT_EQ(h.PostTask(&loose_task, 0), 0);
    h.Stop();
    gate.gate.Open();
    h.Join();
  }
  EXPECT_EQ(owned.runs.load(), 0);
  EXPECT_EQ(owned.deletes.load(), 1);
  EXPECT_EQ(loose.runs.load(), 0);
  EXPECT_EQ(loose.deletes.load(), 0);
}

TEST(HandlerThread, StopRunningQueuedRunsEachQueuedTaskOnce) {
  HtTrace owned, loose;
  CountTask loose_task(&loose);
  {
    HVHANDLERTHREAD h;
    GateTask gate;
    ht_start_held(&h, &gate, 8);
    ASSERT_EQ(h.PostTask(new CountTask(&owned), 1), 0);
    ASSERT_EQ(h.PostTask(&loose_task, 0), 0);
    ASSERT_EQ(h.PostTask(new CountTask(&owned), 1), 0);
    h.StopRunningQueued();
    gate.gate.Open();
    h.Join();
    EXPECT_EQ(owned.runs.load(), 2);
    EXPECT_EQ(owned.deletes.load(), 2);
    EXPECT_EQ(loose.runs.load(), 1);
  }
  EXPECT_EQ(loose.runs.load(), 1);  // the destructor neither runs nor deletes it
  EXPECT_EQ(loose.deletes.load(), 0);
}

TEST(HandlerThread, OwnedTaskSharingAnIdWithALooseObjectIsDeletedOnce) {
  HtTrace owned, loose;
  CountTask loose_task(&loose);
  {
    HVHANDLERTHREAD h;
    GateTask gate;
    ht_start_held(&h, &gate, 8);
    // The loose object comes first with the same id, so a keyed take would
    // remove its record and leave the owned task queued for a second delete.
    ASSERT_EQ(h.PostObject(77, &loose_task, 0), 0);
    ASSERT_EQ(h.PostObject(77, new CountTask(&owned), 1), 0);
    h.StopRunningQueued();
    gate.gate.Open();
    h.Join();
    EXPECT_EQ(owned.runs.load(), 1);
    EXPECT_EQ(owned.deletes.load(), 1);
    EXPECT_EQ(loose.runs.load(), 1);
  }
  EXPECT_EQ(owned.deletes.load(), 1);
  EXPECT_EQ(loose.deletes.load(), 0);
}

TEST(HandlerThread, TickHookRunsEveryTurnAndOwnedHooksAreDeleted) {
  HtTrace first, second, posted;
  {
    HVHANDLERTHREAD h;
    h.SetTickHook(new CountTask(&first), 1);
    h.SetTickHook(new CountTask(&second), 1);
    EXPECT_EQ(first.deletes.load(), 1);
    ASSERT_EQ(h.InitQueue(4), 0);
    h.SetWaitWhenIdle(1);
    ASSERT_EQ(h.Start(), 0);
    ASSERT_EQ(h.PostTask(new CountTask(&posted), 1), 0);
    h.Wake();
    ASSERT_TRUE(testsupport::WaitFor([&] { return posted.deletes.load() == 1; }));
    h.Stop();
    h.Join();
    EXPECT_GE(second.runs.load(), 1);
    EXPECT_EQ(second.deletes.load(), 1);  // dropped with the drain on exit
  }
  EXPECT_EQ(first.runs.load(), 0);
}

TEST(HandlerThread, RegisteredHandlerIsWokenWhenItHasWork) {
  plat::FakeClock clock;  // frozen: the 2000 ms interval never passes
  plat::ScopedClockSource scope(&clock);
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(4, 1, 1), 0);
  CountingHandler h;
  ASSERT_EQ(h.InitQueue(64), 0);
  ASSERT_EQ(ex.AddHandler(&h), 0);
  ASSERT_EQ(h.Start(), 0);
  ASSERT_EQ(ex.Start(), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return h.idle_tests.load() >= 4; }));
  EXPECT_EQ(h.turns.load(), 0);  // parked

  HtTrace trace;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(h.PostTask(new CountTask(&trace), 1), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return trace.deletes.load() == i + 1; }));
  }
  ex.Stop();
  ex.Join();
  h.Stop();
  h.Join();
  EXPECT_EQ(trace.runs.load(), 5);
  EXPECT_EQ(trace.deletes.load(), 5);
}

TEST(HandlerThread, IdleRegisteredHandlerWithTickWorkIsWokenOncePerTickInterval) {
  plat::FakeClock clock;
  plat::ScopedClockSource scope(&clock);
  AnsweringHook hook;  // always has work left
  CountingHandler h;
  h.SetTickHook(&hook, 0);
  ASSERT_EQ(h.InitQueue(4), 0);
  h.SetWaitWhenIdle(1);
  ASSERT_EQ(h.Start(), 0);
  // Parked once both idle tests of its first turn are done.
  ASSERT_TRUE(testsupport::WaitFor([&] { return h.idle_tests.load() >= 2; }));

  TickCounter ticks;  // outlives the executor, which does not own it
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(4, 1, 1), 0);
  ASSERT_EQ(ex.AddHandler(&h), 0);
  ASSERT_EQ(ex.Start(), 0);
  ASSERT_EQ(ex.AddTask(&ticks, 0, 1), 0);
  // Several wake passes with the clock frozen: none wakes the idle handler.
  for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(ticks.WaitFullPass());
  EXPECT_EQ(h.turns.load(), 0);

  for (int i = 1; i <= 3; ++i) {
    // Moving the clock past the interval shows that a pass can wake it...
    clock.AdvanceMs(2001);
    ASSERT_TRUE(testsupport::WaitFor([&] { return h.turns.load() == i; }));
    // ...and the passes after that one, in the same interval, do not.
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(ticks.WaitFullPass());
    EXPECT_EQ(h.turns.load(), i);  // one wake per interval, not one per tick
  }
  ex.Stop();
  ex.Join();
  h.Stop();
  h.Join();
  EXPECT_EQ(h.turns.load(), 4);  // the stop wake runs one last turn
  EXPECT_EQ(hook.runs.load(), 4);
}

// With nothing left for later the idle handler parks with no deadline; a tick
// request wakes it at once (the clock frozen) and runs the hook, and a hook
// that finds work left again brings back the interval.
TEST(HandlerThread, IdleHandlerTicksOnlyWhenATickIsWanted) {
  plat::FakeClock clock;
  plat::ScopedClockSource scope(&clock);
  AnsweringHook hook;
  hook.answer.store(0);
  CountingHandler h;
  hook.idle_tests = &h.idle_tests;
  h.SetTickHook(&hook, 0);
  ASSERT_EQ(h.InitQueue(4), 0);
  h.SetWaitWhenIdle(1);
  EXPECT_EQ(h.NextDueMs(), 0);  // the first interval after the start ticks
  ASSERT_EQ(h.Start(), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return h.idle_tests.load() >= 2; }));
  clock.AdvanceMs(2001);
  ASSERT_TRUE(testsupport::WaitFor([&] { return hook.runs.load() == 1; }));
  // Parked again (both idle tests of the park after that turn; the park
  // before it may have looked once more for the moved clock) without a deadline.
  ASSERT_TRUE(testsupport::WaitFor([&] { return h.idle_tests.load() >= hook.idle_tests_at_run.load() + 2; }));
  EXPECT_EQ(h.NextDueMs(), INT64_MAX);
  EXPECT_EQ(h.turns.load(), 1);

  hook.answer.store(1);
  h.RequestTick();
  ASSERT_TRUE(testsupport::WaitFor([&] { return hook.runs.load() == 2; }));
  EXPECT_EQ(h.turns.load(), 2);
  ASSERT_TRUE(testsupport::WaitFor([&] { return h.IsTickWanted() == 1; }));  // work left
  EXPECT_EQ(h.NextDueMs(), 0);
  clock.AdvanceMs(2001);
  ASSERT_TRUE(testsupport::WaitFor([&] { return hook.runs.load() == 3; }));
  h.Stop();
  h.Join();
}

}  // namespace exec_handler_thread_test
