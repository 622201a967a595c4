// The two per-channel accessors that stand with the context's reply peeks:
// the password-change verification test and the image-switch setter.
#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "util/hvwlog.h"

int IPCDevice::IsSupportVerificationChangePassword(int32_t channel) {
  const int32_t own = module_spec_.verification_change_password;
  if (module_spec_.multi_sensor == 0 || own != 0) return own;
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
