// Lock order: the device-list lock, then the device database's store mutex
// (the preset order is written while the list is held, as the local presets do).
#include "devicetasks/device_preset_tasks.h"

#include <algorithm>

#include "devicetasks/local_preset_tasks.h"
#include "platform/fs.h"
#include "stores/sql_context.h"
#include "tasks/task_host.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepRemove = 11;
constexpr int32_t kPlanActionPreset = 4;  // "preset" of the plan's action list

int CopyIds(const int32_t* ids, int32_t count, int32_t max, std::vector<int32_t>* out) {
  if (count < 0 || count > max || (ids == nullptr && count > 0)) return -1;
  out->assign(ids, ids + count);
  return 0;
}

bool Named(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

IpcRequestTarget DeviceChannelTarget(const IPCDevice* device, int32_t list_kind, int32_t channel) {
  return IpcRequestTarget(device->IsCloudRoute(list_kind, 0), ChannelIdToNumber(channel), device->GetType());
}

void AcceptGoneAsSuccess(int32_t* result, int32_t* error_code) {
  if (*result == HV_RESULT_SERVER_CODE && *error_code == kDeviceRemoveGone) {
    *result = 0;
    *error_code = 0;
  }
}

// ---------------------------------------------------------------- presets

IPCAPPDEVICEREMOVEPRESETTASK::IPCAPPDEVICEREMOVEPRESETTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind, int32_t channel, int32_t clear_all)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel), clear_all_(clear_all != 0) {
  SetTexts(328, 329, 330);
  step_ = kStepRemove;
}

int IPCAPPDEVICEREMOVEPRESETTASK::SetIds(const int32_t* ids, int32_t count) {
  return CopyIds(ids, count, kDevicePresetRemoveMax, &ids_);
}

int32_t IPCAPPDEVICEREMOVEPRESETTASK::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = DeviceChannelTarget(device, list_kind_, channel_);
    if (clear_all_) return comm->ClearPresets(ReplyQueue(), target);
    return comm->RemovePresets(ids_.data(), static_cast<int32_t>(ids_.size()), ReplyQueue(), target);
  });
}

void IPCAPPDEVICEREMOVEPRESETTASK::OnResponse(int32_t) {
  GoToStep(-1);
  AcceptGoneAsSuccess(&result_, &error_code_);
  if (result_ != 0) return;
  LockDeviceList();
  IPCDevice* device = TaskDeviceLocked();
  if (device != nullptr) ApplyLocked(device);
  UnlockDeviceList();
}

void IPCAPPDEVICEREMOVEPRESETTASK::ApplyLocked(IPCDevice* device) {
  const int64_t device_id = device->GetDeviceId();
  HvArrayList<IPCPRESET_s>* presets = device->GetPresetList(channel_);
  if (presets != nullptr) {
    char path[kLocalPresetPathLen];
    for (int32_t i = presets->count() - 1; i >= 0; --i) {
      const int32_t id = presets->get(i)->PresetID;
      if (!clear_all_ && !Named(ids_, id)) continue;
      if (LocalPresetPicturePath(context_->GetDataPath(), device_id, channel_, id, path, sizeof path) == 0) {
        plat::fs_remove_file(path);
      }
      presets->removeAt(i);
    }
    for (int32_t i = 0; i < presets->count(); ++i) presets->get(i)->IDOrder = i;
    IPCSqlContext* db = context_->GetDeviceDatabase();
    if (db == nullptr || db->WritePresetOrder(presets, device_id, channel_) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: preset order of device %lld not stored\n",
                   static_cast<long long>(device_id));
    }
  }
  // With neither ids nor a clear the plans stay as they are.
  HvArrayList<PtzPlan>* plans = device->GetPtzPlans();
  for (int32_t i = plans->count() - 1; i >= 0; --i) {
    const PtzPlan* plan = plans->get(i);
    if (clear_all_ || (plan->action_type == kPlanActionPreset && Named(ids_, plan->action_id))) plans->removeAt(i);
  }
}

// ---------------------------------------------------------------- tours

IPCAPPDEVICEREMOVETOURTASK::IPCAPPDEVICEREMOVETOURTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                       int32_t list_kind, int32_t channel, int32_t clear_all)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel), clear_all_(clear_all != 0) {
  SetTexts(328, 329, 330);
  step_ = kStepRemove;
}

int IPCAPPDEVICEREMOVETOURTASK::SetIds(const int32_t* ids, int32_t count) {
  return CopyIds(ids, count, kDeviceTourRemoveMax, &ids_);
}

int32_t IPCAPPDEVICEREMOVETOURTASK::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = DeviceChannelTarget(device, list_kind_, channel_);
    if (clear_all_) return comm->ClearTours(ReplyQueue(), target);
    return comm->DeleteTours(ids_.data(), static_cast<int32_t>(ids_.size()), ReplyQueue(), target);
  });
}

void IPCAPPDEVICEREMOVETOURTASK::OnResponse(int32_t) {
  GoToStep(-1);
  AcceptGoneAsSuccess(&result_, &error_code_);
  if (result_ != 0) return;
  LockDeviceList();
  IPCDevice* device = TaskDeviceLocked();
  HvArrayList<IPCTOUR_s>* tours = device != nullptr ? device->GetTourList(channel_) : nullptr;
  for (int32_t i = tours != nullptr ? tours->count() - 1 : -1; i >= 0; --i) {
    if (clear_all_ || Named(ids_, tours->get(i)->id)) tours->removeAt(i);
  }
  UnlockDeviceList();
}
