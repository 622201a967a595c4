// The context's synchronous accessors of one device record: each finds the
// key's device among the members of its list kind under the device-list lock,
// copies what it answers while the lock is held and releases it on every path.
// Nothing points into a record after the call: a removal or a list reload may
// free it as soon as the lock is released.
// Lock order: the device-list lock, then (SavePresetOrder) the store mutex.
#include <cctype>
#include <cstring>

#include "context/ipc_app_context.h"
#include "devicemodel/channel.h"
#include "devicemodel/device_copy.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/str_util.h"

// The callable runs between Lock and Unlock, so it has to finish its copying before it returns and
// must not keep the device pointer. Its result reaches the caller unchanged, while `unknown`
// covers a null key, a missing list and a key that matches no device. Callers pick `unknown` to
// suit their answer: 0 for yes/no questions, HV_RESULT_NO_DEVICE for most copies.
template <class Work>
int IPCAppContext::WithKeyedDevice(const IPCDeviceKey* key, int unknown, Work work) {
  if (key == nullptr || device_list_ == nullptr) return unknown;
  // The caller's key is read once, before the lock is taken, and the lookup then works from this
  // local copy.
  const IPCDeviceKey copy = *key;
  device_list_->Lock();
  IPCDevice* device = device_list_->FindDeviceById(nullptr, copy, 0);
  // Both outcomes fall through to the Unlock below; an early return here would leave the list
  // locked.
  const int result = device != nullptr ? work(device) : unknown;
  device_list_->Unlock();
  return result;
}

// The output pointer is checked before the lookup, so a null one gives HV_RESULT_FAILED even when
// the device is unknown as well. Otherwise the result of DeviceCopyTo is passed on as it is.
int IPCAppContext::CopyDevice(const IPCDeviceKey* key, IPCDevice* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out](IPCDevice* device) { return DeviceCopyTo(device, out); });
}

int IPCAppContext::GetDeviceType(const IPCDeviceKey* key, int32_t* type) {
  if (type == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [type](IPCDevice* device) {
    *type = device->GetType();
    return 0;
  });
}

int IPCAppContext::IsDeviceKnown(const IPCDeviceKey* key) {
  return WithKeyedDevice(key, 0, [](IPCDevice*) { return 1; });
}

int IPCAppContext::IsDeviceOnlineInList(const IPCDeviceKey* key) {
  // WithKeyedDevice checks the key too, but list_kind is read on the next line, before that check
  // could run.
  if (key == nullptr) return 0;
  const int32_t kind = key->list_kind;
  return WithKeyedDevice(key, 0, [kind](IPCDevice* device) { return device->IsOnlineInList(kind); });
}

int IPCAppContext::GetCloudDeviceIdByKey(char* out, size_t cap, int64_t device_id, int32_t list_kind) {
  if (out == nullptr || cap == 0) return HV_RESULT_FAILED;
  // Emptied before the lookup, so an unknown device leaves an empty string rather than the
  // buffer's old content.
  out[0] = '\0';
  const IPCDeviceKey key{device_id, list_kind, -1};
  return WithKeyedDevice(&key, HV_RESULT_NO_DEVICE, [out, cap](IPCDevice* device) {
    // Refused whole rather than cut: a cut id names another device.
    if (str_copy_bounded(out, cap, device->GetCloudDeviceId()) == 0) return 0;
    // Clears whatever part of the id was already written. With cap 8 and an id of 10 characters,
    // the caller gets an empty string and HV_RESULT_FAILED.
    out[0] = '\0';
    // The lambda's return type is deduced, so both of its returns must be of type int; the cast
    // keeps this one in line with the plain 0 above.
    return static_cast<int>(HV_RESULT_FAILED);
  });
}

int IPCAppContext::GetLoginFailCode(const IPCDeviceKey* key) {
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [](IPCDevice* device) {
    int32_t code = 0;
    int32_t time = 0;
    int32_t max_time = 0;
    // A device without a comm object keeps the initial 0 as its code. The two times are fetched
    // only because the call fills all three values; they are dropped here.
    if (device->GetComm() != nullptr) device->GetComm()->GetLoginFailInfo(&code, &time, &max_time);
    return static_cast<int>(code);
  });
}

// Appends to `out` without clearing it, so a caller who wants only this channel's presets passes
// an empty list. A null preset list counts as empty and gives 0. If an append fails, the copies
// already made stay in `out`.
int IPCAppContext::CopyPresetList(const IPCDeviceKey* key, HvArrayList<IPCPRESET_s>* out, int32_t channel) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out, channel](IPCDevice* device) {
    HvArrayList<IPCPRESET_s>* presets = device->GetPresetList(channel);
    for (int32_t i = 0; presets != nullptr && i < presets->count(); ++i) {
      if (out->addCopy(*presets->get(i)) != 0) return static_cast<int>(HV_RESULT_FAILED);
    }
    return 0;
  });
}

// Looks up no device record and takes no device-list lock: the order goes straight to the store
// under the plain device id. A missing store or a null list gives HV_RESULT_FAILED.
int IPCAppContext::SavePresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel) {
  IPCSqlContext* db = device_db_;
  return db != nullptr && list != nullptr ? db->WritePresetOrder(list, device_id, channel) : HV_RESULT_FAILED;
}

// ---------------------------------------------------------------- records and lists of one device

int IPCAppContext::GetCpeInfo(const IPCDeviceKey* key, CpeInfo* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out](IPCDevice* device) {
    *out = *device->GetCpeInfo();
    return 0;
  });
}

namespace {

// Appends copies of every element of from to out: 0, or -1 when memory ran out.
template <class T>
int AppendCopies(const HvArrayList<T>* from, HvArrayList<T>* out) {
  for (int32_t i = 0; from != nullptr && i < from->count(); ++i) {
    // Null slots are skipped, not treated as errors: three slots with an empty middle one yield
    // two copies and a result of 0.
    if (from->get(i) != nullptr && out->addCopy(*from->get(i)) != 0) return HV_RESULT_FAILED;
  }
  return 0;
}

// The module block the device-wide capability questions read: the common one
// of a multi-channel device, else the device's.
const ModuleSpec* WideSpec(IPCDevice* device) {
  return device->IsMultiChannel() ? device->GetCommonModuleSpec() : device->GetDeviceModuleSpec();
}

// -1, 0 or 1 as a compares with b, case ignored (ASCII).
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // tolower is undefined for negative values other than EOF, and a plain char may be signed, so
    // bytes above 127 have to go through unsigned char first.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    // This also settles strings of different length, since the terminator sorts below every other
    // byte: "ab" against "abc" meets 0 against 'c' and gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

}  // namespace

int IPCAppContext::CopyClientConnectionInfoList(const IPCDeviceKey* key, HvArrayList<ClientConnection>* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [out](IPCDevice* device) { return AppendCopies(device->GetClientConnectionInfoList(), out); });
}

int IPCAppContext::CopyPtzPlanList(const IPCDeviceKey* key, HvArrayList<PtzPlan>* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [out](IPCDevice* device) { return AppendCopies(device->GetPtzPlanList(), out); });
}

int IPCAppContext::CopyChannelPlanList(const IPCDeviceKey* key, HvArrayList<HvWPlan_s>* out, int32_t channel) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out, channel](IPCDevice* device) {
    IPCChannel* c = device->GetChannelList()->FindById(channel);
    // A channel the device does not have is no error: nothing is appended and the result is 0,
    // whereas an unknown device gives HV_RESULT_NO_DEVICE.
    return c != nullptr ? AppendCopies(c->GetPlanList(), out) : 0;
  });
}

int IPCAppContext::GetChannelPlanCount(const IPCDeviceKey* key, int32_t channel) {
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [channel](IPCDevice* device) {
    IPCChannel* c = device->GetChannelList()->FindById(channel);
    return c != nullptr ? static_cast<int>(c->GetPlanCount()) : 0;
  });
}

int IPCAppContext::GetGreeterConfig(const IPCDeviceKey* key, GreeterSettings* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out](IPCDevice* device) {
    device->GetGreeterSettings(out);
    return 0;
  });
}

int IPCAppContext::GetRecordPlanMode(const IPCDeviceKey* key) {
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [](IPCDevice* device) { return static_cast<int>(device->GetRecordPlanMode()); });
}

int IPCAppContext::GetRecordTimeText(const IPCDeviceKey* key, int32_t index, char* out, size_t cap,
                                     const char* const units[3]) {
  if (out == nullptr || cap == 0) return HV_RESULT_FAILED;
  out[0] = '\0';
  // Capturing by reference is sound here because the lambda runs before WithKeyedDevice returns,
  // while the parameters are still alive.
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [&](IPCDevice* device) { return device->GetRecordTimeText(out, cap, index, units); });
}

// Works like GetRecordTimeText, buffer clearing included, but takes its text from the record's
// GetFreeRecordTimeText.
int IPCAppContext::GetRecordTimeText2(const IPCDeviceKey* key, int32_t index, char* out, size_t cap,
                                      const char* const units[3]) {
  if (out == nullptr || cap == 0) return HV_RESULT_FAILED;
  out[0] = '\0';
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [&](IPCDevice* device) { return device->GetFreeRecordTimeText(out, cap, index, units); });
}

// ---------------------------------------------------------------- capability questions

int IPCAppContext::IsMediaEncryptOn(const IPCDeviceKey* key) {
  return WithKeyedDevice(key, 0, [](IPCDevice* device) {
    // Both must hold: the module block reports media encryption and the device's own switch is on.
    // An unknown device answers 0, the same as encryption being off.
    return (WideSpec(device)->media_encrypt != 0 && device->GetMediaEncryptSwitch() != 0) ? 1 : 0;
  });
}

int IPCAppContext::GetPlaybackModes(const IPCDeviceKey* key, int32_t* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out](IPCDevice* device) {
    *out = device->GetDeviceModuleSpec()->playback;
    return 0;
  });
}

int IPCAppContext::GetPreviewModes(const IPCDeviceKey* key, int32_t* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE, [out](IPCDevice* device) {
    *out = device->GetDeviceModuleSpec()->preview;
    return 0;
  });
}

int IPCAppContext::HasPushOrDownloadCapability(const IPCDeviceKey* key) {
  return WithKeyedDevice(key, 0, [](IPCDevice* device) {
    // Any one of the three is enough. The push flag comes from the block WideSpec picks, but the
    // download flag is read from the device's own block even on a multi-channel device. With both
    // flags 0, a VMS id of 5 still gives 1.
    return (WideSpec(device)->msg_push != 0 || device->GetDeviceModuleSpec()->download != 0 ||
            device->GetVmsDeviceId() > 0)
               ? 1
               : 0;
  });
}

int IPCAppContext::IsPlaybackVersion1(const IPCDeviceKey* key) {
  return WithKeyedDevice(key, 0, [](IPCDevice* device) {
    const char* v = device->GetDeviceModuleSpec()->playback_version;
    // The range includes 1.1 and excludes 2.0: "1.1" and "1.5" answer 1, "1.0" and "2.0" answer 0.
    return (str_version_compare(v, "1.1") >= 0 && str_version_compare(v, "2.0") < 0) ? 1 : 0;
  });
}

int IPCAppContext::IsChannelAddTypeListed(const IPCDeviceKey* key, int32_t value) {
  return WithKeyedDevice(key, 0, [value](IPCDevice* device) { return device->IsChmAddTypeSupported(value); });
}

// The text is handed to the record's method unchecked, here and in the five version questions that
// follow; only the key is examined first.
int IPCAppContext::HasStreamingVersion(const IPCDeviceKey* key, const char* text) {
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) { return device->HasStreamingVersion(text); });
}

int IPCAppContext::HasRelayVersion(const IPCDeviceKey* key, const char* text) {
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) { return device->HasRelayVersion(text); });
}

int IPCAppContext::HasP2pVersion(const IPCDeviceKey* key, const char* text) {
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) { return device->HasP2PVersion(text); });
}

int IPCAppContext::FindStreamingVersion(const IPCDeviceKey* key, const char* text) {
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) { return device->FindSortedName(text); });
}

int IPCAppContext::FindRelayVersion(const IPCDeviceKey* key, const char* text) {
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) { return device->FindSortedRelayVersion(text); });
}

int IPCAppContext::FindP2pVersion(const IPCDeviceKey* key, const char* text) {
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) { return device->FindSortedP2PVersion(text); });
}

// `text` is the left operand, so "V2" against a stored "v1" gives 1. A result of 0 does not prove
// a match by itself, because a null text and an unknown device give 0 too.
int IPCAppContext::CompareSslCerVersion(const IPCDeviceKey* key, const char* text) {
  if (text == nullptr) return 0;
  return WithKeyedDevice(key, 0, [text](IPCDevice* device) {
    // One byte longer than the field and zero-filled, so the copy is terminated even when the
    // version fills the whole field: a 32-byte field would give a 33-byte buffer whose last byte
    // stays 0. The field must remain an array, since sizeof on a pointer would measure the
    // pointer.
    char version[sizeof device->GetDeviceModuleSpec()->ssl_cer_version + 1] = {};
    std::memcpy(version, device->GetDeviceModuleSpec()->ssl_cer_version, sizeof version - 1);
    return CompareNoCase(text, version);
  });
}

// ---------------------------------------------------------------- channel-management lists, firmware check

namespace {

// Appends a copy of every entry with its MAC text made from its number: 0, or
// -1 when memory ran out (the copies made so far stay).
template <class T>
int AppendWithMacText(const HvArrayList<T>* from, HvArrayList<T>* out) {
  for (int32_t i = 0; from != nullptr && i < from->count(); ++i) {
    const T* entry = from->get(i);
    if (entry == nullptr) continue;
    // The MAC text is written into a local copy, so the entry in the device's own list is left
    // unchanged.
    T copy = *entry;
    IPCUtils::FormatMac(static_cast<uint64_t>(copy.mac), copy.mac_text, sizeof copy.mac_text);
    if (out->addCopy(copy) != 0) return HV_RESULT_FAILED;
  }
  return 0;
}

}  // namespace

// Same operation with the arguments swapped; the overload is chosen by argument order alone.
int IPCAppContext::CopyDevice(IPCDevice* out, const IPCDeviceKey* key) { return CopyDevice(key, out); }

// Appends to `out` without clearing it, each entry gaining its MAC text on the way. A null source
// list adds nothing and gives 0.
int IPCAppContext::CopyChmAddedList(const IPCDeviceKey* key, HvArrayList<HvWChmAddedDevice_s>* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [out](IPCDevice* device) { return AppendWithMacText(device->GetChmAddedList(), out); });
}

int IPCAppContext::CopyChmProbeList(const IPCDeviceKey* key, HvArrayList<HvWChmProbeDevice_s>* out) {
  if (out == nullptr) return HV_RESULT_FAILED;
  return WithKeyedDevice(key, HV_RESULT_NO_DEVICE,
                         [out](IPCDevice* device) { return AppendWithMacText(device->GetChmProbeList(), out); });
}

int IPCAppContext::GetFirmwareCheckFlags(const IPCDeviceKey* key) {
  return WithKeyedDevice(
      key, 0, [](IPCDevice* device) { return static_cast<int>(device->GetFirmwareCheckInfo()->fw_update_type); });
}

// ---------------------------------------------------------------- list-wide forwards

int32_t IPCAppContext::CopyDeviceList(IPCDEVICELIST* out, int32_t list_kind, int include_shared) {
  // No single device is looked up, so this does not go through WithKeyedDevice and has to check
  // device_list_ itself.
  if (out == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  return device_list_->CopyDevices(out, list_kind, include_shared);
}
