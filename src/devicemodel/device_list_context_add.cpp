// Adding and reconnecting devices. Lock order as in device_list_context.cpp: the
// device-list lock is released around the cloud connect and before the default
// group or the local preview list is rebuilt (they take it themselves).
#include "devicemodel/device_list_context.h"

#include <cstring>
#include <new>

#include "devicemodel/device_copy.h"
#include "comm/comm_executor.h"
#include "comm/hvwcommhl.h"
#include "net/tls_context.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Carries the session token of an old request object over to a new one.
void copy_token(HVWCOMMHLIPC* from, HVWCOMMHLIPC* to) {
  if (from == nullptr || to == nullptr || from->GetComm() == nullptr || to->GetComm() == nullptr) return;
  char token[512];
  if (from->GetComm()->GetToken(token, sizeof(token)) >= 0) to->GetComm()->SetToken(token);
}

void copy_share_info(HVWCOMMHLIPC* from, HVWCOMMHLIPC* to) {
  if (from == nullptr || to == nullptr) return;
  char share_id[kIpcShareIdLen] = {};
  int32_t sub_device = 0;
  if (from->GetShareInfo(share_id, sizeof share_id, &sub_device) == 0) to->SetShareInfo(share_id, sub_device);
}

// Marks the device's address a device host: its self-signed certificate is
// pinned on first use and a changed one is refused.
void register_device_host(const char* ip) {
  if (ip != nullptr && ip[0] != '\0') SSLCtxManager::Instance().AddDomain(ip, "");
}
}  // namespace

void IPCDeviceListContext::WaitBeforeRetry() {
  // On the monotonic clock so that tests can move time on.
  plat::sleep_until_ms(plat::monotonic_ms() + kDeviceAddRetryWaitMs);
}

int IPCDeviceListContext::AppendNewRecord(IPCDevice* device, int32_t kind) {
  // Other calls may have appended while the lock was released: the limit holds
  // at the moment of the append, not only at the first look.
  if (CountDevices(kind) >= kDevicesPerKindMax) return 0;
  return devices_.add(device) == 0 ? 1 : 0;
}

int IPCDeviceListContext::FinishAdd(int32_t kind, int32_t* error, int32_t connect_error, int result) {
  if (kind == 0) RebuildDefaultGroup();
  if (kind == 1) RefreshLocalPreviewList();
  if (error != nullptr) *error = connect_error;
  return result;
}

// What one AddDevice call carries from one locked stretch to the next.
struct IPCDeviceListContext::AddCall {
  // How the call ends once the lock is released.
  enum class Exit {
    kLeaveError,    // the error out-parameter is left alone
    kReportError,   // the connect error is reported, the lists are left alone
    kRefreshLists,  // the default group or the local preview list follows the list
  };

  AddCall(IPCDevice* incoming, const IPCDeviceKey& device_key)
      : info(incoming), key(device_key), kind(device_key.list_kind) {}

  // Ends the call with this result; false, so that a step can `return End(...)`.
  bool End(int code, Exit how) {
    result = code;
    exit = how;
    return false;
  }

  IPCDevice* const info;
  const IPCDeviceKey& key;
  const int32_t kind;
  IPCDevice* stored = nullptr;  // the record the list keeps
  IPCDeviceRef connecting;      // the call's own reference to stored while it connects
  bool is_new = false;          // stored was made by this call and is not in the list yet
  bool appended = false;
  uint32_t generation = 0;  // clear_generation_ when the lock was released for the connect
  int32_t connect_error = 0;
  int connect_rc = 0;
  IPCDevice* to_free = nullptr;  // released once the lock is released
  int result = 0;
  Exit exit = Exit::kRefreshLists;
};

int IPCDeviceListContext::AddDevice(int32_t* error, IPCDevice* info, const IPCDeviceKey& key, int allow_update,
                                    int drop_on_failure, int retry, int32_t connect_arg1, int32_t connect_arg2) {
  if (info == nullptr) return -1;
  AddCall call(info, key);
  bool connect_first = false;
  {
    SemGuard guard(&list_lock_);
    if (ClaimRecord(&call, allow_update)) {
      WireRequestObject(&call);
      connect_first = MustConnectFirst(call);
      if (connect_first) {
        HoldForConnect(&call);
      } else {
        AppendUnconnected(&call);
        KeepAddedRecord(&call);
      }
    }
  }
  if (connect_first) {
    ConnectUnlocked(&call, retry, connect_arg1, connect_arg2);
    SemGuard guard(&list_lock_);
    if (SettleAfterConnect(&call, drop_on_failure)) KeepAddedRecord(&call);
  }
  return EndAdd(&call, error);
}

bool IPCDeviceListContext::ClaimRecord(AddCall* call, int allow_update) {
  // A second device with the MAC of a listed one would take over that record
  // (its address, account and serial): the listed device stays as it is.
  if (RefuseOtherDevice(call)) return false;
  // The device as listed in the target kind: refused, or taken out of that kind
  // until the add settles.
  IPCDevice* listed = FindDeviceById(nullptr, call->key, 0);
  if (listed == nullptr && call->kind == 0) listed = FindDeviceByKey(nullptr, 0, 0, call->info->GetCloudDeviceId());
  int32_t listed_state = 0;
  if (listed != nullptr) {
    if (!allow_update) return call->End(HV_RESULT_ALREADY_LISTED, AddCall::Exit::kReportError);
    if (IsPinned(listed)) return RefuseBusy(call);
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device found, max = %s, deviceid = %s\n",
                 listed->GetMac(), listed->GetCloudDeviceId());
    listed_state = listed->GetState();
    listed->SetListState(-1, call->kind);
  }
  IPCDevice* stored = FindStoredRecord(*call);
  if (stored != nullptr && IsPinned(stored)) {
    // Another AddDevice is connecting this record through its request object,
    // unlocked: merging or rewiring it now would pull the object from under that
    // call. Leave everything as it was.
    if (listed != nullptr) listed->SetState(listed_state);
    return RefuseBusy(call);
  }
  if (stored != nullptr) {
    hvwlog_print(kLogModule, HVLOG_DETAIL, "IPCDeviceListContext::  #### add device found, update info\n");
    stored->MergeFound(call->info, &call->key);
    call->stored = stored;
    return true;
  }
  // Not in the list at all: a new record, appended later.
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device not found\n");
  if (CountDevices(call->kind) >= kDevicesPerKindMax) {
    return call->End(HV_RESULT_LIST_FULL, AddCall::Exit::kReportError);
  }
  stored = new (std::nothrow) IPCDevice();
  if (stored == nullptr) return call->End(-1, AddCall::Exit::kLeaveError);
  DeviceCopyTo(call->info, stored);
  call->stored = stored;
  call->is_new = true;
  hvwlog_print(kLogModule, HVLOG_DETAIL, "IPCDeviceListContext::  #### add device not exist, new and copy\n");
  return true;
}

IPCDevice* IPCDeviceListContext::FindStoredRecord(const AddCall& call) {
  IPCDevice* stored = FindDeviceById(nullptr, call.key, 1);
  if (stored == nullptr && call.kind == 0) {
    stored = FindDeviceByKey(nullptr, kDeviceListKindAny, 0, call.info->GetCloudDeviceId());
    if (stored == nullptr) stored = FindDeviceByKey(nullptr, kDeviceListKindAny, 2, call.info->GetQRCode());
  }
  return stored;
}

bool IPCDeviceListContext::RefuseOtherDevice(AddCall* call) {
  const IPCDevice* same_id = FindDeviceById(nullptr, call->key, 1);
  if (same_id == nullptr || !device_qr_names_other(same_id->GetQRCode(), call->info->GetQRCode())) return false;
  hvwlog_print(kLogModule, HVLOG_ERROR,
               "IPCDeviceListContext::  #### add refused, id %lld (mac %s) is listed for another device\n",
               static_cast<long long>(call->key.device_id), same_id->GetMac());
  call->End(HV_RESULT_ALREADY_LISTED, AddCall::Exit::kReportError);
  return true;
}

bool IPCDeviceListContext::RefuseBusy(AddCall* call) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device busy, connecting deviceid = %s\n",
               call->info->GetCloudDeviceId());
  return call->End(HV_RESULT_BUSY, AddCall::Exit::kReportError);
}

void IPCDeviceListContext::WireRequestObject(AddCall* call) {
  IPCDevice* stored = call->stored;
  IPCDevice* info = call->info;
  HVWCOMMHLIPC* comm = info->GetComm();
  LinkRecord(stored, info, 1);
  if (comm == nullptr) return;
  info->SetComm(nullptr, 0);  // the info no longer owns it
  HVWCOMMHL* cloud = stored->GetCloudComm();
  comm->SetPassthroughComm(cloud != nullptr ? cloud->GetComm() : nullptr);
  comm->SetDeviceID(stored->GetCloudDeviceId());
  HVWCOMMHLIPC* old = stored->GetComm();
  if (info->IsInList(0)) {
    if (comm->GetComm() != nullptr) comm->GetComm()->SetIPDomain(stored->GetIP(), stored->GetHttpPort(), "");
    if (!call->is_new) copy_token(old, comm);
  } else if (stored->IsSharedDevice(0)) {
    copy_share_info(old, comm);
  }
  stored->SetComm(comm, 1);
}

bool IPCDeviceListContext::MustConnectFirst(const AddCall& call) const {
  // A cloud device that is neither online nor shared connects before it is listed.
  return call.kind == 0 && !call.stored->IsOnlineInList(0) && !call.stored->IsSharedDevice(0);
}

void IPCDeviceListContext::HoldForConnect(AddCall* call) {
  // The record must survive the unlocked connect: an existing one is pinned
  // (ClearDeviceList and PurgeRemovedDevices leave it to this call, and other
  // AddDevice/ReconnectDevice calls refuse to touch it); a new one is not in the
  // list and belongs to this call alone.
  call->generation = clear_generation_;
  if (!call->is_new) Pin(call->stored);
  call->connecting = IPCDeviceRef::Share(call->stored);
}

int IPCDeviceListContext::ConnectOnce(AddCall* call, char* text, int32_t connect_arg1, int32_t connect_arg2) {
  if (!links_.connect_added) return -1;
  return links_.connect_added(&call->connect_error, call->connecting, call->kind, text, connect_arg1, connect_arg2);
}

void IPCDeviceListContext::ConnectUnlocked(AddCall* call, int retry, int32_t connect_arg1, int32_t connect_arg2) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device online connect %d\n",
               call->is_new ? 1 : 0);
  char text[kConnectTextLen] = {};
  call->connect_rc = ConnectOnce(call, text, connect_arg1, connect_arg2);
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  Add Device cloud connect iRet = %d, retry = %d \n",
               call->connect_rc, retry);
  for (int attempt = 1; call->connect_rc != 0 && retry && attempt < kDeviceAddConnectAttempts; ++attempt) {
    int connected = 0;
    {
      SemGuard guard(&list_lock_);
      connected = call->stored->IsOnlineInList(call->kind);
    }
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCDeviceListContext::  Add Device cloud connect again enter, connected = %d \n", connected);
    WaitBeforeRetry();
    call->connect_rc = ConnectOnce(call, text, connect_arg1, connect_arg2);
  }
}

bool IPCDeviceListContext::SettleAfterConnect(AddCall* call, int drop_on_failure) {
  if (!call->is_new) {
    Unpin(call->stored);
    if (IsOrphan(call->stored)) {
      // The list was cleared meanwhile (account change). The call that drops the
      // last pin frees the record; until then another call still uses it.
      if (!IsPinned(call->stored) && TakeOrphan(call->stored) != 0) call->to_free = call->stored;
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device removed while connecting\n");
      return call->End(HV_RESULT_FAILED, AddCall::Exit::kReportError);
    }
  } else if (call->generation != clear_generation_) {
    // The list now belongs to another account: do not append into it.
    call->to_free = call->stored;  // unregisters and frees its request object
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device removed while connecting\n");
    return call->End(HV_RESULT_FAILED, AddCall::Exit::kReportError);
  } else if (IPCDevice* twin = FindDeviceById(nullptr, call->key, 1)) {
    // Another call added the same device while this one connected: that record
    // stays the only one. This call's new record goes, with its request object.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device added meanwhile, deviceid = %s\n",
                 twin->GetCloudDeviceId());
    call->to_free = call->stored;
    if (call->connect_rc != 0 || IsPinned(twin)) {
      // A failure leaves the other call's record as that call made it; a record
      // another call is connecting is not touched.
      return call->End(call->connect_rc != 0 ? call->connect_rc : HV_RESULT_BUSY, AddCall::Exit::kRefreshLists);
    }
    call->stored = twin;
    call->is_new = false;
    twin->MergeFound(call->info, &call->key);
  }
  if (call->connect_rc == 0) {
    if (call->is_new) call->appended = AppendNewRecord(call->stored, call->kind) != 0;
  } else if (call->is_new && !drop_on_failure) {
    call->appended = AppendNewRecord(call->stored, call->kind) != 0;
  } else if (!call->is_new) {
    call->stored->SetListState(drop_on_failure ? -1 : 0, call->kind);
  }
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device online connect iRet = %d\n",
               call->connect_rc);
  if (call->connect_rc != 0) {
    // The call ends here with the connect's result, but the default group still
    // follows what this call did to the list.
    if (call->is_new && !call->appended) call->to_free = call->stored;  // not in the list: free it and its engine slot
    return call->End(call->connect_rc, AddCall::Exit::kRefreshLists);
  }
  return true;
}

void IPCDeviceListContext::AppendUnconnected(AddCall* call) {
  // Kind 4 keeps only shared devices.
  if (call->is_new && (call->kind != 4 || call->stored->IsSharedDevice(call->kind))) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device type = %d %d\n", call->kind, 1);
    call->appended = devices_.add(call->stored) == 0;
  }
}

void IPCDeviceListContext::KeepAddedRecord(AddCall* call) {
  IPCDevice* stored = call->stored;
  if (call->is_new && !call->appended) {
    // Kind 4 and not shared, a kind filled meanwhile, or the append failed:
    // nothing keeps the record.
    const bool full = call->kind != 4 && CountDevices(call->kind) >= kDevicesPerKindMax;
    call->to_free = stored;
    call->End(full ? HV_RESULT_LIST_FULL : 0, AddCall::Exit::kReportError);
    return;
  }
  // Listed in the kind; the caller's info gets the merged record back.
  stored->SetListState(1, call->kind);
  DeviceCopyTo(stored, call->info);
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  #### add device end deviceid = %s\n",
               stored->GetCloudDeviceId());
  int rc = 0;
  if (!stored->GetCapabilityFromStore()) {
    rc = WriteListToStore(&devices_, 1);
    if (rc != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "IPCDeviceListContext::  #### add device write list to db error iRet = %d\n", rc);
    }
  }
  call->End(rc, AddCall::Exit::kRefreshLists);
}

int IPCDeviceListContext::EndAdd(AddCall* call, int32_t* error) {
  // The default group and the preview list take the device-list lock themselves,
  // and a freed record unregisters its request object: both after the lock is released.
  call->connecting.reset();
  if (call->to_free != nullptr) call->to_free->Release();
  switch (call->exit) {
    case AddCall::Exit::kLeaveError:
      return call->result;
    case AddCall::Exit::kReportError:
      if (error != nullptr) *error = call->connect_error;
      return call->result;
    case AddCall::Exit::kRefreshLists:
      break;
  }
  return FinishAdd(call->kind, error, call->connect_error, call->result);
}

int IPCDeviceListContext::PrepareNewDevice(IPCDevice* device, const IPCFoundDevice* found, const IPCDeviceKey& key) {
  if (device == nullptr || found == nullptr) return -1;
  LinkRecord(device, device, key.list_kind == 0);
  device->SetHttpPort(found->http_port);
  device->SetHttpsSupport(found->https_support);
  device->SetDeviceId(key.device_id);
  int32_t type = -1;
  int32_t subtype = -1;
  device_split_type(found->type_code, &type, &subtype);
  device->SetType(type);
  device->SetSubType(subtype);
  device->SetQRCode(found->qr_code);
  device->SetIP(found->ip);
  device->SetUsername(found->username);
  device->SetPassword(found->password);
  device->SetMacFromInt64(key.device_id);
  device->SetListState(0, key.list_kind);
  if (device->GetHttpsSupport() != 0 && device->GetHttpPort() == 0) device->SetHttpPort(443);
  register_device_host(device->GetIP());
  device->CreateComm(nullptr, 0);
  return 0;
}

int IPCDeviceListContext::ReconnectDevice(IPCDevice* device) {
  if (device == nullptr) return -1;
  if (IsPinned(device)) {
    // AddDevice is connecting through the current request object, unlocked.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCDeviceListContext::  reconnect refused, device %s is connecting\n",
                 device->GetCloudDeviceId());
    return HV_RESULT_BUSY;
  }
  char token[512] = {};
  bool keep_token = false;
  HVWCOMMHLIPC* old = device->GetComm();
  if (old != nullptr && old->GetComm() != nullptr && (device->IsInList(1) || device->IsInList(2))) {
    keep_token = old->GetComm()->GetToken(token, sizeof(token)) >= 0;
  }
  char share_id[kIpcShareIdLen] = {};
  int32_t sub_device = 0;
  const bool shared = device->IsSharedDevice(0) != 0;
  if (shared && old != nullptr) old->GetShareInfo(share_id, sizeof share_id, &sub_device);
  device->DestroyComm();
  LinkRecord(device, device, 1);
  register_device_host(device->GetIP());
  device->CreateComm(shared ? share_id : nullptr, sub_device);
  if (keep_token && device->GetComm() != nullptr && device->GetComm()->GetComm() != nullptr) {
    device->GetComm()->GetComm()->SetToken(token);
  }
  return 0;
}
