// The share lists applied to what the share and friend tasks finish with: the
// received permissions on the devices, the owned shares' sharers in the friend
// list, the owned shares of one sharer, and a device's cloud service state
// (kept with its row in dev.db).
// Lock order: device-list lock, then the share-list lock, then the friend-list
// lock; the device-list lock, then the store's mutex.
#include <cstring>
#include <vector>

#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/share_list_context.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/friend_list.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

int IPCShareListContext::ApplySharePermissions() {
  if (host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  devices->Lock();
  {
    SemGuard guard(&lock_);
    for (int32_t k = 0; k < received_.count(); ++k) {
      const IPCShareInfo* e = received_.get(k);
      IPCDevice* d = devices->FindDeviceByIdText(nullptr, e->device_id, 0);
      if (d == nullptr || !d->IsSharedDevice(0)) continue;
      const bool channels = d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel() != 0;
      d->SetSharePermission(e->permission, channels ? e->channel : -1);
    }
  }
  devices->Unlock();
  return 0;
}

int IPCShareListContext::AddSharersToFriends() {
  IPCFriendListContext* friends = host_ != nullptr ? host_->GetFriendListContext() : nullptr;
  if (friends == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t k = 0; k < owned_.count(); ++k) {
    const IPCShareInfo* e = owned_.get(k);
    if (e->share_type != 0 || e->sharer_user_name[0] == '\0') continue;
    bool known = false;
    friends->Lock();
    HvArrayList<IPCFriendInfo>* list = friends->GetList();
    for (int32_t i = 0; i < list->count() && !known; ++i) {
      known = strcmp(list->get(i)->account, e->sharer_user_name) == 0;
    }
    if (!known) friends->AddFriend(e->sharer_user_name, e->sharer_alias);
    friends->Unlock();
  }
  return 0;
}

int IPCShareListContext::FindSharesWithAccount(std::vector<IPCShareInfo>* out, const char* user) {
  if (out == nullptr || user == nullptr) return -1;
  out->clear();
  std::vector<IPCShareInfo*> found;
  SemGuard guard(&lock_);
  GetSharesBySharer(&found, user);
  for (const IPCShareInfo* e : found) out->push_back(*e);
  return 0;
}

int IPCShareListContext::SetDeviceServiceState(const char* device_id_text, int32_t value) {
  if (device_id_text == nullptr || host_ == nullptr || host_->GetDeviceListContext() == nullptr) return -1;
  IPCDeviceListContext* devices = host_->GetDeviceListContext();
  devices->Lock();
  IPCDevice* d = devices->FindDeviceByIdText(nullptr, device_id_text, 0);
  int rc = d != nullptr ? 0 : -1;
  if (d != nullptr && d->GetCloudServiceState() != value) {
    d->SetCloudServiceState(value);
    // Kept with the device's row, so that a restart finds it again.
    if (devices->SaveDevice(d) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCShareListContext:: service state %d of %s not stored\n", value,
                   device_id_text);
      rc = -1;
    }
  }
  devices->Unlock();
  return rc;
}
