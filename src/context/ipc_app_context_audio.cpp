// The request methods of the sound, greeter, people-filter and wide dynamic
// tasks: each copies its arguments into a new remote device task and posts it
// to the handler thread; the task finds the device itself. No lock is taken
// here; records and arrays are copied before the method returns.
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/remote_task_post.h"
#include "devicetasks/audio_tasks.h"
#include "devicetasks/greeter_tasks.h"
#include "devicetasks/people_filter_tasks.h"
#include "util/hvwlog.h"

namespace {

// -1 (logged) when a record the method copies is missing.
int MissingRecord(const char* method) {
  // Reached before any task is made, so nothing has been posted and id_out still holds what the
  // caller put there. The method name is the one varying part of the line and tells which request
  // was refused.
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: no record given\n", method);
  return HV_RESULT_FAILED;
}

}  // namespace

// The template argument alone picks the task. The key and id_out are not tested here, and the
// result of PostRemoteDeviceTask goes back to the caller unchanged, as in the other methods of
// this group.
int IPCAppContext::DevGetAudioConfigVolume(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDEVGETAUDIOCONFIGVOLUMETASK>(this, id_out, key);
}

int IPCAppContext::GetAudioConfigInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppGetAudioConfigInfoTask>(this, id_out, key);
}

int IPCAppContext::SetMicAudioConfigInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWAudioConfig_s* config) {
  // The test has to stand before the post, because *config is read through the pointer on the
  // caller's thread.
  if (config == nullptr) return MissingRecord("SetMicAudioConfigInfo");
  return PostRemoteDeviceTask<IPCAppSetMicAudioConfigInfoTask>(this, id_out, key, *config);
}

// Takes the same record type as SetMicAudioConfigInfo, so only the task type tells speaker from
// microphone. A mix-up of the two would still compile.
int IPCAppContext::SetSpeakerAudioConfigInfo(int32_t* id_out, const IPCDeviceKey* key, const HvWAudioConfig_s* config) {
  if (config == nullptr) return MissingRecord("SetSpeakerAudioConfigInfo");
  return PostRemoteDeviceTask<IPCAppSetSpeakerAudioConfigInfoTask>(this, id_out, key, *config);
}

// The volume is handed on as given. No range is applied on this path before PostRemoteDeviceTask,
// so a negative or very large number is not refused here.
int IPCAppContext::DevSetMicrophoneVolume(int32_t* id_out, const IPCDeviceKey* key, int32_t volume) {
  return PostRemoteDeviceTask<IPCAPPDEVSETMICROPHONEVOLUMETASK>(this, id_out, key, volume);
}

int IPCAppContext::DevSetSpeakerVolume(int32_t* id_out, const IPCDeviceKey* key, int32_t volume) {
  return PostRemoteDeviceTask<IPCAPPDEVSETSPEAKERVOLUMETASK>(this, id_out, key, volume);
}

// id goes before force. Both are int32_t, so the compiler would not notice if they were exchanged.
int IPCAppContext::DevTestAudio(int32_t* id_out, const IPCDeviceKey* key, int32_t id, int32_t force) {
  return PostRemoteDeviceTask<IPCAppDevTestAudioTask>(this, id_out, key, id, force);
}

int IPCAppContext::DevSetRingTone(int32_t* id_out, const IPCDeviceKey* key, int32_t selected, int32_t volume) {
  return PostRemoteDeviceTask<IPCAppDevSetRingToneTask>(this, id_out, key, selected, volume);
}

int IPCAppContext::DevSetVoiceControl(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemoteDeviceTask<IPCAppDevSetVoiceControlTask>(this, id_out, key, enabled);
}

int IPCAppContext::GetAlarmAudioTypeCapability(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPGETALARMAUDIOTYPECAPABILITYTASK>(this, id_out, key);
}

int IPCAppContext::DevSetSmartEventAlarmAudioTypeOrPlayTimes(int32_t* id_out, const IPCDeviceKey* key,
                                                             int32_t event_type, int32_t type_flag, int32_t sound_type,
                                                             int32_t play_times) {
  // Four int32_t values in a row: event_type, type_flag, sound_type, play_times. Their order is
  // the only thing that tells them apart, so a change to the task's constructor must be matched
  // here by hand.
  return PostRemoteDeviceTask<IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask>(this, id_out, key, event_type,
                                                                                   type_flag, sound_type, play_times);
}

int IPCAppContext::DevGetUserDefAudioAlarmList(int32_t* id_out, const IPCDeviceKey* key, int32_t greeter) {
  return PostRemoteDeviceTask<IPCAPPDevGetUserDefAudioAlarmListTask>(this, id_out, key, greeter);
}

int IPCAppContext::DevDeleteUserDefAudios(int32_t* id_out, const IPCDeviceKey* key, const int32_t* ids, int32_t count) {
  // Pointer and count are judged together. A null array with count 3 is refused, while a null
  // array with count 0 goes on to the post. With a non-null array the count is not looked at here,
  // whatever its value.
  if (ids == nullptr && count > 0) return MissingRecord("DevDeleteUserDefAudios");
  return PostRemoteDeviceTask<IPCAPPDevDeleteUserDefAudiosTask>(this, id_out, key, ids, count);
}

int IPCAppContext::DevModifyUserDefAudioName(int32_t* id_out, const IPCDeviceKey* key, int32_t greeter, int32_t id,
                                             const char* name) {
  // The null test comes first because strlen must not be given a null pointer. The bound leaves
  // room for the closing zero: a name of kAudioNameLen - 1 bytes passes and one of kAudioNameLen
  // is refused. strlen counts bytes, so a UTF-8 name with multi-byte characters reaches the limit
  // with fewer characters. An empty name passes.
  if (name == nullptr || std::strlen(name) >= kAudioNameLen) {
    // The printed number is the longest length accepted, not the size of the buffer. The cast
    // makes the argument the int that %d needs.
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                 "IPCAppContext:: DevModifyUserDefAudioName refused: the name is missing or longer than %d\n",
                 static_cast<int>(kAudioNameLen - 1));
    return HV_RESULT_FAILED;
  }
  return PostRemoteDeviceTask<IPCAPPDevModifyUserDefAudioNameTask>(this, id_out, key, greeter, id, name);
}

// Has the same arguments as DevTestAudio but posts a different task, so the two are not
// interchangeable.
int IPCAppContext::DevTestUserDefAudioAlarm(int32_t* id_out, const IPCDeviceKey* key, int32_t id, int32_t force) {
  return PostRemoteDeviceTask<IPCAPPDevTestUserDefAudioAlarmTask>(this, id_out, key, id, force);
}

int IPCAppContext::DevGetAudioAlarmClockCapability(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetAudioAlarmClockCapabilityTask>(this, id_out, key);
}

int IPCAppContext::DevGetAudioAlarmClockPlanList(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetAudioAlarmClockPlanListTask>(this, id_out, key);
}

int IPCAppContext::DevAddAudioAlarmClockPlan(int32_t* id_out, const IPCDeviceKey* key,
                                             const HvWAudioAlarmClockPlan_s* plan) {
  if (plan == nullptr) return MissingRecord("DevAddAudioAlarmClockPlan");
  return PostRemoteDeviceTask<IPCAPPDevAddAudioAlarmClockPlanTask>(this, id_out, key, *plan);
}

int IPCAppContext::DevDeleteAudioAlarmClockPlans(int32_t* id_out, const IPCDeviceKey* key, const int32_t* indexes,
                                                 int32_t count) {
  // Same rule as in DevDeleteUserDefAudios: null is accepted only together with a count of 0 or
  // less.
  if (indexes == nullptr && count > 0) return MissingRecord("DevDeleteAudioAlarmClockPlans");
  return PostRemoteDeviceTask<IPCAPPDevDeleteAudioAlarmClockPlansTask>(this, id_out, key, indexes, count);
}

// There is no separate index argument as in the delete request. Beside the device key, the task
// gets nothing but the plan record to tell it which plan to change.
int IPCAppContext::DevModifyAudioAlarmClockPlan(int32_t* id_out, const IPCDeviceKey* key,
                                                const HvWAudioAlarmClockPlan_s* plan) {
  if (plan == nullptr) return MissingRecord("DevModifyAudioAlarmClockPlan");
  return PostRemoteDeviceTask<IPCAPPDevModifyAudioAlarmClockPlanTask>(this, id_out, key, *plan);
}

int IPCAppContext::DevLoadGreeterConfig(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevLoadGreeterConfigTask>(this, id_out, key);
}

int IPCAppContext::DevSetGreeterCtrl(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemoteDeviceTask<IPCAPPDevSetGreeterCtrlTask>(this, id_out, key, enabled);
}

int IPCAppContext::DevSetGreeterMute(int32_t* id_out, const IPCDeviceKey* key, const HvWGreeterMute_s* mute) {
  if (mute == nullptr) return MissingRecord("DevSetGreeterMute");
  return PostRemoteDeviceTask<IPCAPPDevSetGreeterMuteTask>(this, id_out, key, *mute);
}

int IPCAppContext::DevSetGreeterLine(int32_t* id_out, const IPCDeviceKey* key, const HvWGreeterLine_s* line) {
  if (line == nullptr) return MissingRecord("DevSetGreeterLine");
  return PostRemoteDeviceTask<IPCAPPDevSetGreeterLineTask>(this, id_out, key, *line);
}

// enabled travels beside the plan and not inside it. A plan must be given even when enabled is 0,
// since a null plan is refused before enabled is looked at.
int IPCAppContext::DevSetGreeterPlan(int32_t* id_out, const IPCDeviceKey* key, const HvWGreeterPlan_s* plan,
                                     int32_t enabled) {
  if (plan == nullptr) return MissingRecord("DevSetGreeterPlan");
  return PostRemoteDeviceTask<IPCAPPDevSetGreeterPlanTask>(this, id_out, key, *plan, enabled);
}

int IPCAppContext::DevSetGreeterVolume(int32_t* id_out, const IPCDeviceKey* key, int32_t volume) {
  return PostRemoteDeviceTask<IPCAPPDevSetGreeterVolumeTask>(this, id_out, key, volume);
}

// The key is the last parameter here but goes first into the task, right after id_out.
// DevTestGreeterAudio and DevSetAIPeopleEnhanceOn have the same twist, so calls must not be copied
// from the neighbouring methods without reordering.
int IPCAppContext::DevSetGreeterAudio(int32_t* id_out, int32_t library_number, int32_t enter_id, int32_t leave_id,
                                      const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevSetGreeterAudioTask>(this, id_out, key, library_number, enter_id, leave_id);
}

int IPCAppContext::DevDeleteGreeterFile(int32_t* id_out, const IPCDeviceKey* key, int32_t file_id) {
  return PostRemoteDeviceTask<IPCAPPDevDeleteGreeterFileTask>(this, id_out, key, file_id);
}

int IPCAppContext::DevTestGreeterAudio(int32_t* id_out, int32_t id, int32_t force, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevTestGreeterAudioTask>(this, id_out, key, id, force);
}

int IPCAppContext::DevSetAIPeopleEnhanceOn(int32_t* id_out, int32_t kind, int32_t value, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAppDevSetAIPeopleEnhanceOnTask>(this, id_out, key, kind, value);
}

// value and gain are sent together in one task, so a caller who wants to change one of them still
// has to supply the other.
int IPCAppContext::DevSetWideDynamic(int32_t* id_out, const IPCDeviceKey* key, int32_t value, int32_t gain) {
  return PostRemoteDeviceTask<IPCAPPDEVSETWIDEDYNAMICTASK>(this, id_out, key, value, gain);
}
