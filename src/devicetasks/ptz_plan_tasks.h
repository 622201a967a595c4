// The pan-tilt plan tasks: the multi-point weekly plan, the pre/delay
// recording of plans, the park action and smart target tracking. Remote
// device tasks on the handler thread; what they read or sent goes into the
// device model under the device-list lock. Each owns only its values.
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/ptz_records.h"
#include "devicetasks/ptz_remote_task.h"
#include "util/hv_array_list.h"

// The action type every multi-point plan entry is sent with.
constexpr int32_t kMultiPointActionType = 4;

// Sends every entry for each of the seven weekdays (day bit, action type 4)
// and on success keeps the entries as the device's plan list, each marked
// for all days with that action type.
class IPCAPPDEVSETMULTIPOINTPLANTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETMULTIPOINTPLANTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  // Copies start time, end time, action id and row of each entry (null: none).
  // -1 (nothing kept) when the entries do not fit one weekday's table.
  int Fill(const HvArrayList<HvWPTZPLAN_s>* entries);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  std::vector<HvWPTZPLAN_s> entries_;
};

// Reads all seven weekday tables; the device keeps the first day that has rows.
class IPCAPPDEVGETMULTIPOINTPLANTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETMULTIPOINTPLANTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Pre-record and delay-record seconds (kept as one word: PtzPackPair).
class IPCAPPDEVGETPLANADVANCETASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETPLANADVANCETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDEVSETPLANADVANCETASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETPLANADVANCETASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t pre_record, int32_t delay_record);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t values_[2] = {};
};

class IPCAPPDEVGETPARKTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVGETPARKTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDEVSETPARKTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVSETPARKTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(const HvWParkConfig_s& park) { park_ = park; }

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  HvWParkConfig_s park_{};
};

// The tracking switches of the key's channel; reports the comm id.
class IPCAPPDEVICEGETTARGETTRACKSTATUSTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVICEGETTARGETTRACKSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// Target tracking on or off; people tracking only where the channel's AI
// capability offers it (bit 0x20); vehicle tracking never.
class IPCAPPDEVICESETTARGETTRACKSTATUSTASK : public PtzRemoteTask {
 public:
  IPCAPPDEVICESETTARGETTRACKSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t enabled, int32_t people_enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_ = 0;
  int32_t people_enabled_ = 0;
  int32_t people_sent_ = 0;
};
