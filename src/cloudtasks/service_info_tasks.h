// The service-information members of the business-cloud family: the cloud
// storage and video-share information of every device of the cloud list, in
// passes of at most 64 requests (IPCAppGetServiceInfoForAllDeviceTask), and the
// free trial of one device channel's cloud storage followed by its service
// information (IPCAppAutoStartServiceTask). What they read is kept in the
// account's CSClientAA. Executor thread only; a pass is built under the
// device-list lock, the store is written after it is released.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_service_fanout.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

enum {
  kServiceInfoSlots = 64,
  kServiceInfoStorage = 0x1,  // option bit: cloud-storage information
  kServiceInfoSharing = 0x2,  // option bit: video-share information
};

class IPCAppGetServiceInfoForAllDeviceTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppGetServiceInfoForAllDeviceTask(int32_t* id_out, CloudTaskHost* host, int32_t options);
  ~IPCAppGetServiceInfoForAllDeviceTask() override;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  struct Slot {
    char device_id[kCsServiceInfoTextLen];
    int32_t channel;
    int32_t comm_id;  // 0 free or answered
    int32_t kind;     // 0 cloud storage, 1 video share
  };
  // Sends the kind's request into the next slot; 1 when the pass is full.
  int Request(int32_t* used, const char* device_id, int32_t channel, int32_t kind);

  int32_t options_ = 0;
  int32_t device_cursor_ = 0;
  int32_t channel_cursor_ = 0;
  int32_t device_count_ = 0;
  Slot* slots_ = nullptr;  // kServiceInfoSlots, owned
};

// check_first 1: asks whether the device may have a free trial first. Result
// kind 4: the 64-bit value is 1 when the trial was opened, the payload the
// address of the server that answered last.
class IPCAppAutoStartServiceTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppAutoStartServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                             int32_t check_first);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // Finds the device of the cloud list and keeps its sub type; 0 when it is
  // missing or its cloud service is older than version 2 (the task then ends).
  int KeepDevice();

  int32_t check_first_ = 0;
  int32_t trial_opened_ = 0;
  int32_t sends_ = 0;
  int32_t device_found_ = 0;
  int32_t sub_type_ = 0;
  int32_t given_channel_ = 0;
};

// Posts the members (results to internal-appout when internal is 1).
int PostGetServiceInfoForAllDevices(CloudTaskHost* host, int32_t* id_out, int32_t options, int internal);
int PostAutoStartService(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                         int32_t check_first);
