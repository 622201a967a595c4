// Readers of the audio replies: speaker and microphone settings and
// capabilities, the alarm clock, the audio library and greeter sound lists,
// the greeter settings, ringtones, and the video message and voice control
// switches. List readers take the entry count from the caller (who counted
// the reply first) and read at most that many.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/audio_records.h"
#include "devicereaders/ipc_reply.h"
#include "devicerequests/greeter_sections.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"

namespace {

using devicerequests::GreeterSection;

constexpr char kGreeter[] = "greeter";
constexpr size_t kSmallTextLen = 40;
// The rows of a sound list carry no type, so ReadGreeterFiles stamps one of these two on every
// file it reads.
constexpr int32_t kGreeterUserType = 2;
constexpr int32_t kGreeterDeviceType = 3;

// A list of at most cap ints into values; the kept count into *count.
void ReadIntList(IpcReply* r, const char* key, int32_t* values, int32_t cap, int32_t* count) {
  *count = r->CountUpTo(key, cap);
  // An entry that fails to read still counts, so the later values keep the positions they have in
  // the reply.
  for (int32_t i = 0; i < *count; ++i) r->IntAt(key, i, &values[i]);
}

// "<a>,<b>" (two whole decimal numbers).
bool TwoNumbers(const char* text, int32_t* a, int32_t* b) {
  // Splits at the first comma, so "1,2,3" leaves "2,3" as the second number and is refused.
  const char* comma = strchr(text, ',');
  if (comma == nullptr) return false;
  // The first number is copied out because the parser takes a terminated string and the comma
  // would otherwise belong to it.
  const std::string first(text, static_cast<size_t>(comma - text));
  // *a may already be set when the second number fails, so callers should pass locals and copy
  // them on success.
  return num_parse_i32_text(first.c_str(), INT32_MIN, INT32_MAX, a) == NUM_PARSE_OK &&
         num_parse_i32_text(comma + 1, INT32_MIN, INT32_MAX, b) == NUM_PARSE_OK;
}

// "hhmm-hhmm,<type>" into plan; false leaves it as it was.
bool ParsePlan(const char* text, HvWGreeterPlan_s* plan) {
  // Ten characters make up "hhmm-hhmm," and the eleventh is the shortest possible type. The length
  // is tested first so that positions 4, 9 and 10 exist when they are read.
  if (strlen(text) < 11 || text[4] != '-' || text[9] != ',') return false;
  uint64_t v[4] = {};
  // Where each two-digit group starts: "0830-1745,1" gives 08 at 0, 30 at 2, 17 at 5 and 45 at 7,
  // with the type from position 10 on.
  const size_t at[4] = {0, 2, 5, 7};
  for (int i = 0; i < 4; ++i) {
    if (num_parse_u64(text + at[i], 2, 99, &v[i]) != NUM_PARSE_OK) return false;
  }
  int32_t type = 0;
  if (num_parse_i32_text(text + 10, INT32_MIN, INT32_MAX, &type) != NUM_PARSE_OK) return false;
  // The plan is written only from here on, once all five numbers have parsed, so a bad text can't
  // leave it half changed.
  plan->start_hour = static_cast<int32_t>(v[0]);
  plan->start_minute = static_cast<int32_t>(v[1]);
  plan->end_hour = static_cast<int32_t>(v[2]);
  plan->end_minute = static_cast<int32_t>(v[3]);
  plan->type = type;
  return true;
}

// Rows of a sound list (dir, id, name) as greeter files of the given type.
int ReadGreeterFiles(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module, const char* section, int32_t type,
                     HvWGreeterFile_s* files, int32_t count) {
  // A count of 0 is accepted and reads no rows. The caller's array must hold at least count files.
  if (files == nullptr || count < 0) return -1;
  IpcReply r(ipc, comm_id, module);
  r.In(section);
  for (int32_t i = 0; i < count; ++i) {
    files[i].type = type;
    r.IntAt("dir", i, &files[i].dir);
    r.IntAt("id", i, &files[i].id);
    r.TextAt("name", i, files[i].name);
  }
  return r.result();
}

// Works like ReadGreeterFiles, but on the audio_lib module and with a record that keeps its id as
// text and has a valid mark.
int ReadLibEntries(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* section, HvWAudioLibEntry_s* entries,
                   int32_t count) {
  if (entries == nullptr || count < 0) return -1;
  IpcReply r(ipc, comm_id, "audio_lib");
  r.In(section);
  for (int32_t i = 0; i < count; ++i) {
    r.IntAt("dir", i, &entries[i].dir);
    int32_t id = 0;
    // The reply's id is a number while the record wants text, so 7 becomes "7". When the id can't
    // be read, the entry's text is left alone.
    if (r.IntAt("id", i, &id) == 0) str_format_bounded(entries[i].id, sizeof entries[i].id, "%d", static_cast<int>(id));
    r.TextAt("name", i, entries[i].name);
    // Set for each of the count rows, even when one of its values failed to read; the mark tells
    // filled slots from unused ones, not complete rows.
    entries[i].valid = 1;
  }
  return r.result();
}

}  // namespace

// ---- speaker and microphone ----

int HVWCOMMHLIPC::OnGetAudioConfig(int32_t comm_id, HvWAudioConfig_s* speaker, HvWAudioConfig_s* microphone) {
  // Either record may be null, and its section is then skipped. The result is 0 even when keys are
  // absent, so a caller can't learn from it which values arrived.
  IpcReply r(this, comm_id, "audio_config");
  if (speaker != nullptr) {
    r.In("speaker");
    r.Int("mute", &speaker->mute);
    r.Int("volume", &speaker->volume);
  }
  if (microphone != nullptr) {
    // The section has to change before these reads, since "mute" and "volume" are keys of both the
    // speaker and the microphone.
    r.In("microphone");
    r.Text("sampling_rate", microphone->sampling_rate);
    r.Int("channels", &microphone->channels);
    r.Int("encode_type", &microphone->encode_type);
    r.Int("mute", &microphone->mute);
    r.Int("volume", &microphone->volume);
    r.Int("input_device_type", &microphone->input_device_type);
    r.Int("noise_cancelling", &microphone->noise_cancelling);
    r.Int("bitrate", &microphone->bitrate);
    r.Int("echo_cancelling", &microphone->echo_cancelling);
  }
  return 0;
}

// A null record skips its section, and the result is 0 whatever the reads give. Each list goes
// through ReadIntList, which takes the array's own limit and stores the kept count beside it.
int HVWCOMMHLIPC::OnGetAudioCapability(int32_t comm_id, HvWSpeakerCapability_s* speaker,
                                       HvWMicrophoneCapability_s* microphone) {
  IpcReply r(this, comm_id, "audio_capability");
  if (speaker != nullptr) {
    // Cleared first so that list slots beyond the new counts hold zeros and not values of an
    // earlier reply.
    memset(speaker, 0, sizeof *speaker);
    r.In("device_speaker");
    ReadIntList(&r, "sampling_rate", speaker->sampling_rate, kAudioSamplingRateMax, &speaker->sampling_rate_num);
    r.Int("channels", &speaker->channels);
    ReadIntList(&r, "decode_type", speaker->decode_type, kAudioCodecMax, &speaker->decode_type_num);
    r.Int("volume", &speaker->volume);
    r.Int("mute", &speaker->mute);
  }
  if (microphone != nullptr) {
    r.In("device_microphone");
    ReadIntList(&r, "sampling_rate", microphone->sampling_rate, kAudioSamplingRateMax, &microphone->sampling_rate_num);
    r.Int("channels", &microphone->channels);
    ReadIntList(&r, "encode_type", microphone->encode_type, kAudioCodecMax, &microphone->encode_type_num);
    ReadIntList(&r, "bitrate", microphone->bitrate, kAudioBitrateMax, &microphone->bitrate_num);
    r.Int("volume", &microphone->volume);
    r.Int("mute", &microphone->mute);
    r.Int("vad", &microphone->vad);
    r.Int("input_device_type", &microphone->input_device_type);
    r.Int("noise_cancelling", &microphone->noise_cancelling);
    r.Int("aec", &microphone->aec);
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetChannelMicrophoneCapability(int32_t comm_id, HvWAudioConfig_s* config, int32_t index) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, "audio_capability");
  // Channels count from 0 in the call but from 1 in the reply: index 0 reads
  // "chn1_device_microphone". The index is widened before 1 is added, so the largest int32 can't
  // overflow.
  r.In(("chn" + std::to_string(int64_t{index} + 1) + "_device_microphone").c_str());
  r.Int("mute", &config->mute);
  r.Int("volume", &config->volume);
  r.Int("vad", &config->vad);
  r.Int("aec", &config->aec);
  return 0;
}

// Uses the same numbering as the microphone reader, so index 1 reads "chn2_device_speaker". Absent
// keys don't change the result of 0.
int HVWCOMMHLIPC::OnGetChannelSpeakerCapability(int32_t comm_id, HvWAudioConfig_s* config, int32_t index) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, "audio_capability");
  r.In(("chn" + std::to_string(int64_t{index} + 1) + "_device_speaker").c_str());
  r.Int("mute", &config->mute);
  r.Int("volume", &config->volume);
  return 0;
}

// ---- alarm clock ----

int HVWCOMMHLIPC::OnGetAudioAlarmClockCapability(int32_t* plan_num, int32_t comm_id) {
  if (plan_num == nullptr) return -1;
  return IpcReply(this, comm_id, "audio_alarm_clock_capability").In("capability").Int("plan_num", plan_num);
}

// Counts the plans by their "enabled" values. This is the number to hand to
// OnGetAudioAlarmClockPlans, which doesn't count for itself.
int HVWCOMMHLIPC::OnGetAudioAlarmClockPlanCount(int32_t* count, int32_t comm_id) {
  if (count == nullptr) return -1;
  *count = IpcReply(this, comm_id, "audio_alarm_clock").In("plan").Count("enabled");
  return 0;
}

// Appends count plans to the vector without emptying it, so a caller that reuses the vector must
// clear it first. A count of 0 or less adds nothing.
int HVWCOMMHLIPC::OnGetAudioAlarmClockPlans(std::vector<HvWAudioAlarmClockPlan_s>* plans, int32_t count,
                                            int32_t comm_id) {
  if (plans == nullptr) return -1;
  IpcReply r(this, comm_id, "audio_alarm_clock");
  r.In("plan");
  for (int32_t i = 0; i < count; ++i) {
    // A fresh zeroed plan for each row keeps the values of one row from showing up in the next.
    HvWAudioAlarmClockPlan_s plan{};
    // The row's number, from its name (plan_<n>), before its values are taken.
    engine_->GetValueIntByInstanceSuffix(&plan.index, i, "enabled", "plan", comm_id, "audio_alarm_clock");
    r.IntAt("enabled", i, &plan.enabled);
    r.TextAt("time", i, plan.time);
    r.TextAt("audio_lib_id", i, plan.audio_lib_id);
    r.TextAt("comment", i, plan.comment);
    plans->push_back(plan);
  }
  return r.result();
}

// ---- sound lists ----

int HVWCOMMHLIPC::OnGetAudioLibPresets(HvWAudioLibEntry_s* entries, int32_t count, int32_t comm_id) {
  return ReadLibEntries(this, comm_id, "audio_lib_dev_pre", entries, count);
}

int HVWCOMMHLIPC::OnGetAudioLibUserAudios(HvWAudioLibEntry_s* entries, int32_t count, int32_t comm_id) {
  return ReadLibEntries(this, comm_id, "audio_lib_usr_def", entries, count);
}

int HVWCOMMHLIPC::OnGetGreeterPresets(HvWGreeterFile_s* files, int32_t count, int32_t comm_id) {
  return ReadGreeterFiles(this, comm_id, kGreeter, "greeter_dev_pre", kGreeterDeviceType, files, count);
}

int HVWCOMMHLIPC::OnGetGreeterUserAudios(HvWGreeterFile_s* files, int32_t count, int32_t comm_id) {
  return ReadGreeterFiles(this, comm_id, kGreeter, "greeter_usr_def", kGreeterUserType, files, count);
}

// ---- greeter settings ----

int HVWCOMMHLIPC::OnGetGreeterCtrl(int32_t* enabled, int32_t comm_id, IpcRequestTarget target) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, kGreeter).In(GreeterSection("ctrl", target).c_str()).Int("enabled", enabled);
}

// The library argument chooses the form of the ids. With 0 they are plain numbers and the type
// fields are not touched; otherwise each is a "<type>,<id>" text that fills both fields.
int HVWCOMMHLIPC::OnGetGreeterAudio(int32_t library, HvWGreeterAudio_s* audio, int32_t comm_id,
                                    IpcRequestTarget target) {
  if (audio == nullptr) return -1;
  IpcReply r(this, comm_id, kGreeter);
  r.In(GreeterSection("audio", target).c_str());
  r.Int("enter_volume", &audio->enter_volume);
  r.Int("leave_volume", &audio->leave_volume);
  if (library == 0) {
    r.Int("enter_audio_id", &audio->enter_audio_id);
    r.Int("leave_audio_id", &audio->leave_audio_id);
    return r.result();
  }
  // Pairs each key with the two fields it fills, so that enter and leave share one parsing loop.
  const struct {
    const char* key;
    int32_t* type;
    int32_t* id;
  } ids[] = {{"enter_audio_lib_id", &audio->enter_audio_type, &audio->enter_audio_id},
             {"leave_audio_lib_id", &audio->leave_audio_type, &audio->leave_audio_id}};
  for (const auto& k : ids) {
    char text[kSmallTextLen] = "";
    // An absent key leaves its pair of fields alone and the loop goes on to the other one.
    if (r.Text(k.key, text) != 0) continue;
    int32_t type = 0;
    int32_t id = 0;
    // "2,5" gives type 2 and id 5. A malformed text ends the call with -1; if it is the leave
    // text, the enter fields have already been stored.
    if (!TwoNumbers(text, &type, &id)) return -1;
    *k.type = type;
    *k.id = id;
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetGreeterMute(HvWGreeterMute_s* mute, int32_t comm_id, IpcRequestTarget target) {
  if (mute == nullptr) return -1;
  IpcReply r(this, comm_id, kGreeter);
  r.In(GreeterSection("mute", target).c_str());
  r.Int("enabled", &mute->enabled);
  r.Int("seconds", &mute->seconds);
  r.Int("trigger_times", &mute->trigger_times);
  return r.result();
}

int HVWCOMMHLIPC::OnGetGreeterLine(HvWGreeterLine_s* line, int32_t comm_id, IpcRequestTarget target) {
  if (line == nullptr) return -1;
  IpcReply r(this, comm_id, kGreeter);
  r.In(GreeterSection("line", target).c_str());
  r.Int("start_point_x", &line->start_point_x);
  r.Int("start_point_y", &line->start_point_y);
  r.Int("end_point_x", &line->end_point_x);
  r.Int("end_point_y", &line->end_point_y);
  return r.result();
}

int HVWCOMMHLIPC::OnGetGreeterPlan(HvWGreeterPlan_s* plan, int32_t* enabled, int32_t comm_id, IpcRequestTarget target) {
  if (plan == nullptr || enabled == nullptr) return -1;
  IpcReply r(this, comm_id, kGreeter);
  r.In(GreeterSection("plan", target).c_str());
  r.Int("enabled", enabled);
  char text[kSmallTextLen] = "";
  // The text is parsed only when it was read and the reply has no error so far. A text that
  // ParsePlan refuses keeps the caller's plan, and the result still reports the reply alone.
  if (r.Text("greeter_plan_1", text) == 0 && r.result() == 0) ParsePlan(text, plan);
  return r.result();
}

// Reads all the greeter settings into one record, with the sound files as an optional extra when
// files is given and count is above 0.
int HVWCOMMHLIPC::OnGetGreeterConfig(int32_t library, HvWGreeterConfig_s* config, HvWGreeterFile_s* files,
                                     int32_t count, int32_t comm_id, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  // The results are joined with | so that a failed part doesn't stop the later ones; the total is
  // 0 only if every part returned 0.
  int result = OnGetGreeterCtrl(&config->ctrl_enabled, comm_id, target);
  result |= OnGetGreeterAudio(library, &config->audio, comm_id, target);
  result |= OnGetGreeterMute(&config->mute, comm_id, target);
  result |= OnGetGreeterLine(&config->line, comm_id, target);
  result |= OnGetGreeterPlan(&config->plan, &config->plan_enabled, comm_id, target);
  if (files != nullptr && count > 0) {
    // With a library, the device sounds come from the audio_lib module but are still stored as
    // greeter files of device type. User sounds are not read here in either case.
    result |= library != 0
                  ? ReadGreeterFiles(this, comm_id, "audio_lib", "audio_lib_dev_pre", kGreeterDeviceType, files, count)
                  : OnGetGreeterPresets(files, count, comm_id);
  }
  return result;
}

// ---- ringtone, video message, voice control ----

int HVWCOMMHLIPC::OnGetRingtones(int32_t comm_id, int32_t* volume, int32_t* selected, HvWRingTone_s* tones,
                                 int32_t count) {
  // Unlike the other list readers here, this one refuses a count of 0, even though volume and
  // selected could be read without any tones.
  if (volume == nullptr || selected == nullptr || tones == nullptr || count <= 0) return -1;
  IpcReply r(this, comm_id, "ringtone");
  r.In("info");
  r.Int("volume", volume);
  r.Int("selected", selected);
  // Volume and selected belong to "info" and the tones to "ringtone_item", so the order of reads
  // follows the two sections.
  r.In("ringtone_item");
  for (int32_t i = 0; i < count; ++i) {
    r.TextAt("name", i, tones[i].name);
    r.IntAt("id", i, &tones[i].id);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetVideoMessage(int32_t* enabled, int32_t comm_id) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, "video_message").In("video_message").Int("enabled", enabled);
}

// The switch sits in a section called "info", whereas the video message switch sits in one named
// like its module.
int HVWCOMMHLIPC::OnGetVoiceControl(int32_t comm_id, int32_t* enabled) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, "voice_control").In("info").Int("enabled", enabled);
}
