// The launch of the sharing and friend tasks: each order's task is made from
// the order, given its result queue and statistics phase, and posted to the
// task executor. A kind whose task is not built fails loudly (-1 and a log
// line) and starts nothing, so no caller waits for a result that never comes.
// The list-loading kinds empty their list before the task is posted.
#include "cloudtasks/share_list_context.h"
#include "cloudtasks/share_task_factory.h"
#include "cloudtasks/service_info_tasks.h"
#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
}  // namespace

int IPCAppContext::LaunchShareTask(int32_t* id_out, IPCShareTaskOrder order) {
  if (order.kind == IPCShareTaskKind::kGetServiceInfoForAllDevices) {
    return PostGetServiceInfoForAllDevices(this, id_out, order.service_kind, order.internal_queue);
  }
  const IPCShareTaskKind kind = order.kind;
  IPCThreadTask* task = MakeShareTask(this, &order);
  if (task == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: %s not started (not built, or refused input)\n",
                 share_task_class(kind));
    return HV_RESULT_FAILED;
  }
  task->SetResultQueue(GetAppOutQueue(order.internal_queue ? 1 : 0));
  if (order.statistics_label != nullptr && order.event_id != 0) {
    task->SetStatisticsEvent(order.event_id, 0, order.statistics_label, 0);
  }
  IPCShareListContext* shares = GetShareListContext();
  if (shares != nullptr && kind == IPCShareTaskKind::kGetShareListAsOwner) shares->ClearShares(kShareListOwned);
  if (shares != nullptr && kind == IPCShareTaskKind::kGetShareListAsSharer) shares->ClearShares(kShareListReceived);
  // The caller's id is written only for a task that is posted.
  const int32_t id = task->GetTaskId();
  const int rc = PostTask(task, 1);
  if (rc == 0 && id_out != nullptr) *id_out = id;
  return rc;
}
