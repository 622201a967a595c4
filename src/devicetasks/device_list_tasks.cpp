// Lock order: the device-list lock, then the preview locks, then the group-tree
// lock (inside the list context's calls); the load state alone under the
// group-tree lock here.
#include "devicetasks/device_list_tasks.h"

#include "devicemodel/device_list_context.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
constexpr int32_t kBroadcastListChanged = 2;
constexpr int32_t kBroadcastListPublished = 8;
}  // namespace

IPCAPPLOADDEVLISTTASK::IPCAPPLOADDEVLISTTASK(int32_t* id_out, TaskHost* context, int32_t list_kind, int32_t value1,
                                             const char* text, int32_t value2)
    : IPCBaseHandlerTask(id_out, context), list_kind_(list_kind), value1_(value1), value2_(value2) {
  str_copy_field(text_, text != nullptr ? text : "");
}

int IPCAPPLOADDEVLISTTASK::Run() {
  IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
  if (list != nullptr) {
    // From here on a new load of the kind may be posted.
    list->LockGroups();
    if (list->GetLoadState(list_kind_) == GetTaskId()) list->SetLoadState(0, list_kind_);
    list->UnlockGroups();
  }
  context_->BroadcastMessage(kBroadcastListChanged, 0, 1, 0);
  context_->BroadcastMessage(kBroadcastListPublished, 0, 1, 0);
  if (list != nullptr) list->RefreshPreviewList();
  result_ = 0;
  return PostResult("", kResultKindUsual, 0xFFFFFFFFu, -1, nullptr);
}

IPCAPPDEVDISCOVERTASK::IPCAPPDEVDISCOVERTASK(int32_t* id_out, TaskHost* context, const char* local_ip)
    : IPCBaseHandlerTask(id_out, context) {
  str_copy_bounded(local_ip_, 16, local_ip != nullptr ? local_ip : "");
}

int IPCAPPDEVDISCOVERTASK::Run() {
  IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
  result_ = list != nullptr ? list->UpdateDiscoveredDevices() : HV_RESULT_FAILED;
  if (result_ != 0)
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: device search around %s found nothing\n",
                 local_ip_);
  return PostResultMessage(kMsgFindDeviceOk, kMsgFindDeviceFailed, kMsgFindDeviceTimeout, kResultKindUsual, 0xFFFFFFFFu,
                           -1, nullptr);
}
