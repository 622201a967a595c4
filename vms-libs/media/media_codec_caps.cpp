/*
 * Keeps one global capability record behind one mutex. Callers read and write it as whole values,
 * or feed it key by key, where the key's prefix picks a codec limit and its remainder picks the
 * field. The limit accessors and the key parser share one lookup from codec number to record
 * member.
 */
#include "media/media_codec_caps.h"

#include <cstring>
#include <mutex>

#include "util/bounded_copy.h"

namespace {

const CodecLimit kDefaultLimit = {1, 0, 0, 10000, 10000};

std::mutex g_caps_mutex;
MediaCodecCaps g_caps = {{0},           {0},          MEDIA_CODEC_GAIN_DEFAULT, kDefaultLimit, kDefaultLimit,
                         kDefaultLimit, kDefaultLimit};

// Returns a pointer into the shared record and takes no lock itself, so callers must hold
// g_caps_mutex until they have finished with the pointer.
CodecLimit* mcc_limit(int which) {
  switch (which) {
    case MEDIA_CODEC_H264_DECODE:
      return &g_caps.h264Decode;
    case MEDIA_CODEC_H265_DECODE:
      return &g_caps.h265Decode;
    case MEDIA_CODEC_H264_ENCODE:
      return &g_caps.h264Encode;
    case MEDIA_CODEC_SPARE:
      return &g_caps.spare;
    default:
      return nullptr;
  }
}

}  // namespace

// Access through this pointer bypasses the mutex that the other accessors take.
MediaCodecCaps* media_codec_caps_get() { return &g_caps; }

void media_codec_caps_reset() {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  g_caps.audioOutGain = MEDIA_CODEC_GAIN_DEFAULT;
  g_caps.h264Decode = kDefaultLimit;
  g_caps.h265Decode = kDefaultLimit;
  g_caps.h264Encode = kDefaultLimit;
  g_caps.spare = kDefaultLimit;
}

int32_t media_codec_caps_audio_out_gain() {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  return g_caps.audioOutGain;
}

void media_codec_caps_set_audio_out_gain(int32_t gain) {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  g_caps.audioOutGain = gain;
}

int media_codec_caps_limit(int which, CodecLimit* out) {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  const CodecLimit* l = mcc_limit(which);
  // On failure out is left untouched.
  if (l == nullptr || out == nullptr) return -1;
  *out = *l;
  return 0;
}

int media_codec_caps_set_limit(int which, const CodecLimit* limit) {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  CodecLimit* l = mcc_limit(which);
  if (l == nullptr || limit == nullptr) return -1;
  *l = *limit;
  return 0;
}

void media_codec_caps_texts(char model[64], char osVersion[64]) {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  // The size comes from the record's field because the array parameter is really a pointer, whose
  // sizeof would be the pointer's size. Either destination may be null to skip that text.
  if (model != nullptr) str_copy_bounded(model, sizeof g_caps.model, g_caps.model);
  if (osVersion != nullptr) str_copy_bounded(osVersion, sizeof g_caps.osVersion, g_caps.osVersion);
}

void media_codec_caps_set_texts(const char* model, const char* osVersion) {
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  if (model != nullptr) str_copy_field(g_caps.model, model);
  if (osVersion != nullptr) str_copy_field(g_caps.osVersion, osVersion);
}

int media_codec_caps_set_by_key(const char* key, int32_t value) {
  if (key == nullptr) return -1;
  std::lock_guard<std::mutex> lock(g_caps_mutex);
  if (strcmp(key, "audioOutGain") == 0) {
    g_caps.audioOutGain = value;
    return 0;
  }
  static const struct {
    const char* prefix;
    int which;
  } kPrefixes[] = {
      {"h264Dec", MEDIA_CODEC_H264_DECODE}, {"h265Dec", MEDIA_CODEC_H265_DECODE}, {"h264Enc", MEDIA_CODEC_H264_ENCODE}};
  // For "h264DecMaxSupportedWidth" with 1920, the 7-character prefix selects h264Decode and the
  // rest selects maxSupportedWidth. A bare prefix sets supported.
  for (const auto& p : kPrefixes) {
    const size_t n = strlen(p.prefix);
    if (strncmp(key, p.prefix, n) != 0) continue;
    // Uses the lookup directly: media_codec_caps_set_limit would lock the mutex already held here,
    // and std::mutex is not recursive. The table lists only numbers the lookup knows, so l is not
    // null.
    CodecLimit* l = mcc_limit(p.which);
    const char* field = key + n;
    if (*field == '\0') {
      l->supported = value;
    } else if (strcmp(field, "MaxSupportedWidth") == 0) {
      l->maxSupportedWidth = value;
    } else if (strcmp(field, "MaxSupportedHeight") == 0) {
      l->maxSupportedHeight = value;
    } else if (strcmp(field, "MinUnsupportedWidth") == 0) {
      l->minUnsupportedWidth = value;
    } else if (strcmp(field, "MinUnsupportedHeight") == 0) {
      l->minUnsupportedHeight = value;
    } else {
      // No other prefix can match once this one has, so an unknown field name ends the search with
      // the record unchanged.
      return -1;
    }
    return 0;
  }
  return -1;
}
