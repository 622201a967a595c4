// Readers of the pan-tilt, motor and fish-eye replies: the pan-tilt, motor and
// fish-eye capabilities, the head's and the motor's status, presets, tours, the
// scan tour, the weekly plan's rows, target tracking, the record advance, the
// park action and the replies to adding a preset or a tour.
// Values a reader does not count as required are read through a second
// IpcReply, so their absence leaves the result alone.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_read_records.h"
#include "devicemodel/ptz_records.h"
#include "devicemodel/status_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/num_parse.h"

namespace {

constexpr char kPtz[] = "ptz";
constexpr char kTour[] = "tour";
// The part of a row's name before the tour's number; TourIdOf strips it.
constexpr char kTourRowPrefix[] = "tour_";

// Links a park mode's name in the reply to its bit in park_support_mode_list.
struct ParkMode {
  const char* name;
  int32_t bit;
};
// Names are compared whole and with case. A mode that has no row here is ignored by
// OnGetPtzCapability, so supporting another one means adding it to this table.
const ParkMode kParkModes[] = {{"auto_scan", kPtzParkAutoScan},
                               {"frame_scan", kPtzParkFrameScan},
                               {"random_scan", kPtzParkRandomScan},
                               {"tour", kPtzParkTour},
                               {"preset", kPtzParkPreset},
                               {"pattern", kPtzParkPattern},
                               {"panorama_scan", kPtzParkPanoramaScan},
                               {"tilt_scan", kPtzParkTiltScan}};

// Reads the text as a double and narrows it. On failure out is not written. The index is a row for
// list values; callers pass -1 for an option with a single value.
int FloatFromText(IpcReply* r, const char* key, int32_t index, float* out) {
  double value = 0;
  if (r->DoubleFromText(key, index, &value) != 0) return -1;
  *out = static_cast<float>(value);
  return 0;
}

// The panorama and lens values motor and pan-tilt blocks share (reals as text).
template <class Block>
void ReadPanorama(IpcReply* r, Block* c) {
  // A template because the two capability blocks are separate types that share these field names;
  // a field renamed in one of them breaks the build here. Both callers pass their optional reply,
  // so none of these values is required.
  r->Int("picture_number", &c->picture_number);
  r->DoubleFromText("overlap_width_percent", -1, &c->overlap_width_percent);
  r->Int("panorama_x_coord_start", &c->panorama_x_coord_start);
  r->Int("panorama_x_coord_end", &c->panorama_x_coord_end);
  r->DoubleFromText("distortion_correction_k1", -1, &c->distortion_correction_k1);
  r->DoubleFromText("distortion_correction_k2", -1, &c->distortion_correction_k2);
}

// The id ".name" gives: only "tour_<digits>" counts; anything else is 0
// (a shorter text is never read past its end).
int32_t TourIdOf(const char* row_name) {
  // sizeof counts the terminator, so the prefix is 5 characters long. "tour_12" gives 12, while
  // "tour_" has nothing after the prefix and gives 0.
  const size_t prefix = sizeof kTourRowPrefix - 1;
  if (strncmp(row_name, kTourRowPrefix, prefix) != 0 || strlen(row_name) <= prefix) return 0;
  int32_t id = 0;
  // Something other than a number in range after the prefix also gives 0, so 0 means no usable id.
  return num_parse_i32_text(row_name + prefix, 0, INT32_MAX, &id) == NUM_PARSE_OK ? id : 0;
}

// At most cap values of a list key into values; the kept count.
int32_t ReadModeList(IpcReply* r, const char* key, int32_t* values, int32_t cap) {
  const int32_t n = r->CountUpTo(key, cap);
  for (int32_t i = 0; i < n; ++i) r->IntAt(key, i, &values[i]);
  return n;
}

}  // namespace

// Makes its own reply for the one value, so a failure shows only in the return value. That lets
// OnGetPtzCapability decide value by value what is required, by keeping or dropping it.
int HVWCOMMHLIPC::ReadPtzFloat(float* out, const char* key, const char* section, int32_t comm_id) {
  if (out == nullptr) return -1;
  IpcReply r(this, comm_id, kPtz);
  r.In(section);
  return FloatFromText(&r, key, -1, out);
}

// out must have room for two values. Row 0 goes to out[0] and row 1 to out[1], and a pair with
// either one missing counts as failed.
int HVWCOMMHLIPC::ReadPtzIntPair(int32_t* out, const char* key, const char* section, int32_t comm_id) {
  if (out == nullptr) return -1;
  IpcReply r(this, comm_id, kPtz);
  r.In(section);
  r.IntAt(key, 0, &out[0]);
  r.IntAt(key, 1, &out[1]);
  return r.result();
}

int HVWCOMMHLIPC::ReadPtzFloatPair(float* out, const char* key, const char* section, int32_t comm_id) {
  if (out == nullptr) return -1;
  IpcReply r(this, comm_id, kPtz);
  r.In(section);
  // Both halves are read before the results are joined, so a bad first value does not keep the
  // second from being filled.
  const int first = FloatFromText(&r, key, 0, &out[0]);
  const int second = FloatFromText(&r, key, 1, &out[1]);
  return first | second;
}

// Reads the required values into rc and the rest without regard to their result, so a head without
// zoom or tours still succeeds.
int HVWCOMMHLIPC::OnGetPtzCapability(PTZCapability* block, int32_t comm_id, int32_t channel, int32_t device_type) {
  if (block == nullptr) return -1;
  IpcReply r(this, comm_id, kPtz);
  r.InChannel("capability", channel, device_type);
  // The section is worked out once for this channel and device type and then shared by the helpers
  // and the optional reply. r must stay on this section while the pointer is in use.
  const char* section = r.section().c_str();
  // Required are the pan and tilt ranges, their top speeds and the home position mode, each joined
  // into rc. The zoom range, the zoom speed and the two time ranges are read with their return
  // dropped.
  int rc = ReadPtzFloatPair(block->position_pan_range, "position_pan_range", section, comm_id);
  rc |= ReadPtzFloatPair(block->position_tilt_range, "position_tilt_range", section, comm_id);
  ReadPtzFloatPair(block->position_zoom_range, "position_zoom_range", section, comm_id);
  ReadPtzIntPair(block->park_time_range, "park_time_range", section, comm_id);
  ReadPtzIntPair(block->tour_stay_time_range, "tour_stay_time_range", section, comm_id);
  rc |= ReadPtzFloat(&block->speed_pan_max, "speed_pan_max", section, comm_id);
  rc |= ReadPtzFloat(&block->speed_tilt_max, "speed_tilt_max", section, comm_id);
  ReadPtzFloat(&block->speed_zoom_max, "speed_zoom_max", section, comm_id);
  rc |= r.Int("home_position_mode", &block->home_position_mode);

  // The result of this reply is not looked at, so a feature the device does not mention cannot
  // fail the call.
  IpcReply optional(this, comm_id, kPtz);
  optional.In(section);
  optional.Int("absolute_move_supported", &block->absolute_move_supported);
  optional.Int("relative_move_supported", &block->relative_move_supported);
  optional.Int("continuous_move_supported", &block->continuous_move_supported);
  optional.Int("preset_supported", &block->preset_supported);
  optional.Int("preset_number_max", &block->preset_number_max);
  optional.Int("calibrate_supported", &block->calibrate_supported);
  optional.Int("scan_tour_supported", &block->scan_tour_supported);
  optional.Int("multipoint_tour_supported", &block->multipoint_tour_supported);
  optional.Int("panorama_supported", &block->panorama_supported);
  ReadPanorama(&optional, block);
  optional.Int("tour_supported", &block->tour_supported);
  optional.Int("tour_number_max", &block->tour_number_max);
  optional.Int("tour_spots_number_max", &block->tour_spots_number_max);
  optional.Int("park_supported", &block->park_supported);
  // Each name in the list adds its bit, so "tour" and "preset" give kPtzParkTour | kPtzParkPreset.
  // Unknown names add nothing. The set is not cleared first, so bits already in the block remain.
  const int32_t modes = optional.Count("park_support_mode_list");
  for (int32_t i = 0; i < modes; ++i) {
    char mode[64] = "";
    if (optional.TextAt("park_support_mode_list", i, mode) != 0) continue;
    for (const ParkMode& m : kParkModes)
      if (strcmp(mode, m.name) == 0) block->park_support_mode_list |= m.bit;
  }
  return rc;
}

// The coordinate limits, top speeds and simultaneous are required and decide the result. The
// features after them are optional.
int HVWCOMMHLIPC::OnGetMotorCapability(int32_t comm_id, MotorCapability* block, int32_t channel, int32_t device_type) {
  if (block == nullptr) return -1;
  IpcReply r(this, comm_id, "motor");
  r.InChannel("capability", channel, device_type);
  r.Int("x_coord_min", &block->x_coord_min);
  r.Int("x_coord_max", &block->x_coord_max);
  r.Int("y_coord_min", &block->y_coord_min);
  r.Int("y_coord_max", &block->y_coord_max);
  r.Int("x_max_speed", &block->x_max_speed);
  r.Int("y_max_speed", &block->y_max_speed);
  r.Int("simultaneous", &block->simultaneous);

  IpcReply optional(this, comm_id, "motor");
  // The same section that r resolved, so both replies read the same channel.
  optional.In(r.section().c_str());
  optional.Int("preset", &block->preset);
  optional.Int("calibrate", &block->calibrate);
  optional.Int("scan_tour", &block->scan_tour);
  optional.Int("multipoint_tour", &block->multipoint_tour);
  optional.Int("panorama", &block->panorama);
  ReadPanorama(&optional, block);
  return r.result();
}

int HVWCOMMHLIPC::OnGetMotorStatus(int32_t comm_id, int32_t* x_coord, int32_t* y_coord, int32_t* x_speed,
                                   int32_t* y_speed, IpcRequestTarget target) {
  // All four outputs must be given; a caller cannot leave one out with null.
  if (x_coord == nullptr || y_coord == nullptr || x_speed == nullptr || y_speed == nullptr) return -1;
  IpcReply r(this, comm_id, "motor");
  r.InChannel("status", target);
  r.Int("x_coord", x_coord);
  r.Int("y_coord", y_coord);
  r.Int("x_speed", x_speed);
  r.Int("y_speed", y_speed);
  return r.result();
}

int HVWCOMMHLIPC::OnGetFishEyeConfig(int32_t comm_id, HvWFishEyeCapability_s* capability, int32_t channel,
                                     int32_t device_type) {
  if (capability == nullptr) return -1;
  HvWFishEyeCapability_s& c = *capability;
  IpcReply r(this, comm_id, "fish_eye");
  r.InChannel("capability", channel, device_type);
  // The mode count is the number kept, so it can be used directly as the bound when reading
  // set_mode.
  c.set_mode_num = ReadModeList(&r, "set_mode", c.set_mode, kFishEyeSetModeMax);
  // The two display mode lists are read only if they have entries. Otherwise their counts keep the
  // value the caller had.
  if (r.Count("top_display_mode") > 0)
    c.top_display_mode_num = ReadModeList(&r, "top_display_mode", c.top_display_mode, kFishEyeTopModeMax);
  if (r.Count("wall_display_mode") > 0)
    c.wall_display_mode_num = ReadModeList(&r, "wall_display_mode", c.wall_display_mode, kFishEyeWallModeMax);
  r.Int("osd_in_video", &c.osd_in_video);
  r.Int("video_type", &c.video_type);

  IpcReply optional(this, comm_id, "fish_eye");
  optional.In(r.section().c_str());
  // Set before the optional read, so a reply that does not mention centre calibration is treated
  // as having it.
  c.center_calibration = 1;
  optional.Int("center_calibration", &c.center_calibration);
  // The calibration mode decides which values are required: the invalid pixel count, or the
  // circle's centre and radius. They go through r, so the missing ones of the chosen group fail
  // the call, while the other group is not asked for.
  if (c.center_calibration != 0) {
    r.Int("invalid_pixel", &c.invalid_pixel);
  } else {
    r.Int("circle_center_x", &c.circle_center_x);
    r.Int("circle_center_y", &c.circle_center_y);
    r.Int("radius", &c.radius);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetPtzStatus(int32_t comm_id, int32_t with_zoom, char* pan, char* tilt, char* zoom) {
  // zoom must be given even when with_zoom is 0; its buffer is then left untouched. Each buffer
  // must hold kPtzStatusTextLen bytes.
  if (pan == nullptr || tilt == nullptr || zoom == nullptr) return -1;
  IpcReply r(this, comm_id, kPtz);
  r.In("status");
  r.Text("position_pan", pan, kPtzStatusTextLen);
  r.Text("position_tilt", tilt, kPtzStatusTextLen);
  if (with_zoom != 0) r.Text("position_zoom", zoom, kPtzStatusTextLen);
  return r.result();
}

int HVWCOMMHLIPC::OnGetPresets(int32_t comm_id, HvWPtzPreset_s* presets, int32_t* count, IpcRequestTarget target) {
  if (presets == nullptr) return -1;
  IpcReply r(this, comm_id, "preset");
  r.InChannel("preset", target);
  // presets must have room for kPtzPresetMax entries, as the function is not told its size.
  // Further rows in the reply are dropped.
  const int32_t n = r.CountUpTo("id", kPtzPresetMax);
  for (int32_t i = 0; i < n; ++i) {
    HvWPtzPreset_s& p = presets[i];
    r.IntAt("id", i, &p.id);
    r.TextAt("name", i, p.name);
    r.IntAt("read_only", i, &p.read_only);
    FloatFromText(&r, "position_pan", i, &p.position_pan);
    FloatFromText(&r, "position_tilt", i, &p.position_tilt);
    FloatFromText(&r, "position_zoom", i, &p.position_zoom);
  }
  // count is optional, and it is set to the number kept even when some of the reads failed.
  if (count != nullptr) *count = n;
  return r.result();
}

int HVWCOMMHLIPC::OnGetTours(int32_t comm_id, HvWPtzTourSummary_s* tours, int32_t* count, IpcRequestTarget target) {
  if (tours == nullptr) return -1;
  IpcReply r(this, comm_id, kTour);
  r.InChannel(kTour, target);
  // The rows are counted by their names, and tours must have room for kPtzTourMax of them.
  const int32_t n = r.CountUpTo("name", kPtzTourMax);
  int rc = 0;
  for (int32_t i = 0; i < n; ++i) {
    HvWPtzTourSummary_s& t = tours[i];
    rc |= r.RowNumber("name", i, &t.id);  // before the name is taken
    r.TextAt("name", i, t.name);
    r.IntAt("status", i, &t.status);
  }
  if (count != nullptr) *count = n;
  // The results of the row numbers are gathered in rc and joined with that of the other reads.
  return rc | r.result();
}

int HVWCOMMHLIPC::OnGetSpecificTours(int32_t comm_id, HvWPtzTour_s* tours, const int32_t* tour_ids, int32_t count,
                                     IpcRequestTarget target) {
  // An empty request succeeds before the pointers are checked, so they may be null in that case.
  if (count <= 0) return 0;
  if (tours == nullptr || tour_ids == nullptr) return -1;
  char base[COMM_NAME_LEN * 2];
  if (ChannelSectionOf(base, sizeof base, kTour, kTour, target.channel, target.device_type) != 0) return -1;
  int rc = 0;
  for (int32_t k = 0; k < count; ++k) {
    HvWPtzTour_s& t = tours[k];
    // Each tour has a section of its own: with base "tour" and id 3 it is "tour_3". tours[k]
    // answers tour_ids[k].
    const std::string section = std::string(base) + "_" + std::to_string(tour_ids[k]);
    IpcReply r(this, comm_id, kTour);
    r.In(section.c_str());
    char row_name[COMM_NAME_LEN * 2] = "";
    // The id is taken from the name the section reports, not copied from tour_ids. If that name
    // cannot be read, t.id keeps its old value.
    if (r.Text(".name", row_name) == 0) t.id = TourIdOf(row_name);
    r.Text("name", t.name);
    rc |= r.result();

    // The spots go through a second reply whose result is not joined into rc, so a tour without
    // spots is not a failure.
    IpcReply spots(this, comm_id, kTour);
    spots.In(section.c_str());
    // The capped count is stored first and then bounds the loop, which keeps it inside spots.
    t.spot_count = spots.CountUpTo("spot_id", kPtzTourSpotMax);
    for (int32_t j = 0; j < t.spot_count; ++j) {
      spots.IntAt("spot_id", j, &t.spots[j].id);
      spots.IntAt("spot_stay_time", j, &t.spots[j].stay_time);
    }
  }
  return rc;
}

int HVWCOMMHLIPC::OnGetTourInfo(int32_t* enabled, int32_t* tour_type, int32_t comm_id, IpcRequestTarget target) {
  if (enabled == nullptr || tour_type == nullptr) return -1;
  IpcReply r(this, comm_id, kTour);
  r.InChannel("tour_info", target);
  r.Int("enabled", enabled);
  r.Int("tour_type", tour_type);
  return r.result();
}

int HVWCOMMHLIPC::OnGetScanTour(HvWScanTour_s* tour, int32_t comm_id, IpcRequestTarget target) {
  if (tour == nullptr) return -1;
  IpcReply r(this, comm_id, kTour);
  r.InChannel("scan_tour", target);
  r.Int("x_coord_start", &tour->x_coord_start);
  r.Int("x_coord_end", &tour->x_coord_end);
  r.Int("start_time", &tour->start_time);
  r.Int("end_time", &tour->end_time);
  return r.result();
}

// Only the main switch decides the result. The people and vehicle outputs may be null when the
// caller does not want them, and their absence from the reply is not an error.
int HVWCOMMHLIPC::OnGetTargetTrack(int32_t* enabled, int32_t* people_enabled, int32_t* vehicle_enabled, int32_t comm_id,
                                   IpcRequestTarget target) {
  if (enabled == nullptr) return -1;
  IpcReply r(this, comm_id, "target_track");
  r.InChannel("target_track_info", target);
  r.Int("enabled", enabled);
  IpcReply optional(this, comm_id, "target_track");
  // Uses the section r resolved from target, so the extra switches come from the same channel.
  optional.In(r.section().c_str());
  if (people_enabled != nullptr) optional.Int("people_enabled", people_enabled);
  if (vehicle_enabled != nullptr) optional.Int("vehicle_enabled", vehicle_enabled);
  return r.result();
}

int HVWCOMMHLIPC::OnGetPlanAdvance(int32_t comm_id, int32_t* values, IpcRequestTarget target) {
  // values must have room for two: the pre-record time goes to values[0] and the delay to
  // values[1].
  if (values == nullptr) return -1;
  IpcReply r(this, comm_id, "plan_advance");
  r.InChannel("plan_advance", target);
  r.Int("pre_record", &values[0]);
  r.Int("delay_record", &values[1]);
  return r.result();
}

// position is the row within the day's section, counted from 0. What entry->position receives is
// the row number the reply gives for it, which need not be the same.
int HVWCOMMHLIPC::OnGetPtzPlanEntry(HvWPTZPLAN_s* entry, int32_t position, const char* day_section, int32_t comm_id) {
  if (entry == nullptr || day_section == nullptr) return -1;
  IpcReply r(this, comm_id, "ptz_plan");
  r.In(day_section);
  int rc = r.RowNumber("start_time", position, &entry->position);
  r.IntAt("start_time", position, &entry->start_time);
  r.IntAt("end_time", position, &entry->end_time);
  r.IntAt("action_type", position, &entry->action_type);
  // An action may come without an id, so action_id is read apart and its absence does not affect
  // the return value.
  IpcReply optional(this, comm_id, "ptz_plan");
  optional.In(day_section);
  optional.IntAt("action_id", position, &entry->action_id);
  return rc | r.result();
}

int HVWCOMMHLIPC::OnAddTour(int32_t comm_id, char* name, size_t cap) {
  if (name == nullptr) return -1;
  // "name" is the tour module's list of row names: the new tour's is its first
  // (and only) element.
  return IpcReply(this, comm_id).TextAt("name", 0, name, cap);
}

int HVWCOMMHLIPC::OnSetPreset(int32_t comm_id, int32_t* id, char* name, size_t cap) {
  // Both outputs are required, and cap must be the real size of the buffer behind name, since a
  // plain pointer does not carry it.
  if (id == nullptr || name == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.Int("id", id);
  r.Text("name", name, cap);
  return r.result();
}

int HVWCOMMHLIPC::OnGetParkConfig(int32_t comm_id, HvWParkConfig_s* config, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, "ptz");
  // The section is chosen with InOwnChannel, unlike the InChannel of the other readers here, so
  // the two should not be swapped without checking which name each one builds.
  r.InOwnChannel("park_config", target);
  r.Int("enabled", &config->enabled);
  r.Int("park_time", &config->park_time);
  r.Text("action_mode", config->action_mode);
  r.Int("action_id", &config->action_id);
  return r.result();
}
