// The request methods of a device's storage and control settings: each copies
// the key and its arguments into a remote task and posts it to the handler
// thread; the task finds the device when it runs.
// Lock order: none taken here.
#include "context/ipc_app_context.h"

#include "context/internal/remote_task_post.h"
#include "devicetasks/storage_tasks.h"
#include "util/hvwlog.h"

int IPCAppContext::SetStorageLoopStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t loop) {
  return PostRemoteDeviceTask<IPCAPPSETSTORAGELOOPSTATUSTASK>(this, id_out, key, loop);
}

int IPCAppContext::DeviceGetSdCardInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVICEGETSDCARDINFOTASK>(this, id_out, key);
}

int IPCAppContext::DeviceGetHardDiskInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVICEGETHARDDISKINFOTASK>(this, id_out, key);
}

int IPCAppContext::DevGetCloudStorageUploadStrategy(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetCloudStorageUploadStrategyTask>(this, id_out, key);
}

int IPCAppContext::DevSetCloudStorageUploadStrategy(int32_t* id_out, const IPCDeviceKey* key,
                                                    const int32_t* channel_ids, int32_t count, int32_t upload_mode,
                                                    const HvWPlan_s* plans) {
  // The task keeps 256 ids: a longer list would lose channels without a word.
  if (plans == nullptr || count < 0 || count > kUploadStrategyChannels || (count > 0 && channel_ids == nullptr)) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: upload strategy refused: %d channel ids\n",
                 static_cast<int>(count));
    return HV_RESULT_FAILED;
  }
  return PostRemoteDeviceTask<IPCAPPDevSetCloudStorageUploadStrategyTask>(this, id_out, key, channel_ids, count,
                                                                          upload_mode, plans);
}

int IPCAppContext::LoadStorageAssistantInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPLOADSTORAGEASSISTANTINFOTASK>(this, id_out, key);
}

int IPCAppContext::GetPlaybackScaleCapability(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPGETPLAYBACKSCALECAPABILITYTASK>(this, id_out, key);
}

int IPCAppContext::DevLoadDeviceControlInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppDevLoadDeviceControlInfoTask>(this, id_out, key);
}
