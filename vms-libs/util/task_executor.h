// HVTASKEXECUTOR: base of the SDK's long-lived worker threads. One thread runs a
// fixed loop of virtual steps and may park while IsIdle reports nothing to do.
// A parked thread with a tick interval wakes itself when its next tick is due
// (NextDueMs), so a thread it is registered with has only its work to signal.
// Stop, Wake and the setters may be called from any thread. A derived class
// whose steps use its own members must Stop and Join in its own destructor.
// Lock order: a caller's lock (registration lock), wait lock, IsIdle's locks.
#pragma once
#include <atomic>
#include <cstdint>

#include "util/cond.h"
#include "util/sem.h"
#include "util/thread_record.h"

class HVTASKEXECUTOR {
 public:
  HVTASKEXECUTOR();
  virtual ~HVTASKEXECUTOR();

  // Non-zero when the thread has nothing to do.
  virtual int IsIdle() = 0;
  // Sets running and starts the thread; -1 (running cleared) when the thread
  // cannot be created, else 0.
  virtual int Start();
  // Clears running and wakes the thread; does not wait.
  virtual void Stop();
  // When a thread was started: wakes it, joins it and forgets it; 0.
  virtual int Join();
  virtual void OnThreadEnter() = 0;
  virtual void OnRun() = 0;
  // Runs on every turn while the tick interval is non-zero.
  virtual void OnTick() = 0;
  // Sleeps the period.
  virtual void Pause();
  // With a tick interval: the monotonic time at which the thread, parked with
  // nothing to do, next has something due (INT64_MAX: nothing until it gets
  // work). 0, the base's answer: one tick interval after its last turn. The
  // park never ends sooner than one interval after the last turn.
  virtual int64_t NextDueMs() { return 0; }
  virtual void OnThreadExit() = 0;
  virtual const char* GetName() = 0;

  // Signals the wake condition. A parked thread continues; a signal that finds
  // no parked thread is lost, but the thread tests IsIdle and parks under the
  // same lock, so work published before the call is never missed.
  void Wake();
  // Wake, but only when the thread is parked or about to park: no lock and no
  // system call while it is awake. For whoever has just published work that
  // makes IsIdle false (a post, a submission).
  void WakeIfParked();
  uint32_t IsWaitWhenIdle() const { return wait_when_idle_.load(std::memory_order_acquire); }
  uint32_t GetTickInterval() const { return tick_interval_ms_.load(std::memory_order_acquire); }
  uint32_t IsRunning() const { return running_.load(std::memory_order_acquire); }
  int32_t GetPeriod() const { return period_ms_.load(std::memory_order_acquire); }
  // Switching parking off while the period is 0 sets the period to 1 ms so
  // the loop never spins without sleeping.
  void SetWaitWhenIdle(uint32_t on);
  void SetTickInterval(uint32_t ms) { tick_interval_ms_.store(ms, std::memory_order_release); }
  void SetPeriod(int32_t ms) { period_ms_.store(ms, std::memory_order_release); }

  HVTASKEXECUTOR(const HVTASKEXECUTOR&) = delete;
  HVTASKEXECUTOR& operator=(const HVTASKEXECUTOR&) = delete;

 protected:
  std::atomic<uint32_t> running_{0};

 private:
  static void* ThreadMain(void* self);
  static void OnClockMoved(void* self);
  void Loop();
  // Waits while idle: without a tick interval until woken, with one until woken
  // or its next tick is due. Holds the wait lock; returns with it held.
  void ParkLocked();

  std::atomic<uint32_t> wait_when_idle_{0};
  std::atomic<int32_t> period_ms_{1};
  std::atomic<uint32_t> tick_interval_ms_{0};
  HVTHREAD thread_;
  std::atomic<uint32_t> started_{0};
  // Set (under lock_) from before the thread's last idle test until it is
  // awake again.
  std::atomic<uint32_t> parked_{0};
  // A test clock moved: a timed park looks at its deadline again rather than
  // taking it for a wake.
  std::atomic<uint32_t> clock_moved_{0};
  int64_t last_turn_ms_ = 0;  // thread only
  HVSEM lock_ = nullptr;      // pairs the park with the wake condition
  cond wake_{};
};
