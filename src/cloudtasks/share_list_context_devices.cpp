// The share lists applied to the device list: shared-by-me marks of owned
// shares, shared devices of received shares, their groups and their clean-up.
// Lock order: device-list lock, then the share-list lock, then the group-tree
// lock. Received entries are copied out under the share-list lock before a
// device is added, since the add takes the device-list lock itself.
#include <cstring>
#include <new>
#include <set>

#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/share_list_context.h"
#include "comm/hvwcommunication.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/device_list_context.h"
#include "stores/sql_context.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// Parent group that AddSharedDevicesToGroups hands to AddGroupChild for each new leaf.
constexpr char kDefaultGroup[] = "-1";

// Decides where share state goes: true means on the record of one channel, false means on the
// device as a whole, for which the setters are given channel -1.
bool HasChannels(const IPCDevice* d) { return d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel() != 0; }

// Grows the device's channel records to at least count, raising its ModuleSpec
// channel count first when that is smaller.
void EnsureChannelCount(IPCDevice* d, int32_t count) {
  ModuleSpec* modules = d->GetDeviceModuleSpec();
  // The count is only raised, so a share of a low channel cannot shrink a larger device. It is set
  // first because EnsureChannels is given no count of its own.
  if (modules->max_channels < count) modules->max_channels = count;
  d->EnsureChannels();
}

}  // namespace

int32_t share_sub_device(const IPCDevice* device, int32_t channel) {
  return device != nullptr && HasChannels(device) ? channel : 0;
}

// Owned shares are marked on the account's own devices in one pass under both locks. Received
// shares are handled one entry at a time: a listed device is turned into a shared one, a missing
// one is added. Returns -1 without a host or device list, or for an unknown list number.
int IPCShareListContext::ApplyShareListToDevices(int32_t which) {
  if (host_ == nullptr || host_->GetDeviceListContext() == nullptr || GetList(which) == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  if (which == kShareListOwned) {
    devices->Lock();
    {
      SemGuard guard(&lock_);
      // The marks are rebuilt from nothing, so a device whose share has left the owned list loses
      // its mark. Clearing and setting under one hold of the device-list lock hides the gap from
      // others who take that lock.
      ClearSharedByMeFlags();
      IPCDEVICELIST* all = devices->GetDeviceList();
      for (int32_t k = 0; k < owned_.count(); ++k) {
        const IPCShareInfo* e = owned_.get(k);
        for (int32_t i = 0; i < all->count(); ++i) {
          IPCDevice* d = all->get(i);
          // A device shared to this account, or one outside the cloud list, gets no shared-by-me
          // mark even when its id matches.
          if (d == nullptr || !d->IsInCloudList() || d->IsSharedDevice(0)) continue;
          if (strcmp(d->GetCloudDeviceId(), e->device_id) != 0) continue;
          if (HasChannels(d) && e->channel >= 0) {
            // Channels count from 0, so a share of channel 3 needs 4 records before SetShareMode
            // addresses it.
            EnsureChannelCount(d, e->channel + 1);
            d->SetShareMode(1, e->channel);
          } else {
            d->SetShareMode(1, -1);
          }
        }
      }
    }
    devices->Unlock();
    return 0;
  }
  std::vector<IPCShareInfo> received;
  {
    SemGuard guard(&lock_);
    for (int32_t k = 0; k < received_.count(); ++k) received.push_back(*received_.get(k));
  }
  for (const IPCShareInfo& e : received) {
    devices->Lock();
    IPCDevice* d = devices->FindDeviceByIdText(nullptr, e.device_id, 0);
    // A device already marked as shared is left alone here; RefreshSharedDevices brings its
    // permission, time and enable state up to date.
    if (d != nullptr && !d->IsSharedDevice(0)) {
      d->SetShareFlag(1);
      d->SetShareId(e.share_id);
      // The request object is created with the share id and channel, so one made before the share
      // is dropped and built anew.
      d->DestroyComm();
      d->CreateComm(e.share_id, e.channel);
      d->SetShareTimeAllowed(IsShareActiveNow(&e), -1);
      d->SetShareValue(e.enable, -1);
      d->SetShareOwner(e.other_party);
    }
    devices->Unlock();
    // After the unlock d is only compared with null, never followed, because the list may have
    // changed by then.
    if (d == nullptr) AddSharedDevice(e);
  }
  return 0;
}

// Fills a temporary record from the entry, passes it to AddDevice, then completes the record found
// in the list. The caller must not hold the device-list lock, which is taken here twice.
int IPCShareListContext::AddSharedDevice(const IPCShareInfo& e) {
  if (e.DeviceID <= 0 || host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  IPCDevice* d = new (std::nothrow) IPCDevice();
  if (d == nullptr) return -1;
  d->SetShareFlag(1);
  d->SetShareId(e.share_id);
  d->SetDeviceId(e.DeviceID);
  d->SetCloudDeviceId(e.device_id);
  d->SetAlias(e.alias);
  d->SetListState(e.online ? 1 : 0, 0);
  int32_t device_class = 0;
  int32_t type = 0;
  // A type text that does not split leaves the class and subtype as the new record had them, and
  // the device is still added.
  if (IPCUtils::SplitDeviceType(&device_class, &type, e.device_type) == 0) {
    d->SetType(device_class);
    d->SetSubType(type);
  }
  d->SetUsername("admin");
  d->SetShareOwner(e.other_party);
  d->SetShareTimeAllowed(IsShareActiveNow(&e), -1);
  d->SetShareValue(e.enable, -1);
  d->SetMultiSensor(e.multi_channel);
  devices->Lock();
  int32_t index = 0;
  // A record already known by DeviceID, or failing that by cloud id, passes its password on. It
  // must be read before the unlock, since same points into the list.
  IPCDevice* same = devices->FindDeviceById(&index, IPCDeviceKey{e.DeviceID, 0, -1}, 1);
  if (same == nullptr) same = devices->FindDeviceByKey(nullptr, 5, 0, e.device_id);
  if (same != nullptr) d->SetPassword(same->GetPassword());
  devices->Unlock();
  int32_t error = 0;
  const int rc = devices->AddDevice(&error, d, IPCDeviceKey{e.DeviceID, 0, -1}, 1, 0, 0, 0, 0);
  // The temporary record belongs to this method and goes whatever the add returned; the listed one
  // is looked up afresh.
  delete d;
  // The listed record gets the request object of the share.
  devices->Lock();
  IPCDevice* listed = devices->FindDeviceById(nullptr, IPCDeviceKey{e.DeviceID, 0, -1}, 0);
  if (rc == 0 && listed != nullptr && listed->GetComm() == nullptr) listed->CreateComm(e.share_id, e.channel);
  if (rc == 0 && listed != nullptr) listed->SetShareOwner(e.other_party);
  devices->Unlock();
  return rc;
}

// Recomputes the share state of each shared device from the received list, so it can be run again
// after either list changes.
int IPCShareListContext::RefreshSharedDevices() {
  if (host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  devices->Lock();
  {
    SemGuard guard(&lock_);
    IPCDEVICELIST* all = devices->GetDeviceList();
    for (int32_t i = 0; i < all->count(); ++i) {
      IPCDevice* d = all->get(i);
      if (d == nullptr || !d->IsSharedDevice(0)) continue;
      // These pointers lead into received_ and hold only while the share-list lock is held, which
      // covers the whole device loop.
      std::vector<const IPCShareInfo*> mine;
      int32_t highest = -1;
      for (int32_t k = 0; k < received_.count(); ++k) {
        const IPCShareInfo* e = received_.get(k);
        if (strcmp(e->device_id, d->GetCloudDeviceId()) != 0) continue;
        mine.push_back(e);
        if (e->channel > highest) highest = e->channel;
      }
      if (HasChannels(d)) {
        // Only a device whose spec names no channels takes its count from the shares: a highest
        // shared channel of 2 gives 3 records.
        if (d->GetDeviceModuleSpec()->max_channels == 0 && highest >= 0) EnsureChannelCount(d, highest + 1);
        d->EnsureChannels();
        // Channels start as not shared and the loop below sets those with an entry, so a channel
        // whose share has ended does not stay marked.
        for (int32_t c = 0; c < d->GetChannelList()->count(); ++c) d->GetChannelList()->get(c)->SetShareState(0);
      }
      for (const IPCShareInfo* e : mine) {
        const int32_t at = HasChannels(d) ? e->channel : -1;
        if (at >= 0) {
          IPCChannel* c = d->GetChannelList()->get(at);
          if (c != nullptr) c->SetShareState(1);
        }
        d->SetSharePermission(e->permission, at);
        d->SetShareTimeAllowed(IsShareActiveNow(e), at);
        d->SetShareValue(e->enable, at);
        // The owner is kept per device, not per channel, so with several entries the last one in
        // the list stands.
        d->SetShareOwner(e->other_party);
      }
    }
  }
  devices->Unlock();
  return 0;
}

// Works in two steps: missing leaves are collected as copies under the three locks, then added
// once these are released.
int IPCShareListContext::AddSharedDevicesToGroups() {
  if (host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  std::vector<std::pair<std::string, int32_t>> leaves;
  devices->Lock();
  {
    SemGuard guard(&lock_);
    devices->LockGroups();
    IPCGroupTreeNode* tree = devices->GetGroupTree(0);
    for (int32_t k = 0; k < received_.count(); ++k) {
      const IPCShareInfo* e = received_.get(k);
      IPCDevice* d = devices->FindDeviceByIdText(nullptr, e->device_id, 0);
      if (d == nullptr) continue;
      const int32_t channel = share_sub_device(d, e->channel);
      // Without a tree nothing is collected; a leaf already present in the tree is not added
      // again.
      if (tree == nullptr || tree->FindDevice(e->device_id, channel) != nullptr) continue;
      leaves.emplace_back(e->device_id, channel);
    }
    devices->UnlockGroups();
  }
  devices->Unlock();
  // AddGroupChild takes the group-tree lock and writes the group to the store.
  for (const auto& leaf : leaves) {
    IPCGroupTreeNode* node = group_leaf_make(leaf.first.c_str(), leaf.second);
    // A node the tree did not take still belongs to this method and is deleted here.
    if (node != nullptr && devices->AddGroupChild(node, kDefaultGroup, 0) != 0) delete node;
  }
  return 0;
}

int IPCShareListContext::RemoveStaleSharedDevices() {
  if (host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  // The ids are copied and the share-list lock released before the device-list lock is taken,
  // which keeps the lock order.
  std::set<int64_t> shared_ids;
  {
    SemGuard guard(&lock_);
    for (int32_t k = 0; k < received_.count(); ++k) shared_ids.insert(received_.get(k)->DeviceID);
  }
  std::vector<std::string> stale;
  devices->Lock();
  IPCDEVICELIST* all = devices->GetDeviceList();
  for (int32_t i = 0; i < all->count(); ++i) {
    IPCDevice* d = all->get(i);
    if (d == nullptr || !d->IsSharedDevice(0) || shared_ids.count(d->GetDeviceId()) != 0) continue;
    // The cloud id is copied as text because the group tree is updated after the unlock. The
    // device record itself stays in the list, with list state -1.
    stale.emplace_back(d->GetCloudDeviceId());
    d->ClearShareWords();
    d->SetListState(-1, 0);
  }
  devices->Unlock();
  for (const std::string& id : stale) devices->RemoveFromGroupTree(id.c_str(), 0);
  devices->RefreshPreviewList();
  return 0;
}

int IPCShareListContext::ResetShares() {
  if (host_ == nullptr) return -1;
  {
    // The list is emptied before the store is asked for, so without a database it stays empty.
    SemGuard guard(&lock_);
    DeleteEntries(&received_);
  }
  IPCSqlContext* store = host_->GetDeviceDatabase();
  if (store != nullptr) {
    HvArrayList<IPCShareInfo> loaded;
    char user[COMM_TEXT_LEN] = {};
    host_->GetCloudUserName(user, sizeof user);
    if (store->LoadSharerInfo(&loaded, user) != 0)
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCShareListContext:: load shares failed\n");
    SemGuard guard(&lock_);
    // Ownership passes entry by entry in stored order; an entry the list refuses is deleted. The
    // guard ends with this block, since the calls below take the same lock.
    while (loaded.count() > 0) {
      IPCShareInfo* e = loaded.takeAt(0);
      if (received_.add(e) != 0) delete e;
    }
  }
  // The order matters: this step adds missing devices, which the next two must find in the device
  // list to mark them and place them in a group.
  ApplyShareListToDevices(kShareListReceived);
  RefreshSharedDevices();
  AddSharedDevicesToGroups();
  return 0;
}
