// The company share members of the business-cloud family: the account's
// company services page by page, the service in use, whether one device
// channel belongs to it, the device channels that belong to it (pages of 100)
// and adding or removing device channels (batches of 100, then a refresh of
// that list). What they read is kept in the account's CSClientAA. Executor
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudtasks/cloud_service_fanout.h"
#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/csclientaa.h"
#include "tasks/executor_task_bases.h"

enum {
  kCompanyServicePage = 20,
  kCompanyDevicePage = 100,
  kCompanyDeviceBatch = 100,
};

// One page of 20 services: from the start with first_page set (the kept list
// replaced), else after the services already kept.
class IPCAppCloudGetCompanyServicesTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppCloudGetCompanyServicesTask(int32_t* id_out, CloudTaskHost* host, uint8_t first_page);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  uint8_t first_page_ = 1;
};

class IPCAppCloudGetCurCompanyShareServiceTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppCloudGetCurCompanyShareServiceTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// Result kind 1: the 64-bit value is the cloud's "isInCompanyService".
class IPCAppCloudInquireDevInCompanyServiceTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppCloudInquireDevInCompanyServiceTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                            int32_t channel);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t answer_ = 0;
};

class IPCAppCloudGetValidDevicesOfCompanyShareTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppCloudGetValidDevicesOfCompanyShareTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t total_ = 0;
  int32_t page_start_ = 0;
  std::vector<HvWSimpleDeviceResult_s> page_;
};

// Adds (or removes) device channels in batches of 100, then reads the valid
// devices again. The task fails (-10 with the first code) only when the cloud
// refused every device channel.
class IPCAppCloudValidDevicesForCompanyTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppCloudValidDevicesForCompanyTask(int32_t* id_out, CloudTaskHost* host, std::vector<HvWSimpleDeviceResult_s> in,
                                        int remove);
  const std::vector<HvWSimpleDeviceResult_s>& GetResults() const { return results_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int remove_ = 0;
  std::vector<HvWSimpleDeviceResult_s> inputs_;
  std::vector<HvWSimpleDeviceResult_s> results_;
  int32_t next_ = 0;
  int32_t batch_ = 0;
};

class IPCAppCloudAddValidDevicesForCompanyTask : public IPCAppCloudValidDevicesForCompanyTask {
 public:
  IPCAppCloudAddValidDevicesForCompanyTask(int32_t* id_out, CloudTaskHost* host,
                                           std::vector<HvWSimpleDeviceResult_s> in)
      : IPCAppCloudValidDevicesForCompanyTask(id_out, host, std::move(in), 0) {}
};

class IPCAppCloudDeleteValidDevicesForCompanyTask : public IPCAppCloudValidDevicesForCompanyTask {
 public:
  IPCAppCloudDeleteValidDevicesForCompanyTask(int32_t* id_out, CloudTaskHost* host,
                                              std::vector<HvWSimpleDeviceResult_s> in)
      : IPCAppCloudValidDevicesForCompanyTask(id_out, host, std::move(in), 1) {}
};

// Posts the members to the executor (results to appout; the valid-device list
// to internal-appout when internal is 1). The add and delete take device ids of
// at most 64 characters (-1 and no task otherwise, or for no entries); a
// negative channel is sent as 0.
int PostGetCompanyServices(CloudTaskHost* host, int32_t* id_out, uint8_t first_page);
int PostGetCurCompanyShareService(CloudTaskHost* host, int32_t* id_out);
int PostInquireDevInCompanyService(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel);
int PostGetValidDevicesOfCompanyShare(CloudTaskHost* host, int32_t* id_out, int internal);
int PostValidDevicesForCompany(CloudTaskHost* host, int32_t* id_out, const IPCCompanyShareDevice_s* devices,
                               int32_t count, int remove);
