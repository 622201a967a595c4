// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/record_plan_tasks.h"

#include <cstring>
#include <new>
#include <string>

#include "devicemodel/device_list_context.h"
#include "devicetasks/reply_sections.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

enum : int32_t {
  kPlanRead = 201,
  kPlanFailed = 202,
  kPlansDone = 203,
};

constexpr int32_t kDayEndSeconds = 86400;
constexpr int32_t kLastSecondKept = 86398;

// A second of the day as hour and minute; 86399 and later is 24:00.
void ToClock(int32_t seconds, int32_t* hour, int32_t* minute) {
  // Rounding 86399 up to 86400 gives 24:00 instead of 23:59, so a period that lasts to the end of
  // the day keeps its last minute. 86398 still becomes 23:59.
  if (seconds > kLastSecondKept) seconds = kDayEndSeconds;
  if (seconds < 0) seconds = 0;
  *hour = seconds / 3600;
  *minute = (seconds - *hour * 3600) / 60;
}

}  // namespace

// ---------------------------------------------------------------- one device's plan

IPCDevRecordPlanTask::IPCDevRecordPlanTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                           const int32_t* channel_ids, int32_t count)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // With a null list or a count out of range count_ stays 0 and plans_ stays empty. SendRequest
  // then fails without sending, and SetPlanFromPeriods refuses.
  if (channel_ids != nullptr && count > 0 && count <= kRecordPlanChannelMax) {
    count_ = count;
    // The device itself (a negative id) keeps its plan in channel 1's section:
    // the builders refuse a negative channel, which names no section.
    for (int32_t i = 0; i < count; ++i) channel_ids_[i] = channel_ids[i] < 0 ? 0 : channel_ids[i];
    plans_.assign(static_cast<size_t>(count), RecordPlan{});
  }
  SetTexts(kMsgGetRecordScheduleOk, kMsgGetRecordScheduleFailed, kMsgGetRecordScheduleTimeout);
}

int IPCDevRecordPlanTask::PlanFromPeriods(const RecordPlanPeriod* periods, int32_t count, int32_t enabled,
                                          RecordPlan* plan) {
  if (plan == nullptr || count < 0 || (count > 0 && periods == nullptr)) return HV_RESULT_FAILED;
  // The plan is built in a local copy and handed over only after the last period passed, so a
  // refusal halfway leaves the caller's plan untouched.
  RecordPlan out{};
  out.enabled = enabled;
  for (int32_t i = 0; i < count; ++i) {
    const RecordPlanPeriod& p = periods[i];
    // A day holds ten periods; one more is refused, never dropped.
    if (p.weekday < 0 || p.weekday >= kRecordPlanDays || out.days[p.weekday].count >= kRecordPlanPeriodsPerDay) {
      return HV_RESULT_FAILED;
    }
    RecordPlanDay& day = out.days[p.weekday];
    // Periods keep the order in which they come for their weekday; count is both the next free
    // segment and the number used.
    RecordPlanSegment& s = day.segments[day.count++];
    ToClock(p.start, &s.start_hour, &s.start_minute);
    ToClock(p.end, &s.end_hour, &s.end_minute);
    s.type = p.type;
  }
  *plan = out;
  return 0;
}

int IPCDevRecordPlanTask::SetPlanFromPeriods(int32_t count, const RecordPlanPeriod* periods, int32_t enabled) {
  if (plans_.empty()) return HV_RESULT_FAILED;
  if (PlanFromPeriods(periods, count, enabled, &plans_[0]) != 0) return HV_RESULT_FAILED;
  // OnStart takes its first step from mode_, so the periods have to be set before the task is
  // posted. Without this call the task reads.
  mode_ = kRecordPlanWrite;
  SetTexts(kMsgSetRecordScheduleOk, kMsgSetRecordScheduleFailed, kMsgSetRecordScheduleTimeout);
  return 0;
}

void IPCDevRecordPlanTask::OnStart() { GoToStep(mode_); }

int32_t IPCDevRecordPlanTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int32_t {
    // A task that kept no channels fails here, before the comm object is asked for anything.
    if (count_ == 0) return HV_RESULT_FAILED;
    if (step == kRecordPlanWrite) {
      return comm->SetRecordPlan(plans_.data(), channel_ids_, count_, ReplyQueue(), DeviceTarget(device));
    }
    return comm->GetRecordPlan(channel_ids_, count_, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCDevRecordPlanTask::OnResponse(int32_t step) {
  // The task has a single exchange, so the end is set first and each return below leaves it
  // finished.
  GoToStep(-1);
  if (result_ != 0) return;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    int read = 0;
    if (step == kRecordPlanRead) {
      // The reader keeps the task's plan for a day the reply lacks, so a reply
      // without a channel's section would show the plan that was there before.
      for (int32_t i = 0; i < count_ && read == 0; ++i) {
        // Section names count from 1: channel 0 is looked for as chn1_channel, channel 3 as
        // chn4_channel. The loop stops at the first section that is missing.
        const std::string section = "chn" + std::to_string(channel_ids_[i] < 0 ? 1 : channel_ids_[i] + 1) + "_channel";
        read = ReplyCarriesSections(comm, comm_id_, "record_plan", {section.c_str()});
      }
      if (read == 0) read = comm->OnGetRecordPlan(comm_id_, channel_ids_, count_, plans_.data());
    }
    // Reached after a write too: the device record then takes over the plan that was just
    // accepted. Only the first channel's plan is kept there.
    if (read == 0) device->SetRecordPlan(plans_[0]);
    return read;
  });
  if (r != 0) {
    // The raw code is kept for the caller, while result_ gets the general result it maps to.
    error_code_ = r;
    result_ = IPCUtils::MapCommResult(r);
  }
}

// ---------------------------------------------------------------- every camera's plan

BATCHGETDEVICERECORDPLANTASK::BATCHGETDEVICERECORDPLANTASK(int32_t* id_out, TaskHost* context, int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, nullptr, list_kind) {}

// Creates the plan tasks under the device-list lock and posts them after it is released. No
// request of its own goes out; OnResponse then gathers the results of the posted tasks.
int32_t BATCHGETDEVICERECORDPLANTASK::SendRequest(int32_t) {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppDeviceRecordPlanTask:: ##### get plan of all device start\n");
  IPCDeviceListContext* list = context_->GetDeviceListContext();
  std::vector<IPCDevRecordPlanTask*> tasks;
  const int32_t channel = 0;
  list->Lock();
  IPCDEVICELIST* devices = list->GetDeviceList();
  // slots_, device_ids_ and tasks share the index of the device list as it stood under this lock.
  // A zero slot means there is nothing to wait for, so skipped devices need no separate mark.
  slots_.assign(static_cast<size_t>(devices->count()), 0);
  device_ids_.assign(static_cast<size_t>(devices->count()), 0);
  tasks.assign(static_cast<size_t>(devices->count()), nullptr);
  for (int32_t i = 0; i < devices->count(); ++i) {
    IPCDevice* device = devices->get(i);
    if (device == nullptr || device->GetListState(list_kind_) != 1 || device->GetType() != DEVICE_TYPE_CAMERA) continue;
    if (list_kind_ == 0 && device->IsSharedDevice(0)) continue;
    // The id is copied now because the later messages are posted without the lock, when the device
    // pointer may no longer be used.
    device_ids_[i] = device->GetDeviceId();
    int32_t id = 0;
    tasks[i] = new (std::nothrow) IPCDevRecordPlanTask(&id, context_, device, list_kind_, &channel, 1);
    slots_[i] = static_cast<uint32_t>(id);
  }
  list->Unlock();
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (tasks[i] == nullptr) {
      slots_[i] = 0;
      continue;
    }
    // Results of the plan tasks arrive on queue 1, where OnResponse looks for them; the messages
    // for the application go out on queue 0.
    tasks[i]->SetResultQueue(context_->GetAppOutQueue(1));
    if (context_->PostTask(tasks[i], 1) != 0) slots_[i] = 0;  // a refused post deletes the task
  }
  started_ = 1;
  // Returning kCommIdNotSent alone would leave nothing to wait on; the wait state is what brings
  // OnResponse its ticks.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void BATCHGETDEVICERECORDPLANTASK::OnResponse(int32_t) {
  // Every tick: each pending plan task is looked for once.
  int pending = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] == 0) continue;
    // Set before the look, so the tick that collects the last result still counts as pending and
    // the task ends one tick later.
    pending = 1;
    HVMESSAGE m{};
    // A time-out of 0 makes this a look and not a wait, so one slow camera does not hold up the
    // messages for the others.
    if (IPCUtils::WaitForResult(slots_[i], 0, &m, context_->GetAppOutQueue(1)) != 0) continue;
    PostToAppOut(m.code == 0 ? kPlanRead : kPlanFailed, device_ids_[i],
                 "IPCAppDeviceRecordPlanTask:: Failed to send record plane one finish message\n");
    // Clearing the slot ensures one message per camera.
    slots_[i] = 0;
  }
  if (!pending) GoToStep(-1);
}

// The closing message carries device id 0, as it belongs to no single camera.
void BATCHGETDEVICERECORDPLANTASK::OnStop() {
  PostToAppOut(kPlansDone, 0, "IPCAppDeviceRecordPlanTask:: Failed to send record plane all finish message\n");
}

void BATCHGETDEVICERECORDPLANTASK::PostToAppOut(int32_t code, int64_t device_id, const char* what) {
  HVMESSAGE m{};
  m.id = static_cast<uint32_t>(GetTaskId());
  m.code = code;
  m.extra = device_id;
  msgq* out = context_->GetAppOutQueue(0);
  if (out == nullptr || msgq_post(&m, out) != 0) hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "%s", what);
}
