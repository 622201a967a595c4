// ShareExecutorTask: the frame of the sharing, friend and per-device query
// tasks: the request objects they send on, the start of a sub-task (a share
// knock or another task of the family, its result on internal-appout), and the
// report with the task's end line, texts, kind and payload. Runs on the task
// executor thread only; the share and friend lists lock themselves.
#pragma once
#include <cstdint>
#include <string>

#include "cloudtasks/cloud_task_host.h"
#include "cloudtasks/share_task_order.h"
#include "tasks/executor_task_bases.h"

class HVWCOMMHLCLOUD;
class HvWCommHLCloudService;

enum {
  kShareCancelBatch = 50,  // share ids a cancel request names
  kShareDeviceBatch = 20,  // devices a share request names
  kShareSharerMax = 100,   // sharer names a share request names
  kSharePairsMax = 180,    // device-and-sharer pairs an add request names
  kSharePageLimit = 50,    // entries of a share list page
};

class ShareExecutorTask : public CloudTask<IPCSimpleBaseExecutorTask> {
 public:
  // end_line: the log line written when the task ends (a static text).
  ShareExecutorTask(int32_t* id_out, CloudTaskHost* host, const char* end_line);

 protected:
  IPCShareListContext* Shares() const { return host_->GetShareListContext(); }
  HVWCOMMHLCLOUD* Cloud() const;
  HvWCommHLCloudService* Service() const;
  // Starts the order's task with its result on internal-appout and waits for
  // it: 0x80000000 (nothing sent). A start that fails ends the task with the
  // start's result.
  int32_t StartSubTask(IPCShareTaskOrder order);
  // The same for a share knock (mandatory 1, refresh 0, no statistics event).
  int32_t StartKnock(int64_t device_id, const IPCShareKnockEntry* entries, int32_t count, int32_t share_type);
  // Ends the task with the result.
  void End(int32_t result);
  // A comm id the request object refused with -2 is a failure, not a lost reply.
  static int32_t Sent(int32_t comm_id);
  void OnStop() override;

  int32_t kind_ = kResultKindUsual;
  int64_t value64_ = -1;
  std::string payload_;

 private:
  const char* end_line_;
};

// A knock entry: the share id, the sub-device text and the sequence number.
IPCShareKnockEntry MakeKnockEntry(const char* share_id, const char* sub_device, int32_t seq_num);
// The sub-device text of a share record: its channel for a recorder or
// multi-channel camera, else "0".
std::string ShareSubDeviceText(const IPCShareInfo& record);
