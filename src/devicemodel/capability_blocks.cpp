/*
 * Converts capability blocks to lowercase hex text and back, and reduces version texts, scale
 * texts and fish-eye reply values to bounded numbers. The functions keep no state between calls
 * and write to the caller's memory, so any locking is the caller's. A non-hex digit or an
 * unreadable scale leaves the output zeroed, while version parts and list counts out of range are
 * clamped.
 */
#include "devicemodel/capability_blocks.h"

#include <cstdint>
#include <cstring>

#include "util/encoding.h"
#include "util/num_parse.h"

int capability_block_to_hex(const void* block, size_t size, char* out, size_t cap) {
  if (block == nullptr || out == nullptr || cap < capability_hex_cap(size)) return -1;
  return hex_encode_lower(block, size, out);
}

int capability_block_from_hex(const char* text, void* block, size_t size) {
  if (block == nullptr) return -1;
  memset(block, 0, size);
  if (text == nullptr || text[0] == '\0') return 0;
  size_t len = strlen(text);
  // Rounds down to whole bytes and stops at the block's end. For size 8, 11 characters give use 10
  // (the odd digit is dropped) and 20 characters give 16.
  size_t use = len / 2 < size ? (len / 2) * 2 : 2 * size;
  for (size_t i = 0; i < use; ++i) {
    // Every digit is checked before decoding starts, so a bad one leaves the block zeroed, not
    // half filled. Characters past use are not checked.
    if (hex_digit_value_checked(text[i]) < 0) return -1;
  }
  hex_decode_raw(text, use, static_cast<unsigned char*>(block));
  return len == 2 * size ? 0 : 1;
}

namespace {

// The dotted part of text starting at p, up to the next '.' or the end, as a
// number (kept to the 32-bit range); 0 when it is missing or not a number.
int64_t version_part(const char* p, const char** next) {
  const char* dot = strchr(p, '.');
  size_t len = dot != nullptr ? static_cast<size_t>(dot - p) : strlen(p);
  if (next != nullptr) *next = dot != nullptr ? dot + 1 : nullptr;
  int64_t v = 0;
  int r = num_parse_i64(p, len, 0, INT32_MAX, &v);
  return (r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) ? v : 0;
}

}  // namespace

int32_t capability_version_major(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<int32_t>(version_part(text, nullptr));
}

int32_t capability_version_number(const char* text) {
  if (text == nullptr) return 0;
  const char* rest = nullptr;
  int64_t major = version_part(text, &rest);
  // Without a dot rest stays null and minor is 0, so "2" gives 20. A third part is ignored:
  // "1.2.3" gives 12.
  int64_t minor = rest != nullptr ? version_part(rest, nullptr) : 0;
  // A device can send any digits: combine in 64 bits and keep to the 32-bit range.
  return static_cast<int32_t>(num_clamp_i64(num_add_clamped(num_mul_clamped(major, 10), minor), 0, INT32_MAX));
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
  const char* slash = strchr(bounded, '/');
  if (slash == nullptr) return -1;
  int64_t a = 0;
  int64_t b = 0;
  // Both numbers are parsed into locals first, so "1/x" leaves the pair zeroed. Unlike
  // version_part, a number out of range is refused here, not clamped.
  if (num_parse_i64(bounded, static_cast<size_t>(slash - bounded), INT32_MIN, INT32_MAX, &a) != NUM_PARSE_OK ||
      num_parse_i64_text(slash + 1, INT32_MIN, INT32_MAX, &b) != NUM_PARSE_OK) {
    return -1;
  }
  out->numerator = static_cast<int32_t>(a);
  out->denominator = static_cast<int32_t>(b);
  return 0;
}

void fish_eye_capability_from_values(const int32_t r[20], FishEyeCapability* out) {
  if (out == nullptr) return;
  memset(out, 0, sizeof(*out));
  if (r == nullptr) return;
  // The count at r[2] follows its list at r[0] and r[1]. With 1, 0, 2 both flags are set; with 1,
  // 0, 1 just set_mode1 is.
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
