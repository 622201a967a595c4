// MediaCodecCaps: the one process-wide record describing this client to the
// log service (model and OS texts, audio output gain, H.264/H.265 decode and
// H.264 encode limits). The accessors below take one lock and copy whole
// values; the raw pointer from media_codec_caps_get is for start-up filling.
#pragma once
#include <cstdint>

struct CodecLimit {
  int32_t supported;
  int32_t maxSupportedWidth;
  int32_t maxSupportedHeight;
  int32_t minUnsupportedWidth;
  int32_t minUnsupportedHeight;
};

struct MediaCodecCaps {
  char model[64];
  char osVersion[64];
  int32_t audioOutGain;
  CodecLimit h264Decode;
  CodecLimit h265Decode;
  CodecLimit h264Encode;
  CodecLimit spare;  // never filled
};

enum {
  MEDIA_CODEC_GAIN_DEFAULT = 180,
  MEDIA_CODEC_H264_DECODE = 0,
  MEDIA_CODEC_H265_DECODE = 1,
  MEDIA_CODEC_H264_ENCODE = 2,
  MEDIA_CODEC_SPARE = 3,
};

MediaCodecCaps* media_codec_caps_get();
// Gain 180 and the four limits {1, 0, 0, 10000, 10000}; the texts stay.
void media_codec_caps_reset();

int32_t media_codec_caps_audio_out_gain();
void media_codec_caps_set_audio_out_gain(int32_t gain);
// which: MEDIA_CODEC_H264_DECODE .. MEDIA_CODEC_SPARE. 0, or -1 for another value.
int media_codec_caps_limit(int which, CodecLimit* out);
int media_codec_caps_set_limit(int which, const CodecLimit* limit);
// Both texts, 64 bytes each (cut and terminated when longer).
void media_codec_caps_texts(char model[64], char osVersion[64]);
void media_codec_caps_set_texts(const char* model, const char* osVersion);
// Stores one reply value by its key ("audioOutGain", "h264Dec",
// "h264DecMaxSupportedWidth", ... and the same with "h265Dec" and "h264Enc").
// 0, or -1 for an unknown key.
int media_codec_caps_set_by_key(const char* key, int32_t value);
