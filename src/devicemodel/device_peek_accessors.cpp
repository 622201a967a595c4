// The per-channel accessors that stand with the context's reply peeks: the
// password-change verification test, the image-switch setter, and the
// setters and the flag-word getter of a given channel record.
#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "util/hvwlog.h"

// The device's own value decides unless it is 0 on a multi-sensor device; only then is the channel
// asked. For example, own value 0 and channel value 1 give 1 with multi_sensor set, but 0 without
// it.
int IPCDevice::IsSupportVerificationChangePassword(int32_t channel) {
  const int32_t own = module_spec_.verification_change_password;
  if (module_spec_.multi_sensor == 0 || own != 0) return own;
  // A negative channel means no channel to ask, so it gives 0 without the error log that an
  // unknown id causes.
  if (channel < 0) return 0;
  IPCChannel* c = channels_.FindById(channel);
  if (c == nullptr) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "IPCDevice:: IsSupport%s error, channel id not found!\n",
                 "VerificationChangePassword");
    return 0;
  }
  return c->GetModuleSpec()->verification_change_password;
}

int IPCDevice::SetImageSwitchConfig(int32_t channel, const ImageSwitchConfig& config) {
  // Without multi_sensor there is one device-level record, and the channel argument is ignored.
  if (module_spec_.multi_sensor == 0) {
    image_switch_ = config;
    return 0;
  }
  IPCChannel* c = channels_.FindById(channel);
  if (c == nullptr) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "IPCDevice:: Set%s error, channel id not found!\n",
                 "ImageSwitchConfig");
    return -1;
  }
  *c->GetImageSwitchConfig() = config;
  return 0;
}

namespace {

// Whether channel is one of list's records; a miss logs the member's name.
// The address is only compared, never read through, before it is found.
bool OwnChannel(IPCChannelList* list, const IPCChannel* channel, const char* verb, const char* what) {
  // Membership is settled before the callers dereference the pointer, so a record already removed
  // from the list is refused instead of written.
  if (channel != nullptr && list->indexOf(channel) >= 0) return true;
  hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "IPCDevice:: %s%s error, %s!\n", verb, what,
               channel == nullptr ? "no channel record" : "channel record not found");
  return false;
}

}  // namespace

int IPCDevice::SetChannelImageOption(IPCChannel* channel, int32_t scene, const ImageOption& option) {
  if (!OwnChannel(&channels_, channel, "Set", "ChannelImageOption")) return -1;
  // The getter serves as the range test for scene, so a bad scene is logged and returns -1 with
  // the channel unchanged.
  if (channel->GetImageOption(scene) == nullptr) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "IPCDevice:: SetChannelImageOption error, scene %d out of range!\n",
                 static_cast<int>(scene));
    return -1;
  }
  channel->SetImageOption(scene, option);
  return 0;
}

// Always writes to the given channel record, whereas SetImageSwitchConfig writes the device-level
// one when multi_sensor is 0.
int IPCDevice::SetChannelImageSwitchConfig(IPCChannel* channel, const ImageSwitchConfig& config) {
  if (!OwnChannel(&channels_, channel, "Set", "ChannelImageSwitchConfig")) return -1;
  *channel->GetImageSwitchConfig() = config;
  return 0;
}

int IPCDevice::SetChannelImageCapability(IPCChannel* channel, const ImageCapability& capability) {
  if (!OwnChannel(&channels_, channel, "Set", "ChannelImageCapability")) return -1;
  *channel->GetImageCapability() = capability;
  return 0;
}

// Returns -1 for a foreign or null channel and for a null word; *word is written only on success,
// so callers must check the result before reading it.
int IPCDevice::GetChannelLinkageWord(const IPCChannel* channel, int32_t* word) {
  if (!OwnChannel(&channels_, channel, "Get", "ChannelLinkageWord")) return -1;
  if (word == nullptr) {
    hvwlog_print(HVLOG_MODULE_BASE, HVLOG_ERROR, "IPCDevice:: GetChannelLinkageWord error, no output!\n");
    return -1;
  }
  *word = channel->GetLinkageWord();
  return 0;
}
