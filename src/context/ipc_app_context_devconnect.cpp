// The request methods of the device-connection road: device login, the list
// reconnection, password status, activation, the clock check, the root
// password, the video port and the keep-alive pass, the software version and
// the video streams; and the device schema's value check. Each looks the device up
// under the device-list lock, creates its task there (the task keeps the id
// only), releases the lock and posts to the task executor.
// Lock order: the device-list lock alone, never held while posting.
#include "context/ipc_app_context.h"

#include <cstring>
#include <memory>
#include <new>

#include "devicemodel/device_access.h"
#include "devicetasks/device_capability_tasks.h"
#include "devicetasks/device_connection_tasks.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToExecutor = 1;

// A caller's text fits a 65-character field (null counts as empty).
bool FitsField(const char* text) { return text == nullptr || strnlen(text, kDeviceUserLen) < kDeviceUserLen; }

// Finds the key's device (members of the key's list kind) under the lock and
// creates the task with make(device) there. Null with *result -6 when the
// device is unknown.
template <class Make>
auto CreateForKey(IPCDeviceListContext* list, const IPCDeviceKey* key, int* result, Make make)
    -> decltype(make(static_cast<IPCDevice*>(nullptr))) {
  *result = HV_RESULT_NO_DEVICE;
  if (list == nullptr || key == nullptr) return nullptr;
  const IPCDeviceAccess access = IPCDeviceAccess::ByKey(list, *key);
  auto* task = access.device() != nullptr ? make(access.device()) : nullptr;
  if (access.device() != nullptr) *result = task != nullptr ? 0 : HV_RESULT_FAILED;
  return task;
}

// The same for a record the caller holds: the task is made while the record
// is still listed (the handle keeps it from being freed, so comparing its
// address is sound); -6 once a removal took it out, or for an empty handle.
template <class Make>
auto CreateForHeld(IPCDeviceListContext* list, const IPCDeviceRef& device, int* result, Make make)
    -> decltype(make(static_cast<IPCDevice*>(nullptr))) {
  *result = HV_RESULT_NO_DEVICE;
  if (list == nullptr || !device) return nullptr;
  const IPCDeviceAccess access = IPCDeviceAccess::Held(list, device);
  auto* task = access.device() != nullptr ? make(access.device()) : nullptr;
  if (access.device() != nullptr) *result = task != nullptr ? 0 : HV_RESULT_FAILED;
  return task;
}

}  // namespace

int IPCAppContext::DeviceLogin(int32_t* id_out, const IPCDeviceRef& device, int32_t list_kind, const char* user,
                               const char* password, int to_internal, int session_reset, int password_ready) {
  if (!FitsField(user) || !FitsField(password)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device login refused: user name or password too long\n");
    return HV_RESULT_FAILED;
  }
  int r = 0;
  IPCAPPDEVICELOGINTASK* task = CreateForHeld(device_list_, device, &r, [&](IPCDevice* d) {
    return new (std::nothrow) IPCAPPDEVICELOGINTASK(id_out, this, d, list_kind);
  });
  if (task == nullptr) return r;
  task->SetCredentials(user, password, password_ready);
  if (!session_reset) task->DisableSessionReset();
  task->SetResultQueue(GetAppOutQueue(to_internal ? 1 : 0));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::DeviceLoginByKey(int32_t* id_out, const IPCDeviceKey* key, const char* user, const char* password,
                                    int to_internal, int session_reset) {
  if (!FitsField(user) || !FitsField(password)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: device login refused: user name or password too long\n");
    return HV_RESULT_FAILED;
  }
  int r = 0;
  IPCAPPDEVICELOGINTASK* task = CreateForKey(device_list_, key, &r, [&](IPCDevice* device) {
    return new (std::nothrow) IPCAPPDEVICELOGINTASK(id_out, this, device, key->list_kind);
  });
  if (task == nullptr) return r;
  task->SetCredentials(user, password, 0);
  if (!session_reset) task->DisableSessionReset();
  task->SetResultQueue(GetAppOutQueue(to_internal ? 1 : 0));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::ReturnZeroHook(int32_t* request_slot, const IPCDeviceKey& key) {
  int r = 0;
  // The account is read and handed to the task under the lock: the caller
  // never holds the password.
  IPCAPPDEVICELOGINTASK* task = CreateForKey(device_list_, &key, &r, [&](IPCDevice* device) {
    IPCAPPDEVICELOGINTASK* login = new (std::nothrow) IPCAPPDEVICELOGINTASK(request_slot, this, device, key.list_kind);
    if (login != nullptr) login->SetCredentials(device->GetUsername(), device->GetPassword(), 0);
    return login;
  });
  if (task == nullptr) return r;
  task->SetResultQueue(GetAppOutQueue(1));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::DeviceLogin(int32_t* id_out, const IPCDeviceKey& key, const char* user, const char* password,
                               int to_internal, int keep_session_reset) {
  return DeviceLoginByKey(id_out, &key, user, password, to_internal, keep_session_reset);
}

int IPCAppContext::ConnectDevice(int32_t* id_out, int32_t list_kind, int32_t event_id) {
  auto* task = new (std::nothrow) IPCAPPUPDATEDEVICELISTTASK(id_out, this, list_kind);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(GetAppOutQueue(1));
  if (event_id != 0) task->SetStatisticsEvent(event_id, 0, "ConnectDevice", 0);
  return PostTask(task, kToExecutor);
}

int IPCAppContext::UpdateTimeForDevice(int32_t* id_out, const IPCDeviceRef& device, int32_t list_kind) {
  int r = 0;
  IPCAppDeviceUpdateTimeTask* task = CreateForHeld(device_list_, device, &r, [&](IPCDevice* d) {
    return new (std::nothrow) IPCAppDeviceUpdateTimeTask(id_out, this, d, list_kind);
  });
  if (task == nullptr) return r;
  task->SetResultQueue(GetAppOutQueue(1));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::UpdateTime(int32_t* id_out, const IPCDeviceKey* key) {
  int r = 0;
  IPCAppDeviceUpdateTimeTask* task = CreateForKey(device_list_, key, &r, [&](IPCDevice* device) {
    return new (std::nothrow) IPCAppDeviceUpdateTimeTask(id_out, this, device, key->list_kind);
  });
  if (task == nullptr) return r;
  task->SetResultQueue(GetAppOutQueue(1));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::DeviceGetPwdStatus(int32_t* id_out, const IPCDeviceKey* keys, int32_t count) {
  int r = 0;
  for (int32_t i = 0; keys != nullptr && i < count; ++i) {
    IPCAPPDEVICEGETPWDSTATUSTASK* task = CreateForKey(device_list_, &keys[i], &r, [&](IPCDevice* device) {
      return new (std::nothrow) IPCAPPDEVICEGETPWDSTATUSTASK(id_out, this, device, keys[i].list_kind);
    });
    if (task == nullptr) return r;
    r = PostTask(task, kToExecutor);
  }
  return r;
}

int IPCAppContext::DeviceActivate(int32_t* id_out, const IPCDeviceKey* keys, int32_t count, const char* user,
                                  const char* password, const char* reset_email) {
  if (!FitsField(user) || !FitsField(password) || !FitsField(reset_email)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: activation refused: a text is too long\n");
    return HV_RESULT_FAILED;
  }
  int r = 0;
  for (int32_t i = 0; keys != nullptr && i < count; ++i) {
    IPCAPPDEVICEACTIVATETASK* task = CreateForKey(device_list_, &keys[i], &r, [&](IPCDevice* device) {
      return new (std::nothrow) IPCAPPDEVICEACTIVATETASK(id_out, this, device, keys[i].list_kind);
    });
    if (task == nullptr) return r;
    task->SetAccount(user, password, reset_email);
    r = PostTask(task, kToExecutor);
  }
  return r;
}

int IPCAppContext::DeviceGetUserManagementRoot(int32_t* id_out, const IPCDeviceKey* key, char* out, size_t out_size) {
  if (out == nullptr || out_size == 0) return HV_RESULT_FAILED;
  int r = 0;
  IPCAppDeviceGetUserManagementRootTask* task = CreateForKey(device_list_, key, &r, [&](IPCDevice* device) {
    return new (std::nothrow)
        IPCAppDeviceGetUserManagementRootTask(id_out, this, device, key->list_kind, out, out_size);
  });
  if (task == nullptr) return r;
  return PostTask(task, kToExecutor);
}

int IPCAppContext::DeviceGetVideoPort(int32_t* id_out, const IPCDeviceKey* key, const IpcShareRecord* shares,
                                      int32_t count) {
  int r = 0;
  IPCAPPDEVICEGETVIDEOPORTTASK* task = CreateForKey(device_list_, key, &r, [&](IPCDevice* device) {
    return new (std::nothrow) IPCAPPDEVICEGETVIDEOPORTTASK(id_out, this, device, key->list_kind);
  });
  if (task == nullptr) return r;
  task->SetShareRecords(shares, count);
  return PostTask(task, kToExecutor);
}

int IPCAppContext::GetDeviceVideoPort(int32_t* id_out, const IPCDeviceKey& key, const void* extra, int32_t count) {
  return DeviceGetVideoPort(id_out, &key, static_cast<const IpcShareRecord*>(extra), count);
}

int IPCAppContext::SetupKeepDevAliveTask() {
  if (keep_alive_id_.load() != 0) return 0;
  auto* task = new (std::nothrow) KeepDeviceAliveTask();
  if (task == nullptr) return HV_RESULT_FAILED;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupKeepDevAliveTask ********\n");
  task->SetContext(this);
  const int32_t id = task->GetTaskId();
  // Owned by the executor, which deletes it when it is cancelled or stops.
  const int r = PostTask(task, kToExecutor);
  if (r == 0) keep_alive_id_.store(id);
  return r;
}

void IPCAppContext::CleanupKeepDevAliveTask() {
  const int32_t id = keep_alive_id_.exchange(0);
  if (id == 0) return;
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupKeepDevAliveTask ########\n");
  executor_.CancelTask(id, 1);
}

int IPCAppContext::DeviceGetCurrentSwVersion(int32_t* id_out, int32_t channel, const IPCDeviceKey* key,
                                             int32_t to_internal) {
  int r = 0;
  IPCAPPDEVICEGETCURRENTSWVERSIONTASK* task = CreateForKey(device_list_, key, &r, [&](IPCDevice* device) {
    return new (std::nothrow) IPCAPPDEVICEGETCURRENTSWVERSIONTASK(id_out, this, device, key->list_kind, channel);
  });
  if (task == nullptr) return r;
  task->SetResultQueue(GetAppOutQueue(to_internal ? 1 : 0));
  return PostTask(task, kToExecutor);
}

int IPCAppContext::DeviceGetCapability(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  int r = 0;
  IPCAppDeviceGetCapabilityTask* task = CreateForKey(device_list_, key, &r, [&](IPCDevice* device) {
    return new (std::nothrow) IPCAppDeviceGetCapabilityTask(id_out, this, device, key->list_kind);
  });
  if (task == nullptr) return r;
  task->SetChannel(channel);
  return PostTask(task, kToExecutor);
}

namespace {

// A request object that only checks values against the device schema: it is
// never registered with the comm executor, so nothing can be sent through it.
template <class Check>
int CheckAgainstDeviceSchema(const CommConfig* schema, char* text, size_t cap, Check check) {
  if (schema == nullptr) return HV_RESULT_FAILED;
  std::unique_ptr<HVWCOMMHLIPC> probe(new (std::nothrow)
                                          HVWCOMMHLIPC(nullptr, schema, "0.0.0.0", 80, HVWCOMMHLIPC_PROTOCOL_HTTP));
  if (probe == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to new HVWCOMMHLIPC \n");
    return HV_RESULT_FAILED;
  }
  char scratch[512] = {};
  const int rc = check(probe.get(), scratch, sizeof scratch);
  // A value that passes, or an entry the schema lacks, leaves the caller's text as it was.
  if (text != nullptr && cap > 0 && rc < HV_RESULT_FAILED) str_copy_bounded(text, cap, scratch);
  return rc;
}

}  // namespace

int IPCAppContext::SanityCheck(const char* value, const char* key, const char* group, const char* module, char* text,
                               size_t cap) {
  if (value == nullptr || key == nullptr || module == nullptr) return HV_RESULT_FAILED;
  // The value itself may be a password: only where it is checked is logged.
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: SanityCheck *,%s,%s,%s\n", key, group != nullptr ? group : "",
               module);
  return CheckAgainstDeviceSchema(GetDevCommConfig(), text, cap, [&](HVWCOMMHL* probe, char* out, size_t out_cap) {
    return group != nullptr ? probe->CheckValueInGroup(value, key, group, module, out, out_cap)
                            : probe->CheckValue(value, key, module, out, out_cap);
  });
}

int IPCAppContext::SanityCheckInt(int32_t value, const char* key, const char* group, const char* module, char* text,
                                  size_t cap) {
  if (key == nullptr || module == nullptr) return HV_RESULT_FAILED;
  return CheckAgainstDeviceSchema(GetDevCommConfig(), text, cap, [&](HVWCOMMHL* probe, char* out, size_t out_cap) {
    return group != nullptr ? probe->CheckValueIntInGroup(value, key, group, module, out, out_cap)
                            : probe->CheckValueInt(value, key, module, out, out_cap);
  });
}
