// The context's list-wide questions that walk the device list itself: the
// devices whose storage words carry a value, the default preview target and
// the two cloud-storage lists. Each walk holds the device-list lock for its
// whole length and hands out copies only, so a device removed meanwhile is
// never touched after the lock is released.
// Lock order: the device-list lock, then the group lock or the cloud-service
// data lock; a preview lock only with neither held.
#include <new>

#include "cloudtasks/csclientaa.h"
#include "context/ipc_app_context.h"
#include "devicemodel/channel.h"
#include "devicemodel/device_copy.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"
#include "util/bounded_copy.h"

namespace {

constexpr int32_t kCloudList = 0;

// The device's storage word (first or second) equals value, and the device is
// a positive-id member online in the list kind.
bool StorageWordMatches(IPCDevice* d, int32_t list_kind, int32_t value, int32_t second) {
  if (d == nullptr || d->GetDeviceId() <= 0 || !d->IsOnlineInList(list_kind)) return false;
  return (second != 0 ? d->GetDiskCount() : d->GetSdCount()) == value;
}

// Channel ids are per channel for recorders and multi-channel cameras; a
// single camera is one target.
bool HasChannelTargets(IPCDevice* d) { return d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel(); }

// The preview target of the first device leaf of the default group: 0 with
// *out filled, -1 when there is none (no leaf, device not in the cloud list,
// or no enabled channel). Caller holds the device-list and group locks.
int DefaultGroupTarget(IPCDeviceListContext* list, IPCDeviceForPreview* out) {
  const IPCGroupTreeNode* group = IPCGroupTreeNode::FindGroupInTree(list->GetGroupTree(0), kDefaultGroupId);
  for (int32_t i = 0; group != nullptr && i < group->GetChildCount(); ++i) {
    const IPCGroupTreeNode* leaf = group->GetChild(i);
    if (!leaf->IsDevice()) continue;
    IPCDevice* d = list->FindDeviceByKey(nullptr, kCloudList, 0, leaf->GetDeviceEntry()->DeviceID);
    if (d == nullptr) return -1;
    int32_t channel = -1;
    if (HasChannelTargets(d)) {
      IPCChannelList* channels = d->GetChannelList();
      for (int32_t c = 0; c < channels->count(); ++c) {
        const IPCChannel* ch = channels->get(c);
        if (ch == nullptr || !ch->IsEnabled()) continue;
        if (channel == -1 || ch->GetChannelId() < channel) channel = ch->GetChannelId();
      }
      if (channel == -1) return -1;
    }
    *out = IPCDeviceForPreview{d->GetDeviceId(), channel, d->GetType()};
    return 0;
  }
  return -1;
}

// The second list takes every known service state but 0 (on probation), 3
// (expired) and 5 (unpaid); those and an unknown state go to the first.
bool InSecondList(int32_t state) {
  return state >= 0 && state != kServiceUnprobation && state != kServiceExpired && state != kServiceUnpaid;
}

// One entry of the cloud-storage walk: its service state from the store (the
// store lock taken per look unless the caller holds it), then to its list.
int PlaceCloudStorageEntry(CSClientAA* store, int store_locked, IPCDevice* d, int32_t channel,
                           HvArrayList<IPCCloudStorageEntry_s>* without_service,
                           HvArrayList<IPCCloudStorageEntry_s>* with_service) {
  IPCCloudStorageEntry_s entry;
  str_copy_field(entry.deviceId, d->GetCloudDeviceId());
  entry.device_id = d->GetDeviceId();
  entry.channel = channel;
  entry.device_type = d->GetType();
  if (store != nullptr) {
    int32_t valid = 0;
    int32_t state = -1;
    if (store_locked) {
      const IPCCloudServiceState_s* r = store->FindServiceRecord(entry.deviceId, channel, CS_SERVICE_KIND_STORAGE);
      if (r != nullptr) {
        valid = r->valid;
        state = r->current.state;
      }
    } else {
      HvWCloudServiceInfo_s info;
      if (store->GetServiceInfo(&info, nullptr, nullptr, &valid, entry.deviceId, channel, CS_SERVICE_KIND_STORAGE) ==
          0) {
        state = info.state;
      }
    }
    if (valid != 0) entry.state = state;
  }
  HvArrayList<IPCCloudStorageEntry_s>* to = InSecondList(entry.state) ? with_service : without_service;
  return to != nullptr ? to->addCopy(entry) : 0;
}

int WalkCloudStorage(IPCDeviceListContext* list, CSClientAA* store, int hold_store_lock,
                     HvArrayList<IPCCloudStorageEntry_s>* without_service,
                     HvArrayList<IPCCloudStorageEntry_s>* with_service) {
  int rc = 0;
  list->Lock();
  if (store != nullptr && hold_store_lock) store->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  for (int32_t i = 0; rc == 0 && i < devices->count(); ++i) {
    IPCDevice* d = devices->get(i);
    if (d == nullptr || !d->IsInList(kCloudList) || !d->IsSupportVideoShare(-1)) continue;
    if (!HasChannelTargets(d)) {
      rc = PlaceCloudStorageEntry(store, hold_store_lock, d, 0, without_service, with_service);
      continue;
    }
    IPCChannelList* channels = d->GetChannelList();
    for (int32_t c = 0; rc == 0 && c < channels->count(); ++c) {
      const IPCChannel* ch = channels->get(c);
      if (ch != nullptr) {
        rc = PlaceCloudStorageEntry(store, hold_store_lock, d, ch->GetChannelId(), without_service, with_service);
      }
    }
  }
  if (store != nullptr && hold_store_lock) store->Unlock();
  list->Unlock();
  return rc == 0 ? 0 : HV_RESULT_FAILED;
}

}  // namespace

int32_t IPCAppContext::CopyDevicesWithStorageValue(IPCDEVICELIST* out, int32_t list_kind, int32_t value,
                                                   int32_t second) {
  if (out == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  out->deleteAllItems();
  int32_t copied = 0;
  device_list_->Lock();
  IPCDEVICELIST* devices = device_list_->GetDeviceList();
  for (int32_t i = 0; i < devices->count(); ++i) {
    IPCDevice* d = devices->get(i);
    if (!StorageWordMatches(d, list_kind, value, second)) continue;
    IPCDevice* copy = new (std::nothrow) IPCDevice();
    if (copy == nullptr) break;
    DeviceCopyTo(d, copy);
    if (out->add(out->count(), copy) != 0) {
      delete copy;
      break;
    }
    ++copied;
  }
  device_list_->Unlock();
  return copied;
}

int IPCAppContext::HasDeviceWithStorageValue1(int32_t list_kind) {
  if (device_list_ == nullptr) return 0;
  int found = 0;
  device_list_->Lock();
  IPCDEVICELIST* devices = device_list_->GetDeviceList();
  for (int32_t i = 0; found == 0 && i < devices->count(); ++i) {
    found = StorageWordMatches(devices->get(i), list_kind, 1, 0) ? 1 : 0;
  }
  device_list_->Unlock();
  return found;
}

int IPCAppContext::GetDefaultPreviewTarget(int32_t list_kind, IPCDeviceForPreview* out) {
  if (out == nullptr || device_list_ == nullptr || list_kind < 0 || list_kind > 1) return HV_RESULT_FAILED;
  if (list_kind == kCloudList) {
    device_list_->Lock();
    device_list_->LockGroups();
    const int found = DefaultGroupTarget(device_list_, out);
    device_list_->UnlockGroups();
    device_list_->Unlock();
    if (found == 0) return 0;
  }
  return device_list_->GetFirstPreview(list_kind, out) != nullptr ? 0 : HV_RESULT_FAILED;
}

int IPCAppContext::BuildCloudStorageLists(HvArrayList<IPCCloudStorageEntry_s>* without_service,
                                          HvArrayList<IPCCloudStorageEntry_s>* with_service) {
  if (device_list_ == nullptr) return HV_RESULT_FAILED;
  const std::shared_ptr<CSClientAA> store = GetCloudServiceContext();
  return WalkCloudStorage(device_list_, store.get(), 0, without_service, with_service);
}

int IPCAppContext::BuildCloudStorageListsLocked(HvArrayList<IPCCloudStorageEntry_s>* without_service,
                                                HvArrayList<IPCCloudStorageEntry_s>* with_service) {
  if (device_list_ == nullptr) return HV_RESULT_FAILED;
  const std::shared_ptr<CSClientAA> store = GetCloudServiceContext();
  return WalkCloudStorage(device_list_, store.get(), 1, without_service, with_service);
}
