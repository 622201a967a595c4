// The multi-module templates of the detection-state gets: which modules and
// sections a get names follows from the device's linkage sets, message-push
// flags and smart-detection block, so only what the device has is asked for.
// Every piece ends with a blank. Pure functions of their arguments, any thread.
#pragma once
#include <cstdint>
#include <string>

#include "devicemodel/detection_records.h"
#include "devicemodel/hvwcommhlipc.h"

struct SmartDetection;

namespace detection {

// A kind's notify list and the message-alarm section of the target's channel
// ("chn1_msg_alarm_info" for the device itself and channel 1; none for channel
// 0 or below -1). Empty for a type outside 0..19 on channel 0.
std::string AlarmInfoTemplate(int32_t type, const HvWLinkageCapability_s& linkage, const IpcRequestTarget& target);
// A kind's switch, regions, schedule and (where it links or pushes) notify
// list; motion adds the device information, audio the sound alarm section.
std::string DetectionInfoTemplate(int32_t type, int32_t audio, const HvWLinkageCapability_s& linkage,
                                  const HvWMsgPushEventTypes_s& push, const IpcRequestTarget& target);
// The notify lists of every kind that can drive the sound or light alarm
// (cry never); empty when none can.
std::string EventNotifyListsTemplate(int32_t audio, const HvWLinkageCapability_s& linkage);
// The push plan and the notify lists of every kind that pushes (cry never):
// at most twenty modules.
std::string MsgPushEventSwitchesTemplate(const HvWMsgPushEventTypes_s& push, const HvWLinkageCapability_s& linkage);
// The switch of every smart detection the block lists.
std::string SmartDetectionSwitchesTemplate(const SmartDetection& block);

}  // namespace detection
