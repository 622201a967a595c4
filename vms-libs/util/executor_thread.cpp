// Lock order: the pass lock, then the task lock, then what a task destructor
// or a step takes; registration lock, then a registered thread's wait lock,
// then its queue locks (IsIdle). The gone and passed gates are taken alone
// (opened after the task and pass locks are let go).
#include "util/executor_thread.h"

#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "platform/gate.h"
#include "util/hvwlog.h"

HVEXECUTORTHREAD::HVEXECUTORTHREAD() {
  sem_create_mutex(&task_lock_);
  sem_create_mutex(&registered_lock_);
}

HVEXECUTORTHREAD::~HVEXECUTORTHREAD() {
  running_.store(0, std::memory_order_release);
  Notify();
  Join();
  FreeTables();
  sem_close(&task_lock_);
  sem_close(&registered_lock_);
  plat::gate_destroy(gone_);
  plat::gate_destroy(passed_);
}

void HVEXECUTORTHREAD::NotifyPosted(void* executor) { static_cast<HVEXECUTORTHREAD*>(executor)->Notify(); }

void HVEXECUTORTHREAD::OnClockMoved(void* self) { static_cast<HVEXECUTORTHREAD*>(self)->Notify(); }

void HVEXECUTORTHREAD::SetPeriod(int32_t ms) {
  period_ms_.store(ms, std::memory_order_release);
  Notify();
}

void HVEXECUTORTHREAD::FreeTables() {
  DropTasks();
  delete[] tasks_;
  delete[] owned_;
  delete[] cancel_;
  tasks_ = nullptr;
  owned_ = nullptr;
  cancel_ = nullptr;
  slot_count_ = 0;
}

int HVEXECUTORTHREAD::Init(int32_t n, uint32_t lock_tasks, uint32_t lock_registered) {
  if (n < 0) n = 0;
  FreeTables();
  lock_tasks_ = lock_tasks;
  lock_registered_ = lock_registered;
  tasks_ = new std::atomic<HVTHREADTASK*>[n > 0 ? n : 1];
  owned_ = new std::atomic<uint32_t>[n > 0 ? n : 1];
  cancel_ = new std::atomic<uint32_t>[n > 0 ? n : 1];
  for (int32_t i = 0; i < n; ++i) {
    tasks_[i].store(nullptr);
    owned_[i].store(0);
    cancel_[i].store(0);
  }
  slot_count_ = n;
  for (int k = 0; k < kMaxHandlers; ++k) registered_[k].store(nullptr);
  return 0;
}

int HVEXECUTORTHREAD::Start() {
  if (!tasks_) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Task executor is not properly initialized\n");
    return -1;
  }
  keep_tasks_.store(0, std::memory_order_release);
  running_.store(1, std::memory_order_release);
  if (thread_start(&HVEXECUTORTHREAD::ThreadMain, this, 0, &thread_) != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Failed to start thread\n");
    running_.store(0, std::memory_order_release);
    return -1;
  }
  return 0;
}

// The thread may sleep without a deadline: a stop wakes it.
void HVEXECUTORTHREAD::Stop() {
  keep_tasks_.store(0, std::memory_order_release);
  running_.store(0, std::memory_order_release);
  Notify();
}

void HVEXECUTORTHREAD::StopKeepingTasks() {
  keep_tasks_.store(1, std::memory_order_release);
  running_.store(0, std::memory_order_release);
  Notify();
}

// Owned tasks are deleted, the others only leave the table; neither is run or
// cancelled.
void HVEXECUTORTHREAD::DropTasks() {
  if (!tasks_) return;
  if (lock_tasks_) sem_wait(&task_lock_);
  for (int32_t i = 0; i < slot_count_; ++i) {
    HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
    if (t && owned_[i].load(std::memory_order_relaxed)) delete t;
    tasks_[i].store(nullptr, std::memory_order_release);
  }
  if (lock_tasks_) sem_release(&task_lock_);
}

int HVEXECUTORTHREAD::Join() {
  if (thread_join(&thread_) != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "%p, executorthread join failed\n", static_cast<void*>(this));
    return -1;
  }
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "%p, executorthread join succeed\n", static_cast<void*>(this));
  return 0;
}

int HVEXECUTORTHREAD::AddTask(HVTHREADTASK* task, uint32_t owned, uint32_t lock) {
  if (lock) sem_wait(&task_lock_);
  int rc = 0;
  if (!tasks_) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Task executor is not properly initialized\n");
    rc = -1;
  } else if (!running_.load(std::memory_order_acquire)) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Task executor is stopped\n");
    rc = -2;
  } else {
    int32_t i = 0;
    while (i < slot_count_ && tasks_[i].load(std::memory_order_acquire) != nullptr) ++i;
    if (i == slot_count_) {
      hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Task executor busy\n");
      rc = -3;
    } else {
      owned_[i].store(owned ? 1 : 0, std::memory_order_relaxed);
      cancel_[i].store(0, std::memory_order_relaxed);
      tasks_[i].store(task, std::memory_order_release);
    }
  }
  if (lock) sem_release(&task_lock_);
  if (rc == 0) Notify();
  return rc;
}

int HVEXECUTORTHREAD::CancelTaskById(uint32_t id, uint32_t lock) {
  if (lock) sem_wait(&task_lock_);
  int rc = -1;
  for (int32_t i = 0; i < slot_count_; ++i) {
    HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
    if (t && t->GetId() == id) {
      cancel_[i].store(1, std::memory_order_release);
      rc = 0;
      break;
    }
  }
  if (lock) sem_release(&task_lock_);
  if (rc != 0) hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# task not found.\n");
  if (rc == 0) Notify();
  return rc;
}

int HVEXECUTORTHREAD::CancelTask(HVTHREADTASK* task, uint32_t lock) {
  if (!task) return -1;
  if (lock) sem_wait(&task_lock_);
  int rc = -1;
  for (int32_t i = 0; i < slot_count_; ++i) {
    if (tasks_[i].load(std::memory_order_acquire) == task) {
      cancel_[i].store(1, std::memory_order_release);
      rc = 0;
      break;
    }
  }
  if (lock) sem_release(&task_lock_);
  if (rc == 0) Notify();
  return rc;
}

HVTHREADTASK* HVEXECUTORTHREAD::FindTask(uint32_t id) {
  for (int32_t i = 0; i < slot_count_; ++i) {
    HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
    if (t && t->GetId() == id) return t;
  }
  return nullptr;
}

// The waiter counts itself and reads the gate's generation before it looks,
// RemoveSlot reads the count after it freed the slot under the task lock:
// either the look sees the free slot or the generation has passed when the
// waiter waits.
int HVEXECUTORTHREAD::WaitGone(uint32_t id, uint32_t lock, uint32_t wait) {
  if (wait) gone_waiters_.fetch_add(1);
  int rc;
  for (;;) {
    const uint64_t generation = wait ? plat::gate_generation(gone_) : 0;
    if (lock) sem_wait(&task_lock_);
    bool present = FindTask(id) != nullptr;
    if (lock) sem_release(&task_lock_);
    if (!present) {
      rc = 0;
      break;
    }
    if (!wait) {
      rc = -4;
      break;
    }
    plat::gate_wait(gone_, generation, -1);
  }
  if (wait) gone_waiters_.fetch_sub(1);
  return rc;
}

// A waiter counts itself and reads the gate's generation before it looks
// under the pass lock; a pass ends by reading the count after it let the lock
// go: either the look sees that pass's state or the generation has passed.
int HVEXECUTORTHREAD::RunWhenParked(void (*fn)(void*), void* user, int64_t limit_ms) {
  if (fn == nullptr) return 0;
  pass_waiters_.fetch_add(1);
  const int64_t end_ms = plat::steady_ms() + limit_ms;
  int ran = 0;
  for (;;) {
    const uint64_t generation = plat::gate_generation(passed_);
    pass_lock_.Lock();
    if (parked_ && parked_seq_ == notify_seq_.load(std::memory_order_acquire)) {
      fn(user);
      ran = 1;
    }
    pass_lock_.Unlock();
    if (ran) break;
    const int64_t left = end_ms - plat::steady_ms();
    if (left <= 0) break;
    plat::gate_wait(passed_, generation, left);
  }
  pass_waiters_.fetch_sub(1);
  if (!ran)
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "#ERROR# Task executor not parked within %lld ms\n",
                 static_cast<long long>(limit_ms));
  return ran;
}

int HVEXECUTORTHREAD::AddHandler(HVTASKEXECUTOR* thread) {
  if (!thread) return -1;
  if (lock_registered_) sem_wait(&registered_lock_);
  int rc = -1;
  for (int k = 0; k < kMaxHandlers; ++k) {
    if (!registered_[k].load(std::memory_order_acquire)) {
      thread->SetWaitWhenIdle(1);
      registered_[k].store(thread, std::memory_order_release);
      rc = 0;
      break;
    }
  }
  if (lock_registered_) sem_release(&registered_lock_);
  return rc;
}

int HVEXECUTORTHREAD::RemoveHandler(HVTASKEXECUTOR* thread) {
  if (!thread) return -1;
  if (lock_registered_) sem_wait(&registered_lock_);
  int rc = -1;
  for (int k = 0; k < kMaxHandlers; ++k) {
    if (registered_[k].load(std::memory_order_acquire) == thread) {
      registered_[k].store(nullptr, std::memory_order_release);
      rc = 0;
      break;
    }
  }
  if (lock_registered_) sem_release(&registered_lock_);
  return rc;
}

void* HVEXECUTORTHREAD::ThreadMain(void* self) {
  static_cast<HVEXECUTORTHREAD*>(self)->Loop();
  return nullptr;
}

void HVEXECUTORTHREAD::RemoveSlot(int32_t i) {
  if (lock_tasks_) sem_wait(&task_lock_);
  HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
  if (owned_[i].load(std::memory_order_relaxed)) delete t;
  tasks_[i].store(nullptr, std::memory_order_release);
  if (lock_tasks_) sem_release(&task_lock_);
  if (gone_waiters_.load() != 0) plat::gate_open(gone_);
}

// A registered thread that has work is woken on every tick. A registered
// thread tests its idleness and parks under its own wait lock, and Wake signals
// after taking the same lock, so one wake is never lost and a thread with work
// needs no second. Its ticks it times itself (a parked thread with a tick
// interval wakes when its next tick is due).
void HVEXECUTORTHREAD::WakeRegistered() {
  if (lock_registered_) sem_wait(&registered_lock_);
  for (int k = 0; k < kMaxHandlers; ++k) {
    HVTASKEXECUTOR* t = registered_[k].load(std::memory_order_acquire);
    if (t && t->IsWaitWhenIdle() && !t->IsIdle()) t->Wake();
  }
  if (lock_registered_) sem_release(&registered_lock_);
}

void HVEXECUTORTHREAD::Loop() {
  thread_set_name("executor");
  const int32_t n = slot_count_;
  // A test clock that jumps moves the deadlines: look again when it does.
  plat::clock_watch(&HVEXECUTORTHREAD::OnClockMoved, this);
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "Task executor thread enter\n");

  while (running_.load(std::memory_order_acquire)) {
    pass_lock_.Lock();
    const uint64_t seq = notify_seq_.load(std::memory_order_acquire);
    parked_ = false;
    const int64_t now = plat::monotonic_ms();
    const int32_t period = std::max(period_ms_.load(std::memory_order_acquire), 0);
    int64_t next = INT64_MAX;
    bool on_clock = true;  // every task left waits for a time alone
    for (int32_t i = 0; i < n; ++i) {
      HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
      if (!t) continue;
      if (cancel_[i].load(std::memory_order_acquire)) {
        t->Cancel();
        RemoveSlot(i);
        continue;
      }
      t->ClearIdle();
      if (t->Run() < 0) {
        RemoveSlot(i);
        continue;
      }
      int64_t until = t->GetIdleUntil();
      if (until == 0 || t->Awaits()) on_clock = false;
      next = std::min(next, until != 0 ? until : now + period);
    }
    WakeRegistered();
    ticks_.fetch_add(1, std::memory_order_acq_rel);
    // Sleep until the earliest deadline; a notification ends the sleep early.
    const int64_t left = next == INT64_MAX ? -1 : next - plat::monotonic_ms();
    parked_ = on_clock && (next == INT64_MAX || left > 0);
    parked_seq_ = seq;
    pass_lock_.Unlock();
    if (pass_waiters_.load() != 0) plat::gate_open(passed_);
    if (!running_.load(std::memory_order_acquire)) break;
    if (next == INT64_MAX) {
      wake_.Wait(-1);
    } else if (left > 0) {
      wake_.Wait(left);
    }
  }

  plat::clock_unwatch(&HVEXECUTORTHREAD::OnClockMoved, this);
  if (!keep_tasks_.load(std::memory_order_acquire)) DropTasks();
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "Task executor thread exit\n");
}
