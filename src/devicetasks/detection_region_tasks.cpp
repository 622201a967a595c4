// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply).
#include "devicetasks/detection_region_tasks.h"

#include <cstring>

#include "devicemodel/capability_blocks.h"
#include "devicerequests/detection_kinds.h"

namespace {

// Line crossing's filter bit of the AI capability.
constexpr int32_t kLineCrossingAiBit = 1 << 2;

// Copies at most cap items and returns how many were taken, which each Fill keeps as its count_. A
// null list or a negative count gives 0, and a longer list is cut: with cap 4 and count 6 the
// first four are copied and 4 is returned. Entries of out past the result are not touched, so they
// may be read only up to that count.
template <class T>
int32_t CopyList(T* out, int32_t cap, const T* in, int32_t count) {
  const int32_t n = (in == nullptr || count < 0) ? 0 : (count > cap ? cap : count);
  for (int32_t i = 0; i < n; ++i) out[i] = in[i];
  return n;
}

// Zeroes the three buffers in full, not just their first byte. The sizes come from sizeof on array
// members, so turning one into a pointer would clear only a pointer's worth.
void ClearPosition(HvWSmartRegion_s* r) {
  memset(r->position_pan, 0, sizeof r->position_pan);
  memset(r->position_tilt, 0, sizeof r->position_tilt);
  memset(r->position_zoom, 0, sizeof r->position_zoom);
}

}  // namespace

// ---------------------------------------------------------------- motion rectangles

IPCAPPDevSetMotionDetRegionInfosTask::IPCAPPDevSetMotionDetRegionInfosTask(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

// The list is copied into the task, so the caller's array need not outlive this call. The cap is
// the size of rects_, which keeps an oversized count from writing past it.
void IPCAPPDevSetMotionDetRegionInfosTask::Fill(const HvWDetectionRect_s* rects, int32_t count) {
  count_ = CopyList(rects_, kMotionRectMax, rects, count);
}

int32_t IPCAPPDevSetMotionDetRegionInfosTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->AddMotionRegion(count_, rects_, replies, KeyTarget(device));
}

// Takes the same rects_ and count_ that Build passed to the request, so neither may change between
// the two calls.
void IPCAPPDevSetMotionDetRegionInfosTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetMotionRegions(rects_, count_);
}

// ---------------------------------------------------------------- line crossing

IPCAPPDevSetLineCrossingDetectRegionInfosTask::IPCAPPDevSetLineCrossingDetectRegionInfosTask(int32_t* id_out,
                                                                                             TaskHost* context,
                                                                                             const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAPPDevSetLineCrossingDetectRegionInfosTask::Fill(const HvWLineCrossingRegion_s* lines, int32_t count) {
  count_ = CopyList(lines_, kDetectionRegionMax, lines, count);
}

// The builder is not given the device, so the channel's zoom range, module spec and the people and
// vehicle flags for line crossing are looked up here, while the lock is held, and passed as plain
// values.
int32_t IPCAPPDevSetLineCrossingDetectRegionInfosTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channel = key_.channel_id;
  return comm->AddLineCrossingRegion(count_, device->HasZoomRange(channel), device->GetModuleSpec(channel),
                                     device->HasPeopleEnhance(kLineCrossingAiBit, channel),
                                     device->HasVehicleEnhance(kLineCrossingAiBit, channel), lines_, replies,
                                     KeyTarget(device));
}

void IPCAPPDevSetLineCrossingDetectRegionInfosTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetLineCrossingDetectionLines(lines_, count_);
}

// ---------------------------------------------------------------- smart regions

IPCAPPDevReqSetSmartDetectRegionInfosTask::IPCAPPDevReqSetSmartDetectRegionInfosTask(int32_t* id_out, TaskHost* context,
                                                                                     const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

// given_ keeps the regions as the caller passed them. Build derives sent_ from it, and Sent()
// holds no regions before that.
void IPCAPPDevReqSetSmartDetectRegionInfosTask::Fill(int32_t type, const HvWSmartRegion_s* regions, int32_t count) {
  type_ = type;
  count_ = CopyList(given_, kDetectionRegionMax, regions, count);
}

// Turns given_ into sent_ in three steps: copy the region, blank what must not go out, then
// restore the stored head position by id. given_ stays unchanged, so building again starts from
// the same input.
int32_t IPCAPPDevReqSetSmartDetectRegionInfosTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channel = key_.channel_id;
  RegionSet stored{};
  // Works on a copy of the stored set. A type without a set leaves stored empty with count 0, so
  // no position is carried over and the request is still built.
  if (const RegionSet* set = device->GetRegionSet(type_)) stored = *set;
  const int fish_eye = device->IsSupportFishEyePrivate(channel);
  // Clears the whole array first, so entries past count_ are zero and nothing of an earlier Build
  // remains.
  memset(sent_, 0, sizeof sent_);
  for (int32_t i = 0; i < count_; ++i) {
    const HvWSmartRegion_s& in = given_[i];
    HvWSmartRegion_s& out = sent_[i];
    out = in;
    // The id and the other fields of the copy are kept. As Apply stores sent_, these zeros end up
    // in the device model too, not only in the request.
    if (fish_eye) {
      out.pt1_x = out.pt1_y = out.pt2_x = out.pt2_y = out.pt3_x = out.pt3_y = out.pt4_x = out.pt4_y = 0;
      out.sensitivity = out.threshold = out.percentage = 0;
    }
    // Overrides whatever the caller put in the region, for every type this task sends.
    out.vehicle_enabled = 0;
    // The head position a region was drawn at stays with its id.
    ClearPosition(&out);
    if (i < stored.count) {
      // Matches by id, not by place in the list: with stored ids 1 and 2, a given region of id 2
      // in first place takes the position of the second stored one. The first match wins, and a
      // region without a match keeps the cleared position.
      for (int32_t k = 0; k < stored.count && k < kRegionMax; ++k) {
        if (stored.regions[k].id != in.id) continue;
        // The model holds regions in its own form. Converting first gives buffers of the same type
        // and size as those of out, which the three copies below rely on.
        const HvWSmartRegion_s old = region_to_protocol(stored.regions[k]);
        memcpy(out.position_pan, old.position_pan, sizeof out.position_pan);
        memcpy(out.position_tilt, old.position_tilt, sizeof out.position_tilt);
        memcpy(out.position_zoom, old.position_zoom, sizeof out.position_zoom);
        break;
      }
    }
  }
  // A channel without AI capability is no error: both enhance versions are then passed as 0.
  const AICapability* ai = device->GetAICapability(channel);
  return comm->AddSmartEventRegion(
      count_, device->HasZoomRange(channel), device->GetModuleSpec(channel), ai != nullptr ? ai->people_enhance_ver : 0,
      ai != nullptr ? ai->vehicle_enhance_ver : 0, type_, sent_, replies, KeyTarget(device));
}

// Stores sent_ and not given_, so the model gets the zeroed fields and the restored head positions
// just as they went out. Build must have run before, or the entries would be blank.
void IPCAPPDevReqSetSmartDetectRegionInfosTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetDetectionRegions(type_, sent_, count_);
}

// ---------------------------------------------------------------- message-push switch

IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK::IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK(int32_t* id_out, TaskHost* context,
                                                                                     const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetNotifyEventTypeOk, kMsgSetNotifyEventTypeFailed,
                           kMsgSetNotifyEventTypeTimeout) {}

void IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK::Fill(int32_t enabled, int32_t type) {
  enabled_ = enabled;
  type_ = type;
}

int32_t IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Keeps the low 32 bits of the capability mask, as the builder takes them in a 32-bit integer.
  const int32_t push_bits = static_cast<int32_t>(device->GetMsgPushInfo()->msg_push_capability & 0xffffffffu);
  return comm->SetEventMsgPushEnabled(enabled_, type_, device->GetMsgPushEventTypeInfo(), push_bits, replies,
                                      KeyTarget(device));
}

// A type without a settings block is skipped silently; the device has taken the value all the
// same.
void IPCAPPDEVICESETMSGPUSHEVENTTYPESWITCHTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  if (SmartEventSettings* s = device->GetSmartEventSettings(type_)) s->msg_push_enabled = enabled_;
}

// ---------------------------------------------------------------- smart-event alarm mode

IPCAPPDevSetSmartEventAlarmModeTask::IPCAPPDevSetSmartEventAlarmModeTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

void IPCAPPDevSetSmartEventAlarmModeTask::Fill(int32_t sound, int32_t light, int32_t type) {
  sound_ = sound;
  light_ = light;
  type_ = type;
}

// Passes both switches and the linkage masks to the builder, and notes in sent_sound_ and
// sent_light_ which of the two alarms the type drives. Apply depends on these flags, so it must
// follow a Build for the same type.
int32_t IPCAPPDevSetSmartEventAlarmModeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const HvWLinkageCapability_s* linkage = device->GetMsgPushInfo();
  sent_sound_ = detection::HasEventBit(linkage->sound_alarm_capability & 0xffffffffu, type_);
  sent_light_ = detection::HasEventBit(linkage->light_alarm_capability & 0xffffffffu, type_);
  return comm->SetSmartEventAlarmMode(type_, sound_, light_, linkage, replies, KeyTarget(device));
}

void IPCAPPDevSetSmartEventAlarmModeTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SmartEventSettings* s = device->GetSmartEventSettings(type_);
  if (s == nullptr) return;
  // Each switch is stored only if its mask names the type. For a type in the sound mask but not in
  // the light mask, the sound value is written and the light value in the model stays as it was.
  if (sent_sound_) s->sound_alarm_enabled = sound_;
  if (sent_light_) s->light_alarm_enabled = light_;
}

// ---------------------------------------------------------------- device event alarm

IPCAPPDevSetDeviceEventAlarmEnabledTask::IPCAPPDevSetDeviceEventAlarmEnabledTask(int32_t* id_out, TaskHost* context,
                                                                                 const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetDeviceAlarmOk, kMsgSetDeviceAlarmFailed,
                           kMsgSetDeviceAlarmTimeout) {}

void IPCAPPDevSetDeviceEventAlarmEnabledTask::Fill(int32_t sound, int32_t light, int32_t type) {
  sound_ = sound;
  light_ = light;
  type_ = type;
}

int32_t IPCAPPDevSetDeviceEventAlarmEnabledTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Fails before a request is built when the model has no alarm linkage for the type, since Apply
  // would have nowhere to store the result.
  if (device->GetEventAlarmEnableInfo(type_) == nullptr) return HV_RESULT_FAILED;
  const int32_t channel = key_.channel_id;
  return comm->SetEventAlarmEnabled(sound_, light_, type_, device->IsSupportSoundAlarm(channel),
                                    device->IsSupportLightAlarm(channel), replies, KeyTarget(device));
}

// Looks the linkage up again instead of keeping a pointer from Build, and does nothing if it is
// gone.
void IPCAPPDevSetDeviceEventAlarmEnabledTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  EventAlarmEnable* e = device->GetEventAlarmEnableInfo(type_);
  if (e == nullptr) return;
  e->sound_alarm_enabled = sound_;
  e->light_alarm_enabled = light_;
}
