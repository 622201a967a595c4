// Lock order: task lock, then what a task destructor takes; registration lock,
// then a registered thread's wait lock, then its queue locks (IsIdle).
#include "util/executor_thread.h"

#include "platform/clock.h"
#include "util/hvwlog.h"

HVEXECUTORTHREAD::HVEXECUTORTHREAD() {
  sem_create_mutex(&task_lock_);
  sem_create_mutex(&registered_lock_);
}

HVEXECUTORTHREAD::~HVEXECUTORTHREAD() {
  running_.store(0, std::memory_order_release);
  Join();
  FreeTables();
  sem_close(&task_lock_);
  sem_close(&registered_lock_);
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
  for (int k = 0; k < kMaxHandlers; ++k) {
    registered_[k].store(nullptr);
    last_wake_ms_[k].store(0);
  }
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

void HVEXECUTORTHREAD::Stop() {
  keep_tasks_.store(0, std::memory_order_release);
  running_.store(0, std::memory_order_release);
}

void HVEXECUTORTHREAD::StopKeepingTasks() {
  keep_tasks_.store(1, std::memory_order_release);
  running_.store(0, std::memory_order_release);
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
  return rc;
}

HVTHREADTASK* HVEXECUTORTHREAD::FindTask(uint32_t id) {
  for (int32_t i = 0; i < slot_count_; ++i) {
    HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
    if (t && t->GetId() == id) return t;
  }
  return nullptr;
}

int HVEXECUTORTHREAD::WaitGone(uint32_t id, uint32_t lock, uint32_t wait) {
  for (;;) {
    if (lock) sem_wait(&task_lock_);
    bool present = FindTask(id) != nullptr;
    if (lock) sem_release(&task_lock_);
    if (!present) return 0;
    if (!wait) return -4;
    sleep_ms(1);
  }
}

int HVEXECUTORTHREAD::AddHandler(HVTASKEXECUTOR* thread) {
  if (!thread) return -1;
  if (lock_registered_) sem_wait(&registered_lock_);
  int rc = -1;
  for (int k = 0; k < kMaxHandlers; ++k) {
    if (!registered_[k].load(std::memory_order_acquire)) {
      last_wake_ms_[k].store(plat::monotonic_ms(), std::memory_order_relaxed);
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
}

// A registered thread that has work is woken on every tick (a wake that came
// between its idle test and its park would otherwise be lost); an idle one
// after its tick interval, never when the interval is 0.
void HVEXECUTORTHREAD::WakeRegistered() {
  if (lock_registered_) sem_wait(&registered_lock_);
  for (int k = 0; k < kMaxHandlers; ++k) {
    HVTASKEXECUTOR* t = registered_[k].load(std::memory_order_acquire);
    if (!t || !t->IsWaitWhenIdle()) continue;
    int64_t now = plat::monotonic_ms();
    uint32_t interval = t->GetTickInterval();
    bool due = interval != 0 && now - last_wake_ms_[k].load(std::memory_order_relaxed) > static_cast<int64_t>(interval);
    if (!t->IsIdle() || due) {
      t->Wake();
      last_wake_ms_[k].store(now, std::memory_order_relaxed);
    }
  }
  if (lock_registered_) sem_release(&registered_lock_);
}

void HVEXECUTORTHREAD::Loop() {
  thread_set_name("executor");
  const int32_t n = slot_count_;
  int64_t now = plat::monotonic_ms();
  for (int k = 0; k < kMaxHandlers; ++k) last_wake_ms_[k].store(now, std::memory_order_relaxed);
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "Task executor thread enter\n");

  while (running_.load(std::memory_order_acquire)) {
    for (int32_t i = 0; i < n; ++i) {
      HVTHREADTASK* t = tasks_[i].load(std::memory_order_acquire);
      if (!t) continue;
      if (cancel_[i].load(std::memory_order_acquire)) {
        t->Cancel();
        RemoveSlot(i);
      } else if (t->Run() < 0) {
        RemoveSlot(i);
      }
    }
    WakeRegistered();
    int32_t ms = period_ms_.load(std::memory_order_acquire);
    if (ms > 0) sleep_ms(static_cast<uint32_t>(ms));
  }

  if (!keep_tasks_.load(std::memory_order_acquire)) DropTasks();
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "Task executor thread exit\n");
}
