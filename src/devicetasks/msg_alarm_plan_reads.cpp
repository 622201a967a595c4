/*
 * Copies message-alarm replies from the request object into the device record, either as a week of
 * day schedules or as one plan with its enabled flag. Both functions return the reader's result
 * unchanged.
 */
#include "devicetasks/internal/msg_alarm_plan_reads.h"

#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"

int StoreMsgAlarmWeek(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t sound, int32_t light,
                      IpcRequestTarget target) {
  // A day the reply lacks keeps its count of -1 here.
  DaySchedule sound_week[kWeekDays] = {};
  DaySchedule light_week[kWeekDays] = {};
  for (int d = 0; d < kWeekDays; ++d) sound_week[d].count = light_week[d].count = -1;
  const int read = comm->OnGetWeekSchedule(comm_id, sound, light, sound_week, light_week, target);
  ArmingDay* week = device->GetMsgAlarmPlanSchedule();
  for (int d = 0; d < kWeekDays; ++d) {
    // Light wins: light count 0 with sound count 2 stores the empty light day. A day with neither
    // keeps its old schedule.
    if (light_week[d].count >= 0) {
      week[d] = light_week[d];
    } else if (sound_week[d].count >= 0) {
      week[d] = sound_week[d];
    }
  }
  return read;
}

int StoreMsgAlarmPlan(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t section) {
  HvWPlan_s plans[kPlanEntriesPerChannel] = {};
  int32_t count = 0;
  int32_t enabled = 0;
  const int read = comm->OnGetMsgAlarmPlan(comm_id, section, plans, &count, &enabled);
  // A failed read leaves the stored plan untouched.
  if (read == 0) device->SetMsgAlarmPlan(enabled, plans, count);
  return read;
}
