// Image setting requests: the day/night switch and its schedule, flip and
// rotation, flicker, night vision, white light, per-scene exposure, white
// balance, infrared and wide-dynamic settings, area compensation regions, and
// the control-info and AI enhance capability gets. The target is a copy: the
// recorder form asks the recorder itself without touching the caller's.
#include "devicemodel/hvwcommhlipc.h"

#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/image_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kImage[] = "image";
constexpr int32_t kBacklightWideDynamic = 2;  // "wide_dynamic" of the backlight enumeration
constexpr int32_t kSmartWtlManual = 2;        // "manual"
constexpr int32_t kWbLocked = 1;              // "locked"
constexpr int32_t kLockSourceRemote = 0;      // "remote"

// A per-channel image section: on a recorder "chn<channel>_<base>" of the
// recorder itself (the copy's channel becomes -1); on a camera the base name,
// which IpcRequest names for the channel.
std::string RecorderOrChannel(const char* base, IpcRequestTarget* target) {
  // Device type 0 is the camera case and leaves the target unchanged. For any other type, channel
  // 3 and base switch give chn3_switch, and the channel must be read into the name before it is
  // replaced by -1.
  if (target->device_type == 0) return base;
  const std::string section = "chn" + std::to_string(target->channel) + "_" + base;
  target->channel = -1;
  return section;
}

IpcRequest& IntIfPositive(IpcRequest& r, const char* key, int32_t value) { return value > 0 ? r.Int(key, value) : r; }

}  // namespace

int HVWCOMMHLIPC::GetImageSwitch(msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kImage, target);
  // The bare section name is used for every device type, leaving the channel to IpcRequest.
  // GetChannelImageSwitch is the form that puts a recorder's channel into the name itself.
  r.Section("switch");
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetChannelImageSwitch(msgq* queue, IpcRequestTarget target) {
  // This must run before the request is constructed, because it may rewrite target and the request
  // is built from the rewritten copy.
  const std::string section = RecorderOrChannel("switch", &target);
  IpcRequest r(this, kImage, target);
  r.Section(section.c_str());
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetImageList(msgq* queue, IpcRequestTarget target) {
  // The chn name is used whatever the device type, so channel 2 asks for chn2_image_list even on a
  // camera. The name is built first because the next line discards the channel.
  const std::string section = "chn" + std::to_string(target.channel) + "_image_list";
  target.channel = -1;
  IpcRequest r(this, kImage, target);
  r.Section(section.c_str());
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetAreaCompensationRegion(int32_t scene, msgq* queue, IpcRequestTarget target, int32_t region) {
  // The scene picks both names used here: the section holding the settings and, when region is
  // nonzero, the table of regions that is asked for along with it.
  const std::string section = RecorderOrChannel(SceneSectionName(scene), &target);
  IpcRequest r(this, kImage, target);
  r.Section(section.c_str());
  // The region table is not kept per channel.
  if (region != 0) r.Key(AreaCompensationSectionName(scene));
  return r.Send(kIpcKindGet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::AddAreaCompensationRegions(const HvWAreaRegionList_s* list, msgq* queue, IpcRequestTarget target,
                                             int32_t scene) {
  // Only null and too long lists are refused. With a count of 0 the loop stores nothing, and the
  // action is still sent naming the region table.
  if (list == nullptr || list->count > kAreaRegionMax) return -1;
  const char* area = AreaCompensationSectionName(scene);
  IpcRequest r(this, kImage, target);
  // The loop below uses the request's comm id directly with the engine, so a request that failed
  // to start has to be given up before that id is used.
  if (r.result() != 0) return r.result();
  int rc = 0;
  // Both loops test rc, so the first refused value stops all further writes and its error code is
  // the one returned.
  for (int32_t i = 0; i < list->count && rc >= 0; ++i) {
    const HvWRegionRect_s& g = list->regions[i];
    const struct {
      const char* key;
      int32_t value;
    } keys[] = {{"x_coor", g.x_coor}, {"y_coor", g.y_coor}, {"width", g.width}, {"height", g.height}};
    for (const auto& k : keys) {
      // The value is filed under the request's comm id, the table name and the row index i, so
      // region 1 has its four keys at index 1. The action below then only needs to name the table
      // for that same id.
      if (rc >= 0) rc = engine_->SetValueIntInGroupByIndex(r.comm_id(), k.value, i, k.key, area, kImage);
    }
  }
  // A partly stored list is not sent: the method leaves before the action is opened, so the device
  // does not receive some regions without the others.
  if (rc < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: area region refused, %d\n", rc);
    return rc;
  }
  r.Open("add_ac_regions").Key(area).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetFlicker(const char* flicker, msgq* queue, IpcRequestTarget target) {
  if (flicker == nullptr) return -1;
  IpcRequest r(this, kImage, target);
  r.Open("switch").Text("flicker", flicker).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetImageFlipRotate(const ImageSwitchConfig* config, int32_t selector, msgq* queue,
                                     IpcRequestTarget target) {
  if (config == nullptr) return -1;
  IpcRequest r(this, kImage, target);
  r.Open("switch");
  // The selector is a bit mask: 1 sends the flip, 2 the rotation and 3 both. Fields that are not
  // selected stay out of the request, so config need not hold valid values for them.
  if ((selector & 1) != 0) r.Int("flip_type", config->flip_type);
  if ((selector & 2) != 0) r.Int("rotate_type", config->rotate_type);
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetNightVisionMode(const ImageSwitchConfig* config, msgq* queue, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  IpcRequest r(this, kImage, target);
  // Of the whole config only this field is read, so a caller may leave the rest unset.
  // SetImageSwitch is the one that writes the full group.
  r.Open("switch").Int("night_vision_mode", config->night_vision_mode).Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetImageSwitch(const ImageSwitchConfig* config, msgq* queue, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  const std::string section = RecorderOrChannel("switch", &target);
  IpcRequest r(this, kImage, target);
  r.Open(section.c_str())
      .Int("switch_mode", config->switch_mode)
      .Int("rotate_type", config->rotate_type)
      .Int("flip_type", config->flip_type)
      .Int("schedule_start_time", config->schedule_start_time)
      .Int("schedule_end_time", config->schedule_end_time)
      .Int("night_vision_mode", config->night_vision_mode);
  // The main scene mode is added only when the config marks it with exactly 1; otherwise the
  // request leaves that key out instead of sending an unused value.
  if (config->image_list_main_scene_mode == 1) r.Int("main_scene_mode", config->main_scene_mode);
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetWideDynamic(int32_t use_wide_dynamic, int32_t enabled, int32_t gain, msgq* queue,
                                 IpcRequestTarget target) {
  const char* key = use_wide_dynamic != 0 ? "wide_dynamic" : "backlight";
  // The two keys encode the same switch differently. wide_dynamic takes enabled as it is, while
  // backlight takes an enumeration: enabled 1 becomes 2, and enabled 0 stays 0.
  const int32_t value = use_wide_dynamic != 0 ? enabled : (enabled != 0 ? kBacklightWideDynamic : 0);
  IpcRequest r(this, kImage, target);
  r.Open("common").Int(key, value);
  // The gain goes along only when the feature is being turned on. Turning it off sends the switch
  // alone, so the gain argument is ignored.
  if (value != 0) r.Int("wd_gain", gain);
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetSmartWhiteLight(int32_t mode, int32_t level, int32_t white_light_mode, msgq* queue,
                                     IpcRequestTarget target) {
  IpcRequest r(this, kImage, target);
  // The flag chooses between two places for the level. When it is nonzero, mode is written and
  // level follows only in manual mode. When it is 0, level goes to wtl_intensity_level and mode is
  // not used.
  if (white_light_mode != 0) {
    r.Open("common").Int("smartwtl", mode);
    if (mode == kSmartWtlManual) r.Int("smartwtl_level", level);
  } else {
    r.Open("switch").Int("wtl_intensity_level", level);
  }
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetImageBasics(int32_t luma, int32_t contrast, int32_t saturation, int32_t sharpness, msgq* queue,
                                 IpcRequestTarget target) {
  IpcRequest r(this, kImage, target);
  // The same values are written to all three sections in one request, each closed before the next
  // is opened. Values of 0 or less are skipped, so luma 50 with the others 0 sends just luma in
  // day, night and common.
  for (const char* section : {"day", "night", "common"}) {
    r.Open(section);
    IntIfPositive(r, "luma", luma);
    IntIfPositive(r, "contrast", contrast);
    IntIfPositive(r, "saturation", saturation);
    IntIfPositive(r, "sharpness", sharpness);
    r.Close();
  }
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::SetImageSceneParam(const HvWImageScene_s* scene, int32_t param, msgq* queue, IpcRequestTarget target,
                                     int32_t scene_type, int32_t exposure_level, int32_t smart_ir) {
  if (scene == nullptr) return -1;
  // Rows without their capability send the row that stands in for them.
  if (param == 6 && exposure_level == 0) param = 7;
  // Both smart infrared rows fall back to the infrared type: param 9 with smart_ir 0 sends
  // inf_type and wtl_type, and scene->smartir_level is not read.
  if ((param == 8 || param == 9) && smart_ir == 0) param = 11;
  // Number 10 is a gap in the switch below. Without this check it would reach the default branch
  // and write smartwtl_digital_level. As nothing is sent, the 0 returned does not promise an
  // answer.
  if (param < 0 || param == 10 || param > 23) return 0;  // no such parameter: nothing to send
  const std::string section = RecorderOrChannel(SceneSectionName(scene_type), &target);
  IpcRequest r(this, kImage, target);
  r.Open(section.c_str());
  switch (param) {
    case 0:
      r.Int("luma", scene->luma);
      break;
    case 1:
      r.Int("contrast", scene->contrast);
      break;
    case 2:
      r.Int("saturation", scene->saturation);
      break;
    case 3:
      r.Int("sharpness", scene->sharpness);
      break;
    case 4:
      r.Int("exp_type", scene->exp_type);
      break;
    case 5:
      r.Int("exp_gain", scene->exp_gain);
      break;
    case 6:
      r.Int("exp_level", scene->exp_level);
      break;
    case 7:
      r.Int("shutter", scene->shutter);
      break;
    case 8:
      r.Int("smartir", scene->smartir);
      break;
    case 9:
      r.Int("smartir_level", scene->smartir_level);
      break;
    case 11:
      // Rows 11 to 13 write one inf_ field of the scene to two keys, so the wtl_ key is kept equal
      // to its inf_ counterpart. Any wtl_ value read earlier is overwritten.
      r.Int("inf_type", scene->inf_type).Int("wtl_type", scene->inf_type);
      break;
    case 12:
      r.Int("inf_delay", scene->inf_delay).Int("wtl_delay", scene->inf_delay);
      break;
    case 13:
      r.Int("inf_sensitivity", scene->inf_sensitivity).Int("wtl_sensitivity", scene->inf_sensitivity);
      break;
    case 14:
      // Start and end go together, so the schedule is not changed by halves.
      r.Int("inf_start_time", scene->inf_start_time).Int("inf_end_time", scene->inf_end_time);
      break;
    case 15:
      r.Int("wide_dynamic", scene->wide_dynamic);
      break;
    case 16:
      r.Int("wd_gain", scene->wd_gain);
      break;
    case 17:
      r.Int("area_compensation", scene->area_compensation);
      break;
    case 18:
      r.Int("wb_type", scene->wb_type);
      // The source of the lock matters only for a locked white balance: wb_type 1 adds lock_source
      // 0, and other types send wb_type alone.
      if (scene->wb_type == kWbLocked) r.Int("lock_source", kLockSourceRemote);
      break;
    case 19:
      r.Int("wb_R_gain", scene->wb_R_gain);
      break;
    case 20:
      r.Int("wb_G_gain", scene->wb_G_gain);
      break;
    case 21:
      r.Int("wb_B_gain", scene->wb_B_gain);
      break;
    case 22:
      r.Int("smartwtl", scene->smartwtl);
      break;
    // After the range check above only 23 can arrive here. Raising that upper limit without adding
    // a case would send this key for the new number too.
    default:
      r.Int("smartwtl_digital_level", scene->smartwtl_digital_level);
      break;
  }
  r.Close();
  return r.Send(kIpcKindSet, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetDeviceControlInfo(const ModuleSpec* module, msgq* queue, IpcRequestTarget target) {
  if (module == nullptr) return -1;
  char switch_section[64];
  // The channel's switch section is named before any template text is built, so a failure here
  // ends the call with nothing sent.
  if (ChannelSectionName(switch_section, sizeof switch_section, "switch", target.channel, target.device_type) != 0)
    return -1;
  // Each part is appended to the template as its own text (never formatted
  // from the template into itself).
  std::string t;
  // The order of the parts is fixed, and each name ends in a space that separates it from what
  // follows. The led and target_track parts are added only when the module has them.
  if (module->led != 0) t += "[led config ";
  if (module->target_track != 0) t += "[target_track target_track_info ";
  // audio is a bit mask. The group is opened once if either bit is set, then names the parts
  // present: both bits give "[audio_config microphone speaker ".
  if ((module->audio & (MS_AUDIO_SPEAKER | MS_AUDIO_MICROPHONE)) != 0) {
    t += "[audio_config ";
    if ((module->audio & MS_AUDIO_MICROPHONE) != 0) t += "microphone ";
    if ((module->audio & MS_AUDIO_SPEAKER) != 0) t += "speaker ";
  }
  // The image part is added unconditionally, so the template is not empty even for a module with
  // none of the optional parts.
  t += std::string("[image ") + switch_section + " common ";
  // The finished template goes straight to SendRequest under a fresh comm id, without an
  // IpcRequest, since no values have to be stored for a get.
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}

int HVWCOMMHLIPC::GetAiEnhanceCapability(const ModuleSpec* module, msgq* queue, IpcRequestTarget target) {
  if (module == nullptr) return -1;
  if (module->ai_enhance_capability == 0) return 0;  // nothing to ask for
  IpcRequest r(this, "ai_enhance_capability", target);
  // This section is asked for whenever the module has the capability at all; the next two join the
  // same request only if their own flags are set.
  r.Section("traditional_enhance");
  if (module->ai_face_enhance != 0) r.Section("face_enhance");
  if (module->ai_people_gallery != 0) r.Section("people_gallery");
  return r.Send(kIpcKindGet, kIpcTimeoutMs, queue);
}
