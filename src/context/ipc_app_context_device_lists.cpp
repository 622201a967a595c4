// The context's device lists after a change of account or mode: the cloud list
// refreshed from the cloud, a VMS project's list completed, the local list made
// the working list (local mode), and the device connect every add waits for.
// Runs on the handler thread; waits happen outside every lock.
// Lock order: the discovered-device lock alone; device-list lock, then
// group-tree lock, then the store's mutex.
#include "context/ipc_app_context.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cloudtasks/share_list_context.h"
#include "devicetasks/device_add_connect_task.h"
#include "devicemodel/group_tree.h"
#include "platform/result.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kCloudList = 0;
constexpr int32_t kLocalList = 1;
constexpr int32_t kStateMemberOffline = 0;
constexpr int32_t kStateOnline = 1;
constexpr int kDiscoveredMax = 256;
// A connect's result comes within the task's own 15-s limit; twice that ends the
// wait even when no result ever comes.
constexpr int kConnectWaitLooks = 2 * kSyncWaitLooks;

}  // namespace

int IPCAppContext::ConnectDevice(int32_t* request_id, const IPCDeviceRef& device, int32_t list_kind, int32_t, int32_t) {
  if (request_id != nullptr) *request_id = 0;
  if (!device || device_list_ == nullptr) return -1;
  auto loan = std::make_shared<IPCDeviceLoan>();
  int32_t id = 0;
  device_list_->Lock();
  // Read under the lock: the record may be a listed one that others change.
  const bool fits = strnlen(device->GetUsername(), kDeviceUserLen) < kDeviceUserLen &&
                    strnlen(device->GetPassword(), kDevicePasswordLen) < kDevicePasswordLen;
  if (fits) loan->device = device;
  auto* task = fits ? new (std::nothrow) IPCAppDeviceAddConnectTask(&id, this, loan, list_kind) : nullptr;
  if (task != nullptr) connect_loans_.emplace_back(id, loan);
  device_list_->Unlock();
  if (task == nullptr) return -1;
  task->SetResultQueue(GetAppOutQueue(1));
  const int r = PostTask(task, 1);
  if (r != 0) {
    EndConnectLoan(id);
    return r;
  }
  if (request_id != nullptr) *request_id = id;
  return 0;
}

void IPCAppContext::EndConnectLoan(int32_t request) {
  if (device_list_ == nullptr) return;
  // The loan's reference goes after the lock is released: should it be the
  // last, the record's request object unregisters outside the lock.
  IPCDeviceRef returned;
  device_list_->Lock();
  for (auto it = connect_loans_.begin(); it != connect_loans_.end(); ++it) {
    if (it->first != request) continue;
    returned = std::move(it->second->device);
    connect_loans_.erase(it);
    break;
  }
  device_list_->Unlock();
}

int IPCAppContext::ConnectDeviceAndWait(int32_t* error_code, const IPCDeviceRef& device, int32_t list_kind, char* text,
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
    EndConnectLoan(request);
    if (waited != 0) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: Add: failed to get conn dev rst%d\n", waited);
      result = waited;
    } else {
      result = reply.code;
      error = static_cast<int32_t>(reply.extra);
    }
  }
  if (text != nullptr)
    GetResultMessage(text, result, error, kMsgReconnectOk, kMsgReconnectFailed, kMsgReconnectTimeout, 0);
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::ConnectAddedDevice(int32_t* error, const IPCDeviceRef& device, int32_t list_kind, char* text,
                                      int32_t connect_arg1, int32_t connect_arg2) {
  return ConnectDeviceAndWait(error, device, list_kind, text, connect_arg1, connect_arg2);
}

int IPCAppContext::ConnectListDevices(int32_t* request_id, int32_t list_kind, int32_t event_id) {
  return ConnectDevice(request_id, list_kind, event_id);
}

int IPCAppContext::ConnectListAndWait(int32_t list_kind, int32_t event_id, std::string* count) {
  if (count != nullptr) *count = "0";
  int32_t request = 0;
  int result = ConnectListDevices(&request, list_kind, event_id);
  if (result == 0 && request == 0) result = -1;  // nothing started, nothing to wait for
  if (result != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device connect for list %d failed %d %s\n", list_kind,
                 result, hv_result_name(HV_FAMILY_RESULT, result));
    return result;
  }
  HVMESSAGE reply{};
  result = IPCUtils::WaitForResult(static_cast<uint32_t>(request), kConnectWaitLooks, &reply, GetAppOutQueue(1));
  if (result != 0) return result;
  if (count != nullptr && reply.length > 0 && static_cast<size_t>(reply.length) < sizeof reply.payload) {
    count->assign(reinterpret_cast<const char*>(reply.payload), static_cast<size_t>(reply.length));
  }
  return reply.code;
}

int IPCAppContext::LoadLocalDeviceList(int32_t error_code, char* text, int32_t list_kind, int force) {
  IPCDeviceListContext* list = device_list_;
  if (list != nullptr && (force != 0 || list_kind == 2 || !list->IsListLoaded(list_kind))) {
    list->SetListLoaded(1, list_kind);
    MarkLocalDevicesForKind(list_kind);
    // A failed connect leaves the devices offline; the list is loaded all the same.
    ConnectListAndWait(list_kind, 0, nullptr);
  }
  if (list != nullptr) ReloadLocalGroupTree();
  GetResultMessage(text, 0, error_code, kMsgLoadDeviceListOk, kMsgLoadDeviceListFailed, kMsgLoadDeviceListTimeout, 0);
  return 0;
}

int IPCAppContext::LoadCloudDeviceList(int32_t* error_code, char* text, int update_groups, const char* group_id) {
  const int32_t event = BeginTrack("Kernel.DeviceList", nullptr);
  // The discovered-device refresh of the device-list context does nothing here:
  // the local search runs as its own task.
  int32_t group_request = 0;
  int group_result = 0;
  if (update_groups != 0) group_result = UpdateDefaultGroup(nullptr, nullptr, event, &group_request, group_id, 0);
  int32_t list_request = 0;
  int list_result = GetDeviceList(&list_request, event);
  int32_t group_error = 0;
  int32_t list_error = 0;
  // Both tasks end within their own time-outs; the waits are bounded anyway.
  if (group_result == 0 && group_request != 0) {
    HVMESSAGE reply{};
    group_result =
        IPCUtils::WaitForResult(static_cast<uint32_t>(group_request), kConnectWaitLooks, &reply, GetAppOutQueue(1));
    if (group_result == 0) {
      group_result = reply.code;
      group_error = static_cast<int32_t>(reply.extra);
    }
  }
  if (list_result == 0) {
    HVMESSAGE reply{};
    list_result =
        IPCUtils::WaitForResult(static_cast<uint32_t>(list_request), kConnectWaitLooks, &reply, GetAppOutQueue(1));
    if (list_result == 0) {
      list_result = reply.code;
      list_error = static_cast<int32_t>(reply.extra);
    }
  }
  std::string connected = "0";
  if (list_result == 0) {
    // Failures of these follow-ups leave the list loaded; each logs its own.
    int32_t region_request = 0;
    if (StartOtherRegionUpdate(&region_request) == 0 && region_request != 0) {
      IPCUtils::WaitForResult(static_cast<uint32_t>(region_request), kConnectWaitLooks, nullptr, GetAppOutQueue(1));
    }
    ConnectListAndWait(kCloudList, event, &connected);
    int32_t authority_request = 0;
    if (GetAuthorityData(&authority_request) == 0) {
      IPCUtils::WaitForResult(static_cast<uint32_t>(authority_request), kSyncWaitLooks, nullptr, GetAppOutQueue(1));
    }
    RebuildSharedDevices();
  }
  int result = 0;
  int32_t error = 0;
  if (group_result != 0) {
    result = group_result;
    error = group_error;
    GetResultMessage(text, result, error, kMsgLoadGroupsOk, kMsgLoadGroupsFailed, kMsgLoadGroupsTimeout, 0);
  } else {
    result = list_result;
    error = list_result != 0 ? list_error : 0;
    GetResultMessage(text, result, error, kMsgLoadDeviceListOk, kMsgLoadDeviceListFailed, kMsgLoadDeviceListTimeout, 0);
  }
  IPCStatisticsParams params{{"bAfterLogin", update_groups != 0 ? "false" : "true"},
                             {"deviceNum", std::to_string(CountCloudListDevices())},
                             {"connectCount", connected}};
  DataStatisticsEndTrack(event, result == -10 ? error : result, &params);
  if (error_code != nullptr) *error_code = error;
  return result;
}

int IPCAppContext::FinishVmsDeviceList(int32_t* error_code, char* text) {
  const int32_t event = BeginTrack("Kernel.DeviceList", nullptr);
  std::string connected = "0";
  if (device_list_ != nullptr) {
    device_list_->RefreshLocalPreviewList();
    ConnectListAndWait(kLocalList, event, &connected);
    device_list_->RebuildDefaultGroup();
  }
  IPCStatisticsParams params{
      {"bAfterLogin", "true"}, {"deviceNum", std::to_string(CountCloudListDevices())}, {"connectCount", connected}};
  DataStatisticsEndTrack(event, 0, &params);
  GetResultMessage(text, 0, 0, kMsgLoadDeviceListOk, kMsgLoadDeviceListFailed, kMsgLoadDeviceListTimeout, 0);
  if (error_code != nullptr) *error_code = 0;
  return 0;
}

int32_t IPCAppContext::CountCloudListDevices() {
  if (device_list_ == nullptr) return 0;
  device_list_->Lock();
  const int32_t n = device_list_->CountDevices(kCloudList);
  device_list_->Unlock();
  return n;
}

int IPCAppContext::StartOtherRegionUpdate(int32_t* request_id) {
  // Runs on the handler thread (the list load's task); the update runs on the
  // executor and reports to internal-appout, where the caller waits for it.
  int32_t id = 0;
  const int rc = UpdateDeviceListForNotSameRegion(&id, kCloudList, 0);
  if (request_id != nullptr) *request_id = rc == 0 ? id : 0;
  if (rc != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: update of devices in other regions not started, %d %s\n", rc,
                 hv_result_name(HV_FAMILY_RESULT, rc));
  return rc;
}

int IPCAppContext::RebuildSharedDevices() {
  IPCShareListContext* shares = GetShareListContext();
  if (shares == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: no memory for the share list, shared devices not rebuilt\n");
    return -1;
  }
  const int rc = shares->RefreshSharedDevices();
  return rc != 0 ? rc : shares->ApplySharePermissions();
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
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{local.get(i)->GetDeviceId(), kLocalList, -1}, 1);
    if (d == nullptr) continue;
    d->SetListState(kStateMemberOffline, list_kind);
    d->SetLanReachable(0);
  }
  // Devices found on the network are online at the address they answered from
  // (the preview lists are rebuilt afterwards under their own lock).
  for (const IPCDeviceBaseInfo& f : found) {
    IPCDevice* d = list->FindDeviceById(nullptr, IPCDeviceKey{f.DeviceID, list_kind, -1}, 1);
    if (d == nullptr) continue;
    // Another device answering with this device's MAC: the listed device's
    // account must not follow it to its address.
    if (device_qr_names_other(d->GetQRCode(), f.QRCode)) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device at %s reports the mac of device %lld, not taken\n",
                   f.IP, static_cast<long long>(f.DeviceID));
      continue;
    }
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
