// Capability records the readers fill besides the stored blocks: one sensor of a
// multi-sensor camera (its id, type and module summary) and the wireless summary
// of a connected router. Plain records owned by the caller; the router record
// owns its mode lists.
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/capability_blocks.h"

// Bits of a multi-sensor camera's linkage kinds ("linkage_support_type").
enum : int32_t {
  kLinkagePanoramaCloseup = 0x1,
  kLinkagePanoramaStitching = 0x2,
  kLinkageZoomDual = 0x4,
};

struct HvWSensorChannelInfo_s {
  int32_t sensor_id;
  int32_t sensor_type;
  ModuleSpec module_spec;  // the common block with the sensor's own keys over it
};

struct HvWRouterWirelessSpec_s {
  int32_t wlan_bs;  // 1 when the router reports "wlan_bs" 1, else 0
  int32_t wireless5g_mode_num;
  std::vector<int32_t> wireless5g_mode;
  int32_t wireless5g_4_mode_num;
  std::vector<int32_t> wireless5g_4_mode;
};
