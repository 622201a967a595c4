// A recorder channel's microphone and speaker capability words (mute, volume,
// and the microphone's voice detection and echo cancelling), read from the
// recorder one after the other into the channel record under the device-list
// lock. Any other device ends the task at once with success. Executor thread.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

class IPCAppDeviceGetAudioInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetAudioInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind);
  // The 0-based channel (0 until set).
  void SetChannel(int32_t channel) { channel_ = channel; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_ = 0;
  int32_t failure_ = 0;  // the first failure of the two steps
  int32_t failure_code_ = 0;
};
