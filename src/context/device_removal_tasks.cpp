/*
 * Removes one device or a list of devices as tasks. Both Run methods go through RemoveKeyedDevice,
 * which picks the local or the cloud removal by the key's list kind, then broadcast the list
 * change and report the result.
 */
#include "context/internal/device_removal_tasks.h"

#include "context/ipc_app_context.h"

namespace {

constexpr int32_t kBroadcastListChanged = 2;

}  // namespace

int RemoveKeyedDevice(IPCAppContext* context, const IPCDeviceKey& key, int32_t* error_code) {
  if (context == nullptr) return HV_RESULT_FAILED;
  // Only the cloud removal is handed error_code; a local one leaves it untouched.
  if (key.list_kind != 0) return context->RemoveLocalDevice(key);
  return context->RemoveCloudDevice(error_code, key);
}

IPCAPPREMOVEDEVICETASK::IPCAPPREMOVEDEVICETASK(int32_t* id_out, IPCAppContext* context, const IPCDeviceKey& key)
    : HostedTask(id_out, context, key) {
  SetTexts(kMsgDeleteDeviceOk, kMsgDeleteDeviceFailed, kMsgDeleteDeviceTimeout);
}

int IPCAPPREMOVEDEVICETASK::Run() {
  result_ = RemoveKeyedDevice(host_, key_, &error_code_);
  if (host_ != nullptr) host_->BroadcastMessage(kBroadcastListChanged, 0, 1, 0);
  Report();
  return 0;
}

IPCAPPREMOVEDEVICESTASK::IPCAPPREMOVEDEVICESTASK(int32_t* id_out, IPCAppContext* context, const IPCDeviceKey* keys,
                                                 int32_t count)
    : HostedTask(id_out, context) {
  // The keys are copied, so the caller's array may go once the constructor returns.
  if (keys != nullptr && count > 0) keys_.assign(keys, keys + count);
  SetTexts(kMsgDeleteDeviceOk, kMsgDeleteDeviceFailed, kMsgDeleteDeviceTimeout);
}

int IPCAPPREMOVEDEVICESTASK::Run() {
  // An empty list therefore reports success.
  result_ = 0;
  // In order; the first failure stops the walk, so the keys after it stay.
  for (const IPCDeviceKey& key : keys_) {
    result_ = RemoveKeyedDevice(host_, key, &error_code_);
    if (result_ != 0) break;
  }
  // Sent after a failure too: if the second of three keys fails, the first device is already gone.
  if (host_ != nullptr) host_->BroadcastMessage(kBroadcastListChanged, 0, 1, 0);
  Report();
  return 0;
}
