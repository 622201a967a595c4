// HvWRegionOptions_s: what the region requests of the smart-detection area need
// to know of a channel besides the region itself. A plain record the caller fills.
#pragma once
#include <cstdint>
#include <cstring>

#include "devicemodel/capability_blocks.h"

struct HvWRegionOptions_s {
  int32_t option;          // non-zero: the region requests also send the zoom position
  ModuleSpec module_spec;  // the channel's capability block; all zero when none is known
  int32_t people_flag;     // the detection can filter people
  int32_t vehicle_flag;    // ... vehicles

  HvWRegionOptions_s(int32_t zoom, const ModuleSpec* module, int32_t people, int32_t vehicle)
      : option(zoom), module_spec(), people_flag(people), vehicle_flag(vehicle) {
    if (module != nullptr)
      memcpy(&module_spec, module, sizeof module_spec);
    else
      memset(&module_spec, 0, sizeof module_spec);
  }
};
