// The greeter of a camera (the sounds it plays when someone enters or
// leaves): loading its whole configuration with both sound lists, its switch,
// mute period, crossing line, daily plan, volumes and sounds, and deleting
// and playing its sound files. Remote device tasks on the handler thread; what
// they read or sent goes into the device model under the device-list lock,
// which is never held across a wait. Each task owns only its values.
#pragma once
#include <cstdint>

#include "devicemodel/audio_records.h"
#include "devicetasks/remote_setting_task.h"

// Reads the greeter sections of the key's channel and the device's preset
// sounds; when the device has presets the configuration is stored and the
// file list replaced (presets, then the nine built-in sounds), then the user
// sounds are fetched with a second request and merged in.
class IPCAPPDevLoadGreeterConfigTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevLoadGreeterConfigTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;

 private:
  // Stores what the first reply holds; 1 when the user sounds are to be fetched.
  int StorePresetsAndConfig();
  void MergeUserFiles();
};

class IPCAPPDevSetGreeterCtrlTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetGreeterCtrlTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
};

class IPCAPPDevSetGreeterMuteTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetGreeterMuteTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                              const HvWGreeterMute_s& mute);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWGreeterMute_s mute_;
};

class IPCAPPDevSetGreeterLineTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetGreeterLineTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                              const HvWGreeterLine_s& line);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWGreeterLine_s line_;
};

// The plan switch, and the daily window only when enabled is above 0.
class IPCAPPDevSetGreeterPlanTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetGreeterPlanTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const HvWGreeterPlan_s& plan,
                              int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWGreeterPlan_s plan_;
  int32_t enabled_;
};

// Both volumes, then a sample sound (not awaited).
class IPCAPPDevSetGreeterVolumeTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetGreeterVolumeTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t volume);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t volume_;
};

// The enter and leave sounds (an id below 0 leaves its side); a user sound
// id the file list does not know is added; then the chosen sound plays (not
// awaited).
class IPCAPPDevSetGreeterAudioTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetGreeterAudioTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t library_number,
                               int32_t enter_id, int32_t leave_id);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void OnResponse() override;

 private:
  int32_t library_number_;
  int32_t enter_id_;
  int32_t leave_id_;
};

// Removes the file; a side whose sound it was falls back to the first device
// preset that may play on that side.
class IPCAPPDevDeleteGreeterFileTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevDeleteGreeterFileTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t file_id);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t file_id_;
};

class IPCAPPDevTestGreeterAudioTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevTestGreeterAudioTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t id, int32_t force);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t id_;
  int32_t force_;
};
