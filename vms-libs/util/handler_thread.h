// HVHANDLERTHREAD: runs posted tasks one at a time, in posting order, Run once
// each. Any thread may post or cancel. A task posted with delete-after-run is
// the handler's from the successful post on; a refused one stays the caller's.
// Full queue: PostTask refuses with -3, so the drop-oldest ring never drops.
// The tick hook runs after every turn; an idle handler wakes for it only while
// a tick is wanted (RequestTick, or the hook's last run answered 1: work left
// for a later tick), at most once per tick interval, so with nothing to do it
// sleeps until it gets work.
// Lock order: post lock, then queue lock; post lock, then the base's wait lock
// (the wake after a post); the base's wait lock, then queue lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "util/msgq.h"
#include "util/sem.h"
#include "util/task_executor.h"
#include "util/thread_task.h"

class HVHANDLERTHREAD : public HVTASKEXECUTOR {
 public:
  // Tick interval 2000 ms, period 0, no queue, no tick hook, one tick wanted.
  HVHANDLERTHREAD();
  // Stops and joins the thread, drains the queue without running (owned tasks
  // deleted), frees the queue.
  ~HVHANDLERTHREAD() override;

  // A locked drop-oldest queue of n records without payload; 0, or -1.
  int InitQueue(int32_t n);
  // 0; -2 stopped; -3 already n tasks queued; -1 any other failure.
  int PostTask(HVTHREADTASK* task, uint32_t delete_after_run);
  // The same with an explicit id, for any object with the task layout.
  int PostObject(uint32_t id, HVTHREADTASK* object, uint32_t delete_after_run);
  // Removes the queued task with this id (deleted when owned); 0, or the fetch
  // result (-3 none, -1 without queue). A task already taken still runs.
  int CancelTask(uint32_t request_id);
  // Deletes the previous hook when it was owned, installs the new one. Call
  // while the thread is not running or from the handler's own tasks. The
  // hook's Run answers 1 while it has work left for a later tick, else 0.
  void SetTickHook(HVTHREADTASK* task, uint32_t owned);
  // Any thread: the hook has work. A parked handler wakes and runs it at once;
  // a busy one runs it after its turn. No lock is taken while it is awake.
  void RequestTick();
  // RequestTick on the handler behind handler: a callback for watchers.
  static void RequestTickOf(void* handler) { static_cast<HVHANDLERTHREAD*>(handler)->RequestTick(); }
  uint32_t IsTickWanted() const { return tick_wanted_.load(std::memory_order_acquire); }
  // Clears running without waking; queued tasks run once as the thread leaves.
  void StopRunningQueued();

  int IsIdle() override;
  int Start() override;
  void OnThreadEnter() override;
  void OnRun() override;
  void OnTick() override;
  // INT64_MAX (sleep until woken) unless a tick is wanted.
  int64_t NextDueMs() override;
  void OnThreadExit() override;
  const char* GetName() override { return "handler"; }

 private:
  void Drain(bool run);

  std::atomic<uint32_t> run_queued_on_exit_{0};
  std::atomic<uint32_t> tick_wanted_{1};
  msgq* queue_ = nullptr;
  HVTHREADTASK* tick_hook_ = nullptr;
  uint32_t tick_hook_owned_ = 0;
  HVMESSAGE current_{};  // handler thread only
  HVTHREADTASK* current_task_ = nullptr;
  int32_t capacity_ = 0;
  HVSEM post_lock_ = nullptr;  // makes the fullness test and the post one step
};
