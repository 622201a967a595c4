// Message push, alarm plan and arming schedule requests: the push switch and
// push plan of listed channels (0-based indices; -1 the device), the message
// alarm plan, the sound and light arming schedules, and the defence set that
// switches push and alarm of several channels at once. No state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/detection_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kMsgPush[] = "msg_push";
constexpr char kMsgPushPlan[] = "msg_push_plan";
constexpr char kAlarmPlan[] = "msg_alarm_plan";
constexpr int32_t kChannelsMax = 20;
constexpr int32_t kPlanEntries = 6;   // push_plan_1..6, alarm_plan_1..6
constexpr size_t kEntryTextLen = 32;  // "hhmm-hhmm,<type>"
constexpr size_t kDayTextLen = 1024;
// The engine keeps at most this much of one module's part of a template and
// drops the words beyond it: a longer request is refused, never cut.
constexpr size_t kTemplatePartMax = 511;
const char* const kDayKeys[kWeekDays] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// "chn<n>_<suffix>".
std::string ChannelPart(int32_t n, const char* suffix) { return "chn" + std::to_string(n) + "_" + suffix; }

// The section a push get names for a 0-based channel index (-1 the device).
std::string PushGetSection(int32_t device_type, int32_t index, const char* suffix) {
  if (index < 0) return device_type == 1 ? std::string("device_") + suffix : ChannelPart(1, suffix);
  if (device_type == 1 || device_type == 0) return ChannelPart(index + 1, suffix);
  return ChannelPart(1, suffix);
}

// The section a push set names: the channel's, whatever the device type.
std::string PushSetSection(int32_t device_type, int32_t index, const char* suffix) {
  if (index >= 0) return ChannelPart(index + 1, suffix);
  return device_type == 1 ? std::string("device_") + suffix : ChannelPart(1, suffix);
}

bool ChannelCountOk(const int32_t* indices, int32_t count) {
  if (indices != nullptr && count >= 1 && count <= kChannelsMax) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: channel list refused (count %d), nothing sent\n",
               static_cast<int>(count));
  return false;
}

// Sends r unless one module's part outgrew what the engine keeps.
int SendWithinLimit(IpcRequest* r, size_t part_len, int32_t kind, int32_t timeout_ms, msgq* queue) {
  if (r->result() == 0 && part_len > kTemplatePartMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: request of %zu characters too long, nothing sent\n",
                 part_len);
    return -1;
  }
  return r->Send(kind, timeout_ms, queue);
}

// A plan entry as the plans carry it: "hhmm-hhmm,<type>".
std::string PlanEntryText(const HvWPlan_s& plan) {
  char text[kEntryTextLen];
  if (str_format_bounded(text, sizeof text, "%02d%02d-%02d%02d,%d", static_cast<int>(plan.start_hour),
                         static_cast<int>(plan.start_minute), static_cast<int>(plan.end_hour),
                         static_cast<int>(plan.end_minute), static_cast<int>(plan.type)) != 0)
    return std::string();
  return text;
}

// enabled and the given entries of one plan section (entries[0..count-1]).
// whole: the template names the section alone (see SetMsgPushPlan).
void PlanSection(IpcRequest* r, const std::string& section, int32_t enabled, const HvWPlan_s* entries, int32_t count,
                 const char* key_format, bool whole = false) {
  if (whole) {
    r->OpenWhole(section.c_str());
  } else {
    r->Open(section.c_str());
  }
  r->Int("enabled", enabled);
  for (int32_t k = 0; k < count; ++k) {
    const std::string key = std::string(key_format) + std::to_string(k + 1);
    r->Text(key.c_str(), PlanEntryText(entries[k]).c_str());
  }
  r->Close();
}

bool PlanCountOk(int32_t count) {
  if (count >= 0 && count <= kPlanEntries) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: plan of %d entries refused (at most %d), nothing sent\n",
               static_cast<int>(count), static_cast<int>(kPlanEntries));
  return false;
}

int GetPushSections(HVWCOMMHLIPC* ipc, const char* module, const char* suffix, int32_t device_type,
                    const int32_t* indices, int32_t count, msgq* queue, const IpcRequestTarget& target) {
  if (!ChannelCountOk(indices, count)) return -1;
  IpcRequest r(ipc, module, target);
  for (int32_t i = 0; i < count; ++i) r.Section(PushGetSection(device_type, indices[i], suffix).c_str());
  return SendWithinLimit(&r, r.tmpl().size(), kIpcKindGet, kIpcShortTimeoutMs, queue);
}

}  // namespace

int HVWCOMMHLIPC::GetMsgPushInfo(int32_t device_type, const int32_t* indices, int32_t count, msgq* queue,
                                 IpcRequestTarget target) {
  return GetPushSections(this, kMsgPush, "msg_push_info", device_type, indices, count, queue, target);
}

int HVWCOMMHLIPC::GetMsgPushPlan(int32_t device_type, const int32_t* indices, int32_t count, msgq* queue,
                                 IpcRequestTarget target) {
  return GetPushSections(this, kMsgPushPlan, "msg_push_plan", device_type, indices, count, queue, target);
}

int HVWCOMMHLIPC::SetMsgPushInfo(const int32_t* indices, const int32_t* values, int32_t count, int32_t device_type,
                                 msgq* queue, IpcRequestTarget target) {
  if (!ChannelCountOk(indices, count) || values == nullptr) return -1;
  IpcRequest r(this, kMsgPush, target);
  for (int32_t i = 0; i < count; ++i)
    r.Open(PushSetSection(device_type, indices[i], "msg_push_info").c_str()).Int("enabled", values[i]).Close();
  return SendWithinLimit(&r, r.tmpl().size(), kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMsgPushPlan(const int32_t* indices, const int32_t* values, const HvWPlan_s* entries,
                                 const int32_t* counts, int32_t count, int32_t device_type, msgq* queue,
                                 IpcRequestTarget target) {
  if (!ChannelCountOk(indices, count) || values == nullptr || entries == nullptr || counts == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    // More entries than a channel's block of six would read the next block.
    if (!PlanCountOk(counts[i])) return -1;
  }
  // Each channel's section is named alone, so the engine sends all its stored
  // keys: listing them would give up to seven keys a channel, and the engine
  // takes at most 32 listed keys in one module (eight full channels are 56).
  IpcRequest r(this, kMsgPushPlan, target);
  for (int32_t i = 0; i < count; ++i) {
    PlanSection(&r, PushSetSection(device_type, indices[i], "msg_push_plan"), values[i], entries + kPlanEntries * i,
                counts[i], "push_plan_", true);
  }
  return SendWithinLimit(&r, r.tmpl().size(), kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetMsgAlarmPlan(int32_t channel, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kAlarmPlan, target);
  r.Section(ChannelPart(channel, "msg_alarm_plan").c_str());
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMsgAlarmPlan(int32_t enabled, const HvWPlan_s* entries, int32_t count, msgq* queue,
                                  IpcRequestTarget target) {
  if ((entries == nullptr && count > 0) || !PlanCountOk(count)) return -1;
  IpcRequest r(this, kAlarmPlan, target);
  PlanSection(&r, "chn1_msg_alarm_plan", enabled, entries, count, "alarm_plan_");
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetArmingSchedule(int32_t sound, int32_t light, msgq* queue, IpcRequestTarget target) {
  std::string t = "[msg_alarm_plan ";
  if (sound != 0) t += "arming_schedule_sound ";
  if (light != 0) t += "arming_schedule_light ";
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}

int HVWCOMMHLIPC::SetArmingSchedule(int32_t sound, int32_t light, const DaySchedule* sound_week,
                                    const DaySchedule* light_week, msgq* queue, IpcRequestTarget target) {
  if ((sound != 0 && sound_week == nullptr) || (light != 0 && light_week == nullptr)) return -1;
  IpcRequest r(this, kAlarmPlan, target);
  const struct {
    int32_t wanted;
    const char* section;
    const DaySchedule* week;
  } parts[] = {{sound, "arming_schedule_sound", sound_week}, {light, "arming_schedule_light", light_week}};
  for (const auto& part : parts) {
    if (part.wanted == 0) continue;
    r.Open(part.section);
    for (int32_t d = 0; d < kWeekDays; ++d) {
      int32_t n = part.week[d].count;
      if (n > kScheduleRangeMax) n = kScheduleRangeMax;
      char text[kDayTextLen];
      if (FormatTimeRanges(text, sizeof text, part.week[d].ranges, n) != 0 || r.Text(kDayKeys[d], text).result() != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "global schedule set value error\n");
        return -1;
      }
    }
    r.Close();
  }
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetDefenceConfig(int32_t sound_supported, int32_t light_supported, const int32_t* indices,
                                   const int32_t* push_values, const int32_t* alarm_values, int32_t count,
                                   int32_t device_type, msgq* queue, IpcRequestTarget target) {
  if (!ChannelCountOk(indices, count)) return -1;
  if (push_values == nullptr && alarm_values == nullptr) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::SetDefenceConfig nothing to set, nothing sent\n");
    return -1;
  }
  IpcRequest r(this, push_values != nullptr ? kMsgPush : "msg_alarm", target);
  size_t push_len = 0;
  if (push_values != nullptr) {
    for (int32_t i = 0; i < count; ++i)
      r.Open(PushSetSection(device_type, indices[i], "msg_push_info").c_str()).Int("enabled", push_values[i]).Close();
    push_len = r.tmpl().size();
    if (r.result() != 0) return r.result();
  }
  if (alarm_values != nullptr) {
    if (push_values != nullptr) r.Module("msg_alarm");
    for (int32_t i = 0; i < count; ++i) {
      const int32_t index = indices[i];
      std::string section;
      if (device_type == 1) {
        section = ChannelPart(index + 1, "msg_alarm_info");
      } else {
        char name[64];
        const int32_t channel = index >= 0 ? index + 1 : index;
        if (ChannelSectionName(name, sizeof name, "chn1_msg_alarm_info", channel, target.device_type) != 0) return -1;
        section = name;
      }
      r.Open(section.c_str());
      if (device_type == 0 && (sound_supported != 0 || light_supported != 0)) {
        if (sound_supported != 0) r.Int("sound_alarm_enabled", alarm_values[i]);
        if (light_supported != 0) r.Int("light_alarm_enabled", alarm_values[i]);
      } else {
        r.Int("enabled", alarm_values[i]);
      }
      r.Close();
    }
  }
  const size_t alarm_len = r.tmpl().size() - push_len;
  return SendWithinLimit(&r, push_len > alarm_len ? push_len : alarm_len, kIpcKindSet, kIpcTimeoutMs, queue);
}
