// Smart-event configuration blocks of a device record: region sets, line sets,
// sensitivity blocks and the alarm-enable records, as the detection tasks last
// read them. Plain data, in memory only; guarded by the device-list lock.
#pragma once
#include <cstdint>

#include "devicemodel/detection_records.h"

enum {
  kRegionMax = 4,
  kLineMax = 4,
  kRegionTextLen = 16,
  kAlarmEnableKinds = 5,
};

// Event types of the smart-event enumeration.
enum SmartEventType : int32_t {
  SMART_EVENT_MOTION = 0,
  SMART_EVENT_TAMPER = 1,
  SMART_EVENT_INTRUSION = 2,
  SMART_EVENT_PEOPLE = 3,
  SMART_EVENT_LINECROSSING = 4,
  SMART_EVENT_REGIONENTRANCE = 5,
  SMART_EVENT_REGIONEXITING = 6,
  SMART_EVENT_LOITERING = 7,
  SMART_EVENT_GATHERING = 8,
  SMART_EVENT_FASTMOVING = 9,
  SMART_EVENT_PARKING = 10,
  SMART_EVENT_UNATTENDEDBAGGAGE = 11,
  SMART_EVENT_OBJECTREMOVE = 12,
  SMART_EVENT_ABANDONANDTAKEN = 13,
  SMART_EVENT_DEFOCUS = 14,
  SMART_EVENT_SCENECHANGE = 15,
  SMART_EVENT_AUDIOEXCEPTION = 16,
  SMART_EVENT_FACE = 17,
  SMART_EVENT_VEHICLE = 18,
  SMART_EVENT_CRY = 19,
};

struct RegionPoint {
  int32_t x;
  int32_t y;
};

// One region of a region_info reply (keys id, pt1..pt4, sensitivity, ...).
struct RegionRecord {
  int32_t id;
  RegionPoint pt[4];
  int32_t sensitivity;
  int32_t threshold;
  int32_t percentage;
  char text1[kRegionTextLen];
  char text2[kRegionTextLen];
  char text3[kRegionTextLen];
  int32_t people_enabled;
  int32_t vehicle_enabled;
};

struct RegionSet {
  RegionRecord regions[kRegionMax];
  int32_t count;
};

// One line of line crossing: the protocol's record, position texts included.
using LineRecord = HvWLineCrossingRegion_s;

struct LineSet {
  LineRecord lines[kLineMax];
  int32_t count;
};

struct MotionDetectionInfo {
  int32_t word;  // IPCDevice::SetMotionWord
  int32_t sensitivity;
  int32_t enabled;
  int32_t people_enabled;  // the people filter
};

// Blocks whose content belongs to their detection tasks (face, vehicle, scene
// change, defocus, audio exception): an enable word and the task's words.
struct SmartEventInfo {
  int32_t enabled;
  int32_t sensitivity;
  int32_t words[6];
};

struct SensitivityInfo {
  int32_t sensitivity;
  int32_t enabled;
};

// The alarm linkage of one event type (types 0..4 only): the channel's
// message alarm and the type's notify section, as the alarm-info read last
// found them.
struct EventAlarmEnable {
  int32_t alarm_type;           // message alarm "alarm_type"
  int32_t light_type;           // message alarm "light_type"
  int32_t alarm_sound_enabled;  // message alarm "sound_alarm_enabled"
  int32_t alarm_light_enabled;  // message alarm "light_alarm_enabled"
  int32_t msg_push_enabled;     // notify section
  int32_t record_enabled;
  int32_t sound_alarm_enabled;
  int32_t light_alarm_enabled;
};

enum { kSmartEventTypes = 20 };

// One weekday of an arming schedule: up to 24 periods.
using ArmingDay = DaySchedule;

// One smart-event type's block as the detection tasks last read or set it:
// switch, sensitivities, weekly arming schedule and the linkage of its notify
// section with its alarm sound. A field a reply does not carry keeps its
// value. Regions live in the type's RegionSet, lines in the line set, motion
// rectangles in MotionRegions.
struct SmartEventSettings {
  int32_t enabled;
  int32_t sensitivity;  // "sensitivity"; people and cry: "digital_sensitivity"
  int32_t digital_sensitivity;
  ArmingDay arming_schedule[kWeekDays];  // sunday first
  int32_t msg_push_enabled;
  int32_t sound_alarm_enabled;
  int32_t light_alarm_enabled;
  int32_t sound_alarm_type;
  int32_t sound_alarm_times;
  int32_t client_enabled;  // motion only
  int32_t app_enabled;     // motion only
  int32_t people_enabled;  // motion only
  int32_t vehicle_enabled;
};

enum { kMotionRectMax = 64 };

// The motion detection's rectangles and the number of motion regions the
// device supports ("md_reg_num").
struct MotionRegions {
  HvWDetectionRect_s rects[kMotionRectMax];
  int32_t count;
  int32_t md_reg_num;
};

// The protocol's region record and the model's, field for field.
RegionRecord region_from_protocol(const HvWSmartRegion_s& in);
HvWSmartRegion_s region_to_protocol(const RegionRecord& in);

// Sensitivity (0-100) to level 0/1/2: motion and tamper split at 30 and 70,
// cry at 33 and 66.
int32_t sensitivity_level_30_70(int32_t sensitivity);
int32_t sensitivity_level_33_66(int32_t sensitivity);

// Stores min(count, 4) regions (none for a negative count or null input), the
// count stored, then copies the three texts of the first region into every
// later stored region.
void region_set_store(RegionSet* set, const RegionRecord* regions, int32_t count);
// Zeroes out[0..3], then writes each stored region with the corners of the
// bounding rectangle of its points ((min x, min y), (max x, min y), (max x,
// max y), (min x, max y); all 0 with zero_corners set) and percentage 0.
void region_set_export(const RegionSet* set, int zero_corners, RegionRecord out[kRegionMax]);
void line_set_store(LineSet* set, const LineRecord* lines, int32_t count);
