/*
 * Holds one row per smart event type and answers lookups from it. KindOf does the range check the
 * other functions build on, so a type outside the table gives null or 0 instead of a read past its
 * end.
 */
#include "devicerequests/detection_kinds.h"

namespace detection {
namespace {

constexpr char kDetection[] = "detection";
constexpr char kNotify[] = "notify_list";

// The row position is the type, so inserting or moving a row renumbers the types after it. The two
// numbers are the event bit, then the push flag: type 14, defocus, has bit 13 and flag 17.
const Kind kKinds[kTypeCount] = {
    {"motion_detection", "motion_det", "motion_notif_list", 0, 0, "md"},
    {"tamper_detection", "tamper_det", "tamper_notif_list", 1, 1, "od"},
    {"intrusion_detection", kDetection, kNotify, 3, 2, "id"},
    {"people_detection", kDetection, kNotify, 17, 3, "ppd"},
    {"linecrossing_detection", kDetection, kNotify, 2, 4, "cd"},
    {"regionentrance_detection", kDetection, kNotify, 4, 5, "er"},
    {"regionexiting_detection", kDetection, kNotify, 5, 6, "lr"},
    {"loitering_detection", kDetection, kNotify, 6, 7, "hd"},
    {"gathering_detection", kDetection, kNotify, 7, 8, "gd"},
    {"fastmoving_detection", kDetection, kNotify, 8, 9, "fm"},
    {"parking_detection", kDetection, kNotify, 9, 10, "pd"},
    {"unattendedbaggage_detection", kDetection, kNotify, 10, 11, "lf"},
    {"objectremove_detection", kDetection, kNotify, 11, 12, "tk"},
    {"abandonandtaken_detection", kDetection, kNotify, 12, 13, "aod"},
    {"defocus_detection", kDetection, kNotify, 13, 17, "df"},
    {"scenechange_detection", kDetection, kNotify, 14, 16, "sc"},
    {"audioexception_detection", kDetection, kNotify, 15, 18, "aa"},
    {"face_detection", kDetection, kNotify, 16, 14, "fd"},
    {"vehicle_detection", kDetection, kNotify, 18, 15, "vd"},
    {"cry_detection", kDetection, kNotify, 30, 19, "cryd"},
};

}  // namespace

const Kind* KindOf(int32_t type) { return type >= 0 && type < kTypeCount ? &kKinds[type] : nullptr; }

const char* ModuleOf(int32_t type) {
  const Kind* kind = KindOf(type);
  return kind != nullptr ? kind->module : nullptr;
}

int HasEventBit(uint64_t set, int32_t type) {
  const Kind* kind = KindOf(type);
  // The shift is made on 64 bits, and the largest event bit is 30. A set of 0x20000 has bit 17, so
  // type 3 gives 1.
  return kind != nullptr && ((set >> kind->event_bit) & 1u) != 0 ? 1 : 0;
}

int HasLinkageBit(const HvWLinkageCapability_s& linkage, int32_t type) {
  // Joining the three sets first lets one bit test answer for sound, light and push.
  return HasEventBit(linkage.sound_alarm_capability | linkage.light_alarm_capability | linkage.msg_push_capability,
                     type);
}

int32_t PushFlag(const HvWMsgPushEventTypes_s& flags, int32_t type) {
  const Kind* kind = KindOf(type);
  // Indexed by push_flag, not by type: type 17 reads flags[14].
  return kind != nullptr ? flags.flags[kind->push_flag] : 0;
}

}  // namespace detection
