/*
 * Passes the context's signed task ids to the base thread's unsigned calls and narrows its nonzero
 * answers to one code per call: -1 for a cancel, -2 for a wait.
 */
#include "context/ipc_threads.h"

#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}

int IPCEXECUTORTHREAD::CancelTask(int32_t task_id, uint32_t lock) {
  if (CancelTaskById(static_cast<uint32_t>(task_id), lock) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: task not found.\n");
    return -1;
  }
  return 0;
}

HVTHREADTASK* IPCEXECUTORTHREAD::FindTask(int32_t task_id) {
  return HVEXECUTORTHREAD::FindTask(static_cast<uint32_t>(task_id));
}

int IPCEXECUTORTHREAD::WaitTaskGone(int32_t task_id, uint32_t lock, uint32_t wait) {
  int r = WaitGone(static_cast<uint32_t>(task_id), lock, wait);
  return r == 0 ? 0 : -2;
}
