// The executor tasks towards the local back end's utility interface: reading and
// saving the device-search range and forwarding the window mode to the web front
// end. Each sends one request through the context's VMS request object and reads
// one reply into the context's records (copied in and out under the records
// lock). Run on the task executor thread only; inputs are set before posting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudtasks/cloud_task_host.h"
#include "tasks/executor_task_bases.h"

enum { kVmsIdFieldLen = 128 };

// The VMS id text into a char[128] field: 0, or -1 (field untouched) for a null
// text or one of 128 characters or more.
int CopyVmsIdField(char (&field)[kVmsIdFieldLen], const char* vms_id);

class IPCAppGetNetworkConfig : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAppGetNetworkConfig(int32_t* id_out, CloudTaskHost* host);
  int SetVmsId(const char* vms_id) { return CopyVmsIdField(vms_id_, vms_id); }

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char vms_id_[kVmsIdFieldLen] = {};
};

class IPCAppSetNetworkConfig : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCAppSetNetworkConfig(int32_t* id_out, CloudTaskHost* host);
  int SetVmsId(const char* vms_id) { return CopyVmsIdField(vms_id_, vms_id); }
  // Pairs start[i] with end[i] up to the shorter list; the rest is dropped.
  void SetRanges(uint8_t is_default, const std::vector<int64_t>& starts, const std::vector<int64_t>& ends);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char vms_id_[kVmsIdFieldLen] = {};
  uint8_t is_default_ = 0;
  std::vector<int64_t> starts_;
  std::vector<int64_t> ends_;
};

class IPCMessageForward : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  IPCMessageForward(int32_t* id_out, CloudTaskHost* host);
  int SetVmsId(const char* vms_id) { return CopyVmsIdField(vms_id_, vms_id); }
  void SetMessage(uint8_t open_modal, std::string target, std::string type);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char vms_id_[kVmsIdFieldLen] = {};
  uint8_t open_modal_ = 0;
  std::string target_;
  std::string type_;
};
