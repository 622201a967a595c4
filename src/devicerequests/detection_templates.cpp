/*
 * Builds the texts that name what a request asks for: "[module " opens a module, and its section
 * names follow, each ended by a blank. Module and notify section names come from the kind table,
 * while linkage sets, push flags and capability flags decide which parts appear. The pieces are
 * joined without separators, so each must bring its own trailing blank.
 */
#include "devicerequests/internal/detection_templates.h"

#include "devicemodel/capability_blocks.h"
#include "devicerequests/detection_kinds.h"

namespace detection {
namespace {

constexpr size_t kSectionLen = 64;

// The section's name for the target's channel, and a blank.
std::string Chn(const char* section, const IpcRequestTarget& target) {
  char name[kSectionLen];
  // If no channel name can be made, the plain section name is used, so the module part still names
  // its section.
  if (HVWCOMMHLIPC::ChannelSectionName(name, sizeof name, section, target.channel, target.device_type) != 0)
    return std::string(section) + " ";
  return std::string(name) + " ";
}

// Needs a type in 0..19: ModuleOf gives null outside it, and a std::string cannot be built from
// null. Callers check KindOf first or use fixed types.
std::string ModulePart(int32_t type) { return "[" + std::string(ModuleOf(type)) + " "; }

}  // namespace

// For type 2 with a linkage bit on channel 3 the result is "[intrusion_detection notify_list
// [msg_alarm chn3_msg_alarm_info ". Without the bit the module is still opened, but with no notify
// section.
std::string AlarmInfoTemplate(int32_t type, const HvWLinkageCapability_s& linkage, const IpcRequestTarget& target) {
  std::string alarm;
  // Channel -1 shares channel 1's section; channel 0 and values below -1 leave the alarm part
  // empty.
  if (target.channel == -1 || target.channel == 1) {
    alarm = "[msg_alarm chn1_msg_alarm_info ";
  } else if (target.channel > 1) {
    alarm = "[msg_alarm chn" + std::to_string(target.channel) + "_msg_alarm_info ";
  }
  const Kind* kind = KindOf(type);
  if (kind == nullptr) return alarm;
  std::string t = ModulePart(type);
  if (HasLinkageBit(linkage, type) != 0) {
    // Motion's notify list has per-channel copies; the others are named
    // plainly and renamed by the dispatcher.
    t += type == 0 ? Chn(kind->notify_section, target) : std::string(kind->notify_section) + " ";
  }
  return t + alarm;
}

// Motion is built apart, with channel names and a device_info part; the other types differ in
// which sections they list. An unknown type gives only the sound section, or an empty text.
std::string DetectionInfoTemplate(int32_t type, int32_t audio, const HvWLinkageCapability_s& linkage,
                                  const HvWMsgPushEventTypes_s& push, const IpcRequestTarget& target) {
  const char* sound = audio != 0 ? "sound_alarm_info " : "";
  const Kind* kind = KindOf(type);
  if (kind == nullptr) return sound;
  const bool notify = HasLinkageBit(linkage, type) != 0 || PushFlag(push, type) != 0;
  if (type == 0) {
    std::string t = "[motion_detection " + Chn("motion_det", target) + "region_info ";
    if (notify) t += Chn("motion_notif_list", target);
    // sound goes before "[device_info " so that it stays in the motion module's part.
    return t + sound + "[device_info info ";
  }
  std::string t = ModulePart(type);
  if (type == 1) {
    t += "tamper_det ";
  } else if (type <= 13) {
    // Types 2 to 13 arrive here, since 0 has returned and 1 is taken above; 15, 17, 18 and 19
    // reach the last branch.
    t += "detection region_info arming_schedule ";
  } else if (type == 14 || type == 16) {  // defocus and audio exception keep no schedule
    t += "detection ";
  } else {
    t += "detection arming_schedule ";
  }
  if (notify) t += std::string(kind->notify_section) + " ";
  return t + sound;
}

std::string EventNotifyListsTemplate(int32_t audio, const HvWLinkageCapability_s& linkage) {
  // Push linkage is left out, so a type linked only to message push is not listed.
  const uint64_t alarms = linkage.sound_alarm_capability | linkage.light_alarm_capability;
  std::string t;
  for (int32_t type = 0; type <= 18; ++type) {  // every kind but cry, in type order
    if (HasEventBit(alarms, type) == 0) continue;
    t += ModulePart(type) + KindOf(type)->notify_section + " ";
    if (audio != 0) t += "sound_alarm_info ";
  }
  return t;
}

std::string MsgPushEventSwitchesTemplate(const HvWMsgPushEventTypes_s& push, const HvWLinkageCapability_s& linkage) {
  // The flag order of the push record: face and vehicle before scene change,
  // defocus and audio exception; cry never.
  static const int32_t kOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 15, 14, 16};
  std::string t = "[msg_push_plan chn1_msg_push_plan ";
  for (int32_t type : kOrder) {
    // Either source is enough: a type is skipped only when both its push flag and its push linkage
    // bit are 0.
    if (PushFlag(push, type) == 0 && HasEventBit(linkage.msg_push_capability, type) == 0) continue;
    t += ModulePart(type) + KindOf(type)->notify_section + " ";
  }
  return t;
}

std::string SmartDetectionSwitchesTemplate(const SmartDetection& block) {
  // Abandoned-and-taken before object removal and vehicle after audio
  // exception, unlike the block's own order.
  const struct {
    int32_t flag;
    int32_t type;
  } order[] = {
      {block.intrusion_detection, 2},
      {block.people_detection, 3},
      {block.linecrossing_detection, 4},
      {block.regionentrance_detection, 5},
      {block.regionexiting_detection, 6},
      {block.loitering_detection, 7},
      {block.gathering_detection, 8},
      {block.fastmoving_detection, 9},
      {block.parking_detection, 10},
      {block.unattendedbaggage_detection, 11},
      {block.abandonandtaken_detection, 13},
      {block.objectremove_detection, 12},
      {block.face_detection, 17},
      {block.scenechange_detection, 15},
      {block.defocus_detection, 14},
      {block.audioexception_detection, 16},
      {block.vehicle_detection, 18},
      {block.cry_detection, 19},
  };
  std::string t;
  for (const auto& entry : order) {
    // Any nonzero flag adds a part: intrusion and cry alone give "[intrusion_detection detection
    // [cry_detection detection ". With no flag set the text is empty.
    if (entry.flag != 0) t += ModulePart(entry.type) + "detection ";
  }
  return t;
}

}  // namespace detection
