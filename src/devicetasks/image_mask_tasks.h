// The executor tasks of a channel's masks, capabilities and image settings:
// the lens-mask switch, the pan-tilt and OSD capabilities, the privacy mask
// (cover) and ROI regions, one image setting of a scene and the anti-flicker
// frequency. Stepped on the executor thread; each step reaches the device
// record under the device-list lock only. Each task owns copies of its values.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

// What these tasks share: the channel (0-based, -1 the device) and its target.
class IPCAppChannelDevTask : public IPCAppExecutorDevTask {
 public:
  IPCAppChannelDevTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, int32_t channel);

 protected:
  IpcRequestTarget ChannelTarget(const IPCDevice* device) const;
  // A recorder keeps these settings per channel: its channel record, else null.
  IPCChannel* RecorderChannel(IPCDevice* device) const;
  // The device's type, read under the lock (-1 when it left the list).
  int32_t DeviceType();
  // The end of a region read's step: a reader's failure as the result, and a
  // recorder's good first read goes on to its channel switch.
  void AfterRegionRead(int reader, int32_t step, int32_t type);

  int32_t channel_;
};

// The lens-mask switch; the result message carries it as its value (only on
// success). A channel's failed session does not take the device offline.
class IPCAPPDEVICEGETLENSMASKTASK : public IPCAppChannelDevTask {
 public:
  IPCAPPDEVICEGETLENSMASKTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                              int32_t channel);
  void OnSessionError() override;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t lens_mask_ = 0;
};

// The pan-tilt capability of a recorder channel or a multi-sensor device (a
// camera ends at once with 0): into the channel's block where the channel has
// private pan-tilt control, else the device's.
class IPCAppDeviceGetPTZCapabilityTask : public IPCAppChannelDevTask {
 public:
  using IPCAppChannelDevTask::IPCAppChannelDevTask;

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// The OSD capability of a camera (other devices end at once with 0).
class IPCAppDeviceGetOsdCapabilityTask : public IPCAppChannelDevTask {
 public:
  using IPCAppChannelDevTask::IPCAppChannelDevTask;

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// 11: the cover regions; 12 (recorders, after a good 11): the channel's cover
// switch. Texts 678, 679, 680.
class IPCAppDeviceGetCoverRegionInfoTask : public IPCAppChannelDevTask {
 public:
  IPCAppDeviceGetCoverRegionInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                     int32_t channel);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// 11: the switch (only when it differs from the stored one); 12: the regions.
// On success the record goes to the recorder channel or the device. Texts
// 681, 682, 683.
class IPCAppDeviceSetCoverRegionInfoTask : public IPCAppChannelDevTask {
 public:
  IPCAppDeviceSetCoverRegionInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                     int32_t channel, const CoverRegionInfo& cover);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  CoverRegionInfo cover_;
};

// 11: both ROI records; 12 (recorders, after a good 11): the channel's ROI
// switch of the cover module.
class IPCAppDeviceGetROIRegionInfoTask : public IPCAppChannelDevTask {
 public:
  using IPCAppChannelDevTask::IPCAppChannelDevTask;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// 11: both switches (only when either differs from the stored ones); 12: both
// regions with their levels. On success both records are stored.
class IPCAppDeviceSetROIRegionInfoTask : public IPCAppChannelDevTask {
 public:
  IPCAppDeviceSetROIRegionInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                   int32_t channel, const ROIRegionInfo& main_roi, const ROIRegionInfo& minor_roi);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  ROIRegionInfo main_;
  ROIRegionInfo minor_;
};

// 11: one setting (option index) of the scene; with the region flag 12
// instead: the record's area compensation region. On success the record is
// the scene's, in the recorder channel or the device. Texts 675, 676, 677.
class IPCAppDeviceSetImageOptionTask : public IPCAppChannelDevTask {
 public:
  IPCAppDeviceSetImageOptionTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                 int32_t channel, const ImageOption& option, int32_t option_index, int32_t scene,
                                 int32_t region);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  ImageOption option_;
  int32_t option_index_;
  int32_t scene_;
  int32_t region_;
};

// 10: "flicker" of the image switch; 11: the sensor frame rate; after 11 the
// record goes to the device. Any failed step ends the task.
class IPCAppDevGetHZTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevGetHZTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HzConfig hz_{};
};

// 10: the flicker; 11: the sensor frame rate; after 11 the record goes to the
// device. Any failure ends at once.
class IPCAppDevSetHZTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDevSetHZTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind, const HzConfig& hz);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  HzConfig hz_;
};
