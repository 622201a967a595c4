// Records of the detection requests and their readers: the regions, lines and
// rectangles a detection watches, a day of a weekly arming schedule, the
// message-push flags and the linkage sets of a device. Plain records owned by
// the caller; the field order is what the device model stores.
#pragma once
#include <cstdint>

#include "devicemodel/time_plan.h"

enum {
  kDetectionRegionMax = 4,  // regions (and lines) the device model keeps per kind
  kRegionPositionLen = 16,  // the pan-tilt position texts of a region
  kWeekDays = 7,            // sunday .. saturday
  kMsgPushEventKinds = 20,  // flags of HvWMsgPushEventTypes_s
};

// One region of a smart detection kind; corners in the 0..10000 frame.
struct HvWSmartRegion_s {
  int32_t id;
  int32_t pt1_x;
  int32_t pt1_y;
  int32_t pt2_x;
  int32_t pt2_y;
  int32_t pt3_x;
  int32_t pt3_y;
  int32_t pt4_x;
  int32_t pt4_y;
  int32_t sensitivity;  // 1..100
  int32_t threshold;    // 0 and up
  int32_t percentage;   // 1..100
  char position_pan[kRegionPositionLen];
  char position_tilt[kRegionPositionLen];
  char position_zoom[kRegionPositionLen];
  int32_t people_enabled;   // 0 off, 1 on
  int32_t vehicle_enabled;  // 0 off, 1 on
};

// One line of line-crossing detection.
struct HvWLineCrossingRegion_s {
  int32_t id;
  int32_t pt1_x;
  int32_t pt1_y;
  int32_t pt2_x;
  int32_t pt2_y;
  int32_t sensitivity;
  int32_t direction;  // 0 "AtoB", 1 "BtoA", 2 "both"
  char position_pan[kRegionPositionLen];
  char position_tilt[kRegionPositionLen];
  char position_zoom[kRegionPositionLen];
  int32_t people_enabled;
  int32_t vehicle_enabled;
};

// One rectangle of motion or tamper detection.
struct HvWDetectionRect_s {
  int32_t x_coor;
  int32_t y_coor;
  int32_t width;
  int32_t height;
};

// One day of a weekly arming schedule: its ranges and their count. A week is
// seven of them, sunday first.
struct DaySchedule {
  int32_t count;
  HvWTimeRange_s ranges[kScheduleRangeMax];
};

// Message-push flags, one per detection kind, in this order (not the smart
// event type order): motion, tamper, intrusion, people, line crossing, region
// entrance, region exiting, loitering, gathering, fast moving, parking,
// unattended baggage, object removal, abandoned and taken, face, vehicle,
// scene change, defocus, audio exception, cry.
struct HvWMsgPushEventTypes_s {
  int32_t flags[kMsgPushEventKinds];
};

// The kinds that can drive the sound alarm, the light alarm and a message
// push, by detection event bit (bit 0 motion, 1 tamper, 2 line crossing, 3
// intrusion, ... 30 cry).
struct HvWLinkageCapability_s {
  uint64_t sound_alarm_capability;
  uint64_t light_alarm_capability;
  uint64_t msg_push_capability;
};

static_assert(sizeof(HvWSmartRegion_s) == 104, "HvWSmartRegion_s size");
static_assert(sizeof(HvWLineCrossingRegion_s) == 84, "HvWLineCrossingRegion_s size");
static_assert(sizeof(HvWDetectionRect_s) == 16, "HvWDetectionRect_s size");
static_assert(sizeof(HvWMsgPushEventTypes_s) == 80, "HvWMsgPushEventTypes_s size");
static_assert(sizeof(HvWLinkageCapability_s) == 24, "HvWLinkageCapability_s size");
