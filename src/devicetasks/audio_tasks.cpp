// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply; readers run inside it).
#include "devicetasks/audio_tasks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "devicemodel/device_member_lists.h"
#include "devicemodel/notification_records.h"
#include "devicereaders/ipc_reply.h"
#include "devicerequests/detection_kinds.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

// Smart events that carry an alarm sound: motion (0) .. vehicle (18).
constexpr int32_t kLastSoundEventType = 18;

// A null array or a count of 0 or less gives an empty vector, so the constructors can pass their
// arguments on unchecked. Otherwise ids must point at count readable values, and only for the
// length of this call: a count of 3 copies ids[0] to ids[2], and Build and Apply later work from
// that copy.
std::vector<int32_t> CopyIds(const int32_t* ids, int32_t count) {
  if (ids == nullptr || count < 1) return {};
  return std::vector<int32_t>(ids, ids + count);
}

// The number of "id" values of a sound list section of the reply.
int32_t CountSoundRows(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module, const char* section) {
  return IpcReply(comm, comm_id, module).In(section).Count("id");
}

}  // namespace

// ---------------------------------------------------------------- audio configuration

IPCAPPDEVGETAUDIOCONFIGVOLUMETASK::IPCAPPDEVGETAUDIOCONFIGVOLUMETASK(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetAudioOk, kMsgGetAudioFailed, kMsgGetAudioTimeout) {}

int32_t IPCAPPDEVGETAUDIOCONFIGVOLUMETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetAudioConfig(replies, DeviceWide(device));
}

// Takes only the two volumes out of the reply. The other fields of both local records are dropped
// here; IPCAppGetAudioConfigInfoTask is the one that stores whole records from the same request.
void IPCAPPDEVGETAUDIOCONFIGVOLUMETASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  AudioCapability* caps = device->GetAudioCapability();
  // A volume the reply lacks keeps the one the model had.
  HvWAudioConfig_s speaker{};
  HvWAudioConfig_s microphone{};
  speaker.volume = caps->speaker_volume;
  microphone.volume = caps->mic_volume;
  const int r = comm->OnGetAudioConfig(comm_id_, &speaker, &microphone);
  if (r != 0) {
    // Leaving here keeps both stored volumes as they were, because the capability is written only
    // after the reader has returned 0.
    ReaderFailed(r, nullptr);
    return;
  }
  caps->mic_volume = microphone.volume;
  caps->speaker_volume = speaker.volume;
}

// Ends with the same three kMsgGetAudio messages as the volume task above, so the message code
// alone does not tell a listener which of the two tasks finished.
IPCAppGetAudioConfigInfoTask::IPCAppGetAudioConfigInfoTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetAudioOk, kMsgGetAudioFailed, kMsgGetAudioTimeout) {}

int32_t IPCAppGetAudioConfigInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetAudioConfig(replies, DeviceWide(device));
}

// Works on copies of the stored records, so a field the reader leaves alone keeps its stored
// value, and a failed read changes nothing in the model.
void IPCAppGetAudioConfigInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // Asked once and kept, so the pointer given to the reader and the store at the end follow the
  // same answer.
  const int speaker_too = device->HasSpeaker();
  HvWAudioConfig_s speaker = *device->GetSpeakerAudioConfig();
  HvWAudioConfig_s microphone = *device->GetMicAudioConfig();
  // A device without a speaker passes a null speaker record, and the speaker copy is then not
  // written back either.
  const int r = comm->OnGetAudioConfig(comm_id_, speaker_too ? &speaker : nullptr, &microphone);
  // Set before the test, so a good read also leaves its 0 in error_code_; result_ is touched only
  // on failure.
  error_code_ = r;
  if (r != 0) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  device->SetMicAudioConfig(microphone);
  if (speaker_too) device->SetSpeakerAudioConfig(speaker);
}

IPCAppSetMicAudioConfigInfoTask::IPCAppSetMicAudioConfigInfoTask(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key,
                                                                 const HvWAudioConfig_s& config)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), config_(config) {}

// Folds mic_setting into a flag: 0 stays 0, and another value such as 3 becomes 1. The answer is
// only as current as the last capability read, so that read has to come before this task for the
// flag to be right.
int32_t IPCAppSetMicAudioConfigInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The capability read keeps the microphone's input_device_type support in mic_setting.
  const int32_t input_type = device->GetAudioCapability()->mic_setting != 0 ? 1 : 0;
  return comm->SetMicrophoneConfig(&config_, input_type, DeviceWide(device), replies);
}

// Stores the record that was sent and reads nothing from the reply, which is why the comm
// parameter has no name. The whole record is replaced, so the caller has to fill the fields it
// does not mean to change as well.
void IPCAppSetMicAudioConfigInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetMicAudioConfig(config_); }

IPCAppSetSpeakerAudioConfigInfoTask::IPCAppSetSpeakerAudioConfigInfoTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key,
                                                                         const HvWAudioConfig_s& config)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), config_(config) {}

int32_t IPCAppSetSpeakerAudioConfigInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetSpeakerConfig(&config_, DeviceWide(device), replies);
}

// As with the microphone, the complete record that was sent replaces the stored one.
void IPCAppSetSpeakerAudioConfigInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetSpeakerAudioConfig(config_);
}

IPCAPPDEVSETMICROPHONEVOLUMETASK::IPCAPPDEVSETMICROPHONEVOLUMETASK(int32_t* id_out, TaskHost* context,
                                                                   const IPCDeviceKey& key, int32_t volume)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetMicVolumeOk, kMsgSetMicVolumeFailed, kMsgSetMicVolumeTimeout),
      volume_(volume) {}

int32_t IPCAPPDEVSETMICROPHONEVOLUMETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetMicrophoneVolume(volume_, replies, DeviceWide(device));
}

// Writes the same capability field that IPCAPPDEVGETAUDIOCONFIGVOLUMETASK fills from a reply, so a
// set and a later read end up in one place. The value is the one sent, not one reported back by
// the device.
void IPCAPPDEVSETMICROPHONEVOLUMETASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetAudioCapability()->mic_volume = volume_;
}

IPCAPPDEVSETSPEAKERVOLUMETASK::IPCAPPDEVSETSPEAKERVOLUMETASK(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t volume)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetSpeakerVolumeOk, kMsgSetSpeakerVolumeFailed,
                           kMsgSetSpeakerVolumeTimeout),
      volume_(volume) {}

int32_t IPCAPPDEVSETSPEAKERVOLUMETASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetSpeakerVolume(volume_, replies, DeviceWide(device));
}

// The speaker's counterpart of the microphone volume store: the same capability record, a
// different field.
void IPCAPPDEVSETSPEAKERVOLUMETASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetAudioCapability()->speaker_volume = volume_;
}

// ---------------------------------------------------------------- ringtone, voice control, test sound

IPCAppDevSetRingToneTask::IPCAppDevSetRingToneTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                   int32_t selected, int32_t volume)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      selected_(selected),
      volume_(volume) {}

int32_t IPCAppDevSetRingToneTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The request takes the volume first and the selected tone second, the reverse of this task's
  // constructor. Both are int32_t, so swapping them would still compile.
  return comm->SetRingtone(volume_, selected_, replies, DeviceWide(device));
}

// The ringtone settings share one array, leading, indexed by the kRingtone constants. This task
// writes the volume and selection entries and leaves the voice control entry to
// IPCAppDevSetVoiceControlTask.
void IPCAppDevSetRingToneTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetRingtoneConfig()->leading[kRingtoneVolume] = volume_;
  device->GetRingtoneConfig()->leading[kRingtoneSelected] = selected_;
}

IPCAppDevSetVoiceControlTask::IPCAppDevSetVoiceControlTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int32_t enabled)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), enabled_(enabled) {}

int32_t IPCAppDevSetVoiceControlTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetVoiceControl(enabled_, replies, DeviceWide(device));
}

// Changes a single entry of the ringtone array, so the stored volume and selection survive a voice
// control change.
void IPCAppDevSetVoiceControlTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->GetRingtoneConfig()->leading[kRingtoneVoiceControl] = enabled_;
}

IPCAppDevTestAudioTask::IPCAppDevTestAudioTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t id,
                                               int32_t force)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), id_(id), force_(force) {}

// There is no Apply beside this Build: the id and force values matter only to the request and
// leave no setting to record.
int32_t IPCAppDevTestAudioTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->TestRingtone(id_, force_, replies, DeviceWide(device));
}

// ---------------------------------------------------------------- alarm sounds

IPCAPPGETALARMAUDIOTYPECAPABILITYTASK::IPCAPPGETALARMAUDIOTYPECAPABILITYTASK(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPGETALARMAUDIOTYPECAPABILITYTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetAlarmAudioTypeCapability(replies, DeviceWide(device));
}

// Reads into a zeroed local record and hands it to the device only when the reader returns 0. A
// failed read is logged and marks the task failed, while the capability from an earlier read stays
// in place.
void IPCAPPGETALARMAUDIOTYPECAPABILITYTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  HvWAlarmAudioTypeCapability_s capability{};
  const int r = comm->OnGetAlarmAudioTypeCapability(comm_id_, &capability);
  if (r != 0) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: Failed to alarm audio type capability\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  device->SetAlarmAudioTypeCapability(capability);
}

IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask::IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t event_type, int32_t type_flag,
    int32_t sound_type, int32_t play_times)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      event_type_(event_type),
      type_flag_(type_flag),
      sound_type_(sound_type),
      play_times_(play_times) {}

int32_t IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm,
                                                                   msgq* replies) {
  // Both ends are inclusive: 0 and 18 go through, -1 and 19 are refused before a request is made.
  // Apply uses the same number to test a capability bit and to look up the event's settings, so a
  // new sound event beyond 18 needs the constant raised as well.
  if (event_type_ < 0 || event_type_ > kLastSoundEventType) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: no alarm sound for event type %d\n",
                 static_cast<int>(event_type_));
    return HV_RESULT_FAILED;
  }
  // Addressed through KeyTarget, whereas the other requests in these tasks use DeviceWide. Keep
  // the difference when this code serves as a pattern for another task.
  return comm->SetSoundAlarmInfo(event_type_, type_flag_, sound_type_, play_times_, replies, KeyTarget(device));
}

void IPCAPPDevSetSmartEventAlarmAudioTypeOrPlayTimesTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Without the event's capability bit, or without a settings block for the event, the sent values
  // are not kept in the model. Neither case marks the task as failed.
  if (!detection::HasEventBit(device->GetMsgPushInfo()->sound_alarm_capability, event_type_)) return;
  SmartEventSettings* settings = device->GetSmartEventSettings(event_type_);
  if (settings == nullptr) return;
  // Both values are stored whatever type_flag_ says. A caller that changes only the play count
  // must therefore also pass the current sound type, or the model will show a type the caller did
  // not mean to set.
  settings->sound_alarm_type = sound_type_;
  settings->sound_alarm_times = play_times_;
}

// ---------------------------------------------------------------- user-defined sounds

IPCAPPDevGetUserDefAudioAlarmListTask::IPCAPPDevGetUserDefAudioAlarmListTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key, int32_t greeter)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), greeter_(greeter) {}

// Picks one of three requests: greeter_ 0 asks for the alarm sounds, otherwise a nonzero audio
// library capability asks for the library's user sounds, and 0 asks for the greeter's. The replies
// use different modules and sections, so Apply has to branch on the same two values.
int32_t IPCAPPDevGetUserDefAudioAlarmListTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const IpcRequestTarget target = DeviceWide(device);
  if (greeter_ == 0) return comm->GetUserDefAudios(replies, target);
  return device->GetAudioLibCapability() != 0 ? comm->GetAudioLibUserAudios(replies, target)
                                              : comm->GetGreeterUserAudios(replies, target);
}

void IPCAPPDevGetUserDefAudioAlarmListTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  if (greeter_ != 0) {
    std::vector<HvWGreeterFile_s> files;
    // Only a positive number of files reaches the device, so a reply that lists no user sounds
    // leaves the greeter file list as it is.
    if (ReadGreeterUserFiles(device->GetAudioLibCapability(), comm, comm_id_, &files) > 0) {
      device->SetGreeterFileList(files.data(), static_cast<int32_t>(files.size()), 0, nullptr);
    }
    return;
  }
  SwitchStatusInfo* status = device->GetSwitchStatusInfo();
  // Zeroed before the read, so slots the reader does not fill are stored as blank records rather
  // than as leftovers of the previous list.
  HvWUserDefAudio_s kept[kUsrDefAudioKept] = {};
  int32_t count = 0;
  comm->OnGetUserDefAudios(comm_id_, kept, kUsrDefAudioKept, &count);
  // Copies every slot, used or not, so usr_def_audios must have room for at least kUsrDefAudioKept
  // records of this type. Changing the size of one array means changing the other.
  std::memcpy(status->usr_def_audios, kept, sizeof kept);
  // The count is forced into 0..kUsrDefAudioKept because it later bounds loops over the array: -1
  // becomes 0, and kUsrDefAudioKept + 2 becomes kUsrDefAudioKept.
  status->usr_def_audio_count = std::min<int32_t>(std::max<int32_t>(count, 0), kUsrDefAudioKept);
}

// Works in two passes over one reply: it counts the "id" values of the section, then sizes the
// array and lets the matching reader fill it. library must be the value that chose the request,
// otherwise the count looks in a section the reply was not asked for.
int32_t ReadGreeterUserFiles(int32_t library, HVWCOMMHLIPC* comm, int32_t comm_id,
                             std::vector<HvWGreeterFile_s>* files) {
  // Cleared first, so a caller that reuses its vector gets an empty one, not old rows, when the
  // result is 0.
  files->clear();
  const int32_t count = library != 0 ? CountSoundRows(comm, comm_id, "audio_lib", "audio_lib_usr_def")
                                     : CountSoundRows(comm, comm_id, "greeter", "greeter_usr_def");
  if (count <= 0) return 0;
  // Must come before the reader, which writes through a raw pointer and is told it has count rows.
  // The new rows are value-initialised.
  files->resize(static_cast<size_t>(count));
  if (library == 0) {
    comm->OnGetGreeterUserAudios(files->data(), count, comm_id);
    return count;
  }
  // The audio library names its sounds by text; the greeter list keeps numbers.
  std::vector<HvWAudioLibEntry_s> entries(static_cast<size_t>(count));
  comm->OnGetAudioLibUserAudios(entries.data(), count, comm_id);
  for (int32_t i = 0; i < count; ++i) {
    HvWGreeterFile_s& f = (*files)[static_cast<size_t>(i)];
    // The type matters later: IPCAPPDevModifyUserDefAudioNameTask finds a stored greeter file only
    // when both its type is kGreeterFileUser and its id matches.
    f.type = kGreeterFileUser;
    f.dir = entries[static_cast<size_t>(i)].dir;
    // Turns the text id into the number that the greeter list uses, so "12" is kept as 12. The
    // limits admit the full int32_t range.
    num_parse_i32_text(entries[static_cast<size_t>(i)].id, INT32_MIN, INT32_MAX, &f.id);
    str_copy_field(f.name, entries[static_cast<size_t>(i)].name);
  }
  return count;
}

IPCAPPDevDeleteUserDefAudiosTask::IPCAPPDevDeleteUserDefAudiosTask(int32_t* id_out, TaskHost* context,
                                                                   const IPCDeviceKey& key, const int32_t* ids,
                                                                   int32_t count)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), ids_(CopyIds(ids, count)) {}

int32_t IPCAPPDevDeleteUserDefAudiosTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->DeleteUserDefAudios(ids_.data(), static_cast<int32_t>(ids_.size()), replies, DeviceWide(device));
}

// Removes the deleted sounds from the kept list in place and preserves the order of the rest. With
// ids 5, 7, 9 and 7 deleted, 5 stays in slot 0, 9 moves from slot 2 to slot 1, slot 2 is blanked
// and the count becomes 2. Ids that are not in the list have no effect.
void IPCAPPDevDeleteUserDefAudiosTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SwitchStatusInfo* status = device->GetSwitchStatusInfo();
  // The stored count is limited again before it bounds the loops, so they stay inside the array
  // whatever the count field holds.
  const int32_t count = std::min<int32_t>(std::max<int32_t>(status->usr_def_audio_count, 0), kUsrDefAudioKept);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (std::find(ids_.begin(), ids_.end(), status->usr_def_audios[i].id) != ids_.end()) continue;
    // kept never runs ahead of i, so a move only overwrites a slot that has already been looked
    // at. Until the first removal the two are equal and no copy is needed.
    if (kept != i) status->usr_def_audios[kept] = status->usr_def_audios[i];
    ++kept;
  }
  // Blanks the slots freed by the moves; otherwise the last sounds would still sit there a second
  // time behind the new count.
  for (int32_t i = kept; i < count; ++i) status->usr_def_audios[i] = HvWUserDefAudio_s{};
  status->usr_def_audio_count = kept;
}

IPCAPPDevModifyUserDefAudioNameTask::IPCAPPDevModifyUserDefAudioNameTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t greeter,
                                                                         int32_t id, const char* name)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), greeter_(greeter), id_(id) {
  // With a null name the member keeps its zero initialiser, which reads as an empty string in
  // Build and Apply.
  if (name != nullptr) str_copy_field(name_, name);
}

int32_t IPCAPPDevModifyUserDefAudioNameTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The rename requests take parallel arrays of ids and names, so the single pair is passed as two
  // arrays of length 1. The entry points into the task's own name_ buffer.
  const char* names[1] = {name_};
  const IpcRequestTarget target = DeviceWide(device);
  // Both conditions are needed: an alarm sound (greeter_ 0) goes through RenameUserAudios even on
  // a device that has an audio library. That call receives greeter_ so it can tell the two
  // remaining kinds apart.
  if (greeter_ != 0 && device->GetAudioLibCapability() != 0) {
    return comm->RenameAudioLibFiles(&id_, names, 1, replies, target);
  }
  return comm->RenameUserAudios(greeter_, &id_, names, 1, replies, target);
}

// Repeats the rename in whichever list greeter_ selects and stops at the first match. If the sound
// is not in the model, nothing changes and the task is not marked failed.
void IPCAPPDevModifyUserDefAudioNameTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  if (greeter_ != 0) {
    HvArrayList<GreeterFile>* files = device->GetGreeterFiles();
    for (int32_t i = 0; i < files->count(); ++i) {
      GreeterFile* f = files->get(i);
      // The id alone is not enough, since the list can hold files of other types; one with the
      // same id must keep its name. Empty entries are skipped.
      if (f != nullptr && f->type == kGreeterFileUser && f->id == id_) {
        greeter_file_set_name(f, name_);
        return;
      }
    }
    return;
  }
  SwitchStatusInfo* status = device->GetSwitchStatusInfo();
  const int32_t count = std::min<int32_t>(std::max<int32_t>(status->usr_def_audio_count, 0), kUsrDefAudioKept);
  for (int32_t i = 0; i < count; ++i) {
    if (status->usr_def_audios[i].id == id_) {
      str_copy_field(status->usr_def_audios[i].name, name_);
      return;
    }
  }
}

IPCAPPDevTestUserDefAudioAlarmTask::IPCAPPDevTestUserDefAudioAlarmTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key, int32_t id,
                                                                       int32_t force)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), id_(id), force_(force) {}

// Like IPCAppDevTestAudioTask, this only triggers playback and has no Apply of its own.
int32_t IPCAPPDevTestUserDefAudioAlarmTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->TestUserDefAudio(id_, force_, replies, DeviceWide(device));
}

// ---------------------------------------------------------------- alarm clock plans

IPCAPPDevGetAudioAlarmClockCapabilityTask::IPCAPPDevGetAudioAlarmClockCapabilityTask(int32_t* id_out, TaskHost* context,
                                                                                     const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetAudioAlarmClockCapabilityTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetAudioAlarmClockCapability(replies, DeviceWide(device));
}

void IPCAPPDevGetAudioAlarmClockCapabilityTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  int32_t plan_num = 0;
  const int r = comm->OnGetAudioAlarmClockCapability(&plan_num, comm_id_);
  // OR-ing keeps a failure that result_ already holds: 0 | 0 stays 0, while a nonzero value on
  // either side leaves a nonzero result. A plain assignment could turn an earlier failure into
  // success.
  result_ |= r;
  if (r == 0) device->SetAudioAlarmClockCapability(plan_num);
}

IPCAPPDevGetAudioAlarmClockPlanListTask::IPCAPPDevGetAudioAlarmClockPlanListTask(int32_t* id_out, TaskHost* context,
                                                                                 const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetAudioAlarmClockPlanListTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetAudioAlarmClockPlans(replies, DeviceWide(device));
}

void IPCAPPDevGetAudioAlarmClockPlanListTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  int32_t count = 0;
  comm->OnGetAudioAlarmClockPlanCount(&count, comm_id_);
  std::vector<HvWAudioAlarmClockPlan_s> rows;
  // A count of 0 skips the row reader and leaves r at 0, so a reply with no plans goes on to
  // replace the stored list with an empty one.
  const int r = count > 0 ? comm->OnGetAudioAlarmClockPlans(&rows, count, comm_id_) : 0;
  result_ |= r;
  // Returns before the device is touched, so a failed row read keeps the previous plans.
  if (r != 0) return;
  HvArrayList<AudioAlarmClockPlan> plans;
  for (const HvWAudioAlarmClockPlan_s& row : rows) plans.addCopy(row);
  // plans is a local that is destroyed when Apply returns, so the device has to take over its
  // contents during this call and must not hold on to the pointer.
  device->SetAudioAlarmClockPlans(&plans);
}

IPCAPPDevAddAudioAlarmClockPlanTask::IPCAPPDevAddAudioAlarmClockPlanTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key,
                                                                         const HvWAudioAlarmClockPlan_s& plan)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), plan_(plan) {}

int32_t IPCAPPDevAddAudioAlarmClockPlanTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->AddAudioAlarmClockPlan(&plan_, replies, DeviceWide(device));
}

void IPCAPPDevAddAudioAlarmClockPlanTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // The device list takes a pointer, so the plan needs its own heap copy; plan_ goes away with the
  // task. The nothrow form returns null when memory is short, which becomes a failed result with
  // the model left unchanged.
  auto* copy = new (std::nothrow) AudioAlarmClockPlan(plan_);
  if (copy == nullptr) {
    result_ = HV_RESULT_FAILED;
    return;
  }
  device->AddAudioAlarmClockPlan(copy);  // the list owns it from here
}

IPCAPPDevDeleteAudioAlarmClockPlansTask::IPCAPPDevDeleteAudioAlarmClockPlansTask(int32_t* id_out, TaskHost* context,
                                                                                 const IPCDeviceKey& key,
                                                                                 const int32_t* indexes, int32_t count)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      indexes_(CopyIds(indexes, count)) {}

int32_t IPCAPPDevDeleteAudioAlarmClockPlansTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Stops before any request is made. The list is empty for a null array too, so null with a count
  // of 4 also ends here.
  if (indexes_.empty()) return HV_RESULT_FAILED;
  return comm->DeleteAudioAlarmClockPlans(indexes_.data(), static_cast<int32_t>(indexes_.size()), replies,
                                          DeviceWide(device));
}

// Hands the model the same indexes that went into the request, so both sides drop the same plans
// without the list being read again.
void IPCAPPDevDeleteAudioAlarmClockPlansTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->DeleteAudioAlarmClockPlans(indexes_.data(), static_cast<int32_t>(indexes_.size()));
}

IPCAPPDevModifyAudioAlarmClockPlanTask::IPCAPPDevModifyAudioAlarmClockPlanTask(int32_t* id_out, TaskHost* context,
                                                                               const IPCDeviceKey& key,
                                                                               const HvWAudioAlarmClockPlan_s& plan)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), plan_(plan) {}

// The complete plan goes into the request and then into the model, so a caller that changes one
// field must fill in the others with their current values.
int32_t IPCAPPDevModifyAudioAlarmClockPlanTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetAudioAlarmClockPlan(&plan_, replies, DeviceWide(device));
}

void IPCAPPDevModifyAudioAlarmClockPlanTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->ModifyAudioAlarmClockPlan(plan_);
}
