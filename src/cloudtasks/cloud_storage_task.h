// IPCAppCloudCheckFutureSupportCloudStorageTask: asks the cloud for a device's
// firmware list and tells whether its firmware supports cloud storage (the
// result message's 64-bit value: 1 or 0). The device's ids are copied in by the
// request method under the device-list lock; runs on the task executor thread.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

class IPCAppCloudCheckFutureSupportCloudStorageTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAppCloudCheckFutureSupportCloudStorageTask(int32_t* id_out, CloudTaskHost* host);
  // Copies the cloud device id, hardware id and firmware id of the record.
  void SetDevice(const IPCDevice& device);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  char cloud_device_id_[65] = {};
  char hw_id_[256] = {};
  char fw_id_[256] = {};
  int32_t supported_ = 0;
};
