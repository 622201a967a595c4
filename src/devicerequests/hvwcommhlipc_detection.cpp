// Detection state requests: the multi-module gets of a kind's state, of the
// notify lists, of the message-push switches and of the smart-detection
// switches (templates in detection_templates.cpp), and the per-kind gets and
// sets of regions, switches, arming schedules and message push. No state of
// their own.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/detection_records.h"
#include "devicerequests/detection_kinds.h"
#include "devicerequests/internal/detection_templates.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr size_t kDayTextLen = 1024;  // the schema's longest day text and its end
// Indexed by the same day number as the week array in SetDetectionArmingSchedule, so element 0 of
// that array is Sunday. Reordering these names would store schedules under the wrong day.
const char* const kDayKeys[kWeekDays] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// A multi-module get; the template names its modules. An empty one asks for
// nothing the device has: refused, so no caller waits for a pointless reply.
int SendStateGet(HVWCOMMHLIPC* ipc, const char* name, const std::string& tmpl, msgq* queue,
                 const IpcRequestTarget& target) {
  // A "[" opens each module in a template, so a text without one names no module, even if it is
  // not empty. The name argument serves only the log line.
  if (tmpl.find('[') == std::string::npos) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::%s nothing to ask for, nothing sent\n", name);
    return -1;
  }
  // The module is null because the template carries its own, and each get takes a new
  // communication id.
  return ipc->SendRequest(kIpcKindGet, tmpl.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(),
                          target);
}

// A get of one section of a module, named for the target's channel.
int GetSection(HVWCOMMHLIPC* ipc, const char* module, const char* section, int32_t timeout_ms, msgq* queue,
               const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  r.Section(section);
  return r.Send(kIpcKindGet, timeout_ms, queue);
}

}  // namespace

// ---- detection state across modules ----

int HVWCOMMHLIPC::GetDetectionAlarmInfo(int32_t type, const HvWLinkageCapability_s* linkage, msgq* queue,
                                        IpcRequestTarget target) {
  // The template builder receives *linkage, so the null check has to come before that.
  if (linkage == nullptr) return -1;
  return SendStateGet(this, "GetDetectionAlarmInfo", detection::AlarmInfoTemplate(type, *linkage, target), queue,
                      target);
}

int HVWCOMMHLIPC::GetDetectionInfo(int32_t type, int32_t audio, const HvWLinkageCapability_s* linkage,
                                   const HvWMsgPushEventTypes_s* push, msgq* queue, IpcRequestTarget target) {
  // Both records are dereferenced for the template, so either one missing refuses the call.
  if (linkage == nullptr || push == nullptr) return -1;
  return SendStateGet(this, "GetDetectionInfo", detection::DetectionInfoTemplate(type, audio, *linkage, *push, target),
                      queue, target);
}

int HVWCOMMHLIPC::GetEventNotifyLists(int32_t audio, const HvWLinkageCapability_s* linkage, msgq* queue,
                                      IpcRequestTarget target) {
  if (linkage == nullptr) return -1;
  // This template is built without the target, which is used only for sending; the two gets above
  // hand it to their builders too.
  return SendStateGet(this, "GetEventNotifyLists", detection::EventNotifyListsTemplate(audio, *linkage), queue, target);
}

int HVWCOMMHLIPC::GetMsgPushEventSwitches(const HvWMsgPushEventTypes_s* push, const HvWLinkageCapability_s* linkage,
                                          msgq* queue, IpcRequestTarget target) {
  // Push comes before linkage here, the reverse of GetDetectionInfo; both are required.
  if (push == nullptr || linkage == nullptr) return -1;
  return SendStateGet(this, "GetMsgPushEventSwitches", detection::MsgPushEventSwitchesTemplate(*push, *linkage), queue,
                      target);
}

int HVWCOMMHLIPC::GetSmartDetectionSwitches(int32_t /*unused*/, const SmartDetection* block, msgq* queue,
                                            IpcRequestTarget target) {
  // The template depends on this block alone; the first parameter has no influence on the request.
  if (block == nullptr) return -1;
  return SendStateGet(this, "GetSmartDetectionSwitches", detection::SmartDetectionSwitchesTemplate(*block), queue,
                      target);
}

// ---- regions of one kind ----

int HVWCOMMHLIPC::GetIntrusionRegionInfo(msgq* queue, IpcRequestTarget target) {
  // The region gets in this group differ only in the module: each asks for its section
  // "region_info" with the normal time-out. The kind is fixed by the method, so no type number has
  // to be checked.
  return GetSection(this, "intrusion_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetRegionEntranceRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "regionentrance_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetRegionExitingRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "regionexiting_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetLoiteringRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "loitering_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetGatheringRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "gathering_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetFastMovingRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "fastmoving_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetParkingRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "parking_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetUnattendedBaggageRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "unattendedbaggage_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetObjectRemoveRegionInfo(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "objectremove_detection", "region_info", kIpcTimeoutMs, queue, target);
}
int HVWCOMMHLIPC::GetAbandonAndTakenRegionInfo(msgq* queue, IpcRequestTarget target) {
  // The module name is written out as in the gets above, not looked up through
  // detection::ModuleOf, so a renamed module has to be changed here as well.
  return GetSection(this, "abandonandtaken_detection", "region_info", kIpcTimeoutMs, queue, target);
}

// ---- switches, schedules and message push of one kind ----

int HVWCOMMHLIPC::GetRegionEntranceDetection(msgq* queue, IpcRequestTarget target) {
  // Reads the section "detection" of the module whose region_info is fetched above, with the short
  // time-out.
  return GetSection(this, "regionentrance_detection", "detection", kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetRegionExitingDetection(msgq* queue, IpcRequestTarget target) {
  return GetSection(this, "regionexiting_detection", "detection", kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetDetectionArmingSchedule(int32_t type, msgq* queue, IpcRequestTarget target) {
  // Returns 0 with nothing sent, so a caller must not wait for a reply for these types. The upper
  // bound also keeps an unknown type away from ModuleOf.
  if (type < 2 || type >= detection::kTypeCount) return 0;  // motion and tamper keep no schedule here
  return GetSection(this, detection::ModuleOf(type), "arming_schedule", kIpcTimeoutMs, queue, target);
}

// Sends the whole week in one set. Every day is formatted first, and any failure returns before
// Send, so the device does not receive part of a week.
int HVWCOMMHLIPC::SetDetectionArmingSchedule(int32_t type, const DaySchedule* week, msgq* queue,
                                             IpcRequestTarget target) {
  // These types get a log line of their own. Type 1 is refused too, but by the range check below
  // and with its general message.
  if (type == 0 || type == 14 || type == 16) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "%d has no alarming schedule\n", static_cast<int>(type));
    return -1;
  }
  // week must point to kWeekDays elements, since the loop reads each of them; only null can be
  // detected here.
  if (type < 2 || type >= detection::kTypeCount || week == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "plan set value error\n");
    return -1;
  }
  IpcRequest r(this, detection::ModuleOf(type), target);
  r.Open("arming_schedule");
  // Stops at the first error the request reports, and the check after the loop then refuses the
  // send.
  for (int32_t d = 0; d < kWeekDays && r.result() == 0; ++d) {
    int32_t count = week[d].count;
    // Ranges beyond kScheduleRangeMax are dropped without an error: a day with three more than the
    // maximum is sent with its first kScheduleRangeMax ranges.
    if (count > kScheduleRangeMax) count = kScheduleRangeMax;
    char text[kDayTextLen];
    // Covers a text that could not be formatted into the buffer; returning here abandons the days
    // already added.
    if (FormatTimeRanges(text, sizeof text, week[d].ranges, count) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "plan set value error\n");
      return -1;
    }
    // Written for days with no ranges as well, so their key is part of the request and not merely
    // missing.
    r.Text(kDayKeys[d], text);
  }
  r.Close();
  // Placed after Close, so a failure while adding any day or closing the section is caught before
  // sending.
  if (r.result() != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "plan set value error\n");
    return -1;
  }
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetDetectionEnabled(int32_t type, int32_t enabled, msgq* queue, IpcRequestTarget target) {
  // The kind's entry supplies both the module and the name of its switch section, so one method
  // serves every known type.
  const detection::Kind* kind = detection::KindOf(type);
  if (kind == nullptr) {
    // Nothing can be named for an unknown kind: sending an empty request would
    // only leave the caller waiting on a reply that means nothing.
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: detection type %d unknown, nothing sent\n",
                 static_cast<int>(type));
    return -1;
  }
  IpcRequest r(this, kind->module, target);
  r.Open(kind->switch_section).Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// Picks one of three ways: the kind's own notify section, the channel's push switch for motion, or
// a refusal. A kind takes part if either its bit in push_bits or its flag in push is set.
int HVWCOMMHLIPC::SetEventMsgPushEnabled(int32_t enabled, int32_t type, const HvWMsgPushEventTypes_s* push,
                                         int32_t push_bits, msgq* queue, IpcRequestTarget target) {
  const detection::Kind* kind = detection::KindOf(type);
  // Must come first, since push is dereferenced for the flag and kind for the module names below.
  if (push == nullptr || kind == nullptr) return -1;
  // Only the low 32 bits of the push set travel here.
  const bool takes_part =
      detection::HasEventBit(static_cast<uint32_t>(push_bits), type) != 0 || detection::PushFlag(*push, type) != 0;
  // Tested before the general refusal, or motion would be turned away there. Type 0 with no bit
  // and no flag goes to the msg_push module; type 0 with its bit set skips this and uses its
  // notify section like other kinds.
  if (!takes_part && type == 0) {
    // Motion without a notify-list push goes through the channel's push switch.
    IpcRequest r(this, "msg_push", target);
    // The key is "enabled" in this section, but "msg_push_enabled" in a kind's notify section.
    r.Open("chn1_msg_push_info").Int("enabled", enabled).Close();
    return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
  }
  // Reached only by types other than 0, which have no channel-wide switch to fall back on here.
  if (!takes_part) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: detection type %d has no message push, nothing sent\n",
                 static_cast<int>(type));
    return -1;
  }
  IpcRequest r(this, kind->module, target);
  // Writes just the push key, so the request carries no other setting of the notify section.
  r.Open(kind->notify_section).Int("msg_push_enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}
