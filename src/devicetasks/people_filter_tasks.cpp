// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply).
#include "devicetasks/people_filter_tasks.h"

#include "devicemodel/smart_event_blocks.h"
#include "devicerequests/region_options.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// The backlight record's words: mode ("off" 0, "wide_dynamic" 2), switch, gain.
enum { kBacklightMode = 0, kWideDynamicSwitch = 1, kWideDynamicGain = 2 };
// Apply stores this in the mode word when the device has no backlight coexistence and the value is
// nonzero; a zero value stores 0 there.
constexpr int32_t kBacklightWideDynamic = 2;

// A line is sent as the device record holds it, with the people filter's switch.
HvWLineCrossingRegion_s LineOf(const LineRecord& l, int32_t people) {
  // The copy starts from the whole stored line, so fields other than the people switch go out as
  // the record holds them. The record itself keeps its old switch until Apply runs.
  HvWLineCrossingRegion_s out = l;
  out.people_enabled = people;
  return out;
}

// The region's three texts are its pan-tilt position as last read.
HvWSmartRegion_s RegionOf(const RegionRecord& g, int32_t people) {
  // Value-initialised, so a field of the message that is not assigned below goes out as zero and
  // not as whatever was on the stack.
  HvWSmartRegion_s out{};
  out.id = g.id;
  // The record counts its corners from 0 and the message from 1: pt[0] becomes pt1 and pt[3]
  // becomes pt4. The corner order has to stay the same, since it defines the outline of the
  // region.
  out.pt1_x = g.pt[0].x;
  out.pt1_y = g.pt[0].y;
  out.pt2_x = g.pt[1].x;
  out.pt2_y = g.pt[1].y;
  out.pt3_x = g.pt[2].x;
  out.pt3_y = g.pt[2].y;
  out.pt4_x = g.pt[3].x;
  out.pt4_y = g.pt[3].y;
  out.sensitivity = g.sensitivity;
  out.threshold = g.threshold;
  out.percentage = g.percentage;
  str_copy_field(out.position_pan, g.text1);
  str_copy_field(out.position_tilt, g.text2);
  str_copy_field(out.position_zoom, g.text3);
  out.people_enabled = people;
  // The vehicle switch comes from the record, so changing the people filter sends each region's
  // own vehicle setting back unchanged.
  out.vehicle_enabled = g.vehicle_enabled;
  return out;
}

// The region set of a region kind; null for the others.
RegionSet* RegionsOf(IPCDevice* device, int32_t kind) {
  // Apply relies on the null for an unknown kind. SendRegions does not test for it, because Build
  // lets only the line kind and these three kinds reach it.
  switch (kind) {
    case kPeopleFilterIntrusion:
      return device->GetIntrusionDetectionInfo();
    case kPeopleFilterRegionEntrance:
      return device->GetRegionEntranceDetectionInfo();
    case kPeopleFilterRegionExiting:
      return device->GetRegionExitingDetectionInfo();
    default:
      return nullptr;
  }
}

// Forces a stored count into 0..max, so that the loops over fixed-size arrays stay inside them.
// With a max of 4, a count of -1 gives 0, 3 stays 3 and 9 gives 4.
int32_t Clamp(int32_t count, int32_t max) { return count < 0 ? 0 : (count > max ? max : count); }

}  // namespace

// ---------------------------------------------------------------- people filter

IPCAppDevSetAIPeopleEnhanceOnTask::IPCAppDevSetAIPeopleEnhanceOnTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t kind,
                                                                     int32_t value)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), kind_(kind), value_(value) {}

// Chooses the request by detection kind and returns the result of the send. The device model is
// only read here; the new flag is written to it in Apply.
int32_t IPCAppDevSetAIPeopleEnhanceOnTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = KeyTarget(device);
  switch (kind_) {
    case kPeopleFilterMotion:
      return comm->SetMotionPeopleVehicle(&value_, nullptr, replies, target);
    case kPeopleFilterTargetTrack: {
      // Turning the filter on also turns tracking on; off leaves tracking alone.
      const int32_t on = 1;
      // A value of 1 sends tracking 1 and people 1. A value of 0 passes null for tracking and
      // sends people 0.
      return comm->SetTargetTrack(value_ != 0 ? &on : nullptr, &value_, nullptr, replies, target);
    }
    case kPeopleFilterLineCrossing:
    case kPeopleFilterIntrusion:
    case kPeopleFilterRegionEntrance:
    case kPeopleFilterRegionExiting:
      return SendRegions(device, comm, replies);
    default:
      hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: no people filter for detection kind %d\n",
                   static_cast<int>(kind_));
      return HV_RESULT_FAILED;
  }
}

// Sends the stored list of one kind with value_ in each entry. The list comes from the device
// model, so the coordinates and thresholds that go out are those the model holds at this moment.
int32_t IPCAppDevSetAIPeopleEnhanceOnTask::SendRegions(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channel = key_.channel_id;
  const IpcRequestTarget target = KeyTarget(device);
  // These two tell what the device supports for this kind on this channel. They are not the wanted
  // state of the filter, which travels in the entries as value_.
  const int32_t people = device->IsSupportAI(kind_, channel);
  const int32_t vehicle = device->IsSupportAIVehicle(kind_, channel);
  const PTZCapability* ptz = device->GetPTZCapability(channel);
  // Zoom counts as present when either end of the range is nonzero: 0 to 1 gives 1, while 0 to 0
  // or a channel without a capability record gives 0.
  const int32_t zoom =
      (ptz != nullptr && (ptz->position_zoom_range[0] != 0.0f || ptz->position_zoom_range[1] != 0.0f)) ? 1 : 0;
  const ModuleSpec* module = device->GetModuleSpec(channel);
  if (kind_ == kPeopleFilterLineCrossing) {
    const LineSet* set = device->GetLineCrossingDetectionInfo();
    const int32_t count = Clamp(set->count, kLineMax);
    // The array has room for the largest list and is zeroed; count tells the request how many
    // entries at its front are in use.
    HvWLineCrossingRegion_s lines[kLineMax] = {};
    for (int32_t i = 0; i < count; ++i) lines[i] = LineOf(set->lines[i], value_);
    return comm->AddLineCrossingRegion(count, zoom, module, people, vehicle, lines, replies, target);
  }
  // A region kind added to the cases in Build needs a case in RegionsOf too, because the result is
  // used here without a null test.
  const RegionSet* set = RegionsOf(device, kind_);
  const int32_t count = Clamp(set->count, kRegionMax);
  HvWSmartRegion_s regions[kRegionMax] = {};
  for (int32_t i = 0; i < count; ++i) regions[i] = RegionOf(set->regions[i], value_);
  const HvWRegionOptions_s options(zoom, module, people, vehicle);
  if (kind_ == kPeopleFilterIntrusion) return comm->AddIntrusionRegion(count, options, regions, replies, target);
  if (kind_ == kPeopleFilterRegionEntrance) {
    return comm->AddRegionEntranceRegion(count, options, regions, replies, target);
  }
  // Only the exiting kind is left at this point. Another region kind would end up here as well
  // unless it got its own test above.
  return comm->AddRegionExitingRegion(count, options, regions, replies, target);
}

// Brings the device model into line with what Build sent. Entries are changed in place and only in
// their people flag, so their geometry and vehicle flag stay as they are.
void IPCAppDevSetAIPeopleEnhanceOnTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  switch (kind_) {
    case kPeopleFilterMotion:
      device->GetMotionDetectionInfo()->people_enabled = value_;
      break;
    case kPeopleFilterTargetTrack:
      device->GetSwitchStatusInfo()->target_track_people = value_;
      break;
    case kPeopleFilterLineCrossing: {
      LineSet* set = device->GetLineCrossingDetectionInfo();
      // The count is taken from the model as it stands now, not from the earlier send, and clamped
      // to the same limit.
      for (int32_t i = 0; i < Clamp(set->count, kLineMax); ++i) set->lines[i].people_enabled = value_;
      break;
    }
    default: {
      RegionSet* set = RegionsOf(device, kind_);
      // An unknown kind has no set, so nothing is stored for it.
      if (set == nullptr) break;
      for (int32_t i = 0; i < Clamp(set->count, kRegionMax); ++i) set->regions[i].people_enabled = value_;
      break;
    }
  }
}

// ---------------------------------------------------------------- wide dynamic range

IPCAPPDEVSETWIDEDYNAMICTASK::IPCAPPDEVSETWIDEDYNAMICTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         int32_t value, int32_t gain)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetWideDynamicOk, kMsgSetWideDynamicFailed,
                           kMsgSetWideDynamicTimeout),
      value_(value),
      gain_(gain) {}

int32_t IPCAPPDEVSETWIDEDYNAMICTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Reduces the capability to 0 or 1. It decides which of the two forms the request takes, and
  // Apply tests the same capability to choose the word it changes.
  const int32_t coexist = device->IsSupportBacklightCoexistence(key_.channel_id) != 0 ? 1 : 0;
  return comm->SetWideDynamic(coexist, value_, gain_, replies, ChannelOf(device, key_.channel_id));
}

void IPCAPPDEVSETWIDEDYNAMICTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // SetWideDynamic takes the three words together, so the two not derived from the gain are read
  // back first and only one of them is replaced. With value 1 and gain 50, a coexistence device
  // ends with its old mode, 1, 50; another device ends with 2, its old switch, 50.
  int32_t words[3] = {device->GetWideDynamic(kBacklightMode), device->GetWideDynamic(kWideDynamicSwitch), gain_};
  // This has to stay the same test as in Build. Otherwise the model would record a change in one
  // word while the device was sent the other.
  if (device->IsSupportBacklightCoexistence(key_.channel_id) != 0) {
    words[kWideDynamicSwitch] = value_;
  } else {
    words[kBacklightMode] = value_ != 0 ? kBacklightWideDynamic : 0;
  }
  device->SetWideDynamic(words);
}
