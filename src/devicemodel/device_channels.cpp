// IPCDevice channel helpers and the hidden-channel display flags.
#include "devicemodel/device.h"

#include <cstring>

#include "util/bounded_copy.h"

namespace {
// Base position of a list kind inside ChannelsHidden: kind 1 at 0, kind 0 at 256.
int32_t device_hidden_base(int32_t kind) {
  if (kind == 1) return 0;
  if (kind == 0) return kHiddenChannelMax;
  return -1;
}

// The display name of a channel: "Channel %d" with the 1-based number, then
// "-" and the name when the channel is in use.
void device_format_channel_name(IPCChannel* c) {
  ChannelBaseInfo* b = c->GetBaseInfo();
  if (b->in_use != 0 && b->name[0] != '\0') {
    str_format_bounded(b->display_name, sizeof(b->display_name), "Channel %d-%s", ChannelIdToNumber(b->channel_id),
                       b->name);
  } else {
    str_format_bounded(b->display_name, sizeof(b->display_name), "Channel %d", ChannelIdToNumber(b->channel_id));
  }
}
}  // namespace

int32_t IPCDevice::GetChannelCount() const {
  return module_spec_.multi_sensor != 0 ? common_module_spec_.max_channels : module_spec_.max_channels;
}

// The channel count comes from device replies; the hidden-channel flags cover
// 256 channels, and no device has more, so a larger count is not believed.
constexpr int32_t kDeviceMaxChannels = 256;

int IPCDevice::EnsureChannels() {
  int32_t want = GetChannelCount();
  if (want > kDeviceMaxChannels) want = kDeviceMaxChannels;
  while (channels_.count() < want) {
    IPCChannel* c = new (std::nothrow) IPCChannel();
    if (c == nullptr) return -1;
    c->SetChannelId(channels_.count());
    if (channels_.add(c) != 0) {
      delete c;
      return -1;
    }
  }
  return 0;
}

int32_t IPCDevice::CountEnabledChannels() {
  int32_t n = 0;
  for (int32_t i = 0; i < channels_.count(); ++i) {
    IPCChannel* c = channels_.get(i);
    if (c != nullptr && c->IsEnabled() != 0) ++n;
  }
  return n;
}

int32_t IPCDevice::IsChannelInUse(int32_t channel_id) {
  IPCChannel* c = channels_.FindById(channel_id);
  return c != nullptr ? c->IsEnabled() : 0;
}

int IPCDevice::HasChannelCapabilityBit(int32_t channel_id, int32_t position) {
  if (GetType() != DEVICE_TYPE_RECORDER) return 0;
  IPCChannel* c = channels_.FindById(channel_id);
  return c != nullptr ? c->HasCapabilityFlag(position) : 0;
}

int IPCDevice::ApplyChannelAuthority(const ChannelAuthority* data) {
  if (data == nullptr || capability_version_number(data->version) <= 10) return -1;
  module_spec_.max_channels = data->channel_count;
  module_spec_.reonboarding = data->reonboarding;
  EnsureChannels();
  for (int32_t i = 0; i < data->entry_count && data->entries != nullptr; ++i) {
    const ChannelAuthorityEntry& e = data->entries[i];
    if (e.number < 1) continue;
    IPCChannel* c = channels_.get(e.number - 1);
    if (c == nullptr) continue;  // numbers beyond the list are skipped
    c->SetEnabled(1);
    char name[sizeof(e.name) + 1];
    memcpy(name, e.name, sizeof(e.name));
    name[sizeof(e.name)] = '\0';
    c->SetAlias(name);
  }
  if (base_.Type == DEVICE_TYPE_RECORDER) {
    for (int32_t i = 0; i < channels_.count(); ++i) {
      IPCChannel* c = channels_.get(i);
      if (c != nullptr) device_format_channel_name(c);
    }
  }
  return 0;
}

int IPCDevice::IsSingleCamera() const {
  return (base_.Type == DEVICE_TYPE_CAMERA && module_spec_.multi_sensor == 0) ? 1 : 0;
}

const char* IPCDevice::GetChannelAlias(int32_t channel_id) {
  if (IsSingleCamera()) return base_.Alias;
  IPCChannel* c = channels_.FindById(channel_id);
  return c != nullptr ? c->GetDisplayName() : nullptr;
}

// A single camera has no channel records of its own (a camera added by
// address never gets one), so its lists live on the device record.
HvArrayList<IPCPRESET_s>* IPCDevice::GetPresetList(int32_t index) {
  if (IsSingleCamera()) return &presets_;
  IPCChannel* c = channels_.get(index < 0 ? 0 : index);
  return c != nullptr ? c->GetPresetList() : nullptr;
}

HvArrayList<IPCTOUR_s>* IPCDevice::GetTourList(int32_t index) {
  if (IsSingleCamera()) return &tours_;
  IPCChannel* c = channels_.get(index < 0 ? 0 : index);
  return c != nullptr ? c->GetTourList() : nullptr;
}

int IPCDevice::IsChannelHidden(int32_t channel, int32_t kind) const {
  int32_t base = device_hidden_base(kind);
  if (base < 0 || channel < 0 || channel >= kHiddenChannelMax) return 0;
  return channels_hidden_[base + channel] == '1' ? 1 : 0;
}

int IPCDevice::SetChannelHidden(int hidden, int32_t channel, int32_t kind) {
  int32_t base = device_hidden_base(kind);
  if (base < 0 || channel < 0 || channel >= kHiddenChannelMax) return -1;
  channels_hidden_[base + channel] = hidden ? '1' : '0';
  return 0;
}

int IPCDevice::SetHideInactive(int32_t value, int32_t kind) {
  int32_t base = device_hidden_base(kind);
  if (base < 0) return -1;
  int32_t bit = kind == 1 ? 0x2 : 0x1;
  hide_inactive_ = value ? (hide_inactive_ | bit) : (hide_inactive_ & ~bit);
  for (int32_t i = 0; i < channels_.count(); ++i) {
    IPCChannel* c = channels_.get(i);
    if (c == nullptr || c->IsEnabled() != 0) continue;
    int32_t id = c->GetChannelId();
    if (id < 0 || id >= kHiddenChannelMax) continue;
    channels_hidden_[base + id] = value ? '1' : '0';
  }
  return 0;
}

int IPCDevice::GetHideInactive(int32_t kind) const {
  if (kind == 1) return (hide_inactive_ >> 1) & 1;
  if (kind == 0) return hide_inactive_ & 1;
  return 0;
}

void IPCDevice::SetChannelsHidden(const char* text) {
  if (text == nullptr) return;
  size_t n = strnlen(text, kChannelsHiddenLen);
  memcpy(channels_hidden_, text, n);
}
