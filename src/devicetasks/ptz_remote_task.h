// PtzRemoteTask: what the pan-tilt, preset and tour tasks share on top of the
// remote setting task: the channel the caller named (0-based, -1 the device),
// the target the request went out with (the readers name their sections the
// same way) and the result message's payload: none, the comm id as the value
// (list reads, on success only) or the cloud address as the text (moves on
// the cloud route). Handler thread; the task owns only its values.
#pragma once
#include <cstdint>

#include "devicetasks/remote_setting_task.h"

class PtzRemoteTask : public IPCRemoteSettingTask {
 public:
  PtzRemoteTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t ok_id, int32_t fail_id,
                int32_t timeout_id, int32_t payload_kind = -1);
  void SetChannel(int32_t channel) { channel_ = channel; }
  int32_t GetChannel() const { return channel_; }

 protected:
  void Report() override;
  // The task's channel with the device's type (with_type 0: type -1), kept as sent_.
  IpcRequestTarget SendTarget(const IPCDevice* device, int with_type = 1);
  // For a key of the cloud list: the address of the cloud request whose id the
  // builder left in word_ (or of comm_id_) becomes the task's cloud IP text.
  void FetchMoveCloudIP();

  int32_t channel_ = -1;
  int32_t payload_kind_;
  IpcRequestTarget sent_{};
};
