// The state of a wireless bridge (CPE) in rounds: its 5 GHz WDS link and
// status with its LAN, then its WAN status and "sys", at most one round every
// five seconds until the whole-task time-out ends the task (its final message
// carries the time-out). A message with result 0 and the task id marks each
// round that was read whole. The task works in list kind 3 (the bridges'
// list): a device that is not a member ends it at once with -13. Executor
// thread; the records are written under the device-list lock.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

class IPCAPPDEVGETCPEINFOTASK : public IPCAppExecutorDevTask {
 public:
  enum { kCpeListKind = 3 };
  IPCAPPDEVGETCPEINFOTASK(int32_t* id_out, TaskHost* context, IPCDevice* device);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void ReadWirelessLan();
  void ReadWanSys();

  int64_t last_round_s_ = 0;  // wall-clock seconds
};
