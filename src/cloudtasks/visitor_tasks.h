// The visitor and face-album members of the business-cloud service family:
// visitor pages, one visitor, comments, deletion, the watched flag, the visit
// alarm configuration and the two comparison lists (albums) of a channel.
// service 1 is the visitor service, 0 the face service. What they read goes to
// the account's CSClientAA; every store change follows a reply with result 0
// and a successful read. Executor thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudtasks/cloud_service_member.h"

// Pages of 20 visitors by sequence cursor into the visitor list (emptied before
// the first page). watched 0/1 filters on the flag, any other value does not.
class IPCCloudGetVisitorListTask : public CloudServiceMemberTask {
 public:
  IPCCloudGetVisitorListTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                             int32_t watched, int32_t service);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t watched_ = 2;
  int32_t service_ = 1;
  char cursor_[kCsCursorLen] = "0";
  char sent_cursor_[kCsCursorLen] = "0";
  HvWVisitor_s page_[20];
};

// One visitor: the current visitor, and its entry in the visitor list.
class IPCCloudGetVisitorInfoTask : public CloudServiceMemberTask {
 public:
  IPCCloudGetVisitorInfoTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                             const char* visitor_id, int32_t service);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t service_ = 1;
  char visitor_id_[288] = {};
};

class IPCCloudModifyVisitorCommentTask : public CloudServiceMemberTask {
 public:
  IPCCloudModifyVisitorCommentTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                   const char* visitor_id, const char* comment, int32_t service);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t service_ = 1;
  char visitor_id_[288] = {};
  char comment_[288] = {};
};

// Always on the visitor service; the store is not changed.
class IPCCloudDeleteVisitorTask : public CloudServiceMemberTask {
 public:
  IPCCloudDeleteVisitorTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                            const char* visitor_id);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char visitor_id_[288] = {};
};

// Marks (watch 1) or unmarks (watch 0) visitors; the first id the cloud refuses
// ends the task with -10 and its code, the ids before it stay marked.
class IPCCloudWatchedVisitorsTask : public CloudServiceMemberTask {
 public:
  IPCCloudWatchedVisitorsTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                              std::vector<std::string> visitor_ids, int32_t service, int32_t watch);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<std::string> ids_;
  int32_t service_ = 1;
  int32_t watch_ = 1;
};

class IPCCloudAddWatchedVisitorsTask : public IPCCloudWatchedVisitorsTask {
 public:
  IPCCloudAddWatchedVisitorsTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                 std::vector<std::string> visitor_ids, int32_t service)
      : IPCCloudWatchedVisitorsTask(id_out, host, device_id, channel, std::move(visitor_ids), service, 1) {}
};

class IPCCloudCancelWatchedVisitorsTask : public IPCCloudWatchedVisitorsTask {
 public:
  IPCCloudCancelWatchedVisitorsTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                    std::vector<std::string> visitor_ids, int32_t service)
      : IPCCloudWatchedVisitorsTask(id_out, host, device_id, channel, std::move(visitor_ids), service, 0) {}
};

class IPCAppCloudFetchVisitAlarmConfigTask : public CloudServiceMemberTask {
 public:
  using CloudServiceMemberTask::CloudServiceMemberTask;

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppCloudSetVisitAlarmEnabledTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudSetVisitAlarmEnabledTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                      int32_t enabled);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t enabled_ = 0;
};

class IPCAppCloudSetVisitAlarmComparisonTypeTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudSetVisitAlarmComparisonTypeTask(int32_t* id_out, CloudTaskHost* host, const char* device_id,
                                             int32_t channel, int32_t type, int32_t service);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t type_ = 0;
  int32_t service_ = 1;
};

// Pages of 50 of one comparison list, appended to the type's list (emptied at
// the start).
class IPCAppCloudGetVisitorListForTypeTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudGetVisitorListForTypeTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                       int32_t type, int32_t service);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t type_ = 0;
  int32_t service_ = 1;
  char cursor_[kCsCursorLen] = "0";
};

// Adds (add 1) or removes (add 0) visitors of a comparison list. Add reports
// "maxAddedNum" as the 64-bit value and -10 with the last negative code when
// any id was refused; remove reports the number of ids that failed.
class IPCAppCloudVisitorsOfTypeTask : public CloudServiceMemberTask {
 public:
  IPCAppCloudVisitorsOfTypeTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                std::vector<std::string> visitor_ids, int32_t type, int32_t service, int32_t add);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  void ReadAdded();
  void ReadRemoved();

  std::vector<std::string> ids_;
  int32_t type_ = 0;
  int32_t service_ = 1;
  int32_t add_ = 1;
};

class IPCAppCloudAddVisitorsToTypeTask : public IPCAppCloudVisitorsOfTypeTask {
 public:
  IPCAppCloudAddVisitorsToTypeTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                   std::vector<std::string> visitor_ids, int32_t type, int32_t service)
      : IPCAppCloudVisitorsOfTypeTask(id_out, host, device_id, channel, std::move(visitor_ids), type, service, 1) {}
};

class IPCAppCloudDeleteVisitorsFromTypeTask : public IPCAppCloudVisitorsOfTypeTask {
 public:
  IPCAppCloudDeleteVisitorsFromTypeTask(int32_t* id_out, CloudTaskHost* host, const char* device_id, int32_t channel,
                                        std::vector<std::string> visitor_ids, int32_t type, int32_t service)
      : IPCAppCloudVisitorsOfTypeTask(id_out, host, device_id, channel, std::move(visitor_ids), type, service, 0) {}
};

// The request helpers of the context's methods: each checks its texts (-1, no
// task, for a missing or over-long one), creates the member and posts it.
int PostCloudGetVisitorList(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                            int32_t watched, int32_t service, int internal);
int PostCloudGetVisitorInfo(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                            const char* visitor_id, int32_t service);
int PostCloudModifyVisitorComment(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                  const char* visitor_id, const char* comment, int32_t service);
int PostCloudDeleteVisitor(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                           const char* visitor_id);
int PostCloudWatchedVisitors(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                             const char* const* visitor_ids, int32_t count, int32_t service, int32_t watch);
int PostCloudFetchVisitAlarmConfig(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel);
int PostCloudSetVisitAlarmEnabled(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                  int32_t enabled);
int PostCloudSetVisitAlarmComparisonType(CloudTaskHost* host, int32_t* id_out, const char* device_id, int32_t channel,
                                         int32_t type, int32_t service);
int PostCloudGetVisitorListForType(CloudTaskHost* host, int32_t* id_out, int32_t type, const char* device_id,
                                   int32_t channel, int32_t service, int internal);
int PostCloudVisitorsOfType(CloudTaskHost* host, int32_t* id_out, const char* const* visitor_ids, int32_t count,
                            int32_t type, const char* device_id, int32_t channel, int32_t service, int32_t add);
