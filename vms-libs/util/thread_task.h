// HVTHREADTASK: the root of every task object stepped by the task-slot
// executor or run by the handler thread. Not thread-safe by itself: a task is
// run by one thread at a time; whoever holds it after a hand-over deletes it.
#pragma once
#include <cstdint>

class HVTHREADTASK {
 public:
  // Takes its id from the process-wide task id generator.
  HVTHREADTASK();
  virtual ~HVTHREADTASK();
  // One step: >= 0 to be called again, < 0 once finished and reported. A
  // handler task runs to its end in one call; its result is ignored.
  virtual int Run() = 0;
  // Root behaviour: nothing, 0. Executor tasks report their cancellation here.
  virtual int Cancel();

  uint32_t GetId() const { return id_; }

  // A step that has nothing to do before monotonic time ms unless something
  // happens (a post to a queue its executor watches, a cancel) says so; the
  // task executor then need not step it again before ms. The executor clears
  // it before every Run: a step that says nothing is run again within one
  // period. Executor thread only.
  void IdleUntil(int64_t ms) {
    idle_until_ms_ = ms;
    awaits_ = 0;
  }
  // The same for a step that waits for something another thread delivers (a
  // reply, a sub-request's result), ms being its time-out or its next look.
  // The executor runs it alike; only such a task is not parked on the clock
  // alone (see HVEXECUTORTHREAD::RunWhenParked).
  void AwaitUntil(int64_t ms) {
    idle_until_ms_ = ms;
    awaits_ = 1;
  }
  void ClearIdle() {
    idle_until_ms_ = 0;
    awaits_ = 0;
  }
  // 0 when the last step said nothing.
  int64_t GetIdleUntil() const { return idle_until_ms_; }
  // 1 when the last step said AwaitUntil.
  int Awaits() const { return awaits_; }

  HVTHREADTASK(const HVTHREADTASK&) = delete;
  HVTHREADTASK& operator=(const HVTHREADTASK&) = delete;

 protected:
  uint32_t id_;

 private:
  int64_t idle_until_ms_ = 0;
  int awaits_ = 0;
};
