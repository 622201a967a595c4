// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply).
#include "devicetasks/detection_setting_tasks.h"

#include <cstring>

#include "devicemodel/notification_records.h"

namespace {

// The day's last second, 86399, counts as the end of the day. Without this a period meant to run
// to midnight would end at 23:59, because ToClock drops the seconds.
constexpr int32_t kDayEndSeconds = 86400;
constexpr int32_t kLastSecondKept = 86398;

// A second of the day as hour and minute; past 86398 s it is 24:00.
void ToClock(int32_t seconds, int32_t* hour, int32_t* minute) {
  // 86398 stays and gives 23:59 (82800 s are 23 hours, the other 3598 s are 59 full minutes),
  // while 86399 becomes 86400 and gives 24:00.
  if (seconds > kLastSecondKept) seconds = kDayEndSeconds;
  // A negative time becomes 00:00 and is not refused.
  if (seconds < 0) seconds = 0;
  *hour = seconds / 3600;
  *minute = (seconds - *hour * 3600) / 60;
}

}  // namespace

// ---------------------------------------------------------------- switch

IPCAppDevSetDetectionSwitchTask::IPCAppDevSetDetectionSwitchTask(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetEventSwitchOk, kMsgSetEventSwitchFailed,
                           kMsgSetEventSwitchTimeout) {}

void IPCAppDevSetDetectionSwitchTask::Fill(int32_t type, int32_t enabled) {
  type_ = type;
  enabled_ = enabled;
}

int32_t IPCAppDevSetDetectionSwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetDetectionEnabled(type_, enabled_, replies, KeyTarget(device));
}

// The switch is kept in up to two places: the type's settings block, if it has one, and for the
// eight types listed below also a detection info record of their own. Both must be written, or
// readers of the two would disagree.
void IPCAppDevSetDetectionSwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SmartEventSettings* settings = device->GetSmartEventSettings(type_);
  if (settings != nullptr) settings->enabled = enabled_;
  switch (type_) {
    case SMART_EVENT_MOTION:
      device->GetMotionDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_TAMPER:
      device->GetTamperDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_CRY:
      device->GetCryDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_DEFOCUS:
      device->GetDefocusDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_SCENECHANGE:
      device->GetSceneChangeDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_AUDIOEXCEPTION:
      device->GetAudioExceptionDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_FACE:
      device->GetFaceDetectionInfo()->enabled = enabled_;
      break;
    case SMART_EVENT_VEHICLE:
      device->GetVehicleDetectionInfo()->enabled = enabled_;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- sensitivity

IPCAppDevSetDetectionSensitivityTask::IPCAppDevSetDetectionSensitivityTask(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetMotionOk, kMsgSetMotionFailed, kMsgSetMotionTimeout) {}

void IPCAppDevSetDetectionSensitivityTask::Fill(int32_t type, int32_t enabled, int32_t sensitivity,
                                                int32_t digital_sensitivity) {
  type_ = type;
  enabled_ = enabled;
  sensitivity_ = sensitivity;
  digital_sensitivity_ = digital_sensitivity;
}

// Picks the request by type: motion sends a filled structure, tamper the same three values as
// arguments, and the rest the digital sensitivity alone, without enabled_ or sensitivity_.
int32_t IPCAppDevSetDetectionSensitivityTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = KeyTarget(device);
  if (type_ == SMART_EVENT_MOTION) {
    HvWMotionDetection_s motion{};
    motion.enabled = enabled_;
    motion.sensitivity = sensitivity_;
    motion.digital_sensitivity = digital_sensitivity_;
    return comm->SetMotionDetection(&motion, replies, target);
  }
  if (type_ == SMART_EVENT_TAMPER) {
    return comm->SetTamperDetection(enabled_, sensitivity_, digital_sensitivity_, replies, target);
  }
  // People and cry only; the builder refuses the others.
  return comm->SetDigitalSensitivity(digital_sensitivity_, type_, replies, target);
}

void IPCAppDevSetDetectionSensitivityTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SmartEventSettings* settings = device->GetSmartEventSettings(type_);
  if (settings == nullptr) return;
  switch (type_) {
    case SMART_EVENT_MOTION:
    case SMART_EVENT_TAMPER:
      settings->digital_sensitivity = digital_sensitivity_;
      break;
    // For people and cry the digital value is stored in the block's sensitivity field, unlike
    // motion and tamper, which use digital_sensitivity.
    case SMART_EVENT_PEOPLE:
      settings->sensitivity = digital_sensitivity_;
      break;
    case SMART_EVENT_CRY:
      settings->sensitivity = digital_sensitivity_;
      // Cry also has a record of its own, which is kept equal to the block.
      device->GetCryDetectionInfo()->sensitivity = digital_sensitivity_;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- arming schedules

IPCAPPDevReqSetAlarmingScheduleBeansTask::IPCAPPDevReqSetAlarmingScheduleBeansTask(int32_t* id_out, TaskHost* context,
                                                                                   const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

// Sorts the beans into days, keeping their given order within a day; overlaps and a start after
// the end are not checked. A bean of weekday 1 from 28800 to 64800 becomes the range 08:00 to
// 18:00 in week[1]. No beans at all is valid and gives an empty week.
int IPCAPPDevReqSetAlarmingScheduleBeansTask::ScheduleFromBeans(const ScheduleBean* beans, int32_t count,
                                                                ArmingDay (&week)[kWeekDays]) {
  // week is a reference to the array, so sizeof covers all the days; with a pointer parameter it
  // would not.
  std::memset(week, 0, sizeof week);
  if (count < 0 || (count > 0 && beans == nullptr)) return HV_RESULT_FAILED;
  for (int32_t i = 0; i < count; ++i) {
    const ScheduleBean& bean = beans[i];
    // A day holds 24 periods; a bean that does not fit is refused, never dropped.
    if (bean.weekday < 0 || bean.weekday >= kWeekDays || week[bean.weekday].count >= kScheduleRangeMax) {
      // Drops the beans already placed, so a failure never leaves half a week behind.
      std::memset(week, 0, sizeof week);
      return HV_RESULT_FAILED;
    }
    ArmingDay& day = week[bean.weekday];
    // The old count is the index of the free slot, and the count then includes it.
    HvWTimeRange_s& range = day.ranges[day.count++];
    ToClock(bean.start, &range.start_hour, &range.start_minute);
    ToClock(bean.end, &range.end_hour, &range.end_minute);
  }
  return 0;
}

// On failure week_ is empty but type_ and plan_ are set, and Build does not check for this. The
// caller must heed the result, or an empty schedule could be sent.
int IPCAPPDevReqSetAlarmingScheduleBeansTask::Fill(int32_t type, int32_t plan, const ScheduleBean* beans,
                                                   int32_t count) {
  type_ = type;
  plan_ = plan;
  return ScheduleFromBeans(beans, count, week_);
}

int32_t IPCAPPDevReqSetAlarmingScheduleBeansTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = KeyTarget(device);
  if (plan_ == 0) return comm->SetDetectionArmingSchedule(type_, week_, replies, target);
  const int32_t sound = device->IsSupportSeparateSoundAlarm(key_.channel_id) ? 1 : 0;
  const int32_t light = device->IsSupportSeparateLightAlarm(key_.channel_id) ? 1 : 0;
  // The plan has separate sound and light schedules; both get the same week, with the flags
  // telling which alarms the channel has separately. type_ plays no part here.
  return comm->SetArmingSchedule(sound, light, week_, week_, replies, target);
}

// Chooses the target by the same plan_ test as Build, so the week lands where the request was
// aimed. A type without a settings block leaves target null and nothing is stored.
void IPCAPPDevReqSetAlarmingScheduleBeansTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  ArmingDay* target = nullptr;
  if (plan_ != 0) {
    target = device->GetMsgAlarmPlanSchedule();
  } else if (SmartEventSettings* settings = device->GetSmartEventSettings(type_)) {
    target = settings->arming_schedule;
  }
  // Replaces the entire week, so days without beans become empty in the model. The target must
  // hold kWeekDays days.
  if (target != nullptr) std::memcpy(target, week_, sizeof week_);
}
