// Limits of the storage and playback replies the readers fill, and the idle
// hours of the cloud upload strategy. The record plan (HvWRecordPlan_s) lives
// with the device settings (settings_records.h); storage media are
// HvWDiskInfo_s (status_records.h); playback speeds HvWPlaybackScale_s
// (capability_read_records.h).
#pragma once
#include <cstdint>

#include "devicemodel/settings_records.h"

enum {
  kUploadStrategyDays = 7,    // idle-hours slots of one strategy instance
  kCondenseIntervalsMax = 6,  // condensed-video intervals a reply fills at most
  kDiskRowsMax = 3,           // SD card rows a reply fills at most
};
