// The request methods of the record-plan tasks: one device's plan read or
// written (executor; -6 and no task for a device the key does not find) and
// the plans of every camera of a list.
#include "context/ipc_app_context.h"

#include <new>

#include "context/internal/remote_task_post.h"
#include "devicetasks/record_plan_tasks.h"
#include "util/hvwlog.h"

int IPCAppContext::DevGetRecordPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int internal) {
  return PostExecutorTaskFor(
      this, key, GetAppOutQueue(internal), [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
        return new (std::nothrow) IPCDevRecordPlanTask(id_out, this, device, k.list_kind, &channel, 1);
      });
}

int IPCAppContext::DevSetRecordPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t count,
                                    const RecordPlanPeriod* periods, int32_t enabled) {
  // The plan is checked before a task exists: a refusal leaves no id behind.
  RecordPlan plan{};
  if (IPCDevRecordPlanTask::PlanFromPeriods(periods, count, enabled, &plan) != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                 "IPCAppContext:: DevSetRecordPlan refused: a weekday outside 0..6 or more than 10 periods a day\n");
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    auto* task = new (std::nothrow) IPCDevRecordPlanTask(id_out, this, device, k.list_kind, &channel, 1);
    if (task != nullptr) task->SetPlanFromPeriods(count, periods, enabled);
    return task;
  });
}

int IPCAppContext::DevRecordPlan(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t on) {
  // The switch is checked after the lookup, as callers expect -6 first; it
  // selects nothing further.
  int refused = 0;
  const int r =
      PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
        if (on != 0 && on != 1) {
          refused = 1;
          return nullptr;
        }
        return new (std::nothrow) IPCDevRecordPlanTask(id_out, this, device, k.list_kind, &channel, 1);
      });
  return refused ? HV_RESULT_FAILED : r;
}

int IPCAppContext::BatchGetDeviceRecordPlan(int32_t* id_out, int32_t list_kind, int /*internal*/) {
  auto* task = new (std::nothrow) BATCHGETDEVICERECORDPLANTASK(id_out, this, list_kind);
  if (task == nullptr) return HV_RESULT_FAILED;
  return PostTask(task, 1);
}
