// Readers of the plan and schedule replies: the message alarm and push plans,
// the sound and light arming schedules and the push switches of listed
// channels.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/num_parse.h"

namespace {

// The longest valid entry is ten characters up to the comma plus an 11-character type such as
// -2147483648, so 21 characters and the terminator fit with room to spare.
constexpr size_t kPlanTextLen = 32;
constexpr size_t kDayTextLen = 1024;
// The position is the day index of the caller's week arrays, so entry 0 is Sunday; reordering the
// names would file schedules under the wrong day.
const char* const kDayKeys[kWeekDays] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// Two digits at p into *out.
bool TwoDigits(const char* p, int32_t* out) {
  // The length 2 stops the parse after two characters, since more digits follow directly in
  // "hhmm". *out is written on success only.
  uint64_t v = 0;
  if (num_parse_u64(p, 2, 99, &v) != NUM_PARSE_OK) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// "hhmm-hhmm,<type>" (the whole text) into plan; false leaves plan as it was.
bool ParsePlanEntry(const char* text, HvWPlan_s* plan) {
  // Eleven is the shortest entry, such as "0800-1730,1". The length test comes first so that the
  // fixed positions 4 and 9 exist when they are looked at.
  if (strlen(text) < 11 || text[4] != '-' || text[9] != ',') return false;
  // Fields are gathered in a local record, because a failure at a later field would otherwise
  // leave plan half overwritten.
  HvWPlan_s p{};
  int32_t type = 0;
  // For "0830-1745,2" the offsets 0, 2, 5, 7 and 10 give 8, 30, 17, 45 and type 2. The type runs
  // to the end of the text and may be negative.
  if (!TwoDigits(text, &p.start_hour) || !TwoDigits(text + 2, &p.start_minute) || !TwoDigits(text + 5, &p.end_hour) ||
      !TwoDigits(text + 7, &p.end_minute) || num_parse_i32_text(text + 10, INT32_MIN, INT32_MAX, &type) != NUM_PARSE_OK)
    return false;
  p.type = type;
  *plan = p;
  return true;
}

// The six entries and the switch of one plan section; count: entries in use.
void ReadPlanSection(IpcReply* r, const char* key_prefix, HvWPlan_s* plans, int32_t* count, int32_t* enabled) {
  // Keys are numbered from 1 and the array from 0: plans[0] comes from "alarm_plan_1" when the
  // prefix is "alarm_plan_". An entry that is missing or malformed leaves its plans element as the
  // caller passed it.
  for (int32_t k = 0; k < kPlanEntriesPerChannel; ++k) {
    const std::string key = key_prefix + std::to_string(k + 1);
    char text[kPlanTextLen] = "";
    if (r->Text(key.c_str(), text) == 0) ParsePlanEntry(text, &plans[k]);
  }
  if (enabled != nullptr) r->Int("enabled", enabled);
  if (count == nullptr) return;
  *count = 0;
  // Entries are counted from the array and not from the reply, with type 0 meaning unused. An
  // element the reply did not fill counts by the type it already held, so callers need to clear
  // plans beforehand.
  for (int32_t k = 0; k < kPlanEntriesPerChannel; ++k) {
    if (plans[k].type != 0) ++*count;
  }
}

// The sections of listed push channels, as the push gets named them.
std::string PushSection(int32_t device_type, int32_t index, const char* suffix) {
  // A negative index names the device itself: "device_msg_push_info" for device type 1,
  // "chn1_msg_push_info" for other types.
  if (index < 0) return device_type == 1 ? std::string("device_") + suffix : std::string("chn1_") + suffix;
  // Index 4 gives chn5 for device types 0 and 1, while other types use chn1 whatever the index.
  // The sum is done in 64 bits because INT32_MAX + 1 would overflow an int32_t.
  const int64_t n = device_type == 0 || device_type == 1 ? int64_t{index} + 1 : 1;
  return "chn" + std::to_string(n) + "_" + suffix;
}

}  // namespace

// ---- plans and schedules ----

int HVWCOMMHLIPC::OnGetMsgAlarmPlan(int32_t comm_id, int32_t channel, HvWPlan_s* plans, int32_t* count,
                                    int32_t* enabled) {
  // count and enabled may be null, as ReadPlanSection skips them then. The channel goes into the
  // section name unchanged, without the + 1 that PushSection applies.
  if (plans == nullptr) return -1;
  IpcReply r(this, comm_id, "msg_alarm_plan");
  r.In(("chn" + std::to_string(channel) + "_msg_alarm_plan").c_str());
  ReadPlanSection(&r, "alarm_plan_", plans, count, enabled);
  return 0;
}

int HVWCOMMHLIPC::OnGetWeekSchedule(int32_t comm_id, int32_t sound, int32_t light, DaySchedule* sound_week,
                                    DaySchedule* light_week, IpcRequestTarget target) {
  if (sound_week == nullptr || light_week == nullptr) return -1;
  // Two readers of the same module, so that each stays in its own section while the loop
  // alternates between sound and light.
  IpcReply s(this, comm_id, "msg_alarm_plan");
  IpcReply l(this, comm_id, "msg_alarm_plan");
  s.InChannel("arming_schedule_sound", target);
  l.InChannel("arming_schedule_light", target);
  // A day whose text is not found keeps its former count and ranges, and so does a whole week
  // whose switch is 0. Neither case shows in the return value.
  for (int32_t d = 0; d < kWeekDays; ++d) {
    char text[kDayTextLen] = "";
    if (sound != 0 && s.Text(kDayKeys[d], text) == 0)
      sound_week[d].count = ParseWeekSchedule(text, sound_week[d].ranges, kScheduleRangeMax);
    if (light != 0 && l.Text(kDayKeys[d], text) == 0)
      light_week[d].count = ParseWeekSchedule(text, light_week[d].ranges, kScheduleRangeMax);
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetMsgPushInfo(int32_t* enabled, int32_t comm_id, int32_t device_type, const int32_t* indices,
                                   int32_t count) {
  // Null indices are accepted when count is 0 or less, as the loop then reads nothing.
  if (enabled == nullptr || (indices == nullptr && count > 0)) return -1;
  IpcReply r(this, comm_id, "msg_push");
  for (int32_t i = 0; i < count; ++i)
    r.In(PushSection(device_type, indices[i], "msg_push_info").c_str()).Int("enabled", &enabled[i]);
  return r.result();
}

int HVWCOMMHLIPC::OnGetMsgPushPlan(HvWPlan_s* plans, int32_t* counts, int32_t* enabled, int32_t device_type,
                                   int32_t comm_id, const int32_t* indices, int32_t count) {
  if (plans == nullptr || counts == nullptr || enabled == nullptr || (indices == nullptr && count > 0)) return -1;
  IpcReply r(this, comm_id, "msg_push_plan");
  for (int32_t i = 0; i < count; ++i) {
    r.In(PushSection(device_type, indices[i], "msg_push_plan").c_str());
    // plans is one flat array with six entries per listed channel: the third channel (i = 2)
    // starts at plans[12]. The caller must provide room for count times six entries.
    ReadPlanSection(&r, "push_plan_", plans + kPlanEntriesPerChannel * i, &counts[i], &enabled[i]);
  }
  return 0;
}
