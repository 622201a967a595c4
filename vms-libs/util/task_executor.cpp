// Lock order: wait lock, then the locks IsIdle takes (cond count lock inside).
#include "util/task_executor.h"

#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "util/hvwlog.h"

HVTASKEXECUTOR::HVTASKEXECUTOR() {
  sem_create_mutex(&lock_);
  cond_init(&wake_);
}

HVTASKEXECUTOR::~HVTASKEXECUTOR() {
  running_.store(0, std::memory_order_release);
  Wake();
  if (started_.exchange(0)) thread_join(&thread_);
  cond_destroy(&wake_);
  sem_close(&lock_);
}

int HVTASKEXECUTOR::Start() {
  running_.store(1, std::memory_order_release);
  if (thread_start(&HVTASKEXECUTOR::ThreadMain, this, 0, &thread_) != 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "Create task executor thread error\n");
    running_.store(0, std::memory_order_release);
    return -1;
  }
  started_.store(1, std::memory_order_release);
  return 0;
}

void HVTASKEXECUTOR::Stop() {
  running_.store(0, std::memory_order_release);
  Wake();
}

int HVTASKEXECUTOR::Join() {
  if (started_.exchange(0)) {
    Wake();
    thread_join(&thread_);
  }
  return 0;
}

void HVTASKEXECUTOR::Pause() {
  int32_t ms = period_ms_.load(std::memory_order_acquire);
  if (ms > 0) sleep_ms(static_cast<uint32_t>(ms));
}

// The parked thread tests running and IsIdle under the wait lock and is
// counted as a waiter before it lets go of it. Taking and letting go of the
// same lock here puts this wake either before that test (which then sees the
// work or the stop published before the call) or after the thread is counted
// (which the signal then reaches), so a wake can never fall between the test
// and the wait. The signal itself is given without the lock: the woken thread
// does not meet it held.
void HVTASKEXECUTOR::Wake() {
  sem_wait(&lock_);
  sem_release(&lock_);
  cond_signal(&wake_);
}

// The thread raises parked before its idle test, a waker publishes its work
// before it reads parked (both behind full fences): either the test sees the
// work or the waker sees the flag and wakes under the lock.
void HVTASKEXECUTOR::WakeIfParked() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (parked_.load(std::memory_order_relaxed) != 0) Wake();
}

void HVTASKEXECUTOR::SetWaitWhenIdle(uint32_t on) {
  wait_when_idle_.store(on ? 1 : 0, std::memory_order_release);
  if (!on && period_ms_.load(std::memory_order_acquire) == 0) {
    period_ms_.store(1, std::memory_order_release);
  }
}

void* HVTASKEXECUTOR::ThreadMain(void* self) {
  static_cast<HVTASKEXECUTOR*>(self)->Loop();
  return nullptr;
}

void HVTASKEXECUTOR::OnClockMoved(void* self) {
  HVTASKEXECUTOR* t = static_cast<HVTASKEXECUTOR*>(self);
  t->clock_moved_.store(1, std::memory_order_release);
  t->WakeIfParked();
}

void HVTASKEXECUTOR::ParkLocked() {
  for (;;) {
    if (!running_.load(std::memory_order_acquire) || !IsIdle()) return;
    const int64_t interval = tick_interval_ms_.load(std::memory_order_acquire);
    if (interval == 0) {
      cond_wait(&wake_, &lock_);
      return;
    }
    const int64_t own = NextDueMs();
    const int64_t earliest = last_turn_ms_ + interval + 1;
    const int64_t due = own == INT64_MAX ? INT64_MAX : std::max(own, earliest);
    const int64_t now = plat::monotonic_ms();
    if (now >= due) return;
    clock_moved_.store(0, std::memory_order_relaxed);
    int rc = due == INT64_MAX
                 ? cond_wait(&wake_, &lock_)
                 : cond_timed_wait(&wake_, &lock_, static_cast<uint32_t>(std::min<int64_t>(due - now, INT32_MAX)));
    // A wake is a wake; a time-out or a moved clock only means: look again.
    if (rc == 0 && clock_moved_.exchange(0, std::memory_order_acq_rel) == 0) return;
  }
}

void HVTASKEXECUTOR::Loop() {
  thread_set_name(GetName());
  // A test clock that jumps moves a timed park's deadline.
  plat::clock_watch(&HVTASKEXECUTOR::OnClockMoved, this);
  last_turn_ms_ = plat::monotonic_ms();
  OnThreadEnter();
  while (running_.load(std::memory_order_acquire)) {
    if (wait_when_idle_.load(std::memory_order_acquire) && IsIdle()) {
      sem_wait(&lock_);
      parked_.store(1, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      ParkLocked();
      parked_.store(0, std::memory_order_relaxed);
      sem_release(&lock_);
    }
    last_turn_ms_ = plat::monotonic_ms();
    OnRun();
    if (tick_interval_ms_.load(std::memory_order_acquire) != 0) OnTick();
    if (period_ms_.load(std::memory_order_acquire) != 0) Pause();
  }
  plat::clock_unwatch(&HVTASKEXECUTOR::OnClockMoved, this);
  OnThreadExit();
}
