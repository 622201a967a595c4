// The greeter's per-channel section names, for its requests and readers.
// Pure function, any thread.
#pragma once
#include <string>

#include "devicemodel/hvwcommhlipc.h"

namespace devicerequests {

// chn<N>_greeter_<part> for a camera's channel N of 2 and up, else
// chn1_greeter_<part>. A channel the dictionary keeps no copy for keeps its
// own number, so its values are refused rather than sent as channel 1's.
inline std::string GreeterSection(const char* part, const IpcRequestTarget& target) {
  const std::string base = std::string("chn1_greeter_") + part;
  char name[64];
  if (HVWCOMMHLIPC::ChannelSectionName(name, sizeof name, base.c_str(), target.channel, target.device_type) != 0)
    return base;
  return name;
}

}  // namespace devicerequests
