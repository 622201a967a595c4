// The cloud-service command tasks: handler tasks that each make one request on
// the business-cloud object (the service list also a second one) for the paid
// services of a device channel: service lists and information, the latest
// package, the predicted end time, trial check and trial start, service start,
// enable and disable, transfer between devices, transfer targets, and the
// event calendar, the event count of a date and event pages. An expired
// business token is fetched again once and the request resent (the base). What
// they read is kept in the account's CSClientAA. Handler thread only; device
// lookups hold the device-list lock, taken before the store's.
// Service kind: 0 cloud storage, 4 the account-level service (no device
// fields), any other value the sharing service.
#pragma once
#include <cstdint>
#include <string>

#include "cloudtasks/cloud_service_fanout.h"
#include "cloudtasks/cloud_task_host.h"
#include "tasks/handler_task_bases.h"

class HvWCommHLCloudService;

enum {
  kCsServiceIdLen = 64,  // a service id field (63 characters)
  kCsDateFieldLen = 16,  // a date field (15 characters)
};

// The common fields: device id (64 characters), channel (negative as 0), kind.
class CsServiceCommandTask : public CloudTask<IPCBaseCloudServiceCommandTask> {
 public:
  CsServiceCommandTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel, int32_t kind);

 protected:
  HvWCommHLCloudService* Service() const;
  // Posts the result with the kind and values of the task.
  void Report() override;

  char device_id_[kCsServiceInfoTextLen] = {};
  int32_t channel_ = 0;
  int32_t kind_ = 0;
  int32_t report_kind_ = kResultKindUsual;
  uint32_t report_value_ = 0xFFFFFFFFu;
  int64_t report_value64_ = -1;
};

// Pages of 20 services (states 1, 2, 4): from 0 with restart, else after those
// kept; then the channel's service information.
class IPCAppCloudGetServiceListTask : public CsServiceCommandTask {
 public:
  IPCAppCloudGetServiceListTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                int32_t restart, int32_t kind);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  int32_t restart_ = 0;
};

class IPCAppCloudGetServiceInfoTask : public CsServiceCommandTask {
 public:
  using CsServiceCommandTask::CsServiceCommandTask;

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
};

// Result kind 0: the latest package's product id is the message value.
class IPCAppCloudGetLatestServiceInfoTask : public CsServiceCommandTask {
 public:
  IPCAppCloudGetLatestServiceInfoTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
};

// Result kind 1: the predicted service end time (ms) is the 64-bit value.
class IPCAppCloudGetPredictEndTimeTask : public CsServiceCommandTask {
 public:
  IPCAppCloudGetPredictEndTimeTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                   const char* service_id);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char service_id_[kCsServiceIdLen] = {};
};

class IPCAppCloudCheckProbationTask : public CsServiceCommandTask {
 public:
  IPCAppCloudCheckProbationTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t kind);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;
};

// After the trial opened, the other channels of a recorder or multi-channel
// camera are kept with service state 5.
class IPCAppCloudOpenProbationServiceTask : public CsServiceCommandTask {
 public:
  IPCAppCloudOpenProbationServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                      int32_t device_type, int32_t kind);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  int32_t device_type_ = 0;
};

// enable 1 "enableService", 0 "disableService"; start: "startService".
class IPCAppCloudStartServiceTask : public CsServiceCommandTask {
 public:
  IPCAppCloudStartServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                              const char* service_id);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override {}

 private:
  char service_id_[kCsServiceIdLen] = {};
};

class IPCAppCloudEnableServiceTask : public CsServiceCommandTask {
 public:
  IPCAppCloudEnableServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                               const char* service_id, int32_t enable);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override {}

 private:
  char service_id_[kCsServiceIdLen] = {};
  int32_t enable_ = 1;
};

// After the transfer the source channel (when its device is listed in the
// cloud list) is kept with cloud-storage state 3.
class IPCAppCloudStorageTransferServiceTask : public CsServiceCommandTask {
 public:
  IPCAppCloudStorageTransferServiceTask(int32_t* id_out, CloudTaskHost* host, const char* dest_id, int32_t dest_channel,
                                        const char* source_id, int32_t source_channel, int32_t sharing);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char source_id_[kCsServiceInfoTextLen] = {};
  int32_t source_channel_ = 0;
};

// Pages of 20 transfer targets; append continues after those fetched so far.
// Devices online, bound and not paused are counted but not kept.
class IPCAppCloudStorageGetDevicesForTransferTask : public CsServiceCommandTask {
 public:
  IPCAppCloudStorageGetDevicesForTransferTask(int32_t* id_out, CloudTaskHost* host, int32_t sharing, int32_t append);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  int32_t append_ = 0;
  int32_t start_ = 0;
};

class IPCAppCloudStorageGetEventCalendarTask : public CsServiceCommandTask {
 public:
  IPCAppCloudStorageGetEventCalendarTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                         const char* start_date, const char* end_date);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char start_date_[kCsDateFieldLen] = {};
  char end_date_[kCsDateFieldLen] = {};
};

// Result kind 0: the count is the message value.
class IPCAppCloudGetEventCountOfDateTask : public CsServiceCommandTask {
 public:
  IPCAppCloudGetEventCountOfDateTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                     const char* date);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  char date_[kCsDateFieldLen] = {};
};

// A page of 10 events: from the newest with restart, else after the last kept.
class IPCAppCloudStorageGetEventsTask : public CsServiceCommandTask {
 public:
  IPCAppCloudStorageGetEventsTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                  int32_t restart);

 protected:
  int32_t SendRequest() override;
  void OnResponse() override;

 private:
  int32_t restart_ = 0;
};

// Posts a command task to the handler thread (results to appout); 0 or the
// post's result (the task is deleted when it fails).
int PostServiceCommand(CloudTaskHost* host, CsServiceCommandTask* task);
