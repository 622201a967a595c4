// Lock order: the device-list lock, then the device database's store mutex
// (the preset order is written while the list is held, as the local presets do).
#include "devicetasks/device_preset_tasks.h"

#include <algorithm>

#include "devicetasks/local_preset_tasks.h"
#include "devicetasks/ptz_peeks.h"
#include "platform/fs.h"
#include "stores/sql_context.h"
#include "tasks/task_host.h"
#include "util/hvwlog.h"

namespace {

// Removes or loads a pan-tilt channel's presets and tours with requests to the device, then brings
// the model in line with the reply. SendRequest sends what the current step needs; OnResponse
// first sets the step to -1, so an early return ends the task, and picks another step only while
// there is more to read. The removal tasks have one step and change the model only once the device
// reports success. The load task reads tour settings first, then presets page by page, carrying
// its position in cursor_ and presets_read_ from one reply to the next.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepRemove = 11;
constexpr int32_t kStepTourSettings = 10;
constexpr int32_t kStepPresets = 11;
constexpr int32_t kPlanActionPreset = 4;  // "preset" of the plan's action list

// The checks come before the assignment, so a refused call leaves out as it was. A null array with
// a count of 0 is accepted and empties it.
int CopyIds(const int32_t* ids, int32_t count, int32_t max, std::vector<int32_t>* out) {
  if (count < 0 || count > max || (ids == nullptr && count > 0)) return -1;
  out->assign(ids, ids + count);
  return 0;
}

bool Named(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// When no path can be built, nothing is deleted and the caller is not told; the result of the
// deletion is ignored as well.
void RemovePresetPicture(const char* data_path, int64_t device_id, int32_t channel, int32_t preset_id) {
  char path[kLocalPresetPathLen];
  if (LocalPresetPicturePath(data_path, device_id, channel, preset_id, path, sizeof path) == 0) {
    plat::fs_remove_file(path);
  }
}

// The channel's order as the list now holds it, into the device database.
void WriteOrder(TaskHost* context, HvArrayList<IPCPRESET_s>* presets, int64_t device_id, int32_t channel) {
  // Renumbers by position before the list goes to the database, so a removal leaves no gaps:
  // entries with orders 0 and 2 become 0 and 1.
  for (int32_t i = 0; i < presets->count(); ++i) presets->get(i)->IDOrder = i;
  IPCSqlContext* db = context->GetDeviceDatabase();
  // A failed write is only logged. The device has already carried out its part, so the task's
  // result stays a success.
  if (db == nullptr || db->WritePresetOrder(presets, device_id, channel) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: preset order of device %lld not stored\n",
                 static_cast<long long>(device_id));
  }
}

}  // namespace

IpcRequestTarget DeviceChannelTarget(const IPCDevice* device, int32_t list_kind, int32_t channel) {
  return IpcRequestTarget(device->IsCloudRoute(list_kind, 0), ChannelIdToNumber(channel), device->GetType());
}

// Both values must match. Ids the device no longer has are already in the state the removal
// wanted; other errors pass through unchanged.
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
  SetTexts(kMsgDeletePresetOk, kMsgDeletePresetFailed, kMsgDeletePresetTimeout);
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
  // Has to run before the result is tested, or the model would keep presets the device reports as
  // gone.
  AcceptGoneAsSuccess(&result_, &error_code_);
  if (result_ != 0) return;
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  // The device may have left the list while the request was under way; the removal then still
  // succeeds and there is no model to update. The access object must live until ApplyLocked
  // returns, as it gives the device pointer.
  if (device != nullptr) ApplyLocked(device);
}

void IPCAPPDEVICEREMOVEPRESETTASK::ApplyLocked(IPCDevice* device) {
  const int64_t device_id = device->GetDeviceId();
  HvArrayList<IPCPRESET_s>* presets = device->GetPresetList(channel_);
  if (presets != nullptr) {
    // Walks from the end, because removeAt shifts the later entries down and a forward walk would
    // skip the one after each removal.
    for (int32_t i = presets->count() - 1; i >= 0; --i) {
      const int32_t id = presets->get(i)->PresetID;
      if (!clear_all_ && !Named(ids_, id)) continue;
      RemovePresetPicture(context_->GetDataPath(), device_id, channel_, id);
      presets->removeAt(i);
    }
    WriteOrder(context_, presets, device_id, channel_);
  }
  // With neither ids nor a clear the plans stay as they are.
  HvArrayList<PtzPlan>* plans = device->GetPtzPlanList();
  for (int32_t i = plans->count() - 1; i >= 0; --i) {
    const PtzPlan* plan = plans->get(i);
    // An action_id names a preset only when the action type is "preset". Removing preset 3
    // therefore drops a preset plan with action_id 3 but keeps a plan of another type that carries
    // the same number.
    if (clear_all_ || (plan->action_type == kPlanActionPreset && Named(ids_, plan->action_id))) plans->removeAt(i);
  }
}

// ---------------------------------------------------------------- tours

IPCAPPDEVICEREMOVETOURTASK::IPCAPPDEVICEREMOVETOURTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                       int32_t list_kind, int32_t channel, int32_t clear_all)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel), clear_all_(clear_all != 0) {
  SetTexts(kMsgDeletePresetOk, kMsgDeletePresetFailed, kMsgDeletePresetTimeout);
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
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  HvArrayList<IPCTOUR_s>* tours = device != nullptr ? device->GetTourList(channel_) : nullptr;
  // With no device or no tour list the index starts at -1 and the loop does not run. Otherwise it
  // walks backwards for the same reason as the preset removal; tours have no pictures or stored
  // order to update here.
  for (int32_t i = tours != nullptr ? tours->count() - 1 : -1; i >= 0; --i) {
    if (clear_all_ || Named(ids_, tours->get(i)->id)) tours->removeAt(i);
  }
}

// ---------------------------------------------------------------- tours and presets

IPCAPPDEVICELOADTOURINFOSTASK::IPCAPPDEVICELOADTOURINFOSTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                             int32_t list_kind, int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel) {}

void IPCAPPDEVICELOADTOURINFOSTASK::OnStart() {
  cursor_ = 0;
  presets_read_ = 0;
  // The channel's abilities are read once and kept, so sending and reading make the same choices
  // in later steps. If the lambda does not run, the flags keep their initial 0 and the task ends
  // at once.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    scan_tour_ = device->IsSupportScanTour(0, channel_) != 0 ? 1 : 0;
    multipoint_tour_ = device->IsSupportMultipointTour(0, channel_) != 0 ? 1 : 0;
    paged_ = device->IsSupportPTZPrivate(0, channel_) != 0 ? 1 : 0;
    // Groups as (paged_ || motor support != 0) ? 1 : 0, so a paged channel always counts as having
    // presets.
    presets_ = paged_ || device->IsSupportMotorPrivate(0, channel_) != 0 ? 1 : 0;
    return 0;
  });
  if (scan_tour_ || multipoint_tour_) {
    GoToStep(kStepTourSettings);
  } else if (presets_) {
    GoToStep(kStepPresets);
  } else {
    GoToStep(-1);
  }
}

int32_t IPCAPPDEVICELOADTOURINFOSTASK::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target = DeviceChannelTarget(device, list_kind_, channel_);
    if (step == kStepTourSettings) return comm->GetTourSettings(scan_tour_, multipoint_tour_, ReplyQueue(), target);
    // The cursor is 0 for the first page and afterwards the id of the last preset read.
    if (paged_) return comm->GetPresetPage(cursor_, kDevicePresetPage, ReplyQueue(), target);
    return comm->GetPresets(ReplyQueue(), target);
  });
}

int IPCAPPDEVICELOADTOURINFOSTASK::ReadTourSettingsLocked(IPCDevice* device, HVWCOMMHLIPC* comm) {
  const IpcRequestTarget target = DeviceChannelTarget(device, list_kind_, channel_);
  // Both values start from the pair the device record holds, so one that the reader leaves
  // untouched is written back unchanged.
  int32_t enabled = PtzPairFirst(device->GetTourInfo());
  int32_t type = PtzPairSecond(device->GetTourInfo());
  HvWScanTour_s scan{};
  int rc = comm->OnGetTourInfo(&enabled, &type, comm_id_, target);
  if (rc == 0 && scan_tour_) rc = comm->OnGetScanTour(&scan, comm_id_, target);
  // The tour info and scan tour are stored only after their reads have succeeded, so a bad reply
  // leaves both as they were.
  if (rc != 0) return rc;
  device->SetTourInfo(PtzPackPair(enabled, type));
  if (scan_tour_) device->SetScanTourInfo(scan);
  if (multipoint_tour_) PeekPtzPlanLocked(device, comm, comm_id_);
  return 0;
}

int IPCAPPDEVICELOADTOURINFOSTASK::ReadPresetPageLocked(IPCDevice* device, HVWCOMMHLIPC* comm) {
  HvArrayList<IPCPRESET_s>* presets = device->GetPresetList(channel_);
  if (presets == nullptr) return 0;
  // The old list is emptied only when the first reply has arrived; a request that fails before
  // that leaves it in place.
  if (presets_read_ == 0) {
    presets->deleteAllItems();
    read_only_.clear();
  }
  int32_t n = 0;
  const int rc =
      AppendPresetsLocked(device, comm, comm_id_, channel_, DeviceChannelTarget(device, list_kind_, channel_),
                          kDevicePresetLoadMax, &n, &read_only_);
  // The failure goes into result_ because the return value only says whether to ask for another
  // page. The caller tests result_ before it finishes the list.
  if (rc != 0) {
    result_ = HV_RESULT_FAILED;
    return 0;
  }
  // An empty page ends the paging, and leaving here also keeps the next line from indexing an
  // empty list.
  if (n <= 0) return 0;
  const int32_t last = presets->get(presets->count() - 1)->PresetID;
  if (presets_read_ > 0 && last == cursor_) {
    // The page ends where the previous one did: the device pages no further
    // (answering it again would loop for ever). Its repeats are not kept.
    for (int32_t i = 0; i < n; ++i) presets->removeAt(presets->count() - 1);
    return 0;
  }
  presets_read_ += n;
  cursor_ = last;
  // For example, pages of 32, 32 and 10 end after the third, which is short. Nine full pages give
  // 288 presets, still under 300, so a tenth is asked for; it is the last one, being either short
  // or enough to reach the limit.
  return paged_ && n >= kDevicePresetPage && presets->count() < kDevicePresetLoadMax ? 1 : 0;
}

void IPCAPPDEVICELOADTOURINFOSTASK::FinishPresetsLocked(IPCDevice* device) {
  HvArrayList<IPCPRESET_s>* presets = device->GetPresetList(channel_);
  if (presets == nullptr) return;
  const int64_t device_id = device->GetDeviceId();
  IPCSqlContext* db = context_->GetDeviceDatabase();
  HvArrayList<IPCPRESET_s> stored;
  // The stored order tells which presets the channel had before, so it must be read before
  // WriteOrder writes the new one below.
  if (db != nullptr && db->LoadPresetOrder(&stored, device_id, channel_) == 0) {
    for (int32_t i = 0; i < stored.count(); ++i) {
      const int32_t id = stored.get(i)->PresetID;
      bool present = false;
      for (int32_t j = 0; j < presets->count() && !present; ++j) present = presets->get(j)->PresetID == id;
      if (!present) RemovePresetPicture(context_->GetDataPath(), device_id, channel_, id);
    }
  }
  stored.deleteAllItems();
  // Read-only presets leave only now. Paging needed them, since the last entry's id is the cursor,
  // and the comparison above needed them too, or their pictures would have been deleted as those
  // of missing presets.
  for (int32_t i = presets->count() - 1; i >= 0; --i) {
    if (Named(read_only_, presets->get(i)->PresetID)) presets->removeAt(i);
  }
  WriteOrder(context_, presets, device_id, channel_);
}

void IPCAPPDEVICELOADTOURINFOSTASK::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  if (step == kStepTourSettings) {
    const int r =
        WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) { return ReadTourSettingsLocked(device, comm); });
    if (r != 0) {
      ReadFailed(r);
      return;
    }
    GoToStep(kStepPresets);
    return;
  }
  // A channel with tours but no presets also comes through this step; its preset reply is not
  // stored.
  if (!presets_) return;
  int more = 0;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    more = ReadPresetPageLocked(device, comm);
    // The last page and the finishing work share one WithDevice call, so the list cannot change
    // between them.
    if (result_ == 0 && !more) FinishPresetsLocked(device);
    return 0;
  });
  // The lambda returns 0 in every case, so a non-zero value comes from WithDevice itself; read
  // errors are already in result_.
  if (r != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  if (result_ == 0 && more) GoToStep(kStepPresets);
}
