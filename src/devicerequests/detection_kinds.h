// The smart event types (0 motion .. 19 cry) and the names the device protocol
// knows them by: module, switch section, notification section, detection event
// bit, message-push flag position and support code. Three numberings meet
// here and differ on purpose: the type, the event bit of the linkage sets and
// the flag position of HvWMsgPushEventTypes_s. Constant tables, any thread.
#pragma once
#include <cstdint>

#include "devicemodel/detection_records.h"

namespace detection {

enum : int32_t {
  kTypeCount = 20,  // smart event types 0..19
};

struct Kind {
  const char* module;          // "intrusion_detection"
  const char* switch_section;  // "detection" ("motion_det", "tamper_det")
  const char* notify_section;  // "notify_list" ("motion_notif_list", "tamper_notif_list")
  int32_t event_bit;           // bit in the linkage sets
  int32_t push_flag;           // position in HvWMsgPushEventTypes_s
  const char* support_code;    // the smart message-push capability's name of the kind
};

// The kind of a smart event type; null outside 0..19.
const Kind* KindOf(int32_t type);
// The module of a type; null outside 0..19.
const char* ModuleOf(int32_t type);
// 1 when the type's event bit is set in set (every event bit lies in the low
// 32 bits, the part the request methods test); 0 outside 0..19.
int HasEventBit(uint64_t set, int32_t type);
// 1 when the type's event bit is set in any of the three linkage sets.
int HasLinkageBit(const HvWLinkageCapability_s& linkage, int32_t type);
// The type's message-push flag (0 outside 0..19).
int32_t PushFlag(const HvWMsgPushEventTypes_s& flags, int32_t type);

}  // namespace detection
