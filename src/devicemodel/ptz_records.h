// Records of the pan-tilt head, its presets and tours, the weekly pan-tilt plan
// and the scan tour, as the pan-tilt requests take them and the readers fill
// them. Plain fixed-width records owned by the caller, who zeroes them before a
// read (a value the reply lacks is not written).
#pragma once
#include <cstdint>

enum {
  kPtzNameLen = 256,
  kPtzPresetMax = 32,    // presets one list reply fills at most
  kPtzTourMax = 32,      // tours one list reply fills at most
  kPtzTourSpotMax = 32,  // spots of one tour
  kPtzStatusTextLen = 16,
};

// A tour's state: its index in the device's "idle", "touring", "paused". A
// tour the device has only just added is idle.
enum : int32_t {
  kPtzTourIdle = 0,
  kPtzTourTouring = 1,
  kPtzTourPaused = 2,
};

// Bits of PTZCapability::park_support_mode_list, one per park mode.
enum : int32_t {
  kPtzParkAutoScan = 0x1,
  kPtzParkFrameScan = 0x2,
  kPtzParkRandomScan = 0x4,
  kPtzParkTour = 0x8,
  kPtzParkPreset = 0x10,
  kPtzParkPattern = 0x20,
  kPtzParkPanoramaScan = 0x40,
  kPtzParkTiltScan = 0x80,
};

// Bits of HvWPTZPLAN_s::weekday_bits.
enum : int32_t {
  kPtzPlanSunday = 0x1,
  kPtzPlanMonday = 0x2,
  kPtzPlanTuesday = 0x4,
  kPtzPlanWednesday = 0x8,
  kPtzPlanThursday = 0x10,
  kPtzPlanFriday = 0x20,
  kPtzPlanSaturday = 0x40,
};

// The scan tour: a sweep between two pan positions in a daily time window.
struct HvWScanTour_s {
  int32_t x_coord_start;  // -180..180
  int32_t x_coord_end;    // -180..180
  int32_t start_time;     // minute of the day, 0..1440
  int32_t end_time;       // minute of the day, 0..1440
};

struct HvWPtzTourSpot_s {
  int32_t id;         // preset id, 0..300
  int32_t stay_time;  // seconds, 0 and up
};

// One multi-spot tour (the device names it tour_<id>).
struct HvWPtzTour_s {
  int32_t id;  // 0..300
  char name[kPtzNameLen];
  int32_t status;      // kPtzTourIdle ... kPtzTourPaused (readers only)
  int32_t spot_count;  // valid entries of spots, 0..32
  HvWPtzTourSpot_s spots[kPtzTourSpotMax];
};

// One entry of the tour list.
struct HvWPtzTourSummary_s {
  int32_t id;  // the number ending the tour's row name
  char name[kPtzNameLen];
  int32_t status;      // kPtzTourIdle ... kPtzTourPaused, as the device's row gave it
  int32_t spot_count;  // not filled by the list reader
};

// One preset as read.
struct HvWPtzPreset_s {
  int32_t id;
  char name[kPtzNameLen];
  int32_t read_only;  // 0 or 1
  float position_pan;
  float position_tilt;
  float position_zoom;
  int32_t caller_word;  // the caller's own; the reader leaves it
};

// The area a 3D positioning zooms to, each value 0..10000 of the picture.
struct HvW3DPosition_s {
  int32_t start_position_pan;
  int32_t start_position_tilt;
  int32_t end_position_pan;
  int32_t end_position_tilt;
};

// One entry of the weekly pan-tilt plan.
struct HvWPTZPLAN_s {
  int32_t weekday_bits;  // kPtzPlanSunday ... kPtzPlanSaturday
  int32_t start_time;    // minute of the day, 0..1440
  int32_t end_time;      // minute of the day, 0..1440
  int32_t action_type;   // index in auto_scan ... disable (0..11)
  int32_t action_id;     // 0..65535
  int32_t position;      // the entry's row in its day's table
};

// Two 32-bit values kept as one 64-bit word: the first in the low half.
inline int64_t PtzPackPair(int32_t first, int32_t second) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(second)) << 32) |
                              static_cast<uint32_t>(first));
}
inline int32_t PtzPairFirst(int64_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word & 0xFFFFFFFF)); }
inline int32_t PtzPairSecond(int64_t word) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(word) >> 32));
}
