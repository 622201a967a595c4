// Records of the image, OSD, privacy-mask, ROI, passenger-flow and multicast
// requests and readers. Plain records owned by the caller; field order is
// fixed (the OSD items keep their one-byte flags).
#pragma once
#include <cstdint>

enum {
  kAreaRegionMax = 8,  // area compensation regions one request carries
  kOsdLabelMax = 3,
  kOsdLabelTextLen = 128,
  kOsdCapabilityListMax = 8,
  kOsdCapabilityTextLen = 16,
  kCoverRegionMax = 4,
  kMulticastAddressLen = 256,
  kHeatmapChannelsMax = 20,  // channels of one heat-map or passenger-flow get
  kPassengerFlowSetMax = 7,  // channels of one passenger-flow set
};

// A rectangle in the device's 0..10000 frame.
struct HvWRegionRect_s {
  int32_t x_coor;
  int32_t y_coor;
  int32_t width;
  int32_t height;
};

// The image settings of one scene section (enumerations as their index).
struct HvWImageScene_s {
  int32_t chroma;
  int32_t wb_R_gain;
  int32_t wb_G_gain;
  int32_t wb_B_gain;
  int32_t backlight;
  int32_t wb_type;
  int32_t inf_type;
  int32_t inf_delay;
  int32_t inf_start_time;
  int32_t inf_end_time;
  int32_t inf_sensitivity;
  int32_t saturation;
  int32_t luma;
  int32_t wide_dynamic;
  int32_t wd_gain;
  int32_t contrast;
  int32_t sharpness;
  int32_t exp_gain;
  int32_t exp_type;
  int32_t exp_level;
  int32_t shutter;
  int32_t smartwtl;
  int32_t smartwtl_digital_level;
  int32_t smartir;
  int32_t smartir_level;
  int32_t area_compensation;
  int32_t region_count;    // regions the device reported
  HvWRegionRect_s region;  // the first of them
};

struct HvWAreaRegionList_s {
  int32_t count;
  HvWRegionRect_s regions[kAreaRegionMax];
};

struct HvWOsdItem_s {
  bool enabled;
  int32_t x_coor;
  int32_t y_coor;
};

struct HvWOsdInfo_s {
  bool display_t;  // display = display_t + 2 x display_b
  bool display_b;
  int32_t color_type;
  int32_t color;
  int32_t size;
  HvWOsdItem_s date;
  HvWOsdItem_s week;
  HvWOsdItem_s labels[kOsdLabelMax];
  char label_texts[kOsdLabelMax][kOsdLabelTextLen];
};

struct HvWOsdCapability_s {
  int32_t label_info_num;
  int32_t label_info_max_length[kOsdCapabilityListMax];
  int32_t position_lock;
  int32_t date_support;
  int32_t week_support;
  char display_modes[kOsdCapabilityListMax][kOsdCapabilityTextLen];
  char font_sizes[kOsdCapabilityListMax][kOsdCapabilityTextLen];
  char font_colors[kOsdCapabilityListMax][kOsdCapabilityTextLen];
};

struct HvWCoverRegionInfo_s {
  int32_t enabled;
  int32_t region_count;  // rows the device reported
  HvWRegionRect_s regions[kCoverRegionMax];
};

struct HvWRoiRegionInfo_s {
  int32_t enabled;
  int32_t region_count;  // rows the device reported
  int32_t level;         // 1..6
  HvWRegionRect_s region;
};

struct HvWPassengerFlowConfig_s {
  int32_t enabled;
  int32_t osd_enabled;
  int32_t start_point_x;
  int32_t start_point_y;
  int32_t end_point_x;
  int32_t end_point_y;
};

struct HvWMulticast_s {
  int32_t enabled;
  char address[kMulticastAddressLen];
  int32_t port;
  int32_t random;
};
