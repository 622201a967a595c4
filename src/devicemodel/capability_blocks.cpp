#include "devicemodel/capability_blocks.h"

#include <cstdio>
#include <cstring>

#include "util/encoding.h"

int capability_block_to_hex(const void* block, size_t size, char* out, size_t cap) {
  if (block == nullptr || out == nullptr || cap < capability_hex_cap(size)) return -1;
  return hex_encode_lower(block, size, out);
}

int capability_block_from_hex(const char* text, void* block, size_t size) {
  if (block == nullptr) return -1;
  memset(block, 0, size);
  if (text == nullptr || text[0] == '\0') return 0;
  size_t len = strlen(text);
  size_t use = len / 2 < size ? (len / 2) * 2 : 2 * size;
  for (size_t i = 0; i < use; ++i) {
    if (hex_digit_value_checked(text[i]) < 0) return -1;
  }
  hex_decode_raw(text, use, static_cast<unsigned char*>(block));
  return len == 2 * size ? 0 : 1;
}

int32_t capability_version_number(const char* text) {
  if (text == nullptr) return 0;
  int major = 0;
  int minor = 0;
  if (sscanf(text, "%d.%d", &major, &minor) < 1) return 0;
  return static_cast<int32_t>(major * 10 + minor);
}

int capability_parse_scale(const char* text, ScalePair* out) {
  if (out == nullptr) return -1;
  out->numerator = 0;
  out->denominator = 0;
  if (text == nullptr) return -1;
  char bounded[kScaleTextMax + 1];
  size_t n = strnlen(text, kScaleTextMax);
  memcpy(bounded, text, n);
  bounded[n] = '\0';
  int a = 0;
  int b = 0;
  if (sscanf(bounded, "%d/%d", &a, &b) != 2) return -1;
  out->numerator = a;
  out->denominator = b;
  return 0;
}

void fish_eye_capability_from_values(const int32_t r[20], FishEyeCapability* out) {
  if (out == nullptr) return;
  memset(out, 0, sizeof(*out));
  if (r == nullptr) return;
  int32_t modes = r[2] < 0 ? 0 : (r[2] > kFishEyeSetModeMax ? kFishEyeSetModeMax : r[2]);
  for (int32_t i = 0; i < modes; ++i) {
    if (r[i] == 0) out->set_mode0 = 1;
    if (r[i] == 1) out->set_mode1 = 1;
  }
  // The counts are stored as cut to the list widths, so a reader that trusts
  // them never walks past the lists.
  int32_t top = r[8] < 0 ? 0 : (r[8] > kFishEyeTopModeMax ? kFishEyeTopModeMax : r[8]);
  out->top_display_mode_count = top;
  for (int32_t i = 0; i < top; ++i) out->top_display_modes[i] = r[3 + i];
  int32_t wall = r[12] < 0 ? 0 : (r[12] > kFishEyeWallModeMax ? kFishEyeWallModeMax : r[12]);
  out->wall_display_mode_count = wall;
  for (int32_t i = 0; i < wall; ++i) out->wall_display_modes[i] = r[9 + i];
  out->invalid_pixel = static_cast<float>(r[13]) / 10000.0f;
  out->osd_in_video = r[14];
  out->video_type = r[15] == 0 ? 1 : 0;
  out->center_calibration = r[16];
  out->circle_center_x = static_cast<float>(r[17]) / 10000.0f;
  out->circle_center_y = static_cast<float>(r[18]) / 10000.0f;
  out->radius = static_cast<float>(r[19]) / 10000.0f;
}
