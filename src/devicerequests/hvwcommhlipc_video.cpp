// Video stream and encoding requests: the main and minor stream settings of a
// camera or a recorder channel, their capability lists, a recorder's per-channel
// stream limits, the sensor frame rate and a forced key frame. A recorder-side
// request of a channel names "chn<N>_..." sections and goes to the recorder
// itself (the target's channel -1), never through a forward.
#include "devicemodel/hvwcommhlipc.h"

#include <cinttypes>
#include <string>

#include "devicemodel/video_stream_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/bounded_copy.h"

namespace {

constexpr char kVideo[] = "video";

const char* EncodeText(int32_t encode_type) { return encode_type == 1 ? "H264" : "H265"; }

std::string BitrateText(int64_t bitrate) {
  char text[24];
  str_format_bounded(text, sizeof text, "%" PRId64, bitrate);
  return text;
}

std::string ChannelStream(int32_t channel_index, const char* stream) {
  return "chn" + std::to_string(channel_index + 1) + "_" + stream;
}

// The recorder itself answers for its channels.
IpcRequestTarget ToRecorder(IpcRequestTarget target) {
  target.channel = -1;
  return target;
}

}  // namespace

int HVWCOMMHLIPC::GetVideoStreamConfig(msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return IpcGetSections(this, kVideo, {"main", "minor"}, kIpcTimeoutMs, queue, target, options);
}

int HVWCOMMHLIPC::GetVideoStreamConf(msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return IpcGetSections(this, kVideo, {"main_conf", "minor_conf"}, kIpcTimeoutMs, queue, target, options);
}

int HVWCOMMHLIPC::GetVideoCapability(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "video_capability", {"main", "minor"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetVideoCommon(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kVideo, {"common"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetVideoStreamLimits(int32_t channel_index, msgq* queue, IpcRequestTarget target) {
  const std::string main = ChannelStream(channel_index, "main");
  const std::string minor = ChannelStream(channel_index, "minor");
  return IpcGetSections(this, kVideo, {main.c_str(), minor.c_str(), "main_res", "minor_res"}, kIpcTimeoutMs, queue,
                        ToRecorder(target));
}

namespace {

// The stream keys in the order a setter names them.
void StoreStream(IpcRequest* r, const HvWVideoStream_s& s, bool encode_first) {
  const std::string bitrate = BitrateText(s.bitrate);
  if (encode_first) r->Text("encode_type", EncodeText(s.encode_type));
  r->Int("frame_rate", s.frame_rate)
      .Text("bitrate", bitrate.c_str())
      .Text("bitrate_type", s.bitrate_type)
      .Text("resolution", s.resolution)
      .Int("quality", s.quality);
  if (!encode_first) r->Text("encode_type", EncodeText(s.encode_type));
}

}  // namespace

int HVWCOMMHLIPC::SetVideoStreamConfig(const HvWVideoStream_s* main, const HvWVideoStream_s* minor,
                                       int32_t with_smart_codec, msgq* queue, IpcRequestTarget target) {
  if (main == nullptr || minor == nullptr) return -1;
  IpcRequest r(this, kVideo, target);
  r.Open("main");
  StoreStream(&r, *main, true);
  // smart_codec is named even when not sent: the device keeps its value then.
  if (with_smart_codec != 0)
    r.Int("smart_codec", main->smart_codec);
  else
    r.Key("smart_codec");
  r.Close();
  r.Open("minor");
  StoreStream(&r, *minor, true);
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetChannelVideoStreams(const HvWVideoStream_s* main, const HvWVideoStream_s* minor,
                                         int32_t channel_index, int32_t with_smart_codec, msgq* queue,
                                         IpcRequestTarget target) {
  if (main == nullptr || minor == nullptr) return -1;
  IpcRequest r(this, kVideo, ToRecorder(target));
  r.Open(ChannelStream(channel_index, "main").c_str());
  StoreStream(&r, *main, false);
  // A switch value outside off/on is left out rather than spoiling the request.
  if (with_smart_codec != 0 && (main->smart_codec == 0 || main->smart_codec == 1))
    r.Int("smart_codec", main->smart_codec);
  else
    r.Key("smart_codec");
  r.Close();
  r.Open(ChannelStream(channel_index, "minor").c_str());
  StoreStream(&r, *minor, false);
  r.Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetSensorFrameRate(const HvWHzInfo_s* hz, msgq* queue, IpcRequestTarget target) {
  if (hz == nullptr) return -1;
  IpcRequest r(this, kVideo, target);
  r.Open("common").Int("sensor_framerate", hz->sensor_framerate).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::ForceIFrame(const char* stream_type, msgq* queue, IpcRequestTarget target) {
  if (stream_type == nullptr) return -1;
  IpcRequest r(this, kVideo, target);
  r.Open("force_iframe").Text("stream_type", stream_type).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}
