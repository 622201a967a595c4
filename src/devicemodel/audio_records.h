// Records of the audio requests and readers: alarm clock plans, speaker and
// microphone settings and capabilities, audio library files, greeter
// settings and sounds, ringtones. Plain records owned by the caller; field
// order is fixed.
#pragma once
#include <cstdint>

enum {
  kAudioCommentLen = 128,
  kAudioTimeLen = 16,
  kAudioLibIdLen = 36,
  kAudioNameLen = 128,
  kAudioRateTextLen = 16,
  kRingtoneNameLen = 512,
  kAudioSamplingRateMax = 5,
  kAudioCodecMax = 10,
  kAudioBitrateMax = 4,
  kGreeterChannelsMax = 20,  // channels of one greeter get
};

struct HvWAudioAlarmClockPlan_s {
  int32_t enabled;
  int32_t index;  // the device names the plan plan_<index>
  char comment[kAudioCommentLen];
  char time[kAudioTimeLen];
  char audio_lib_id[kAudioLibIdLen];
};

struct HvWAudioConfig_s {
  char sampling_rate[kAudioRateTextLen];
  int32_t channels;
  int32_t encode_type;
  int32_t mute;
  int32_t volume;
  int32_t input_device_type;
  int32_t noise_cancelling;
  int32_t echo_cancelling;
  int32_t bitrate;
  int32_t word;  // kept by the device model; never sent or read here
  int32_t vad;
  int32_t aec;
};

// A recorder channel keeps its speaker and microphone settings as words (the
// VMS device list's layout): volume at 1, mute at 2 and, for the microphone,
// vad at 3 and aec at 6. Load fills those fields of config from the words,
// store writes them back; the other fields are neither read nor written.
enum {
  kChannelAudioVolumeWord = 1,
  kChannelAudioMuteWord = 2,
  kChannelAudioVadWord = 3,
  kChannelAudioAecWord = 6,
};
inline void channel_audio_load(const int32_t* words, int microphone, HvWAudioConfig_s* config) {
  config->volume = words[kChannelAudioVolumeWord];
  config->mute = words[kChannelAudioMuteWord];
  if (microphone == 0) return;
  config->vad = words[kChannelAudioVadWord];
  config->aec = words[kChannelAudioAecWord];
}
inline void channel_audio_store(int32_t* words, int microphone, const HvWAudioConfig_s& config) {
  words[kChannelAudioVolumeWord] = config.volume;
  words[kChannelAudioMuteWord] = config.mute;
  if (microphone == 0) return;
  words[kChannelAudioVadWord] = config.vad;
  words[kChannelAudioAecWord] = config.aec;
}

struct HvWSpeakerCapability_s {
  int32_t sampling_rate[kAudioSamplingRateMax];
  int32_t sampling_rate_num;
  int32_t channels;
  int32_t decode_type[kAudioCodecMax];
  int32_t decode_type_num;
  int32_t volume;
  int32_t mute;
};

struct HvWMicrophoneCapability_s {
  int32_t sampling_rate[kAudioSamplingRateMax];
  int32_t sampling_rate_num;
  int32_t channels;
  int32_t encode_type[kAudioCodecMax];
  int32_t encode_type_num;
  int32_t bitrate[kAudioBitrateMax];
  int32_t bitrate_num;
  int32_t volume;
  int32_t mute;
  int32_t vad;
  int32_t input_device_type;
  int32_t noise_cancelling;
  int32_t aec;
};

struct HvWAudioLibEntry_s {
  int32_t valid;
  int32_t dir;
  char id[kAudioLibIdLen];
  char name[kAudioNameLen];
};

// type: 1 a sound of the application, 2 a user sound on the device, 3 a sound built into the device.
struct HvWGreeterFile_s {
  int32_t type;
  int32_t dir;
  int32_t id;
  char name[kAudioNameLen];
};

struct HvWRingTone_s {
  int32_t id;
  char name[kRingtoneNameLen];
};

struct HvWGreeterAudio_s {
  int32_t enter_audio_id;
  int32_t enter_volume;
  int32_t leave_audio_id;
  int32_t leave_volume;
  int32_t enter_audio_type;
  int32_t leave_audio_type;
};

struct HvWGreeterMute_s {
  int32_t enabled;
  int32_t seconds;
  int32_t trigger_times;
};

struct HvWGreeterLine_s {
  int32_t start_point_x;
  int32_t start_point_y;
  int32_t end_point_x;
  int32_t end_point_y;
};

struct HvWGreeterPlan_s {
  int32_t start_hour;
  int32_t start_minute;
  int32_t end_hour;
  int32_t end_minute;
  int32_t type;
};

struct HvWGreeterConfig_s {
  int32_t ctrl_enabled;
  int32_t plan_enabled;
  HvWGreeterAudio_s audio;
  HvWGreeterMute_s mute;
  HvWGreeterLine_s line;
  HvWGreeterPlan_s plan;
};

static_assert(sizeof(HvWSpeakerCapability_s) == 80, "HvWSpeakerCapability_s size");
static_assert(sizeof(HvWMicrophoneCapability_s) == 116, "HvWMicrophoneCapability_s size");
