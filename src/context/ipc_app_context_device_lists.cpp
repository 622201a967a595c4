// The context's device lists after a change of account or mode: the local list
// made the working list (local mode) and the device connect every add waits for.
// Runs on the handler thread; waits happen outside every lock.
// Lock order: the discovered-device lock alone; device-list lock, then
// group-tree lock, then the store's mutex.
#include "context/ipc_app_context.h"

#include <cstring>
#include <vector>

#include "devicemodel/group_tree.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kListTextOk = 138;
constexpr int32_t kListTextFailed = 139;
constexpr int32_t kListTextTimeout = 140;
constexpr int32_t kLocalList = 1;
constexpr int32_t kStateMemberOffline = 0;
constexpr int32_t kStateOnline = 1;
constexpr int kDiscoveredMax = 256;
// A connect's result comes within the task's own 15-s limit; twice that ends the
// wait even when no result ever comes.
constexpr int kConnectWaitLooks = 2 * kSyncWaitLooks;

}  // namespace

int IPCAppContext::ConnectDevice(int32_t* request_id, IPCDevice* device, int32_t list_kind, int32_t, int32_t) {
  if (request_id != nullptr) *request_id = 0;
  if (device == nullptr) return -1;
  const IpcDeviceKey key{device->GetDeviceId(), list_kind, -1};
  return DeviceLogin(request_id, key, device->GetUsername(), device->GetPassword(), 1, 0);
}

int IPCAppContext::ConnectDeviceAndWait(int32_t* error_code, IPCDevice* device, int32_t list_kind, char* text,
                                        int32_t arg1, int32_t arg2) {
  if (error_code != nullptr) *error_code = 0;
  int32_t request = 0;
  int result = ConnectDevice(&request, device, list_kind, arg1, arg2);
  int32_t error = 0;
  if (result != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: Add: failed to conn dev %d\n", result);
  } else if (request == 0) {
    // Nothing was sent, so no result will come: no connect happened.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Add: failed to conn dev %d\n", -1);
    result = -1;
  } else {
    HVMESSAGE reply{};
    const int waited =
        IPCUtils::WaitForResult(static_cast<uint32_t>(request), kConnectWaitLooks, &reply, GetAppOutQueue(1));
    if (waited != 0) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: Add: failed to get conn dev rst%d\n", waited);
      result = waited;
    } else {
      result = reply.code;
      error = static_cast<int32_t>(reply.extra);
    }
  }
  if (text != nullptr) GetResultMessage(text, result, error, 286, 287, 288, 0);
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::ConnectAddedDevice(int32_t* error, IPCDevice* device, int32_t list_kind, char* text,
                                      int32_t connect_arg1, int32_t connect_arg2) {
  return ConnectDeviceAndWait(error, device, list_kind, text, connect_arg1, connect_arg2);
}

int IPCAppContext::ConnectListDevices(int32_t* request_id, int32_t list_kind) {
  if (request_id != nullptr) *request_id = 0;
  // The device-connect task of a whole list joins with the device tasks; until
  // then the connect fails in the open and nobody waits for it.
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device connect for list %d not available\n", list_kind);
  return -1;
}

int IPCAppContext::LoadLocalDeviceList(int32_t error_code, char* text, int32_t list_kind, int force) {
  IPCDeviceListContext* list = device_list_;
  if (list != nullptr && (force != 0 || list_kind == 2 || !list->IsListLoaded(list_kind))) {
    list->SetListLoaded(1, list_kind);
    MarkLocalDevicesForKind(list_kind);
    int32_t request = 0;
    if (ConnectListDevices(&request, list_kind) == 0 && request != 0) {
      IPCUtils::WaitForResult(static_cast<uint32_t>(request), kConnectWaitLooks, nullptr, GetAppOutQueue(1));
    }
  }
  if (list != nullptr) ReloadLocalGroupTree();
  GetResultMessage(text, 0, error_code, kListTextOk, kListTextFailed, kListTextTimeout, 0);
  return 0;
}

// The local list's devices become members of the kind, offline until the
// discovered-device table finds them at their address.
void IPCAppContext::MarkLocalDevicesForKind(int32_t list_kind) {
  IPCDeviceListContext* list = device_list_;
  IPCDEVICELIST local;
  if (list->CopyDevices(&local, kLocalList, 0) <= 0) return;
  // The discovered table as it stands, taken under its own lock.
  std::vector<IPCDeviceBaseInfo> found;
  list->LockDiscovered();
  const IPCDeviceBaseInfo* table = list->GetDiscoveredDevices();
  for (int i = 0; table != nullptr && i < kDiscoveredMax && table[i].DeviceID != -1; ++i) found.push_back(table[i]);
  list->UnlockDiscovered();
  list->Lock();
  for (int32_t i = 0; i < local.count(); ++i) {
    IPCDevice* d = list->FindDeviceById(nullptr, IpcDeviceKey{local.get(i)->GetDeviceId(), kLocalList, -1}, 1);
    if (d == nullptr) continue;
    d->SetListState(kStateMemberOffline, list_kind);
    d->SetLanReachable(0);
  }
  // Devices found on the network are online at the address they answered from
  // (the preview lists are rebuilt afterwards under their own lock).
  for (const IPCDeviceBaseInfo& f : found) {
    IPCDevice* d = list->FindDeviceById(nullptr, IpcDeviceKey{f.DeviceID, list_kind, -1}, 1);
    if (d == nullptr) continue;
    if (std::strcmp(d->GetIP(), f.IP) != 0 || d->GetHttpPort() != f.HttpPort) {
      d->SetIP(f.IP);
      d->SetHttpPort(f.HttpPort);
      d->SetVideoPort(f.VideoPort);
      list->ReconnectDevice(d);
    }
    d->SetListState(kStateOnline, list_kind);
    d->SetLanReachable(1);
  }
  list->Unlock();
  list->RefreshLocalPreviewList();
}

// The local group tree from the store, without leaves whose device or channel is
// gone (written back when any was dropped).
void IPCAppContext::ReloadLocalGroupTree() {
  IPCDeviceListContext* list = device_list_;
  list->Lock();  // the pruning looks the leaves' devices up
  list->LockGroups();
  IPCGroupTreeNode* root = list->GetGroupTree(1);
  if (root != nullptr) {
    root->ClearChildren();
    list->LoadGroupTree(root, 1, 0);
    if (list->PruneGroupTree(root, 1) != 0 && device_db_ != nullptr) device_db_->WriteGroupTree(root, 1, 0);
  }
  list->UnlockGroups();
  list->Unlock();
}
