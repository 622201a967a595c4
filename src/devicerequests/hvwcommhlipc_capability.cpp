// Capability requests: the combined get of the detailed capability sections of
// exactly the modules a device's summary lists, and the multi-sensor summary.
// The template is built in a string, so a device with every capability (about
// 450 characters) is asked for whole.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/capability_blocks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr size_t kSectionLen = 64;

// Mode 1 asks the media server; other modes name "cet" for media encryption.
constexpr int32_t kCapabilityModeAll = 0;
constexpr int32_t kCapabilityModeMediaServer = 1;

}  // namespace

int HVWCOMMHLIPC::GetCapabilities(int32_t mode, int32_t msg_push, int32_t default_ap, const ModuleSpec* module,
                                  msgq* queue, IpcRequestTarget target) {
  if (module == nullptr) return -1;
  // The section's name for the target's channel.
  auto chn = [&target](const char* section) {
    char name[kSectionLen];
    if (ChannelSectionName(name, sizeof name, section, target.channel, target.device_type) != 0) return std::string();
    return std::string(name) + " ";
  };
  const bool all = mode == kCapabilityModeAll;
  std::string t;
  const int32_t audio = module->audio;
  if (all && (audio & (MS_AUDIO_SPEAKER | MS_AUDIO_MICROPHONE)) != 0) {
    t += "[audio_capability ";
    if ((audio & MS_AUDIO_MICROPHONE) != 0) t += "device_microphone ";
    if ((audio & MS_AUDIO_SPEAKER) != 0) t += "device_speaker ";
  }
  if (all && module->motor != 0) t += "[motor " + chn("capability");
  if (all && module->ptz != 0) t += "[ptz " + chn("capability");
  if (all && module->smart_detection != 0) t += "[smart_detection " + chn("capability");
  const int32_t images = module->image_list;
  if (all && module->image_capability != 0 &&
      (images & (MS_IMAGE_CLEAR_LICENCE | MS_IMAGE_SUPPLEMENT_LAMP | MS_IMAGE_SMART_WHITE_LAMP)) != 0) {
    t += "[image_capability ";
    if ((images & MS_IMAGE_SUPPLEMENT_LAMP) != 0) t += chn("supplement_lamp");
    if ((images & MS_IMAGE_SMART_WHITE_LAMP) != 0) t += chn("smart_white_lamp");
  }
  if (all && module->wireless_hotspot != 0 && default_ap != 0) t += "[wlan default_ap ";
  if (all && module->msg_push != 0 && msg_push != 0) t += "[msg_push " + chn("chn1_msg_push_info");
  if (all && module->ai_enhance_capability != 0) {
    t += "[ai_enhance_capability " + chn("traditional_enhance");
    if (module->ai_face_enhance != 0) t += chn("face_enhance");
    if (module->ai_people_gallery != 0) t += chn("people_gallery");
  }
  if (all && module->corridor_mode != 0) t += "[image " + chn("switch");
  // Asked for in every mode.
  if (module->playback_scale != 0) t += "[playback scale_capability ";
  if (module->personalized_audio_alarm != 0) t += "[alarm_audio_type_capability capability ";
  if (module->fish_eye != 0) t += "[fish_eye " + chn("capability");
  if (module->media_encrypt != 0)
    t += mode == kCapabilityModeMediaServer ? "[media_server media_encrypt " : "[cet media_encrypt ";
  if (t.empty()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::GetCapabilities no capability applies\n");
    return -1;
  }
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, -1, target);
}

int HVWCOMMHLIPC::GetMultiSensorInfo(msgq* queue, IpcRequestTarget target) {
  return SendRequest(kIpcKindGet, "[multi_sensor capability common_module_spec chn_info ", kIpcTimeoutMs, nullptr,
                     queue, -1, target);
}
