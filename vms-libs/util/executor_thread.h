// HVEXECUTORTHREAD: steps N task slots once per tick on its own thread and wakes
// up to five registered worker threads when they have work. A tick comes when
// something happened (Notify: a task added or cancelled, a post to a watched
// queue) or when a task's step asked to be run again (within one period) or its
// idle time ends; with nothing of that the thread sleeps. (Registered threads
// time their own ticks.) Add, cancel, wait, notify and
// registration calls may come from any thread; Run, Cancel and deletion
// happen on the executor thread. An owned task is the executor's from a
// successful AddTask on; a refused one stays with the caller.
// Lock order: task lock, then locks a task's destructor takes (device list);
// registration lock, then a registered thread's wait lock; the gone gate
// alone; the pass lock before the task lock (a pass adds or removes tasks).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/gate.h"
#include "platform/mutex.h"
#include "util/sem.h"
#include "util/task_executor.h"
#include "util/thread_record.h"
#include "util/thread_task.h"
#include "util/wake_event.h"

class HVEXECUTORTHREAD {
 public:
  enum { kMaxHandlers = 5 };

  HVEXECUTORTHREAD();
  // Clears running, joins (with its log line), frees the tables, closes the locks.
  virtual ~HVEXECUTORTHREAD();

  // Replaces any earlier tables with N zeroed slots; only while not running. 0.
  int Init(int32_t n, uint32_t lock_tasks, uint32_t lock_registered);
  // 0, or -1 without tables or when the thread cannot be created.
  int Start();
  // Clears running and wakes the thread; does not wait. The thread deletes the
  // owned tasks left in the slots as it ends.
  void Stop();
  // Clears running like Stop, but the tasks stay in their slots and go on with
  // the next Start (a restart of the thread must not drop work nobody reported).
  void StopKeepingTasks();
  // 0 once joined; -1 (logged) when there was no thread to join.
  int Join();
  // The longest a task whose step said nothing waits for its next step.
  void SetPeriod(int32_t ms);
  int32_t GetPeriod() const { return period_ms_.load(std::memory_order_acquire); }

  // Something the tasks or the registered threads may be waiting for has
  // happened: the next tick comes at once. Any thread; no system call while
  // the executor is awake.
  void Notify() {
    notify_seq_.fetch_add(1, std::memory_order_acq_rel);
    wake_.Set();
  }
  // Notify in the shape of a queue's post hook (user = the executor).
  static void NotifyPosted(void* executor);
  // Ticks made so far (tests).
  int64_t GetTickCount() const { return ticks_.load(std::memory_order_acquire); }
  // For tests that drive a test clock: calls fn(user) while the executor is
  // parked on the clock, that is its last pass began after every notification
  // so far (a post, a clock move, an added task) and left every task idle until
  // a time still to come, none of them awaiting a reply (AwaitUntil) or asking
  // to run again at once. No pass runs while fn does; fn may move the clock but
  // must not wait for the executor. 1 once fn ran; 0 (logged) when the
  // executor did not park within limit_ms of the system's clock.
  int RunWhenParked(void (*fn)(void*), void* user, int64_t limit_ms);

  // lock = 1: the call takes the task lock; 0: the caller already holds it.
  // 0; -1 without tables; -2 stopped; -3 every slot taken.
  int AddTask(HVTHREADTASK* task, uint32_t owned, uint32_t lock);
  // Marks the first slot holding this id for cancelling; 0, or -1 (logged).
  int CancelTaskById(uint32_t id, uint32_t lock);
  // The same by pointer; -1 (no log line) when the task is not in a slot.
  int CancelTask(HVTHREADTASK* task, uint32_t lock);
  // The first task with this id, or null. Takes no lock: the caller holds the
  // task lock (or is the executor thread) while it uses the result.
  HVTHREADTASK* FindTask(uint32_t id);
  // 0 once no slot holds the id; while one does: -4 at once when wait is 0,
  // else waits until a slot is freed and looks again.
  int WaitGone(uint32_t id, uint32_t lock, uint32_t wait);

  int32_t GetSlotCount() const { return slot_count_; }
  // The task table (N entries, null = free); walk it under LockTasks.
  std::atomic<HVTHREADTASK*>* GetTasks() { return tasks_; }
  void LockTasks() { sem_wait(&task_lock_); }
  void UnlockTasks() { sem_release(&task_lock_); }
  void LockRegistered() { sem_wait(&registered_lock_); }
  void UnlockRegistered() { sem_release(&registered_lock_); }

  // Registers a worker thread and sets its wait-when-idle flag; -1 when all
  // five places are taken, else 0.
  int AddHandler(HVTASKEXECUTOR* thread);
  // -1 when not registered; the thread's wait-when-idle flag stays as it is.
  int RemoveHandler(HVTASKEXECUTOR* thread);

  uint32_t IsRunning() const { return running_.load(std::memory_order_acquire); }

  HVEXECUTORTHREAD(const HVEXECUTORTHREAD&) = delete;
  HVEXECUTORTHREAD& operator=(const HVEXECUTORTHREAD&) = delete;

 private:
  static void* ThreadMain(void* self);
  void Loop();
  void RemoveSlot(int32_t i);
  // Wakes the registered threads that have work.
  void WakeRegistered();
  static void OnClockMoved(void* self);
  void FreeTables();
  void DropTasks();

  std::atomic<uint32_t> running_{0};
  std::atomic<uint32_t> keep_tasks_{0};
  int32_t slot_count_ = 0;
  std::atomic<int32_t> period_ms_{1};
  // Slots are read by the executor thread without the task lock: AddTask
  // stores owned and cancel before publishing the pointer (release), the
  // stepper loads the pointer first (acquire).
  std::atomic<HVTHREADTASK*>* tasks_ = nullptr;
  std::atomic<uint32_t>* owned_ = nullptr;
  std::atomic<uint32_t>* cancel_ = nullptr;
  uint32_t lock_tasks_ = 0;
  std::atomic<HVTASKEXECUTOR*> registered_[kMaxHandlers] = {};
  uint32_t lock_registered_ = 0;
  HVSEM task_lock_ = nullptr;
  HVSEM registered_lock_ = nullptr;
  HVTHREAD thread_;
  HvWakeEvent wake_;
  std::atomic<int64_t> ticks_{0};
  // Moves on with every Notify; a pass remembers the count it began at.
  std::atomic<uint64_t> notify_seq_{0};
  // Held by the executor thread for a pass, by RunWhenParked for its call.
  plat::Mutex pass_lock_;
  bool parked_ = false;      // guarded by pass_lock_: the last pass left all tasks on the clock
  uint64_t parked_seq_ = 0;  // guarded by pass_lock_: the count that pass began at
  // RunWhenParked callers wait on it; the end of a pass opens it while any is counted.
  plat::Gate* passed_ = plat::gate_create();
  std::atomic<int32_t> pass_waiters_{0};
  // WaitGone callers wait on it; a freed slot opens it while any is counted.
  plat::Gate* gone_ = plat::gate_create();
  std::atomic<int32_t> gone_waiters_{0};
};
