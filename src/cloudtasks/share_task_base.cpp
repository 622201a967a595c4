/*
 * Gives the sharing tasks their common way to reach the cloud objects, launch a sub-task, end and
 * report. A launch either keeps the new request id in sub_request_id_ or ends the task through
 * End, which records the result and leaves no further step. OnStop then logs the end line and
 * posts that result with the texts, kind and payload the task has set.
 */
#include "cloudtasks/share_task_base.h"

#include <utility>

#include "cloudapi/hvwcommhlcloudservice.h"
#include "cloudtasks/internal/default_cloud_comm.h"
#include "cloudtasks/internal/send_refusal.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

ShareExecutorTask::ShareExecutorTask(int32_t* id_out, CloudTaskHost* host, const char* end_line)
    : HostedTask(id_out, host, nullptr, -1), end_line_(end_line) {}

HVWCOMMHLCLOUD* ShareExecutorTask::Cloud() const { return DefaultCloudComm(host_); }

HvWCommHLCloudService* ShareExecutorTask::Service() const { return host_->GetCloudServiceComm(); }

// Takes the order by value, so setting the queue flag does not touch the caller's copy.
// kCommIdNotSent is returned even when the launch failed, as End has already stored the error.
int32_t ShareExecutorTask::StartSubTask(IPCShareTaskOrder order) {
  order.internal_queue = 1;
  int32_t id = 0;
  const int rc = host_->LaunchShareTask(&id, std::move(order));
  if (rc != 0) {
    End(rc);
  } else {
    sub_request_id_ = id;
  }
  return kCommIdNotSent;
}

int32_t ShareExecutorTask::StartKnock(int64_t device_id, const IPCShareKnockEntry* entries, int32_t count,
                                      int32_t share_type) {
  int32_t id = 0;
  const int rc = host_->KnockShare(&id, IPCDeviceKey{device_id, 0, -1}, entries, count, 1, share_type, 0, 0);
  if (rc != 0) {
    // A device that left the list can never be told: the task ends with -6
    // instead of trying again until its time-out.
    End(rc);
  } else {
    sub_request_id_ = id;
  }
  return kCommIdNotSent;
}

// Does not leave the calling method, so callers return right after it; a later SetNextStep would
// undo the ending.
void ShareExecutorTask::End(int32_t result) {
  result_ = result;
  SetNextStep(-1);
}

int32_t ShareExecutorTask::Sent(int32_t comm_id) { return RefusedAsFailure(comm_id); }

void ShareExecutorTask::OnStop() {
  hvwlog_print(kLogModule, HVLOG_INFO, "%s\n", end_line_);
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kind_, 0xFFFFFFFFu, value64_,
                    payload_.empty() ? nullptr : payload_.c_str());
}

// Fields not passed in stay zero: a null text leaves an empty string, and the sharer name and
// device id are left for the caller.
IPCShareKnockEntry MakeKnockEntry(const char* share_id, const char* sub_device, int32_t seq_num) {
  IPCShareKnockEntry e{};
  if (share_id != nullptr) str_copy_field(e.share_id, share_id);
  if (sub_device != nullptr) str_copy_field(e.sub_device, sub_device);
  e.seq_num = seq_num;
  return e;
}

std::string ShareSubDeviceText(const IPCShareInfo& record) {
  const bool channels = record.device_type == DEVICE_TYPE_RECORDER || record.multi_channel != 0;
  return std::to_string(channels ? record.channel : 0);
}
