// The request methods of the device list: the list refresh after a load, its
// cancel, and the local-network search. The load state of a list kind is read,
// claimed and given back only under the group-tree lock.
// Lock order: the group-tree lock alone, never held while posting.
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "devicetasks/device_list_tasks.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToHandler = 0;
}  // namespace

int IPCAppContext::LoadDevList(int32_t* id_out, int32_t list_kind, int32_t value1, const char* text, int32_t value2) {
  if (device_list_ == nullptr || list_kind < 0 || list_kind > 2) return HV_RESULT_FAILED;
  if (text != nullptr && strnlen(text, kLoadListTextLen) >= kLoadListTextLen) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: LoadDevList text too long\n");
    return HV_RESULT_FAILED;
  }
  device_list_->LockGroups();
  if (device_list_->GetLoadState(list_kind) != 0) {
    device_list_->UnlockGroups();
    return kLoadListPending;
  }
  auto* task = new (std::nothrow) IPCAPPLOADDEVLISTTASK(id_out, this, list_kind, value1, text, value2);
  const int32_t id = task != nullptr ? task->GetTaskId() : 0;
  if (task != nullptr) device_list_->SetLoadState(id, list_kind);
  device_list_->UnlockGroups();
  if (task == nullptr) return HV_RESULT_FAILED;
  const int r = PostTask(task, kToHandler);
  if (r != 0) {
    // The task never runs: a claim left behind would refuse every later load.
    device_list_->LockGroups();
    if (device_list_->GetLoadState(list_kind) == id) device_list_->SetLoadState(0, list_kind);
    device_list_->UnlockGroups();
  }
  return r;
}

int IPCAppContext::CancelLoadDevList(int32_t list_kind) {
  if (device_list_ == nullptr) return HV_RESULT_FAILED;
  device_list_->LockGroups();
  const int32_t id = device_list_->GetLoadState(list_kind);
  int r = 0;
  if (id > 0) {
    r = CancelHandlerTasks(&id, 1) == 0 ? 0 : HV_RESULT_BUSY;
    device_list_->SetLoadState(0, list_kind);
  }
  device_list_->UnlockGroups();
  return r;
}

int IPCAppContext::DevDiscover(int32_t* id_out) {
  auto* task = new (std::nothrow) IPCAPPDEVDISCOVERTASK(id_out, this, local_ip_);
  if (task == nullptr) return HV_RESULT_FAILED;
  return PostTask(task, kToHandler);
}
