// Capability records as a device reply or a cloud device row gives them, before
// the device model turns them into its own blocks: the fish-eye capability (20
// words, the input of fish_eye_capability_from_values) and the playback speeds
// (speaker and microphone: audio_records.h; alarm-audio types: notification_records.h).
// Plain records owned by the caller; enumerations hold the word's position in
// the list its field names (-1 for a word outside the list).
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  kPlaybackScaleMax = 16,
  kPlaybackScaleTextLen = 16,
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

static_assert(sizeof(HvWFishEyeCapability_s) == 80, "HvWFishEyeCapability_s size");
static_assert(sizeof(HvWPlaybackScale_s) == 20, "HvWPlaybackScale_s size");
