// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply, and here around the second request of a task and its
// read); never held across a wait.
#include "devicetasks/storage_tasks.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devicemodel/audio_records.h"
#include "devicemodel/capability_read_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicetasks/reply_sections.h"
#include "devicetasks/storage_tables.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kRecorderWithScreen = 3;  // recorder subtype with its own first channel
constexpr int32_t kMainStream = 0;
constexpr int32_t kCommonScene = 0;
constexpr int32_t kStorageChanged = 2;  // broadcast type

}  // namespace

// ---------------------------------------------------------------- loop recording

IPCAPPSETSTORAGELOOPSTATUSTASK::IPCAPPSETSTORAGELOOPSTATUSTASK(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, int32_t loop)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSetLoopRecordOk, kMsgSetLoopRecordFailed,
                           kMsgSetLoopRecordTimeout),
      loop_(loop) {}

// The request differs by storage kind and by whether the device is a camera; both are read from
// the device at send time, under the base's lock.
int32_t IPCAPPSETSTORAGELOOPSTATUSTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetStorageLoop(loop_, StorageUsesHardDisk(device), device->GetType() == DEVICE_TYPE_CAMERA ? 1 : 0,
                              replies, DeviceWide(device));
}

// The reply is not read here: the value stored is the one that was requested.
void IPCAPPSETSTORAGELOOPSTATUSTASK::Apply(IPCDevice* device, HVWCOMMHLIPC*) { device->SetStorageLoopStatus(loop_); }

// ---------------------------------------------------------------- storage tables

IPCAPPDEVICEGETSDCARDINFOTASK::IPCAPPDEVICEGETSDCARDINFOTASK(int32_t* id_out, TaskHost* context,
                                                             const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetSdInfoOk, kMsgGetSdInfoFailed, kMsgGetSdInfoTimeout) {}

int32_t IPCAPPDEVICEGETSDCARDINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Kept for Apply, which must read the same section of the reply that was asked for here. Asking
  // the device again later could give another answer.
  hard_disk_ = StorageUsesHardDisk(device);
  return hard_disk_ ? comm->GetHardDiskInfo(replies, DeviceWide(device))
                    : comm->GetSdCardInfo(replies, DeviceWide(device));
}

void IPCAPPDEVICEGETSDCARDINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The store's return value goes through the base's result handling, so a table that could not be
  // read makes the task fail even though the request succeeded.
  TakePeekResult(StoreStorageTable(device, comm, comm_id_, hard_disk_), 0, nullptr);
}

IPCAPPDEVICEGETHARDDISKINFOTASK::IPCAPPDEVICEGETHARDDISKINFOTASK(int32_t* id_out, TaskHost* context,
                                                                 const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetStorageOk, kMsgGetStorageFailed, kMsgGetStorageTimeout) {}

int32_t IPCAPPDEVICEGETHARDDISKINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetHardDiskInfo(replies, DeviceWide(device));
}

void IPCAPPDEVICEGETHARDDISKINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  int32_t reader = 0;
  // Two kinds of failure are kept apart: a non-zero reader code is reported as the reader's, while
  // a missing section, lack of memory or too many disks leaves reader at 0 and is reported as a
  // plain failed read.
  if (StoreDiskTable(device, comm, comm_id_, &reader) == 0) return;
  if (reader != 0) {
    ReaderFailed(reader, "hard disk info");
    return;
  }
  ReadFailed(0);
}

// ---------------------------------------------------------------- format

IPCAPPDEVICEFORMATSDCARDTASK::IPCAPPDEVICEFORMATSDCARDTASK(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                           const char* disk_name)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {
  // strnlen stops at the size of the field, so a long name is not scanned to its end. A name that
  // does not fit sets the flag to 0, and Build then refuses to send; a cut name could address a
  // different disk.
  name_fits_ = disk_name != nullptr && strnlen(disk_name, sizeof disk_name_) < sizeof disk_name_ ? 1 : 0;
  if (name_fits_) str_copy_field(disk_name_, disk_name);
}

int32_t IPCAPPDEVICEFORMATSDCARDTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  if (!name_fits_) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: format refused: no disk name or too long\n");
    // The failure code is returned in place of a request id, so no format command reaches the
    // device.
    return HV_RESULT_FAILED;
  }
  hard_disk_ = StorageUsesHardDisk(device);
  return hard_disk_ ? comm->FormatHardDisk(disk_name_, replies, DeviceWide(device))
                    : comm->FormatSdCard(disk_name_, replies, DeviceWide(device));
}

// A successful format is followed by a second request that refreshes the storage table. FollowUp
// takes two steps: the first sends the request, the second reads the reply by its id. Both use the
// hard_disk_ noted in Build, so request and reader agree.
void IPCAPPDEVICEFORMATSDCARDTASK::OnResponse() {
  if (result_ == 0) {
    // The table as the device has it after the format.
    FollowUp(
        [&](IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
          return hard_disk_ ? comm->GetHardDiskInfo(replies, DeviceWide(device))
                            : comm->GetSdCardInfo(replies, DeviceWide(device));
        },
        [&](IPCDevice* device, HVWCOMMHLIPC* comm, int32_t id) {
          return StoreStorageTable(device, comm, id, hard_disk_);
        });
  }
  // Sent for a failed format as well, and after the refresh, so listeners that reread the table on
  // this message find the newer rows.
  context_->BroadcastMessage(kStorageChanged, 0, 1, 0);
}

// ---------------------------------------------------------------- cloud-storage upload strategy

IPCAPPDevGetCloudStorageUploadStrategyTask::IPCAPPDevGetCloudStorageUploadStrategyTask(int32_t* id_out,
                                                                                       TaskHost* context,
                                                                                       const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetCloudStorageUploadStrategyTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetUploadStrategy(replies, DeviceWide(device));
}

void IPCAPPDevGetCloudStorageUploadStrategyTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  std::vector<int32_t> modes(kUploadStrategyChannels, 0);
  // The plans of all channels lie in one flat array, kUploadStrategyPlans to a channel: those of
  // channel 0 start at index 0, those of channel 2 at 2 * kUploadStrategyPlans. Zero filling gives
  // a channel that the reader leaves out mode 0 and empty plans.
  std::vector<HvWPlan_s> plans(static_cast<size_t>(kUploadStrategyChannels) * kUploadStrategyPlans, HvWPlan_s{});
  const int rc = comm->OnGetUploadStrategy(modes.data(), plans.data(), comm_id_, kUploadStrategyChannels);
  if (rc != 0) {
    ReaderFailed(rc, "upload strategy");
    return;
  }
  IPCChannelList* channels = device->GetChannelList();
  // The array index serves as the channel id. Ids the device does not have are skipped, which is
  // normal for a device with fewer channels than the table.
  for (int32_t id = 0; id < kUploadStrategyChannels; ++id) {
    IPCChannel* channel = channels->FindById(id);
    if (channel == nullptr) continue;
    channel->SetCloudUploadMode(modes[id]);
    channel->SetCloudUploadPlans(&plans[static_cast<size_t>(id) * kUploadStrategyPlans]);
  }
}

IPCAPPDevSetCloudStorageUploadStrategyTask::IPCAPPDevSetCloudStorageUploadStrategyTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const int32_t* channel_ids, int32_t count,
    int32_t upload_mode, const HvWPlan_s* plans)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), upload_mode_(upload_mode) {
  // The list is copied, so the caller's array is not needed once the constructor returns. Ids
  // beyond kUploadStrategyChannels are dropped, which keeps the copy inside the member array.
  if (channel_ids != nullptr && count > 0) {
    count_ = count < kUploadStrategyChannels ? count : kUploadStrategyChannels;
    memcpy(channel_ids_, channel_ids, sizeof(int32_t) * static_cast<size_t>(count_));
  }
  // The caller must supply a full set of plans: the copy takes the size of the member array,
  // whatever the caller's array holds.
  if (plans != nullptr) memcpy(plans_, plans, sizeof plans_);
}

int32_t IPCAPPDevSetCloudStorageUploadStrategyTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetUploadStrategy(plans_, upload_mode_, channel_ids_, count_, replies, DeviceWide(device));
}

// One mode and one set of plans go to each listed channel, as they were sent. A channel that has
// left the list since the request is skipped and does not fail the task.
void IPCAPPDevSetCloudStorageUploadStrategyTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  IPCChannelList* channels = device->GetChannelList();
  for (int32_t i = 0; i < count_; ++i) {
    IPCChannel* channel = channels->FindById(channel_ids_[i]);
    if (channel == nullptr) continue;
    channel->SetCloudUploadMode(upload_mode_);
    channel->SetCloudUploadPlans(plans_);
  }
}

// ---------------------------------------------------------------- storage assistant

IPCAPPLOADSTORAGEASSISTANTINFOTASK::IPCAPPLOADSTORAGEASSISTANTINFOTASK(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetStorageAssistantOk, kMsgGetStorageAssistantFailed,
                           kMsgGetStorageAssistantTimeout) {}

int32_t IPCAPPLOADSTORAGEASSISTANTINFOTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The target and the three flags are kept because Apply has to look for the same sections,
  // addressed the same way, as this request.
  sent_ = KeyTarget(device);
  hard_disk_ = device->IsStorageModuleVersion2(key_.channel_id) ? 1 : 0;
  camera_ = device->GetType() == DEVICE_TYPE_CAMERA ? 1 : 0;
  // A recorder with a screen has a main stream of its own, read in Apply from a named section. For
  // other recorders neither this flag nor camera_ is set, so no video part is read.
  first_video_ = device->GetType() == DEVICE_TYPE_RECORDER && device->GetSubType() == kRecorderWithScreen ? 1 : 0;
  return comm->GetStorageAssistantInfo(hard_disk_, camera_, first_video_, replies, sent_);
}

// The loop status and the video stream are read independently: a failure of the first does not
// stop the second, and what was read well stays stored even when the task as a whole fails.
void IPCAPPLOADSTORAGEASSISTANTINFOTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  int32_t failed = 0;
  if (hard_disk_) {
    int32_t loop = 0;
    const int rc = comm->OnGetHardDiskLoop(comm_id_, &loop);
    if (rc == 0) {
      hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppContext:: storage loop status %d\n", static_cast<int>(loop));
      device->SetStorageLoopStatus(loop);
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to peek storage loop status\n");
      failed = 1;
    }
  }
  if (camera_ || first_video_) {
    HvWVideoStream_s stream{};
    // A camera's stream is found through the target the request was sent to, the recorder's
    // through its fixed section name.
    const int rc = camera_ ? comm->OnGetTargetVideoStream(comm_id_, &stream, kMainStream, sent_)
                           : comm->OnGetVideoStreamSection(comm_id_, &stream, "chn1_main");
    if (rc == 0) {
      // The stream goes to a channel when the key names one (0 or above) and the device has
      // several. Otherwise, or when that channel is not in the list, it goes to the device itself.
      IPCChannel* channel = key_.channel_id >= 0 && device->IsMultiChannel()
                                ? device->GetChannelList()->FindById(key_.channel_id)
                                : nullptr;
      if (channel != nullptr) {
        channel->SetMainStreamInfo(stream);
      } else {
        device->SetMainStreamInfo(stream);
      }
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to peek AVInfo\n");
      failed = 1;
    }
    // The audio follow-up is planned for a camera that supports audio, and only if both the loop
    // and the stream were read. It is decided here because the device is at hand under the lock.
    audio_ = camera_ && !failed && device->IsSupportAudio(0, key_.channel_id) ? 1 : 0;
  }
  // A failed part keeps the first failure as the result (never an OR of codes).
  if (failed) result_ = HV_RESULT_FAILED;
}

void IPCAPPLOADSTORAGEASSISTANTINFOTASK::OnResponse() {
  // The base has to run first: result_ and audio_, tested on the next line, get their values while
  // the reply is applied.
  IPCRemoteSettingTask::OnResponse();
  if (result_ != 0 || !audio_) return;
  // The microphone bitrate comes with the audio configuration.
  FollowUp([&](IPCDevice* device, HVWCOMMHLIPC* comm,
               msgq* replies) { return comm->GetAudioConfig(replies, DeviceWide(device)); },
           [&](IPCDevice* device, HVWCOMMHLIPC* comm, int32_t id) {
             HvWAudioConfig_s microphone{};
             // Null for the speaker leaves that part out, as only the microphone's bitrate is
             // wanted. The reader's code is returned to FollowUp, and the bitrate is stored on 0
             // alone.
             const int rc = comm->OnGetAudioConfig(id, nullptr, &microphone);
             if (rc == 0) device->SetMicrophoneBitrate(microphone.bitrate);
             return rc;
           });
}

// ---------------------------------------------------------------- playback speeds

IPCAPPGETPLAYBACKSCALECAPABILITYTASK::IPCAPPGETPLAYBACKSCALECAPABILITYTASK(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPGETPLAYBACKSCALECAPABILITYTASK::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetScaleCapability(replies, DeviceWide(device));
}

void IPCAPPGETPLAYBACKSCALECAPABILITYTASK::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  HvWPlaybackScale_s rows[kPlaybackScaleMax] = {};
  int32_t count = 0;
  // The reader lists what the section held: without it there is no empty list.
  const int rc = ReplyCarriesSections(comm, comm_id_, "playback", {"scale_capability"}) != 0
                     ? -1
                     : comm->OnGetScaleCapability(comm_id_, rows, &count);
  // A missing section and a failed read end alike: the device keeps the speeds it had, and the
  // task is marked failed.
  if (rc != 0) {
    ReadFailed(rc);
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Failed to peek playback scale info\n");
    return;
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppHandler:: playback scale num %d\n", static_cast<int>(count));
  // Cuts the count to the rows that exist before it bounds the loop and is passed on to the
  // setter.
  if (count > kPlaybackScaleMax) count = kPlaybackScaleMax;
  const char* texts[kPlaybackScaleMax] = {};
  // The pointers reach into rows, which is gone once Apply returns, so they are good for the
  // length of the setter call below and no longer.
  for (int32_t i = 0; i < count; ++i) texts[i] = rows[i].value;
  device->SetPlaybackScaleCapability(texts, count);
}

// ---------------------------------------------------------------- device control information

IPCAppDevLoadDeviceControlInfoTask::IPCAppDevLoadDeviceControlInfoTask(int32_t* id_out, TaskHost* context,
                                                                       const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgGetControlInfoOk, kMsgGetControlInfoFailed,
                           kMsgGetControlInfoTimeout) {}

int32_t IPCAppDevLoadDeviceControlInfoTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const ModuleSpec* modules = device->GetModuleSpec(key_.channel_id);
  // The request is built from the module spec, so without one there is nothing to ask for, and the
  // failure code takes the place of a request id.
  if (modules == nullptr) return HV_RESULT_FAILED;
  sent_ = KeyTarget(device);
  return comm->GetDeviceControlInfo(modules, replies, sent_);
}

// Reads one reply in independent parts. A part the device does not support is skipped without
// counting as a failure; a part that cannot be read sets failed, yet the image parts after it are
// still tried and stored.
void IPCAppDevLoadDeviceControlInfoTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  const int32_t channel = key_.channel_id;
  int32_t failed = 0;
  if (device->IsSupportLED(channel)) {
    int32_t enabled = 0;
    if (comm->OnGetLedConfig(comm_id_, &enabled) == 0) {
      device->GetSwitchStatusInfo()->led_switch = enabled;
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to peek led status\n");
      failed = 1;
    }
  }
  if (device->IsSupportTargetTrack(channel)) {
    // The three values are read into a local array and copied together, so a failed read cannot
    // leave a mix of old and new ones in the device.
    int32_t track[3] = {};
    if (comm->OnGetTargetTrack(&track[0], &track[1], &track[2], comm_id_, sent_) == 0) {
      memcpy(device->GetTargetTrackStatus(), track, sizeof track);
    } else {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: Failed to peek target track status\n");
      failed = 1;
    }
  }
  ImageSwitchConfig* block = device->GetImageSwitchConfig(channel);
  if (block != nullptr) {
    // The copy starts from the held settings, so a field the reader does not fill keeps its value
    // when the block is written back.
    ImageSwitchConfig read = *block;
    if (comm->OnGetImageSwitch(comm_id_, &read, sent_.channel, device->GetType() != DEVICE_TYPE_CAMERA ? 1 : 0) == 0) {
      *block = read;
    } else {
      failed = 1;
    }
  } else {
    failed = 1;
  }
  // Starts from the held option of the common scene if there is one, else from zeros. The setter
  // replaces the option as a whole, so what the region read leaves alone must already be in place.
  ImageOption common{};
  const ImageOption* held = device->GetImageOption(kCommonScene);
  if (held != nullptr) common = *held;
  if (comm->OnGetAreaCompensationRegion(comm_id_, kCommonScene, &common, sent_) == 0) {
    device->SetImageOption(kCommonScene, common);
  } else {
    failed = 1;
  }
  AudioCapability* audio = device->GetAudioCapability();
  // Volumes only for a device whose audio controls this account holds.
  if (!failed && (audio->control_flag != 0 || audio->control_flag2 != 0) && !device->IsSharedDevice(0)) {
    // Tried last, because an earlier failure rules it out. Both volumes come from one read, so
    // they are updated together or not at all.
    HvWAudioConfig_s speaker{};
    HvWAudioConfig_s microphone{};
    if (comm->OnGetAudioConfig(comm_id_, &speaker, &microphone) == 0) {
      audio->mic_volume = microphone.volume;
      audio->speaker_volume = speaker.volume;
    } else {
      failed = 1;
    }
  }
  if (failed) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppHandler:: Failed to peek device control info\n");
    // Parts stored before the failure are not rolled back: the caller sees one failed result while
    // the model may already hold some new values.
    result_ = HV_RESULT_FAILED;
  }
}
