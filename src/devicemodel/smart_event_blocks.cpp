/*
 * Converts smart-event regions between the protocol's records and the model's, keeps regions and
 * lines in sets of four, and grades raw sensitivities into three levels. The store functions clamp
 * what they take and record the clamped count, and region_set_export rebuilds the stored regions
 * as upright rectangles. Nothing here locks or allocates, so callers hold the lock that guards a
 * set for the whole call.
 */
#include "devicemodel/smart_event_blocks.h"

#include <cstring>

// Both bounds belong to the lower level: 30 gives 0, 31 and 70 give 1, 71 gives 2. The input is
// not range-checked, so a negative value gives 0 and one above 100 gives 2.
int32_t sensitivity_level_30_70(int32_t sensitivity) {
  if (sensitivity <= 30) return 0;
  if (sensitivity <= 70) return 1;
  return 2;
}

int32_t sensitivity_level_33_66(int32_t sensitivity) {
  if (sensitivity <= 33) return 0;
  if (sensitivity <= 66) return 1;
  return 2;
}

void region_set_store(RegionSet* set, const RegionRecord* regions, int32_t count) {
  if (set == nullptr) return;
  int32_t n = (regions == nullptr || count < 0) ? 0 : (count > kRegionMax ? kRegionMax : count);
  // Slots from n on keep their old content, so readers must go by count and not by what a slot
  // holds.
  for (int32_t i = 0; i < n; ++i) set->regions[i] = regions[i];
  set->count = n;
  // Starting at 1 leaves a set of one region alone. Later regions lose the texts they came with.
  for (int32_t i = 1; i < n; ++i) {
    memcpy(set->regions[i].text1, set->regions[0].text1, kRegionTextLen);
    memcpy(set->regions[i].text2, set->regions[0].text2, kRegionTextLen);
    memcpy(set->regions[i].text3, set->regions[0].text3, kRegionTextLen);
  }
}

void region_set_export(const RegionSet* set, int zero_corners, RegionRecord out[kRegionMax]) {
  if (out == nullptr) return;
  // What the loop below never writes stays 0 because of this: the slots past the count,
  // percentage, and the corners when zero_corners is set.
  memset(out, 0, sizeof(RegionRecord) * kRegionMax);
  if (set == nullptr) return;
  int32_t n = set->count < 0 ? 0 : (set->count > kRegionMax ? kRegionMax : set->count);
  for (int32_t i = 0; i < n; ++i) {
    const RegionRecord& in = set->regions[i];
    RegionRecord& o = out[i];
    o.id = in.id;
    if (!zero_corners) {
      // Points (10,50), (40,20), (30,80), (5,60) give x 5..40 and y 20..80, so the corners come
      // out as (5,20), (40,20), (40,80), (5,80). A slanted region therefore grows to its enclosing
      // rectangle.
      int32_t min_x = in.pt[0].x, max_x = in.pt[0].x, min_y = in.pt[0].y, max_y = in.pt[0].y;
      for (int k = 1; k < 4; ++k) {
        if (in.pt[k].x < min_x) min_x = in.pt[k].x;
        if (in.pt[k].x > max_x) max_x = in.pt[k].x;
        if (in.pt[k].y < min_y) min_y = in.pt[k].y;
        if (in.pt[k].y > max_y) max_y = in.pt[k].y;
      }
      o.pt[0] = {min_x, min_y};
      o.pt[1] = {max_x, min_y};
      o.pt[2] = {max_x, max_y};
      o.pt[3] = {min_x, max_y};
    }
    o.sensitivity = in.sensitivity;
    o.threshold = in.threshold;
    memcpy(o.text1, in.text1, kRegionTextLen);
    memcpy(o.text2, in.text2, kRegionTextLen);
    memcpy(o.text3, in.text3, kRegionTextLen);
    o.people_enabled = in.people_enabled;
    o.vehicle_enabled = in.vehicle_enabled;
  }
}

void line_set_store(LineSet* set, const LineRecord* lines, int32_t count) {
  if (set == nullptr) return;
  // Clamped as regions are, 6 lines storing the first 4, but every line keeps its own position
  // texts.
  int32_t n = (lines == nullptr || count < 0) ? 0 : (count > kLineMax ? kLineMax : count);
  for (int32_t i = 0; i < n; ++i) set->lines[i] = lines[i];
  set->count = n;
}

RegionRecord region_from_protocol(const HvWSmartRegion_s& in) {
  RegionRecord out{};
  out.id = in.id;
  out.pt[0] = {in.pt1_x, in.pt1_y};
  out.pt[1] = {in.pt2_x, in.pt2_y};
  out.pt[2] = {in.pt3_x, in.pt3_y};
  out.pt[3] = {in.pt4_x, in.pt4_y};
  out.sensitivity = in.sensitivity;
  out.threshold = in.threshold;
  out.percentage = in.percentage;
  // A fixed kRegionTextLen bytes are copied whatever the text's length, so the terminators are set
  // afterwards; a text filling all 16 bytes loses its last character.
  memcpy(out.text1, in.position_pan, kRegionTextLen);
  memcpy(out.text2, in.position_tilt, kRegionTextLen);
  memcpy(out.text3, in.position_zoom, kRegionTextLen);
  out.text1[kRegionTextLen - 1] = out.text2[kRegionTextLen - 1] = out.text3[kRegionTextLen - 1] = '\0';
  out.people_enabled = in.people_enabled;
  out.vehicle_enabled = in.vehicle_enabled;
  return out;
}

HvWSmartRegion_s region_to_protocol(const RegionRecord& in) {
  HvWSmartRegion_s out{};
  out.id = in.id;
  out.pt1_x = in.pt[0].x;
  out.pt1_y = in.pt[0].y;
  out.pt2_x = in.pt[1].x;
  out.pt2_y = in.pt[1].y;
  out.pt3_x = in.pt[2].x;
  out.pt3_y = in.pt[2].y;
  out.pt4_x = in.pt[3].x;
  out.pt4_y = in.pt[3].y;
  out.sensitivity = in.sensitivity;
  out.threshold = in.threshold;
  out.percentage = in.percentage;
  // The length here is the protocol's, and it must not exceed kRegionTextLen, the size of the
  // texts being read.
  memcpy(out.position_pan, in.text1, kRegionPositionLen);
  memcpy(out.position_tilt, in.text2, kRegionPositionLen);
  memcpy(out.position_zoom, in.text3, kRegionPositionLen);
  out.position_pan[kRegionPositionLen - 1] = out.position_tilt[kRegionPositionLen - 1] =
      out.position_zoom[kRegionPositionLen - 1] = '\0';
  out.people_enabled = in.people_enabled;
  out.vehicle_enabled = in.vehicle_enabled;
  return out;
}
