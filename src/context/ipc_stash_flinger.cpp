/*
 * Turns result codes into message texts and runs the shell's callbacks on the flinger's thread.
 * The setters publish callbacks through atomics, which that thread loads afresh on every call, so
 * no lock is taken here. OnRun uses the run callback when one is set and otherwise polls the
 * queues added in the constructor.
 */
#include "context/ipc_stash_flinger.h"

#include "platform/result.h"
#include "tasks/message_texts.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
const int32_t kWatchedQueues[] = {0, 1, 2, 7, 9};
}  // namespace

// A code without a case here gets the locked-out text, not the general failure text that
// GetDefaultMessage uses.
int32_t IPCERRORMESSAGESTASH::CodeTextId(int32_t code) {
  switch (code) {
    case HV_RESULT_OK:
      return kMsgSuccess;
    case HV_RESULT_TIMEOUT:
      return kMsgTimeout;
    case HV_RESULT_BUSY:
      return kMsgBusy;
    case HV_RESULT_CANCELLED:
      return kMsgCanceled;
    case HV_RESULT_UNREACHABLE:
      return kMsgNoInternet;
    case HV_RESULT_CERTIFICATE:
      return kMsgCertificateFailed;
    default:
      return kMsgLockedOut;
  }
}

int IPCERRORMESSAGESTASH::GetCodeMessage(char* text, int32_t code) {
  if (text != nullptr) IPCUtils::GetMessageText(text, HV_STASH_TEXT_MAX, CodeTextId(code));
  return 0;
}

void IPCERRORMESSAGESTASH::GetDefaultMessage(char* text, int32_t* code_out) {
  if (text != nullptr) IPCUtils::GetMessageText(text, HV_STASH_TEXT_MAX, kMsgFailed);
  if (code_out != nullptr) *code_out = -1;
}

IPCEVENTFLINGER::IPCEVENTFLINGER() {
  for (int32_t id : kWatchedQueues) AddQueue(id);
}

// The thread reads the callback atomics until it exits, so it is stopped and joined before the
// members are destroyed.
IPCEVENTFLINGER::~IPCEVENTFLINGER() {
  HVTASKEXECUTOR::Stop();
  HVTASKEXECUTOR::Join();
}

// user_data_ is one slot shared with SetThreadCallbacks: the later of the two calls decides what
// the run, idle, enter and exit callbacks receive. run_ is stored last, so once OnRun sees it,
// idle_ and user_data_ are visible too.
void IPCEVENTFLINGER::SetRunCallback(HvFlingerRunFn run, IPCFlingerIdleFn idle, void* user_data) {
  user_data_.store(user_data, std::memory_order_release);
  idle_.store(idle, std::memory_order_release);
  run_.store(run, std::memory_order_release);
}

void IPCEVENTFLINGER::SetThreadCallbacks(HvFlingerEnterFn enter, HvFlingerExitFn exit, void* user_data) {
  user_data_.store(user_data, std::memory_order_release);
  enter_.store(enter, std::memory_order_release);
  exit_.store(exit, std::memory_order_release);
}

void IPCEVENTFLINGER::SetMessageCallback(HvFlingerMessageFn message, void* user_data) {
  SetCallbacks(message, nullptr, nullptr, user_data);
}

// An idle callback is asked even when no run callback is set.
int IPCEVENTFLINGER::IsIdle() {
  IPCFlingerIdleFn idle = idle_.load(std::memory_order_acquire);
  if (idle != nullptr) return idle(user_data_.load(std::memory_order_acquire));
  return HvEventFlinger::IsIdle();
}

void IPCEVENTFLINGER::OnRun() {
  HvFlingerRunFn run = run_.load(std::memory_order_acquire);
  if (run != nullptr) {
    run(registry_, user_data_.load(std::memory_order_acquire));
  } else {
    PollQueues();
  }
}

void IPCEVENTFLINGER::OnThreadEnter() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCEventFlinger::  (%s) thread enter\n", "IPCEventFlinger");
  HvFlingerEnterFn enter = enter_.load(std::memory_order_acquire);
  if (enter != nullptr) enter(user_data_.load(std::memory_order_acquire));
}

void IPCEVENTFLINGER::OnThreadExit() {
  HvFlingerExitFn exit = exit_.load(std::memory_order_acquire);
  if (exit != nullptr) exit(user_data_.load(std::memory_order_acquire));
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCEventFlinger::  (%s) thread exit\n", "IPCEventFlinger");
}
