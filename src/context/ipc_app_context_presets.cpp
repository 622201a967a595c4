// The preset request methods. With the local flag they post the handler tasks
// of the presets the program keeps itself, without it the remote preset tasks
// that ask the device (key copied; the task finds the device and reports -6
// itself). Removing a device's own presets is not in this build: it fails
// (-1, logged) and posts nothing.
// Lock order: the device-list lock alone (DeviceRemovePreset's lookup).
#include <cstring>
#include <new>

#include "context/ipc_app_context.h"
#include "devicetasks/local_preset_tasks.h"
#include "devicetasks/ptz_preset_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToHandler = 0;

bool Fits(const char* text, size_t field) { return text == nullptr || strnlen(text, field) < field; }

int RemotePresetsMissing(const char* what) {
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s of a device's own presets is not available\n", what);
  return HV_RESULT_FAILED;
}

}  // namespace

int IPCAppContext::DevGetPreset(int32_t* id_out, const IpcDeviceKey* key, int32_t channel, int32_t local) {
  if (key == nullptr) return HV_RESULT_FAILED;
  if (!local) {
    auto* remote = new (std::nothrow) IPCAPPDEVGETPRESETTASK(id_out, this, *key);
    if (remote == nullptr) return HV_RESULT_FAILED;
    remote->SetChannel(channel);
    return PostTask(remote, kToHandler);
  }
  auto* task = new (std::nothrow) IPCAPPLOCALGETPRESETTASK(id_out, this, *key, channel);
  return task != nullptr ? PostTask(task, kToHandler) : HV_RESULT_FAILED;
}

int IPCAppContext::DevAddPreset(int32_t* id_out, const IpcDeviceKey* key, int32_t channel, const char* name,
                                const char* picture, int32_t display_mode, const char* params, int32_t params_len,
                                int32_t local) {
  if (key == nullptr || !Fits(name, kLocalPresetNameLen) || !Fits(picture, kLocalPresetPathLen)) {
    return HV_RESULT_FAILED;
  }
  if (!local) {
    auto* remote = new (std::nothrow) IPCAPPDEVSETPRESETTASK(id_out, this, *key);
    if (remote == nullptr) return HV_RESULT_FAILED;
    remote->SetChannel(channel);
    remote->Fill(-1, name, 1, 0, picture);
    return PostTask(remote, kToHandler);
  }
  auto* task = new (std::nothrow) IPCAPPLOCALSETPRESETTASK(id_out, this, *key, channel);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetPreset(-1, name, picture, display_mode, params, params_len);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevModifyPreset(int32_t* id_out, const IpcDeviceKey* key, int32_t channel, int32_t preset_id,
                                   const char* name, int32_t save_ptz, int32_t local) {
  if (key == nullptr || !Fits(name, kLocalPresetNameLen)) return HV_RESULT_FAILED;
  if (!local) {
    auto* remote = new (std::nothrow) IPCAPPDEVSETPRESETTASK(id_out, this, *key);
    if (remote == nullptr) return HV_RESULT_FAILED;
    remote->SetChannel(channel);
    remote->Fill(preset_id, name, save_ptz, 1, nullptr);
    return PostTask(remote, kToHandler);
  }
  auto* task = new (std::nothrow) IPCAPPLOCALSETPRESETTASK(id_out, this, *key, channel);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetPreset(preset_id, name, nullptr, 0, nullptr, 0);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DeviceRemovePreset(int32_t* id_out, const IpcDeviceKey* key, int32_t channel, const int32_t* ids,
                                      int32_t count, int32_t local) {
  if (key == nullptr || count < 0 || count > kLocalPresetRemoveMax || (ids == nullptr && count > 0)) {
    return HV_RESULT_FAILED;
  }
  if (IsDeviceKnown(key) == 0) return HV_RESULT_NO_DEVICE;
  if (!local) return RemotePresetsMissing("DeviceRemovePreset");
  auto* task = new (std::nothrow) IPCAPPLOCALREMOVEPRESETTASK(id_out, this, *key, channel);
  if (task == nullptr || task->SetIds(ids, count) != 0) {
    delete task;
    return HV_RESULT_FAILED;
  }
  return PostTask(task, kToHandler);
}
