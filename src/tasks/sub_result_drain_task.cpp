/*
 * Removes a sub-task's result record from its queue once nobody waits for it. Post hands a new
 * task to the host's executor, where Run looks without blocking, idles and looks again until the
 * record is taken or the deadline passes.
 */
#include "tasks/sub_result_drain_task.h"

#include <new>

#include "platform/clock.h"
#include "platform/result.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/hvwlog.h"
#include "util/time_util.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
// A post to the queue wakes the executor; the wall clock may jump, so the
// task also looks again every second.
constexpr int64_t kLookMs = 1000;

}  // namespace

IPCSubResultDrainTask::IPCSubResultDrainTask(uint32_t result_id, msgq* queue, int32_t timeout_s)
    : result_id_(result_id), queue_(queue), until_s_(time_now() + (timeout_s > 0 ? timeout_s : 0)) {}

int IPCSubResultDrainTask::TakeIfThere() {
  return queue_ != nullptr && IPCUtils::WaitForResult(result_id_, 0, nullptr, queue_) == 0 ? 1 : 0;
}

int IPCSubResultDrainTask::Run() {
  // Looking before testing the deadline lets a late record still be taken. Both endings return -1;
  // 0 follows IdleUntil and keeps the task going.
  if (TakeIfThere()) return -1;
  if (queue_ == nullptr || time_now() > until_s_) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: result of task %u never came, no longer awaited\n",
                 result_id_);
    return -1;
  }
  IdleUntil(plat::monotonic_ms() + kLookMs);
  return 0;
}

int IPCSubResultDrainTask::Cancel() {
  TakeIfThere();
  return 0;
}

int IPCSubResultDrainTask::Post(TaskHost* host, uint32_t result_id, msgq* queue, int32_t timeout_s) {
  auto* drain = new (std::nothrow) IPCSubResultDrainTask(result_id, queue, timeout_s);
  const int r = host == nullptr || drain == nullptr ? -1 : host->PostTask(drain, 1);
  // PostTask deletes the task when it fails, so it is deleted here only if it was never handed
  // over.
  if (host == nullptr) delete drain;
  if (r != 0)
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutor:: result of task %u left in its queue, %d %s\n", result_id, r,
                 hv_result_name(HV_FAMILY_RESULT, r));
  return r;
}
