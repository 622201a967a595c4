// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply, and here around each read, store and send; never
// across a wait).
#include "devicetasks/greeter_tasks.h"

#include <string>
#include <vector>

#include "devicemodel/device_member_lists.h"
#include "devicereaders/ipc_reply.h"
#include "devicetasks/audio_tasks.h"
#include "tasks/device_reply_wait.h"
#include "tasks/message_texts.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"

namespace {

// Upper bound on the looks WaitForDeviceReply takes for the user-sound reply. Only MergeUserFiles
// waits by itself in this way; the other exchanges here leave their wait to the base class.
constexpr int32_t kReplyWaitLooks = 15000;
// Sound ids the user's own files take.
constexpr int32_t kUserSoundIdFirst = 0x2000;
// Inclusive bound: Apply of the audio task tests id <= this value, so 0x2000 and 0x2FFF both count
// as user sounds, 4096 ids in all.
constexpr int32_t kUserSoundIdLast = 0x2FFF;
// Both directions: usable as the enter and as the leave sound.
constexpr int32_t kBothDirections = 3;
// Bits of a file's dir field, tested when a replacement preset is sought. kBothDirections is their
// union (1 | 2 = 3), so a file with dir 3 passes both tests.
constexpr int32_t kEnterBit = 1;
constexpr int32_t kLeaveBit = 2;
// The audio library's type of a greeter sound.
constexpr int32_t kLibGreeterType = 1;

// Starts a test sound, not awaited: the library's sound lib_id, else the
// greeter's sound id (0 or less: the greeter's own sample). The comm id.
int32_t PlayGreeterSound(IPCDevice* device, HVWCOMMHLIPC* comm, const char* lib_id, int32_t id, msgq* replies,
                         const IpcRequestTarget& target) {
  // Both callers pass the sound in both forms, because only the capability read here decides
  // whether lib_id or id is used. The caller must hold the device access, since device and comm
  // are used directly. The returned comm id is dropped by both callers, so a failed sample never
  // shows in their results.
  if (device->GetAudioLibCapability() != 0) return comm->TestAudioLibFile(lib_id, kLibGreeterType, 1, replies, target);
  return comm->TestGreeterAudio(id, 1, replies, target);
}

}  // namespace

// ---------------------------------------------------------------- load

IPCAPPDevLoadGreeterConfigTask::IPCAPPDevLoadGreeterConfigTask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

// The request goes out device-wide and names the channel in the one-element array instead; the
// channel's target comes in again when StorePresetsAndConfig reads the reply.
int32_t IPCAPPDevLoadGreeterConfigTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const int32_t channels[1] = {key_.channel_id};
  return comm->GetGreeterConfigs(device->GetAudioLibCapability(), channels, 1, replies, DeviceWide(device));
}

// Two exchanges make up the load. The first reply is stored before the second request is sent, so
// the presets and settings are already in the model when the user sounds are added. The second
// step is skipped when the device is gone or has no presets.
void IPCAPPDevLoadGreeterConfigTask::OnResponse() {
  if (result_ != 0) return;
  if (StorePresetsAndConfig() && result_ == 0) MergeUserFiles();
}

// Returns 1 when the user sounds should still be fetched, 0 when the load ends here. The access
// lasts for the whole method, so the reply is read and the model updated under one hold of the
// lock.
int IPCAPPDevLoadGreeterConfigTask::StorePresetsAndConfig() {
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm == nullptr) {
    result_ = HV_RESULT_NO_DEVICE;
    return 0;
  }
  const int32_t library = device->GetAudioLibCapability();
  // The reply has a different section for each kind of device, so the rows are counted under the
  // name that matches the capability. The count then sizes the buffer and tells the reader how
  // many entries it may fill.
  const int32_t presets = library != 0 ? IpcReply(comm, comm_id_, "audio_lib").In("audio_lib_dev_pre").Count("id")
                                       : IpcReply(comm, comm_id_, "greeter").In("greeter_dev_pre").Count("id");
  if (presets <= 0) {
    // No presets: the list is emptied and nothing else of the reply is taken.
    device->GetGreeterFiles()->deleteAllItems();
    // result_ is still 0 here, so a device without presets ends as a successful load, and its user
    // sounds are not asked for.
    return 0;
  }
  std::vector<HvWGreeterFile_s> files(static_cast<size_t>(presets));
  HvWGreeterConfig_s config{};
  const int r =
      comm->OnGetGreeterConfig(library, &config, files.data(), presets, comm_id_, ChannelOf(device, key_.channel_id));
  // Only the error code takes the reader's result. result_ keeps its 0, which is what lets
  // OnResponse go on to the user sounds.
  error_code_ = r;
  if (r == 0) {
    device->SetGreeterCtrl(config.ctrl_enabled);
    device->SetGreeterAudio(config.audio);
    device->SetGreeterMute(config.mute);
    device->SetGreeterLine(config.line);
    device->SetGreeterPlan(config.plan, config.plan_enabled);
    const char* builtins[kGreeterBuiltInFiles];
    // The built-in names are found by adding the index to kMsgVoiceWelcome, so those message ids
    // must stay consecutive and in the order of the built-in files.
    for (int i = 0; i < kGreeterBuiltInFiles; ++i) builtins[i] = IPCUtils::MessageText(kMsgVoiceWelcome + i);
    device->SetGreeterFileList(files.data(), presets, 1, builtins);
  }
  // A reader failure leaves the greeter as it was; the user sounds still come.
  return 1;
}

// Sends under the lock, waits without it, then takes it again to store. Only library and id are
// carried across the wait, as plain values.
void IPCAPPDevLoadGreeterConfigTask::MergeUserFiles() {
  msgq* replies = context_->ReplyQueue();
  int32_t library = 0;
  int32_t id = 0;
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) {
    library = device->GetAudioLibCapability();
    id = library != 0 ? comm->GetAudioLibUserAudios(replies, DeviceWide(device))
                      : comm->GetGreeterUserAudios(replies, DeviceWide(device));
  }
  // The wait below must not hold the device-list lock. From here on device and comm may be stale
  // and must not be used; the reply is read through a fresh access.
  access.Release();
  // Nothing was sent, either because the device is gone or because the request failed. The load
  // still succeeds with the presets alone.
  if (id <= 0) return;
  int32_t error = 0;
  const int waited = WaitForDeviceReply(&error, id, kReplyWaitLooks, nullptr, replies, [this] { return DeviceLeft(); });
  error_code_ = error;
  // Of the failed waits only a cancel becomes the task's result. A time-out, for example, leaves
  // result_ at 0, because the settings and presets have been stored already.
  if (waited == HV_RESULT_CANCELLED) result_ = waited;
  if (waited != 0) return;  // an unanswered request has no rows
  // The device may have left during the wait, so it is looked up again and its comm checked. The
  // reply is read with the library value taken at sending, so the form read matches the form
  // requested.
  const IPCDeviceAccess reply = AccessDevice();
  if (reply.comm() != nullptr) {
    std::vector<HvWGreeterFile_s> users;
    if (ReadGreeterUserFiles(library, reply.comm(), id, &users) > 0) {
      reply.device()->SetGreeterFileList(users.data(), static_cast<int32_t>(users.size()), 0, nullptr);
    }
  }
}

// ---------------------------------------------------------------- switch, mute, line, plan

IPCAPPDevSetGreeterCtrlTask::IPCAPPDevSetGreeterCtrlTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         int32_t enabled)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), enabled_(enabled) {}

int32_t IPCAPPDevSetGreeterCtrlTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetGreeterCtrl(enabled_, replies, ChannelOf(device, key_.channel_id));
}

// Stores the value the task sent, not one read from the reply. The other setters here do the same
// with their own copies.
void IPCAPPDevSetGreeterCtrlTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetGreeterCtrl(enabled_); }

IPCAPPDevSetGreeterMuteTask::IPCAPPDevSetGreeterMuteTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         const HvWGreeterMute_s& mute)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), mute_(mute) {}

int32_t IPCAPPDevSetGreeterMuteTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetGreeterMute(&mute_, replies, ChannelOf(device, key_.channel_id));
}

void IPCAPPDevSetGreeterMuteTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetGreeterMute(mute_); }

IPCAPPDevSetGreeterLineTask::IPCAPPDevSetGreeterLineTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         const HvWGreeterLine_s& line)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), line_(line) {}

int32_t IPCAPPDevSetGreeterLineTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetGreeterLine(&line_, replies, ChannelOf(device, key_.channel_id));
}

void IPCAPPDevSetGreeterLineTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetGreeterLine(line_); }

IPCAPPDevSetGreeterPlanTask::IPCAPPDevSetGreeterPlanTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                         const HvWGreeterPlan_s& plan, int32_t enabled)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      plan_(plan),
      enabled_(enabled) {}

int32_t IPCAPPDevSetGreeterPlanTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Device-wide: the section stays chn1_greeter_plan.
  return comm->SetGreeterPlan(&plan_, enabled_, replies, DeviceWide(device));
}

void IPCAPPDevSetGreeterPlanTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetGreeterPlan(plan_, enabled_); }

// ---------------------------------------------------------------- volume and sounds

IPCAPPDevSetGreeterVolumeTask::IPCAPPDevSetGreeterVolumeTask(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t volume)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), volume_(volume) {}

int32_t IPCAPPDevSetGreeterVolumeTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetGreeterVolume(volume_, replies, ChannelOf(device, key_.channel_id));
}

// Runs under the lock the base holds around Apply, so the sample is sent without taking the access
// again. Its outcome is ignored: the volume is already set and stored.
void IPCAPPDevSetGreeterVolumeTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  device->SetGreeterVolume(volume_);
  // A sample at the new volume: the first device preset (an empty id when
  // there is none) in the audio library, else the greeter's own choice.
  std::string lib_id;
  HvArrayList<GreeterFile>* files = device->GetGreeterFiles();
  // List order decides: the first preset wins and user sounds are passed over. The id becomes
  // decimal text, as the audio library takes ids as strings.
  for (int32_t i = 0; i < files->count(); ++i) {
    const GreeterFile* f = files->get(i);
    if (f != nullptr && f->type == kGreeterFilePreset) {
      lib_id = std::to_string(f->id);
      break;
    }
  }
  PlayGreeterSound(device, comm, lib_id.c_str(), 0, context_->ReplyQueue(), DeviceWide(device));
}

IPCAPPDevSetGreeterAudioTask::IPCAPPDevSetGreeterAudioTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           int32_t library_number, int32_t enter_id, int32_t leave_id)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      library_number_(library_number),
      enter_id_(enter_id),
      leave_id_(leave_id) {}

int32_t IPCAPPDevSetGreeterAudioTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetGreeterAudio(device->GetAudioLibCapability(), library_number_, enter_id_, leave_id_, replies,
                               ChannelOf(device, key_.channel_id));
}

// A negative id leaves that side as stored. With enter 0x2005 and leave -1, the enter id lies in
// the user range; if the model does not know it, a user file with dir 3 is added first, then
// enter_audio_id becomes 0x2005. The leave side is skipped.
void IPCAPPDevSetGreeterAudioTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  GreeterAudio* audio = device->GetGreeterAudio();
  const struct {
    int32_t id;
    int32_t* stored;
  } sides[] = {{enter_id_, &audio->enter_audio_id}, {leave_id_, &audio->leave_audio_id}};
  for (const auto& side : sides) {
    if (side.id < 0) continue;
    if (side.id >= kUserSoundIdFirst && side.id <= kUserSoundIdLast && device->IsNewGreeterFileId(side.id)) {
      GreeterFile file{};
      file.type = kGreeterFileUser;
      file.dir = kBothDirections;
      file.id = side.id;
      device->SetGreeterFileList(&file, 1, 0, nullptr);
    }
    *side.stored = side.id;
  }
}

// The base must run first, since it stores the ids through Apply and settles result_.
void IPCAPPDevSetGreeterAudioTask::OnResponse() {
  IPCRemoteSettingTask::OnResponse();
  if (result_ != 0) return;
  // The enter sound is preferred whenever it was set. Enter -1 and leave 7 plays 7; enter 0 and
  // leave 7 gives 0, so nothing is played.
  const int32_t play = enter_id_ >= 0 ? enter_id_ : leave_id_;
  if (play <= 0) return;
  // Played after the store, not awaited: its outcome is not the task's.
  IPCDeviceAccess access = AccessDevice();
  IPCDevice* device = access.device();
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm != nullptr) {
    PlayGreeterSound(device, comm, std::to_string(play).c_str(), play, context_->ReplyQueue(), DeviceWide(device));
  }
}

IPCAPPDevDeleteGreeterFileTask::IPCAPPDevDeleteGreeterFileTask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, int32_t file_id)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), file_id_(file_id) {}

int32_t IPCAPPDevDeleteGreeterFileTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  if (device->GetAudioLibCapability() != 0) {
    const int32_t types[1] = {kLibGreeterType};
    // The string needs a name of its own: ids holds a pointer into it, which must stay valid until
    // the request call returns.
    const std::string id = std::to_string(file_id_);
    const char* ids[1] = {id.c_str()};
    return comm->DeleteAudioLibFiles(types, ids, 1, replies, DeviceWide(device));
  }
  return comm->DeleteGreeterAudios(&file_id_, 1, replies, DeviceWide(device));
}

// The file leaves the list before replacements are sought, so the deleted sound cannot be chosen
// again.
void IPCAPPDevDeleteGreeterFileTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  HvArrayList<GreeterFile>* files = device->GetGreeterFiles();
  for (int32_t i = 0; i < files->count(); ++i) {
    const GreeterFile* f = files->get(i);
    if (f != nullptr && f->id == file_id_) {
      // Removal ends the search at once, because f and the index no longer describe the same entry
      // afterwards.
      files->removeAt(i);
      break;
    }
  }
  // A side that played the deleted sound takes the first preset allowed on it.
  GreeterAudio* audio = device->GetGreeterAudio();
  bool enter_open = audio->enter_audio_id == file_id_;
  bool leave_open = audio->leave_audio_id == file_id_;
  // Both sides are served in one pass that stops once neither is open. If both played the deleted
  // sound and the presets are id 1 with dir 1, then id 2 with dir 3, enter takes 1 and leave takes
  // 2.
  for (int32_t i = 0; i < files->count() && (enter_open || leave_open); ++i) {
    const GreeterFile* f = files->get(i);
    if (f == nullptr || f->type != kGreeterFilePreset) continue;
    if (enter_open && (f->dir & kEnterBit) != 0) {
      audio->enter_audio_id = f->id;
      enter_open = false;
    }
    if (leave_open && (f->dir & kLeaveBit) != 0) {
      audio->leave_audio_id = f->id;
      leave_open = false;
    }
  }
}

IPCAPPDevTestGreeterAudioTask::IPCAPPDevTestGreeterAudioTask(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key, int32_t id, int32_t force)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), id_(id), force_(force) {}

// Sends the caller's force_, where PlayGreeterSound has a fixed 1, and as the task's own request
// its reply decides the result.
int32_t IPCAPPDevTestGreeterAudioTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  if (device->GetAudioLibCapability() != 0) {
    return comm->TestAudioLibFile(std::to_string(id_).c_str(), kLibGreeterType, force_, replies, DeviceWide(device));
  }
  return comm->TestGreeterAudio(id_, force_, replies, DeviceWide(device));
}
