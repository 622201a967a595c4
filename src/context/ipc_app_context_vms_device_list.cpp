// The VMS device-list load: one at a time. The running load id is claimed and
// checked in one step under the group-tree lock, and given back when the task
// cannot be posted, so a failed post never refuses every later load.
// Lock order: the group-tree lock alone, never held while posting.
#include "context/ipc_app_context.h"

#include <new>

#include "context/internal/vms_device_list_tasks.h"
#include "devicetasks/device_list_tasks.h"

int IPCAppContext::LoadVMSDeviceList(int32_t* id_out, int32_t load_value) {
  if (device_list_ == nullptr) return HV_RESULT_FAILED;
  device_list_->LockGroups();
  if (device_list_->GetVmsListRequestId() != 0) {
    device_list_->UnlockGroups();
    return kLoadListPending;
  }
  auto* task = new (std::nothrow) IPCAppLoadVMSDeviceListTask(id_out, this, load_value);
  const int32_t id = task != nullptr ? task->GetTaskId() : 0;
  if (task != nullptr) device_list_->SetVmsListRequestId(id);
  device_list_->UnlockGroups();
  if (task == nullptr) return HV_RESULT_FAILED;
  const int r = PostTask(task, 0);
  if (r != 0) {
    device_list_->LockGroups();
    if (device_list_->GetVmsListRequestId() == id) device_list_->SetVmsListRequestId(0);
    device_list_->UnlockGroups();
  }
  return r;
}
