// IPCRemoteSettingTask: a remote device task of one request (handler thread),
// written as the feature families need it: Build states what is sent, Apply
// what the reply or the sent values change in the device model. Both run with
// the device-list lock held, so the record and its request object cannot go
// while the request is handed over or the reply read; the lock is never held
// across the wait. The task owns only its own values.
#pragma once
#include <cstdint>
#include <memory>
#include <new>

#include "devicemodel/device.h"
#include "devicemodel/hvwcommhlipc.h"
#include "platform/result.h"
#include "tasks/handler_task_bases.h"
#include "tasks/task_host.h"

class IPCRemoteSettingTask : public IPCBaseRemoteDeviceTask {
 public:
  // The three texts the result message is chosen from.
  IPCRemoteSettingTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t ok_id = kMsgSuccess,
                       int32_t fail_id = kMsgFailed, int32_t timeout_id = kMsgTimeout);

 protected:
  // The comm id of the request sent (<= 0: nothing was sent).
  virtual int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) = 0;
  // Runs only for result 0; may set the result and the error code. A device
  // that left the list while the reply was on its way makes the result -6.
  virtual void Apply(IPCDevice* /*device*/, HVWCOMMHLIPC* /*comm*/) {}

  int32_t SendRequest() override;
  void OnResponse() override;

  // The device itself: the key's route, channel -1, device type -1.
  IpcRequestTarget DeviceWide(const IPCDevice* device) const;
  // A channel (0-based id) with the device's type, or -1 as the type.
  IpcRequestTarget ChannelOf(const IPCDevice* device, int32_t channel_id, int with_type = 1) const;
  // The key's channel with the device's type.
  IpcRequestTarget KeyTarget(const IPCDevice* device) const;
  // A reader failed: result -1, its result as the error code, and the log line
  // "IPCAppHandler:: Failed to peek <what>" when what is given.
  void ReaderFailed(int reader_result, const char* what);
  // A peek's outcome as the task's: the reader's result becomes the error code
  // and, when it failed, the result becomes mapped (-1 unless map is set:
  // then as the comm results are mapped).
  void TakePeekResult(int reader_result, int map, const char* what);
  // Inside Apply: read(record) reads the reply into a fresh Record (on the
  // heap: some are tens of kilobytes); on success store(record) keeps it, else
  // the reader's result is the error code and the result -1, the model as it was.
  template <class Record, class Read, class Store>
  void ReadReply(Read read, Store store) {
    std::unique_ptr<Record> record(new (std::nothrow) Record());
    if (record == nullptr) {
      result_ = HV_RESULT_FAILED;
      return;
    }
    const int rc = read(record.get());
    if (rc != 0) {
      ReaderFailed(rc, nullptr);
      return;
    }
    store(*record);
  }
  // f(device, comm) under the device-list lock, for the steps outside Build
  // and Apply; what it returns, or -6 when the device left the list (or has no
  // request object).
  template <class F>
  int32_t WithDevice(F f) {
    IPCDeviceAccess access = AccessDevice();
    HVWCOMMHLIPC* comm = access.comm();
    return comm != nullptr ? static_cast<int32_t>(f(access.device(), comm)) : HV_RESULT_NO_DEVICE;
  }
  // A second request of the task: send(device, comm, replies) under the lock
  // gives its comm id; after the wait (lock released) read(device, comm,
  // comm_id) under the lock gives 0 or the reader's failure. Result and error
  // code as the wait and the read leave them (-1 when nothing was sent).
  template <class Send, class Read>
  void FollowUp(Send send, Read read) {
    msgq* replies = context_->ReplyQueue();
    int32_t id = HV_RESULT_FAILED;
    {
      IPCDeviceAccess access = AccessDevice();
      if (HVWCOMMHLIPC* comm = access.comm()) id = static_cast<int32_t>(send(access.device(), comm, replies));
    }
    if (id <= 0) {
      result_ = HV_RESULT_FAILED;
      return;
    }
    WaitCommReply(id);
    if (result_ != 0) return;
    int rc = HV_RESULT_NO_DEVICE;
    {
      IPCDeviceAccess access = AccessDevice();
      if (HVWCOMMHLIPC* comm = access.comm()) rc = read(access.device(), comm, id);
    }
    TakePeekResult(rc, 0, nullptr);
  }
};
