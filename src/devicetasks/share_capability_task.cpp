// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back).
#include "devicetasks/share_capability_task.h"

#include <cstring>

#include "devicemodel/capability_read_records.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kFishEyeValues = 20;

// The device's audio capability from the reply's speaker and microphone
// records (either may be absent); what the reply does not carry (the
// device-control flags, the current volumes) stays as it was.
AudioCapability AudioFromReply(const AudioCapability& held, const HvWSpeakerCapability_s* speaker,
                               const HvWMicrophoneCapability_s* microphone) {
  // Starting from the held record keeps the fields the reply lacks, so the caller can store the
  // result whole without wiping them.
  AudioCapability caps = held;
  caps.device_flag1 = speaker != nullptr ? 1 : 0;
  caps.device_flag2 = microphone != nullptr ? 1 : 0;
  const bool mic_rates = microphone != nullptr && microphone->sampling_rate_num > 0;
  // The microphone's rates win when it lists at least one; otherwise the speaker's are taken. With
  // both records absent, rates is null and n is 0, so the copy loop below does not run.
  const int32_t* rates = mic_rates ? microphone->sampling_rate : speaker != nullptr ? speaker->sampling_rate : nullptr;
  int32_t n = mic_rates ? microphone->sampling_rate_num : speaker != nullptr ? speaker->sampling_rate_num : 0;
  // The count comes from the device, so it is held to 0..kAudioRateMax before it bounds the loop.
  // A count of -1 gives 0, and one above the maximum drops the surplus rates.
  if (n > kAudioRateMax) n = kAudioRateMax;
  caps.rate_count = n < 0 ? 0 : n;
  for (int32_t i = 0; i < caps.rate_count; ++i) caps.rates[i] = rates[i];  // codes; the setter makes them Hz
  // Encode types come from the microphone record alone. Without it e is 0, which is what keeps the
  // loop below from touching the null pointer.
  int32_t e = microphone != nullptr ? microphone->encode_type_num : 0;
  if (e > kAudioEncodeMax) e = kAudioEncodeMax;
  caps.encode_count = e < 0 ? 0 : e;
  for (int32_t i = 0; i < caps.encode_count; ++i) caps.encode_types[i] = microphone->encode_type[i];
  if (microphone != nullptr) caps.mic_setting = microphone->input_device_type;
  return caps;
}

}  // namespace

IPCAPPDevGetShareCapabilityTask::IPCAPPDevGetShareCapabilityTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                                 int32_t list_kind, int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel) {}

void IPCAPPDevGetShareCapabilityTask::OnStart() { memset(slots_, 0, sizeof slots_); }

int32_t IPCAPPDevGetShareCapabilityTask::SendRequest(int32_t) {
  int sent_failed = 0;
  SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const IpcRequestTarget channel_target(device->IsCloudRoute(list_kind_, 0), ChannelIdToNumber(channel_),
                                          device->GetType());
    // An id left at 0 marks a request that did not apply. The loop further down counts it neither
    // as awaited nor as a failed send.
    int32_t ids[3] = {};
    if (device->IsSupportFishEyePrivate(channel_) != 0)
      ids[kSlotFishEye] = comm->GetFishEyeCapability(ReplyQueue(), channel_target);
    if (device->IsSupportPTZPrivate(list_kind_ != 0 ? 1 : 0, channel_) != 0)
      ids[kSlotPtz] = comm->GetPtzCapability(ReplyQueue(), channel_target);
    const ModuleSpec* modules = device->GetModuleSpec(channel_);
    const int32_t both = MS_AUDIO_SPEAKER | MS_AUDIO_MICROPHONE;
    // Both bits must be set: a module with a speaker but no microphone fails the comparison, and
    // no audio is requested for it.
    if (modules != nullptr && (modules->audio & both) == both) {
      ids[kSlotAudio] =
          comm->GetAudioCapability(device->HasMicrophone(), device->HasSpeaker(), ReplyQueue(), DeviceTarget(device));
    }
    // A positive id goes into its slot to be awaited and a negative one counts as a failed send.
    // One failed send does not hold back the others.
    for (int slot = 0; slot < 3; ++slot) {
      if (ids[slot] > 0) slots_[slot] = ids[slot];
      if (ids[slot] < 0) ++sent_failed;
    }
    return kCommIdNotSent;
  });
  if (sent_failed != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: %d share capability requests not sent\n", sent_failed);
    KeepFailure(HV_RESULT_FAILED, 0);
  }
  // A task that is already done must stay done. If no slot was filled, OnResponse finds nothing
  // pending and ends the task with the kept failure, or with 0.
  if (GetState() != kStateDone) SetState(kStateWait);
  return kCommIdNotSent;
}

// The first non-zero result wins, together with its own code. After a failed send
// (HV_RESULT_FAILED, 0), a later server error changes neither value, so the reported pair belongs
// to one event.
void IPCAPPDevGetShareCapabilityTask::KeepFailure(int32_t result, int32_t error_code) {
  if (result == 0 || failure_ != 0) return;
  failure_ = result;
  failure_code_ = error_code;
}

void IPCAPPDevGetShareCapabilityTask::OnResponse(int32_t) {
  int pending = 0;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slots_[slot] == 0) continue;
    HVMESSAGE rec{};
    // A wait of 0 only polls, so the executor thread is not held up by a slow reply.
    const int r = IPCUtils::WaitForResult(static_cast<uint32_t>(slots_[slot]), 0, &rec, ReplyQueue());
    if (r == HV_RESULT_TIMEOUT) {
      ++pending;
      continue;
    }
    const int32_t comm_id = slots_[slot];
    // The slot is emptied before the outcome is judged, so a failed reply is not polled again. The
    // id lives on in comm_id for StoreReply.
    slots_[slot] = 0;
    if (r != 0) {
      KeepFailure(r, 0);
      continue;
    }
    int32_t result = IPCUtils::MapCommResult(rec.code);
    const int32_t error_code = static_cast<int32_t>(rec.value);
    // A reply can arrive intact and still carry the device's own error in value; that turns a
    // mapped result of 0 into HV_RESULT_SERVER_CODE.
    if (result == 0 && error_code != 0) result = HV_RESULT_SERVER_CODE;
    if (result != 0) {
      KeepFailure(result, error_code);
      continue;
    }
    const int read = StoreReply(slot, comm_id);
    if (read != 0) KeepFailure(HV_RESULT_FAILED, read);
  }
  // One outstanding reply is enough to keep the task waiting. Replies already taken are stored by
  // then, and their emptied slots are skipped next time.
  if (pending != 0) {
    SetState(kStateWait);
    IdleUntilReplyOrTimeout(0);
    return;
  }
  result_ = failure_;
  error_code_ = failure_code_;
  GoToStep(-1);
}

int IPCAPPDevGetShareCapabilityTask::StoreReply(int slot, int32_t comm_id) {
  return WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    CapabilityPresence* loaded = device->GetCapabilityLoadedFlags();
    if (slot == kSlotFishEye) {
      // Support is asked again because the device-list lock was released since the request. A
      // device that no longer has the feature counts as success with nothing stored.
      if (device->IsSupportFishEyePrivate(channel_) == 0) return 0;
      HvWFishEyeCapability_s read{};
      if (comm->OnGetFishEyeConfig(comm_id, &read, ChannelIdToNumber(channel_), device->GetType()) != 0) return -1;
      int32_t values[kFishEyeValues];
      static_assert(sizeof(values) == sizeof(read), "the fish-eye reply record is the 20 reply values");
      memcpy(values, &read, sizeof values);
      if (channel_ < 0) {
        device->SetFishEyeCapabilityFromValues(values);
      } else {
        IPCChannel* c = device->GetChannelList()->FindById(channel_);
        if (c == nullptr) return -1;
        c->SetFishEyeCapability(values);
      }
      // The presence flag is set last, after every failing exit, so it does not announce values
      // that were not stored.
      loaded->fish_eye = 1;
      return 0;
    }
    if (slot == kSlotPtz) {
      if (device->IsSupportPTZPrivate(list_kind_ != 0 ? 1 : 0, channel_) == 0) return 0;
      PTZCapability* block = device->GetPTZCapability(channel_);
      if (block == nullptr) return -1;
      // The reply is read into a local record, so a failed read leaves the device's block as it
      // was.
      PTZCapability read{};
      if (comm->OnGetPtzCapability(&read, comm_id, ChannelIdToNumber(channel_), device->GetType()) != 0) return -1;
      *block = read;
      loaded->ptz = 1;
      return 0;
    }
    // Audio: stored only where the device has it to share.
    if (device->IsSupportAudio(list_kind_ != 0 ? 1 : 0, channel_) == 0) return 0;
    HvWSpeakerCapability_s speaker{};
    HvWMicrophoneCapability_s microphone{};
    // A null pointer tells both the reader and AudioFromReply that the device lacks that part.
    HvWSpeakerCapability_s* s = device->HasSpeaker() != 0 ? &speaker : nullptr;
    HvWMicrophoneCapability_s* m = device->HasMicrophone() != 0 ? &microphone : nullptr;
    if (comm->OnGetAudioCapability(comm_id, s, m) != 0) return -1;
    device->SetAudioCapability(AudioFromReply(*device->GetAudioCapability(), s, m));
    loaded->audio = 1;
    return 0;
  });
}
