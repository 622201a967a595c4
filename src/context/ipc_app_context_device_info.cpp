// The request methods of device information: each looks the key's device up
// under the device-list lock (-6 and no task for an unknown one) and posts its
// executor task after the lock is released.
// Lock order: the device-list lock alone (inside PostExecutorDeviceTask).
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/player_check_task.h"
#include "context/internal/remote_task_post.h"
#include "devicetasks/channel_audio_task.h"
#include "devicetasks/client_connection_task.h"
#include "devicetasks/cpe_info_task.h"
#include "devicetasks/device_info_tasks.h"
#include "devicetasks/share_capability_task.h"
#include "util/hvwlog.h"

namespace {
constexpr size_t kCredentialLen = 65;
}  // namespace

int IPCAppContext::DeviceGetNumOfClienConnectiontInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK>(this, id_out, key);
}

int IPCAppContext::DeviceGetCloudInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDeviceGetCloudInfoTask>(this, id_out, key, key != nullptr ? key->channel_id : -1);
}

int IPCAppContext::DeviceGetCloudStatus(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDeviceGetCloudStatusTask>(this, id_out, key,
                                                                key != nullptr ? key->channel_id : -1);
}

int IPCAppContext::AuthenticateForPlayer(int32_t* id_out, const IPCDeviceKey* key, const char* user,
                                         const char* password, int32_t session_reset, int32_t event_id) {
  if (user == nullptr || password == nullptr || strnlen(user, kCredentialLen) >= kCredentialLen ||
      strnlen(password, kCredentialLen) >= kCredentialLen) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: player check refused: credentials too long\n");
    return HV_RESULT_FAILED;
  }
  return PostExecutorDeviceTask<IPCAppAuthenticateForPlayerTask>(this, id_out, key, user, password, session_reset,
                                                                 event_id);
}

int IPCAppContext::DeviceGetClienConnectiontInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAPPDEVICEGETCLIENCONNECTIONTINFOTASK>(this, id_out, key);
}

// The key names the device in any list it is in; the task itself works in the
// bridges' list and ends with -13 when the device is not a member there.
int IPCAppContext::DevGetCpeInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey&) -> IPCThreadTask* {
    return new (std::nothrow) IPCAPPDEVGETCPEINFOTASK(id_out, this, device);
  });
}

int IPCAppContext::DevGetShareCapability(int32_t* id_out, IPCDevice* device, int32_t list_kind, int32_t channel,
                                         int32_t reply_internal) {
  if (device == nullptr) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: share capability refused: no device\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPDevGetShareCapabilityTask(id_out, this, device, list_kind, channel);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(GetAppOutQueue(reply_internal != 0 ? 1 : 0));
  return PostTask(task, 1);
}

int IPCAppContext::DeviceGetAudioInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  if (channel < 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: channel audio refused: channel %d\n",
                 static_cast<int>(channel));
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& found) -> IPCThreadTask* {
    auto* task = new (std::nothrow) IPCAppDeviceGetAudioInfoTask(id_out, this, device, found.list_kind);
    if (task != nullptr) task->SetChannel(channel);
    return task;
  });
}
