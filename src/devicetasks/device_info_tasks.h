// Executor tasks that read facts of one device: the number of clients
// connected to it, its cloud binding and its cloud status. Each sends one
// request on the executor thread (no login first, one re-login on an expired
// session) and writes the device record only under the device-list lock.
#pragma once
#include <cstdint>

#include "devicetasks/executor_device_task.h"

// The count comes back as the 32-bit value of the result message (text 406).
class IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK : public IPCAppExecutorDevTask {
 public:
  IPCAPPDEVICEGETNUMOFCLIENCONNECTIONTINFOTASK(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                               int32_t list_kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t count_ = 0;
};

// The bound account ("username" of "bind"); the read runs whatever the reply,
// so a failed request reports the read's failure too.
class IPCAppDeviceGetCloudInfoTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetCloudInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                               int32_t channel);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_;
};

// Bind, login and account status of "device_status", read as the cloud info.
class IPCAppDeviceGetCloudStatusTask : public IPCAppExecutorDevTask {
 public:
  IPCAppDeviceGetCloudStatusTask(int32_t* id_out, TaskHost* context, IPCDevice* device, int32_t list_kind,
                                 int32_t channel);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t channel_;
};
