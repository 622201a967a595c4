// Lock order: wait lock, then the locks IsIdle takes (cond count lock inside).
#include "util/task_executor.h"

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
    hvwlog_print(HVLOG_MODULE_ENGINE, 2, "Create task executor thread error\n");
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

// The signal is given under the wait lock: the parked thread tests running and
// IsIdle under the same lock and is counted as a waiter before it lets go of
// it, so a wake (and above all the wake of Stop) can never fall between the
// test and the wait and leave the thread parked for good.
void HVTASKEXECUTOR::Wake() {
  sem_wait(&lock_);
  cond_signal(&wake_);
  sem_release(&lock_);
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

void HVTASKEXECUTOR::Loop() {
  thread_set_name(GetName());
  OnThreadEnter();
  while (running_.load(std::memory_order_acquire)) {
    if (wait_when_idle_.load(std::memory_order_acquire) && IsIdle()) {
      sem_wait(&lock_);
      parked_.store(1, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (running_.load(std::memory_order_acquire) && IsIdle()) cond_wait(&wake_, &lock_);
      parked_.store(0, std::memory_order_relaxed);
      sem_release(&lock_);
    }
    OnRun();
    if (tick_interval_ms_.load(std::memory_order_acquire) != 0) OnTick();
    if (period_ms_.load(std::memory_order_acquire) != 0) Pause();
  }
  OnThreadExit();
}
