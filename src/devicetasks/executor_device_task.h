// IPCAppExecutorDevTask: what every executor device task adds to the step
// machine of IPCSimpleBaseExecutorTask. A step reaches the device record only
// under the device-list lock, also while it hands a request to the record's
// request object and while it reads the reply back, so a record that a removal
// or a list reload takes away meanwhile is never touched (the task finds its
// record by key; the reference the base holds only keeps the record it was
// made for from being freed). Runs on the executor thread; no state of its own.
#pragma once
#include <cstdint>

#include "devicemodel/device.h"
#include "devicemodel/hvwcommhlipc.h"
#include "tasks/executor_task_bases.h"
#include "tasks/task_host.h"

class IPCAppExecutorDevTask : public IPCSimpleBaseExecutorTask {
 public:
  using IPCSimpleBaseExecutorTask::IPCSimpleBaseExecutorTask;

 protected:
  // The task's record; only under the device-list lock. The login overrides it
  // (it runs whatever the record's list membership).
  virtual IPCDevice* TaskDeviceLocked() { return FindDeviceLocked(); }

  // The device-wide target: route by the task's list kind, channel -1, device type -1.
  IpcRequestTarget DeviceTarget(const IPCDevice* device) const {
    return IpcRequestTarget(device->IsCloudRoute(list_kind_, 0), -1, -1);
  }

  // Calls send(device, comm) under the device-list lock and returns its comm
  // id. A record that is gone (or has no request object) ends the task with
  // -13 and nothing is sent (0x80000000).
  template <class Send>
  int32_t SendToDevice(Send send) {
    IPCDeviceAccess access = AccessTaskDevice();
    HVWCOMMHLIPC* comm = access.comm();
    const int32_t id = comm != nullptr ? send(access.device(), comm) : kCommIdNotSent;
    access.Release();
    if (comm == nullptr) EndDeviceGone();
    return id;
  }

  // Calls read(device, comm) under the device-list lock and returns its
  // result; -1 when the record is gone.
  template <class Read>
  int WithDevice(Read read) {
    const IPCDeviceAccess access = AccessTaskDevice();
    return access.comm() != nullptr ? read(access.device(), access.comm()) : -1;
  }
  // The task's record (TaskDeviceLocked) under the device-list lock for the
  // guard's scope.
  IPCDeviceAccess AccessTaskDevice() {
    return IPCDeviceAccess(DeviceList(), [this] { return TaskDeviceLocked(); });
  }

  // The next step (-1 ends the task). Unlike SetNextStep it keeps the comm id,
  // so a reply step may still read its reply after choosing what follows.
  void GoToStep(int32_t step) {
    step_ = step;
    SetState(step == -1 ? kStateDone : kStateSend);
  }
  // Result -13 and the end of the task (logged).
  void EndDeviceGone();
  // 1 when the reply arrived (result 0 or the device's own code), so a probe
  // that answers with an error can still be read.
  int ReplyArrived() const { return result_ == 0 || result_ == HV_RESULT_SERVER_CODE ? 1 : 0; }
};
