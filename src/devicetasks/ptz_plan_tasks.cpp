// Lock order: the device-list lock alone.
#include "devicetasks/ptz_plan_tasks.h"

#include "devicetasks/ptz_peeks.h"
#include "platform/result.h"
#include "tasks/ipc_thread_task.h"

namespace {

// Exchanges pan-tilt plans, recording lead and delay, park settings and tracking switches with a
// device and mirrors the outcome in the device model. A task is constructed, a setter gets its
// values through Fill, Build then sends the request, and Apply deals with the finished reply.
// Getters let a reader or peek decode the reply found by comm_id_, while setters store the values
// they sent, without reading them back. Build and Apply share state through members: what Build
// records about the request, such as sent_ or people_sent_, must still hold when Apply runs.
constexpr int32_t kAllWeekdays = 0x7F;
constexpr int32_t kPeopleTrackingBit = 0x20;

}  // namespace

// ---------------------------------------------------------------- multi-point plan

IPCAPPDEVSETMULTIPOINTPLANTASK::IPCAPPDEVSETMULTIPOINTPLANTASK(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

// The old entries are dropped before the size check, so a refused list leaves the task empty
// rather than holding an earlier plan. Null items are skipped, and an empty or null list is
// accepted, which makes Apply clear the device's plan.
int IPCAPPDEVSETMULTIPOINTPLANTASK::Fill(const HvArrayList<HvWPTZPLAN_s>* entries) {
  entries_.clear();
  const int32_t n = entries != nullptr ? entries->count() : 0;
  if (n > kPtzPlanRowMax) return HV_RESULT_FAILED;
  for (int32_t i = 0; i < n; ++i) {
    const HvWPTZPLAN_s* e = entries->get(i);
    if (e == nullptr) continue;
    HvWPTZPLAN_s copy{};
    // These copies are what Apply stores in the model, so they carry all seven day bits; Build
    // swaps in a single day's bit on its own copies.
    copy.weekday_bits = kAllWeekdays;
    copy.start_time = e->start_time;
    copy.end_time = e->end_time;
    copy.action_type = kMultiPointActionType;
    copy.action_id = e->action_id;
    copy.position = e->position;
    entries_.push_back(copy);
  }
  return 0;
}

// Expands the entries into one row per day and entry, grouped by day: with two entries, rows 0 and
// 1 get bit 1, rows 2 and 3 get bit 2, and rows 12 and 13 get bit 64, 14 rows in all. At the limit
// of 24 entries this makes 168 rows.
int32_t IPCAPPDEVSETMULTIPOINTPLANTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  std::vector<HvWPTZPLAN_s> week;
  week.reserve(entries_.size() * 7);
  for (int32_t day = 0; day < 7; ++day) {
    // Taken by value on purpose: writing the day bit through a reference would overwrite the
    // all-days mask that Apply needs later.
    for (HvWPTZPLAN_s e : entries_) {
      e.weekday_bits = 1 << day;
      week.push_back(e);
    }
  }
  return comm->SetPtzPlan(week.data(), static_cast<int32_t>(week.size()), replies, ChannelOf(device, key_.channel_id));
}

// Replaces the list outright, since the device now holds this plan instead of the old one. A
// failed copy marks the task failed but the loop goes on, so the list may end up holding part of
// the plan.
void IPCAPPDEVSETMULTIPOINTPLANTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  HvArrayList<PtzPlan>* plans = device->GetPtzPlanList();
  plans->deleteAllItems();
  for (const HvWPTZPLAN_s& e : entries_) {
    if (plans->addCopy(e) != 0) result_ = HV_RESULT_FAILED;
  }
}

IPCAPPDEVGETMULTIPOINTPLANTASK::IPCAPPDEVGETMULTIPOINTPLANTASK(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVGETMULTIPOINTPLANTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetPtzPlan(kAllWeekdays, replies, DeviceWide(device));
}

// The peek's result is not checked because it is always 0; a reply without rows simply leaves the
// plan list empty.
void IPCAPPDEVGETMULTIPOINTPLANTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  PeekPtzPlanLocked(device, comm, comm_id_);
}

// ---------------------------------------------------------------- plan advance

IPCAPPDEVGETPLANADVANCETASK::IPCAPPDEVGETPLANADVANCETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetStorageScheduleOk, kMsgGetStorageScheduleFailed,
                    kMsgGetStorageScheduleTimeout) {}

int32_t IPCAPPDEVGETPLANADVANCETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Kept for Apply, because the reader must be given the same target the request was sent to.
  sent_ = KeyTarget(device);
  return comm->GetPlanAdvance(replies, sent_);
}

void IPCAPPDEVGETPLANADVANCETASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // Seeded from the model, so a value the reader leaves untouched keeps its present setting when
  // the pair is packed again. Index 0 is the pre-record time and index 1 the delay, the order the
  // setter uses too.
  int32_t values[2] = {PtzPairFirst(device->GetPlanAdvance()), PtzPairSecond(device->GetPlanAdvance())};
  const int rc = comm->OnGetPlanAdvance(comm_id_, values, sent_);
  // Returning here keeps the stored pair as it was when the reply can't be read.
  if (rc != 0) {
    ReaderFailed(rc, nullptr);
    return;
  }
  device->SetPlanAdvance(PtzPackPair(values[0], values[1]));
}

IPCAPPDEVSETPLANADVANCETASK::IPCAPPDEVSETPLANADVANCETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSetStorageScheduleOk, kMsgSetStorageScheduleFailed,
                    kMsgSetStorageScheduleTimeout) {}

void IPCAPPDEVSETPLANADVANCETASK::Fill(int32_t pre_record, int32_t delay_record) {
  values_[0] = pre_record;
  values_[1] = delay_record;
}

int32_t IPCAPPDEVSETPLANADVANCETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetPlanAdvance(values_, replies, KeyTarget(device));
}

void IPCAPPDEVSETPLANADVANCETASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetPlanAdvance(PtzPackPair(values_[0], values_[1]));
}

// ---------------------------------------------------------------- park

IPCAPPDEVGETPARKTASK::IPCAPPDEVGETPARKTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVGETPARKTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetParkConfig(replies, SendTarget(device));
}

void IPCAPPDEVGETPARKTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  TakePeekResult(PeekParkConfigLocked(device, comm, comm_id_, sent_), 0, "hvwParkConfig");
}

IPCAPPDEVSETPARKTASK::IPCAPPDEVSETPARKTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDEVSETPARKTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetParkConfig(&park_, replies, SendTarget(device, 0));
}

void IPCAPPDEVSETPARKTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetParkConfig(park_); }

// ---------------------------------------------------------------- target tracking

IPCAPPDEVICEGETTARGETTRACKSTATUSTASK::IPCAPPDEVICEGETTARGETTRACKSTATUSTASK(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgGetPresetOk, kMsgGetPresetFailed, kMsgGetPresetTimeout,
                    kResultKindValue) {
  channel_ = key.channel_id;
}

int32_t IPCAPPDEVICEGETTARGETTRACKSTATUSTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetTargetTrack(replies, SendTarget(device, 0));
}

void IPCAPPDEVICEGETTARGETTRACKSTATUSTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  TakePeekResult(PeekTargetTrackLocked(device, comm, comm_id_, sent_), 0, "target track status");
}

IPCAPPDEVICESETTARGETTRACKSTATUSTASK::IPCAPPDEVICESETTARGETTRACKSTATUSTASK(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key)
    : PtzRemoteTask(id_out, context, key, kMsgSaveTrackingOk, kMsgSaveTrackingFailed, kMsgSaveTrackingTimeout) {
  // Build asks for the people-tracking capability of channel_, so it has to be set before the
  // request is built.
  channel_ = key.channel_id;
}

void IPCAPPDEVICESETTARGETTRACKSTATUSTASK::Fill(int32_t enabled, int32_t people_enabled) {
  enabled_ = enabled;
  people_enabled_ = people_enabled;
}

int32_t IPCAPPDEVICESETTARGETTRACKSTATUSTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The capability is looked up once and remembered, so that Apply updates the people switch
  // exactly when it was part of the request. Without the capability a null pointer goes out in its
  // place and the model's value stays.
  people_sent_ = device->HasPeopleEnhance(kPeopleTrackingBit, channel_);
  return comm->SetTargetTrack(&enabled_, people_sent_ ? &people_enabled_ : nullptr, nullptr, replies,
                              SendTarget(device));
}

void IPCAPPDEVICESETTARGETTRACKSTATUSTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SwitchStatusInfo* s = device->GetSwitchStatusInfo();
  s->target_tracking = enabled_;
  if (people_sent_) s->target_track_people = people_enabled_;
}
