// The detection setting tasks that hand a smart-event type its regions, lines
// or motion rectangles, and those that switch its linkage (message push, sound
// and light alarm). Remote device tasks on the handler thread; on success the
// values sent are written into the device model under the device-list lock.
// Each task owns only its values; counts are checked by the request methods.
#pragma once
#include <cstdint>

#include "devicemodel/smart_event_blocks.h"
#include "devicetasks/remote_setting_task.h"

class IPCAPPDevSetMotionDetRegionInfosTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetMotionDetRegionInfosTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // count 0..64.
  void Fill(const HvWDetectionRect_s* rects, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWDetectionRect_s rects_[kMotionRectMax] = {};
  int32_t count_ = 0;
};

class IPCAPPDevSetLineCrossingDetectRegionInfosTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetLineCrossingDetectRegionInfosTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // count 0..4.
  void Fill(const HvWLineCrossingRegion_s* lines, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWLineCrossingRegion_s lines_[kDetectionRegionMax] = {};
  int32_t count_ = 0;
};

// Types 2, 3, 5..13. A region keeps the head position stored with the region
// of the same id; a fish-eye device gets its corners and levels as 0.
class IPCAPPDevReqSetSmartDetectRegionInfosTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevReqSetSmartDetectRegionInfosTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // count 0..4.
  void Fill(int32_t type, const HvWSmartRegion_s* regions, int32_t count);
  const HvWSmartRegion_s* Sent() const { return sent_; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t type_ = 0;
  int32_t count_ = 0;
  HvWSmartRegion_s given_[kDetectionRegionMax] = {};
  HvWSmartRegion_s sent_[kDetectionRegionMax] = {};
};

// The type's message-push switch (motion without push linkage: the channel's
// push switch of "msg_push").
class IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t enabled, int32_t type);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_ = 0;
  int32_t type_ = 0;
};

// The type's sound and light alarm switches, each as far as the linkage
// capability masks say the type drives that alarm.
class IPCAPPDevSetSmartEventAlarmModeTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetSmartEventAlarmModeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t sound, int32_t light, int32_t type);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t sound_ = 0;
  int32_t light_ = 0;
  int32_t type_ = 0;
  int32_t sent_sound_ = 0;
  int32_t sent_light_ = 0;
};

// Types 0..4 (the model keeps their alarm linkage only): the notify section's
// sound and light switches as far as the device has those alarms.
class IPCAPPDevSetDeviceEventAlarmEnabledTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetDeviceEventAlarmEnabledTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t sound, int32_t light, int32_t type);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t sound_ = 0;
  int32_t light_ = 0;
  int32_t type_ = 0;
};
