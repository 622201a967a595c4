// Lock order: post lock, then queue lock; post lock, then wait lock (base);
// wait lock, then queue lock.
#include "util/handler_thread.h"

#include <climits>

#include "util/hvwlog.h"

HVHANDLERTHREAD::HVHANDLERTHREAD() {
  SetTickInterval(2000);
  SetPeriod(0);
  sem_create_mutex(&post_lock_);
}

HVHANDLERTHREAD::~HVHANDLERTHREAD() {
  HVTASKEXECUTOR::Stop();
  HVTASKEXECUTOR::Join();
  if (queue_) {
    Drain(false);
    msgq_destroy(queue_);
    delete queue_;
    queue_ = nullptr;
  } else if (tick_hook_owned_) {
    delete tick_hook_;
  }
  sem_close(&post_lock_);
}

int HVHANDLERTHREAD::InitQueue(int32_t n) {
  msgq* q = new msgq;
  if (msgq_init(1, 1, n, 0, q) != 0) {
    msgq_destroy(q);
    delete q;
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Failed to set queue params\n");
    return -1;
  }
  if (queue_) {
    msgq_destroy(queue_);
    delete queue_;
  }
  queue_ = q;
  capacity_ = n;
  return 0;
}

int HVHANDLERTHREAD::Start() {
  if (!queue_) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Failed to start handler. Message queue not initialized\n");
    return -1;
  }
  return HVTASKEXECUTOR::Start();
}

int HVHANDLERTHREAD::PostTask(HVTHREADTASK* task, uint32_t delete_after_run) {
  if (!task) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Failed to put into queue\n");
    return -1;
  }
  return PostObject(task->GetId(), task, delete_after_run);
}

int HVHANDLERTHREAD::PostObject(uint32_t id, HVTHREADTASK* object, uint32_t delete_after_run) {
  if (!IsRunning()) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Handler thread is stopped\n");
    return -2;
  }
  if (!queue_ || !object) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Failed to put into queue\n");
    return -1;
  }
  // Only the handler's takes can change the count between the test and the
  // post, and they only lower it; the drop-oldest mode never gets to drop.
  SemGuard guard(&post_lock_);
  if (msgq_is_full(queue_)) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Queue is full\n");
    return -3;
  }
  if (msgq_post_header(id, 0, delete_after_run ? 1 : 0, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(object)),
                       queue_) != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "#ERROR# Failed to put into queue\n");
    return -1;
  }
  WakeIfParked();  // a parked handler would otherwise wait for its registrar
  return 0;
}

int HVHANDLERTHREAD::CancelTask(uint32_t request_id) {
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "##Try to cancel the task[uiRequestID]:%d\n",
               static_cast<int>(request_id));
  HVMESSAGE msg;
  int rc = queue_ ? msgq_fetch_by_id(request_id, &msg, 1, queue_) : -1;
  if (rc != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "##Find and cancel tag error\n");
    return rc;
  }
  if (msg.code) delete reinterpret_cast<HVTHREADTASK*>(static_cast<intptr_t>(msg.extra));
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "##Find and cancel tag success\n");
  return 0;
}

void HVHANDLERTHREAD::SetTickHook(HVTHREADTASK* task, uint32_t owned) {
  if (tick_hook_owned_ && tick_hook_ != task) delete tick_hook_;
  tick_hook_ = task;
  tick_hook_owned_ = task && owned ? 1 : 0;
}

void HVHANDLERTHREAD::RequestTick() {
  tick_wanted_.store(1, std::memory_order_release);
  WakeIfParked();
}

void HVHANDLERTHREAD::StopRunningQueued() {
  run_queued_on_exit_.store(1, std::memory_order_release);
  running_.store(0, std::memory_order_release);
}

int HVHANDLERTHREAD::IsIdle() { return queue_ ? msgq_is_empty(queue_) : 1; }

void HVHANDLERTHREAD::OnThreadEnter() { hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "Handler thread enter\n"); }

void HVHANDLERTHREAD::OnRun() {
  if (!queue_ || msgq_take(&current_, queue_) != 0) return;
  current_task_ = reinterpret_cast<HVTHREADTASK*>(static_cast<intptr_t>(current_.extra));
  current_task_->Run();
  if (current_.code) delete current_task_;
  current_task_ = nullptr;
}

// Cleared before the run: a request made while the hook runs stays wanted.
void HVHANDLERTHREAD::OnTick() {
  tick_wanted_.store(0, std::memory_order_release);
  if (tick_hook_ && tick_hook_->Run() == 1) tick_wanted_.store(1, std::memory_order_release);
}

// 0: the base's one tick interval after the last turn.
int64_t HVHANDLERTHREAD::NextDueMs() { return tick_wanted_.load(std::memory_order_acquire) != 0 ? 0 : INT64_MAX; }

void HVHANDLERTHREAD::OnThreadExit() {
  Drain(run_queued_on_exit_.load(std::memory_order_acquire) != 0);
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "Handler thread exit\n");
}

// Holds the queue's lock throughout: a task run here must not post to or
// cancel in this handler thread.
void HVHANDLERTHREAD::Drain(bool run) {
  if (queue_) {
    msgq_cursor cursor;
    if (msgq_cursor_begin(queue_, &cursor) == 0) {
      HVMESSAGE msg;
      while (msgq_cursor_has_more(&cursor)) {
        if (msgq_cursor_read(&msg, &cursor) != 0) break;
        HVTHREADTASK* task = reinterpret_cast<HVTHREADTASK*>(static_cast<intptr_t>(msg.extra));
        if (run) task->Run();
        if (msg.code) {
          delete task;
          // The record under the cursor, not the oldest of its id: an object
          // posted without ownership may share the id of an owned task.
          msgq_cursor_take_here(&cursor);
        }
        msgq_cursor_next(&cursor);
      }
      msgq_cursor_end(&cursor);
    }
  }
  if (tick_hook_owned_) delete tick_hook_;
  tick_hook_ = nullptr;
  tick_hook_owned_ = 0;
}
