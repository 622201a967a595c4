// The preset request methods. With the local flag they post the handler tasks
// of the presets the program keeps itself, without it the remote preset tasks
// that ask the device (key copied; the task finds the device and reports -6
// itself). Removing or clearing a device's own presets posts the executor
// removal task for the listed device.
// Lock order: the device-list lock alone (the lookups).
#include <cstring>
#include <new>

#include "context/ipc_app_context.h"
#include "context/internal/remote_task_post.h"
#include "devicetasks/device_preset_tasks.h"
#include "devicetasks/local_preset_tasks.h"
#include "devicetasks/ptz_preset_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kToHandler = 0;

bool Fits(const char* text, size_t field) { return text == nullptr || strnlen(text, field) < field; }

// The device's own presets: an executor task for the listed device (-6 and
// no task when unknown), at most 300 ids (-1 and nothing posted for more).
int PostDevicePresetRemoval(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                            int32_t clear_all, const int32_t* ids, int32_t count) {
  if (count < 0 || count > kDevicePresetRemoveMax || (ids == nullptr && count > 0)) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: preset removal of %d ids refused\n",
                 static_cast<int>(count));
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(context, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    auto* task =
        new (std::nothrow) IPCAPPDEVICEREMOVEPRESETTASK(id_out, context, device, k.list_kind, channel, clear_all);
    if (task != nullptr && task->SetIds(ids, count) != 0) {
      delete task;
      task = nullptr;
    }
    return task;
  });
}

}  // namespace

int IPCAppContext::DevGetPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t local) {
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

int IPCAppContext::DevAddPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const char* name,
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

int IPCAppContext::DevModifyPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t preset_id,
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

int IPCAppContext::DeviceRemovePreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const int32_t* ids,
                                      int32_t count, int32_t local) {
  if (key == nullptr || count < 0 || count > kLocalPresetRemoveMax || (ids == nullptr && count > 0)) {
    return HV_RESULT_FAILED;
  }
  if (!local) return PostDevicePresetRemoval(this, id_out, key, channel, 0, ids, count);
  if (IsDeviceKnown(key) == 0) return HV_RESULT_NO_DEVICE;
  auto* task = new (std::nothrow) IPCAPPLOCALREMOVEPRESETTASK(id_out, this, *key, channel);
  if (task == nullptr || task->SetIds(ids, count) != 0) {
    delete task;
    return HV_RESULT_FAILED;
  }
  return PostTask(task, kToHandler);
}

int IPCAppContext::DeviceClearPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostDevicePresetRemoval(this, id_out, key, channel, 1, nullptr, 0);
}
