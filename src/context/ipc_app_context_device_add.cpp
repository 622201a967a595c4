// The context's device additions and removals: a connected device put into a
// list, a local device moved to the cloud account, a device bound to the cloud
// account by its QR code (through the cloud object of the device's region, its
// cloud-storage state fetched after), the default group's leaves, and a device
// taken out of the cloud account or the local list. Runs on the handler thread;
// requests and waits happen outside every lock.
// Lock order: device-list lock, then group-tree lock, then the store's mutex.
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/csclientaa.h"
#include "devicemodel/device_groups.h"
#include "devicemodel/group_tree.h"
#include "platform/clock.h"
#include "tasks/sdk_utils.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Moves devices in and out of the cloud and local lists by combining blocking requests with
// updates of the shared device list and group tree. AddLocalDeviceToCloud connects the device,
// shifts its list state from local to cloud, then calls BindDeviceByQrCode, which asks for the
// device's status, binds it on the cloud object its address names, and on success lists it, gives
// it group leaves and fetches its service info. Requests return an id, and WaitForResultCode
// blocks on the reply queue until that id is answered or the wait gives up. Outcomes come in two
// parts: a result, and a separate error code that carries the detail when the result is -10.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kCloudList = 0;
constexpr int32_t kCloudListMax = 304;
constexpr int kBindAttempts = 4;
constexpr uint32_t kBindRetryWaitMs = 3000;
constexpr int32_t kUnbindGone = -20507;
constexpr int32_t kLocalList = 1;
// A device carries one state per list. Removal in this code means setting that list's state to
// kNotInList, not deleting the record.
constexpr int32_t kStateMemberOffline = 0;
constexpr int32_t kStateOnline = 1;
constexpr int32_t kNotInList = -1;
constexpr int kUrlLen = 512;
constexpr int kCloudIdLen = 128;

// Whether any group below node holds a leaf of the device's channel.
bool TreeListsChannel(const IPCGroupTreeNode* node, const char* cloud_id, int32_t channel) {
  if (node->FindDevice(cloud_id, channel) != nullptr) return true;
  // Goes down into child groups only, depth first, and stops at the first hit.
  // AddChannelToDefaultGroup holds the group lock around the whole walk, so the children cannot
  // change under it.
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    const IPCGroupTreeNode* child = node->GetChild(i);
    if (child->IsGroup() && TreeListsChannel(child, cloud_id, channel)) return true;
  }
  return false;
}

int32_t CountCloudDevices(IPCDeviceListContext* list) {
  IPCDEVICELIST cloud;
  const int32_t n = list->CopyDevices(&cloud, kCloudList, 0);
  // A negative return counts as no devices, so the limit check in BindDeviceByQrCode then lets the
  // bind go on.
  return n > 0 ? n : 0;
}

}  // namespace

int IPCAppContext::AddDeviceToList(int32_t* error_code, int64_t* device_id, const IPCDeviceRef& device,
                                   int32_t list_kind, int32_t flags, char* text) {
  int32_t error = 0;
  // The cloud list is refused here, because a device enters it through the bind in
  // BindDeviceByQrCode.
  int result = !device || device_list_ == nullptr || list_kind == kCloudList ? -1 : 0;
  if (result == 0) result = ConnectDeviceAndWait(&error, device, list_kind, text, 0, 0);
  if (result == 0 && list_kind == 2) {
    // The third list holds single cameras only.
    if (device->GetType() == DEVICE_TYPE_RECORDER || device->GetChannelCount() > 1) {
      // A recorder or a device with, say, 4 channels ends with -29, and a single camera of subtype
      // 3 with -30. Both skip the AddDevice step below but still get their message text.
      result = -29;
    } else if (device->GetSubType() == 3) {
      result = -30;
    }
  }
  if (result == 0) {
    // The state is set before AddDevice, so the record already counts as online in this list when
    // it is added.
    device->SetListState(kStateOnline, list_kind);
    if (device_id != nullptr) *device_id = device->GetDeviceId();
    result = device_list_->AddDevice(&error, device.get(), IPCDeviceKey{device->GetDeviceId(), list_kind, -1}, flags, 0,
                                     0, 0, 0);
  }
  // Reached on success and on failure alike, so text describes the final result, including the
  // refusals above.
  GetResultMessage(text, result, error, kMsgAddDeviceOk, kMsgAddDeviceFailed, kMsgAddDevicePortTimeout, 0);
  if (error_code != nullptr) *error_code = error;
  return result;
}

// The regional cloud object a device's app-server address names; the default one otherwise.
HVWCOMMHL* IPCAppContext::BindCommForUrl(const char* url) {
  struct Region {
    const char* word;
    IPCCommKind kind;
    const char* line;
  } const regions[] = {{"aps1", kCommCloudAps1, "IPCAppContext:: ###### BindByQRCode APS\n"},
                       {"euw1", kCommCloudEuw1, "IPCAppContext:: ###### BindByQRCode EUW\n"},
                       {"use1", kCommCloudUse1, "IPCAppContext:: ###### BindByQRCode USE\n"}};
  for (const Region& r : regions) {
    // The word may stand anywhere in the address, and the first table row that matches wins. An
    // address with "euw1" in it picks kCommCloudEuw1, but only if that object exists; a null
    // address, no match or a missing regional object falls through to the default.
    if (url != nullptr && std::strstr(url, r.word) != nullptr && comms_[r.kind] != nullptr) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "%s", r.line);
      return comms_[r.kind];
    }
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: ###### BindByQRCode Default\n");
  return comms_[kCommCloud];
}

// Runs up to four attempts, each starting over with the list limit and the status query. Returns 0
// once the cloud has bound the device and the reply could be read. The caller must not hold the
// device-list or group lock, since this waits for replies and may sleep between attempts.
int IPCAppContext::BindDeviceByQrCode(int32_t* error_code, IPCDevice* device, int retry, int32_t event) {
  int32_t error = 0;
  int result = -1;
  // Kept outside the loop together with bind_id: the id is only meaningful to the object that sent
  // the bind, and the code after the loop reads the reply from that same object.
  HVWCOMMHLCLOUD* bound_on = nullptr;
  int32_t bind_id = -1;
  const int64_t started = plat::monotonic_ms();
  auto* cloud = static_cast<HVWCOMMHLCLOUD*>(comms_[kCommCloud]);
  if (device == nullptr || device_list_ == nullptr || cloud == nullptr) {
    if (error_code != nullptr) *error_code = 0;
    return -1;
  }
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    error = 0;
    // With 303 cloud devices the bind goes on; with 304 it ends with -7 before a request is sent.
    if (CountCloudDevices(device_list_) >= kCloudListMax) {
      result = -7;
      break;
    }
    char code[IPC_DEVICE_CODE_ID_LEN + 1] = {};
    IPCUtils::ExtractDeviceCode(code, device->GetQRCode());
    const int32_t status_id = cloud->GetDeviceStatus(code, 1, ReplyQueue());
    // An id below 1 means the request was not sent, so there is no reply to wait for.
    if (status_id < 1) {
      result = -1;
      break;
    }
    result =
        IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(status_id), kSyncWaitLooks, nullptr, ReplyQueue());
    if (result != 0) break;
    int32_t online = 0, bind_status = 0, same_region = 0;
    char url[kUrlLen] = {};
    const int read = cloud->OnGetDeviceStatus(status_id, &online, &bind_status, url, sizeof url, &same_region);
    if (read != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: ###### GetDeviceStatusByQRCode error\n");
      result = IPCUtils::MapCommResult(read);
      break;
    }
    str_copy_field(device->GetBaseInfo()->AppServerUrl1, url);
    // Cannot be null here: the default cloud object was checked on entry, and a regional one is
    // chosen only when it exists.
    bound_on = static_cast<HVWCOMMHLCLOUD*>(BindCommForUrl(url));
    const int with_password = device->GetPassword()[0] != '\0' ? 1 : 0;
    bind_id = bound_on->BindDeviceByQRCode(device->GetQRCode(), device->GetUsername(), device->GetPassword(),
                                           with_password, ReplyQueue());
    if (bind_id < 1) {
      result = -1;
      break;
    }
    result = IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(bind_id), kSyncWaitLooks, nullptr, ReplyQueue());
    // Only -10 is retried, and only if the caller asked for it. The last attempt leaves without
    // sleeping, so four attempts sleep three times, 9000 ms in all.
    if (result != -10 || retry == 0 || attempt + 1 >= kBindAttempts) break;
    bind_retry_sleep_(kBindRetryWaitMs);
  }
  // Reported for failed binds too, once a cloud object was chosen. The time covers all attempts
  // and their sleeps, and for -10 the more exact error code is reported in place of the result.
  if (event != 0 && bound_on != nullptr) {
    char peer[64] = {};
    bound_on->GetSuccessMessage(bind_id, nullptr, 0, peer, sizeof peer);
    AddTrackPhase(event, 0, "DeviceBind", plat::monotonic_ms() - started, result == -10 ? error : result, peer);
  }
  if (result == 0 && bound_on != nullptr) {
    char cloud_id[kCloudIdLen] = {};
    const int read = bound_on->OnBindDeviceByQRCode(bind_id, cloud_id, sizeof cloud_id);
    if (read != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: ###### AddDeviceToCloudByQRCode onbind error\n");
      result = IPCUtils::MapCommResult(read);
    } else {
      // Must come before the device is listed and grouped, because the default group's leaves are
      // made from this id.
      device->SetCloudDeviceId(cloud_id);
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ###### AddDeviceToCloudByQRCode device mac = %s\n",
                   device->GetMac());
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ###### AddDeviceToCloudByQRCode device deviceid = %s\n",
                   cloud_id);
      int32_t add_error = 0;
      // The outcome decides only whether the group leaves and the preview refresh follow. The
      // method's result still speaks for the bind, which the cloud has already done, and add_error
      // stays local.
      if (device_list_->AddDevice(&add_error, device, IPCDeviceKey{device->GetDeviceId(), kCloudList, -1}, 1, 0, retry,
                                  event, 0) == 0) {
        AddDeviceToDefaultGroup(device);
        device_list_->RefreshPreviewList();
      }
      FetchBoundServiceInfo(device);
    }
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

// Reads the storage service of a newly bound single camera and puts it into the cloud service
// store. Recorders, multi-channel devices and devices without service version 2 are skipped. It
// returns nothing, so a failure here leaves the bind result as it is.
void IPCAppContext::FetchBoundServiceInfo(IPCDevice* device) {
  if (device->GetType() == DEVICE_TYPE_RECORDER || device->GetChannelCount() > 1 ||
      device->IsCloudServiceVersion2() == 0) {
    return;
  }
  auto* service = static_cast<HvWCommHLCloudService*>(comms_[kCommCloudService]);
  // The shared pointer keeps the store alive while this thread waits for the reply.
  std::shared_ptr<CSClientAA> store = GetCloudServiceContext();
  if (service == nullptr || store == nullptr) return;
  char cloud_id[kCloudIdLen] = {};
  // The request and the later store use this one copy, so the info is filed under the id it was
  // asked for.
  str_copy_field(cloud_id, device->GetCloudDeviceId());
  const int32_t id = service->GetServiceInfo(cloud_id, 0, CS_SERVICE_KIND_STORAGE, ReplyQueue());
  int32_t error = 0;
  int result =
      id < 1 ? -1
             : IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), kSyncWaitLooks, nullptr, ReplyQueue());
  HvWCloudServiceInfo_s info{};
  int64_t remain = 0;
  int64_t service_end = 0;
  // Reading and storing each run only if the step before gave 0. Mind the order: the read fills
  // remain before service_end, while SetServiceInfo takes service_end before remain, and both are
  // int64_t.
  if (result == 0) result = service->OnGetServiceInfo(&info, &remain, &service_end, id, CS_SERVICE_KIND_STORAGE);
  if (result == 0) result = store->SetServiceInfo(cloud_id, 0, &info, service_end, remain, 1, CS_SERVICE_KIND_STORAGE);
  if (result != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: service info of the bound device not stored %d (%d)\n",
                 result, error);
  }
}

int IPCAppContext::AddLocalDeviceToCloud(int32_t* error_code, int64_t* device_id, int32_t* bind_attempted,
                                         const IPCDeviceRef& device, int retry, char* text, int32_t event) {
  int32_t error = 0;
  // Cleared first and set to 1 only after a successful connect, so the caller can tell a failed
  // connect from a failed bind.
  if (bind_attempted != nullptr) *bind_attempted = 0;
  if (!device || device_list_ == nullptr) {
    GetResultMessage(text, -1, 0, kMsgAddDeviceOk, kMsgAddDeviceFailed, kMsgAddDevicePortTimeout, 0);
    if (error_code != nullptr) *error_code = 0;
    return -1;
  }
  // The lock covers only the state change and is released before the connect, which waits for the
  // device.
  device_list_->Lock();
  device->SetListState(kStateMemberOffline, kLocalList);
  device_list_->Unlock();
  int result = ConnectDeviceAndWait(&error, device, kLocalList, text, event, 0);
  // The device leaves the local list for the cloud list in the state the connect left it.
  device_list_->Lock();
  // The local state has to be read before the next line overwrites it. If the connect left it at
  // 1, the cloud state becomes 1 and the local one -1. This also runs after a failed connect, so
  // the device leaves the local list either way.
  device->SetListState(device->GetListState(kLocalList), kCloudList);
  device->SetListState(kNotInList, kLocalList);
  device_list_->Unlock();
  bool bound = false;
  if (result == 0) {
    if (device_id != nullptr) *device_id = device->GetDeviceId();
    if (bind_attempted != nullptr) *bind_attempted = 1;
    bound = true;
    result = BindDeviceByQrCode(&error, device.get(), retry, event);
  }
  GetResultMessage(text, result, error, kMsgAddDeviceOk, kMsgAddDeviceFailed, kMsgAddDevicePortTimeout, 0);
  if (result == -10 && text != nullptr) {
    // The server that refused says why: the cloud after a bind, the device after a connect.
    const IPCErrorTextFn source =
        bound ? IPCErrorTextFromComm([this] { return comms_[kCommCloud]; }) : error_texts_.deviceSchema;
    // Replaces the general message written above with the server's own. The buffer is given as
    // kStashTextMax long, so a caller that passes text must provide that much room.
    if (source) source(error, text, kStashTextMax, nullptr);
  }
  // Only an error from the cloud can speak of the account's token; a -10 from the device's connect
  // is left out.
  if (result == -10 && bound) CheckTokenExpired(error);
  if (error_code != nullptr) *error_code = error;
  return result;
}

// Adds one channel, whereas AddDeviceToDefaultGroup adds all of a device's channels. The whole
// tree is searched first, so a channel that already sits in another group does not get a second
// leaf. The return is 0 even if nothing was added.
int IPCAppContext::AddChannelToDefaultGroup(IPCDevice* device, int32_t channel) {
  if (device == nullptr || device_list_ == nullptr) return 0;
  device_list_->LockGroups();
  IPCGroupTreeNode* tree = device_list_->GetGroupTree(0);
  if (tree != nullptr && !TreeListsChannel(tree, device->GetCloudDeviceId(), channel)) {
    IPCGroupTreeNode* group = IPCGroupTreeNode::FindGroupInTree(tree, kDefaultGroupId);
    IPCGroupTreeNode* leaf = group != nullptr ? group_leaf_make(device->GetCloudDeviceId(), channel) : nullptr;
    // The group owns the leaf only when AddChild returns 0; otherwise it is still ours to delete.
    if (leaf != nullptr && group->AddChild(leaf) != 0) delete leaf;
  }
  device_list_->UnlockGroups();
  return 0;
}

int IPCAppContext::AddDeviceToDefaultGroup(IPCDevice* device) {
  if (device == nullptr || device_list_ == nullptr) return 0;
  device_list_->LockGroups();
  IPCGroupTreeNode* group = IPCGroupTreeNode::FindGroupInTree(device_list_->GetGroupTree(0), kDefaultGroupId);
  // Looks in the default group alone, and one leaf of the device there is enough to skip all its
  // channels.
  if (group != nullptr && !group->HasDeviceLeaf(device->GetCloudDeviceId())) {
    // A channel count of 0 is taken as 1, giving a single leaf for channel 0; a count of 4 gives
    // leaves for channels 0 to 3.
    const int32_t channels = device->GetChannelCount() > 0 ? device->GetChannelCount() : 1;
    for (int32_t c = 0; c < channels; ++c) {
      auto* entry = new (std::nothrow) IPCGroupDeviceEntry();
      // Running out of memory ends the loop, and the leaves already added stay in the group.
      if (entry == nullptr) break;
      entry->Set(device->GetCloudDeviceId(), c);
      auto* leaf = new (std::nothrow) IPCGroupTreeNode(entry);
      if (leaf == nullptr) {
        // No node has taken the entry yet, so it must be freed here.
        delete entry;
        break;
      }
      if (group->AddChild(leaf) != 0) delete leaf;
    }
  }
  device_list_->UnlockGroups();
  return 0;
}

// Unbinds the device at the cloud first and changes the local records only once that is settled.
// The cloud id is copied under the lock so that the request and the wait can run without it.
int IPCAppContext::RemoveCloudDevice(int32_t* error_code, const IPCDeviceKey& key) {
  if (error_code != nullptr) *error_code = 0;
  auto* cloud = static_cast<HVWCOMMHLCLOUD*>(comms_[kCommCloud]);
  if (device_list_ == nullptr) return -6;
  char cloud_id[kCloudIdLen] = {};
  device_list_->Lock();
  IPCDevice* d = device_list_->FindDeviceById(nullptr, key, 1);
  if (d != nullptr) str_copy_field(cloud_id, d->GetCloudDeviceId());
  device_list_->Unlock();
  // After the unlock d is only compared with null, not dereferenced, because the record may change
  // or go once the lock is released.
  if (d == nullptr) return -6;
  const int32_t id = cloud != nullptr ? cloud->UnbindDevice(cloud_id, ReplyQueue()) : -1;
  if (id < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to send remove device request\n");
    return -1;
  }
  int32_t error = 0;
  int result = IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), kSyncWaitLooks, nullptr, ReplyQueue());
  // A device the cloud no longer knows is unbound already.
  if (result == 0 || error == kUnbindGone) {
    // Error -20507 turns a failed result into 0, so the local clean-up runs and the caller sees
    // success, while error_code still receives -20507.
    if (result != 0) result = 0;
    device_list_->RemoveFromGroupTree(cloud_id, 0);
    device_list_->Lock();
    // Looked up again because the lock was free during the wait and the earlier pointer may no
    // longer hold.
    d = device_list_->FindDeviceById(nullptr, key, 1);
    if (d != nullptr) {
      // Only the state for the key's list changes; the record and its states in other lists
      // remain, and SaveDevice stores the change.
      d->SetListState(kNotInList, key.list_kind);
      device_list_->SaveDevice(d);
    }
    device_list_->Unlock();
    // Called after the unlock, as in RemoveLocalDevice.
    device_list_->RefreshPreviewList();
  }
  if (error_code != nullptr) *error_code = error;
  return result;
}

// Needs no cloud request, so the lookup, the state change, the save and the group clean-up happen
// under one hold of the device-list lock. The group lock ranks after it, which allows the tree to
// be changed here.
int IPCAppContext::RemoveLocalDevice(const IPCDeviceKey& key) {
  if (device_list_ == nullptr) return -6;
  char text_id[32] = {};
  device_list_->Lock();
  IPCDevice* d = device_list_->FindDeviceById(nullptr, key, 0);
  if (d == nullptr) {
    device_list_->Unlock();
    return -6;
  }
  d->SetListState(kNotInList, key.list_kind);
  const int saved = device_list_->SaveDevice(d);
  // Local group leaves are looked up by the device id in decimal, so id 42 becomes "42", where the
  // cloud tree uses the cloud id. The 32 bytes are enough for any 64-bit value with its sign.
  str_format_bounded(text_id, sizeof text_id, "%lld", static_cast<long long>(key.device_id));
  device_list_->RemoveFromGroupTree(text_id, 1);
  device_list_->Unlock();
  device_list_->RefreshLocalPreviewList();
  // This is the save's result alone; the device has left the list state and the group tree even
  // when it is not 0.
  return saved;
}
