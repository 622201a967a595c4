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
constexpr int kLogModule = 6;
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
  if (found != nullptr) {
    if (!allow_update) {
      Unlock();
      if (error != nullptr) *error = 0;
      return kDeviceAddAlreadyListed;
    }
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device found, max = %s, deviceid = %s\n",
                 found->GetMac(), found->GetCloudDeviceId());
    found->SetListState(-1, kind);
  }
  // 4 the device in the whole list
  IPCDevice* stored = FindDeviceById(nullptr, key, 1);
  if (stored == nullptr && kind == 0) {
    stored = FindDeviceByKey(nullptr, kDeviceListKindAny, 0, info->GetCloudDeviceId());
    if (stored == nullptr) stored = FindDeviceByKey(nullptr, kDeviceListKindAny, 2, info->GetQRCode());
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
  if (kind == 0 && !stored->IsOnlineInList(0) && !stored->IsSharedDevice(0)) {
    // The record must survive the unlocked connect: an existing one is pinned
    // (ClearDeviceList and PurgeRemovedDevices leave it to this call); a new one
    // is not in the list and belongs to this call alone.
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
      if (TakeOrphan(stored)) {
        // The list was cleared meanwhile (account change): the record is ours to free.
        Unlock();
        delete stored;
        hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device removed while connecting\n");
        if (error != nullptr) *error = connect_error;
        return -1;
      }
    } else if (generation != clear_generation_) {
      // The list now belongs to another account: do not append into it.
      Unlock();
      delete stored;  // unregisters and frees its request object
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device removed while connecting\n");
      if (error != nullptr) *error = connect_error;
      return -1;
    }
    if (connect_rc == 0) {
      if (is_new) appended = devices_.add(stored) == 0;
    } else if (is_new && !drop_on_failure) {
      appended = devices_.add(stored) == 0;
    } else {
      stored->SetListState(drop_on_failure ? -1 : 0, kind);
    }
    hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device online connect iRet = %d\n", connect_rc);
    if (connect_rc != 0) {
      Unlock();
      if (is_new && !appended) delete stored;  // not in the list: free it and its engine slot
      if (error != nullptr) *error = connect_error;
      return connect_rc;
    }
  } else {
    // 8
    if (is_new && (kind != 4 || stored->IsSharedDevice(kind))) {
      hvwlog_print(kLogModule, 2, "IPCDeviceListContext::  #### add device type = %d %d\n", kind, 1);
      appended = devices_.add(stored) == 0;
    }
  }
  if (is_new && !appended) {
    // Kind 4 and not shared, or the append failed: nothing keeps the record.
    Unlock();
    delete stored;
    if (error != nullptr) *error = connect_error;
    return 0;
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
  if (kind == 0) RebuildDefaultGroup();
  if (kind == 1) RefreshLocalPreviewList();
  if (error != nullptr) *error = connect_error;
  return rc;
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
