// The cloud-storage event members of the business-cloud family: one time range
// of a device channel's events paged by the cloud's time cursor, one day as 24
// hourly sub-tasks, the deletion of events in batches of 100, the event count
// of a date for every device with events, and the search for the device
// channels that have cloud-recorded events at all. What they read is kept in
// the account's CSClientAA. Executor thread only.
// Lock order: the device list, then the share list or the store.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudtasks/cloud_service_fanout.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

enum {
  kEventHours = 24,
  kEventHourMs = 3600000,
  kEventPage = 10,
  kEventDeleteBatch = 100,
  kUnboundPage = 20,
};

// Pages of 10 events from start to end into the channel's event list; result
// kind 2, the payload the address of the server that answered.
class IPCAppGetEventListByTime : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppGetEventListByTime(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                           int64_t start_ms, int64_t end_ms);
  // A request in flight is cancelled in the request object first.
  int Cancel() override;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int64_t start_ms_ = 0;
  int64_t cursor_ms_ = 0;
  int64_t end_ms_ = 0;
  char share_id_[kCsShareIdLen] = {};
};

// Empties the channel's event list, asks the 24 hours of the day at once and
// sorts what arrived. The result is the OR of the hours' results.
class IPCAppGetEventListOneDay : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppGetEventListOneDay(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                           int64_t day_start_ms);
  // Cancels the hours still running (from inside the executor's pass).
  ~IPCAppGetEventListOneDay() override;

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t given_channel_ = 0;
  int64_t day_start_ms_ = 0;
  int32_t hours_[kEventHours] = {};  // sub-task ids, 0 none or answered
};

// Deletes the events of the timestamps in batches of 100; result kind 1 with
// the number the cloud could not delete when there were any.
class IPCAppDeleteCloudEvents : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppDeleteCloudEvents(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                          std::vector<int64_t> timestamps);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  std::vector<int64_t> timestamps_;
  int32_t left_ = 0;
  int32_t batch_ = 0;
  int32_t failed_ = 0;
};

// The number of events on the date for every bound device of the event-device
// list, kept in its entries.
class IPCAppGetDevsEventRecordNumForDateTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppGetDevsEventRecordNumForDateTask(int32_t* id_out, CloudTaskHost* host, const char* date);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  struct CommandGetEventRecordNum_s {
    char deviceId[kCsServiceInfoTextLen];
    char date[19];
    int32_t channel;
    int32_t commId;  // 0 none or answered
  };
  char date_[16] = {};
  std::vector<CommandGetEventRecordNum_s> items_;
};

// Fills the event-device list: the devices not bound to the account that the
// cloud lists (probed), then the account's own cloud-storage devices (probed
// unless their kept service is active).
class IPCAppGetAllDevsForCloudStorageRecordTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppGetAllDevsForCloudStorageRecordTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  struct CommandGetEventRecord_s {
    char deviceId[kCsServiceInfoTextLen];
    int32_t channel;
    int32_t commId;  // 0 once answered
  };
  void Probe(const char* device_id, int32_t channel, const char* share_id);
  int32_t SendProbesOfOwnDevices();
  // Takes the probes' replies; 1 once every probe answered.
  int TakeProbes(int own);
  void AddUnbound(const char* device_id, int32_t channel);
  // Caller holds the device-list lock.
  void AddOwn(IPCDevice* d, int32_t channel);

  int32_t page_start_ = 0;
  int32_t total_ = 0;
  std::vector<HvWCloudStorageUnbindDevice_s> unbound_;
  std::vector<CommandGetEventRecord_s> probes_;
};

// Posts the members; the time range always to internal-appout, the others to
// appout (the device search by its flag).
int PostGetEventListByTime(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           int64_t start_ms, int64_t end_ms);
int PostGetEventListOneDay(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           int64_t day_start_ms);
int PostDeleteCloudEvents(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          const int64_t* timestamps, int32_t count);
int PostGetDevsEventRecordNumForDate(CloudTaskHost* host, int32_t* id_out, const char* date);
int PostGetAllDevsForCloudStorageRecord(CloudTaskHost* host, int32_t* id_out, int internal);
