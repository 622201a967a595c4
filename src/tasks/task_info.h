// TASKINFO: one entry of the context's task-info list, where a long-running
// job (a login, a firmware check or upgrade, a disk format) keeps its state
// and the last message it posted for one device. Copied whole in and out; the
// list and its lock belong to the host (TaskHost::UpdateTaskInfo).
#pragma once
#include <cstdint>
#include <cstring>

#include "util/msgq.h"

enum : int32_t {
  kTaskInfoFinished = 1,  // an update with this state removes the entry
  kTaskInfoProgress = 2,
  kTaskInfoStarted = 3,
};

struct TASKINFO {
  int32_t kind;  // the task id
  int64_t device_id;
  int32_t state;
  struct {
    int32_t kind;       // the task id again
    uint8_t data[508];  // the last message, as far as it fits
  } detail;
};

// The entry of a task for a device (0: none) in a state, carrying message
// (may be null) cut to the detail area.
inline TASKINFO MakeTaskInfo(int32_t task_id, int64_t device_id, int32_t state, const HVMESSAGE* message) {
  TASKINFO info{};
  info.kind = task_id;
  info.device_id = device_id;
  info.state = state;
  info.detail.kind = task_id;
  if (message != nullptr)
    std::memcpy(info.detail.data, message,
                sizeof info.detail.data < sizeof *message ? sizeof info.detail.data : sizeof *message);
  return info;
}
