// Notification and alarm requests: a kind's sound, light and app switches and
// its alarm sound, the camera-wide message alarm (switch, sound and light,
// type or mode, manual alarm), the user-defined alarm audios and the three
// capability gets that say what of it a device has. No state of their own.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/detection_records.h"
#include "devicemodel/notification_records.h"
#include "devicerequests/detection_kinds.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kMsgAlarm[] = "msg_alarm";
// One fixed section serves the whole camera, which is why the message alarm requests do not call
// PerChannel as the per-kind ones do.
constexpr char kMsgAlarmSection[] = "chn1_msg_alarm_info";
constexpr char kAudios[] = "usr_def_audio_alarm";

// The kinds a notification request serves: every type but cry.
const detection::Kind* NotifiedKind(int32_t type) {
  // Valid types run from 0 to 18, so -1 and 19 are logged and refused before the kind lookup.
  // Callers test the result before building a request, since the request's module name is read
  // through it.
  if (type < 0 || type > 18) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: notification type %d refused, nothing sent\n",
                 static_cast<int>(type));
    return nullptr;
  }
  return detection::KindOf(type);
}

}  // namespace

int HVWCOMMHLIPC::SetEventAlarmEnabled(int32_t sound, int32_t light, int32_t type, int32_t send_sound,
                                       int32_t send_light, msgq* queue, IpcRequestTarget target) {
  const detection::Kind* kind = NotifiedKind(type);
  if (kind == nullptr) return -1;
  IpcRequest r(this, kind->module, target);
  // Module and section both come from the kind, so one method serves all notified types.
  // PerChannel has to come before Open, as the section is named there.
  r.PerChannel().Open(kind->notify_section);
  // Each switch has a value and a separate send flag, so that "off" and "leave alone" differ:
  // send_sound 1 with sound 0 writes sound_alarm_enabled 0, while send_sound 0 leaves the key out.
  if (send_sound != 0) r.Int("sound_alarm_enabled", sound);
  if (send_light != 0) r.Int("light_alarm_enabled", light);
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetSmartEventAlarmMode(int32_t type, int32_t sound, int32_t light,
                                         const HvWLinkageCapability_s* linkage, msgq* queue, IpcRequestTarget target) {
  const detection::Kind* kind = NotifiedKind(type);
  // The capability record is required, because it decides which switches are written; without it
  // nothing is sent.
  if (kind == nullptr || linkage == nullptr) return -1;
  // Only the low 32 bits of the capability sets are tested.
  const uint32_t sounds = static_cast<uint32_t>(linkage->sound_alarm_capability);
  const uint32_t lights = static_cast<uint32_t>(linkage->light_alarm_capability);
  IpcRequest r(this, kind->module, target);
  r.PerChannel().Open(kind->notify_section);
  // Takes the place of the send flags in SetEventAlarmEnabled: a switch is written only if its
  // capability set has the bit for this type. If only the sound set has it, the light value passed
  // in is dropped without an error.
  if (detection::HasEventBit(sounds, type) != 0) r.Int("sound_alarm_enabled", sound);
  if (detection::HasEventBit(lights, type) != 0) r.Int("light_alarm_enabled", light);
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMotionNotifyAppClient(int32_t app, int32_t client, msgq* queue, IpcRequestTarget target) {
  // Serves motion detection only: module and section are fixed, so there is no type to check and
  // no kind lookup.
  IpcRequest r(this, "motion_detection", target);
  r.Open("motion_notif_list").IntIfGiven("app_enabled", app).IntIfGiven("client_enabled", client).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetSoundAlarmInfo(int32_t type, int32_t sound_type_flag, int32_t sound_type, int32_t times,
                                    msgq* queue, IpcRequestTarget target) {
  const detection::Kind* kind = NotifiedKind(type);
  if (kind == nullptr) return -1;
  IpcRequest r(this, kind->module, target);
  r.PerChannel().Open("sound_alarm_info");
  // Exactly one of the two values is sent. With flag 1, sound_type 3 and times 5, only
  // sound_alarm_type 3 goes out; with flag 0 only sound_alarm_times 5 does. Changing both takes
  // two calls.
  if (sound_type_flag != 0) {
    r.Int("sound_alarm_type", sound_type);
  } else {
    r.Int("sound_alarm_times", times);
  }
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

// ---- the camera-wide message alarm ----

int HVWCOMMHLIPC::GetMsgAlarmInfo(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMsgAlarm, target);
  r.Section(kMsgAlarmSection);
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMsgAlarmEnabled(int32_t enabled, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMsgAlarm, target);
  r.Open(kMsgAlarmSection).Int("enabled", enabled).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMsgAlarmInfo(int32_t send_sound, int32_t send_light, int32_t sound, int32_t light, msgq* queue,
                                  IpcRequestTarget target) {
  IpcRequest r(this, kMsgAlarm, target);
  r.Open(kMsgAlarmSection);
  // Same send flags as in SetEventAlarmEnabled. The main switch "enabled" is not touched here;
  // SetMsgAlarmEnabled writes it in a request of its own.
  if (send_sound != 0) r.Int("sound_alarm_enabled", sound);
  if (send_light != 0) r.Int("light_alarm_enabled", light);
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetMsgAlarmModeOrType(int32_t type_supported, int32_t mode_supported, int32_t mode_flag,
                                        int32_t value, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMsgAlarm, target);
  r.Open(kMsgAlarmSection);
  // mode_flag decides how value is read: with 0 it is written unchanged as alarm_type, otherwise
  // it is a set of kAlarmMode bits turned into a list of words. The matching support flag must be
  // non-zero for a key to be written.
  if (mode_flag == 0) {
    if (type_supported != 0) r.Int("alarm_type", value);
  } else if (mode_supported != 0) {
    // Advances only when a word is added, so the list starts at 0 and has no gaps: light alone
    // gives entry 0 "light", both bits give 0 "sound" and 1 "light".
    int32_t index = 0;
    if ((value & kAlarmModeSound) != 0) r.TextAt("alarm_mode", index++, "sound");
    if ((value & kAlarmModeLight) != 0) r.TextAt("alarm_mode", index++, "light");
  }
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::ManualMsgAlarm(int32_t action, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kMsgAlarm, target);
  // An action with its own name, sent as "do"; it does not go through the settings section that
  // the methods above write.
  r.Open("manual_msg_alarm").Int("action", action).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

// ---- user-defined alarm audios ----

int HVWCOMMHLIPC::GetUserDefAudios(msgq* queue, IpcRequestTarget target) {
  // Passes ready-made request text to SendRequest instead of building it with IpcRequest. It
  // therefore has to fetch a new comm id itself, which an IpcRequest otherwise brings along.
  return SendRequest(kIpcKindGet, "[usr_def_audio_alarm usr_def_audio ", kIpcShortTimeoutMs, nullptr, queue,
                     HVWCOMMUNICATION::NewCommID(), target);
}

int HVWCOMMHLIPC::DeleteUserDefAudios(const int32_t* ids, int32_t count, msgq* queue, IpcRequestTarget target) {
  // Null is an error only when ids are promised; null with a count of 0 goes on to the valueless
  // form below.
  if (ids == nullptr && count > 0) return -1;
  IpcRequest r(this, kAudios, target);
  r.Open("delete_audio");
  // The ids become an indexed list in the caller's order: {4, 7} gives id 0 = 4 and id 1 = 7.
  // Duplicates are not filtered.
  for (int32_t i = 0; i < count; ++i) r.IntAt("id", i, ids[i]);
  // With a zero or negative count the loop adds nothing, so "id" is named without a value and the
  // action is still sent.
  if (count <= 0) r.Key("id");
  r.Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::TestUserDefAudio(int32_t id, int32_t force, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kAudios, target);
  r.Open("test_audio").Int("id", id).Int("force", force).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

// ---- what the device has ----

int HVWCOMMHLIPC::GetAlarmAudioTypeCapability(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "alarm_audio_type_capability", target);
  // The three capability gets all ask for a section called "capability"; only the module name
  // tells them apart.
  r.Section("capability");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetSmartMsgPushCapability(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "smart_msg_push_capability", target);
  r.Section("capability");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetLinkageCapability(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, "linkage_capability", target);
  r.Section("capability");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}
