// Readers of the notification replies: the linkage, smart message-push and
// alarm-audio capabilities and the user-defined alarm audios.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>

#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"
#include "devicereaders/ipc_reply.h"
#include "devicerequests/detection_kinds.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr size_t kCapabilityTextLen = 257;  // 256 characters and the end
constexpr size_t kSupportTextLen = 256;
// Also keeps the shift in LinkageBits defined, since moving a 64-bit value by 64 or more is not.
constexpr int32_t kLinkageBitsMax = 64;  // the width of a linkage set
// Used when a device reports support for user-defined audios but the maximum is 0.
constexpr int32_t kUserDefAudioMaxDefault = 3;

// A text of "0"/"1" characters whose last character is bit 0; positions
// beyond the set's width are ignored.
uint64_t LinkageBits(const char* text) {
  uint64_t bits = 0;
  const size_t n = strlen(text);
  // k counts from the end of the text: for "0110", k = 1 reads text[2] and k = 2 reads text[1],
  // giving 2 | 4 = 6. With 70 characters the first six are left out. An empty text gives 0, and a
  // character other than '1' counts as a clear bit.
  for (size_t k = 0; k < n && k < static_cast<size_t>(kLinkageBitsMax); ++k) {
    if (text[n - 1 - k] == '1') bits |= uint64_t{1} << k;
  }
  return bits;
}

}  // namespace

// A set whose flag is 0 is neither requested nor changed, so the result covers only what the
// caller asked for, and an unwanted set keeps its earlier value.
int HVWCOMMHLIPC::OnGetLinkageCapability(int32_t comm_id, int32_t msg_push, int32_t sound, int32_t light,
                                         HvWLinkageCapability_s* linkage) {
  if (linkage == nullptr) return -1;
  IpcReply r(this, comm_id, "linkage_capability");
  r.In("capability");
  const struct {
    int32_t wanted;
    const char* key;
    uint64_t* set;
  } sets[] = {{sound, "sound_alarm_capability", &linkage->sound_alarm_capability},
              {light, "light_alarm_capability", &linkage->light_alarm_capability},
              {msg_push, "msg_push_capability", &linkage->msg_push_capability}};
  for (const auto& s : sets) {
    if (s.wanted == 0) continue;
    *s.set = 0;
    char text[kCapabilityTextLen] = "";
    // The set was emptied before this read, so a failure leaves no linkage offered instead of the
    // bits from an earlier reply.
    if (r.Text(s.key, text) == 0) *s.set = LinkageBits(text);
  }
  return r.result();
}

// Flags are only raised to 1, so the caller has to clear them first. Returns 0 even when the list
// is missing, which then looks the same as a device that supports nothing.
int HVWCOMMHLIPC::OnGetSmartMsgPushCapability(int32_t comm_id, HvWMsgPushEventTypes_s* flags, IpcRequestTarget target) {
  if (flags == nullptr) return -1;
  IpcReply r(this, comm_id, "smart_msg_push_capability");
  r.InChannel("capability", target);
  const int32_t n = r.Count("support");
  for (int32_t i = 0; i < n; ++i) {
    char code[kSupportTextLen] = "";
    if (r.TextAt("support", i, code) != 0) continue;
    // The search does not stop at a match, so kinds that share a support code each get their flag;
    // an unknown code changes nothing. Every type below kTypeCount must have a kind, and its
    // push_flag must be a valid index into flags.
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
  // Takes the three user audio keys, so a reply without them does not affect the result, which
  // rests on the alarm types read through r.
  IpcReply extra(this, comm_id, "alarm_audio_type_capability");
  r.In("capability");
  extra.In("capability");
  // The limit is the capacity of alarm_type, so the loop below stays inside the array and
  // alarm_type_num matches what was requested.
  const int32_t n = r.CountUpTo("alarm_type", kAlarmAudioTypeMax);
  capability->alarm_type_num = n;
  for (int32_t i = 0; i < n; ++i) r.IntAt("alarm_type", i, &capability->alarm_type[i]);
  extra.Int("event_separate_audio_alarm_support", &capability->event_separate_audio_alarm_support);
  extra.Int("usr_def_audio_alarm_support", &capability->usr_def_audio_alarm_support);
  extra.Int("usr_def_audio_alarm_max_num", &capability->usr_def_audio_alarm_max_num);
  // Support 1 with a maximum of 0 becomes 3, while a maximum of 5 stays 5. Both fields are tested
  // as they stand after the reads and are not cleared here, so the caller should start from zeros.
  if (capability->usr_def_audio_alarm_support != 0 && capability->usr_def_audio_alarm_max_num == 0)
    capability->usr_def_audio_alarm_max_num = kUserDefAudioMaxDefault;
  return r.result();
}

int HVWCOMMHLIPC::OnGetUserDefAudios(int32_t comm_id, HvWUserDefAudio_s* entries, int32_t cap, int32_t* count) {
  if (entries == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "usr_def_audio_alarm");
  // Names have their own reader, so an audio without a name is still listed by its id and does not
  // affect the result.
  IpcReply names(this, comm_id, "usr_def_audio_alarm");
  r.In("usr_def_audio");
  names.In("usr_def_audio");
  // Counted twice on purpose: rows is the full number for the log, n is cut to cap for the loop.
  // With 12 audios and cap 8, the log says 12 listed and 8 kept, *count is 8 and entries 0 to 7
  // are filled. The cut itself does not change the return value.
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
