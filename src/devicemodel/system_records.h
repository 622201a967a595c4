// Records of the device's system requests: manual daylight saving time, a log
// page query, the scheduled reboot and one weather-forecast plan. Plain
// fixed-width records owned by the caller; the request methods only read them,
// the readers fill them (a value the reply lacks is not written).
#pragma once
#include <cstdint>

enum {
  kTimingRebootTimeLen = 17,  // the device allows 1 to 16 characters
  kWeatherPlanTimeLen = 256,
};

// Manual daylight saving time; the set request sends every field but synced.
struct HvWDstConfig_s {
  int32_t enabled;      // 0 off, 1 on
  int32_t dst_savings;  // minutes, 0..200
  int32_t start_month;  // 1..12
  int32_t start_week;   // 1..5
  int32_t start_day;    // 0..6
  int32_t start_hour;   // 0..23
  int32_t end_month;
  int32_t end_week;
  int32_t end_day;
  int32_t end_hour;
  int32_t synced;  // 0 or 1, read only
};

// One page of the device log to read.
struct HvWLogQuery_s {
  int32_t start_time;  // seconds since 1970
  int32_t end_time;
  int32_t page_num;       // 1..1000
  int32_t logs_per_page;  // 1..1000
  int32_t type;           // 0 all, 1 alarm, 2 abnormal, 3 op, 4 info
};

// The scheduled reboot.
struct HvWTimingReboot_s {
  int32_t enabled;  // 0 off, 1 on
  int32_t day;      // 0..7
  char time[kTimingRebootTimeLen];
};

// One weather-forecast plan.
struct HvWWeatherPlan_s {
  int32_t enabled;  // 0 off, 1 on
  char time[kWeatherPlanTimeLen];
  int32_t type;  // travels as decimal text
};
