// The connect before an add: the device is logged in to through a record that
// is not (or not yet) one of the list's, then asked who it is (its basic
// information: MAC, model, versions). The record is lent by the caller that
// waits for the result, with a reference of its own; the task reaches it only
// under the device-list lock and the caller takes it back under that lock
// when it stops waiting, so a task that outlives the wait never touches the
// record again, and none touches a freed one. Runs on the task executor; the
// result goes where the caller set it.
#pragma once
#include <cstdint>
#include <memory>

#include "devicemodel/device_ref.h"
#include "devicetasks/device_connection_tasks.h"

// The record a connect task may use; empty once the lender took it back. Read
// and written only under the device-list lock.
struct IPCDeviceLoan {
  IPCDeviceRef device;
};

// Logs in with the record's own account, then reads the basic information into
// it. A record without a device id takes the MAC's value as its id; a device
// that does not tell its MAC then fails the connect (-1), as the list cannot
// key it.
class IPCAppDeviceAddConnectTask : public IPCAPPDEVICELOGINTASK {
 public:
  // loan->device must be set; the task copies the account from it (the caller
  // holds the device-list lock).
  IPCAppDeviceAddConnectTask(int32_t* id_out, TaskHost* context, std::shared_ptr<IPCDeviceLoan> loan,
                             int32_t list_kind);

  enum { kStepBasicInfo = 13 };

 protected:
  IPCDevice* TaskDeviceLocked() override { return loan_->device.get(); }
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void ReadBasicInfo();

  std::shared_ptr<IPCDeviceLoan> loan_;
};
