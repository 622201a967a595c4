// The request method of the refresh of devices that sit in another cloud
// region (executor task, result to internal-appout).
#include <new>

#include "context/ipc_app_context.h"
#include "context/internal/region_refresh_task.h"

int IPCAppContext::UpdateDeviceListForNotSameRegion(int32_t* id_out, int32_t list_kind, int32_t) {
  auto* task = new (std::nothrow) IPCAPPUPDATEDEVICELISTFORNOTSAMEREGIONTASK(id_out, this, list_kind);
  return task != nullptr ? PostTask(task, 1) : HV_RESULT_FAILED;
}
