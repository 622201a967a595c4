// The request methods of the detection setting tasks: each copies its
// arguments into a new remote device task and posts it to the handler thread;
// the task finds the device itself. No lock is taken here.
#include "context/ipc_app_context.h"

#include <new>

#include "devicetasks/detection_setting_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kToHandler = 0;

}  // namespace

int IPCAppContext::DevSetDetectionSwitch(int32_t* id_out, int32_t type, int32_t enabled, const IpcDeviceKey* key) {
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAppDevSetDetectionSwitchTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->Fill(type, enabled);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevSetDetectionSensitivity(int32_t* id_out, int32_t type, int32_t digital_sensitivity,
                                              const IpcDeviceKey* key) {
  if (key == nullptr) return HV_RESULT_FAILED;
  auto* task = new (std::nothrow) IPCAppDevSetDetectionSensitivityTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->Fill(type, -1, -1, digital_sensitivity);
  return PostTask(task, kToHandler);
}

int IPCAppContext::DevReqSetAlarmingScheduleBeans(int32_t* id_out, const IpcDeviceKey* key, int32_t plan, int32_t type,
                                                  int32_t count, const ScheduleBean* beans) {
  if (key == nullptr) return HV_RESULT_FAILED;
  // The schedule is checked before a task exists, so a refusal leaves no id behind.
  ArmingDay week[kWeekDays];
  if (IPCAPPDevReqSetAlarmingScheduleBeansTask::ScheduleFromBeans(beans, count, week) != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                 "IPCAppContext:: DevReqSetAlarmingScheduleBeans refused: a weekday or a day's periods out of range\n");
    return HV_RESULT_FAILED;
  }
  auto* task = new (std::nothrow) IPCAPPDevReqSetAlarmingScheduleBeansTask(id_out, this, *key);
  if (task == nullptr) return HV_RESULT_FAILED;
  task->Fill(type, plan, beans, count);
  return PostTask(task, kToHandler);
}
