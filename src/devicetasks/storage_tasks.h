// The remote tasks of a device's storage and control settings: the loop
// recording switch, SD card and hard-disk tables, formatting an SD card, the
// cloud-storage upload strategy (read and set), the storage assistant figures,
// the playback speeds and the device control information. Each runs once on
// the handler thread (find, send, wait, one re-login, read, report); request
// values are kept by value. Readings go into the device model under the
// device-list lock; a reader's failure leaves the model as it was.
#pragma once
#include <cstdint>

#include "devicemodel/time_plan.h"
#include "devicetasks/remote_setting_task.h"
#include "devicetasks/storage_tables.h"

enum {
  kUploadStrategyChannels = 256,
  kUploadStrategyPlans = 7,
};

class IPCAPPSETSTORAGELOOPSTATUSTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPSETSTORAGELOOPSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t loop);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t loop_ = 0;
};

// The SD-card table (at most 3); a storage module of version 2 or later
// answers from its hard-disk section.
class IPCAPPDEVICEGETSDCARDINFOTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVICEGETSDCARDINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t hard_disk_ = 0;
};

// The disk table: more than 32 disks store nothing and fail with error code 0.
class IPCAPPDEVICEGETHARDDISKINFOTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVICEGETHARDDISKINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Formats one medium by name, reads the storage table again and announces the
// change (broadcast 2). No request method creates it; whoever does names the
// disk (a name that does not fit sends nothing).
class IPCAPPDEVICEFORMATSDCARDTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPDEVICEFORMATSDCARDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const char* disk_name);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;

 private:
  char disk_name_[kFormatDiskNameLen] = {};
  int32_t name_fits_ = 0;
  int32_t hard_disk_ = 0;
};

// Row r of the reply is channel id r; a channel without a row gets mode 0 and
// seven zero plans.
class IPCAPPDevGetCloudStorageUploadStrategyTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetCloudStorageUploadStrategyTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDevSetCloudStorageUploadStrategyTask : public IPCRemoteSettingTask {
 public:
  // count must be 0..256 (the request method checks); the plans are seven.
  IPCAPPDevSetCloudStorageUploadStrategyTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                             const int32_t* channel_ids, int32_t count, int32_t upload_mode,
                                             const HvWPlan_s* plans);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWPlan_s plans_[kUploadStrategyPlans] = {};
  int32_t channel_ids_[kUploadStrategyChannels] = {};
  int32_t count_ = 0;
  int32_t upload_mode_ = 0;
};

// One get of the storage loop and the key channel's video streams; a camera
// whose audio the account may use then reads its microphone bitrate.
class IPCAPPLOADSTORAGEASSISTANTINFOTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPLOADSTORAGEASSISTANTINFOTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void OnResponse() override;

 private:
  IpcRequestTarget sent_{};
  int32_t hard_disk_ = 0;
  int32_t camera_ = 0;
  int32_t first_video_ = 0;
  int32_t audio_ = 0;
};

// At most 16 speeds, each "numerator/denominator".
class IPCAPPGETPLAYBACKSCALECAPABILITYTASK : public IPCRemoteSettingTask {
 public:
  IPCAPPGETPLAYBACKSCALECAPABILITYTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// LED, target tracking, image switch and common image settings of the key's
// channel, and the audio volumes, in one get built from its module capabilities.
class IPCAppDevLoadDeviceControlInfoTask : public IPCRemoteSettingTask {
 public:
  IPCAppDevLoadDeviceControlInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  IpcRequestTarget sent_{};
};
