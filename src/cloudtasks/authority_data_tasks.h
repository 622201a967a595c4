// The authority-data tasks of the device-management cloud: reading the data of
// the cloud devices that cannot be asked directly (up to 128 requests in
// flight, polled every tick) into their records, and telling the cloud which
// devices' data to renew (chunks of 32 ids). Executor tasks; device records are
// touched only under the device-list lock, found again by their cloud id.
#pragma once
#include <cstdint>
#include <memory>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

struct HvWAuthorityData_s;

enum {
  kAuthorityBatch = 128,
  kAuthorityDeviceIdLen = 65,
  kAuthorityUpdateMax = 304,  // ids an update takes (the device list's cap)
  kAuthorityChunk = 32,
  kAuthorityUpdateSlots = (kAuthorityUpdateMax + kAuthorityChunk - 1) / kAuthorityChunk,
  kBroadcastAuthorityRead = 10,
};

class IPCAppGetAuthorityDataTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  // Marks the device list as loading authority data until the task stops.
  IPCAppGetAuthorityDataTask(int32_t* id_out, CloudTaskHost* host);
  ~IPCAppGetAuthorityDataTask() override;

 protected:
  int32_t SendRequest(int32_t step) override;
  // Every tick: takes the replies that came; the next batch or the end once
  // none is outstanding.
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  void Apply(const char* cloud_id);

  char ids_[kAuthorityBatch][kAuthorityDeviceIdLen] = {};
  int32_t comm_ids_[kAuthorityBatch] = {};
  int32_t next_index_ = 0;
  int32_t device_count_ = 0;
  std::unique_ptr<HvWAuthorityData_s> data_;
  bool stopped_ = false;  // the stop cleared the loading flag
};

class IPCAppUpdateAuthorityDataTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  // Copies the first 304 ids.
  IPCAppUpdateAuthorityDataTask(int32_t* id_out, CloudTaskHost* host, const char* const* ids, int32_t count);
  int32_t GetIdCount() const { return count_; }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  char ids_[kAuthorityUpdateMax][kAuthorityDeviceIdLen] = {};
  int32_t count_ = 0;
  // 304 ids need ten chunks of 32: one slot each.
  int32_t comm_ids_[kAuthorityUpdateSlots] = {};
};

// Request helpers: create, fill, result to internal-appout, post. The post
// result; -1 (no task) for a null list with a count, a negative count or an id
// of 65 characters or more.
int PostGetAuthorityData(CloudTaskHost* host, int32_t* id_out);
int PostUpdateAuthorityData(CloudTaskHost* host, int32_t* id_out, const char* const* ids, int32_t count);
