// The launch of the sharing and friend tasks. Each kind creates its task from
// the order and posts it to the task executor with the order's result queue.
// The tasks of the sharing family are not built yet: every kind fails loudly
// (-1 and a log line) and starts nothing, so no caller waits for a result that
// never comes.
#include "context/ipc_app_context.h"
#include "util/hvwlog.h"

int IPCAppContext::LaunchShareTask(int32_t* id_out, IPCShareTaskOrder order) {
  (void)id_out;
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s is not built: nothing started\n",
               share_task_class(order.kind));
  return -1;
}
