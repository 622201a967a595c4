// The detection setting tasks of a camera or recorder channel: a smart-event
// type's switch, its sensitivity and its weekly arming schedule (or the
// message-alarm plan's). Remote device tasks on the handler thread; on success
// the values sent are written into the device model under the device-list
// lock. Each task owns only its values.
#pragma once
#include <cstdint>

#include "devicemodel/smart_event_blocks.h"
#include "devicetasks/remote_setting_task.h"

// One schedule bean: seconds of the day and a weekday (0 sunday .. 6 saturday).
struct ScheduleBean {
  int32_t unused1;
  int32_t start;
  int32_t end;
  int32_t weekday;
  int32_t unused2;
};

class IPCAppDevSetDetectionSwitchTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetDetectionSwitchTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t type, int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t type_ = 0;
  int32_t enabled_ = 0;
};

// Motion (0) and tamper (1) take the switch and sensitivity when 0 or more and
// the digital sensitivity when 1..100; people (3) and cry (19) the digital
// sensitivity alone; any other type is refused (nothing sent).
class IPCAppDevSetDetectionSensitivityTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetDetectionSensitivityTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t type, int32_t enabled, int32_t sensitivity, int32_t digital_sensitivity);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_ = -1;
  int32_t sensitivity_ = -1;
  int32_t digital_sensitivity_ = 0;
  int32_t type_ = 0;
};

// plan 0: the type's arming schedule (motion, tamper, defocus and audio
// exception have none: refused); plan 1: the message-alarm plan's sound and
// light schedules, as far as the channel alarms separately.
class IPCAPPDevReqSetAlarmingScheduleBeansTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevReqSetAlarmingScheduleBeansTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // The week of the beans: a time past 86398 s is 24:00. -1 (week left
  // empty) for a null list with a count, a weekday outside 0..6 or a day of
  // more than 24 periods.
  static int ScheduleFromBeans(const ScheduleBean* beans, int32_t count, ArmingDay (&week)[kWeekDays]);
  // ScheduleFromBeans into the task.
  int Fill(int32_t type, int32_t plan, const ScheduleBean* beans, int32_t count);
  const ArmingDay* Schedule() const { return week_; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t type_ = 0;
  int32_t plan_ = 0;
  ArmingDay week_[kWeekDays] = {};
};
