// The request methods of a displaying device's screen-saver pictures: the
// picture read and the removal of some pictures (ids copied into the task).
// Lock order: the device-list lock alone (the lookup).
#include <new>

#include "context/ipc_app_context.h"
#include "context/internal/remote_task_post.h"
#include "devicetasks/display_saver_tasks.h"
#include "util/hvwlog.h"

int IPCAppContext::GetDisplaySaverPic(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppGetDisplaySaverPicTask>(this, id_out, key);
}

int IPCAppContext::DevDelDisplayPicInfo(int32_t* id_out, const IPCDeviceKey* key, const int32_t* pic_ids,
                                        int32_t count) {
  if (pic_ids == nullptr || count < 1 || count > kSaverDeleteMax) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: removal of %d saver pictures refused\n",
                 static_cast<int>(count));
    return HV_RESULT_FAILED;
  }
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    auto* task = new (std::nothrow) IPCAppDevDelDisplayPicInfoTask(id_out, this, device, k.list_kind);
    if (task != nullptr && task->SetIds(pic_ids, count) != 0) {
      delete task;
      task = nullptr;
    }
    return task;
  });
}
