// Lock order: the device-list lock, inside it the request object's engine lock.
#include "devicetasks/message_push_plan_task.h"

#include <algorithm>

#include "devicemodel/device.h"
#include "tasks/task_host.h"
#include "util/hvwlog.h"

namespace {
// Splits the collected push-plan entries into groups of at most eight, sends each group, waits for
// its reply and then stores the same values in the device record. The entries lie in parallel
// vectors filled by AddEntry before Run, so one entry index addresses them all. result_ carries
// the first failure out of the loop to Report.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

IPCAPPDEVSETMESSAGEPUSHPLANTASK::IPCAPPDEVSETMESSAGEPUSHPLANTASK(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key)
    : IPCBaseDeviceTask(id_out, context, key) {
  SetTexts(kMsgSetNotifyAlarmOk, kMsgSetNotifyAlarmFailed, kMsgSetNotifyAlarmTimeout);
}

void IPCAPPDEVSETMESSAGEPUSHPLANTASK::AddEntry(int32_t enabled, const HvWPlan_s* plans, int32_t count,
                                               int32_t channel_index) {
  // A count of 9 becomes 6 and a count of -2 becomes 0.
  const int32_t n = std::max(0, std::min<int32_t>(count, kPushPlanSlots));
  enabled_.push_back(enabled);
  counts_.push_back(n);
  channels_.push_back(channel_index);
  // Unused slots are padded with empty records, because SendGroup finds the plans of entry i at i
  // * 6: entry 2 must start at 12.
  for (int32_t k = 0; k < kPushPlanSlots; ++k) plans_.push_back(plans != nullptr && k < n ? plans[k] : HvWPlan_s{});
}

int IPCAPPDEVSETMESSAGEPUSHPLANTASK::SendGroup(size_t first, size_t n) {
  const int32_t count = static_cast<int32_t>(n);
  int32_t id = HV_RESULT_FAILED;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* d = access.device();
  HVWCOMMHLIPC* comm = d != nullptr ? d->GetComm() : nullptr;
  if (comm != nullptr) {
    const IpcRequestTarget target(d->IsCloudRoute(key_.list_kind, 0), -1, -1);
    id = comm->SetMsgPushPlan(&channels_[first], &enabled_[first], &plans_[first * kPushPlanSlots], &counts_[first],
                              count, d->GetType(), context_->ReplyQueue(), target);
  }
  // Released before the wait, so the device list is not held while the reply is awaited; the
  // record is looked up afresh afterwards.
  access.Release();
  if (id <= 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Failed to set message push plan\n");
    return d == nullptr ? HV_RESULT_NO_DEVICE : HV_RESULT_FAILED;
  }
  WaitCommReply(id);
  if (result_ != 0) return result_;
  const IPCDeviceAccess store = AccessDevice();
  if (IPCDevice* stored = store.device()) {
    stored->SetMessagePushPlan(&enabled_[first], &plans_[first * kPushPlanSlots], &counts_[first], &channels_[first],
                               count);
  }
  return 0;
}

int IPCAPPDEVSETMESSAGEPUSHPLANTASK::Run() {
  result_ = FindDevice();
  for (size_t first = 0; result_ == 0 && first < enabled_.size(); first += kPushPlanGroup) {
    // Twenty entries go out as 8, 8 and 4.
    result_ = SendGroup(first, std::min<size_t>(kPushPlanGroup, enabled_.size() - first));
  }
  Report();
  return 0;
}
