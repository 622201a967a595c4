/*
 * Ends a device task with the cancelled result when its record can no longer be reached.
 */
#include "devicetasks/executor_device_task.h"

#include "util/hvwlog.h"

void IPCAppExecutorDevTask::EndDeviceGone() {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppExecutorDev:: device %lld left the list, nothing sent\n",
               static_cast<long long>(device_id_));
  result_ = HV_RESULT_CANCELLED;
  GoToStep(-1);
}
