// The image tasks of a camera or recorder channel: image switches (flip,
// rotation, night vision, all at once), the white lamp, the image scene list
// and scene settings, and the LED indicator. Remote device tasks on the
// handler thread; what they read or sent goes into the device model under the
// device-list lock. Each task owns only its values.
#pragma once
#include <cstdint>

#include "devicemodel/capability_blocks.h"
#include "devicetasks/remote_setting_task.h"

// Reads the key channel's image switch section into its image switch block.
class IPCAPPDEVGETIMAGESWITCHTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVGETIMAGESWITCHTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  IpcRequestTarget sent_{};
};

// Flip (mask bit 0) and rotation (bit 1); other bits are ignored.
class IPCAPPDEVSETIMAGESWITCHTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETIMAGESWITCHTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t mask, int32_t flip_type, int32_t rotate_type);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t mask_ = 0;
  ImageSwitchConfig values_{};
};

// The whole image switch record; main_scene_mode only with its scene flag.
class IPCAppDevSetImageAllSwicthTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevSetImageAllSwicthTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(const ImageSwitchConfig& config) { config_ = config; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  ImageSwitchConfig config_{};
};

// The channel's image scene list (whether the image switch may carry main_scene_mode).
class IPCAppDevGetImageCapabilityTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevGetImageCapabilityTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t list_channel_ = 1;
};

// One scene's image settings (0 common, 1 autoday, 2 autonight, 3 shedday,
// 4 shednight) and, where the device offers it, its area compensation region.
class IPCAppDevGetImageOptonTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevGetImageOptonTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t scene) { scene_ = scene; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t scene_ = 0;
  IpcRequestTarget sent_{};
};

class IPCAPPDEVSETNIGHTVISIONTYPETASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETNIGHTVISIONTYPETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t mode) { mode_ = mode; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t mode_ = 0;
};

// A smart white light takes its mode (and, in manual mode 2, its level);
// another white lamp takes the level as its intensity.
class IPCAPPDEVSETWHITELAMPLEVELTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVSETWHITELAMPLEVELTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t mode, int32_t level);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t mode_ = 0;
  int32_t level_ = 0;
  int32_t smart_ = 0;  // what the send chose
};

class IPCAPPDEVICESETLEDSTATUSTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVICESETLEDSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t enabled) { enabled_ = enabled; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_ = 0;
};
