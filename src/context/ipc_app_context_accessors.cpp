// The context's synchronous accessors of one device record: each finds the
// key's device among the members of its list kind under the device-list lock,
// copies what it answers while the lock is held and releases it on every path.
// Nothing points into a record after the call: a removal or a list reload may
// free it as soon as the lock is released.
// Lock order: the device-list lock, then (SavePresetOrder) the store mutex.
#include <cstring>

#include "context/ipc_app_context.h"
#include "devicemodel/device_copy.h"
#include "util/bounded_copy.h"

template <class Work>
int IPCAppContext::WithKeyedDevice(const IpcDeviceKey* key, int unknown, Work work) {
  if (key == nullptr || device_list_ == nullptr) return unknown;
  const IpcDeviceKey copy = *key;
  device_list_->Lock();
  IPCDevice* device = device_list_->FindDeviceById(nullptr, copy, 0);
  const int result = device != nullptr ? work(device) : unknown;
  device_list_->Unlock();
  return result;
}

int IPCAppContext::CopyDevice(const IpcDeviceKey* key, IPCDevice* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out](IPCDevice* device) { return DeviceCopyTo(device, out); });
}

int IPCAppContext::GetDeviceType(const IpcDeviceKey* key, int32_t* type) {
  if (type == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [type](IPCDevice* device) {
    *type = device->GetType();
    return 0;
  });
}

int IPCAppContext::IsDeviceKnown(const IpcDeviceKey* key) {
  return WithKeyedDevice(key, 0, [](IPCDevice*) { return 1; });
}

int IPCAppContext::IsDeviceOnlineInList(const IpcDeviceKey* key) {
  if (key == nullptr) return 0;
  const int32_t kind = key->list_kind;
  return WithKeyedDevice(key, 0, [kind](IPCDevice* device) { return device->IsOnlineInList(kind); });
}

int IPCAppContext::GetCloudDeviceIdByKey(char* out, size_t cap, int64_t device_id, int32_t list_kind) {
  if (out == nullptr || cap == 0) return HV_RESULT_FAILED;
  out[0] = '\0';
  const IpcDeviceKey key{device_id, list_kind, -1};
  return WithKeyedDevice(&key, HV_RESULT_NO_DEVICE, [out, cap](IPCDevice* device) {
    // Refused whole rather than cut: a cut id names another device.
    if (str_copy_bounded(out, cap, device->GetCloudDeviceId()) == 0) return 0;
    out[0] = '\0';
    return static_cast<int>(HV_RESULT_FAILED);
  });
}

int IPCAppContext::GetLoginFailCode(const IpcDeviceKey* key) {
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [](IPCDevice* device) {
    int32_t code = 0;
    int32_t time = 0;
    int32_t max_time = 0;
    if (device->GetComm() != nullptr) device->GetComm()->GetLoginFailInfo(&code, &time, &max_time);
    return static_cast<int>(code);
  });
}

int IPCAppContext::CopyPresetList(const IpcDeviceKey* key, HvArrayList<IPCPRESET_s>* out, int32_t channel) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out, channel](IPCDevice* device) {
    HvArrayList<IPCPRESET_s>* presets = device->GetPresetList(channel);
    for (int32_t i = 0; presets != nullptr && i < presets->count(); ++i) {
      if (out->addCopy(*presets->get(i)) != 0) return static_cast<int>(HV_RESULT_FAILED);
    }
    return 0;
  });
}

int IPCAppContext::SavePresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel) {
  IPCSqlContext* db = device_db_;
  return db != nullptr && list != nullptr ? db->WritePresetOrder(list, device_id, channel) : HV_RESULT_FAILED;
}
