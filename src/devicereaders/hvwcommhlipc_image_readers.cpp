// Readers of the image, image capability and AI enhance capability replies:
// flicker, the image list and switch, a scene's settings with its first area
// compensation region, the supplement lamp and night vision capability, and
// the AI enhance versions.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/image_records.h"
#include "devicereaders/ipc_reply.h"

namespace {

constexpr char kImage[] = "image";
// Size in bytes of the buffer that takes one night vision mode text in OnGetImageCapability.
constexpr size_t kModeTextLen = 256;
// Goes into family_face_max_num when the reply yields no number. The valid flag is then 0, which
// lets a caller tell this 5 from a 5 that the device reported.
constexpr int32_t kFamilyFaceDefault = 5;

// Night vision modes as bits of night_vision_mode_range.
int32_t NightVisionBit(const char* mode) {
  // Each known text has its own bit, so the results can be ORed together: "inf_night_vision" and
  // "auto" give 1 | 8 = 9. The match is exact and case-sensitive, and a text not listed here gives
  // 0, which leaves the caller's set unchanged.
  if (strcmp(mode, "inf_night_vision") == 0) return 1;
  if (strcmp(mode, "md_night_vision") == 0) return 2;
  if (strcmp(mode, "wtl_night_vision") == 0) return 4;
  if (strcmp(mode, "auto") == 0) return 8;
  return 0;
}

// A capability section that is per channel only on a camera's channel 2 and up.
std::string CameraChannelSection(const char* base, int32_t channel, int32_t device_type) {
  // With device_type 0, channel 2 and base "clear_licence" the result is "chn2_clear_licence".
  // Channels 0 and 1, and a nonzero device_type on whatever channel, give the bare base name.
  if (device_type != 0 || channel < 2) return base;
  return "chn" + std::to_string(channel) + "_" + base;
}

}  // namespace

// The status of the single text read is the return value, so a failed read reaches the caller. cap
// is the size of flicker in bytes.
int HVWCOMMHLIPC::OnGetFlicker(int32_t comm_id, char* flicker, size_t cap) {
  if (flicker == nullptr) return -1;
  return IpcReply(this, comm_id, kImage).In("switch").Text("flicker", flicker, cap);
}

// Returns 0 even when the mode could not be read; the return value says only that config was not
// null. The value goes to image_list_main_scene_mode and not to main_scene_mode, which
// OnGetImageSwitch fills, so both readers can share one config.
int HVWCOMMHLIPC::OnGetImageList(int32_t comm_id, ImageSwitchConfig* config, int32_t channel) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, kImage);
  // The temporary section name lives until the end of the whole statement, which covers both the
  // In call and the read chained to it.
  r.In(("chn" + std::to_string(channel) + "_image_list").c_str())
      .Int("main_scene_mode", &config->image_list_main_scene_mode);
  return 0;
}

int HVWCOMMHLIPC::OnGetImageSwitch(int32_t comm_id, ImageSwitchConfig* config, int32_t channel, int32_t recorder) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, kImage);
  // A second reader on the same section keeps its reads out of the return value, which comes from
  // r alone. A reply without night_vision_mode or another key read through extra therefore gives
  // the same result as one that has it.
  IpcReply extra(this, comm_id, kImage);
  if (recorder != 0) {
    // A recorder's section carries the number for every channel, so channel 1 gives "chn1_switch".
    // The string ends with this block, before the reads below, so In has to take what it needs
    // from the pointer during the call.
    const std::string section = "chn" + std::to_string(channel) + "_switch";
    r.In(section.c_str());
    extra.In(section.c_str());
  } else {
    r.InChannel("switch", channel, 0);
    extra.InChannel("switch", channel, 0);
  }
  r.Int("switch_mode", &config->switch_mode);
  r.Int("rotate_type", &config->rotate_type);
  r.Int("flip_type", &config->flip_type);
  r.Int("schedule_start_time", &config->schedule_start_time);
  r.Int("schedule_end_time", &config->schedule_end_time);
  extra.Int("main_scene_mode", &config->main_scene_mode);
  extra.Int("night_vision_mode", &config->night_vision_mode);
  extra.Int("wtl_intensity_level", &config->wtl_intensity_level);
  extra.Int("clear_licence_plate_mode", &config->clear_licence_plate_mode);
  return r.result();
}

// The scene's settings and its compensation regions sit in different sections and are read by two
// readers. The return value is 0 whatever was found, so a caller that must know which settings
// arrived has to preset the fields.
int HVWCOMMHLIPC::OnGetAreaCompensationRegion(int32_t comm_id, int32_t scene_type, HvWImageScene_s* scene,
                                              IpcRequestTarget target) {
  if (scene == nullptr) return -1;
  IpcReply r(this, comm_id, kImage);
  const char* base = SceneSectionName(scene_type);
  if (target.device_type != 0) {
    r.In(("chn" + std::to_string(target.channel) + "_" + base).c_str());
  } else {
    r.InChannel(base, target.channel, 0);
  }
  // Ties each reply key to the field it fills, so a further integer setting needs one more row and
  // no new call. The pointers lead into *scene and are used only by the loop after the table.
  const struct {
    const char* key;
    int32_t* field;
  } keys[] = {{"chroma", &scene->chroma},
              {"wb_R_gain", &scene->wb_R_gain},
              {"wb_G_gain", &scene->wb_G_gain},
              {"wb_B_gain", &scene->wb_B_gain},
              {"wb_type", &scene->wb_type},
              {"saturation", &scene->saturation},
              {"luma", &scene->luma},
              {"contrast", &scene->contrast},
              {"sharpness", &scene->sharpness},
              {"exp_gain", &scene->exp_gain},
              {"exp_type", &scene->exp_type},
              {"exp_level", &scene->exp_level},
              {"shutter", &scene->shutter},
              {"inf_type", &scene->inf_type},
              {"inf_start_time", &scene->inf_start_time},
              {"inf_end_time", &scene->inf_end_time},
              {"inf_sensitivity", &scene->inf_sensitivity},
              {"inf_delay", &scene->inf_delay},
              {"backlight", &scene->backlight},
              {"wide_dynamic", &scene->wide_dynamic},
              {"wd_gain", &scene->wd_gain},
              {"smartwtl", &scene->smartwtl},
              {"smartwtl_digital_level", &scene->smartwtl_digital_level},
              {"smartir", &scene->smartir},
              {"smartir_level", &scene->smartir_level},
              {"area_compensation", &scene->area_compensation}};
  for (const auto& k : keys) r.Int(k.key, k.field);
  IpcReply area(this, comm_id, kImage);
  // This section name is built from the scene type alone; target plays no part in choosing it,
  // unlike the settings section above.
  area.In(AreaCompensationSectionName(scene_type));
  // The number of x_coor entries stands for the number of regions. Only entry 0 is copied, so with
  // three regions listed region_count is 3 while region holds the first. With none listed, region
  // keeps what the caller had in it.
  scene->region_count = area.Count("x_coor");
  if (scene->region_count > 0) {
    area.IntAt("x_coor", 0, &scene->region.x_coor);
    area.IntAt("y_coor", 0, &scene->region.y_coor);
    area.IntAt("width", 0, &scene->region.width);
    area.IntAt("height", 0, &scene->region.height);
  }
  return 0;
}

// Lamp flags are only set and mode bits only added; nothing is cleared here. The caller has to
// pass a zeroed capability, or else bits from an earlier reply stay in it. A zero lamp,
// clear_licence or smart_white_lamp skips that item's reads, while the night vision modes are read
// on every call.
int HVWCOMMHLIPC::OnGetImageCapability(int32_t comm_id, ImageCapability* capability, int32_t lamp,
                                       int32_t clear_licence, int32_t smart_white_lamp, int32_t channel,
                                       int32_t device_type) {
  if (capability == nullptr) return -1;
  constexpr char kModule[] = "image_capability";
  IpcReply r(this, comm_id, kModule);
  // The night vision modes get their own reader so that a missing mode list does not affect
  // r.result().
  IpcReply modes(this, comm_id, kModule);
  r.InChannel("supplement_lamp", channel, device_type);
  modes.InChannel("supplement_lamp", channel, device_type);
  if (lamp != 0) {
    const int32_t n = r.Count("supplement_lamp_type");
    for (int32_t i = 0; i < n; ++i) {
      int32_t type = -1;
      if (r.IntAt("supplement_lamp_type", i, &type) != 0) continue;
      // The two tests are independent and run for each entry, so a list of 0 and 1 sets both
      // flags. Other type numbers are passed over.
      if (type == 0) capability->supplement_lamp_type0 = 1;  // infrared lamp
      if (type == 1) capability->supplement_lamp_type1 = 1;  // white lamp
    }
  }
  const int32_t n = modes.Count("night_vision_mode_range");
  for (int32_t i = 0; i < n; ++i) {
    // A fresh empty buffer for each entry, used only after a successful read, keeps one mode's
    // text from being counted again for the next.
    char mode[kModeTextLen] = "";
    if (modes.TextAt("night_vision_mode_range", i, mode) == 0)
      capability->night_vision_mode_range |= NightVisionBit(mode);
  }
  // This moves r away from the supplement lamp section, so the lamp types have to be read before
  // this point.
  if (clear_licence != 0)
    r.In(CameraChannelSection("clear_licence", channel, device_type).c_str())
        .Int("clear_licence_supported", &capability->clear_licence_supported);
  if (smart_white_lamp != 0)
    r.In(CameraChannelSection("smart_white_lamp", channel, device_type).c_str())
        .Int("smart_white_lamp_supported", &capability->smart_white_lamp_supported);
  return r.result();
}

// A null capability returns 0 here, not the -1 that the readers above give. The return value is 0
// in every case, so success has to be judged from the fields.
int HVWCOMMHLIPC::OnGetAiEnhanceCapability(int32_t comm_id, AICapability* capability, int32_t channel,
                                           int32_t device_type) {
  if (capability == nullptr) return 0;
  // Clears values left by an earlier reply. AICapability has to stay plain data for this, since
  // every byte of it is overwritten.
  memset(capability, 0, sizeof *capability);
  IpcReply r(this, comm_id, "ai_enhance_capability");
  r.InChannel("traditional_enhance", channel, device_type);
  r.Int("people_enhance_ver", &capability->people_enhance_ver);
  r.Int("vehicle_enhance_ver", &capability->vehicle_enhance_ver);
  r.InChannel("face_enhance", channel, device_type);
  // The status of this read decides both fields: a number from the reply goes with valid 1, the
  // default 5 with valid 0. The default is stored after the read, so it replaces whatever the
  // field held.
  if (r.Int("family_face_max_num", &capability->family_face_max_num) != 0) {
    capability->family_face_max_num = kFamilyFaceDefault;
    capability->family_face_max_num_valid = 0;
  } else {
    capability->family_face_max_num_valid = 1;
  }
  r.Text("face_gallery_ver", capability->face_gallery_ver);
  r.Text("face_compare_ver", capability->face_compare_ver);
  r.InChannel("people_gallery", channel, device_type).Text("people_gallery_ver", capability->people_gallery_ver);
  return 0;
}

// Reports success without reading a field from the reply.
int HVWCOMMHLIPC::OnSetImageFlicker(int32_t /*comm_id*/) { return 0; }
