// Readers of the video stream replies: one stream's settings, the capability
// lists of a camera's stream, and a recorder channel's stream limits turned
// into the same lists by filtering the fixed frame-rate and bitrate tables.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "comm/hv_json.h"
#include "devicemodel/video_stream_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"

namespace {

constexpr char kVideo[] = "video";

// The frame rates a recorder channel's limits filter, and those of a camera's
// stream configuration (5 before 4, no 30: the order the lists are given in).
const int32_t kLimitFrameRates[] = {1, 2, 4, 5, 8, 10, 15, 20, 25, 30};
const int32_t kConfFrameRates[] = {1, 2, 5, 4, 8, 10, 15, 20, 25};
const int32_t kBitrates[] = {64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048, 3072, 4096, 6144, 8192};

const char* StreamName(int32_t stream_type) { return stream_type == 1 ? "minor" : stream_type == 2 ? "third" : "main"; }

// "H264"/"h264" 1, "H265"/"h265" 2, any other text 1.
int32_t EncodeType(const char* text) {
  return std::strcmp(text, "H265") == 0 || std::strcmp(text, "h265") == 0 ? 2 : 1;
}

// The values of a table between low and high (inclusive), in table order, from
// slot 0 of out (at most kVideoListMax); frame rates become their codes.
template <size_t N, class T>
void Filter(const int32_t (&table)[N], int32_t low, int32_t high, bool frame_rates, T* out) {
  int32_t n = 0;
  for (int32_t v : table) {
    if (v < low || v > high || n >= kVideoListMax) continue;
    out[n++] = frame_rates ? HVWCOMMHLIPC::FrameRateToCode(v) : v;
  }
}

// The frame rates of a table and the bitrates within the reply's limits (a
// missing limit counts as 0).
template <size_t N>
void FilterLimits(IpcReply* r, const char* fr_low_key, const char* fr_high_key, const int32_t (&frame_rates)[N],
                  const char* br_low_key, const char* br_high_key, HvWVideoCapability_s* capability) {
  int32_t low = 0;
  int32_t high = 0;
  r->Int(fr_low_key, &low);
  r->Int(fr_high_key, &high);
  Filter(frame_rates, low, high, true, capability->frame_rates);
  low = high = 0;
  r->Int(br_low_key, &low);
  r->Int(br_high_key, &high);
  Filter(kBitrates, low, high, false, capability->bitrates);
}

// The seven stream keys of the reader's section.
int ReadStream(IpcReply* r, HvWVideoStream_s* stream) {
  r->Text("bitrate_type", stream->bitrate_type);
  r->Text("resolution", stream->resolution);
  r->Int("frame_rate", &stream->frame_rate);
  r->Int("quality", &stream->quality);
  r->LongFromText("bitrate", -1, &stream->bitrate);
  char encode[32] = "";
  if (r->Text("encode_type", encode) == 0) stream->encode_type = EncodeType(encode);
  const int result = r->result();
  r->Int("smart_codec", &stream->smart_codec);  // not every stream has it
  return result;
}

}  // namespace

int HVWCOMMHLIPC::OnGetVideoStream(int32_t comm_id, HvWVideoStream_s* stream, int32_t stream_type,
                                   int32_t channel_index) {
  if (stream == nullptr) return -1;
  const std::string section = "chn" + std::to_string(int64_t{channel_index} + 1) + "_" + StreamName(stream_type);
  IpcReply r(this, comm_id, kVideo);
  r.In(section.c_str());
  return ReadStream(&r, stream);
}

int HVWCOMMHLIPC::OnGetTargetVideoStream(int32_t comm_id, HvWVideoStream_s* stream, int32_t stream_type,
                                         IpcRequestTarget target) {
  if (stream == nullptr) return -1;
  IpcReply r(this, comm_id, kVideo);
  r.InChannel(StreamName(stream_type), target);
  return ReadStream(&r, stream);
}

int HVWCOMMHLIPC::OnGetVideoStreamSection(int32_t comm_id, HvWVideoStream_s* stream, const char* section) {
  if (stream == nullptr || section == nullptr) return -1;
  IpcReply r(this, comm_id, kVideo);
  r.In(section);
  ReadStream(&r, stream);
  return 0;
}

int HVWCOMMHLIPC::OnGetSensorFrameRate(int32_t comm_id, HvWHzInfo_s* hz) {
  if (hz == nullptr) return -1;
  IpcReply r(this, comm_id, kVideo);
  r.In("common");
  return r.Int("sensor_framerate", &hz->sensor_framerate);
}

int HVWCOMMHLIPC::OnGetVideoCapability(int32_t comm_id, HvWVideoCapability_s* capability, int32_t stream_type,
                                       IpcRequestTarget target) {
  if (capability == nullptr) return -1;
  IpcReply r(this, comm_id, "video_capability");
  r.InChannel(StreamName(stream_type), target);
  char text[32];
  int32_t n = r.CountUpTo("encode_types", kVideoListMax);
  for (int32_t i = 0; i < n; ++i) {
    text[0] = '\0';
    if (r.TextAt("encode_types", i, text) == 0) capability->encode_types[i] = EncodeType(text);
  }
  n = r.CountUpTo("resolutions", kVideoListMax);
  for (int32_t i = 0; i < n; ++i) r.TextAt("resolutions", i, capability->resolutions[i]);
  n = r.CountUpTo("bitrate_types", kVideoListMax);
  for (int32_t i = 0; i < n; ++i) r.TextAt("bitrate_types", i, capability->bitrate_types[i]);
  n = r.CountUpTo("qualitys", kVideoListMax);
  for (int32_t i = 0; i < n; ++i) r.IntAt("qualitys", i, &capability->qualitys[i]);
  n = r.CountUpTo("frame_rates", kVideoListMax);
  for (int32_t i = 0; i < n; ++i) r.IntAt("frame_rates", i, &capability->frame_rates[i]);
  n = r.CountUpTo("bitrates", kVideoListMax);
  for (int32_t i = 0; i < n; ++i) r.LongFromText("bitrates", i, &capability->bitrates[i]);
  return 0;
}

int HVWCOMMHLIPC::OnGetVideoStreamLimits(int32_t comm_id, HvWVideoCapability_s* capability, int32_t stream_type,
                                         int32_t channel_index) {
  if (capability == nullptr) return -1;
  const char* stream = StreamName(stream_type);
  const int64_t number = int64_t{channel_index} + 1;
  const std::string section = "chn" + std::to_string(number) + "_" + stream;
  const std::string resolution_key = std::string(stream) + "_res";
  IpcReply r(this, comm_id, kVideo);
  r.In(section.c_str());
  FilterLimits(&r, "fr_llimit", "fr_ulimit", kLimitFrameRates, "bitrate_llimit", "bitrate_ulimit", capability);
  int32_t h265 = 0;
  r.Int("support_h265", &h265);
  capability->encode_types[0] = 1;
  if (h265 != 0) capability->encode_types[1] = 2;

  // Resolution rows: {"chn<N>_<stream>_res_<C>": {"resolution": ...}}, C
  // counting the rows that belong to this channel and stream.
  IpcReply rows(this, comm_id, kVideo);
  int result = r.result();
  int32_t next = 1;
  const int32_t count = rows.Count(resolution_key.c_str());
  for (int32_t i = 0; i < count; ++i) {
    char text[256] = "";
    const int rc = rows.TextAt(resolution_key.c_str(), i, text);
    result |= rc;
    if (rc != 0) continue;  // this row only: the others still count
    cJSON* row = hv_json_parse(text);
    const cJSON* member = row != nullptr ? row->child : nullptr;
    const std::string expected = "chn" + std::to_string(number) + "_" + stream + "_res_" + std::to_string(next);
    if (member != nullptr && member->string != nullptr && expected == member->string) {
      const cJSON* value = hv_json_get(member, "resolution");
      if (next <= kVideoListMax && cJSON_IsString(value))
        str_copy_bounded(capability->resolutions[next - 1], kVideoTextLen, value->valuestring);
      ++next;
    }
    cJSON_Delete(row);
  }
  return result;
}

int HVWCOMMHLIPC::OnGetVideoStreamConf(int32_t comm_id, HvWVideoCapability_s* capability, int32_t stream_type,
                                       IpcRequestTarget target) {
  if (capability == nullptr) return -1;
  const char* name = stream_type == 1 ? "minor_conf" : stream_type == 2 ? "third_conf" : "main_conf";
  IpcReply r(this, comm_id, kVideo);
  r.InChannel(name, target);
  int32_t resolutions = 0;
  r.Int("res_num", &resolutions);
  if (resolutions > kVideoListMax) resolutions = kVideoListMax;
  IpcReply sizes(this, comm_id, kVideo);  // the width and height reads are not part of the result
  sizes.InChannel(name, target);
  for (int32_t k = 1; k <= resolutions; ++k) {
    const std::string w_key = "res_" + std::to_string(k) + "_w";
    const std::string h_key = "res_" + std::to_string(k) + "_h";
    char w[256] = "";
    char h[256] = "";
    sizes.Text(w_key.c_str(), w);
    sizes.Text(h_key.c_str(), h);
    str_format_bounded(capability->resolutions[k - 1], kVideoTextLen, "%s*%s", w, h);
  }
  FilterLimits(&r, "min_fr", "max_fr", kConfFrameRates, "min_br", "max_br", capability);
  return r.result();
}

int HVWCOMMHLIPC::OnSetSensorFramerate(int32_t /*comm_id*/) { return 0; }
