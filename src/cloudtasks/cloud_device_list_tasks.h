// The tasks that bring the cloud account's devices into the device list: the
// paged account list merged into the list under the device-list lock, and one
// device's record refreshed from its region's device-info reply. Both run on
// the task executor thread and report 537, 538, 540 to internal-appout. They
// keep device ids, never record pointers, across ticks.
#pragma once
#include <cstdint>

#include "cloudtasks/cloud_task_host.h"
#include "devicemodel/device_list.h"
#include "tasks/executor_task_bases.h"

struct CloudDeviceInfo_s;

enum {
  kCloudDeviceListMax = 304,  // entries read and cloud-list members kept
  kCloudDevicePageLimit = 20,
  kCloudDeviceIdFieldLen = 65,
};

// The record a cloud device entry makes (device id = the MAC number); null
// when memory is short. with_identity adds the cloud device id and the
// user name "admin" (the list task's records).
IPCDevice* MakeCloudDeviceRecord(const CloudDeviceInfo_s& entry, int with_identity);

class IPCAPPGETDEVICELISTFROMCLOUDTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAPPGETDEVICELISTFROMCLOUDTASK(int32_t* id_out, CloudTaskHost* host);
  int32_t GetReadIndex() const { return read_index_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // Folds the records read into the context's list (device-list lock held inside).
  void Merge();

  IPCDEVICELIST found_;  // records built from the pages, freed with the task
  int32_t read_index_ = 0;
};

class IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  // The device (caller holds the device-list lock) is read for its id now; the
  // answer goes to the record with that id, found again under the lock.
  IPCAPPGETDEVICEINFOBYSERVERURLFROMCLOUDTASK(int32_t* id_out, CloudTaskHost* host, const char* cloud_device_id,
                                              IPCDevice* device);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  // The request object of the device's region (the default one when it is gone).
  HVWCOMMHL* RegionComm();

  char cloud_device_id_[kCloudDeviceIdFieldLen] = {};
  int64_t target_id_ = 0;
};

// Request helpers shared by the context's request methods and the tasks that
// start these as sub-tasks: create, fill, set internal-appout and post. The
// post result; -1 (no task) for a refused argument.
int PostGetDeviceListFromCloud(CloudTaskHost* host, int32_t* id_out, int32_t event_id);
// Takes the device-list lock itself: -6 (no task) when the record is not in the list.
int PostGetDeviceInfoByServerUrl(CloudTaskHost* host, int32_t* id_out, const char* cloud_device_id, IPCDevice* device);
