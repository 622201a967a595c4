// The visit and face history members of the business-cloud service family:
// calendars, counts, pages of entries, the visitors seen, the same for one
// visitor, and deleting entries. service 1 is the visit history, 0 the face
// history; members without a service flag use the visit history. What they read
// goes to the account's CSClientAA. Executor thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudtasks/cloud_service_member.h"

// A calendar of the channel (no visitor id) or of one visitor: "dateList"
// replaces the history date list.
class IPCAppCloudHistoryDatesTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudHistoryDatesTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                              const char* visitor_id, const char* start_date, const char* end_date, int32_t service);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char visitor_id_[kCsVisitorIdMax + 1] = {};
  char start_[kCsDateMax + 1] = {};
  char end_[kCsDateMax + 1] = {};
  int32_t service_ = 1;
};

class IPCAppCloudGetHistoryCalendarTask : public IPCAppCloudHistoryDatesTask {
 public:
  IPCAppCloudGetHistoryCalendarTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                    const char* start_date, const char* end_date, int32_t service)
      : IPCAppCloudHistoryDatesTask(id_out, host, device_id, channel, "", start_date, end_date, service) {}
};

class IPCAppCloudGetVisitDatesForSinglerTask : public IPCAppCloudHistoryDatesTask {
 public:
  using IPCAppCloudHistoryDatesTask::IPCAppCloudHistoryDatesTask;
};

// The counts: of a date, of visitors on a date, of one visitor, of one visitor
// on a date. The count is the 64-bit value of the result (0 when unread).
enum CsHistoryCount {
  kCountOfDate = 0,
  kVisitorCountOfDate = 1,
  kSingleVisitorCount = 2,
  kSingleVisitorCountOfDate = 3,
};

class IPCAppCloudHistoryCountTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudHistoryCountTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                              CsHistoryCount what, const char* visitor_id, const char* date, int32_t service);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  CsHistoryCount what_;
  char visitor_id_[kCsVisitorIdMax + 1] = {};
  char date_[kCsDateMax + 1] = {};
  int32_t service_ = 1;
};

class IPCAppCloudGetHistoryCountForDateTask : public IPCAppCloudHistoryCountTask {
 public:
  IPCAppCloudGetHistoryCountForDateTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                        const char* date)
      : IPCAppCloudHistoryCountTask(id_out, host, device_id, channel, kCountOfDate, "", date, 1) {}
};

class IPCAppCloudGetVisitorCountOfDateTask : public IPCAppCloudHistoryCountTask {
 public:
  IPCAppCloudGetVisitorCountOfDateTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                       const char* date, int32_t service)
      : IPCAppCloudHistoryCountTask(id_out, host, device_id, channel, kVisitorCountOfDate, "", date, service) {}
};

class IPCAppCloudGetVisitHistoryCountForSinglerTask : public IPCAppCloudHistoryCountTask {
 public:
  IPCAppCloudGetVisitHistoryCountForSinglerTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                int32_t channel, const char* visitor_id)
      : IPCAppCloudHistoryCountTask(id_out, host, device_id, channel, kSingleVisitorCount, visitor_id, "", 1) {}
};

class IPCAppCloudGetVisitHistoryCountForSinglerAtDateTask : public IPCAppCloudHistoryCountTask {
 public:
  IPCAppCloudGetVisitHistoryCountForSinglerAtDateTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                                      int32_t channel, const char* visitor_id, const char* date)
      : IPCAppCloudHistoryCountTask(id_out, host, device_id, channel, kSingleVisitorCountOfDate, visitor_id, date, 1) {}
};

// Pages of 20 entries by time cursor, of the channel or of one visitor,
// appended to the history entry list (emptied at the start).
class IPCAppCloudHistoryPagesTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudHistoryPagesTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                              const char* visitor_id, int64_t start, int64_t end, int32_t service);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char visitor_id_[kCsVisitorIdMax + 1] = {};
  int64_t cursor_ = 0;
  int64_t end_ = 0;
  int32_t service_ = 1;
};

class IPCAppCloudGetVisitHistoryByPageTask : public IPCAppCloudHistoryPagesTask {
 public:
  IPCAppCloudGetVisitHistoryByPageTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                       int64_t start, int64_t end, int32_t service)
      : IPCAppCloudHistoryPagesTask(id_out, host, device_id, channel, "", start, end, service) {}
};

class IPCAppCloudGetSingleVisitHistoryByPageTask : public IPCAppCloudHistoryPagesTask {
 public:
  using IPCAppCloudHistoryPagesTask::IPCAppCloudHistoryPagesTask;
};

// Pages of 50 visitors seen: of one date into the visitor list (emptied at the
// start), or of the whole history into the history visitor list (emptied at
// the start; no page after the one that brings the total to 10 or more).
class IPCAppCloudHistoryVisitorsTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudHistoryVisitorsTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                 const char* date, int32_t service);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int OfDate() const { return date_[0] != '\0'; }

  char date_[kCsDateMax + 1] = {};
  int32_t service_ = 1;
  char cursor_[kCsCursorLen] = "0";
  int32_t collected_ = 0;
};

class IPCAppCloudGetVisitorsFromHistoryOfDateTask : public IPCAppCloudHistoryVisitorsTask {
 public:
  using IPCAppCloudHistoryVisitorsTask::IPCAppCloudHistoryVisitorsTask;
};

class IPCAppCloudGetVisitorsFromHistoryByPageTask : public IPCAppCloudHistoryVisitorsTask {
 public:
  IPCAppCloudGetVisitorsFromHistoryByPageTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                              int32_t channel, int32_t service)
      : IPCAppCloudHistoryVisitorsTask(id_out, host, device_id, channel, "", service) {}
};

// Deletes visit-history entries; the number the cloud refused is the 64-bit
// value. The store is not changed.
class IPCAppCloudDeleteHistoryTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudDeleteHistoryTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                               std::vector<int64_t> timestamps);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<int64_t> timestamps_;
};

// Request helpers of the context's methods: -1 and no task for a missing or
// over-long text (device id 64, visitor id 64, date 15 characters).
int PostCloudHistoryDates(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          const char* visitor_id, const char* start_date, const char* end_date, int32_t service);
int PostCloudHistoryCount(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          CsHistoryCount what, const char* visitor_id, const char* date, int32_t service);
int PostCloudHistoryPages(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                          const char* visitor_id, int64_t start, int64_t end, int32_t service);
int PostCloudHistoryVisitors(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                             const char* date, int32_t service);
int PostCloudDeleteHistory(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           const int64_t* timestamps, int32_t count);
