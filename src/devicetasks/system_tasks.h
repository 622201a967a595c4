// The remote tasks of a device's system settings: the scheduled reboot (read
// and set), factory reset, cloud unbind, restoring one configuration group,
// the device clock, and the names of a recorder channel and of the device or
// channel. Each is created by its request method and runs once on the handler
// thread (find, send, wait, one re-login, read, report); request values are
// kept by value.
#pragma once
#include <cstdint>

#include "devicemodel/system_records.h"
#include "devicetasks/remote_setting_task.h"

enum {
  kChannelNameLen = 65,
  kDeviceAliasLen = 72,
};

class IPCAPPDEVGETREBOOTINFOTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVGETREBOOTINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDEVTIMINGREBOOTTASK : public IPCRemoteSettingTask {
 public:
  // time must fit the record's 16-character field (the request method checks).
  IPCAPPDEVTIMINGREBOOTTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled, int32_t day,
                            const char* time);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWTimingReboot_s reboot_{};
};

// Through the access-point list (kind 2) a reset device leaves that list with
// its stored password emptied.
class IPCAPPDEVRESETTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVRESETTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDEVUNBINDTASK : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
};

// kind 1 OSD, 2 video, 3 ROI, 4 upnpc, 5 firewall, 6 privacy_mask,
// 7 audio_config; 0 and any other the image group.
class IPCAppDevRecoverIPCConfig : public IPCRemoteSettingTask {
 public:
  IPCAppDevRecoverIPCConfig(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t kind);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t kind_;
};

// The clock is stored even when its reader reports a missing value.
class IPCAppGetDeviceClockInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppGetDeviceClockInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// The name of the recorder channel at a 0-based index below the channel count.
class IPCAPPDEVICESETNVRCHANNELNAMETASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVICESETNVRCHANNELNAMETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t index,
                                    const char* name);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t index_;
  char name_[kChannelNameLen] = {};
};

// Reads the media-encryption switch into the record; the statistics event is
// kept (with the cloud address) only for the cloud list.
class IPCAPPDevGetMediaEncryptSwitchTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void OnResponse() override;
};

// A channel of a multi-channel device through "chm", a device of the local
// lists by its own system name, a device of the cloud list through the cloud.
class IPCAPPMODIFYDEVICEALIASTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPMODIFYDEVICEALIASTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const char* alias);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  char alias_[kDeviceAliasLen] = {};
  int32_t channel_form_ = 0;  // 1 when the name went to a channel
};
