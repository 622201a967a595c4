// The people filter of one detection kind and wide dynamic range of a camera
// or recorder channel. Remote device tasks on the handler thread; what they
// sent goes into the device model under the device-list lock. Each task owns
// only its values.
#pragma once
#include <cstdint>

#include "devicetasks/remote_setting_task.h"

// The detection kinds of the people filter (the AI capability's feature bits).
enum : int32_t {
  kPeopleFilterMotion = 1,
  kPeopleFilterLineCrossing = 2,
  kPeopleFilterIntrusion = 4,
  kPeopleFilterRegionEntrance = 8,
  kPeopleFilterRegionExiting = 16,
  kPeopleFilterTargetTrack = 32,
};

// Motion and target tracking take the flag alone; line crossing and the
// region kinds send their whole list again with every entry's flag changed.
// An unknown kind sends nothing (-1).
class IPCAppDevSetAIPeopleEnhanceOnTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetAIPeopleEnhanceOnTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t kind,
                                    int32_t value);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t SendRegions(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies);

  int32_t kind_;
  int32_t value_;
};

// With backlight coexistence "wide_dynamic" = value, else "backlight" 2 or 0;
// "wd_gain" with a nonzero value. The gain is stored even when not sent.
class IPCAPPDEVSETWIDEDYNAMICTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETWIDEDYNAMICTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t value, int32_t gain);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t value_;
  int32_t gain_;
};
