// Capability records as a device reply or a cloud device row gives them, before
// the device model turns them into its own blocks: speaker and microphone, the
// fish-eye capability (20 words, the input of fish_eye_capability_from_values),
// and the playback speeds (the alarm-audio types: notification_records.h).
// Plain records owned by the caller; enumerations hold the word's position in
// the list its field names (-1 for a word outside the list).
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  kSpeakerRateMax = 5,
  kSpeakerDecodeMax = 10,
  kMicrophoneEncodeMax = 10,
  kMicrophoneBitrateMax = 4,
  kPlaybackScaleMax = 16,
  kPlaybackScaleTextLen = 16,
};

// Sampling rates: "8", "16", "22.05", "44.1", "48"; codecs: "AAC", "G711",
// "AC3", "DTS", "G711alaw", "G711ulaw", "PCM", "OPUS", "G726", "ADPCM".
struct HvWSpeakerCapability_s {
  int32_t sampling_rate[kSpeakerRateMax];
  int32_t sampling_rate_num;
  int32_t channels;
  int32_t decode_type[kSpeakerDecodeMax];
  int32_t decode_type_num;
  int32_t volume;
  int32_t mute;
};

// Bitrates: "AAC_16", "AAC_32", "AAC_64", "MP2L2_32".
struct HvWMicrophoneCapability_s {
  int32_t sampling_rate[kSpeakerRateMax];
  int32_t sampling_rate_num;
  int32_t channels;
  int32_t encode_type[kMicrophoneEncodeMax];
  int32_t encode_type_num;
  int32_t bitrate[kMicrophoneBitrateMax];
  int32_t bitrate_num;
  int32_t volume;
  int32_t mute;
  int32_t vad;
  int32_t input_device_type;
  int32_t noise_cancelling;
  int32_t aec;
};

// Set modes "top", "wall"; top display modes "win_plane_top", "360D", "180D",
// "cylinder", "win_plane_top_quad"; wall display modes "win_plane_wall",
// "longitude", "calib"; video types "circle", "cut_up_down".
struct HvWFishEyeCapability_s {
  int32_t set_mode[2];
  int32_t set_mode_num;
  int32_t top_display_mode[5];
  int32_t top_display_mode_num;
  int32_t wall_display_mode[3];
  int32_t wall_display_mode_num;
  int32_t invalid_pixel;
  int32_t osd_in_video;
  int32_t video_type;
  int32_t center_calibration;  // 1 when the device calibrates the circle itself
  int32_t circle_center_x;
  int32_t circle_center_y;
  int32_t radius;
};

// One playback speed the device offers: its text as the device writes it and
// whether the time stamps change with it.
struct HvWPlaybackScale_s {
  char value[kPlaybackScaleTextLen];
  int32_t change_pts;
};

static_assert(sizeof(HvWSpeakerCapability_s) == 80, "HvWSpeakerCapability_s size");
static_assert(sizeof(HvWMicrophoneCapability_s) == 116, "HvWMicrophoneCapability_s size");
static_assert(sizeof(HvWFishEyeCapability_s) == 80, "HvWFishEyeCapability_s size");
static_assert(sizeof(HvWPlaybackScale_s) == 20, "HvWPlaybackScale_s size");
