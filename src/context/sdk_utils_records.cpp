/*
 * Keeps a flat snapshot of a device and, when given, a channel. The values are copied out of the
 * live objects into fixed buffers, so later copies and the short summary touch neither object. A
 * snapshot does not follow later changes to the device.
 */
#include "context/internal/sdk_utils_records.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "util/bounded_copy.h"

// ---- IPCDeviceChannelEntry ----

void IPCDeviceChannelEntry::Fill(IPCDevice* device, IPCChannel* channel) {
  // Clearing first means a null device yields an all-zero record, and a null channel leaves the
  // channel alias empty and its id 0.
  Clear();
  if (device == nullptr) return;
  deviceId = device->GetDeviceId();
  str_copy_bounded_utf8(cloudDeviceId, sizeof(cloudDeviceId), device->GetCloudDeviceId());
  str_copy_bounded_utf8(alias, sizeof(alias), device->GetChannelAlias(0));
  deviceType = device->GetType();
  // Without a channel the flag says whether the device is listed; with one, the channel's online
  // state replaces it below.
  channelFlag = device->IsInList(kDeviceListKindAny) ? 1 : 0;
  if (channel != nullptr) {
    str_copy_bounded_utf8(channelAlias, sizeof(channelAlias), channel->GetAlias());
    channelId = channel->GetChannelId();
    channelFlag = channel->IsOnline() ? 1 : 0;
  }
}

void IPCDeviceChannelEntry::CopyFrom(const IPCDeviceChannelEntry& other) {
  if (this == &other) return;
  deviceId = other.deviceId;
  std::memcpy(cloudDeviceId, other.cloudDeviceId, sizeof(cloudDeviceId));
  std::memcpy(channelAlias, other.channelAlias, sizeof(channelAlias));
  std::memcpy(alias, other.alias, sizeof(alias));
  channelId = other.channelId;
  channelFlag = other.channelFlag;
  deviceType = other.deviceType;
}

void IPCDeviceChannelEntry::Clear() {
  deviceId = 0;
  std::memset(cloudDeviceId, 0, sizeof(cloudDeviceId));
  std::memset(channelAlias, 0, sizeof(channelAlias));
  std::memset(alias, 0, sizeof(alias));
  channelId = 0;
  channelFlag = 0;
  deviceType = 0;
}

void IPCDeviceChannelEntry::ToSummary(IPCDeviceChannelSummary* out) const {
  if (out == nullptr) return;
  std::memset(out->cloudDeviceId, 0, sizeof(out->cloudDeviceId));
  str_copy_bounded(out->cloudDeviceId, sizeof(out->cloudDeviceId), cloudDeviceId);
  // A negative channel id is reported as 0, so -1 becomes 0 while 3 stays 3.
  out->channelId = channelId < 0 ? 0 : channelId;
}
