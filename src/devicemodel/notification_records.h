// Records of the detection-switch, notification, alarm, plan and capability
// readers and requests: the motion and login-error switches, a kind's notify
// settings, the camera-wide message alarm, the alarm-audio capability, the
// user-defined alarm audios, a multi-sensor linkage row and the firmware
// notice. Plain records owned by the caller; field order is fixed.
#pragma once
#include <cstdint>

enum {
  kAlarmAudioTypeMax = 13,  // alarm sound types of the capability block
  kUserDefAudioMax = 3,     // user-defined audios the device model keeps
  kUserDefAudioNameLen = 128,
  kLinkageSensorMax = 4,       // sensors of one linkage row
  kPlanEntriesPerChannel = 6,  // push_plan_1..6, alarm_plan_1..6
  kUpgradeTextLen = 256,
  kUpgradeLogLen = 1024,
  kEventIdSlotLen = 64,  // one event id of an id list
};

// Alarm-mode bits of the message alarm ("alarm_mode" list words).
enum : int32_t {
  kAlarmModeSound = 0x1,
  kAlarmModeLight = 0x2,
};

struct HvWMotionDetection_s {
  int32_t enabled;
  int32_t sensitivity;          // 0 low, 1 medium, 2 high
  int32_t digital_sensitivity;  // 1..100
  int32_t people_enabled;
  int32_t vehicle_enabled;
};

struct HvWUnusualDetection_s {
  int32_t enabled;
  int32_t max_num_err;  // 3..10
};

struct HvWEventNotifyInfo_s {
  int32_t msg_push_enabled;
  int32_t record_enabled;
  int32_t sound_alarm_enabled;
  int32_t light_alarm_enabled;
};

struct HvWEventMsgAlarm_s {
  int32_t alarm_type;
  int32_t light_type;
  int32_t sound_alarm_enabled;
  int32_t light_alarm_enabled;
};

struct HvWMsgAlarmInfo_s {
  int32_t enabled;
  int32_t alarm_type;
  int32_t alarm_mode;  // kAlarmMode... bits
  int32_t light_type;
  int32_t sound_alarm_enabled;
  int32_t light_alarm_enabled;
};

struct HvWAlarmAudioTypeCapability_s {
  int32_t alarm_type_num;
  int32_t alarm_type[kAlarmAudioTypeMax];
  int32_t event_separate_audio_alarm_support;
  int32_t usr_def_audio_alarm_support;
  int32_t usr_def_audio_alarm_max_num;
};

struct HvWUserDefAudio_s {
  int32_t id;
  char name[kUserDefAudioNameLen];
};

struct HvWMultiSensorLinkage_s {
  int32_t instance;  // n of the row "<section>_<n>"
  int32_t linkage_sensor_list[kLinkageSensorMax];
  int32_t linkage_sensor_num;
  int32_t enabled;
};

struct HvWNewFirmware_s {
  int32_t fw_update_type;
  int32_t not_show;
  int32_t fw_new_notify;
};

struct HvWUpgradeInfo_s {
  char type[kUpgradeTextLen];
  char release_date[kUpgradeTextLen];
  char release_log[kUpgradeLogLen];
  char release_log_url[kUpgradeTextLen];
  char download_url[kUpgradeTextLen];
  char location[kUpgradeTextLen];
  char version[kUpgradeTextLen];
};

static_assert(sizeof(HvWAlarmAudioTypeCapability_s) == 68, "HvWAlarmAudioTypeCapability_s size");
static_assert(sizeof(HvWUserDefAudio_s) == 132, "HvWUserDefAudio_s size");
static_assert(sizeof(HvWMultiSensorLinkage_s) == 28, "HvWMultiSensorLinkage_s size");
