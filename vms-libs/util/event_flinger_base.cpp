/*
 * Polls a list of registry queues and passes each message taken to a callback, or runs a single
 * callback in place of polling. Start launches OwnLoop on its own thread, while the OnThreadEnter,
 * OnRun and OnThreadExit overrides serve a loop run by the base class. Stop only raises a flag
 * that OwnLoop reads after each pass; Join then waits for the thread.
 */
#include "util/event_flinger_base.h"

#include "util/bounded_copy.h"
#include "util/hvwlog.h"

HvEventFlinger::HvEventFlinger() { str_copy_field(name_, "HvEventFlinger"); }

HvEventFlinger::~HvEventFlinger() {
  stop_.store(1, std::memory_order_release);
  // The exchange lets just one of Join and the destructor join the thread.
  if (started_.exchange(0)) thread_join(&own_thread_);
}

int HvEventFlinger::IsIdle() {
  if (!registry_) return 1;
  for (int32_t i = 0; i < queue_count_; ++i) {
    msgq* q = msgq_registry_get(queue_ids_[i], registry_);
    if (q && !msgq_is_empty(q)) return 0;
  }
  return 1;
}

int HvEventFlinger::Start() {
  // Cleared before the thread exists, so a Stop that follows Start is not wiped out, and a stopped
  // flinger can be started again once joined.
  stop_.store(0, std::memory_order_release);
  if (thread_start(&HvEventFlinger::OwnThreadMain, this, 0, &own_thread_) != 0) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "(%s) Failed to start thread\n", name_);
    return -1;
  }
  started_.store(1, std::memory_order_release);
  return 0;
}

void HvEventFlinger::Stop() { stop_.store(1, std::memory_order_release); }

int HvEventFlinger::Join() {
  if (started_.exchange(0)) thread_join(&own_thread_);
  return 0;
}

void HvEventFlinger::OnThreadEnter() {
  hvwlog_print(HVLOG_MODULE_WATCHDOG, HVLOG_INFO, "HvEventFlinger::  (%s) thread enter\n", name_);
}

void HvEventFlinger::OnRun() {
  if (on_run_) {
    on_run_(registry_, user_data_);
  } else {
    PollQueues();
  }
}

void HvEventFlinger::OnThreadExit() {
  if (on_exit_) on_exit_(user_data_);
  hvwlog_print(HVLOG_MODULE_WATCHDOG, HVLOG_INFO, "HvEventFlinger::  (%s) thread exit\n", name_);
}

int HvEventFlinger::AddQueue(int32_t id) {
  if (queue_count_ >= kMaxQueues) return -1;
  queue_ids_[queue_count_++] = id;
  return queue_count_;
}

// Leaves on_run_ alone, and a run callback set earlier still replaces polling. Enter, exit and
// user_data are shared with SetRunCallbacks, so the later call wins.
void HvEventFlinger::SetCallbacks(HvFlingerMessageFn message, HvFlingerEnterFn enter, HvFlingerExitFn exit,
                                  void* user_data) {
  on_message_ = message;
  on_enter_ = enter;
  on_exit_ = exit;
  user_data_ = user_data;
}

void HvEventFlinger::SetRunCallbacks(HvFlingerRunFn run, HvFlingerEnterFn enter, HvFlingerExitFn exit,
                                     void* user_data) {
  on_run_ = run;
  on_enter_ = enter;
  on_exit_ = exit;
  user_data_ = user_data;
}

int HvEventFlinger::DispatchFromQueue(HVMESSAGE* message_out, int32_t id) {
  if (!message_out || msgq_registry_take(message_out, id, registry_) != 0) return 0;
  // Without a message callback the message is still taken from its queue and the result is still
  // 1.
  if (on_message_) on_message_(id, message_out, user_data_);
  return 1;
}

void HvEventFlinger::PollQueues() {
  // One message per queue and pass, so a busy queue cannot hold up the others. scratch_ is reused
  // for the next queue, so a callback must copy what it wants to keep.
  for (int32_t i = 0; i < queue_count_; ++i) DispatchFromQueue(&scratch_, queue_ids_[i]);
}

void* HvEventFlinger::OwnThreadMain(void* self) {
  static_cast<HvEventFlinger*>(self)->OwnLoop();
  return nullptr;
}

void HvEventFlinger::OwnLoop() {
  thread_set_name(name_);
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "(%s) thread enter\n", name_);
  if (on_enter_) on_enter_(user_data_);
  for (;;) {
    if (on_run_) {
      on_run_(registry_, user_data_);
    } else {
      PollQueues();
    }
    // Tested after the pass, so at least one pass runs even when Stop comes early. Messages still
    // queued then stay there.
    if (stop_.load(std::memory_order_acquire)) break;
    sleep_ms(1);
  }
  if (on_exit_) on_exit_(user_data_);
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_INFO, "(%s) thread exit\n", name_);
}
