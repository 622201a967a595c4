// The capabilities needed to share a device or one of its channels: fish-eye
// and pan-tilt of the device (channel -1) or channel, and the device's audio.
// The requests go out together; their replies are taken as they come, each
// stored under the device-list lock (the record's capability-presence word
// set) even when another failed. The task's result is the first failure.
// Executor thread; the task keeps the device's id, never the record.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

class IPCAPPDevGetShareCapabilityTask : public IPCAppExecutorDevTask {
 public:
  enum { kSlots = 16, kSlotFishEye = 0, kSlotPtz = 1, kSlotAudio = 2 };

  // channel: -1 the device, else the 0-based channel.
  IPCAPPDevGetShareCapabilityTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                  int32_t channel);

 protected:
  void OnStart() override;
  // Sends every request that applies and waits itself (nothing for the base to wait on).
  int32_t SendRequest(int32_t step) override;
  // Takes the replies that came; the task ends once none is pending.
  void OnResponse(int32_t step) override;

 private:
  // Reads the reply of slot into the record; 0, or the reader's failure.
  int StoreReply(int slot, int32_t comm_id);
  void KeepFailure(int32_t result, int32_t error_code);

  int32_t slots_[kSlots] = {};  // comm ids still awaited (0: none)
  int32_t channel_;
  int32_t failure_ = 0;  // the first failure of a reply or its read
  int32_t failure_code_ = 0;
};
