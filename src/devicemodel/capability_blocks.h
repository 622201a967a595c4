// Fixed-layout capability blocks of devices and channels. Each block is stored
// as the lowercase hex text of its raw bytes, so every size and offset here is a
// file format: packed little-endian structs, pinned by static_asserts.
// Plain data: no locks; the owner's device-list lock guards every block.
#pragma once
#include <cstddef>
#include <cstdint>

// The float and double fields are stored as raw bytes, so a platform with other widths would read
// different values from the same text.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "blocks need IEEE-754 f32/f64");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "capability blocks are stored little-endian"
#endif

// Several of these constants are array widths inside the stored blocks, so changing one changes
// the format. Raising kModuleSpecVersionCount from 8 to 9 would add 16 bytes to three tables, 48
// in all, and the ModuleSpec asserts would stop the build.
enum {
  kModuleSpecVersionLen = 16,
  kModuleSpecVersionCount = 8,
  kModuleSpecExstreamMax = 8,
  kModuleSpecPageMax = 8,
  kAudioRateMax = 5,
  kAudioEncodeMax = 10,
  kScalePairMax = 16,
  // Longest scale text capability_parse_scale looks at; characters after the twentieth are cut off
  // before the slash is searched.
  kScaleTextMax = 20,
  // Size of one ScalePair, which becomes 16 hex characters in the stored text.
  kScaleStoredBytes = 8,
  // These three widths also bound the counts that fish_eye_capability_from_values takes from a
  // reply, so a count of 9 top modes is stored as 5.
  kFishEyeSetModeMax = 2,
  kFishEyeTopModeMax = 5,
  kFishEyeWallModeMax = 3,
  // One character per flag, with no extra byte for a terminator.
  kCapabilityFlagCount = 256,
};

// Bits of the ModuleSpec list words.
enum : int32_t {
  // The same values recur across the groups: 0x1 stands for a speaker in one list word and timed
  // recording in another. A bit has meaning only together with the word it was read from.
  MS_AUDIO_SPEAKER = 0x1,
  MS_AUDIO_MICROPHONE = 0x2,
  MS_RECORD_TIMING = 0x1,
  MS_RECORD_MOTION = 0x2,
  MS_DOWNLOAD_VIDEO = 0x1,
  // Skips 0x2 to 0x8, so the download bits are not consecutive and cannot be derived by counting
  // up from MS_DOWNLOAD_VIDEO.
  MS_DOWNLOAD_CONDENSE_VIDEO = 0x10,
  // The image bits combine freely: 0x5 means expose and supplement lamp together, so test them
  // with a mask and not by equality.
  MS_IMAGE_EXPOSE = 0x1,
  MS_IMAGE_CLEAR_LICENCE = 0x2,
  MS_IMAGE_SUPPLEMENT_LAMP = 0x4,
  MS_IMAGE_SMART_WHITE_LAMP = 0x8,
  MS_ALARM_SOUND = 0x1,
  MS_ALARM_LIGHT = 0x2,
};

#pragma pack(push, 1)

// The 900 bytes of this struct become 1800 hex characters. Inserting or reordering a field shifts
// the meaning of text already stored. A field appended at the end would read as zero from an
// 1800-character text, and capability_block_from_hex would return 1 for it because the length no
// longer matches.
struct ModuleSpec {
  // Fills bytes 0 to 15, which is why the first number starts at 16.
  char app_version[16];
  int32_t led;
  int32_t motor;
  int32_t ptz;
  int32_t change_password;
  int32_t local_storage;
  int32_t network;
  int32_t max_channels;
  int32_t record_max_slot_cnt;
  int32_t event_motion;
  int32_t event_tamper;
  int32_t msg_push;
  int32_t fish_eye;
  int32_t event_notification;
  int32_t playback;
  int32_t preview;
  int32_t video_codec;
  int32_t audio;
  int32_t record_type;
  int32_t download;
  int32_t video_share;
  int32_t device_share;
  // Eight rows of 16 bytes, so row n starts at 100 + 16 * n and row 3 at 148. The count of this
  // table comes straight after it, as it does for the relay and p2p tables.
  char streaming_support_versions[kModuleSpecVersionCount][kModuleSpecVersionLen];
  int32_t streaming_version_count;
  int32_t stream_max_sessions;
  char relay_support_versions[kModuleSpecVersionCount][kModuleSpecVersionLen];
  int32_t relay_version_count;
  char p2p_support_versions[kModuleSpecVersionCount][kModuleSpecVersionLen];
  int32_t p2p_version_count;
  // Eight words at 500 to 531 with their count at 532. The array has its full width in the stored
  // text whatever the count is.
  int32_t exstreams[kModuleSpecExstreamMax];
  int32_t exstream_count;
  // A number, kept apart from the text timing_reboot_version at 880; the two are separate fields
  // and setting one does not touch the other.
  int32_t timing_reboot;
  int32_t backlight_coexistence;
  int32_t wireless_hotspot;
  int32_t lens_mask;
  int32_t target_track;
  // A single word; the speed pairs themselves are held in ScaleCapability.
  int32_t playback_scale;
  int32_t msg_alarm;
  int32_t video_detection_digital_sensitivity;
  int32_t image_capability;
  int32_t image_list;
  int32_t msg_alarm_list;
  int32_t client_info;
  int32_t wifi_connection_info;
  int32_t smart_detection;
  int32_t smart_msg_push_capability;
  // Unlike the version tables, this array has no count after it, so the block itself does not tell
  // how many of the eight words were filled.
  int32_t support_get_by_page[kModuleSpecPageMax];
  int32_t video_message;
  int32_t media_encrypt;
  int32_t multi_user;
  int32_t auth_encrypt;
  // First of seven 16-byte texts in a row, covering 644 to 755. Their width is a multiple of four,
  // which keeps the numbers after them on 4-byte offsets even though the struct is packed.
  char storage_api_version[16];
  char passenger_flow[16];
  char heatmap[16];
  char cpe_version[16];
  char greeter[16];
  char ssl_cer_version[16];
  char cloud_storage_version[16];
  int32_t reonboarding;
  int32_t ai_enhance_capability;
  int32_t linkage_capability;
  int32_t msg_alarm_separate_list;
  int32_t verification_change_password;
  int32_t corridor_mode;
  int32_t arming_schedule_max_num;
  int32_t ai_traditional_enhance;
  int32_t ai_face_enhance;
  int32_t personalized_audio_alarm;
  int32_t multi_sensor;
  int32_t ai_people_gallery;
  int32_t custom_area_compensation;
  // Another 16-byte text between numbers: it takes 808 to 823, and the next word starts at 824.
  char ae_weighting_table_resolution[16];
  int32_t custom_auto_mode_exposure_level;
  int32_t ir_exposure_control;
  int32_t smart_ir_exposure_control;
  int32_t weather_forecast;
  int32_t audio_lib;
  int32_t audio_alarm_clock;
  int32_t hums_config;
  int32_t smart_codec;
  char playback_version[16];
  int32_t flicker_support_version;
  int32_t osd_capability;
  char timing_reboot_version[16];
  // The last word, at 896, closes the block at 900 bytes.
  int32_t audio_capability;
};

// Sound settings and lists in 96 bytes, or 192 hex characters. The two lists are fixed arrays with
// a separate count, and a reader has to keep to the array width even when a stored count is
// larger, because decoding the hex text does not check counts.
struct AudioCapability {
  int32_t device_flag1;
  int32_t device_flag2;
  // Sits five words ahead of rates, not next to it, so the count and the list cannot be handled as
  // one run of memory.
  int32_t rate_count;
  int32_t control_flag;
  int32_t mic_volume;
  int32_t control_flag2;
  int32_t speaker_volume;
  int32_t rates[kAudioRateMax];
  int32_t mic_setting;
  // Here the count comes before its list, the reverse of the order in FishEyeCapability.
  int32_t encode_count;
  int32_t encode_types[kAudioEncodeMax];
};

// Twelve words, picture_number and a filler come before the first double. The whole block is 88
// bytes, or 176 hex characters.
struct MotorCapability {
  int32_t x_coord_min;
  int32_t x_coord_max;
  int32_t y_coord_min;
  int32_t y_coord_max;
  int32_t x_max_speed;
  int32_t y_max_speed;
  int32_t simultaneous;
  int32_t preset;
  int32_t calibrate;
  int32_t scan_tour;
  int32_t multipoint_tour;
  int32_t panorama;
  int32_t picture_number;
  // Brings overlap_width_percent to offset 56, a multiple of 8. Packing adds no padding of its
  // own, so removing this word would move every later field by 4 bytes.
  int32_t unused52;
  double overlap_width_percent;
  int32_t panorama_x_coord_start;
  int32_t panorama_x_coord_end;
  double distortion_correction_k1;
  double distortion_correction_k2;
};

// Has some fields in common with MotorCapability but at other offsets: overlap_width_percent is at
// 80 here and at 56 there. The two blocks therefore cannot be copied over each other as bytes.
struct PTZCapability {
  // Each range is a pair of floats, 8 bytes, so pan, tilt and zoom start at 0, 8 and 16.
  float position_pan_range[2];
  float position_tilt_range[2];
  float position_zoom_range[2];
  float speed_pan_max;
  float speed_tilt_max;
  float speed_zoom_max;
  int32_t home_position_mode;
  int32_t absolute_move_supported;
  int32_t relative_move_supported;
  int32_t continuous_move_supported;
  int32_t preset_supported;
  int32_t preset_number_max;
  int32_t calibrate_supported;
  int32_t scan_tour_supported;
  int32_t multipoint_tour_supported;
  int32_t panorama_supported;
  int32_t picture_number;
  double overlap_width_percent;
  int32_t panorama_x_coord_start;
  int32_t panorama_x_coord_end;
  double distortion_correction_k1;
  double distortion_correction_k2;
  int32_t tour_supported;
  int32_t tour_number_max;
  int32_t tour_spots_number_max;
  // Two words at 124 and 128; park_time_range has the same shape at 136.
  int32_t tour_stay_time_range[2];
  int32_t park_supported;
  int32_t park_time_range[2];
  int32_t park_support_mode_list;
  // Rounds the size from 148 up to 152, a multiple of 8. The bytes are part of the stored text
  // like any others, so zero the block before filling it to keep equal blocks equal as text.
  uint8_t unused148[4];
};

// Five whole words, unlike the MS_IMAGE bits, which pack several image features into one word. The
// two lamp types have a word each.
struct ImageCapability {
  int32_t clear_licence_supported;
  int32_t supplement_lamp_type0;
  int32_t supplement_lamp_type1;
  int32_t smart_white_lamp_supported;
  int32_t night_vision_mode_range;
};

// Support flags of the smart-event types 2 to 19, in type order.
struct SmartDetection {
  // Type n lies at offset 4 * (n - 2): type 2 is here at 0, type 4 (line crossing) at 8 and type
  // 19 (cry) at 68. A new flag in the middle would break this rule for all types after it.
  int32_t intrusion_detection;
  int32_t people_detection;
  int32_t linecrossing_detection;
  int32_t regionentrance_detection;
  int32_t regionexiting_detection;
  int32_t loitering_detection;
  int32_t gathering_detection;
  int32_t fastmoving_detection;
  int32_t parking_detection;
  int32_t unattendedbaggage_detection;
  int32_t objectremove_detection;
  int32_t abandonandtaken_detection;
  int32_t face_detection;
  int32_t vehicle_detection;
  int32_t scenechange_detection;
  int32_t defocus_detection;
  int32_t audioexception_detection;
  int32_t cry_detection;
};

// Result of capability_parse_scale: "1/16" gives numerator 1 and denominator 16. A failed parse
// leaves 0 and 0, so check the denominator before dividing.
struct ScalePair {
  int32_t numerator;
  int32_t denominator;
};

// 128 bytes in memory; only the first pair (8 bytes) is stored.
struct ScaleCapability {
  // When the block is stored with kScaleStoredBytes, pairs 1 to 15 are not in the text and have to
  // be filled again from another source after loading.
  ScalePair pairs[kScalePairMax];
};

// The layout the getters and the reply fill use: the two installation-mode
// flags at 0 and 4, the mode lists each followed by its count.
struct FishEyeCapability {
  // Both flags can be 1 at once, since the reply lists the offered modes and each listed mode sets
  // its own flag.
  int32_t set_mode0;  // 1 when the device offers installation mode 0
  int32_t set_mode1;  // 1 when the device offers installation mode 1
  // Entries past the count are 0 after a fill. Zero can also be a real mode, so go by the count
  // and not by the first zero.
  int32_t top_display_modes[kFishEyeTopModeMax];
  int32_t top_display_mode_count;
  int32_t wall_display_modes[kFishEyeWallModeMax];
  int32_t wall_display_mode_count;
  float invalid_pixel;  // reply value / 10000
  int32_t osd_in_video;
  // The value is inverted on the way in: a reply of 0 is stored as 1, and anything else, a
  // negative number included, as 0.
  int32_t video_type;  // 1 when the reply's value is 0
  int32_t center_calibration;
  float circle_center_x;  // reply value / 10000
  float circle_center_y;  // reply value / 10000
  float radius;           // reply value / 10000
};

// Two enhancement words and a face limit, then three 256-byte texts at 12, 268 and 524. At 784
// bytes the block takes 1568 hex characters.
struct AICapability {
  int32_t people_enhance_ver;
  int32_t vehicle_enhance_ver;
  int32_t family_face_max_num;
  char face_gallery_ver[256];
  char face_compare_ver[256];
  char people_gallery_ver[256];
  // Tells a reported limit of 0 from a limit the device did not report, which a zeroed block alone
  // could not do.
  int32_t family_face_max_num_valid;  // 1 when the device reported family_face_max_num
};

// Ten words without filler, 40 bytes or 80 hex characters.
struct ImageSwitchConfig {
  int32_t switch_mode;
  int32_t rotate_type;
  int32_t flip_type;
  int32_t main_scene_mode;
  int32_t image_list_main_scene_mode;  // 1: the image switch set sends main_scene_mode
  int32_t schedule_start_time;
  int32_t schedule_end_time;
  int32_t night_vision_mode;
  int32_t wtl_intensity_level;
  int32_t clear_licence_plate_mode;
};

// Identity, names, flags and sharing state of one channel, held by IPCChannel as base_. The texts
// have odd lengths (4 + 256 + 65 + 128 + 256 = 709), so the filler after them is written out by
// hand.
struct ChannelBaseInfo {
  int32_t channel_id;
  char name[256];
  char alias[65];
  char display_name[128];
  // Character n - 1 holds flag n, and '1' means set. A full set of 256 flags leaves no terminator,
  // so string functions need an explicit length here.
  char capability_flags[kCapabilityFlagCount];
  // Moves online from 709 to 712 and with it the later words onto 4-byte offsets.
  uint8_t unused709[3];
  int32_t online;
  int32_t in_use;
  int32_t share_state;
  int32_t share_mode;
  // A cleared channel holds -1 here, set by IPCChannel::Reset, while the rest of the record is 0.
  int32_t share_permission;
  int32_t share_time_allowed;
  int32_t value_a[2];  // kind 1, kind 2
  int32_t value_b[2];
  int32_t value_c[2];
  int32_t group_applied;
  int32_t share_value;
  // Starts at 768, a multiple of 8, so no filler is needed before this 64-bit field.
  int64_t device_identifier;
  int32_t linkage_word;
  int32_t spare_word;
};

#pragma pack(pop)

// Compares a field's real offset with the number written down and names the field in the build
// error. A size check alone would miss two swapped fields of equal width. The macro is removed
// again at the end of the checks.
#define HV_BLOCK_AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)

// This block has an offset check for every field after app_version. A new field needs its own line
// here and a new size, and all lines for fields behind it have to change.
static_assert(sizeof(ModuleSpec) == 900, "ModuleSpec size");
HV_BLOCK_AT(ModuleSpec, led, 16);
HV_BLOCK_AT(ModuleSpec, motor, 20);
HV_BLOCK_AT(ModuleSpec, ptz, 24);
HV_BLOCK_AT(ModuleSpec, change_password, 28);
HV_BLOCK_AT(ModuleSpec, local_storage, 32);
HV_BLOCK_AT(ModuleSpec, network, 36);
HV_BLOCK_AT(ModuleSpec, max_channels, 40);
HV_BLOCK_AT(ModuleSpec, record_max_slot_cnt, 44);
HV_BLOCK_AT(ModuleSpec, event_motion, 48);
HV_BLOCK_AT(ModuleSpec, event_tamper, 52);
HV_BLOCK_AT(ModuleSpec, msg_push, 56);
HV_BLOCK_AT(ModuleSpec, fish_eye, 60);
HV_BLOCK_AT(ModuleSpec, event_notification, 64);
HV_BLOCK_AT(ModuleSpec, playback, 68);
HV_BLOCK_AT(ModuleSpec, preview, 72);
HV_BLOCK_AT(ModuleSpec, video_codec, 76);
HV_BLOCK_AT(ModuleSpec, audio, 80);
HV_BLOCK_AT(ModuleSpec, record_type, 84);
HV_BLOCK_AT(ModuleSpec, download, 88);
HV_BLOCK_AT(ModuleSpec, video_share, 92);
HV_BLOCK_AT(ModuleSpec, device_share, 96);
HV_BLOCK_AT(ModuleSpec, streaming_support_versions, 100);
HV_BLOCK_AT(ModuleSpec, streaming_version_count, 228);
HV_BLOCK_AT(ModuleSpec, stream_max_sessions, 232);
HV_BLOCK_AT(ModuleSpec, relay_support_versions, 236);
HV_BLOCK_AT(ModuleSpec, relay_version_count, 364);
HV_BLOCK_AT(ModuleSpec, p2p_support_versions, 368);
HV_BLOCK_AT(ModuleSpec, p2p_version_count, 496);
HV_BLOCK_AT(ModuleSpec, exstreams, 500);
HV_BLOCK_AT(ModuleSpec, exstream_count, 532);
HV_BLOCK_AT(ModuleSpec, timing_reboot, 536);
HV_BLOCK_AT(ModuleSpec, backlight_coexistence, 540);
HV_BLOCK_AT(ModuleSpec, wireless_hotspot, 544);
HV_BLOCK_AT(ModuleSpec, lens_mask, 548);
HV_BLOCK_AT(ModuleSpec, target_track, 552);
HV_BLOCK_AT(ModuleSpec, playback_scale, 556);
HV_BLOCK_AT(ModuleSpec, msg_alarm, 560);
HV_BLOCK_AT(ModuleSpec, video_detection_digital_sensitivity, 564);
HV_BLOCK_AT(ModuleSpec, image_capability, 568);
HV_BLOCK_AT(ModuleSpec, image_list, 572);
HV_BLOCK_AT(ModuleSpec, msg_alarm_list, 576);
HV_BLOCK_AT(ModuleSpec, client_info, 580);
HV_BLOCK_AT(ModuleSpec, wifi_connection_info, 584);
HV_BLOCK_AT(ModuleSpec, smart_detection, 588);
HV_BLOCK_AT(ModuleSpec, smart_msg_push_capability, 592);
HV_BLOCK_AT(ModuleSpec, support_get_by_page, 596);
HV_BLOCK_AT(ModuleSpec, video_message, 628);
HV_BLOCK_AT(ModuleSpec, media_encrypt, 632);
HV_BLOCK_AT(ModuleSpec, multi_user, 636);
HV_BLOCK_AT(ModuleSpec, auth_encrypt, 640);
HV_BLOCK_AT(ModuleSpec, storage_api_version, 644);
HV_BLOCK_AT(ModuleSpec, passenger_flow, 660);
HV_BLOCK_AT(ModuleSpec, heatmap, 676);
HV_BLOCK_AT(ModuleSpec, cpe_version, 692);
HV_BLOCK_AT(ModuleSpec, greeter, 708);
HV_BLOCK_AT(ModuleSpec, ssl_cer_version, 724);
HV_BLOCK_AT(ModuleSpec, cloud_storage_version, 740);
HV_BLOCK_AT(ModuleSpec, reonboarding, 756);
HV_BLOCK_AT(ModuleSpec, ai_enhance_capability, 760);
HV_BLOCK_AT(ModuleSpec, linkage_capability, 764);
HV_BLOCK_AT(ModuleSpec, msg_alarm_separate_list, 768);
HV_BLOCK_AT(ModuleSpec, verification_change_password, 772);
HV_BLOCK_AT(ModuleSpec, corridor_mode, 776);
HV_BLOCK_AT(ModuleSpec, arming_schedule_max_num, 780);
HV_BLOCK_AT(ModuleSpec, ai_traditional_enhance, 784);
HV_BLOCK_AT(ModuleSpec, ai_face_enhance, 788);
HV_BLOCK_AT(ModuleSpec, personalized_audio_alarm, 792);
HV_BLOCK_AT(ModuleSpec, multi_sensor, 796);
HV_BLOCK_AT(ModuleSpec, ai_people_gallery, 800);
HV_BLOCK_AT(ModuleSpec, custom_area_compensation, 804);
HV_BLOCK_AT(ModuleSpec, ae_weighting_table_resolution, 808);
HV_BLOCK_AT(ModuleSpec, custom_auto_mode_exposure_level, 824);
HV_BLOCK_AT(ModuleSpec, ir_exposure_control, 828);
HV_BLOCK_AT(ModuleSpec, smart_ir_exposure_control, 832);
HV_BLOCK_AT(ModuleSpec, weather_forecast, 836);
HV_BLOCK_AT(ModuleSpec, audio_lib, 840);
HV_BLOCK_AT(ModuleSpec, audio_alarm_clock, 844);
HV_BLOCK_AT(ModuleSpec, hums_config, 848);
HV_BLOCK_AT(ModuleSpec, smart_codec, 852);
HV_BLOCK_AT(ModuleSpec, playback_version, 856);
HV_BLOCK_AT(ModuleSpec, flicker_support_version, 872);
HV_BLOCK_AT(ModuleSpec, osd_capability, 876);
HV_BLOCK_AT(ModuleSpec, timing_reboot_version, 880);
HV_BLOCK_AT(ModuleSpec, audio_capability, 896);

// The last list starts at 56 and takes ten words, which gives 96. The first two flags have no
// offset check, so swapping them would still build but change what stored text means.
static_assert(sizeof(AudioCapability) == 96, "AudioCapability size");
HV_BLOCK_AT(AudioCapability, rate_count, 8);
HV_BLOCK_AT(AudioCapability, control_flag, 12);
HV_BLOCK_AT(AudioCapability, mic_volume, 16);
HV_BLOCK_AT(AudioCapability, control_flag2, 20);
HV_BLOCK_AT(AudioCapability, speaker_volume, 24);
HV_BLOCK_AT(AudioCapability, rates, 28);
HV_BLOCK_AT(AudioCapability, mic_setting, 48);
HV_BLOCK_AT(AudioCapability, encode_count, 52);
HV_BLOCK_AT(AudioCapability, encode_types, 56);

// Ends with two doubles at 72 and 80, hence 88 bytes.
static_assert(sizeof(MotorCapability) == 88, "MotorCapability size");
HV_BLOCK_AT(MotorCapability, preset, 28);
HV_BLOCK_AT(MotorCapability, calibrate, 32);
HV_BLOCK_AT(MotorCapability, scan_tour, 36);
HV_BLOCK_AT(MotorCapability, multipoint_tour, 40);
HV_BLOCK_AT(MotorCapability, picture_number, 48);
HV_BLOCK_AT(MotorCapability, overlap_width_percent, 56);
HV_BLOCK_AT(MotorCapability, panorama_x_coord_start, 64);
HV_BLOCK_AT(MotorCapability, panorama_x_coord_end, 68);
HV_BLOCK_AT(MotorCapability, distortion_correction_k1, 72);
HV_BLOCK_AT(MotorCapability, distortion_correction_k2, 80);

// The filler at 148 is included: 148 + 4 = 152.
static_assert(sizeof(PTZCapability) == 152, "PTZCapability size");
HV_BLOCK_AT(PTZCapability, position_tilt_range, 8);
HV_BLOCK_AT(PTZCapability, position_zoom_range, 16);
HV_BLOCK_AT(PTZCapability, speed_pan_max, 24);
HV_BLOCK_AT(PTZCapability, speed_zoom_max, 32);
HV_BLOCK_AT(PTZCapability, home_position_mode, 36);
HV_BLOCK_AT(PTZCapability, preset_supported, 52);
HV_BLOCK_AT(PTZCapability, preset_number_max, 56);
HV_BLOCK_AT(PTZCapability, calibrate_supported, 60);
HV_BLOCK_AT(PTZCapability, scan_tour_supported, 64);
HV_BLOCK_AT(PTZCapability, multipoint_tour_supported, 68);
HV_BLOCK_AT(PTZCapability, panorama_supported, 72);
HV_BLOCK_AT(PTZCapability, picture_number, 76);
HV_BLOCK_AT(PTZCapability, overlap_width_percent, 80);
HV_BLOCK_AT(PTZCapability, panorama_x_coord_start, 88);
HV_BLOCK_AT(PTZCapability, panorama_x_coord_end, 92);
HV_BLOCK_AT(PTZCapability, distortion_correction_k1, 96);
HV_BLOCK_AT(PTZCapability, distortion_correction_k2, 104);
HV_BLOCK_AT(PTZCapability, tour_supported, 112);
HV_BLOCK_AT(PTZCapability, tour_number_max, 116);
HV_BLOCK_AT(PTZCapability, tour_spots_number_max, 120);
HV_BLOCK_AT(PTZCapability, tour_stay_time_range, 124);
HV_BLOCK_AT(PTZCapability, park_supported, 132);
HV_BLOCK_AT(PTZCapability, park_time_range, 136);
HV_BLOCK_AT(PTZCapability, park_support_mode_list, 144);
HV_BLOCK_AT(PTZCapability, unused148, 148);

static_assert(sizeof(ImageCapability) == 20, "ImageCapability size");
HV_BLOCK_AT(ImageCapability, supplement_lamp_type0, 4);
HV_BLOCK_AT(ImageCapability, supplement_lamp_type1, 8);
HV_BLOCK_AT(ImageCapability, smart_white_lamp_supported, 12);
HV_BLOCK_AT(ImageCapability, night_vision_mode_range, 16);

// Eighteen flags of 4 bytes. Four of them are pinned below; the order of the others depends on
// care when editing, because a swap between unpinned neighbours still builds.
static_assert(sizeof(SmartDetection) == 72, "SmartDetection size");
HV_BLOCK_AT(SmartDetection, linecrossing_detection, 8);
HV_BLOCK_AT(SmartDetection, face_detection, 48);
HV_BLOCK_AT(SmartDetection, vehicle_detection, 52);
HV_BLOCK_AT(SmartDetection, cry_detection, 68);

static_assert(sizeof(ScalePair) == 8, "ScalePair size");
// Sixteen pairs of 8 bytes in memory; the stored part is just the first 8.
static_assert(sizeof(ScaleCapability) == 128, "ScaleCapability size");

// Nineteen words: two flags, five modes and a count, three modes and a count, then seven single
// values.
static_assert(sizeof(FishEyeCapability) == 76, "FishEyeCapability size");
HV_BLOCK_AT(FishEyeCapability, set_mode1, 4);
HV_BLOCK_AT(FishEyeCapability, top_display_modes, 8);
HV_BLOCK_AT(FishEyeCapability, top_display_mode_count, 28);
HV_BLOCK_AT(FishEyeCapability, wall_display_modes, 32);
HV_BLOCK_AT(FishEyeCapability, wall_display_mode_count, 44);
HV_BLOCK_AT(FishEyeCapability, invalid_pixel, 48);
HV_BLOCK_AT(FishEyeCapability, osd_in_video, 52);
HV_BLOCK_AT(FishEyeCapability, video_type, 56);
HV_BLOCK_AT(FishEyeCapability, center_calibration, 60);
HV_BLOCK_AT(FishEyeCapability, circle_center_x, 64);
HV_BLOCK_AT(FishEyeCapability, circle_center_y, 68);
HV_BLOCK_AT(FishEyeCapability, radius, 72);

// 12 bytes of numbers, 768 of text and the final flag word make 784.
static_assert(sizeof(AICapability) == 784, "AICapability size");
HV_BLOCK_AT(AICapability, family_face_max_num, 8);
HV_BLOCK_AT(AICapability, face_gallery_ver, 12);
HV_BLOCK_AT(AICapability, face_compare_ver, 268);
HV_BLOCK_AT(AICapability, people_gallery_ver, 524);
HV_BLOCK_AT(AICapability, family_face_max_num_valid, 780);

static_assert(sizeof(ImageSwitchConfig) == 40, "ImageSwitchConfig size");
HV_BLOCK_AT(ImageSwitchConfig, image_list_main_scene_mode, 16);
HV_BLOCK_AT(ImageSwitchConfig, schedule_start_time, 20);
HV_BLOCK_AT(ImageSwitchConfig, clear_licence_plate_mode, 36);

// The same size as AICapability by coincidence of the fields, so a size comparison cannot tell the
// two blocks apart.
static_assert(sizeof(ChannelBaseInfo) == 784, "ChannelBaseInfo size");
HV_BLOCK_AT(ChannelBaseInfo, name, 4);
HV_BLOCK_AT(ChannelBaseInfo, alias, 260);
HV_BLOCK_AT(ChannelBaseInfo, display_name, 325);
HV_BLOCK_AT(ChannelBaseInfo, capability_flags, 453);
HV_BLOCK_AT(ChannelBaseInfo, unused709, 709);
HV_BLOCK_AT(ChannelBaseInfo, online, 712);
HV_BLOCK_AT(ChannelBaseInfo, in_use, 716);
HV_BLOCK_AT(ChannelBaseInfo, share_state, 720);
HV_BLOCK_AT(ChannelBaseInfo, share_mode, 724);
HV_BLOCK_AT(ChannelBaseInfo, share_permission, 728);
HV_BLOCK_AT(ChannelBaseInfo, share_time_allowed, 732);
HV_BLOCK_AT(ChannelBaseInfo, value_a, 736);
HV_BLOCK_AT(ChannelBaseInfo, value_b, 744);
HV_BLOCK_AT(ChannelBaseInfo, value_c, 752);
HV_BLOCK_AT(ChannelBaseInfo, group_applied, 760);
HV_BLOCK_AT(ChannelBaseInfo, share_value, 764);
HV_BLOCK_AT(ChannelBaseInfo, device_identifier, 768);
HV_BLOCK_AT(ChannelBaseInfo, linkage_word, 776);
HV_BLOCK_AT(ChannelBaseInfo, spare_word, 780);

#undef HV_BLOCK_AT

// ---- stored text form (capability_blocks.cpp) ----
// Room for the hex text of a block of n bytes, terminator included.
constexpr size_t capability_hex_cap(size_t n) { return 2 * n + 1; }
// Writes the lowercase hex of the block into out (cap bytes, at least 2*size+1).
// 0, or -1 for a null argument or a short buffer.
int capability_block_to_hex(const void* block, size_t size, char* out, size_t cap);
// Fills the block from a stored text. The block is zeroed first; an empty or
// null text leaves it zeroed and returns 0 (a column a device does not use).
// A text of other than 2*size characters fills what it covers (at most size
// bytes) and returns 1; a non-hex character gives -1 with the block zeroed.
int capability_block_from_hex(const char* text, void* block, size_t size);

// Version texts "major.minor" compared as major*10+minor ("1.10" is 20);
// missing parts count 0, a null text 0; a part that is not a number counts 0.
// Huge parts are combined in 64 bits and the result kept to INT32_MAX.
int32_t capability_version_number(const char* text);
// The part before the first '.' as a number (0 when it is not one).
int32_t capability_version_major(const char* text);

// "%d/%d" text into a pair; 0, or -1 (pair zeroed) when the text does not hold two numbers.
int capability_parse_scale(const char* text, ScalePair* out);

// Fills a FishEyeCapability from the 20 signed reply values r0..r19 of the
// fish-eye reply (block cleared first; counts cut to the list widths).
void fish_eye_capability_from_values(const int32_t values[20], FishEyeCapability* out);
