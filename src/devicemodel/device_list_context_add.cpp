// Adding and reconnecting devices. Lock order as in device_list_context.cpp: the
// device-list lock is released around the cloud connect and before the default
// group or the local preview list is rebuilt (they take it themselves).
#include "devicemodel/device_list_context.h"

#include <cstring>
#include <new>

#include "devicemodel/device_copy.h"
#include "net/comm_executor.h"
#include "net/hvwcommhl.h"
#include "net/tls_context.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr uint32_t kRetryPollMs = 2;
constexpr char kShareComm[] = "passthroughForShare";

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
  if (from->GetShareInfo(kShareComm, share_id, &sub_device) == 0) to->SetShareInfo(kShareComm, share_id, sub_device);
}

// Marks the device's address a device host: its self-signed certificate is
// pinned on first use and a changed one is refused.
void register_device_host(const char* ip) {
  if (ip != nullptr && ip[0] != '\0') SSLCtxManager::Instance().AddDomain(ip, "");
}
}  // namespace

void IPCDeviceListContext::WaitBeforeRetry() {
  // On the monotonic clock so that tests can move time on.
  const int64_t deadline = plat::monotonic_ms() + kDeviceAddRetryWaitMs;
  while (plat::monotonic_ms() < deadline) plat::sleep_ms(kRetryPollMs);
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

int IPCDeviceListContext::AddDevice(int32_t* error, IPCDevice* info, const IpcDeviceKey& key, int allow_update,
                                    int drop_on_failure, int retry, int32_t a, int32_t b) {
  if (info == nullptr) return -1;
  const int32_t kind = key.list_kind;
  int32_t connect_error = 0;
  int rc = 0;

  // 1-2 the device in the target kind
  Lock();
  IPCDevice* found = FindDeviceById(nullptr, key, 0);
  if (found == nullptr && kind == 0) found = FindDeviceByKey(nullptr, 0, 0, info->GetCloudDeviceId());
  // 3
  int32_t found_state = 0;
  if (found != nullptr) {
    if (!allow_update) {
      Unlock();
      if (error != nullptr) *error = 0;
      return kDeviceAddAlreadyListed;
    }
    if (IsPinned(found)) {
      Unlock();
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device busy, connecting deviceid = %s\n",
                   info->GetCloudDeviceId());
      if (error != nullptr) *error = 0;
      return kDeviceAddBusy;
    }
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device found, max = %s, deviceid = %s\n",
                 found->GetMac(), found->GetCloudDeviceId());
    found_state = found->GetState();
    found->SetListState(-1, kind);
  }
  // 4 the device in the whole list
  IPCDevice* stored = FindDeviceById(nullptr, key, 1);
  if (stored == nullptr && kind == 0) {
    stored = FindDeviceByKey(nullptr, kDeviceListKindAny, 0, info->GetCloudDeviceId());
    if (stored == nullptr) stored = FindDeviceByKey(nullptr, kDeviceListKindAny, 2, info->GetQRCode());
  }
  if (stored != nullptr && IsPinned(stored)) {
    // Another AddDevice is connecting this record through its request object,
    // unlocked: merging or rewiring it now would pull the object from under that
    // call. Leave everything as it was.
    if (found != nullptr) found->SetState(found_state);
    Unlock();
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device busy, connecting deviceid = %s\n",
                 info->GetCloudDeviceId());
    if (error != nullptr) *error = 0;
    return kDeviceAddBusy;
  }
  // 5 merge into it, or make a new record (not in the list yet)
  bool is_new = false;
  if (stored != nullptr) {
    hvwlog_print(kLogModule, 4, "IPCDeviceListContext::  #### add device found, update info\n");
    DeviceMergeFound(stored, info, &key);
  } else {
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device not found\n");
    if (CountDevices(kind) >= kDevicesPerKindMax) {
      Unlock();
      if (error != nullptr) *error = 0;
      return kDeviceAddListFull;
    }
    stored = new (std::nothrow) IPCDevice();
    if (stored == nullptr) {
      Unlock();
      return -1;
    }
    DeviceCopyTo(info, stored);
    is_new = true;
    hvwlog_print(kLogModule, 4, "IPCDeviceListContext::  #### add device not exist, new and copy\n");
  }

  // 6 wire the request object the info carries
  HVWCOMMHLIPC* comm = info->GetComm();
  if (services_ != nullptr) {
    stored->SetCloudComm(services_->GetCloudCommByDevice(info));
    stored->SetCommExecutor(services_->GetCommExecutor());
    stored->SetCommSchema(services_->GetDevCommConfig());
  }
  if (comm != nullptr) {
    info->SetComm(nullptr, 0);  // the info no longer owns it
    HVWCOMMHL* cloud = stored->GetCloudComm();
    comm->SetPassthroughComm(cloud != nullptr ? cloud->GetComm() : nullptr);
    comm->SetDeviceID(stored->GetCloudDeviceId());
    HVWCOMMHLIPC* old = stored->GetComm();
    if (info->IsInList(0)) {
      if (comm->GetComm() != nullptr) comm->GetComm()->SetIPDomain(stored->GetIP(), stored->GetHttpPort(), "");
      if (!is_new) copy_token(old, comm);
    } else if (stored->IsSharedDevice(0)) {
      copy_share_info(old, comm);
    }
    stored->SetComm(comm, 1);
  }

  // 7 a cloud device that is neither online nor shared connects first
  bool appended = false;
  IPCDevice* discard = nullptr;
  if (kind == 0 && !stored->IsOnlineInList(0) && !stored->IsSharedDevice(0)) {
    // The record must survive the unlocked connect: an existing one is pinned
    // (ClearDeviceList and PurgeRemovedDevices leave it to this call, and other
    // AddDevice/ReconnectDevice calls refuse to touch it); a new one is not in the
    // list and belongs to this call alone.
    const uint32_t generation = clear_generation_;
    if (!is_new) Pin(stored);
    Unlock();
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device online connect %d\n", is_new ? 1 : 0);
    char text[kConnectTextLen] = {};
    int connect_rc = services_ != nullptr
                         ? services_->ConnectAddedDevice(&connect_error, stored, kind, text, a, b)
                         : -1;
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  Add Device cloud connect iRet = %d, retry = %d \n",
                 connect_rc, retry);
    for (int attempt = 1; connect_rc != 0 && retry && attempt < kDeviceAddConnectAttempts; ++attempt) {
      Lock();
      const int connected = stored->IsOnlineInList(kind);
      Unlock();
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  Add Device cloud connect again enter, connected = %d \n",
                   connected);
      WaitBeforeRetry();
      connect_rc = services_->ConnectAddedDevice(&connect_error, stored, kind, text, a, b);
    }
    Lock();
    if (!is_new) {
      Unpin(stored);
      if (IsOrphan(stored)) {
        // The list was cleared meanwhile (account change). The call that drops the
        // last pin frees the record; until then another call still uses it.
        const bool last = !IsPinned(stored) && TakeOrphan(stored) != 0;
        Unlock();
        if (last) delete stored;
        hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device removed while connecting\n");
        if (error != nullptr) *error = connect_error;
        return kDeviceAddRemoved;
      }
    } else if (generation != clear_generation_) {
      // The list now belongs to another account: do not append into it.
      Unlock();
      delete stored;  // unregisters and frees its request object
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device removed while connecting\n");
      if (error != nullptr) *error = connect_error;
      return kDeviceAddRemoved;
    } else if (IPCDevice* twin = FindDeviceById(nullptr, key, 1)) {
      // Another call added the same device while this one connected: that record
      // stays the only one. This call's new record goes, with its request object.
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device added meanwhile, deviceid = %s\n",
                   twin->GetCloudDeviceId());
      if (connect_rc != 0 || IsPinned(twin)) {
        // A failure leaves the other call's record as that call made it; a record
        // another call is connecting is not touched.
        Unlock();
        delete stored;
        return FinishAdd(kind, error, connect_error, connect_rc != 0 ? connect_rc : kDeviceAddBusy);
      }
      discard = stored;  // freed once the lock is released
      stored = twin;
      is_new = false;
      DeviceMergeFound(stored, info, &key);
    }
    if (connect_rc == 0) {
      if (is_new) appended = AppendNewRecord(stored, kind) != 0;
    } else if (is_new && !drop_on_failure) {
      appended = AppendNewRecord(stored, kind) != 0;
    } else if (!is_new) {
      stored->SetListState(drop_on_failure ? -1 : 0, kind);
    }
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device online connect iRet = %d\n", connect_rc);
    if (connect_rc != 0) {
      // The call ends here with the connect's result, but the default group still
      // follows what this call did to the list (step 10).
      Unlock();
      if (is_new && !appended) delete stored;  // not in the list: free it and its engine slot
      return FinishAdd(kind, error, connect_error, connect_rc);
    }
  } else {
    // 8
    if (is_new && (kind != 4 || stored->IsSharedDevice(kind))) {
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device type = %d %d\n", kind, 1);
      appended = devices_.add(stored) == 0;
    }
  }
  if (is_new && !appended) {
    // Kind 4 and not shared, a kind filled meanwhile, or the append failed:
    // nothing keeps the record.
    const bool full = kind != 4 && CountDevices(kind) >= kDevicesPerKindMax;
    Unlock();
    delete stored;
    if (error != nullptr) *error = connect_error;
    return full ? kDeviceAddListFull : 0;
  }

  // 9
  stored->SetListState(1, kind);
  DeviceCopyTo(stored, info);
  hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device end deviceid = %s\n",
               stored->GetCloudDeviceId());
  if (!stored->GetCapabilityFromStore()) {
    rc = WriteListToStore(&devices_, 1);
    if (rc != 0) {
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device write list to db error iRet = %d\n",
                   rc);
    }
  }
  // 10
  Unlock();
  delete discard;
  return FinishAdd(kind, error, connect_error, rc);
}

int IPCDeviceListContext::PrepareNewDevice(IPCDevice* device, const IPCFoundDevice* found, const IpcDeviceKey& key) {
  if (device == nullptr || found == nullptr) return -1;
  if (services_ != nullptr) {
    device->SetCloudComm(key.list_kind == 0 ? services_->GetCloudCommByDevice(device) : nullptr);
    device->SetCommSchema(services_->GetDevCommConfig());
    device->SetCommExecutor(services_->GetCommExecutor());
  }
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
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  reconnect refused, device %s is connecting\n",
                 device->GetCloudDeviceId());
    return kDeviceAddBusy;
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
  if (shared && old != nullptr) old->GetShareInfo(kShareComm, share_id, &sub_device);
  device->DestroyComm();
  if (services_ != nullptr) {
    device->SetCloudComm(services_->GetCloudCommByDevice(device));
    device->SetCommExecutor(services_->GetCommExecutor());
    device->SetCommSchema(services_->GetDevCommConfig());
  }
  register_device_host(device->GetIP());
  device->CreateComm(shared ? share_id : nullptr, sub_device);
  if (keep_token && device->GetComm() != nullptr && device->GetComm()->GetComm() != nullptr) {
    device->GetComm()->GetComm()->SetToken(token);
  }
  return 0;
}
