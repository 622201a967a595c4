// The launch of the sharing and friend tasks. Each kind creates its task from
// the order and posts it to the task executor with the order's result queue.
// The service information of every device is built (its task takes the order's
// service kind as its option bits); the other tasks of the sharing family are
// not built yet: those kinds fail loudly (-1 and a log line) and start
// nothing, so no caller waits for a result that never comes.
#include "cloudtasks/service_info_tasks.h"
#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

int IPCAppContext::LaunchShareTask(int32_t* id_out, IPCShareTaskOrder order) {
  if (order.kind == IPCShareTaskKind::kGetServiceInfoForAllDevices) {
    return PostGetServiceInfoForAllDevices(this, id_out, order.service_kind, order.internal_queue);
  }
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s is not built: nothing started\n",
               share_task_class(order.kind));
  return -1;
}
