// Lock order: the device-list lock, inside it the request object's engine lock
// (a request handed over or a reply read back).
#include "devicetasks/device_capability_tasks.h"

#include <cstring>
#include <type_traits>

#include "devicemodel/channel.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/video_stream_records.h"
#include "devicetasks/image_mask_peeks.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

// Reads a device's software version and its video streams and stores them in the device or channel
// record. Both tasks send in SendRequest and read the reply back by comm_id_ in OnResponse, which
// first sets step -1 and names another step only when more has to be asked. The version task needs
// one request. The stream task picks its first step from the device type: a camera is asked for
// its capabilities before its streams, other types get a single channel request.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStreamMain = 0;
constexpr int32_t kStreamMinor = 1;

// "<w>*<h>" (or "<w>x<h>") into the two numbers; 0 each when the text is not one.
[[maybe_unused]] void ParseResolution(const char* text, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  const char* mark = std::strpbrk(text, "*xX");
  if (mark == nullptr) return;
  int64_t w = 0;
  int64_t h = 0;
  // For "1920*1080" the mark is at offset 4, so the first four characters give 1920 and the text
  // after the mark gives 1080. Each number must lie within 0 to 65535.
  if (num_parse_i64(text, static_cast<size_t>(mark - text), 0, 65535, &w) != NUM_PARSE_OK ||
      num_parse_i64(mark + 1, std::strlen(mark + 1), 0, 65535, &h) != NUM_PARSE_OK) {
    // Both outputs are still 0 here, so one bad half never leaves the other half's number behind.
    return;
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
}

// The device model's stream record of a stream the device reported: the
// reply's record itself where the model keeps that, else its numbers.
template <class Out>
Out ToStreamInfo(const HvWVideoStream_s& s) {
  // The test is made at compile time and the other branch is dropped for that type, so a build
  // where both types are the same has no call to ParseResolution.
  if constexpr (std::is_same<Out, HvWVideoStream_s>::value) {
    return s;
  } else {
    Out out{};
    out.bitrate = s.bitrate;
    out.codec = s.encode_type;
    out.frame_rate = s.frame_rate;
    out.quality = s.quality;
    ParseResolution(s.resolution, &out.width, &out.height);
    return out;
  }
}

}  // namespace

// ---------------------------------------------------------------- software version

IPCAPPDEVICEGETCURRENTSWVERSIONTASK::IPCAPPDEVICEGETCURRENTSWVERSIONTASK(int32_t* id_out, TaskHost* context,
                                                                         IPCDevice* device, int32_t list_kind,
                                                                         int32_t channel)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind),
      channel_(channel),
      target_(device != nullptr ? device->IsCloudRoute(list_kind, 0) : 0,
              channel >= 0 ? ChannelIdToNumber(channel) : -1, -1) {
  step_ = 11;  // state 0: OnStart, then this step
}

// The target was worked out in the constructor, so the route and channel number are those of the
// moment the task was made, whatever the record says by now.
int32_t IPCAPPDEVICEGETCURRENTSWVERSIONTASK::SendRequest(int32_t) {
  return SendToDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
    return comm->GetDeviceBasicInfo(ReplyQueue(), target_, nullptr, 0, nullptr);
  });
}

void IPCAPPDEVICEGETCURRENTSWVERSIONTASK::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Failed to get basic info\n");
    return;
  }
  HvWDeviceBasicInfo_s info{};
  const int read =
      WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) { return comm->OnGetDeviceBasicInfo(comm_id_, &info); });
  if (read != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to peek basic info\n");
    ReadFailed(read);
    return;
  }
  // A reply can be read without an error and still carry no MAC. It is refused before anything is
  // stored, so the old version text stays in the record.
  if (info.mac == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Error getting basic info\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  // The reply was copied into info first, so this second visit to the record needs no access to
  // the request any more.
  const int stored = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    if (channel_ < 0) {
      device->SetFirmwareVersion(info.sw_version);
      return 0;
    }
    // A channel the record does not have gets nothing.
    IPCChannel* channel = device->GetChannelList()->get(channel_);
    if (channel == nullptr) return -1;
    channel->SetSwVersion(info.sw_version);
    return 0;
  });
  if (stored != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: no channel %d for its software version\n",
                 static_cast<int>(channel_));
    result_ = HV_RESULT_FAILED;
  }
}

// ---------------------------------------------------------------- video streams

IPCAppDeviceGetCapabilityTask::IPCAppDeviceGetCapabilityTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                             int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  SetTexts(kMsgGetStreamsOk, kMsgGetStreamsFailed, kMsgGetStreamsTimeout);
}

void IPCAppDeviceGetCapabilityTask::OnStart() {
  const int type = WithDevice([](IPCDevice* device, HVWCOMMHLIPC*) { return device->GetType(); });
  // A camera starts at step 11 and may pass through 13 before it reaches 14; any other type does
  // step 12 alone.
  step_ = type == DEVICE_TYPE_CAMERA ? kStepCapability : kStepChannel;
}

// Built anew for each request and read from the record, so it has to be called inside SendToDevice
// or WithDevice, where the device pointer may be used.
IpcRequestTarget IPCAppDeviceGetCapabilityTask::Target(const IPCDevice* device) const {
  return IpcRequestTarget(device->IsCloudRoute(list_kind_, 0), ChannelIdToNumber(channel_), device->GetType());
}

int32_t IPCAppDeviceGetCapabilityTask::SendRequest(int32_t step) {
  switch (step) {
    case kStepCapability:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetVideoCapability(ReplyQueue(), Target(device));
      });
    case kStepChannel:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        // The limits request takes the channel index as it is, while Target carries the number
        // ChannelIdToNumber makes of it.
        return comm->GetVideoStreamLimits(channel_, ReplyQueue(), Target(device));
      });
    case kStepConfig:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetVideoStreamConf(ReplyQueue(), Target(device), nullptr);
      });
    case kStepStreams:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetVideoStreamConfig(ReplyQueue(), Target(device), nullptr);
      });
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return kCommIdNotSent;
  }
}

// The capability lists of the camera's streams (video_capability, or the
// stream configuration) into its stream capability records: 0 when the reply
// named at least one main resolution, -1 otherwise (also when the request
// itself failed or timed out).
int IPCAppDeviceGetCapabilityTask::ReadCapability(int32_t step) {
  if (result_ != 0) return HV_RESULT_FAILED;
  int named = 0;
  const int read = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // The fourth argument tells the reader which reply it has: 0 for the capability request, 1 for
    // the stream configuration.
    const int rc =
        PeekCameraStreamCapabilityLocked(device, comm, comm_id_, step == kStepCapability ? 0 : 1, Target(device));
    // An empty first resolution text means the reply listed nothing for the main stream, even
    // though it could be read.
    named = rc == 0 && device->GetAvCapability1()->resolutions[0][0] != '\0' ? 1 : 0;
    return rc;
  });
  error_code_ |= read;
  return read == 0 && named ? 0 : HV_RESULT_FAILED;
}

// The main and minor streams of the reply into the device (a camera) or the
// channel (recorder_channel >= 0; its limits are in the same reply). 0 when
// both were read and the main stream names its resolution.
int IPCAppDeviceGetCapabilityTask::ReadStreams(int recorder_channel) {
  if (result_ != 0) return HV_RESULT_FAILED;
  HvWVideoStream_s main{};
  HvWVideoStream_s minor{};
  const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) -> int {
    int read;
    if (recorder_channel < 0) {
      // The bitwise OR lets both reads run even when one fails, and the sum is 0 only if both
      // returned 0: 0 | -1 gives -1, for example.
      read = comm->OnGetVideoStreamSection(comm_id_, &main, "main") |
             comm->OnGetVideoStreamSection(comm_id_, &minor, "minor");
    } else {
      // The limits count here only through their return code: if they cannot be read, the whole
      // reply is refused.
      HvWVideoCapability_s limits{};
      read = comm->OnGetVideoStreamLimits(comm_id_, &limits, kStreamMain, recorder_channel) |
             comm->OnGetVideoStream(comm_id_, &main, kStreamMain, recorder_channel) |
             comm->OnGetVideoStream(comm_id_, &minor, kStreamMinor, recorder_channel);
    }
    error_code_ |= read;
    // Checked before the first setter, so a reply that is only half readable changes neither
    // stream in the record.
    if (read != 0 || main.resolution[0] == '\0') return HV_RESULT_FAILED;
    if (recorder_channel < 0) {
      device->SetMainStreamInfo(ToStreamInfo<StreamInfo>(main));
      device->SetSubStreamInfo(ToStreamInfo<StreamInfo>(minor));
      return 0;
    }
    IPCChannel* channel = device->GetChannelList()->get(recorder_channel);
    // The index comes from the caller and may name a channel the recorder's record does not have.
    if (channel == nullptr) return HV_RESULT_FAILED;
    channel->SetMainStreamInfo(ToStreamInfo<StreamInfo>(main));
    channel->SetSubStreamInfo(ToStreamInfo<StreamInfo>(minor));
    return 0;
  });
  return rc;
}

void IPCAppDeviceGetCapabilityTask::OnResponse(int32_t step) {
  // Ending is the default. A branch below that wants another request has to name its step after
  // this line.
  GoToStep(-1);
  switch (step) {
    case kStepCapability:
      result_ = ReadCapability(step);
      if (result_ != 0) {
        hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Get IPC video capability faild\n");
        // A failed first try is not the task's failure, as the configuration request can still
        // supply the lists. Both codes are cleared so that the next step is judged by itself;
        // error_code_ above all, because the read functions only OR into it and old bits would
        // stay.
        result_ = 0;
        error_code_ = 0;
        GoToStep(kStepConfig);
      } else {
        GoToStep(kStepStreams);
      }
      return;
    case kStepChannel:
      result_ = ReadStreams(channel_);
      if (result_ != 0) hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Get NVR video capability faild\n");
      return;
    case kStepConfig:
      result_ = ReadCapability(step);
      if (result_ != 0) {
        hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Get NVR video capability by video_conf faild\n");
      } else {
        // Both ways of getting the capabilities meet at the streams step. A failure of this second
        // way has no further fallback and ends the task.
        GoToStep(kStepStreams);
      }
      return;
    case kStepStreams:
      // The argument -1 selects the camera path, which reads the sections by name and stores them
      // in the device itself.
      result_ = ReadStreams(-1);
      if (result_ != 0) hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppExecutorDev:: Get IPC video info faild\n");
      return;
    default:
      result_ = HV_RESULT_FAILED;
      return;
  }
}
