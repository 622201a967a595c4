// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply).
#include "devicetasks/image_tasks.h"

#include "devicemodel/image_records.h"
#include "devicemodel/settings_records.h"

namespace {

// Each task here is one request and what it leaves in the device model: Build picks the target and
// sends, Apply then reads the reply or copies the sent values into the record. What Apply must
// know about the request, such as its channel or the kind of lamp, is kept in a member by Build,
// so Apply depends on the Build before it. The read tasks parse into a copy and store it only when
// the reader returns 0. The set tasks store their own values, not the reply's, so Fill has to come
// before Build.
constexpr int32_t kSmartWhiteLightManual = 2;
// The mask bits of Fill: 1 sets the flip alone, 2 the rotation alone, 3 both.
constexpr int32_t kFlipBit = 1;
constexpr int32_t kRotateBit = 2;
// Scenes run from 0 to 4; 5 is the first one refused.
constexpr int32_t kSceneCount = 5;

}  // namespace

// ---------------------------------------------------------------- image switch

IPCAPPDEVGETIMAGESWITCHTASK::IPCAPPDEVGETIMAGESWITCHTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetImageSwitchOk, kMsgGetImageSwitchFailed,
                           kMsgGetImageSwitchTimeout) {}

int32_t IPCAPPDEVGETIMAGESWITCHTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Kept because Apply must read the reply with the same channel the request named.
  sent_ = ChannelOf(device, key_.channel_id);
  // A recorder is asked for its channel's "chn<N>_switch" itself, not forwarded.
  return comm->GetChannelImageSwitch(replies, sent_);
}

void IPCAPPDEVGETIMAGESWITCHTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  ImageSwitchConfig* block = device->GetImageSwitchConfig(key_.channel_id);
  if (block == nullptr) {
    // A channel the model does not know: nothing to read into.
    ReaderFailed(HV_RESULT_FAILED, "image switch");
    return;
  }
  // The reader starts from the stored values, so a field it does not write keeps its present
  // value, and a failed read leaves the block untouched.
  ImageSwitchConfig read = *block;
  // The last argument is 0 for device type 0 and 1 for every other type.
  const int rc = comm->OnGetImageSwitch(comm_id_, &read, sent_.channel, device->GetType() != 0 ? 1 : 0);
  TakePeekResult(rc, 0, "image switch");
  if (rc == 0) *block = read;
}

IPCAPPDEVSETIMAGESWITCHTASK::IPCAPPDEVSETIMAGESWITCHTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetImageSwitchOk, kMsgSetImageSwitchFailed,
                           kMsgSetImageSwitchTimeout) {}

void IPCAPPDEVSETIMAGESWITCHTASK::Fill(int32_t mask, int32_t flip_type, int32_t rotate_type) {
  // Bits outside the two are dropped here, so a mask of 6 becomes 2 and only the rotation is set.
  mask_ = mask & (kFlipBit | kRotateBit);
  values_.flip_type = flip_type;
  values_.rotate_type = rotate_type;
}

int32_t IPCAPPDEVSETIMAGESWITCHTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetImageFlipRotate(&values_, mask_, replies, ChannelOf(device, key_.channel_id));
}

void IPCAPPDEVSETIMAGESWITCHTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  ImageSwitchConfig* block = device->GetImageSwitchConfig(key_.channel_id);
  if (block == nullptr) return;
  // Only the masked values reach the model. With mask 1, flip 1 and rotation 0, flip_type becomes
  // 1 and the stored rotate_type stays, although values_ holds a 0 for it.
  if (mask_ & kFlipBit) block->flip_type = values_.flip_type;
  if (mask_ & kRotateBit) block->rotate_type = values_.rotate_type;
}

IPCAppDevSetImageAllSwicthTask::IPCAppDevSetImageAllSwicthTask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetImageSwitchOk, kMsgSetImageSwitchFailed,
                           kMsgSetImageSwitchTimeout) {}

int32_t IPCAppDevSetImageAllSwicthTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetImageSwitch(&config_, replies, ChannelOf(device, key_.channel_id));
}

void IPCAppDevSetImageAllSwicthTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  *device->GetImageSwitchConfig(-1) = config_;
}

// ---------------------------------------------------------------- scene list and scene settings

IPCAppDevGetImageCapabilityTask::IPCAppDevGetImageCapabilityTask(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetImageSwitchOk, kMsgGetImageSwitchFailed,
                           kMsgGetImageSwitchTimeout) {}

int32_t IPCAppDevGetImageCapabilityTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  IpcRequestTarget target = ChannelOf(device, key_.channel_id);
  // The list is always named "chn<N>_image_list"; the device itself is channel 1.
  if (target.channel < 1) target.channel = 1;
  // The number after the clamp is kept, since Apply must look for the list under the name that was
  // asked: channels -1 and 0 both end as 1.
  list_channel_ = target.channel;
  return comm->GetImageList(replies, target);
}

void IPCAppDevGetImageCapabilityTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  ImageSwitchConfig* block = device->GetImageSwitchConfig(key_.channel_id);
  if (block == nullptr) {
    ReaderFailed(HV_RESULT_FAILED, "image list");
    return;
  }
  ImageSwitchConfig read = *block;
  const int rc = comm->OnGetImageList(comm_id_, &read, list_channel_);
  TakePeekResult(rc, 0, "image list");
  // One field is taken over. Whatever else the reader changed in the copy is dropped, so this task
  // cannot disturb the switches that the image switch tasks keep in the same block.
  if (rc == 0) block->image_list_main_scene_mode = read.image_list_main_scene_mode;
}

IPCAppDevGetImageOptonTask::IPCAppDevGetImageOptonTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetImageOk, kMsgGetImageFailed, kMsgGetImageTimeout) {}

int32_t IPCAppDevGetImageOptonTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // A scene out of range fails before anything is sent.
  if (scene_ < 0 || scene_ >= kSceneCount) return HV_RESULT_FAILED;
  sent_ = ChannelOf(device, key_.channel_id);
  const ModuleSpec* modules = device->GetModuleSpec(key_.channel_id);
  // The region is asked for only when the channel's module record exists and offers it; a channel
  // without a record counts as not offering it.
  const int32_t region = modules != nullptr && modules->custom_area_compensation != 0 ? 1 : 0;
  return comm->GetAreaCompensationRegion(scene_, replies, sent_, region);
}

void IPCAppDevGetImageOptonTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The copy starts zeroed and takes the held settings where the scene has some, so a first read
  // has defined values in fields the reader leaves alone.
  ImageOption read{};
  const ImageOption* held = device->GetImageOption(scene_);
  if (held != nullptr) read = *held;
  const int rc = comm->OnGetAreaCompensationRegion(comm_id_, scene_, &read, sent_);
  TakePeekResult(rc, 0, "image common");
  if (rc == 0) device->SetImageOption(scene_, read);
}

// ---------------------------------------------------------------- night vision, white lamp, LED

IPCAPPDEVSETNIGHTVISIONTYPETASK::IPCAPPDEVSETNIGHTVISIONTYPETASK(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetNightVisionOk, kMsgSetNightVisionFailed,
                           kMsgSetNightVisionTimeout) {}

int32_t IPCAPPDEVSETNIGHTVISIONTYPETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The call takes a whole record, but only the mode is filled in. The other fields are zero and
  // must not be copied to the model, which is why Apply stores the mode alone.
  ImageSwitchConfig values{};
  values.night_vision_mode = mode_;
  return comm->SetNightVisionMode(&values, replies, KeyTarget(device));
}

void IPCAPPDEVSETNIGHTVISIONTYPETASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  ImageSwitchConfig* block = device->GetImageSwitchConfig(key_.channel_id);
  if (block != nullptr) block->night_vision_mode = mode_;
}

IPCAPPDEVSETWHITELAMPLEVELTASK::IPCAPPDEVSETWHITELAMPLEVELTASK(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetWhiteLightOk, kMsgSetWhiteLightFailed,
                           kMsgSetWhiteLightTimeout) {}

void IPCAPPDEVSETWHITELAMPLEVELTASK::Fill(int32_t mode, int32_t level) {
  mode_ = mode;
  level_ = level;
}

int32_t IPCAPPDEVSETWHITELAMPLEVELTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The choice is made once and kept. Apply follows it rather than asking the device again, so the
  // model is updated for the kind of request that was sent even if the capability has changed
  // since.
  smart_ = device->IsSupportSmartWhiteLamp(key_.channel_id) ? 1 : 0;
  return comm->SetSmartWhiteLight(mode_, level_, smart_, replies, ChannelOf(device, key_.channel_id));
}

void IPCAPPDEVSETWHITELAMPLEVELTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // A smart lamp's values live in the device's switch status, not in the channel's image switch
  // block.
  if (smart_) {
    SwitchStatusInfo* states = device->GetSwitchStatusInfo();
    states->smart_white_light_mode = mode_;
    // The level counts in manual mode only: mode 2 with level 60 stores both, while mode 1 with
    // level 60 stores the mode and keeps the earlier level.
    if (mode_ == kSmartWhiteLightManual) states->smart_white_light_level = level_;
    return;
  }
  ImageSwitchConfig* block = device->GetImageSwitchConfig(key_.channel_id);
  // Such a lamp has no mode in the model, so mode_ is not stored.
  if (block != nullptr) block->wtl_intensity_level = level_;
}

IPCAPPDEVICESETLEDSTATUSTASK::IPCAPPDEVICESETLEDSTATUSTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSaveIndicatorOk, kMsgSaveIndicatorFailed,
                           kMsgSaveIndicatorTimeout) {}

int32_t IPCAPPDEVICESETLEDSTATUSTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The LED is a setting of the whole device: neither the target nor the stored switch depends on
  // the key's channel.
  return comm->SetLedEnabled(enabled_, replies, DeviceWide(device));
}

void IPCAPPDEVICESETLEDSTATUSTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetSwitchStatusInfo()->led_switch = enabled_;
}
