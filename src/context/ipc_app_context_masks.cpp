// The request methods of a channel's masks, capabilities and image settings:
// lens mask, pan-tilt and OSD capability, privacy mask and ROI regions, one
// image setting and the anti-flicker frequency. Each posts an executor task
// for the listed device of the key (-6 and no task when unknown); records are
// copied into the task.
// Lock order: the device-list lock alone (the lookup).
#include "context/ipc_app_context.h"
#include "context/internal/remote_task_post.h"
#include "devicetasks/image_mask_tasks.h"
#include "util/hvwlog.h"

namespace {

// Returns the failure code itself, so a caller can log and leave in one statement. The label is
// the name of the refusing method.
int Refused(const char* what) {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: bad arguments\n", what);
  return HV_RESULT_FAILED;
}

// A channel task of the key's channel.
template <class Task, class... Args>
int PostKeyChannelTask(IPCAppContext* context, int32_t* id_out, const IPCDeviceKey* key, Args&&... args) {
  // A null key must not be read for its channel, so -1 stands in and the null key still reaches
  // PostExecutorDeviceTask. The channel is placed ahead of the caller's own arguments, so a task
  // used with this helper receives it before any record.
  const int32_t channel = key != nullptr ? key->channel_id : -1;
  return PostExecutorDeviceTask<Task>(context, id_out, key, channel, std::forward<Args>(args)...);
}

}  // namespace

int IPCAppContext::DeviceGetLensMask(int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                                     int32_t reply_internal) {
  // The reply queue depends on the caller here, so this method uses PostExecutorTaskFor and builds
  // the task itself. Any nonzero reply_internal is reduced to 1, so 5 selects the same queue as 1.
  return PostExecutorTaskFor(this, key, GetAppOutQueue(reply_internal != 0 ? 1 : 0),
                             [&](IPCDevice* device, const IPCDeviceKey& k) -> IPCThreadTask* {
                               // The lambda captures by reference and is therefore valid only
                               // while this call runs. A failed allocation yields null instead of
                               // an exception.
                               return new (std::nothrow)
                                   IPCAPPDEVICEGETLENSMASKTASK(id_out, this, device, k.list_kind, channel);
                             });
}

int IPCAppContext::DeviceGetPTZCapability(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  // The channel comes from the argument, not from key->channel_id as in the region requests below,
  // so the two may differ.
  return PostExecutorDeviceTask<IPCAppDeviceGetPTZCapabilityTask>(this, id_out, key, channel);
}

int IPCAppContext::DeviceGetOsdCapability(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostExecutorDeviceTask<IPCAppDeviceGetOsdCapabilityTask>(this, id_out, key, channel);
}

int IPCAppContext::DeviceGetCoverRegionInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostKeyChannelTask<IPCAppDeviceGetCoverRegionInfoTask>(this, id_out, key);
}

int IPCAppContext::DeviceSetCoverRegionInfo(int32_t* id_out, const IPCDeviceKey* key, const CoverRegionInfo* cover) {
  // The count must lie between 0 and kCoverRegionMax inclusive; 0 is accepted. The null test
  // stands first because the other two read the record.
  if (cover == nullptr || cover->region_count < 0 || cover->region_count > kCoverRegionMax) {
    return Refused("DeviceSetCoverRegionInfo");
  }
  return PostKeyChannelTask<IPCAppDeviceSetCoverRegionInfoTask>(this, id_out, key, *cover);
}

int IPCAppContext::DeviceGetROIRegionInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostKeyChannelTask<IPCAppDeviceGetROIRegionInfoTask>(this, id_out, key);
}

int IPCAppContext::DeviceSetROIRegionInfo(int32_t* id_out, const IPCDeviceKey* key, const ROIRegionInfo* main_roi,
                                          const ROIRegionInfo* minor_roi) {
  // The two records travel together, so a caller that wants to change one must still supply both.
  if (main_roi == nullptr || minor_roi == nullptr) return Refused("DeviceSetROIRegionInfo");
  return PostKeyChannelTask<IPCAppDeviceSetROIRegionInfoTask>(this, id_out, key, *main_roi, *minor_roi);
}

int IPCAppContext::DeviceSetImageOption(int32_t* id_out, const IPCDeviceKey* key, const ImageOption* option,
                                        int32_t option_index, int32_t scene_index, int32_t region) {
  // Valid scenes run from 0 to kChannelImageScenes - 1. The option index and the region are passed
  // on without a range check.
  if (option == nullptr || scene_index < 0 || scene_index >= kChannelImageScenes) {
    return Refused("DeviceSetImageOption");
  }
  return PostKeyChannelTask<IPCAppDeviceSetImageOptionTask>(this, id_out, key, *option, option_index, scene_index,
                                                            region);
}

int IPCAppContext::DevGetHZ(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAppDevGetHZTask>(this, id_out, key);
}

int IPCAppContext::DevSetHZ(int32_t* id_out, const IPCDeviceKey* key, const HzConfig* hz) {
  if (hz == nullptr) return Refused("DevSetHZ");
  return PostExecutorDeviceTask<IPCAppDevSetHZTask>(this, id_out, key, *hz);
}
