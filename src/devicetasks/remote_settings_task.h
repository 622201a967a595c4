// RemoteSettingsTask: what the remote tasks of the network, system and storage
// settings share on top of the remote device run: the key's device and its
// request object reached under the device-list lock for the send and for every
// read or write of the model, the device-wide request target, and the peek
// (read the reply, store the record, the reader's failure as the result).
// Runs on the handler thread; the lock is never held across a wait.
#pragma once
#include <cstdint>
#include <memory>
#include <new>

#include "devicemodel/device.h"
#include "platform/result.h"
#include "tasks/handler_task_bases.h"
#include "tasks/task_host.h"

class RemoteSettingsTask : public IPCBaseRemoteDeviceTask {
 public:
  using IPCBaseRemoteDeviceTask::IPCBaseRemoteDeviceTask;

 protected:
  // The route the key's list kind gives, the device itself, no device type.
  IpcRequestTarget DeviceWideTarget(const IPCDevice* device) const {
    return IpcRequestTarget(device->IsCloudRoute(key_.list_kind, 0), -1, -1);
  }

  // f(device, comm) under the device-list lock; what it returns, or -6 when
  // the device left the list (or has no request object).
  template <class F>
  int32_t WithDevice(F f) {
    LockDeviceList();
    IPCDevice* device = FindDeviceLocked();
    HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
    const int32_t r = comm != nullptr ? static_cast<int32_t>(f(device, comm)) : HV_RESULT_NO_DEVICE;
    UnlockDeviceList();
    return r;
  }

  // When the result is 0: read(device, comm, record) reads the reply (0 or the
  // reader's failure); on success store(device, record) keeps it. A failure
  // becomes result -1 with the reader's code as error code, the model unchanged.
  template <class Record, class Read, class Store>
  void Peek(Read read, Store store) {
    if (result_ != 0) return;
    std::unique_ptr<Record> record(new (std::nothrow) Record());
    if (record == nullptr) {
      result_ = HV_RESULT_FAILED;
      return;
    }
    const int32_t r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      const int read_result = read(device, comm, record.get());
      if (read_result == 0) store(device, *record);
      return read_result;
    });
    if (r != 0) {
      error_code_ = r;
      result_ = HV_RESULT_FAILED;
    }
  }

  // When the result is 0: f(device) under the lock, for the values the task sent.
  template <class F>
  void ApplySent(F f) {
    if (result_ != 0) return;
    WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
      f(device);
      return 0;
    });
  }
};
