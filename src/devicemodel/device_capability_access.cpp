// IPCDevice capability accessors: which copy of a block serves a channel id,
// the single-capability tests, and the share gating of shared devices.
#include "devicemodel/device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/hvwlog.h"
#include "util/str_util.h"

namespace {
// Answers what a device can do, from the parsed capability blocks held on the device record and on
// its channels. A test usually picks a value from the device, common or channel block, may ask a
// recorder's channel flag when that value is 0, and then passes it through the share gate, which
// limits what a shared device reports. Three setters fill device-level blocks; the rest reads. No
// lock is taken in these bodies, and several getters return pointers into the live record, so a
// caller uses them while its device-list guard holds the record.
constexpr int kCapLogModule = HVLOG_MODULE_BASE;

// Case-insensitive ASCII comparison (no locale).
int strcasecmp_ascii(const char* a, const char* b) {
  // The inequality test comes first, so a zero byte ends the loop only when both texts end
  // together; a text that is a prefix of the other sorts before it ("2" before "2.0"). The order
  // is that of characters, not numbers: "10.0" sorts before "2.0" because '1' is below '2'.
  for (;; ++a, ++b) {
    int ca = (*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : static_cast<unsigned char>(*a);
    int cb = (*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : static_cast<unsigned char>(*b);
    if (ca != cb || ca == 0) return ca - cb;
  }
}
constexpr int32_t kNoPermissionBit = -1;  // gated tests that give 0 for shared devices

// Reads one 32-bit word of a ModuleSpec by byte offset, which lets KeyCommonFirst serve many
// fields with one body. The offset must be that of a 4-byte integer field, and ms must not be
// null.
int32_t cap_word_at(const ModuleSpec* ms, size_t offset) {
  int32_t v = 0;
  memcpy(&v, reinterpret_cast<const char*>(ms) + offset, sizeof(v));
  return v;
}

// A version entry of a ModuleSpec as a terminated text.
void cap_entry_text(const char (&entry)[kModuleSpecVersionLen], char (&out)[kModuleSpecVersionLen + 1]) {
  // An entry may fill all 16 bytes and then carries no terminator, so the text functions are given
  // this 17-byte copy and not the field itself.
  memcpy(out, entry, kModuleSpecVersionLen);
  out[kModuleSpecVersionLen] = '\0';
}

int32_t cap_version_of(const char (&field)[16]) {
  char text[17];
  cap_entry_text(field, text);
  return capability_version_number(text);
}

int32_t cap_major_of(const char (&field)[16]) {
  char text[17];
  cap_entry_text(field, text);
  return capability_version_major(text);
}

// Counts are brought into 0..kModuleSpecVersionCount before they bound a loop, so a negative or
// oversized count cannot take a scan outside the fixed array.
int32_t cap_list_count(int32_t count) {
  return count < 0 ? 0 : (count > kModuleSpecVersionCount ? kModuleSpecVersionCount : count);
}

int cap_list_has(const char (*list)[kModuleSpecVersionLen], int32_t count, const char* text) {
  if (text == nullptr) return 0;
  for (int32_t i = 0; i < cap_list_count(count); ++i) {
    char e[17];
    cap_entry_text(list[i], e);
    if (strcasecmp_ascii(e, text) == 0) return 1;
  }
  return 0;
}

// Scan in list order: an equal entry notes 0; the first entry sorting after
// the text ends with 1; at the end 0 when an equal entry was seen, else -1.
int cap_find_sorted(const char (*list)[kModuleSpecVersionLen], int32_t count, const char* text) {
  if (text == nullptr) return -1;
  // With entries "1.0" and "2.0": text "1.5" gives 1 (stopped by "2.0"), "2.0" gives 0, "3.0"
  // gives -1. An equal entry followed by a later one also gives 1, so "1.0" gives 1. A result
  // other than -1 therefore means that some entry is equal to the text or sorts after it.
  int found = 0;
  for (int32_t i = 0; i < cap_list_count(count); ++i) {
    char e[17];
    cap_entry_text(list[i], e);
    int c = strcasecmp_ascii(e, text);
    if (c == 0) {
      found = 1;
    } else if (c > 0) {
      return 1;
    }
  }
  return found ? 0 : -1;
}

// Gives the entry that sorts last in text order; among equal entries the earliest stays. The
// result points into the list itself and not to a copy, so it changes when the module spec is
// refilled. With a count of 0 or 1 the loop does not run and entry 0 is returned as it stands.
const char* cap_list_max(const char (*list)[kModuleSpecVersionLen], int32_t count) {
  int32_t best = 0;
  for (int32_t i = 1; i < cap_list_count(count); ++i) {
    char a[17];
    char b[17];
    cap_entry_text(list[i], a);
    cap_entry_text(list[best], b);
    if (strcasecmp_ascii(a, b) > 0) best = i;
  }
  return list[best];
}
}  // namespace

#define CAP_OFFSET(field) offsetof(ModuleSpec, field)

// Looks a channel up by its id and logs a miss; test only chooses between the "IsSupport" and
// "Get" wording of the message. The caller still gets null and has to handle it. Paths where a
// missing channel is an ordinary answer call channels_.FindById directly and log nothing.
IPCChannel* IPCDevice::FindChannelLogged(int32_t channel, const char* what, int test) {
  IPCChannel* c = channels_.FindById(channel);
  if (c == nullptr) {
    if (test) {
      hvwlog_print(kCapLogModule, HVLOG_ERROR, "IPCDevice:: IsSupport%s error, channel id not found!\n", what);
    } else {
      hvwlog_print(kCapLogModule, HVLOG_ERROR, "IPCDevice:: Get%s error, channel id not found!\n", what);
    }
  }
  return c;
}

// ---------------------------------------------------------------- block lookup

ModuleSpec* IPCDevice::GetModuleSpec(int32_t channel) {
  // Without multi_sensor the device's own block answers for whatever channel id is given, and this
  // holds for a recorder too, unlike the channel-block rule below. On a multi-sensor device a
  // negative channel means the common block, and an unknown id gives null.
  if (module_spec_.multi_sensor == 0) return &module_spec_;
  if (channel < 0) return &common_module_spec_;
  IPCChannel* c = FindChannelLogged(channel, "ModuleSpec", 0);
  return c != nullptr ? c->GetModuleSpec() : nullptr;
}

// Channel-block rule: the device block for channel < 0 or a device that is
// neither multi-sensor nor a recorder, else the channel's block.
#define CAP_CHANNEL_BLOCK(BlockT, Getter, member, name)                                          \
  BlockT* IPCDevice::Getter(int32_t channel) {                                                   \
    if (channel < 0 || (module_spec_.multi_sensor == 0 && base_.Type != DEVICE_TYPE_RECORDER)) { \
      return &member;                                                                            \
    }                                                                                            \
    IPCChannel* c = FindChannelLogged(channel, name, 0);                                         \
    return c != nullptr ? c->Getter() : nullptr;                                                 \
  }
// For example, GetMotorCapability(3) gives motor_cap_ on a plain camera but channel 3's block on a
// recorder or multi-sensor device, and null there when no channel has id 3. A negative channel
// gives the device's own block even on a multi-sensor device; these blocks have no common copy as
// the module spec has.
CAP_CHANNEL_BLOCK(MotorCapability, GetMotorCapability, motor_cap_, "MotorCapability")
CAP_CHANNEL_BLOCK(PTZCapability, GetPTZCapability, ptz_cap_, "PTZCapability")
CAP_CHANNEL_BLOCK(ImageCapability, GetImageCapability, image_cap_, "ImageCapability")
CAP_CHANNEL_BLOCK(FishEyeCapability, GetFishEyeCapability, fish_eye_cap_, "FishEyeCapability")
CAP_CHANNEL_BLOCK(AICapability, GetAICapability, ai_cap_, "AICapability")
CAP_CHANNEL_BLOCK(SmartDetection, GetSmartDetection, smart_detection_cap_, "SmartDetection")
CAP_CHANNEL_BLOCK(ImageSwitchConfig, GetImageSwitchConfig, image_switch_, "ImageSwitchConfig")
#undef CAP_CHANNEL_BLOCK

int32_t IPCDevice::GetFishEyeModeWord(int32_t channel) {
  // A result of 0 does not tell a missing channel from a block whose word is 0; the other fisheye
  // getters below share this.
  FishEyeCapability* f = GetFishEyeCapability(channel);
  return f != nullptr ? f->set_mode0 : 0;
}
int32_t IPCDevice::GetFishEyeModeCount(int32_t channel) {
  FishEyeCapability* f = GetFishEyeCapability(channel);
  return f != nullptr ? f->set_mode1 : 0;
}
int32_t* IPCDevice::GetFishEyeTopModes(int32_t channel) {
  FishEyeCapability* f = GetFishEyeCapability(channel);
  // Points into the block's own array. GetFishEyeTopModeCount for the same channel goes with it,
  // and gives 0 where this gives null.
  return f != nullptr ? f->top_display_modes : nullptr;
}
int32_t IPCDevice::GetFishEyeTopModeCount(int32_t channel) {
  FishEyeCapability* f = GetFishEyeCapability(channel);
  return f != nullptr ? f->top_display_mode_count : 0;
}
int32_t* IPCDevice::GetFishEyeWallModes(int32_t channel) {
  FishEyeCapability* f = GetFishEyeCapability(channel);
  return f != nullptr ? f->wall_display_modes : nullptr;
}
int32_t IPCDevice::GetFishEyeWallModeCount(int32_t channel) {
  FishEyeCapability* f = GetFishEyeCapability(channel);
  return f != nullptr ? f->wall_display_mode_count : 0;
}

// Fills the device-level block only; blocks held by channels keep their content.
void IPCDevice::SetFishEyeCapabilityFromValues(const int32_t values[20]) {
  fish_eye_capability_from_values(values, &fish_eye_cap_);
}

int IPCDevice::SetPlaybackScaleCapability(const char* const* texts, int32_t count) {
  // The whole block is cleared first, so pairs left from a longer earlier list do not survive past
  // the new count. Null texts or a negative count thus reset the capability, and texts beyond
  // kScalePairMax are dropped.
  memset(&scale_cap_, 0, sizeof(scale_cap_));
  int32_t n = (texts == nullptr || count < 0) ? 0 : (count > kScalePairMax ? kScalePairMax : count);
  for (int32_t i = 0; i < n; ++i) capability_parse_scale(texts[i], &scale_cap_.pairs[i]);
  scale_count_ = n;
  return 0;
}

// Takes rates as codes and stores them in Hz: codes {0, 1, 9} become {8000, 16000, 0} with a
// rate_count of 3. An unknown code keeps its slot as 0, so positions still match the input. Both
// counts are clamped to their arrays.
void IPCDevice::SetAudioCapability(const AudioCapability& caps) {
  static const int32_t kRateOfCode[kAudioRateMax] = {8000, 16000, 22050, 44100, 48000};
  audio_cap_.device_flag1 = caps.device_flag1;
  audio_cap_.device_flag2 = caps.device_flag2;
  audio_cap_.control_flag = caps.control_flag;
  audio_cap_.control_flag2 = caps.control_flag2;
  audio_cap_.mic_setting = caps.mic_setting;
  int32_t rates = caps.rate_count < 0 ? 0 : (caps.rate_count > kAudioRateMax ? kAudioRateMax : caps.rate_count);
  // The stored rates are cleared before caps.rates is read, so caps must not be this record's own
  // audio_cap_.
  memset(audio_cap_.rates, 0, sizeof(audio_cap_.rates));
  for (int32_t i = 0; i < rates; ++i) {
    int32_t code = caps.rates[i];
    audio_cap_.rates[i] = (code >= 0 && code < kAudioRateMax) ? kRateOfCode[code] : 0;
  }
  audio_cap_.rate_count = rates;
  int32_t enc = caps.encode_count < 0 ? 0 : (caps.encode_count > kAudioEncodeMax ? kAudioEncodeMax : caps.encode_count);
  memset(audio_cap_.encode_types, 0, sizeof(audio_cap_.encode_types));
  for (int32_t i = 0; i < enc; ++i) audio_cap_.encode_types[i] = caps.encode_types[i];
  audio_cap_.encode_count = enc;
  // The call mode is touched only when the device reports one of the two flags and has no
  // VmsDeviceId2; otherwise the earlier VoiceCallMode stays. SubType 4 gets mode 0, other subtypes
  // get 1.
  if ((caps.device_flag1 != 0 || caps.device_flag2 != 0) && base_.VmsDeviceId2 == 0) {
    base_.VoiceCallMode = base_.SubType == 4 ? 0 : 1;
  }
}

// ---------------------------------------------------------------- rules

int32_t IPCDevice::KeyCommonFirst(int32_t channel, size_t offset, const char* what) {
  // Without multi_sensor the channel is ignored. Otherwise a nonzero common word wins outright and
  // the channel's word is read only when the common one is 0. The two are not merged: common 1
  // with channel 4 gives 1, while common 0 with channel 4 gives 4. Callers that test single bits
  // must expect a nonzero common word to hide bits set only on the channel.
  if (module_spec_.multi_sensor == 0) return cap_word_at(&module_spec_, offset);
  int32_t common = cap_word_at(&common_module_spec_, offset);
  if (common != 0) return common;
  if (channel < 0) return 0;
  IPCChannel* c = FindChannelLogged(channel, what, 1);
  return c != nullptr ? cap_word_at(c->GetModuleSpec(), offset) : 0;
}

int32_t IPCDevice::RecorderFallback(int32_t value, int32_t channel, int32_t position) {
  // The channel's flag is asked only when the block value is 0, a channel is named and the device
  // is a recorder. A value already found passes through unchanged, and a missing channel gives 0
  // without a log line.
  if (value != 0 || channel < 0 || base_.Type != DEVICE_TYPE_RECORDER) return value;
  IPCChannel* c = channels_.FindById(channel);
  return c != nullptr ? c->HasCapabilityFlag(position) : 0;
}

// Applies sharing to a capability already found; it can reduce a value but never grants one that
// is 0. With force, or for a device that is not shared, the value returns unchanged, so it may be
// more than 1. A shared device gets only 0 or 1: a value of 3 stays 3 for the owner and becomes 1
// for a sharee with the permission.
int32_t IPCDevice::Gate(int32_t value, int force, int32_t channel, int32_t bit) {
  if (value == 0) return 0;
  if (force || !IsSharedDevice(0)) return value;
  // This must come before the mask test: -1 has all its bits set, so used as a mask it would match
  // any nonzero permission word.
  if (bit == kNoPermissionBit) return 0;
  int32_t word = base_.SharePermission;
  // For a named channel its own permission word replaces the device's word and is not combined
  // with it. An unknown channel counts as having no permission.
  if (channel >= 0) {
    IPCChannel* c = channels_.FindById(channel);
    word = c != nullptr ? c->GetSharePermission() : 0;
  }
  return (word & bit) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- tests

int IPCDevice::IsSupportMotorPrivate(int force, int32_t channel) {
  // The value is folded to 0 or 1 before the gate, whereas IsSupportPTZPrivate passes the raw word
  // on, so only that one can return a value above 1.
  int32_t v = RecorderFallback(KeyCommonFirst(channel, CAP_OFFSET(motor), "MotorPrivate"), channel, 16);
  return Gate(v != 0 ? 1 : 0, force, channel, SHARE_PERM_PTZ);
}

int32_t IPCDevice::IsSupportPTZPrivate(int force, int32_t channel) {
  int32_t v = RecorderFallback(KeyCommonFirst(channel, CAP_OFFSET(ptz), "PTZPrivate"), channel, 8);
  return Gate(v, force, channel, SHARE_PERM_PTZ);
}

// Tests the module-spec key alone, with no recorder fallback and no share gate.
int IPCDevice::IsSupportFishEyePrivate(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(fish_eye), "FishEyePrivate") != 0 ? 1 : 0;
}

int IPCDevice::IsSupportFishEye(int32_t channel) {
  // Two conditions have to hold: the key (or the recorder channel's flag), and a fisheye block
  // with at least one nonzero mode word. A device that announces fisheye with both words 0 gives
  // 0.
  int32_t v = RecorderFallback(KeyCommonFirst(channel, CAP_OFFSET(fish_eye), "FishEyePrivate"), channel, 29);
  if (v == 0) return 0;
  FishEyeCapability* f = GetFishEyeCapability(channel);
  return (f != nullptr && (f->set_mode0 != 0 || f->set_mode1 != 0)) ? 1 : 0;
}

int IPCDevice::GetLensMaskCapability(int force, int32_t channel) {
  // Reads through GetModuleSpec and not KeyCommonFirst, so for a named channel of a multi-sensor
  // device only that channel's lens_mask counts and the common block is not consulted.
  ModuleSpec* ms = GetModuleSpec(channel);
  int32_t v = RecorderFallback(ms != nullptr ? ms->lens_mask : 0, channel, 17);
  return Gate(v != 0 ? 1 : 0, force, channel, kNoPermissionBit);
}

int IPCDevice::IsSupportCalibrate(int force, int32_t channel) {
  MotorCapability* m = GetMotorCapability(channel);
  PTZCapability* p = GetPTZCapability(channel);
  // Either the motor or the PTZ block is enough. Both pointers can be null for an unknown channel,
  // which then counts as unsupported.
  int32_t v = ((m != nullptr && m->calibrate != 0) || (p != nullptr && p->calibrate_supported != 0)) ? 1 : 0;
  v = RecorderFallback(v, channel, 18);
  return Gate(v, force, channel, kNoPermissionBit);
}

int IPCDevice::IsSupportPreset(int force, int32_t channel) {
  MotorCapability* m = &motor_cap_;
  PTZCapability* p = &ptz_cap_;
  // A named channel is always looked up here, even on a plain single-sensor camera where
  // GetMotorCapability would give the device block. An unknown id therefore gives 0, and nothing
  // is logged.
  if (channel >= 0) {
    IPCChannel* c = channels_.FindById(channel);
    if (c == nullptr) return 0;
    m = c->GetMotorCapability();
    p = c->GetPTZCapability();
  }
  int v = (m->preset != 0 || p->preset_supported != 0) ? 1 : 0;
  if (v == 0 || force || !IsSharedDevice(0)) return v;
  // A sharee needs the PTZ permission and a device or channel that really has PTZ. The inner call
  // passes force as 1 because the permission has just been checked, so it reports bare support.
  return (HasSharePermission(SHARE_PERM_PTZ, channel) && IsSupportPTZPrivate(1, channel) != 0) ? 1 : 0;
}

int IPCDevice::IsSupportScanTour(int force, int32_t channel) {
  MotorCapability* m = GetMotorCapability(channel);
  PTZCapability* p = GetPTZCapability(channel);
  int v = ((m != nullptr && m->scan_tour != 0) || (p != nullptr && p->scan_tour_supported != 0)) ? 1 : 0;
  // Tours have no permission bit of their own, so a shared device gets 0 unless force is set. The
  // multipoint tour below follows the same rule.
  return Gate(v, force, channel, kNoPermissionBit);
}

int IPCDevice::IsSupportMultipointTour(int force, int32_t channel) {
  MotorCapability* m = GetMotorCapability(channel);
  PTZCapability* p = GetPTZCapability(channel);
  int v = ((m != nullptr && m->multipoint_tour != 0) || (p != nullptr && p->multipoint_tour_supported != 0)) ? 1 : 0;
  return Gate(v, force, channel, kNoPermissionBit);
}

int IPCDevice::IsSupportZoom(int force, int32_t channel) {
  PTZCapability* p = GetPTZCapability(channel);
  // Zoom counts as present when either end of the range is nonzero; a range of {0, 0} means none.
  int v = (p != nullptr && (p->position_zoom_range[0] != 0.0f || p->position_zoom_range[1] != 0.0f)) ? 1 : 0;
  return Gate(v, force, channel, SHARE_PERM_PTZ);
}

int IPCDevice::IsSupportLocalStorage(int force, int32_t channel_index) {
  // Decided for the device as a whole: a multi-sensor device uses its common block, and the
  // channel matters only for the share permission. ModuleSpecUnavailable turns the answer to 0
  // even with force.
  int32_t key = module_spec_.multi_sensor != 0 ? common_module_spec_.local_storage : module_spec_.local_storage;
  int v = (key != 0 && base_.ModuleSpecUnavailable == 0) ? 1 : 0;
  if (v == 0 || force || !IsSharedDevice(0)) return v;
  return HasSharePermission(SHARE_PERM_LOCAL_STORAGE, channel_index);
}

int IPCDevice::IsSupportAudio(int force, int32_t channel_index) {
  // Reads the device's own audio word, also on a multi-sensor device. Either the speaker or the
  // microphone bit is enough.
  int v = (module_spec_.audio & (MS_AUDIO_SPEAKER | MS_AUDIO_MICROPHONE)) != 0 ? 1 : 0;
  if (v == 0 || force || !IsSharedDevice(0)) return v;
  return HasSharePermission(SHARE_PERM_STORAGE_ASSISTANT, channel_index);
}

int IPCDevice::IsSupportImageCapabilityPrivate(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(image_capability), "ImageCapabilityPrivate") != 0 ? 1 : 0;
}

int IPCDevice::IsSupportImageListPrivate(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(image_list), "ImageListPrivate") != 0 ? 1 : 0;
}

#define CAP_IMAGE_LIST_TEST(Name, bit)                                                            \
  int IPCDevice::Name(int32_t channel) {                                                          \
    if (!IsSupportImageCapabilityPrivate(channel)) return 0;                                      \
    return (KeyCommonFirst(channel, CAP_OFFSET(image_list), "ImageListPrivate") & (bit)) ? 1 : 0; \
  }
// Each of these needs the image_capability key as well as its bit in image_list. The two keys are
// resolved separately, so on a multi-sensor device one may come from the common block and the
// other from the channel.
CAP_IMAGE_LIST_TEST(IsSupportExpose, MS_IMAGE_EXPOSE)
CAP_IMAGE_LIST_TEST(IsSupportClearLicence, MS_IMAGE_CLEAR_LICENCE)
CAP_IMAGE_LIST_TEST(IsSupportSupplementLamp, MS_IMAGE_SUPPLEMENT_LAMP)
CAP_IMAGE_LIST_TEST(IsSupportSmartWhiteLamp, MS_IMAGE_SMART_WHITE_LAMP)
#undef CAP_IMAGE_LIST_TEST

int IPCDevice::IsSupportSupplementLampType0(int32_t channel) {
  // The list bit says that there is a supplement lamp, the image block says which type. On a
  // multi-sensor device the bit may come from the common block, but for a named channel the type
  // is read from that channel's block.
  if (!IsSupportSupplementLamp(channel)) return 0;
  ImageCapability* c = GetImageCapability(channel);
  return (c != nullptr && c->supplement_lamp_type0 != 0) ? 1 : 0;
}

int IPCDevice::IsSupportSupplementLampType1(int32_t channel) {
  if (!IsSupportSupplementLamp(channel)) return 0;
  ImageCapability* c = GetImageCapability(channel);
  return (c != nullptr && c->supplement_lamp_type1 != 0) ? 1 : 0;
}

int IPCDevice::IsSupportSmartWhiteLampLevel(int32_t channel) {
  if (!IsSupportSmartWhiteLamp(channel)) return 0;
  ImageCapability* c = GetImageCapability(channel);
  return (c != nullptr && c->smart_white_lamp_supported != 0) ? 1 : 0;
}

int IPCDevice::IsSupportVideoShare(int32_t channel) {
  return (KeyCommonFirst(channel, CAP_OFFSET(video_share), "VideoShare") != 0 ||
          KeyCommonFirst(channel, CAP_OFFSET(device_share), "VideoShare") != 0)
             ? 1
             : 0;
}

// A nonzero device_share is handed out as it is; video_share alone gives the fixed value 3. Only
// the device's own block is read.
int32_t IPCDevice::GetShareCapability() const {
  if (module_spec_.device_share != 0) return module_spec_.device_share;
  return module_spec_.video_share != 0 ? 3 : 0;
}

int IPCDevice::IsSupportMotionEvent(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(event_motion), "MotionEvent") != 0 ? 1 : 0;
}
int IPCDevice::IsSupportTamperEvent(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(event_tamper), "TamperEvent") != 0 ? 1 : 0;
}
int IPCDevice::IsSupportMessagePush(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(msg_push), "MessagePush") != 0 ? 1 : 0;
}
int IPCDevice::IsSupportDeviceAlarm(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(msg_alarm), "DeviceAlarm") != 0 ? 1 : 0;
}
int IPCDevice::IsSupportTimingRecord(int32_t channel) {
  // Timing and motion are separate bits of one record_type word, so both tests can be true for the
  // same channel.
  return (KeyCommonFirst(channel, CAP_OFFSET(record_type), "RecordType") & MS_RECORD_TIMING) ? 1 : 0;
}
int IPCDevice::IsSupportMotionRecord(int32_t channel) {
  return (KeyCommonFirst(channel, CAP_OFFSET(record_type), "RecordType") & MS_RECORD_MOTION) ? 1 : 0;
}
int IPCDevice::IsSupportAnyRecordType(int32_t channel) {
  return (KeyCommonFirst(channel, CAP_OFFSET(record_type), "RecordType") & (MS_RECORD_TIMING | MS_RECORD_MOTION)) ? 1
                                                                                                                  : 0;
}

int IPCDevice::IsSupportSoundAlarm(int32_t channel) {
  // The combined and the separate alarm lists are each resolved common-first and then joined, so
  // the sound bit in either is enough. The "Separate" tests below look at the second list only.
  int32_t bits = KeyCommonFirst(channel, CAP_OFFSET(msg_alarm_list), "MsgAlarm") |
                 KeyCommonFirst(channel, CAP_OFFSET(msg_alarm_separate_list), "MsgAlarm");
  return (bits & MS_ALARM_SOUND) ? 1 : 0;
}
int IPCDevice::IsSupportLightAlarm(int32_t channel) {
  int32_t bits = KeyCommonFirst(channel, CAP_OFFSET(msg_alarm_list), "MsgAlarm") |
                 KeyCommonFirst(channel, CAP_OFFSET(msg_alarm_separate_list), "MsgAlarm");
  return (bits & MS_ALARM_LIGHT) ? 1 : 0;
}
int IPCDevice::IsSupportSeparateSoundAlarm(int32_t channel) {
  return (KeyCommonFirst(channel, CAP_OFFSET(msg_alarm_separate_list), "MsgAlarm") & MS_ALARM_SOUND) ? 1 : 0;
}
int IPCDevice::IsSupportSeparateLightAlarm(int32_t channel) {
  return (KeyCommonFirst(channel, CAP_OFFSET(msg_alarm_separate_list), "MsgAlarm") & MS_ALARM_LIGHT) ? 1 : 0;
}
int IPCDevice::IsSupportAlarmSoundOrLight(int force, int32_t channel) {
  int v = (IsSupportSoundAlarm(channel) || IsSupportLightAlarm(channel)) ? 1 : 0;
  return Gate(v, force, channel, kNoPermissionBit);
}

int IPCDevice::IsSupportMsgAlarm(int32_t channel) {
  // For a named channel of a multi-sensor device only that channel's block is read, so this can
  // differ from the common-first alarm tests above.
  ModuleSpec* ms = GetModuleSpec(channel);
  if (ms == nullptr) return 0;
  return (ms->msg_alarm != 0 || ms->msg_alarm_list != 0 || ms->msg_alarm_separate_list != 0) ? 1 : 0;
}

int IPCDevice::IsSupportCondenseVideo(int force) {
  // The recorder check comes before the gate, so force does not turn this on for a recorder.
  if (base_.Type == DEVICE_TYPE_RECORDER) return 0;
  int v = (module_spec_.download & MS_DOWNLOAD_CONDENSE_VIDEO) ? 1 : 0;
  return Gate(v, force, -1, kNoPermissionBit);
}

int IPCDevice::IsSupportVideoDownload() const {
  // A positive VmsDeviceId2 is enough by itself, whatever the download bits say.
  return ((module_spec_.download & MS_DOWNLOAD_VIDEO) != 0 || base_.VmsDeviceId2 > 0) ? 1 : 0;
}

int IPCDevice::IsSupportGreeter(int32_t channel) {
  // On a multi-sensor device the common version is tried first and then the channel's. For a
  // negative channel GetModuleSpec gives the common block again, so the second step cannot change
  // the answer.
  if (module_spec_.multi_sensor != 0 && cap_version_of(common_module_spec_.greeter) > 9) return 1;
  ModuleSpec* ms = GetModuleSpec(channel);
  return (ms != nullptr && cap_version_of(ms->greeter) > 9) ? 1 : 0;
}

int IPCDevice::IsCpeVersionAbove9() const { return cap_version_of(module_spec_.cpe_version) > 9 ? 1 : 0; }

int IPCDevice::IsCloudServiceVersion2() const {
  // A multi-sensor device is judged by its common block here, while IsCloudStorageVersionAbove10
  // reads the device's own block in every case.
  const ModuleSpec& ms = module_spec_.multi_sensor != 0 ? common_module_spec_ : module_spec_;
  return cap_version_of(ms.cloud_storage_version) >= 20 ? 1 : 0;
}

int IPCDevice::IsCloudStorageVersionAbove10() const {
  return cap_version_of(module_spec_.cloud_storage_version) > 10 ? 1 : 0;
}

int IPCDevice::IsStorageModuleVersion2(int32_t channel) {
  // A device that is not a camera counts as version 2 here, while IsStorageApiVersion21 answers 0
  // for it; the two must not be swapped for one another.
  if (base_.Type != DEVICE_TYPE_CAMERA) return 1;
  if (module_spec_.multi_sensor == 0) return cap_major_of(module_spec_.storage_api_version) >= 2 ? 1 : 0;
  if (cap_major_of(common_module_spec_.storage_api_version) >= 2) return 1;
  if (channel < 0) return 0;
  IPCChannel* c = FindChannelLogged(channel, "StorageModule", 1);
  return (c != nullptr && cap_major_of(c->GetModuleSpec()->storage_api_version) >= 2) ? 1 : 0;
}

int IPCDevice::IsStorageApiVersion21() const {
  if (base_.Type != DEVICE_TYPE_CAMERA) return 0;
  const ModuleSpec& ms = module_spec_.multi_sensor != 0 ? common_module_spec_ : module_spec_;
  // At least 2.1 as a decimal number: a major above 2, or 2 with a first
  // fraction digit of 1 or more ("2.10" passes, "2.05" does not).
  char text[17];
  cap_entry_text(ms.storage_api_version, text);
  int32_t major = capability_version_major(text);
  if (major > 2) return 1;
  // Only the first digit after the dot is looked at. A text without a dot passes only through a
  // major above 2.
  const char* dot = strchr(text, '.');
  return (major == 2 && dot != nullptr && dot[1] >= '1' && dot[1] <= '9') ? 1 : 0;
}

int IPCDevice::IsPlaybackVersion1() const {
  const ModuleSpec& ms = module_spec_.multi_sensor != 0 ? common_module_spec_ : module_spec_;
  char text[17];
  cap_entry_text(ms.playback_version, text);
  if (text[0] == '\0') return 0;
  return (str_version_compare(text, "1.1") == 1 && str_version_compare(text, "2.0") != 1) ? 1 : 0;
}

int IPCDevice::IsSupportHeatMap(int32_t channel) {
  // The version follows the common-first order, but each block is judged by itself, so a low
  // common version does not hide a sufficient channel one. The tests "> 9" and ">= 10" are the
  // same for these integers. IsSupportPassengerFlow works in the same way.
  if (module_spec_.multi_sensor == 0) return cap_version_of(module_spec_.heatmap) > 9 ? 1 : 0;
  if (cap_version_of(common_module_spec_.heatmap) > 9) return 1;
  if (channel < 0) return 0;
  IPCChannel* c = FindChannelLogged(channel, "HeatMap", 1);
  return (c != nullptr && cap_version_of(c->GetModuleSpec()->heatmap) >= 10) ? 1 : 0;
}

int IPCDevice::IsSupportPassengerFlow(int32_t channel) {
  if (module_spec_.multi_sensor == 0) return cap_version_of(module_spec_.passenger_flow) > 9 ? 1 : 0;
  if (cap_version_of(common_module_spec_.passenger_flow) > 9) return 1;
  if (channel < 0) return 0;
  IPCChannel* c = FindChannelLogged(channel, "PassengerFlow", 1);
  return (c != nullptr && cap_version_of(c->GetModuleSpec()->passenger_flow) >= 10) ? 1 : 0;
}

int IPCDevice::IsHeatMapAllowed(int force, int32_t channel) {
  // Adds the share rule to the plain test: a shared device gets 0 unless force is set.
  return Gate(IsSupportHeatMap(channel), force, channel, kNoPermissionBit);
}

int IPCDevice::IsPassengerFlowAllowed(int force, int32_t channel) {
  return Gate(IsSupportPassengerFlow(channel), force, channel, kNoPermissionBit);
}

// Takes the first usable limit: the device's own without multi_sensor, else a positive common one,
// else the channel's. A limit of 0 or less, or no channel, ends in the default of 6. With common 0
// and channel 8 the result is 8; with both 0 it is 6.
int32_t IPCDevice::GetArmingScheduleMaxNum(int32_t channel) {
  int32_t n;
  if (module_spec_.multi_sensor == 0) {
    n = module_spec_.arming_schedule_max_num;
  } else if (common_module_spec_.arming_schedule_max_num > 0) {
    n = common_module_spec_.arming_schedule_max_num;
  } else {
    IPCChannel* c = channel >= 0 ? FindChannelLogged(channel, "ArmingSchedule", 1) : nullptr;
    n = c != nullptr ? c->GetModuleSpec()->arming_schedule_max_num : 0;
  }
  return n > 0 ? n : 6;
}

int32_t IPCDevice::GetBacklightCoexistence(int32_t channel) {
  // The key decides which stored word answers: with it the second word is returned as it is,
  // without it the result is 1 only when the first word equals 2. Both words belong to the device,
  // so the channel affects only the key.
  if (KeyCommonFirst(channel, CAP_OFFSET(backlight_coexistence), "BacklightCoexistence") != 0) {
    return wide_dynamic_[1];
  }
  return wide_dynamic_[0] == 2 ? 1 : 0;
}

int32_t IPCDevice::IsSupportBacklightCoexistence(int32_t channel) {
  return KeyCommonFirst(channel, CAP_OFFSET(backlight_coexistence), "BacklightCoexistence");
}

int32_t IPCDevice::IsSupportAI(int32_t feature, int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  // Returns the matching bits themselves: a stored 6 with feature 4 gives 4, not 1. Callers test
  // for nonzero; HasPeopleEnhance is the form that gives 0 or 1.
  return ai != nullptr ? (ai->people_enhance_ver & feature) : 0;
}

int32_t IPCDevice::IsSupportAIVehicle(int32_t feature, int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  return ai != nullptr ? (ai->vehicle_enhance_ver & feature) : 0;
}

int IPCDevice::IsSupportWirelessHotspot() const {
  int32_t key = module_spec_.multi_sensor != 0 ? common_module_spec_.wireless_hotspot : module_spec_.wireless_hotspot;
  // The module spec must announce the hotspot and the stored access-point state must be nonzero as
  // well.
  return (key != 0 && wlan_ap_.access_point != 0) ? 1 : 0;
}

int IPCDevice::IsSupportSmartCodec(int32_t channel_index) {
  if (channel_index < 0) return module_spec_.smart_codec != 0 ? 1 : 0;
  // This is a position in the channel list, not a channel id as in most tests here, hence get()
  // and not FindById. A negative index asks the device's own block.
  IPCChannel* c = channels_.get(channel_index);
  return c != nullptr ? c->HasCapabilityFlag(23) : 0;
}

int IPCDevice::IsChmAddTypeSupported(int32_t value) const {
  // The whole array is compared and no count is kept, so a slot holding 0 matches a value of 0.
  for (int32_t v : module_spec_.support_get_by_page) {
    if (v == value) return 1;
  }
  return 0;
}

int IPCDevice::HasExstream(int32_t value) const {
  // The count is brought into the array's bounds first, so the scan stays inside exstreams
  // whatever count is stored.
  int32_t n = module_spec_.exstream_count < 0
                  ? 0
                  : (module_spec_.exstream_count > kModuleSpecExstreamMax ? kModuleSpecExstreamMax
                                                                          : module_spec_.exstream_count);
  for (int32_t i = 0; i < n; ++i) {
    if (module_spec_.exstreams[i] == value) return 1;
  }
  return 0;
}

int IPCDevice::HasStreamingVersion(const char* text) const {
  // The version lists are read from the device's own block, also on a multi-sensor device. The
  // match ignores case but is otherwise exact, so "2" does not match "2.0"; null text gives 0.
  return cap_list_has(module_spec_.streaming_support_versions, module_spec_.streaming_version_count, text);
}
int IPCDevice::HasRelayVersion(const char* text) const {
  return cap_list_has(module_spec_.relay_support_versions, module_spec_.relay_version_count, text);
}
int IPCDevice::HasP2PVersion(const char* text) const {
  return cap_list_has(module_spec_.p2p_support_versions, module_spec_.p2p_version_count, text);
}
int IPCDevice::FindSortedName(const char* text) const {
  // Searches the streaming versions and keeps the three-way result of cap_find_sorted (1, 0 or
  // -1), so a caller compares with -1 and does not test for nonzero.
  return cap_find_sorted(module_spec_.streaming_support_versions, module_spec_.streaming_version_count, text);
}
int IPCDevice::FindSortedRelayVersion(const char* text) const {
  return cap_find_sorted(module_spec_.relay_support_versions, module_spec_.relay_version_count, text);
}
int IPCDevice::FindSortedP2PVersion(const char* text) const {
  return cap_find_sorted(module_spec_.p2p_support_versions, module_spec_.p2p_version_count, text);
}
const char* IPCDevice::GetMaxStreamingVersion() const {
  return cap_list_max(module_spec_.streaming_support_versions, module_spec_.streaming_version_count);
}
const char* IPCDevice::GetMaxRelayVersion() const {
  return cap_list_max(module_spec_.relay_support_versions, module_spec_.relay_version_count);
}
const char* IPCDevice::GetMaxP2PVersion() const {
  return cap_list_max(module_spec_.p2p_support_versions, module_spec_.p2p_version_count);
}

int IPCDevice::IsP2PRelayVersion2() const {
  // Both lists need an entry equal to "2.0" or sorting after it. P2P {"1.0", "2.1"} with relay
  // {"2.0"} gives 1; with relay {"1.0"} the relay search returns -1 and the result is 0.
  int p2p = 0;
  for (int32_t i = 0; i < cap_list_count(module_spec_.p2p_version_count); ++i) {
    char e[17];
    cap_entry_text(module_spec_.p2p_support_versions[i], e);
    if (strcasecmp_ascii(e, "2.0") >= 0) p2p = 1;
  }
  return (p2p && FindSortedRelayVersion("2.0") != -1) ? 1 : 0;
}

int IPCDevice::CompareSslCerVersion(const char* text) const {
  char mine[17];
  cap_entry_text(module_spec_.ssl_cer_version, mine);
  // Compared as text without regard to case, not as numbers; null counts as an empty text. The
  // difference is reduced to -1, 0 or 1 because its size has no meaning.
  int c = strcasecmp_ascii(mine, text != nullptr ? text : "");
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t IPCDevice::GetDeviceControlFlag(int force) const {
  // Follows the gate's rule for a capability without a permission bit: the stored value for an
  // owner or with force, 0 for a shared device. The two getters below do the same with their own
  // flags.
  if (audio_cap_.control_flag == 0) return 0;
  return (force || !IsSharedDevice(0)) ? audio_cap_.control_flag : 0;
}
int32_t IPCDevice::GetDeviceControlFlag2(int force) const {
  if (audio_cap_.control_flag2 == 0) return 0;
  return (force || !IsSharedDevice(0)) ? audio_cap_.control_flag2 : 0;
}
int32_t IPCDevice::GetAudioFlag2(int force) const {
  if (audio_cap_.device_flag2 == 0) return 0;
  return (force || !IsSharedDevice(0)) ? audio_cap_.device_flag2 : 0;
}

int IPCDevice::HasLinkageBit1() const {
  // Linkage bits count only on a multi-sensor device; without that the stored word is ignored.
  return (module_spec_.multi_sensor != 0 && (linkage_support_type_ & 0x1)) ? 1 : 0;
}
int IPCDevice::HasLinkageBit2() const {
  return (module_spec_.multi_sensor != 0 && (linkage_support_type_ & 0x2)) ? 1 : 0;
}

int IPCDevice::HasLinkageSupportType1(int32_t channel) {
  // The linkage type belongs to the device; a named channel only has to exist, and a missing one
  // gives 0 without a log line. A negative channel asks about the device alone.
  return HasLinkageBit1() != 0 && (channel < 0 || channels_.FindById(channel) != nullptr) ? 1 : 0;
}
int IPCDevice::HasLinkageSupportType2(int32_t channel) {
  return HasLinkageBit2() != 0 && (channel < 0 || channels_.FindById(channel) != nullptr) ? 1 : 0;
}
int32_t IPCDevice::GetAlarmConfigCapability(int32_t channel) {
  // Returns the raw event_tamper word, the same one that IsSupportTamperEvent reduces to 0 or 1.
  return KeyCommonFirst(channel, CAP_OFFSET(event_tamper), "TamperEvent");
}

int32_t IPCDevice::GetLinkageMode() const {
  if (module_spec_.multi_sensor == 0) return -1;
  // The order decides when several bits are set: a word of 5 gives 0 because bit 0x1 is checked
  // first, 4 gives 1, and 2 gives -1.
  if (linkage_support_type_ & 0x1) return 0;
  if (linkage_support_type_ & 0x4) return 1;
  return -1;
}

int32_t IPCDevice::GetLinkageChannelId() {
  IPCChannel* first = channels_.get(0);
  if (first == nullptr) return 0;
  // This compares the whole word and not a bit, so a word of 5 skips the search although
  // GetLinkageMode gives 0 for it. With exactly 1 the first channel whose linkage word is 0 is
  // chosen; if there is none, the first listed channel answers. An empty list gives 0.
  if (linkage_support_type_ == 1) {
    for (int32_t i = 0; i < channels_.count(); ++i) {
      IPCChannel* c = channels_.get(i);
      if (c != nullptr && c->GetLinkageWord() == 0) return c->GetChannelId();
    }
  }
  return first->GetChannelId();
}

// ---------------------------------------------------------------- AI capability

int32_t IPCDevice::GetAIFamilyFaceMax(int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  return ai != nullptr ? ai->family_face_max_num : 0;
}
int IPCDevice::HasFaceGalleryVersion(int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  // A version counts as present when its first byte is set; its value is not examined. The other
  // gallery and compare tests work alike, and an unknown channel gives 0.
  return (ai != nullptr && ai->face_gallery_ver[0] != '\0') ? 1 : 0;
}
int IPCDevice::HasFaceCompareVersion(int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  return (ai != nullptr && ai->face_compare_ver[0] != '\0') ? 1 : 0;
}
int IPCDevice::HasPeopleGalleryVersion(int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  return (ai != nullptr && ai->people_gallery_ver[0] != '\0') ? 1 : 0;
}
int IPCDevice::HasPeopleEnhance(int32_t mask, int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  return (ai != nullptr && (ai->people_enhance_ver & mask) != 0) ? 1 : 0;
}
int IPCDevice::HasVehicleEnhance(int32_t mask, int32_t channel) {
  AICapability* ai = GetAICapability(channel);
  return (ai != nullptr && (ai->vehicle_enhance_ver & mask) != 0) ? 1 : 0;
}
int IPCDevice::IsFaceGalleryVersionAbove10() const {
  char text[257];
  // Reads the device's own AI block, with no channel choice. The 256 copied bytes may lack a
  // terminator, so one is added in the extra byte before the text is parsed.
  memcpy(text, ai_cap_.face_gallery_ver, 256);
  text[256] = '\0';
  return capability_version_number(text) > 10 ? 1 : 0;
}
