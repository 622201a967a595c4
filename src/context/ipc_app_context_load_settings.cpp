// The settings loader's request method: an executor task for the key's
// device and channel, its result (text 214 with the status text) to appout.
#include <new>

#include "context/ipc_app_context.h"
#include "context/internal/load_settings_task.h"
#include "context/internal/remote_task_post.h"

int IPCAppContext::LoadSettings(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorTaskFor(this, key, nullptr, [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
    return new (std::nothrow) IPCLoadSettingsTask(id_out, this, device, k.list_kind, k.channel_id);
  });
}
