// The removal request methods: each posts its handler task, which finds the
// devices itself (an unknown key comes back as the task's result -6).
#include <new>

#include "context/internal/device_removal_tasks.h"
#include "context/ipc_app_context.h"

namespace {

constexpr int kToHandler = 0;
// The most keys one removal takes (the lists hold no more).
constexpr int32_t kRemoveKeysMax = 304;

}  // namespace

int IPCAppContext::RemoveDevice(int32_t* id_out, const IPCDeviceKey* key) {
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAPPREMOVEDEVICETASK(id_out, this, *key);
  return task != nullptr ? PostTask(task, kToHandler) : HV_RESULT_FAILED;
}

int IPCAppContext::RemoveDevices(int32_t* id_out, int32_t count, const IPCDeviceKey* keys) {
  if (count < 0 || count > kRemoveKeysMax || (keys == nullptr && count > 0)) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAPPREMOVEDEVICESTASK(id_out, this, keys, count);
  return task != nullptr ? PostTask(task, kToHandler) : HV_RESULT_FAILED;
}
