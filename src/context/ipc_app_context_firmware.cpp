// The request methods of firmware checks and upgrades.
// Lock order: the device-list lock alone, released before posting.
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "context/internal/remote_task_post.h"
#include "devicetasks/firmware_tasks.h"
#include "util/hvwlog.h"

namespace {

// Turns firmware checks and upgrades into tasks and hands each to PostTask, whose result is
// returned to the caller. A check of one device is bound to the device found under the list lock,
// while the upgrade tasks take the keys themselves. Arguments are tested before a task is created,
// so a refused call leaves nothing to free. A result queue or file path has to be set before the
// post, since the task may run from then on.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kUpgradeKeysMax = 304;

}  // namespace

int IPCAppContext::DevCheckUpgrade(int32_t* id_out, int32_t channel_index, const IPCDeviceKey* key,
                                   int32_t reply_internal) {
  IPCDeviceListContext* list = GetDeviceListContext();
  if (key == nullptr || list == nullptr) return HV_RESULT_NO_DEVICE;
  const IPCDeviceKey copy = *key;
  list->Lock();
  // The task is built while the lock is held, because the device pointer comes from the list.
  // After Unlock the pointer is only compared with null.
  IPCDevice* device = list->FindDeviceById(nullptr, copy, 0);
  auto* task = device != nullptr ? new (std::nothrow)
                                       IPCDevCheckUpgradeTask(id_out, this, device, channel_index, copy.list_kind)
                                 : nullptr;
  list->Unlock();
  if (device == nullptr) return HV_RESULT_NO_DEVICE;
  if (task == nullptr) return HV_RESULT_FAILED;
  if (reply_internal) task->SetResultQueue(GetAppOutQueue(1));
  return PostTask(task, 1);
}

int IPCAppContext::CheckFirmwareUpgradeForAllDevice(int32_t* id_out, int32_t list_kind) {
  auto* task = new (std::nothrow) IPCAppCheckFirmwareUpgradeForAllDevice(id_out, this, list_kind);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(GetAppOutQueue(1));
  return PostTask(task, 1);
}

int IPCAppContext::DeviceUpgrade(int32_t* id_out, const IPCDeviceKey* keys, const int32_t* channels, int32_t count,
                                 int32_t check_first) {
  // A count of 0 passes even with null keys; channels is handed on without a test.
  if (count < 0 || count > kUpgradeKeysMax || (count > 0 && keys == nullptr)) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) DEVICEUPGRADETASK(id_out, this, keys, channels, count, check_first);
  if (task == nullptr) return HV_RESULT_FAILED;
  return PostTask(task, 1);
}

int IPCAppContext::DeviceManualUpgrade(int32_t* id_out, const IPCDeviceKey* keys, int32_t count, const char* path) {
  // strnlen stops at kFirmwarePathLen, so an overlong path is never read further. The longest
  // accepted path has kFirmwarePathLen - 1 characters, which leaves room for the terminator.
  if (count < 0 || count > kUpgradeKeysMax || (count > 0 && keys == nullptr) || path == nullptr ||
      strnlen(path, kFirmwarePathLen) >= kFirmwarePathLen) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: manual upgrade refused: keys or path\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) DEVICEMANUALUPGRADETASK(id_out, this, keys, count);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetFilePath(path);
  return PostTask(task, 1);
}

int IPCAppContext::DevCheckUpgradeByKey(int32_t* id_out, int32_t channel_index, const IPCDeviceKey* key) {
  return DevCheckUpgrade(id_out, channel_index, key, 0);
}
