// Records of the video stream requests and readers: one stream's settings, what
// a stream can be set to, and the mains-frequency pair. Plain fixed-width
// records owned by the caller; list fields end at their first zero element
// (the readers write no counts: callers zero the record first).
#pragma once
#include <cstdint>

enum {
  kVideoTextLen = 16,
  kVideoListMax = 16,
  kHzFlickerLen = 256,
};

// Encode types: 1 H.264, 2 H.265 (sent as "H264" for 1, "H265" for any other).
struct HvWVideoStream_s {
  int32_t encode_type;
  char resolution[kVideoTextLen];
  char bitrate_type[kVideoTextLen];
  int32_t quality;     // 1..16
  int32_t frame_rate;  // the protocol's code: 65536 + frames per second
  int64_t bitrate;
  int32_t smart_codec;  // 0 off, 1 on
};

struct HvWVideoCapability_s {
  int32_t encode_types[kVideoListMax];
  char resolutions[kVideoListMax][kVideoTextLen];
  char bitrate_types[kVideoListMax][kVideoTextLen];
  int32_t qualitys[kVideoListMax];
  int32_t frame_rates[kVideoListMax];
  int64_t bitrates[kVideoListMax];
};

struct HvWHzInfo_s {
  char flicker[kHzFlickerLen];
  int32_t sensor_framerate;  // 0..100
};
