// Small records of the SDK: the device-channel entry of the cloud-service
// lists with its summary, and (from the stores, one type for both) the window
// of a video layout. Plain values; the owner's lock (if any) guards them.
#pragma once
#include <cstdint>

#include "stores/layout_window.h"

class IPCDevice;
class IPCChannel;

struct IPCDeviceChannelSummary {
  char cloudDeviceId[65];  // zero-padded
  int32_t channelId;       // a negative id is stored as 0
};

struct IPCDeviceChannelEntry {
  int64_t deviceId;
  char cloudDeviceId[65];
  char channelAlias[128];
  char alias[65];     // the device's (its channel 0's) alias
  int32_t channelId;  // 0 for the device itself
  uint8_t channelFlag;
  int32_t deviceType;

  // From the device, and when channel is given from that channel of it. The
  // device flag says the device belongs to some list; a channel's is whether
  // it is online. Texts are cut on a character boundary. The caller holds the
  // device-list lock.
  void Fill(IPCDevice* device, IPCChannel* channel);
  void CopyFrom(const IPCDeviceChannelEntry& other);
  void Clear();
  void ToSummary(IPCDeviceChannelSummary* out) const;
};
