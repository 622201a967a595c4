// The request methods that load a pan-tilt channel's tours and presets from
// the device or remove its tours there: an executor task for the listed device
// of the key (-6 and no task when unknown); removal ids are copied.
// Lock order: the device-list lock alone (the lookup).
#include <new>

#include "context/ipc_app_context.h"
#include "context/internal/remote_task_post.h"
#include "devicetasks/device_preset_tasks.h"
#include "util/hvwlog.h"

namespace {

int PostTourRemoval(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                    int32_t clear_all, const int32_t* ids, int32_t count) {
  if (count < 0 || count > kDeviceTourRemoveMax || (ids == nullptr && count > 0)) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: tour removal of %d ids refused\n",
                 static_cast<int>(count));
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(context, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    auto* task =
        new (std::nothrow) IPCAPPDEVICEREMOVETOURTASK(id_out, context, device, k.list_kind, channel, clear_all);
    if (task != nullptr && task->SetIds(ids, count) != 0) {
      delete task;
      task = nullptr;
    }
    return task;
  });
}

}  // namespace

int IPCAppContext::DeviceClearTours(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostTourRemoval(this, id_out, key, channel, 1, nullptr, 0);
}

int IPCAppContext::DeviceRemoveTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const int32_t* tour_ids,
                                    int32_t count) {
  return PostTourRemoval(this, id_out, key, channel, 0, tour_ids, count);
}

int IPCAppContext::DeviceLoadTourInfos(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    return new (std::nothrow) IPCAPPDEVICELOADTOURINFOSTASK(id_out, this, device, k.list_kind, channel);
  });
}
