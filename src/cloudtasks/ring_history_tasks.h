// The doorbell ring members of the business-cloud service family ("biz/ring/v1"):
// the ring alarm switch, counts per date, pages of the ring history, deleting
// rings and clearing the history. The ring history list of CSClientAA holds the
// channel read last; it changes only after a reply with result 0, so the local
// list never claims a deletion the cloud refused. Executor thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "cloudtasks/cloud_service_member.h"

enum CsRingOp {
  kRingGetAlarm = 0,     // kind 1: "isEnabled"
  kRingSetAlarm = 1,     // sends the enabled value
  kRingCountOfDate = 2,  // kind 1: "count"
  kRingDelete = 3,       // the listed rings leave the local list on success
  kRingCleanAll = 4,     // the local list is emptied on success
};

// The single-request ring members.
class IPCCloudRingTask : public CloudServiceMemberTask {
 public:
  IPCCloudRingTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel, CsRingOp op,
                   int32_t value, const char* date, std::vector<int64_t> timestamps);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  CsRingOp op_;
  int32_t value_ = 0;
  char date_[kCsDateMax + 1] = {};
  std::vector<int64_t> timestamps_;
};

class IPCCloudGetRingAlarmConfigTask : public IPCCloudRingTask {
 public:
  IPCCloudGetRingAlarmConfigTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel)
      : IPCCloudRingTask(id_out, host, device_id, channel, kRingGetAlarm, 0, "", {}) {}
};

class IPCCloudModifyRingAlarmConfigTask : public IPCCloudRingTask {
 public:
  IPCCloudModifyRingAlarmConfigTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                    int32_t enabled)
      : IPCCloudRingTask(id_out, host, device_id, channel, kRingSetAlarm, enabled, "", {}) {}
};

class IPCCloudGetRingHistoryCountOfDateTask : public IPCCloudRingTask {
 public:
  IPCCloudGetRingHistoryCountOfDateTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                        const char* date)
      : IPCCloudRingTask(id_out, host, device_id, channel, kRingCountOfDate, 0, date, {}) {}
};

class IPCCloudDeleteRingHistoryListTask : public IPCCloudRingTask {
 public:
  IPCCloudDeleteRingHistoryListTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                    std::vector<int64_t> timestamps)
      : IPCCloudRingTask(id_out, host, device_id, channel, kRingDelete, 0, "", std::move(timestamps)) {}
};

class IPCCloudCleanAllRingHistoryListTask : public IPCCloudRingTask {
 public:
  IPCCloudCleanAllRingHistoryListTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel)
      : IPCCloudRingTask(id_out, host, device_id, channel, kRingCleanAll, 0, "", {}) {}
};

// Pages of 20 rings by time cursor into the ring history list (emptied at the
// start).
class IPCCloudGetRingHistoryListTask : public CloudServiceMemberTask {
 public:
  IPCCloudGetRingHistoryListTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                 int64_t start, int64_t end);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int64_t cursor_ = 0;
  int64_t end_ = 0;
};

// Request helpers: -1 and no task for a missing or over-long device id or date,
// or a missing timestamp list.
int PostCloudRing(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel, CsRingOp op,
                  int32_t value, const char* date, const int64_t* timestamps, int32_t count);
int PostCloudGetRingHistoryList(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                int64_t start, int64_t end);
