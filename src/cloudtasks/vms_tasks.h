// The VMS executor tasks: alarms, the account's VMS list and its current user,
// the temporary key, the latest client software, the makers' ids, device
// passwords, the cloud-access launch, and the site and region lists. Each
// sends one request (the launch a sequence) through the host's VMS request
// object (the one whose engine speaks the VMS paths), reads the reply into the
// host's VMS stores under the store's own lock, and reports 537/538/540 to
// appout. They run on the task executor thread only; inputs are
// set before posting.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

class HVWCOMMHLCLOUD;
struct VmsStores;

enum {
  kVmsTaskIdLen = 288,
  kVmsDeviceTextLen = 128,
  kVmsLaunchLimitMs = 180000,
  kVmsLaunchPollMs = 5000,
  kVmsLaunchTimeoutCode = -20002,
  kVmsLaunchUrlMax = 127,
  kVmsForwardPathMax = 287,
};

// The frame every member shares: the VMS id input, the request object, the
// stores, and the log prefix.
class IPCAppVmsTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAppVmsTask(int32_t* id_out, CloudTaskHost* host);
  // Copied bounded to the field; null gives "".
  void SetVmsId(const char* vms_id);
  const char* GetVmsId() const { return vms_id_; }

 protected:
  // The default cloud request object, which carries the VMS paths of the
  // logged-in account (kind: the second cloud object for the VMS list and the
  // temporary key); null while it is absent.
  HVWCOMMHLCLOUD* Cloud(IPCCommKind kind = kCommCloud) const;
  // The object a send step sends through, or null after ending the task:
  // with -1 when the object is absent, with the cloud's not-logged-in code
  // (its text says to log in) while the default object holds no session.
  HVWCOMMHLCLOUD* SendingCloud(IPCCommKind kind = kCommCloud);
  VmsStores* Stores() const;
  // The comm id, or the failure the base reports for a refused value.
  static int32_t Sent(int32_t comm_id);
  // The stores, or null (result -1) when they or the request object are absent.
  VmsStores* StoresFor(HVWCOMMHLCLOUD* cloud);
  // Ends the task when the response step returns. Ending forgets the comm id,
  // so it comes after the reply was read.
  class StepEnd {
   public:
    explicit StepEnd(IPCAppVmsTask* task) : task_(task) {}
    ~StepEnd() { task_->SetNextStep(-1); }
    StepEnd(const StepEnd&) = delete;
    StepEnd& operator=(const StepEnd&) = delete;

   private:
    IPCAppVmsTask* task_;
  };
  // A reader's code: the task's error code unless the base already failed the
  // reply (its server code stays for the text); non-zero fails the task.
  void KeepReaderCode(int read);

  char vms_id_[kVmsTaskIdLen] = {};
};

// ---- alarms

class IPCAppVMSGetUnreadAlarmNumTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetUnreadAlarmNumTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppVMSGetAlarmTypeListTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetAlarmTypeListTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppVMSGetRealtimeAlarmListTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetRealtimeAlarmListTask(int32_t* id_out, CloudTaskHost* host);
  // 0: not sent.
  void SetTimes(int64_t start_time, int64_t end_time) {
    start_time_ = start_time;
    end_time_ = end_time;
  }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int64_t start_time_ = 0;
  int64_t end_time_ = 0;
};

// Batch delete (mark_read 0) or mark-read (1) of the alarm ids; an empty
// sequence sends the request without "ids".
class IPCAppVMSAlarmBatchTask : public IPCAppVmsTask {
 public:
  IPCAppVMSAlarmBatchTask(int32_t* id_out, CloudTaskHost* host, int mark_read);
  void SetIds(std::vector<int64_t> ids) { ids_ = std::move(ids); }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int mark_read_;
  std::vector<int64_t> ids_;
};

class IPCAppVMSReqBatchDeleteAlarmTask : public IPCAppVMSAlarmBatchTask {
 public:
  IPCAppVMSReqBatchDeleteAlarmTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVMSAlarmBatchTask(id_out, host, 0) {}
};

class IPCAppVMSReqBatchMarkReadAlarmTask : public IPCAppVMSAlarmBatchTask {
 public:
  IPCAppVMSReqBatchMarkReadAlarmTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVMSAlarmBatchTask(id_out, host, 1) {}
};

// ---- the account's VMS instances

class IPCAppVMSGetCurrentUserInfoTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetCurrentUserInfoTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppVMSGetEnterpriseInfoListTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetEnterpriseInfoListTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppVMSGetTempkeyTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetTempkeyTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// kind 1 the PC client, 0 the plug-in; any other kind ends with -1 unsent.
class IPCAppVMSGetLatestSoftwareTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetLatestSoftwareTask(int32_t* id_out, CloudTaskHost* host, int32_t kind);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t kind_;
};

// Asks for the makers' account ids; the reply is not read, but the result is
// reported like every other member's.
class IPCAppVMSGetHalvernInfoTask : public IPCAppVmsTask {
 public:
  IPCAppVMSGetHalvernInfoTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

// ---- device passwords

// The new password goes to the listed device record only when the reply was
// read and its "errorCode" is 0. A device not listed ends at once with -6.
class IPCAppVMSResetDevicePasswordTask : public IPCAppVmsTask {
 public:
  IPCAppVMSResetDevicePasswordTask(int32_t* id_out, CloudTaskHost* host);
  ~IPCAppVMSResetDevicePasswordTask() override;
  // 0, or -1 for a null password or one that does not fit its field.
  int SetInputs(int64_t device_id, const char* password);
  const char* GetReplyMessage() const { return reply_message_; }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int64_t target_id_ = 0;
  char password_[kVmsDeviceTextLen] = {};
  char reply_message_[kVmsDeviceTextLen] = {};
};

class IPCAppVMSUpdateDevicePasswordTask : public IPCAppVmsTask {
 public:
  IPCAppVMSUpdateDevicePasswordTask(int32_t* id_out, CloudTaskHost* host);
  ~IPCAppVMSUpdateDevicePasswordTask() override;
  int SetInputs(int64_t device_id, int64_t site_id, const char* password);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int64_t target_id_ = 0;
  int64_t site_id_ = 0;
  char password_[kVmsDeviceTextLen] = {};
};

// The host and port of a VMS cloud address ("[https://]host[:port][/...]").
struct VmsCloudAddress {
  std::string host;
  int32_t port = 0;
  // 0, or -1 for another scheme, a bad port or a host with other characters
  // than letters, digits, '.' and '-'. No port: default_port.
  int Parse(const std::string& url, int32_t default_port);
  // Whether the host matches one of the patterns (separated by commas or
  // blanks): equal, or "*.example.com" for names ending in ".example.com".
  bool Allowed(const std::string& patterns) const;
};

// ---- the cloud-access launch: start, poll the status every 5000 ms for at
// most 180000 ms of local wall-clock time, then read the VMS list through the
// launched forward path on the VMS cloud address (the VMS request object
// stays pointed there when exactly one VMS answered).
class IPCAppVmsStartLaunchTask : public IPCAppVmsTask {
 public:
  enum { kStepLaunch = 10, kStepStatus = 11, kStepList = 12 };
  IPCAppVmsStartLaunchTask(int32_t* id_out, CloudTaskHost* host);
  const std::string& GetVmsCloudUrl() const { return vms_cloud_url_; }
  // The local time status polling started (0 before); any thread may read it.
  int64_t GetLaunchStartMs() const { return launch_start_ms_.load(); }
  // Status replies read so far; any thread may read it.
  int32_t GetStatusReplies() const { return status_replies_.load(); }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t SendStatusPoll();
  int32_t SendListRequest();
  void ReadLaunchReply();
  void ReadStatusReply();
  void ReadListReply();
  // Points the default object back at the host it had before the switch.
  void RestoreHost();

  std::atomic<int64_t> launch_start_ms_{0};
  std::atomic<int32_t> status_replies_{0};
  int64_t last_poll_ms_ = 0;
  std::string vms_cloud_url_;
  std::string saved_host_;
  int32_t saved_port_ = 0;
  bool host_saved_ = false;
};

// ---- sites and regions

class IPCAppVMSRootProjectsTask : public IPCAppVmsTask {
 public:
  IPCAppVMSRootProjectsTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppVMSChildrenProjectsTask : public IPCAppVmsTask {
 public:
  IPCAppVMSChildrenProjectsTask(int32_t* id_out, CloudTaskHost* host);
  void SetParentId(int64_t parent_id) { parent_id_ = parent_id; }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int64_t parent_id_ = 0;
};

class IPCAppVMSProjectForestTask : public IPCAppVmsTask {
 public:
  IPCAppVMSProjectForestTask(int32_t* id_out, CloudTaskHost* host);
  void SetRole(const char* role);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char role_[kVmsTaskIdLen] = {};
};

class IPCAppVMSSiteForestTask : public IPCAppVmsTask {
 public:
  IPCAppVMSSiteForestTask(int32_t* id_out, CloudTaskHost* host);
  void SetSearchText(const char* text);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char search_[kVmsTaskIdLen] = {};
};

// Top regions of a project (region_id unused), or the children of one region.
class IPCAppVMSRegionsTask : public IPCAppVmsTask {
 public:
  IPCAppVMSRegionsTask(int32_t* id_out, CloudTaskHost* host, int children);
  void SetIds(int32_t project_id, int32_t region_id) {
    project_id_ = project_id;
    region_id_ = region_id;
  }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int children_;
  int32_t project_id_ = 0;
  int32_t region_id_ = 0;
};

class IPCAppVMSRootRegionsTask : public IPCAppVMSRegionsTask {
 public:
  IPCAppVMSRootRegionsTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVMSRegionsTask(id_out, host, 0) {}
};

class IPCAppVMSChildrenRegionsTask : public IPCAppVMSRegionsTask {
 public:
  IPCAppVMSChildrenRegionsTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVMSRegionsTask(id_out, host, 1) {}
};
