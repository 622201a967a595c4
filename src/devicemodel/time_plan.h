// Time slots of device schedules and plans: a typed slot (HvWPlan_s: record plans,
// alarm, push and greeter plans, cloud upload plans) and an untyped weekday range
// (arming and message-alarm schedules). Plain records; their sizes are what the
// callers' arrays are laid out by.
#pragma once
#include <cstdint>

struct HvWPlan_s {
  int32_t start_hour;
  int32_t start_minute;
  int32_t end_hour;
  int32_t end_minute;
  int32_t type;  // recording type, or non-zero for a plan entry in use
};

struct HvWTimeRange_s {
  int32_t start_hour;
  int32_t start_minute;
  int32_t end_hour;
  int32_t end_minute;
};

enum {
  kScheduleRangeMax = 24,  // untyped ranges per day
  kPlanRangeMax = 10,      // typed ranges per day
};

static_assert(sizeof(HvWPlan_s) == 20, "HvWPlan_s size");
