// The handler tasks that take devices out of a list: one device, or several
// in order until the first that fails. The local list's removal and the cloud
// unbind are the context's own operations, so these tasks reach the whole
// context. Each runs once on the handler thread, broadcasts that the list
// changed (type 2) and reports once (texts 192, 193, 194).
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/device.h"
#include "tasks/handler_task_bases.h"
#include "tasks/hosted_task.h"

class IPCAppContext;

class IPCAPPREMOVEDEVICETASK : public HostedTask<IPCAppContext, IPCBaseDeviceTask> {
 public:
  IPCAPPREMOVEDEVICETASK(int32_t* id_out, IPCAppContext* context, const IPCDeviceKey& key);
  int Run() override;
};

class IPCAPPREMOVEDEVICESTASK : public HostedTask<IPCAppContext, IPCBaseHandlerTask> {
 public:
  // Copies count keys (null or count <= 0: none).
  IPCAPPREMOVEDEVICESTASK(int32_t* id_out, IPCAppContext* context, const IPCDeviceKey* keys, int32_t count);
  int Run() override;

 private:
  std::vector<IPCDeviceKey> keys_;
};

// The removal of one key through the context: the local list's, or the cloud
// unbind for list kind 0 (its server code into *error_code).
int RemoveKeyedDevice(IPCAppContext* context, const IPCDeviceKey& key, int32_t* error_code);
