// The request methods of a device's system settings: each copies the key and
// its arguments into a remote task and posts it to the handler thread; the
// task finds the device when it runs. Texts that do not fit their task field
// are refused before a task is created.
// Lock order: none taken here.
#include "context/ipc_app_context.h"

#include <cstring>
#include <new>

#include "context/internal/remote_task_post.h"
#include "devicetasks/system_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr size_t kRebootTimeLen = sizeof(HvWTimingReboot_s::time);

bool FitsField(const char* text, size_t field, const char* what) {
  if (text != nullptr && strnlen(text, field) < field) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s refused: missing or too long\n", what);
  return false;
}

}  // namespace

int IPCAppContext::DevGetRebootInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVGETREBOOTINFOTASK>(this, id_out, key);
}

int IPCAppContext::DevTimingReboot(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t day,
                                   const char* time) {
  if (!FitsField(time, kRebootTimeLen, "reboot time")) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAPPDEVTIMINGREBOOTTASK>(this, id_out, key, enabled, day, time);
}

int IPCAppContext::DevReset(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVRESETTASK>(this, id_out, key);
}

int IPCAppContext::DevUnbind(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVUNBINDTASK>(this, id_out, key);
}

int IPCAppContext::DevRecoverIPCConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t kind) {
  return PostRemoteDeviceTask<IPCAppDevRecoverIPCConfig>(this, id_out, key, kind);
}

int IPCAppContext::GetDeviceClockInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppGetDeviceClockInfoTask>(this, id_out, key);
}

int IPCAppContext::DeviceSetNvrChannelName(int32_t* id_out, const IPCDeviceKey* key, int32_t index, const char* name) {
  if (!FitsField(name, kChannelNameLen, "channel name")) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAPPDEVICESETNVRCHANNELNAMETASK>(this, id_out, key, index, name);
}

int IPCAppContext::ModifyDeviceAlias(int32_t* id_out, const IPCDeviceKey* key, const char* alias) {
  // The records keep 65 characters: a longer name would be cut on the way in.
  if (!FitsField(alias, kChannelNameLen, "device name")) return HV_RESULT_FAILED;
  return PostRemoteDeviceTask<IPCAPPMODIFYDEVICEALIASTASK>(this, id_out, key, alias);
}

int IPCAppContext::GetEncryptSwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t reply_internal,
                                    int32_t event_id) {
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAPPDevGetMediaEncryptSwitchTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetResultQueue(GetAppOutQueue(reply_internal != 0 ? 1 : 0));
  if (key->list_kind == 0) task->SetStatisticsEvent(event_id, 0, "GetEncryptSwitch", 0);
  return PostTask(task, 0);
}
