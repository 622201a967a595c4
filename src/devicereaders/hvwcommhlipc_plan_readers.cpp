// Readers of the plan, schedule, capability and linkage replies: the message
// alarm and push plans, the sound and light arming schedules, the push
// switches of listed channels, the linkage, smart message-push and alarm-audio
// capabilities, the user-defined alarm audios, the multi-sensor linkage rows
// and the firmware upgrade notice.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"
#include "devicereaders/ipc_reply.h"
#include "devicerequests/detection_kinds.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr size_t kPlanTextLen = 32;
constexpr size_t kDayTextLen = 1024;
constexpr size_t kCapabilityTextLen = 257;  // 256 characters and the end
constexpr size_t kSupportTextLen = 256;
constexpr int32_t kLinkageBitsMax = 64;  // the width of a linkage set
// Used when a device says it supports user-defined audios but gives no maximum, or gives 0.
constexpr int32_t kUserDefAudioMaxDefault = 3;
// The position in this table is also the index into the week arrays, so Sunday must stay at 0.
const char* const kDayKeys[kWeekDays] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// Two digits at p into *out.
bool TwoDigits(const char* p, int32_t* out) {
  // The parser is given a length of 2, so p may point into the middle of a longer text. The limit
  // of 99 is simply what two digits can hold; "07" gives 7.
  uint64_t v = 0;
  if (num_parse_u64(p, 2, 99, &v) != NUM_PARSE_OK) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// "hhmm-hhmm,<type>" (the whole text) into plan; false leaves plan as it was.
bool ParsePlanEntry(const char* text, HvWPlan_s* plan) {
  // The length test comes first because it makes positions 4 and 9 exist. Eleven is the shortest
  // full entry: four digits, a dash, four digits, a comma and one character of type.
  if (strlen(text) < 11 || text[4] != '-' || text[9] != ',') return false;
  // Parsing goes into a local copy, so an entry that turns out bad halfway cannot leave plan half
  // changed.
  HvWPlan_s p{};
  int32_t type = 0;
  // "0830-1745,2" gives start 8:30 from offsets 0 and 2, end 17:45 from offsets 5 and 7, and type
  // 2 from offset 10 to the end of the text.
  if (!TwoDigits(text, &p.start_hour) || !TwoDigits(text + 2, &p.start_minute) || !TwoDigits(text + 5, &p.end_hour) ||
      !TwoDigits(text + 7, &p.end_minute) || num_parse_i32_text(text + 10, INT32_MIN, INT32_MAX, &type) != NUM_PARSE_OK)
    return false;
  p.type = type;
  *plan = p;
  return true;
}

// The six entries and the switch of one plan section; count: entries in use.
void ReadPlanSection(IpcReply* r, const char* key_prefix, HvWPlan_s* plans, int32_t* count, int32_t* enabled) {
  // Keys count from 1 while plans counts from 0, so "alarm_plan_1" fills plans[0].
  for (int32_t k = 0; k < kPlanEntriesPerChannel; ++k) {
    const std::string key = key_prefix + std::to_string(k + 1);
    char text[kPlanTextLen] = "";
    // An absent or malformed entry is not an error; plans[k] keeps what the caller put there, so
    // the caller's starting values matter.
    if (r->Text(key.c_str(), text) == 0) ParsePlanEntry(text, &plans[k]);
  }
  if (enabled != nullptr) r->Int("enabled", enabled);
  if (count == nullptr) return;
  *count = 0;
  // Counts what plans holds after reading, with type 0 meaning unused: types 1, 0, 2 and zeros
  // after them give 2. An old entry that was not overwritten is counted too if its type is not 0.
  for (int32_t k = 0; k < kPlanEntriesPerChannel; ++k) {
    if (plans[k].type != 0) ++*count;
  }
}

// The sections of listed push channels, as the push gets named them.
std::string PushSection(int32_t device_type, int32_t index, const char* suffix) {
  // A negative index stands for no particular channel: device type 1 gets "device_<suffix>",
  // others the first channel's section.
  if (index < 0) return device_type == 1 ? std::string("device_") + suffix : std::string("chn1_") + suffix;
  // Device types 0 and 1 number the section by channel, so index 2 gives "chn3_<suffix>". For
  // other types the index is ignored and the section is that of channel 1.
  const int32_t n = device_type == 0 || device_type == 1 ? index + 1 : 1;
  return "chn" + std::to_string(n) + "_" + suffix;
}

// A text of "0"/"1" characters whose last character is bit 0; positions
// beyond the set's width are ignored.
uint64_t LinkageBits(const char* text) {
  uint64_t bits = 0;
  const size_t n = strlen(text);
  // "0110" gives 6: k = 1 and k = 2 meet a '1' counting from the end. The bound keeps the shift
  // below 64, where it would be undefined, and the shifted 1 must be 64 bits wide for the upper
  // half of the set.
  for (size_t k = 0; k < n && k < static_cast<size_t>(kLinkageBitsMax); ++k) {
    if (text[n - 1 - k] == '1') bits |= uint64_t{1} << k;
  }
  return bits;
}

// Replaces every pattern in text (in place; the replacement is never longer).
void ReplaceAll(char* text, const char* pattern, const char* replacement) {
  // Works in a single pass, so text produced by a replacement is not searched again. The pattern
  // must not be empty: it would match everywhere with in never moving on.
  const size_t plen = strlen(pattern);
  const size_t rlen = strlen(replacement);
  // out writes into the buffer that in still reads. It cannot overtake in, because a replacement
  // is no longer than the pattern it stands for.
  char* out = text;
  for (const char* in = text; *in != '\0';) {
    if (strncmp(in, pattern, plen) == 0) {
      memcpy(out, replacement, rlen);
      out += rlen;
      in += plen;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
}

}  // namespace

// ---- plans and schedules ----

int HVWCOMMHLIPC::OnGetMsgAlarmPlan(int32_t comm_id, int32_t channel, HvWPlan_s* plans, int32_t* count,
                                    int32_t* enabled) {
  if (plans == nullptr) return -1;
  IpcReply r(this, comm_id, "msg_alarm_plan");
  // The channel goes into the name as it is, with no 1 added, so 3 gives "chn3_msg_alarm_plan";
  // the caller passes a number that counts from 1.
  r.In(("chn" + std::to_string(channel) + "_msg_alarm_plan").c_str());
  ReadPlanSection(&r, "alarm_plan_", plans, count, enabled);
  // Missing or malformed entries are not reported; past the null check this reader returns 0.
  return 0;
}

int HVWCOMMHLIPC::OnGetWeekSchedule(int32_t comm_id, int32_t sound, int32_t light, DaySchedule* sound_week,
                                    DaySchedule* light_week, IpcRequestTarget target) {
  // Both arrays are required even when only one of sound and light is asked for.
  if (sound_week == nullptr || light_week == nullptr) return -1;
  // The loop reads sound and light in turn for each day, and one reply stands on one section at a
  // time, hence two of them.
  IpcReply s(this, comm_id, "msg_alarm_plan");
  IpcReply l(this, comm_id, "msg_alarm_plan");
  s.InChannel("arming_schedule_sound", target);
  l.InChannel("arming_schedule_light", target);
  for (int32_t d = 0; d < kWeekDays; ++d) {
    char text[kDayTextLen] = "";
    // A day's count is replaced only when its text could be read. A day missing from the reply, or
    // a kind that was not asked for, keeps its old schedule.
    if (sound != 0 && s.Text(kDayKeys[d], text) == 0)
      sound_week[d].count = ParseWeekSchedule(text, sound_week[d].ranges, kScheduleRangeMax);
    if (light != 0 && l.Text(kDayKeys[d], text) == 0)
      light_week[d].count = ParseWeekSchedule(text, light_week[d].ranges, kScheduleRangeMax);
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetMsgPushInfo(int32_t* enabled, int32_t comm_id, int32_t device_type, const int32_t* indices,
                                   int32_t count) {
  // indices may be null only when there is nothing to list.
  if (enabled == nullptr || (indices == nullptr && count > 0)) return -1;
  IpcReply r(this, comm_id, "msg_push");
  // The same reply is moved to each channel's section in turn. Results keep the order of the
  // request: enabled[i] belongs to indices[i].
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
    // plans is one flat array with a block per listed channel, in the order of indices. With six
    // entries to a block, the channel at i = 2 starts at plans[12], so the caller must provide
    // count full blocks.
    ReadPlanSection(&r, "push_plan_", plans + kPlanEntriesPerChannel * i, &counts[i], &enabled[i]);
  }
  return 0;
}

// ---- capabilities ----

int HVWCOMMHLIPC::OnGetLinkageCapability(int32_t comm_id, int32_t msg_push, int32_t sound, int32_t light,
                                         HvWLinkageCapability_s* linkage) {
  if (linkage == nullptr) return -1;
  IpcReply r(this, comm_id, "linkage_capability");
  r.In("capability");
  // Ties each wanted flag to its reply key and to the set it fills, so that one loop handles the
  // three kinds alike.
  const struct {
    int32_t wanted;
    const char* key;
    uint64_t* set;
  } sets[] = {{sound, "sound_alarm_capability", &linkage->sound_alarm_capability},
              {light, "light_alarm_capability", &linkage->light_alarm_capability},
              {msg_push, "msg_push_capability", &linkage->msg_push_capability}};
  for (const auto& s : sets) {
    // A set that was not asked for is left alone. One that was is cleared before the read, so a
    // failed read leaves it empty and not with old bits.
    if (s.wanted == 0) continue;
    *s.set = 0;
    // The buffer must hold the whole text: LinkageBits counts from the last character, so losing
    // the tail would shift every bit to a wrong position.
    char text[kCapabilityTextLen] = "";
    if (r.Text(s.key, text) == 0) *s.set = LinkageBits(text);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetSmartMsgPushCapability(int32_t comm_id, HvWMsgPushEventTypes_s* flags, IpcRequestTarget target) {
  if (flags == nullptr) return -1;
  IpcReply r(this, comm_id, "smart_msg_push_capability");
  r.InChannel("capability", target);
  const int32_t n = r.Count("support");
  // Flags are only ever set here. An event missing from the list keeps its earlier value, and a
  // row that cannot be read is passed over without failing the call.
  for (int32_t i = 0; i < n; ++i) {
    char code[kSupportTextLen] = "";
    if (r.TextAt("support", i, code) != 0) continue;
    // The search does not stop at the first match, so kinds that share a support code all get
    // their push flag set.
    for (int32_t type = 0; type < detection::kTypeCount; ++type) {
      const detection::Kind* kind = detection::KindOf(type);
      if (strcmp(code, kind->support_code) == 0) flags->flags[kind->push_flag] = 1;
    }
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetAlarmAudioTypeCapability(int32_t comm_id, HvWAlarmAudioTypeCapability_s* capability) {
  if (capability == nullptr) return -1;
  IpcReply r(this, comm_id, "alarm_audio_type_capability");
  // Values that a device may leave out are read through extra. Its result is not looked at, so
  // their absence does not fail the call.
  IpcReply extra(this, comm_id, "alarm_audio_type_capability");
  r.In("capability");
  extra.In("capability");
  const int32_t n = r.CountUpTo("alarm_type", kAlarmAudioTypeMax);
  capability->alarm_type_num = n;
  for (int32_t i = 0; i < n; ++i) r.IntAt("alarm_type", i, &capability->alarm_type[i]);
  extra.Int("event_separate_audio_alarm_support", &capability->event_separate_audio_alarm_support);
  extra.Int("usr_def_audio_alarm_support", &capability->usr_def_audio_alarm_support);
  extra.Int("usr_def_audio_alarm_max_num", &capability->usr_def_audio_alarm_max_num);
  // Fills in the maximum only when it is still 0: support 1 with maximum 0 becomes 3, while a
  // maximum of 5 stays 5. Without support the 0 is kept.
  if (capability->usr_def_audio_alarm_support != 0 && capability->usr_def_audio_alarm_max_num == 0)
    capability->usr_def_audio_alarm_max_num = kUserDefAudioMaxDefault;
  return r.result();
}

int HVWCOMMHLIPC::OnGetUserDefAudios(int32_t comm_id, HvWUserDefAudio_s* entries, int32_t cap, int32_t* count) {
  if (entries == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "usr_def_audio_alarm");
  // The names have their own reply so that an audio without a name does not fail the call; the ids
  // are read through r, whose result is returned.
  IpcReply names(this, comm_id, "usr_def_audio_alarm");
  r.In("usr_def_audio");
  names.In("usr_def_audio");
  // rows is the full number in the reply and n what fits into entries. The two differ only when
  // the list is cut, and that is logged, not returned as an error.
  const int32_t rows = r.Count("id");
  const int32_t n = r.CountUpTo("id", cap);
  if (rows > n)
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: %d user audios listed, %d kept\n", static_cast<int>(rows),
                 static_cast<int>(n));
  *count = n;
  for (int32_t i = 0; i < n; ++i) {
    r.IntAt("id", i, &entries[i].id);
    names.TextAt("name", i, entries[i].name);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetMultiSensorLinkage(int32_t type, std::vector<HvWMultiSensorLinkage_s>* list, int32_t comm_id) {
  // Types other than 1 and 2 have no section and are refused before a reply is made.
  const char* section = type == 1 ? "panorama_closeup_linkage" : type == 2 ? "panorama_stitching_linkage" : nullptr;
  if (section == nullptr || list == nullptr) return -1;
  IpcReply r(this, comm_id, "multi_sensor_linkage");
  r.In(section);
  int result = 0;
  const int32_t rows = r.Count("enabled");
  for (int32_t i = 0; i < rows; ++i) {
    // Starts from zeros, so a field whose read fails holds 0 and nothing from the previous row.
    HvWMultiSensorLinkage_s row{};
    // Only a negative return counts as a failure here; it is turned into -1 before joining the
    // result.
    result |=
        engine_->GetValueIntByInstanceSuffix(&row.instance, i, "enabled", section, comm_id, "multi_sensor_linkage") < 0
            ? -1
            : 0;
    result |= r.IntAt("enabled", i, &row.enabled);
    // Each row has its own sensor list. Its length is cut to the array's capacity before the reads
    // below, and the cut length is what gets stored.
    int32_t sensors = r.CountInRow("linkage_sensor_list", i);
    if (sensors > kLinkageSensorMax) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "hvwcommlinkage sensors num is %d, but max num is %d\n",
                   static_cast<int>(sensors), static_cast<int>(kLinkageSensorMax));
      sensors = kLinkageSensorMax;
    }
    row.linkage_sensor_num = sensors;
    for (int32_t k = 0; k < sensors; ++k)
      result |= r.IntInRow("linkage_sensor_list", i, k, &row.linkage_sensor_list[k]);
    // The row is added even if some of its reads failed, so a caller has to check the return value
    // as well. list is appended to, not emptied first.
    list->push_back(row);
  }
  return result;
}

// ---- firmware notice ----

int HVWCOMMHLIPC::OnGetUpgradeInfo(int32_t comm_id, HvWNewFirmware_s* notice, HvWUpgradeInfo_s* info) {
  if (notice == nullptr || info == nullptr) return -1;
  IpcReply n(this, comm_id);
  n.In("new_firmware");
  n.Int("fw_update_type", &notice->fw_update_type);
  n.Int("not_show", &notice->not_show);
  n.Int("fw_new_notify", &notice->fw_new_notify);
  // The details are read only when the notice announces new firmware with the value 1. Otherwise
  // info is untouched, and the return is 0 if the notice itself was read well.
  if (n.result() != 0 || notice->fw_new_notify != 1) return n.result();
  IpcReply u(this, comm_id);
  u.In("upgrade_info");
  u.Text("type", info->type);
  u.Text("release_date", info->release_date);
  u.Text("version", info->version);
  u.Text("release_log_url", info->release_log_url);
  // The log is first read into a buffer of its own, so line ends are shortened before the text is
  // cut to the size of the field.
  char log[kUpgradeLogLen] = "";
  if (u.Text("release_log", log) == 0) {
    ReplaceAll(log, "\r\n", "\n");
    // Handles line ends that arrive as written-out backslash sequences. This one must come before
    // the shorter \n below, which would otherwise match its second half and leave a stray \r in
    // the text.
    ReplaceAll(log, "\\r\\n", "\n");
    ReplaceAll(log, "\\n", "\n");
    str_copy_bounded(info->release_log, sizeof info->release_log, log);
  }
  u.Text("location", info->location);
  u.Text("download_url", info->download_url);
  return u.result();
}
