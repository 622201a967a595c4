// The device-wide alarm of a camera (siren and warning light: switch, mode,
// sound type, separate sound and light switches, weekly plan, a manual alarm)
// and three analytic features (heat map, passenger flow, multi-sensor
// linkage). Remote device tasks on the handler thread: one request each, then
// the values sent (or the reply) go into the device model under the
// device-list lock. Each task owns only its values.
#pragma once
#include <cstdint>

#include "devicemodel/image_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/time_plan.h"
#include "devicetasks/remote_setting_task.h"

enum {
  kAlarmPlanEntryMax = 6,  // alarm_plan_1 .. alarm_plan_6
};

class IPCAPPDevSetDeviceAlarmEnabledTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetDeviceAlarmEnabledTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
};

// selector 0: the alarm sound type; otherwise the alarm mode (kAlarmMode... bits).
class IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetDeviceAlarmModeOrSoundTypeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                             int32_t selector, int32_t value);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t selector_;
  int32_t value_;
};

// The switches the device alarms separately ("msg_alarm_separate_list") are
// sent; both values are stored.
class IPCAPPDevSetMsgAlarmSeparateModeTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetMsgAlarmSeparateModeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t sound,
                                       int32_t light);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t sound_;
  int32_t light_;
};

// The caller's send flags choose what is sent and stored.
class IPCAPPDevSetMsgAlarmTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetMsgAlarmTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t send_sound,
                           int32_t sound, int32_t send_light, int32_t light);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t sound_;
  int32_t light_;
  int32_t send_sound_;
  int32_t send_light_;
};

// At most six entries (the request method refuses more).
class IPCAPPDEVSETDEVICEALARMPLANTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETDEVICEALARMPLANTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled,
                                  const HvWPlan_s* entries, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
  HvWPlan_s entries_[kAlarmPlanEntryMax] = {};
  int32_t count_ = 0;
};

// Reads the message-alarm plan of a channel: the separate sound and light
// weeks when the device alarms them separately, else the plan entries of the
// channel's section. No request method creates it.
class IPCAPPDEVGETALARMPLANTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVGETALARMPLANTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t channel_id);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t channel_id_;
  // What was asked, so the reply is read as it was asked.
  int32_t sound_ = 0;
  int32_t light_ = 0;
};

// action 0 starts the alarm and reports the seconds it sounds (payload kind
// 0); any other action stops it.
class IPCAPPDEVREQDOMANUALALARMTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVREQDOMANUALALARMTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t action);
  int32_t GetCountdown() const { return countdown_; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void Report() override;

 private:
  int32_t action_;
  int32_t countdown_ = 0;
};

// The device itself and channel 0 both address section 1.
class IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETHEATMAPSWITCHSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
};

// Reads the heat map of a period; the values are checked and dropped (no
// caller takes them yet). -128: the device has no values for the period.
class IPCAPPDEVICEGETHEATMAPINFOTASK : public IPCRemoteSettingTask {
 public:
  enum { kTextLen = 512 };
  IPCAPPDEVICEGETHEATMAPINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t channel_id,
                                 int64_t start_time, int64_t end_time, const char* text, int32_t value);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t channel_id_;
  int64_t start_time_;
  int64_t end_time_;
  char text_[kTextLen] = {};  // kept, not used
  int32_t value_;             // kept, not used
};

class IPCAPPDEVSETPASSENGERFLOWSETTINGTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETPASSENGERFLOWSETTINGTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                       const HvWPassengerFlowConfig_s& setting);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWPassengerFlowConfig_s setting_;
};

// kind 1 close-up, 2 stitching (another kind: nothing sent, failure).
class IPCAppDevSetMultiSensorLinkageOnTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetMultiSensorLinkageOnTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled,
                                       int32_t number, int32_t kind);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
  int32_t number_;
  int32_t kind_;
};
