// The video and display tasks: stream information and settings, forced key
// frames, the on-screen display (which also names a recorder channel), the
// video-message switch, the condensed-video intervals, a camera displayer's
// screen, screensaver, smart awake and polling, and its weather forecast.
// Remote device tasks on the handler thread; what they read or sent goes into
// the device model under the device-list lock. Each task owns only its values.
#pragma once
#include <cstdint>

#include "devicemodel/image_records.h"
#include "devicemodel/system_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicetasks/remote_setting_task.h"
#include "devicemodel/settings_records.h"

enum {
  kStreamTypeTextLen = 32,
  kWeatherCityTextLen = 65,  // the protocol takes 64 characters
};

// The key channel's main and minor streams; for the cloud list the task keeps
// the address of the cloud server that relayed the request.
class IPCAppDevGetVideoInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevGetVideoInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void OnResponse() override;

 private:
  IpcRequestTarget sent_{};
};

// Both streams of a channel (0-based); smart_codec only where the channel has it.
class IPCAppSetVideoStreamInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppSetVideoStreamInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t channel, const HvWVideoStream_s& main, const HvWVideoStream_s& minor);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t channel_ = 0;
  HvWVideoStream_s main_{};
  HvWVideoStream_s minor_{};
};

class IPCAppSetVideoForceIframeTask : public IPCRemoteSettingTask {
 public:
  IPCAppSetVideoForceIframeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // The caller checked the text fits.
  void Fill(const char* stream_type);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  char stream_type_[kStreamTypeTextLen] = {};
};

// label_count: how many labels the display carries (0..3).
class IPCAppGetVideoOSDInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppGetVideoOSDInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t channel, int32_t label_count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t channel_ = 0;
  int32_t label_count_ = 0;
};

// On a recorder the channel also takes the first label as its name.
class IPCAppSetVideoOSDInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppSetVideoOSDInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t channel, const HvWOsdInfo_s& osd, int32_t label_count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t channel_ = 0;
  int32_t label_count_ = 0;
  HvWOsdInfo_s osd_{};
};

// The one-value display and switch settings, sent device-wide and applied as sent.
class IPCAppDevSettingValuesTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;
  void Fill(int32_t first, int32_t second = 0);

 protected:
  int32_t first_ = 0;
  int32_t second_ = 0;
};

class IPCAPPDevSetVideoMsgSwitchTask : public IPCAppDevSettingValuesTask {
 public:
  IPCAPPDevSetVideoMsgSwitchTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Brightness and stretch mode.
class IPCAppDevSetScreenParamTask : public IPCAppDevSettingValuesTask {
 public:
  IPCAppDevSetScreenParamTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// The switch; the mode sent and stored is always 1.
class IPCAppDevSetScreenSaverTask : public IPCAppDevSettingValuesTask {
 public:
  IPCAppDevSetScreenSaverTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAppDevSetSmartAwakeTask : public IPCAppDevSettingValuesTask {
 public:
  IPCAppDevSetSmartAwakeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// The switch and the interval.
class IPCAppDevSetPollingConfigTask : public IPCAppDevSettingValuesTask {
 public:
  IPCAppDevSetPollingConfigTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAppDevGetCondenseVideoIntervalTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevGetCondenseVideoIntervalTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// ---------------------------------------------------------------- weather forecast

// The number of plans the device takes, reported as the message's value
// (only on success); nothing is stored.
class IPCAPPDevGetWeatherForecastCapabilityTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetWeatherForecastCapabilityTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void Report() override;

 private:
  int32_t plan_count_ = 0;
};

// The switch and city; a reply that cannot be read keeps the model and
// leaves its code as the error code only.
class IPCAPPDevGetWeatherForecastInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetWeatherForecastInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// The plans, replacing the model's (a reply without plans empties it).
class IPCAPPDevGetWeatherForecastPlanTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetWeatherForecastPlanTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDevSetWeatherForecastInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetWeatherForecastInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // The caller checked the city fits.
  void Fill(int32_t enabled, const char* city_id);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_ = 0;
  char city_id_[kWeatherCityTextLen] = {};
};

// At most kWeatherPlanMax plans (the caller checked the count).
class IPCAPPDevSetWeatherForecastPlanTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetWeatherForecastPlanTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(const HvWWeatherPlan_s* plans, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t count_ = 0;
  HvWWeatherPlan_s plans_[kWeatherPlanMax] = {};
};
