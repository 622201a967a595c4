// The handler tasks that load a VMS project's device list: five wrappers start
// the VMS device tasks on the executor (results on internal-appout) and wait
// for each one they started, and the cloud device-list load behind
// LoadVMSDeviceList. They reach the whole context (its VMS launchers, the cloud
// list load, the list reconnect). Handler thread; each posts one result.
// A launch that fails starts nothing: its id is never waited for, so the
// handler thread cannot hang on a task that does not exist, and the wrapper
// reports the failure instead of a success nothing backs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tasks/handler_task_bases.h"
#include "tasks/hosted_task.h"

class IPCAppContext;

enum {
  kVmsIdLen = 128,
  kVmsDeviceIdCapacity = 64,
  kVmsLoadResultTextLen = 512,
};

class VmsListWrapperTask : public HostedTask<IPCAppContext, IPCBaseHandlerTask> {
 public:
  VmsListWrapperTask(int32_t* id_out, IPCAppContext* context);
  char* VmsId() { return vms_id_; }

 protected:
  // Waits (no limit of its own: the VMS device task ends within its whole-task
  // time-out) for the result of a launch that returned 0 with an id; the
  // result message is taken off internal-appout. A failed launch is counted.
  void AwaitLaunch(int launch_result, int32_t id);
  // Posts 0 when every launch started, else -1.
  int Finish(int32_t kind, uint32_t value, int64_t value64);

  char vms_id_[kVmsIdLen] = {};
  int32_t failed_launches_ = 0;
};

class VMSDeviceByDeviceIdTASK : public VmsListWrapperTask {
 public:
  VMSDeviceByDeviceIdTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;

  int64_t device_id_ = 0;
  int32_t id_count_ = 0;
  int64_t device_ids_[kVmsDeviceIdCapacity] = {};
};

class VMSDeviceInRegionBatchTASK : public VmsListWrapperTask {
 public:
  VMSDeviceInRegionBatchTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;

  int32_t region_id_ = 0;
  int32_t project_id_ = 0;
};

class VMSOnlyDeviceInRegionTASK : public VmsListWrapperTask {
 public:
  VMSOnlyDeviceInRegionTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;

  int32_t region_id_ = 0;
  int32_t project_id_ = 0;
};

class VMSDeviceInRegionBatchPassthroughTASK : public VmsListWrapperTask {
 public:
  VMSDeviceInRegionBatchPassthroughTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;

  int64_t site_id_ = 0;
  int32_t page_number_ = 0;
};

class VMSDeviceInSiteTASK : public VmsListWrapperTask {
 public:
  VMSDeviceInSiteTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;

  int64_t site_id_ = 0;
  std::vector<std::string> device_types_;
};

// The cloud device-list load of a VMS session: its result and text are the
// load's; the running VMS load id is cleared whatever the result, then the
// list change is announced (broadcasts 2 and 8) and the preview list rebuilt.
class IPCAppLoadVMSDeviceListTask : public HostedTask<IPCAppContext, IPCBaseHandlerTask> {
 public:
  IPCAppLoadVMSDeviceListTask(int32_t* id_out, IPCAppContext* context, int32_t load_value);
  int Run() override;

 private:
  int32_t load_value_;
};
