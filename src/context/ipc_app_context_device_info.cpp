// The request methods of device information: each looks the key's device up
// under the device-list lock (-6 and no task for an unknown one) and posts its
// executor task after the lock is released.
// Lock order: the device-list lock alone (inside PostExecutorDeviceTask).
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/player_check_task.h"
#include "context/remote_task_post.h"
#include "devicetasks/device_info_tasks.h"
#include "util/hvwlog.h"

namespace {
constexpr size_t kCredentialLen = 65;
}  // namespace

int IPCAppContext::DeviceGetNumOfClienConnectiontInfo(int32_t* id_out, const IpcDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK>(this, id_out, key);
}

int IPCAppContext::DeviceGetCloudInfo(int32_t* id_out, const IpcDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDeviceGetCloudInfoTask>(this, id_out, key, key != nullptr ? key->channel_id : -1);
}

int IPCAppContext::DeviceGetCloudStatus(int32_t* id_out, const IpcDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDeviceGetCloudStatusTask>(this, id_out, key,
                                                                key != nullptr ? key->channel_id : -1);
}

int IPCAppContext::AuthenticateForPlayer(int32_t* id_out, const IpcDeviceKey* key, const char* user,
                                         const char* password, int32_t session_reset, int32_t event_id) {
  if (user == nullptr || password == nullptr || strnlen(user, kCredentialLen) >= kCredentialLen ||
      strnlen(password, kCredentialLen) >= kCredentialLen) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: player check refused: credentials too long\n");
    return HV_RESULT_FAILED;
  }
  return PostExecutorDeviceTask<IPCAppAuthenticateForPlayerTask>(this, id_out, key, user, password, session_reset,
                                                                 event_id);
}
