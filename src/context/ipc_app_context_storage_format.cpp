// The request methods of a disk format and of the wait for a formatted disk.
// Lock order: the device-list lock alone, released before posting.
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/remote_task_post.h"
#include "devicetasks/storage_format_tasks.h"
#include "util/hvwlog.h"

namespace {

bool NameFits(const char* name) {
  if (name != nullptr && name[0] != '\0' && strnlen(name, kFormatDiskNameLen) < kFormatDiskNameLen) return true;
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: format refused: no disk name or too long\n");
  return false;
}

}  // namespace

int IPCAppContext::DevFormatDisk(int32_t* id_out, const IPCDeviceKey* key, const char* disk_name) {
  if (!NameFits(disk_name)) return HV_RESULT_FAILED;
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    auto* task = new (std::nothrow) IPCDevFormatDiskTask(id_out, this, device, k.list_kind, disk_name);
    if (task == nullptr) return nullptr;
    // A device that keeps answering "waiting" does not hold the task for ever.
    task->SetTaskTimeout(kFormatTaskLimitS);
    task->EnableTaskTimeout(1);
    return task;
  });
}

int IPCAppContext::DevWaitUntilFormatDiskFinish(int32_t* id_out, const IPCDeviceKey* key, const char* disk_name) {
  if (!NameFits(disk_name)) return HV_RESULT_FAILED;
  return PostExecutorDeviceTask<IPCAppDevWaitUntilFormatDiskFinishTask>(this, id_out, key, disk_name);
}
