// The executor tasks that read what a device runs and streams: its current
// software version (the device's or one channel's) and its video streams,
// found through a fallback chain of capability requests. Created by their
// request methods of the context and stepped on the task executor; the record
// is reached only under the device-list lock (IPCAppExecutorDevTask).
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

// Reads device_info basic_info and stores sw_version in the device (channel
// -1) or in the channel with that index. A reply without a MAC value, or for
// a channel the record does not have, is a failure.
class IPCAPPDEVICEGETCURRENTSWVERSIONTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEGETCURRENTSWVERSIONTASK(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                      int32_t channel);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_;
  IpcRequestTarget target_;
};

// The video streams of a camera or a recorder channel (texts 651, 652, 653).
// A camera: video_capability; when that fails the stream configuration
// (video main_conf minor_conf); then the streams themselves (video main
// minor), stored as the device's main and minor stream. A recorder: the
// channel's stream limits and streams in one request, stored in the channel.
class IPCAppDeviceGetCapabilityTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetCapabilityTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  void SetChannel(int32_t channel) { channel_ = channel; }

  enum { kStepCapability = 11, kStepChannel = 12, kStepConfig = 13, kStepStreams = 14 };

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  IpcRequestTarget Target(const IPCDevice* device) const;
  int ReadCapability(int32_t step);
  int ReadStreams(int recorder_channel);

  int32_t channel_ = 0;
};
