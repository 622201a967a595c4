// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/channel_audio_task.h"

#include "devicemodel/audio_records.h"
#include "util/hvwlog.h"

namespace {

// Reads one recorder channel's audio settings in two steps, microphone first and speaker second,
// with SendRequest asking and OnResponse storing what came back. A failed microphone step does not
// stop the speaker step. The first failure is parked in failure_ and failure_code_, and becomes
// the task's result only after the speaker step.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepMicrophone = 11;
constexpr int32_t kStepSpeaker = 12;

}  // namespace

IPCAppDeviceGetAudioInfoTask::IPCAppDeviceGetAudioInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {}

void IPCAppDeviceGetAudioInfoTask::OnStart() {
  IPCDeviceAccess access = AccessTaskDevice();
  IPCDevice* device = access.device();
  const bool recorder = device != nullptr && device->GetType() == DEVICE_TYPE_RECORDER;
  // The type was copied into a plain bool under the lock, so the device is no longer needed when
  // the step is chosen.
  access.Release();
  GoToStep(recorder ? kStepMicrophone : -1);
}

int32_t IPCAppDeviceGetAudioInfoTask::SendRequest(int32_t step) {
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget target(device->IsCloudRoute(list_kind_, 0), -1, device->GetType());
    return step == kStepSpeaker ? comm->GetChannelSpeakerCapability(channel_, ReplyQueue(), target)
                                : comm->GetChannelMicrophoneCapability(channel_, ReplyQueue(), target);
  });
}

void IPCAppDeviceGetAudioInfoTask::OnResponse(int32_t step) {
  const bool speaker = step == kStepSpeaker;
  int read = result_;
  if (result_ == 0) {
    read = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      IPCChannel* c = device->GetChannelList()->FindById(channel_);
      if (c == nullptr) return -1;
      HvWAudioConfig_s config{};
      int32_t* words = speaker ? c->GetSpeakerInfo()->words : c->GetMicrophoneInfo()->words;
      // The reply is read over the values already stored, and the words are written back only when
      // the reader returns 0, so a failed read leaves the record as it was.
      channel_audio_load(words, speaker ? 0 : 1, &config);
      const int rc = speaker ? comm->OnGetChannelSpeakerCapability(comm_id_, &config, channel_)
                             : comm->OnGetChannelMicrophoneCapability(comm_id_, &config, channel_);
      if (rc == 0) channel_audio_store(words, speaker ? 0 : 1, config);
      return rc;
    });
  }
  if (read != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 speaker ? "IPCAppExecutorDev:: Get NVR speaker capability faild\n"
                         : "IPCAppExecutorDev:: Get NVR microphone capability faild\n");
    // A good reply that cannot be read gives HV_RESULT_FAILED with the reader's code, for example
    // -1 when the channel is not in the list.
    if (failure_ == 0) {
      failure_ = result_ != 0 ? result_ : HV_RESULT_FAILED;
      failure_code_ = result_ != 0 ? error_code_ : read;
    }
  }
  if (!speaker) {
    GoToStep(kStepSpeaker);
    return;
  }
  // Replaces the speaker step's own result, so a microphone failure still shows when the speaker
  // read went well.
  result_ = failure_;
  error_code_ = failure_code_;
  GoToStep(-1);
}
