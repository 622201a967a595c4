// Audio requests: speaker and microphone settings and capabilities, the audio
// library, the alarm clock, the greeter (per-channel sections chn<N>_greeter_
// <part>), the ringtone, the video message and voice control switches, and
// the storage, network and display get of the settings loader. No state.
#include "devicemodel/hvwcommhlipc.h"

#include <initializer_list>
#include <string>

#include "devicemodel/audio_records.h"
#include "devicerequests/greeter_sections.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

using devicerequests::GreeterSection;

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kAudioConfig[] = "audio_config";
constexpr char kAudioLib[] = "audio_lib";
constexpr char kAlarmClock[] = "audio_alarm_clock";
constexpr char kGreeter[] = "greeter";
// Room for the greeter plan text. A normal one such as "0800-1830,1" needs 11 characters and its
// end; much longer numbers would not fit, which is why the result of the formatting is checked in
// SetGreeterPlan.
constexpr size_t kSmallTextLen = 40;

// Asks for several sections of one module in a single request, in the order given, so the caller
// has one reply to wait for instead of one per section.
int GetSections(HVWCOMMHLIPC* ipc, const char* module, std::initializer_list<const char*> sections, int32_t timeout_ms,
                msgq* queue, const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  for (const char* section : sections) r.Section(section);
  return r.Send(kIpcKindGet, timeout_ms, queue);
}

// Writes one integer key and nothing else of its section. The value is not range-checked here;
// that is left to the caller and the layers below.
int SetOne(HVWCOMMHLIPC* ipc, const char* module, const char* section, const char* key, int32_t value,
           int32_t timeout_ms, msgq* queue, const IpcRequestTarget& target) {
  IpcRequest r(ipc, module, target);
  r.Open(section).Int(key, value).Close();
  return r.Send(kIpcKindSet, timeout_ms, queue);
}

// "<type>,<id>" of a library sound.
std::string LibId(int32_t type, int32_t id) { return std::to_string(type) + "," + std::to_string(id); }

// id and name lists of a "modify_audio" action.
int SendRename(HVWCOMMHLIPC* ipc, const char* module, const int32_t* ids, const char* const* names, int32_t count,
               bool skip_null_names, int32_t timeout_ms, msgq* queue, const IpcRequestTarget& target) {
  // A count of 0 passes this check: the loop then adds no elements and the action is still sent.
  if (ids == nullptr || names == nullptr || count < 0) return -1;
  IpcRequest r(ipc, module, target);
  r.Open("modify_audio");
  for (int32_t i = 0; i < count; ++i) {
    // With skip_null_names a missing name leaves a gap, because i still advances: names {"a",
    // null, "c"} fill positions 0 and 2. Without it the first missing name ends the call before
    // Send, so no partial rename goes out.
    if (names[i] == nullptr) {
      if (skip_null_names) continue;
      return -1;
    }
    // ids[i] and names[i] are written at the same position i, which is what pairs a name with its
    // sound.
    r.IntAt("id", i, ids[i]).TextAt("name", i, names[i]);
  }
  // Runs after the loop, so both keys are named even when no element was added.
  r.Key("id").Key("name").Close();
  return r.Send(kIpcKindDo, timeout_ms, queue);
}

}  // namespace

// ---- speaker and microphone ----

int HVWCOMMHLIPC::GetAudioConfig(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, kAudioConfig, {"speaker", "microphone"}, kIpcTimeoutMs, queue, target);
}

// Takes only mute and volume from config; its other fields are ignored. The target comes before
// the queue in this signature, the reverse of SetSpeakerVolume.
int HVWCOMMHLIPC::SetSpeakerConfig(const HvWAudioConfig_s* config, IpcRequestTarget target, msgq* queue) {
  if (config == nullptr) return -1;
  IpcRequest r(this, kAudioConfig, target);
  r.Open("speaker").Int("mute", config->mute).Int("volume", config->volume).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

// Sends the volume alone, so unlike SetSpeakerConfig it carries no mute value that could overwrite
// the device's.
int HVWCOMMHLIPC::SetSpeakerVolume(int32_t volume, msgq* queue, IpcRequestTarget target) {
  return SetOne(this, kAudioConfig, "speaker", "volume", volume, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetMicrophoneConfig(const HvWAudioConfig_s* config, int32_t input_type, IpcRequestTarget target,
                                      msgq* queue) {
  if (config == nullptr) return -1;
  IpcRequest r(this, kAudioConfig, target);
  r.Open("microphone").Int("encode_type", config->encode_type).Int("mute", config->mute).Int("volume", config->volume);
  // input_type only decides whether the key is sent; the value itself comes from
  // config->input_device_type. With input_type 0 the key is left out of the request altogether.
  if (input_type != 0) r.Int("input_device_type", config->input_device_type);
  r.Int("noise_cancelling", config->noise_cancelling).Int("echo_cancelling", config->echo_cancelling).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMicrophoneVolume(int32_t volume, msgq* queue, IpcRequestTarget target) {
  return SetOne(this, kAudioConfig, "microphone", "volume", volume, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetAudioCapability(int32_t microphone, int32_t speaker, msgq* queue, IpcRequestTarget target) {
  // The 0 is returned without a Send, so it does not promise a reply. A caller that waits on the
  // queue has to know that at least one flag was set.
  if (microphone == 0 && speaker == 0) return 0;  // nothing to ask for
  IpcRequest r(this, "audio_capability", target);
  if (microphone != 0) r.Section("device_microphone");
  if (speaker != 0) r.Section("device_speaker");
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}

// index counts from 0 while section names count from 1: index 0 asks for chn1_device_microphone,
// index 2 for chn3_device_microphone. The local string outlives the call, so the pointer in the
// list stays valid until the request has been sent.
int HVWCOMMHLIPC::GetChannelMicrophoneCapability(int32_t index, msgq* queue, IpcRequestTarget target) {
  const std::string section = "chn" + std::to_string(index + 1) + "_device_microphone";
  return GetSections(this, "audio_capability", {section.c_str()}, kIpcShortTimeoutMs, queue, target);
}

// Same numbering as for the microphone: index 1 asks for chn2_device_speaker.
int HVWCOMMHLIPC::GetChannelSpeakerCapability(int32_t index, msgq* queue, IpcRequestTarget target) {
  const std::string section = "chn" + std::to_string(index + 1) + "_device_speaker";
  return GetSections(this, "audio_capability", {section.c_str()}, kIpcShortTimeoutMs, queue, target);
}

// ---- audio library ----

int HVWCOMMHLIPC::GetAudioLibPresets(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, kAudioLib, {"audio_lib_dev_pre"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetAudioLibUserAudios(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, kAudioLib, {"audio_lib_usr_def"}, kIpcShortTimeoutMs, queue, target);
}

// types and ids are parallel arrays of count elements. With types {1, 1, 2} and ids {"3", null,
// "7"} the request holds type 1 with "3" at position 0 and type 2 with "7" at position 2.
int HVWCOMMHLIPC::DeleteAudioLibFiles(const int32_t* types, const char* const* ids, int32_t count, msgq* queue,
                                      IpcRequestTarget target) {
  // Only a negative count is refused; 0 sends the action without any element.
  if (types == nullptr || ids == nullptr || count < 0) return -1;
  IpcRequest r(this, kAudioLib, target);
  r.Open("delete_audio");
  for (int32_t i = 0; i < count; ++i) {
    if (ids[i] == nullptr) continue;  // its position stays empty
    r.IntAt("type", i, types[i]).TextAt("id", i, ids[i]);
  }
  r.Key("type").Key("id").Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// Passes true for skip_null_names, so an entry without a name is left out and the others are still
// renamed. RenameUserAudios refuses the whole call instead.
int HVWCOMMHLIPC::RenameAudioLibFiles(const int32_t* ids, const char* const* names, int32_t count, msgq* queue,
                                      IpcRequestTarget target) {
  return SendRename(this, kAudioLib, ids, names, count, true, kIpcShortTimeoutMs, queue, target);
}

// A null id is the one thing refused here; type and force are sent as given.
int HVWCOMMHLIPC::TestAudioLibFile(const char* id, int32_t type, int32_t force, msgq* queue, IpcRequestTarget target) {
  if (id == nullptr) return -1;
  IpcRequest r(this, kAudioLib, target);
  r.Open("test_audio").Int("type", type).Text("id", id).Int("force", force).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// ---- alarm clock ----

int HVWCOMMHLIPC::GetAudioAlarmClockCapability(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, "audio_alarm_clock_capability", {"capability"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetAudioAlarmClockPlans(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, kAlarmClock, {"plan"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::AddAudioAlarmClockPlan(const HvWAudioAlarmClockPlan_s* plan, msgq* queue, IpcRequestTarget target) {
  if (plan == nullptr) return -1;
  // Row <index> of the table "plan": the engine writes the add as "table"
  // "plan", "name" "plan_<index>" and the row's values under "para".
  IpcRequest r(this, kAlarmClock, target);
  // All four values carry the same plan->index, because the index is what ties them together into
  // one row.
  r.Open("plan")
      .IntAt("enabled", plan->index, plan->enabled)
      .TextAt("time", plan->index, plan->time)
      .TextAt("audio_lib_id", plan->index, plan->audio_lib_id)
      .TextAt("comment", plan->index, plan->comment)
      .Close();
  return r.Send(kIpcKindAdd, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetAudioAlarmClockPlan(const HvWAudioAlarmClockPlan_s* plan, msgq* queue, IpcRequestTarget target) {
  // A set finds its row by the index, so a negative one, which names no row, is refused before a
  // request is built.
  if (plan == nullptr || plan->index < 0) return -1;
  // Row <index> of the table "plan": the engine writes a set of a table row as
  // the section "plan_<index>" holding the row's values.
  IpcRequest r(this, kAlarmClock, target);
  r.Open("plan")
      .IntAt("enabled", plan->index, plan->enabled)
      .TextAt("time", plan->index, plan->time)
      .TextAt("audio_lib_id", plan->index, plan->audio_lib_id)
      .TextAt("comment", plan->index, plan->comment)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::DeleteAudioAlarmClockPlans(const int32_t* indexes, int32_t count, msgq* queue,
                                             IpcRequestTarget target) {
  // The rows named plan_<index>; an empty list would delete nothing.
  if (indexes == nullptr || count < 1) return -1;
  IpcRequest r(this, kAlarmClock, target);
  // The indexes are row numbers, not positions in the array: {0, 3} with count 2 names plan_0 and
  // plan_3.
  r.Instances("plan", indexes, count);
  return r.Send(kIpcKindDelete, kIpcTimeoutMs, queue);
}

// ---- greeter ----

int HVWCOMMHLIPC::GetGreeterCtrl(msgq* queue, IpcRequestTarget target) {
  // The temporary string from GreeterSection lives until the end of this whole statement, so its
  // c_str() is valid through the send. Keeping only the pointer in a variable and calling
  // GetSections afterwards would leave it dangling.
  return GetSections(this, kGreeter, {GreeterSection("ctrl", target).c_str()}, kIpcTimeoutMs, queue, target);
}

// Passes a bare section name with its module beside it, and -1 as the communication id.
// GetGreeterConfigs below does it the other way: a null module, a template that names its modules,
// and a new id.
int HVWCOMMHLIPC::GetGreeterUserAudios(msgq* queue, IpcRequestTarget target) {
  return SendRequest(kIpcKindGet, "greeter_usr_def", kIpcShortTimeoutMs, kGreeter, queue, -1, target);
}

int HVWCOMMHLIPC::GetGreeterConfigs(int32_t library, const int32_t* indexes, int32_t count, msgq* queue,
                                    IpcRequestTarget target) {
  // The index list must hold from 1 to kGreeterChannelsMax entries; anything else is refused
  // before the template is built.
  if (indexes == nullptr || count < 1 || count > kGreeterChannelsMax) return -1;
  // A "[" opens a module and the names after it belong to that module. The loop hands over the
  // full index list once per part, so the names come out grouped by part rather than by channel;
  // the space ending each part keeps neighbouring names apart.
  std::string t = "[greeter ";
  for (const char* part : {"chn%d_greeter_ctrl ", "chn%d_greeter_mute ", "chn%d_greeter_audio ", "chn%d_greeter_line ",
                           "chn%d_greeter_plan "})
    AppendChannelSections(&t, indexes, count, part);
  // Has to stay last. With library set it opens the module audio_lib, and any greeter section
  // appended after it would be asked of that module instead. Without library, greeter_dev_pre is
  // one more section of the greeter module.
  t += library != 0 ? "[audio_lib audio_lib_dev_pre " : "greeter_dev_pre ";
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}

int HVWCOMMHLIPC::SetGreeterCtrl(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  return SetOne(this, kGreeter, GreeterSection("ctrl", target).c_str(), "enabled", enabled, kIpcTimeoutMs, queue,
                target);
}

// Sets the enter sound, the leave sound or both. A negative id leaves its key out of the request,
// so the call can change one sound without naming the other.
int HVWCOMMHLIPC::SetGreeterAudio(int32_t library, int32_t library_type, int32_t enter_id, int32_t leave_id,
                                  msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kGreeter, target);
  r.Open(GreeterSection("audio", target).c_str());
  // The key and the form of the value depend on library. With library_type 2 and enter_id 5, a
  // library sound is sent as enter_audio_lib_id "2,5", any other as enter_audio_id 5.
  if (enter_id >= 0) {
    if (library != 0)
      r.Text("enter_audio_lib_id", LibId(library_type, enter_id).c_str());
    else
      r.Int("enter_audio_id", enter_id);
  }
  // Decided apart from the enter id, though both share library and library_type, so one call
  // cannot mix a library sound with a greeter sound.
  if (leave_id >= 0) {
    if (library != 0)
      r.Text("leave_audio_lib_id", LibId(library_type, leave_id).c_str());
    else
      r.Int("leave_audio_id", leave_id);
  }
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// One volume is written to both the enter and the leave key, in the same section that
// SetGreeterAudio writes; the sound ids are not part of this request.
int HVWCOMMHLIPC::SetGreeterVolume(int32_t volume, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kGreeter, target);
  r.Open(GreeterSection("audio", target).c_str()).Int("enter_volume", volume).Int("leave_volume", volume).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetGreeterMute(const HvWGreeterMute_s* mute, msgq* queue, IpcRequestTarget target) {
  if (mute == nullptr) return -1;
  IpcRequest r(this, kGreeter, target);
  r.Open(GreeterSection("mute", target).c_str())
      .Int("enabled", mute->enabled)
      .Int("seconds", mute->seconds)
      .Int("trigger_times", mute->trigger_times)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// Sends both end points together, so moving one end means passing the current coordinates of the
// other as well.
int HVWCOMMHLIPC::SetGreeterLine(const HvWGreeterLine_s* line, msgq* queue, IpcRequestTarget target) {
  if (line == nullptr) return -1;
  IpcRequest r(this, kGreeter, target);
  r.Open(GreeterSection("line", target).c_str())
      .Int("start_point_x", line->start_point_x)
      .Int("start_point_y", line->start_point_y)
      .Int("end_point_x", line->end_point_x)
      .Int("end_point_y", line->end_point_y)
      .Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetGreeterPlan(const HvWGreeterPlan_s* plan, int32_t enabled, msgq* queue, IpcRequestTarget target) {
  // plan is read only when enabled is above 0, so switching the greeter plan off works with a null
  // plan.
  if (plan == nullptr && enabled > 0) return -1;
  IpcRequest r(this, kGreeter, target);
  // When enabled is 0 or less this is the only key sent, and the request carries no plan text.
  r.Open(GreeterSection("plan", target).c_str()).Int("enabled", enabled);
  if (enabled > 0) {
    char text[kSmallTextLen];
    // Start and end as hours and minutes in two digits each, then the type: 8:00 to 18:30 with
    // type 1 gives "0800-1830,1". A failed format returns before Send, so a cut-off plan is not
    // sent.
    if (str_format_bounded(text, sizeof text, "%02d%02d-%02d%02d,%d", static_cast<int>(plan->start_hour),
                           static_cast<int>(plan->start_minute), static_cast<int>(plan->end_hour),
                           static_cast<int>(plan->end_minute), static_cast<int>(plan->type)) != 0)
      return -1;
    r.Text("greeter_plan_1", text);
  }
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// Takes plain integer ids, with no type beside them as DeleteAudioLibFiles needs. A count of 0
// passes and sends the action without elements.
int HVWCOMMHLIPC::DeleteGreeterAudios(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (ids == nullptr || count < 0) return -1;
  IpcRequest r(this, kGreeter, target);
  r.Open("delete_audio");
  for (int32_t i = 0; i < count; ++i) r.IntAt("id", i, ids[i]);
  r.Key("id").Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// greeter picks the module; the action and its lists are the same for both. The false means a
// single null name refuses the whole call with nothing sent.
int HVWCOMMHLIPC::RenameUserAudios(int32_t greeter, const int32_t* ids, const char* const* names, int32_t count,
                                   msgq* queue, IpcRequestTarget target) {
  return SendRename(this, greeter != 0 ? kGreeter : "usr_def_audio_alarm", ids, names, count, false, kIpcShortTimeoutMs,
                    queue, target);
}

int HVWCOMMHLIPC::TestGreeterAudio(int32_t id, int32_t force, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kGreeter, target);
  r.Open("test_audio");
  // An id below 1 is left out and the test goes with force alone. TestRingtone, by contrast, sends
  // whatever id it is given.
  if (id >= 1) r.Int("id", id);
  r.Int("force", force).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// ---- ringtone, video message, voice control ----

int HVWCOMMHLIPC::GetRingtones(msgq* queue, IpcRequestTarget target) {
  // Both sections travel in one request, so the ringtone settings and the list of items arrive
  // from one get.
  return GetSections(this, "ringtone", {"info", "ringtone_item"}, kIpcTimeoutMs, queue, target);
}

// Writes both keys each time, so a caller changing only the volume must also pass the current
// selection, and the other way round.
int HVWCOMMHLIPC::SetRingtone(int32_t volume, int32_t selected, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "ringtone", target);
  r.Open("info").Int("volume", volume).Int("selected", selected).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::TestRingtone(int32_t id, int32_t force, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "ringtone", target);
  r.Open("test_audio").Int("id", id).Int("force", force).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetVideoMessage(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, "video_message", {"video_message"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetVideoMessage(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  // The two equal names are the module and then its section; the voice control module further down
  // keeps its switch in the section "info" instead.
  return SetOne(this, "video_message", "video_message", "enabled", enabled, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetVoiceControl(msgq* queue, IpcRequestTarget target) {
  return GetSections(this, "voice_control", {"info"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetVoiceControl(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  return SetOne(this, "voice_control", "info", "enabled", enabled, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetStorageNetworkDisplay(int32_t display, int32_t disk, int32_t network, msgq* queue,
                                           IpcRequestTarget target) {
  std::string t;
  // Each flag adds its modules, and every group ends in a space so the next "[" stands apart. disk
  // and network together give "[harddisk_manage hd_info harddisk [network wan_status ". The
  // display flag also brings in the voice_control and ringtone modules.
  if (disk != 0) t += "[harddisk_manage hd_info harddisk ";
  if (network != 0) t += "[network wan_status ";
  if (display != 0)
    t += "[display screen smart_awake screensaver polling [voice_control info [ringtone info ringtone_item ";
  // With all flags 0 there is no module to name, so the call logs and returns -1 instead of
  // sending an empty template.
  if (t.empty()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::GetStorageNetworkDisplay nothing to ask for, nothing sent\n");
    return -1;
  }
  // The module argument is null because the template names its modules itself.
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}
