// The fourteen capability decoders of a cloud device row and the order the
// cloud readers call them in. The blocks are packed records: fields are set
// by assignment (never through a pointer), the module summary through offsets.
#include "devicereaders/cloud_row_decoder.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "cloudapi/vms_records.h"
#include "comm/hv_json.h"
#include "devicereaders/internal/cloud_row_document.h"
#include "devicereaders/internal/module_spec_lists.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

using devicereaders::ItemInt;
using devicereaders::ItemIntOrWord;
using devicereaders::ItemMatches;
using devicereaders::ItemReal;
using devicereaders::ItemRealText;
using devicereaders::ItemText;
using devicereaders::ItemWord;
using devicereaders::JsonPath;
using devicereaders::kSpecBitsLists;
using devicereaders::kSpecFlagWords;
using devicereaders::kSpecVersionLists;
using devicereaders::RowDocument;
using devicereaders::SpecBitsList;
using devicereaders::SpecFlagWord;
using devicereaders::SpecVersionList;
using devicereaders::SpecWord;

constexpr int kLogModule = HVLOG_MODULE_ENGINE;

// In these word tables a word's position is the value stored for it, so "off" is 0 and "on" is 1.
// Reordering or inserting words changes the meaning of stored values. The helpers get no length,
// so the closing nullptr has to stay.
const char* const kOnOff[] = {"off", "on", nullptr};
const char* const kLampTypes[] = {"infrared_lamp", "white_lamp", nullptr};
const char* const kSetModes[] = {"top", "wall", nullptr};
const char* const kTopModes[] = {"win_plane_top", "360D", "180D", "cylinder", "win_plane_top_quad", nullptr};
const char* const kWallModes[] = {"win_plane_wall", "longitude", "calib", nullptr};
const char* const kVideoTypes[] = {"circle", "cut_up_down", nullptr};
const char* const kRates[] = {"8", "16", "22.05", "44.1", "48", nullptr};
const char* const kCodecs[] = {"AAC", "G711", "AC3",  "DTS",   "G711alaw", "G711ulaw",
                               "PCM", "OPUS", "G726", "ADPCM", nullptr};
const char* const kBitrates[] = {"AAC_16", "AAC_32", "AAC_64", "MP2L2_32", nullptr};
const char* const kExstreams[] = {"third_stream", "forth_stream",  "jpeg_stream",
                                  "ive_stream",   "single_stream", nullptr};
const char* const kPageWords[] = {"none", "chn_info", nullptr};
// The device's words of the image switch's enumerations, by position.
const char* const kSwitchModes[] = {"common", "auto_switch", "schedule_switch", nullptr};
// Here and in kFlipTypes "off" is position 3, not 0, so a test for non-zero does not tell whether
// the image is turned.
const char* const kRotateTypes[] = {"clockwise_90", "anticlockwise_90", "anticlockwise_180", "off", nullptr};
const char* const kFlipTypes[] = {"left_and_right", "up_and_down", "center", "off", nullptr};
const char* const kSceneModes[] = {"indoor", "outdoor", nullptr};
const char* const kNightModes[] = {"inf_night_vision", "md_night_vision", "wtl_night_vision", "auto", nullptr};
// The motor's feature switches and the head's home modes, as the device words them.
const char* const kDisabledEnabled[] = {"disabled", "enabled", nullptr};
const char* const kHomeModes[] = {"none", "fixed", "configurable", nullptr};

// The bits of the words a flag list names (its children by text or member name).
template <size_t N>
int32_t FlagBits(const RowDocument& doc, JsonPath path, const SpecWord (&words)[N]) {
  // Bits are combined with OR, so order and repeats in the list do not matter, and a word missing
  // from the table adds nothing. With the park modes below, a list of "tour" and "preset" gives
  // 0x8 | 0x10 = 0x18.
  int32_t bits = 0;
  const int32_t n = doc.Count(path);
  for (int32_t k = 0; k < n; ++k) {
    const cJSON* child = doc.Child(path, k);
    for (const SpecWord& w : words)
      if (ItemMatches(child, w.name)) bits |= w.bit;
  }
  return bits;
}

int32_t IntOr(const RowDocument& doc, JsonPath path, int32_t keep) {
  // Callers pass the field's present value as keep, so a missing key leaves the field as it was.
  // That is 0 where the caller has cleared the block, or a default it set beforehand.
  const cJSON* item = doc.At(path);
  return item != nullptr ? ItemInt(item) : keep;
}

// An enumeration the device sends as a word (or its position as a number).
int32_t WordOr(const RowDocument& doc, JsonPath path, const char* const* words, int32_t keep) {
  // Works as IntOr does, but takes the word or its number: with kDisabledEnabled, "enabled" and 1
  // both end up as 1.
  const cJSON* item = doc.At(path);
  return item != nullptr ? ItemIntOrWord(item, words) : keep;
}

// A real sent as text; anything else keeps the field.
double RealTextOr(const RowDocument& doc, JsonPath path, double keep) {
  // Parsing goes into a local, so a text that does not parse cannot leave a half-made value in the
  // field.
  double v = 0.0;
  return ItemRealText(doc.At(path), &v) ? v : keep;
}

// The array reference lets the compiler deduce N, so the size handed to ItemText is the field's
// own. A pointer parameter would lose it. A missing key leaves the text untouched.
template <size_t N>
void TextAt(const RowDocument& doc, JsonPath path, char (&field)[N]) {
  const cJSON* item = doc.At(path);
  if (item != nullptr) ItemText(item, field, N);
}

// A word list into a table of cap positions; the count kept.
int32_t WordList(const RowDocument& doc, JsonPath path, const char* const* words, int32_t* table, int32_t cap) {
  // Positions past the returned count are not written, so the caller must store that count beside
  // the table. A null child is stored as 0 instead of being skipped, which keeps table positions
  // in step with the list.
  int32_t n = doc.Count(path);
  if (n > cap) n = cap;
  for (int32_t k = 0; k < n; ++k) {
    const cJSON* child = doc.Child(path, k);
    table[k] = child != nullptr ? ItemWord(child, words) : 0;
  }
  return n;
}

// ---- module summary fields by offset (a packed block) ----

#define MS_AT(field) offsetof(ModuleSpec, field)

// In a packed block an int may sit at an address not aligned for int32_t, so the value is copied
// bytewise. The offset must be that of a four-byte field, since nothing here checks it.
void Put(ModuleSpec* m, size_t offset, int32_t value) {
  std::memcpy(reinterpret_cast<char*>(m) + offset, &value, sizeof value);
}
// A char pointer has no alignment need, so text fields can be handed out directly where int fields
// cannot.
char* TextField(ModuleSpec* m, size_t offset) { return reinterpret_cast<char*>(m) + offset; }

enum FieldKind { kInt, kText };
// One row of the single-key table. The kind must match the field at the offset: kInt writes four
// bytes, and kText hands ItemText a size of kModuleSpecVersionLen, so a text field must be at
// least that long.
struct Field {
  const char* key;
  size_t offset;
  FieldKind kind;
};
// The single keys, each into the field of its name.
const Field kSpecFields[] = {
    {"app_version", MS_AT(app_version), kText},
    {"led", MS_AT(led), kInt},
    {"motor", MS_AT(motor), kInt},
    {"ptz", MS_AT(ptz), kInt},
    {"change_password", MS_AT(change_password), kInt},
    {"local_storage", MS_AT(local_storage), kInt},
    {"max_channels", MS_AT(max_channels), kInt},
    {"video_share", MS_AT(video_share), kInt},
    {"record_max_slot_cnt", MS_AT(record_max_slot_cnt), kInt},
    {"msg_push", MS_AT(msg_push), kInt},
    {"timing_reboot", MS_AT(timing_reboot), kInt},
    {"timing_reboot_version", MS_AT(timing_reboot_version), kText},
    {"backlight_coexistence", MS_AT(backlight_coexistence), kInt},
    {"wireless_hotspot", MS_AT(wireless_hotspot), kInt},
    {"storage_api_version", MS_AT(storage_api_version), kText},
    {"lens_mask", MS_AT(lens_mask), kInt},
    {"fish_eye", MS_AT(fish_eye), kInt},
    {"smart_codec", MS_AT(smart_codec), kInt},
    {"ir_exposure_control", MS_AT(ir_exposure_control), kInt},
    {"smart_ir_exposure_control", MS_AT(smart_ir_exposure_control), kInt},
    {"custom_auto_mode_exposure_level", MS_AT(custom_auto_mode_exposure_level), kInt},
    {"custom_area_compensation", MS_AT(custom_area_compensation), kInt},
    {"ae_weighting_table_resolution", MS_AT(ae_weighting_table_resolution), kText},
    {"target_track", MS_AT(target_track), kInt},
    // playback_scale: see the channel rule
    {"msg_alarm", MS_AT(msg_alarm), kInt},
    {"video_detection_digital_sensitivity", MS_AT(video_detection_digital_sensitivity), kInt},
    {"passenger_flow", MS_AT(passenger_flow), kText},
    {"heatmap", MS_AT(heatmap), kText},
    {"image_capability", MS_AT(image_capability), kInt},
    {"client_info", MS_AT(client_info), kInt},
    {"wifi_connection_info", MS_AT(wifi_connection_info), kInt},
    {"smart_detection", MS_AT(smart_detection), kInt},
    {"smart_msg_push_capability", MS_AT(smart_msg_push_capability), kInt},
    {"video_message", MS_AT(video_message), kInt},
    {"greeter", MS_AT(greeter), kText},
    {"cpe_version", MS_AT(cpe_version), kText},
    {"media_encrypt", MS_AT(media_encrypt), kInt},
    {"multi_user", MS_AT(multi_user), kInt},
    {"auth_encrypt", MS_AT(auth_encrypt), kInt},
    {"ssl_cer_version", MS_AT(ssl_cer_version), kText},
    {"cloud_storage_version", MS_AT(cloud_storage_version), kText},
    {"reonboarding", MS_AT(reonboarding), kInt},
    {"corridor_mode", MS_AT(corridor_mode), kInt},
    {"ai_enhance_capability", MS_AT(ai_enhance_capability), kInt},
    {"linkage_capability", MS_AT(linkage_capability), kInt},
    {"osd_capability", MS_AT(osd_capability), kInt},
    {"verification_change_password", MS_AT(verification_change_password), kInt},
    {"arming_schedule_max_num", MS_AT(arming_schedule_max_num), kInt},
    {"multi_sensor", MS_AT(multi_sensor), kInt},
    {"personalized_audio_alarm", MS_AT(personalized_audio_alarm), kInt},
    {"weather_forecast", MS_AT(weather_forecast), kInt},
    {"audio_lib", MS_AT(audio_lib), kInt},
    {"audio_alarm_clock", MS_AT(audio_alarm_clock), kInt},
    {"hums_config", MS_AT(hums_config), kInt},
    {"playback_version", MS_AT(playback_version), kText},
    {"flicker_support_version", MS_AT(flicker_support_version), kInt},
    {"audio_capability", MS_AT(audio_capability), kInt},
};

void ReadVersionList(const RowDocument& doc, ModuleSpec* m, const SpecVersionList& v) {
  int32_t n = doc.Count({v.key});
  // The clamp comes before the count is stored, so the count never promises more texts than the
  // block has slots.
  if (n > kModuleSpecVersionCount) n = kModuleSpecVersionCount;
  Put(m, v.count_offset, n);
  // The texts lie back to back at a fixed stride: entry 2 starts at v.offset + 2 *
  // kModuleSpecVersionLen. Slots after the last entry are left as they were.
  for (int32_t k = 0; k < n; ++k)
    ItemText(doc.Child({v.key}, k), TextField(m, v.offset + kModuleSpecVersionLen * static_cast<size_t>(k)),
             kModuleSpecVersionLen);
}

// An int list of at most 8 entries (a longer one logged); the number kept.
int32_t ReadCappedList(const RowDocument& doc, const char* key, const char* const* words, ModuleSpec* m, size_t offset,
                       int word_only) {
  // The limit is the literal 8, so the field at the offset must have room for eight ints. A longer
  // list is logged and cut, not refused. With word_only set an entry goes through ItemWord;
  // otherwise ItemIntOrWord also lets a number stand for itself.
  int32_t n = doc.Count({key});
  if (n > 8) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "module capabilities have too many %s\n", key);
    n = 8;
  }
  for (int32_t k = 0; k < n; ++k) {
    const cJSON* child = doc.Child({key}, k);
    Put(m, offset + sizeof(int32_t) * static_cast<size_t>(k),
        word_only != 0 ? ItemWord(child, words) : ItemIntOrWord(child, words));
  }
  return n;
}

// The panorama and lens keys motor and PTZ blocks share (reals sent as text).
template <class Block>
void ReadPanorama(const RowDocument& doc, Block* c) {
  // A template because the motor and PTZ blocks are separate types that share these field names.
  // Every line falls back on the field's present value, so the caller must have cleared the block
  // first. The percentage and the two correction factors must arrive as text; the coordinates are
  // ints.
  c->overlap_width_percent = RealTextOr(doc, {"capability", "overlap_width_percent"}, c->overlap_width_percent);
  c->panorama_x_coord_start = IntOr(doc, {"capability", "panorama_x_coord_start"}, c->panorama_x_coord_start);
  c->panorama_x_coord_end = IntOr(doc, {"capability", "panorama_x_coord_end"}, c->panorama_x_coord_end);
  c->distortion_correction_k1 =
      RealTextOr(doc, {"capability", "distortion_correction_k1"}, c->distortion_correction_k1);
  c->distortion_correction_k2 =
      RealTextOr(doc, {"capability", "distortion_correction_k2"}, c->distortion_correction_k2);
}

// Every decoder tests this before it forms a reference into row->caps and returns -1 if either
// pointer is null, with nothing written.
bool Usable(HVWCOMMUNICATION* engine, const HvWRegionDevice_s* row) { return engine != nullptr && row != nullptr; }

}  // namespace

// Decodes a whole row. Each decoder opens its own RowDocument under its own module name and writes
// its own part of the row, and none reads what another wrote. The results are dropped, so a
// decoder that fails does not stop the ones after it. The caller must have set row->parentId,
// which the module summary consults. The summary is cleared here (clear is 1), and is_channel
// matters only to it and to the playback speeds.
void CloudRowDecoder::DecodeRow(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                const char* comm, int32_t index, int is_channel) {
  DecodeDeviceInfo(engine, comm_id, row, group, comm, index);
  DecodeModuleSpec(engine, comm_id, row, group, comm, index, 1, is_channel);
  DecodeAudioCapability(engine, comm_id, row, group, comm, index);
  DecodeMotorCapability(engine, comm_id, row, group, comm, index);
  DecodePtzCapability(engine, comm_id, row, group, comm, index);
  DecodeMsgPush(engine, comm_id, row, group, comm, index);
  DecodeImageCapability(engine, comm_id, row, group, comm, index);
  DecodeSmartDetection(engine, comm_id, row, group, comm, index);
  DecodeAiEnhanceCapability(engine, comm_id, row, group, comm, index);
  DecodeImageSwitch(engine, comm_id, row, group, comm, index);
  DecodeAlarmAudioTypeCapability(engine, comm_id, row, group, comm, index);
  DecodeNvrScaleCapability(engine, comm_id, row, group, comm, index, is_channel);
  DecodeFishEyeCapability(engine, comm_id, row, group, comm, index);
  DecodeMediaEncrypt(engine, comm_id, row, group, comm, index);
}

namespace {

// "AA-BB-CC-DD-EE-FF" (either case, '-' or ':') as the engine reads a MAC.
bool MacText(const char* text, int64_t* out) {
  // The exact length keeps the loop in bounds: pairs start at 0, 3, .. 15, so the last digit read
  // is at index 16.
  if (std::strlen(text) != 17) return false;
  uint64_t value = 0;
  for (int i = 0; i < 6; ++i) {
    const char* pair = text + 3 * i;
    // The sixth pair has no separator after it, hence the i < 5. The two kinds of separator may be
    // mixed within one address.
    if (i < 5 && pair[2] != '-' && pair[2] != ':') return false;
    uint64_t byte = 0;
    if (num_parse_hex_u64(pair, 2, 0xff, &byte) != NUM_PARSE_OK) return false;
    // Each step moves the earlier octets up by eight bits, so the first octet ends up most
    // significant: "00-11-22-33-44-55" becomes 0x001122334455. The result is handed out only after
    // all six pairs have parsed.
    value = (value << 8) | byte;
  }
  *out = static_cast<int64_t>(value);
  return true;
}

}  // namespace

int CloudRowDecoder::DecodeDeviceInfo(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                      const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  HvWDeviceBasicInfo_s& info = row->caps.deviceInfo;
  // Clearing comes before any key is read, so a row that is reused cannot show an earlier device's
  // values for keys this one lacks. The same order matters in the other decoders that clear their
  // block.
  std::memset(&info, 0, sizeof info);
  const RowDocument doc(engine, comm_id, "device_info", group, comm, index);
  TextAt(doc, {"basic_info", "device_model"}, info.device_model);
  TextAt(doc, {"basic_info", "device_name"}, info.device_name);
  TextAt(doc, {"basic_info", "fw_cur_id"}, info.fw_cur_id);
  TextAt(doc, {"basic_info", "device_type"}, info.device_type);
  TextAt(doc, {"basic_info", "device_info"}, info.device_info);
  TextAt(doc, {"basic_info", "hw_id"}, info.hw_id);
  const cJSON* mac = doc.At({"basic_info", "mac"});
  // cJSON_IsString is false for a null item, so this one test covers a missing key and a value of
  // another type; both leave mac at 0.
  if (cJSON_IsString(mac)) {
    int64_t value = 0;
    // Two spellings are accepted: six hex pairs, tried first, or the text of an integer from 0 to
    // 2^48 - 1, the largest 48-bit address. If neither parses, mac stays 0 and the decoder carries
    // on.
    if (MacText(mac->valuestring, &value) ||
        num_parse_i64_text(mac->valuestring, 0, (int64_t{1} << 48) - 1, &value) == NUM_PARSE_OK)
      info.mac = value;
  }
  TextAt(doc, {"basic_info", "device_alias"}, info.device_alias);
  TextAt(doc, {"basic_info", "sw_version"}, info.sw_version);
  TextAt(doc, {"basic_info", "dev_id"}, info.dev_id);
  TextAt(doc, {"basic_info", "barcode"}, info.barcode);
  TextAt(doc, {"basic_info", "hw_version"}, info.hw_version);
  info.features = IntOr(doc, {"basic_info", "features"}, info.features);
  TextAt(doc, {"basic_info", "manufacturer_name"}, info.manufacturer_name);
  info.md_reg_num = IntOr(doc, {"info", "md_reg_num"}, info.md_reg_num);
  info.roi_reg_num = IntOr(doc, {"info", "roi_reg_num"}, info.roi_reg_num);
  // The decoder keeps no tally of missing or malformed keys; the caller gets only what the
  // document reports through fetched().
  return doc.fetched();
}

// Fills the module summary in layers: single keys from a table, word lists as bits, event words as
// flags, then rules for channels and audio, and last the version and stream lists. The rules
// overwrite fields the tables may have set, so they must stay behind the table loops.
int CloudRowDecoder::DecodeModuleSpec(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                      const char* group, const char* comm, int32_t index, int32_t clear,
                                      int32_t is_channel) {
  if (!Usable(engine, row)) return -1;
  ModuleSpec* m = &row->caps.moduleSpec;
  // Only the value 1 clears. Otherwise single keys the row lacks keep their earlier values, while
  // the bit fields, the three enhancement flags and the list counts are written anew in either
  // case.
  if (clear == 1) std::memset(m, 0, sizeof *m);
  // Reset even when the block is not cleared: this field is in kSpecFields, so a row with the key
  // sets it again below, and a row without it ends at 0, not at an earlier value.
  m->flicker_support_version = 0;
  const RowDocument doc(engine, comm_id, "module_spec", group, comm, index);
  for (const Field& f : kSpecFields) {
    const cJSON* item = doc.At({f.key});
    if (item == nullptr) continue;
    if (f.kind == kText)
      ItemText(item, TextField(m, f.offset), kModuleSpecVersionLen);
    else
      Put(m, f.offset, ItemInt(item));
  }
  // A recorder's channel gets 1 whatever its row says. The key is read only for other rows, which
  // is why it is left out of kSpecFields.
  if (is_channel == 1)
    m->playback_scale = 1;
  else
    m->playback_scale = IntOr(doc, {"playback_scale"}, m->playback_scale);

  for (const SpecBitsList& b : kSpecBitsLists) {
    // The bits are gathered in a local and stored once, so an absent or empty list writes 0 over
    // whatever the field held.
    int32_t bits = 0;
    const int32_t n = doc.Count({b.key});
    for (int32_t k = 0; k < n; ++k) {
      const cJSON* child = doc.Child({b.key}, k);
      for (size_t w = 0; w < b.count; ++w)
        if (ItemMatches(child, b.words[w].name)) bits |= b.words[w].bit;
    }
    Put(m, b.offset, bits);
  }
  // The loop below can only set these flags, never take one back, so they have to start from 0
  // even when the block was not cleared.
  m->ai_traditional_enhance = 0;
  m->ai_face_enhance = 0;
  m->ai_people_gallery = 0;
  for (const char* list : {"events", "ai_enhance_range"}) {
    const int32_t n = doc.Count({list});
    for (int32_t k = 0; k < n; ++k) {
      const cJSON* child = doc.Child({list}, k);
      // One table serves both lists, and the key comparison picks the rows meant for the list in
      // hand. A word that turns up in the other list therefore sets nothing.
      for (const SpecFlagWord& f : kSpecFlagWords)
        if (std::strcmp(f.key, list) == 0 && ItemMatches(child, f.word)) Put(m, f.offset, 1);
    }
  }
  // An assignment and not an OR: the result is 7 whatever was stored before, so it must stay
  // behind the list loop.
  if (is_channel == 1) m->playback = 0x1 | 0x2 | 0x4;  // a recorder channel plays back every way
  // Overrides the row's own "audio_capability", so it must follow the table loop. With audio 2 and
  // a parent id of 7 the field becomes 1; with parent id 0 the reported value stands.
  if (m->audio > 0 && row->parentId > 0) m->audio_capability = 1;

  // The version tables are picked by index, so kSpecVersionLists needs at least three rows, and
  // each row carries its own key and offsets.
  ReadVersionList(doc, m, kSpecVersionLists[0]);
  m->stream_max_sessions = IntOr(doc, {"stream_max_sessions"}, m->stream_max_sessions);
  ReadVersionList(doc, m, kSpecVersionLists[1]);
  ReadVersionList(doc, m, kSpecVersionLists[2]);
  // Entries are stored as positions in kExstreams: a list holding just "jpeg_stream" gives
  // exstreams[0] = 2 and a count of 1. The page list below has its returned count dropped, so its
  // entries carry no count.
  m->exstream_count = ReadCappedList(doc, "exstreams", kExstreams, m, MS_AT(exstreams), 1);
  // The device reader stores the page words by position; numbers pass as they are.
  ReadCappedList(doc, "support_get_by_page", kPageWords, m, MS_AT(support_get_by_page), 0);
  return doc.fetched();
}

// One document feeds two blocks, the speaker's and the microphone's, and each is cleared just
// before it is filled. A row that describes only one of them leaves the other all zero.
int CloudRowDecoder::DecodeAudioCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                           const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  const RowDocument doc(engine, comm_id, "audio_capability", group, comm, index);
  HvWSpeakerCapability_s& s = row->caps.speaker;
  std::memset(&s, 0, sizeof s);
  // Rates are kept as positions in kRates, not as frequencies: "8" and "16" become 0 and 1 with a
  // count of 2. Since 0 is itself a rate, an unused slot looks like "8", and readers must stop at
  // the count.
  s.sampling_rate_num =
      WordList(doc, {"device_speaker", "sampling_rate"}, kRates, s.sampling_rate, kAudioSamplingRateMax);
  s.channels = IntOr(doc, {"device_speaker", "channels"}, s.channels);
  s.decode_type_num = WordList(doc, {"device_speaker", "decode_type"}, kCodecs, s.decode_type, kAudioCodecMax);
  s.volume = IntOr(doc, {"device_speaker", "volume"}, s.volume);
  s.mute = IntOr(doc, {"device_speaker", "mute"}, s.mute);

  HvWMicrophoneCapability_s& mic = row->caps.microphone;
  std::memset(&mic, 0, sizeof mic);
  mic.sampling_rate_num =
      WordList(doc, {"device_microphone", "sampling_rate"}, kRates, mic.sampling_rate, kAudioSamplingRateMax);
  mic.channels = IntOr(doc, {"device_microphone", "channels"}, mic.channels);
  // Speaker and microphone share kCodecs, so a number means the same codec in decode_type and
  // encode_type and the two can be compared directly.
  mic.encode_type_num = WordList(doc, {"device_microphone", "encode_type"}, kCodecs, mic.encode_type, kAudioCodecMax);
  mic.bitrate_num = WordList(doc, {"device_microphone", "bitrate"}, kBitrates, mic.bitrate, kAudioBitrateMax);
  mic.volume = IntOr(doc, {"device_microphone", "volume"}, mic.volume);
  mic.mute = IntOr(doc, {"device_microphone", "mute"}, mic.mute);
  mic.vad = IntOr(doc, {"device_microphone", "vad"}, mic.vad);
  mic.input_device_type = IntOr(doc, {"device_microphone", "input_device_type"}, mic.input_device_type);
  mic.noise_cancelling = IntOr(doc, {"device_microphone", "noise_cancelling"}, mic.noise_cancelling);
  mic.aec = IntOr(doc, {"device_microphone", "aec"}, mic.aec);
  return doc.fetched();
}

int CloudRowDecoder::DecodeMotorCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                           const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  MotorCapability& c = row->caps.motor;
  // The IntOr and WordOr calls below fall back on the field itself, so this clear is what turns a
  // missing limit or switch into 0.
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "motor", group, comm, index);
  c.x_coord_min = IntOr(doc, {"capability", "x_coord_min"}, c.x_coord_min);
  c.x_coord_max = IntOr(doc, {"capability", "x_coord_max"}, c.x_coord_max);
  c.y_coord_min = IntOr(doc, {"capability", "y_coord_min"}, c.y_coord_min);
  c.y_coord_max = IntOr(doc, {"capability", "y_coord_max"}, c.y_coord_max);
  c.x_max_speed = IntOr(doc, {"capability", "x_max_speed"}, c.x_max_speed);
  c.y_max_speed = IntOr(doc, {"capability", "y_max_speed"}, c.y_max_speed);
  // The feature switches from here to panorama arrive as "disabled" or "enabled", or as the
  // position number. The PTZ block reads its own support flags as plain ints instead.
  c.simultaneous = WordOr(doc, {"capability", "simultaneous"}, kDisabledEnabled, c.simultaneous);
  c.preset = WordOr(doc, {"capability", "preset"}, kDisabledEnabled, c.preset);
  c.calibrate = WordOr(doc, {"capability", "calibrate"}, kDisabledEnabled, c.calibrate);
  c.scan_tour = WordOr(doc, {"capability", "scan_tour"}, kDisabledEnabled, c.scan_tour);
  c.multipoint_tour = WordOr(doc, {"capability", "multipoint_tour"}, kDisabledEnabled, c.multipoint_tour);
  c.panorama = WordOr(doc, {"capability", "panorama"}, kDisabledEnabled, c.panorama);
  c.picture_number = IntOr(doc, {"capability", "picture_number"}, c.picture_number);
  ReadPanorama(doc, &c);
  return doc.fetched();
}

namespace {

// A head can offer several park modes at once, so each word has a bit of its own here, unlike the
// position tables at the top. Order in this table is free; the bit values are what is stored.
const SpecWord kParkModes[] = {{"auto_scan", 0x1}, {"frame_scan", 0x2}, {"random_scan", 0x4},    {"tour", 0x8},
                               {"preset", 0x10},   {"pattern", 0x20},   {"panorama_scan", 0x40}, {"tilt_scan", 0x80}};

// The first two children of a range: reals (a text or a number) or ints.
// A two-entry range read into the block's own pair; entries the row lacks stay as they are.
void RealRange(const RowDocument& doc, const char* key, float (&range)[2]) {
  // A list with one entry sets range[0] only, and anything past the second entry is ignored, which
  // keeps the write inside the pair. An empty or missing list leaves both ends at the caller's 0.
  const int32_t n = doc.Count({"capability", key});
  for (int32_t i = 0; i < n && i < 2; ++i) range[i] = static_cast<float>(ItemReal(doc.Child({"capability", key}, i)));
}
void IntRange(const RowDocument& doc, const char* key, int32_t (&range)[2]) {
  const int32_t n = doc.Count({"capability", key});
  for (int32_t i = 0; i < n && i < 2; ++i) range[i] = ItemInt(doc.Child({"capability", key}, i));
}

}  // namespace

int CloudRowDecoder::DecodePtzCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                         const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  PTZCapability& c = row->caps.ptz;
  // The range helpers and ReadPanorama write only what the row carries, so without this clear an
  // earlier head's limits would remain.
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "ptz", group, comm, index);
  RealRange(doc, "position_pan_range", c.position_pan_range);
  RealRange(doc, "position_tilt_range", c.position_tilt_range);
  RealRange(doc, "position_zoom_range", c.position_zoom_range);
  IntRange(doc, "park_time_range", c.park_time_range);
  IntRange(doc, "tour_stay_time_range", c.tour_stay_time_range);
  // The fallback passes through double and back unchanged, because widening a float is exact. The
  // speeds must be sent as text, while the position ranges above go through ItemReal, which takes
  // a number as well.
  c.speed_pan_max = static_cast<float>(RealTextOr(doc, {"capability", "speed_pan_max"}, c.speed_pan_max));
  c.speed_tilt_max = static_cast<float>(RealTextOr(doc, {"capability", "speed_tilt_max"}, c.speed_tilt_max));
  c.speed_zoom_max = static_cast<float>(RealTextOr(doc, {"capability", "speed_zoom_max"}, c.speed_zoom_max));
  // Stored by position: "none" is 0, "fixed" 1 and "configurable" 2, so here a non-zero value does
  // mean that the head has a home position.
  c.home_position_mode = WordOr(doc, {"capability", "home_position_mode"}, kHomeModes, c.home_position_mode);
  c.absolute_move_supported = IntOr(doc, {"capability", "absolute_move_supported"}, c.absolute_move_supported);
  c.relative_move_supported = IntOr(doc, {"capability", "relative_move_supported"}, c.relative_move_supported);
  c.continuous_move_supported = IntOr(doc, {"capability", "continuous_move_supported"}, c.continuous_move_supported);
  c.preset_supported = IntOr(doc, {"capability", "preset_supported"}, c.preset_supported);
  c.preset_number_max = IntOr(doc, {"capability", "preset_number_max"}, c.preset_number_max);
  c.tour_supported = IntOr(doc, {"capability", "tour_supported"}, c.tour_supported);
  c.tour_number_max = IntOr(doc, {"capability", "tour_number_max"}, c.tour_number_max);
  c.tour_spots_number_max = IntOr(doc, {"capability", "tour_spots_number_max"}, c.tour_spots_number_max);
  c.park_supported = IntOr(doc, {"capability", "park_supported"}, c.park_supported);
  c.calibrate_supported = IntOr(doc, {"capability", "calibrate_supported"}, c.calibrate_supported);
  c.scan_tour_supported = IntOr(doc, {"capability", "scan_tour_supported"}, c.scan_tour_supported);
  c.multipoint_tour_supported = IntOr(doc, {"capability", "multipoint_tour_supported"}, c.multipoint_tour_supported);
  c.panorama_supported = IntOr(doc, {"capability", "panorama_supported"}, c.panorama_supported);
  c.picture_number = IntOr(doc, {"capability", "picture_number"}, c.picture_number);
  ReadPanorama(doc, &c);
  c.park_support_mode_list = FlagBits(doc, {"capability", "park_support_mode_list"}, kParkModes);
  return doc.fetched();
}

// Writes a field of the row itself and clears nothing, so a row without the list keeps the push
// state it came with.
int CloudRowDecoder::DecodeMsgPush(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row, const char* group,
                                   const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  const RowDocument doc(engine, comm_id, "msg_push", group, comm, index);
  const int32_t n = doc.Count({"chn1_msg_push_info"});
  // Every entry is written to the same field, so the last one decides: "off" followed by "on"
  // leaves 1.
  for (int32_t k = 0; k < n; ++k) row->msgPushEnabled = ItemWord(doc.Child({"chn1_msg_push_info"}, k), kOnOff);
  return doc.fetched();
}

int CloudRowDecoder::DecodeMediaEncrypt(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                        const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  const RowDocument doc(engine, comm_id, "cet", group, comm, index);
  // Only the first entry counts, unlike the push list, where the last one wins. With no entry the
  // row keeps its earlier mediaEncrypt, as this decoder does not clear it either.
  const cJSON* first = doc.Child({"media_encrypt"}, 0);
  if (first != nullptr) row->mediaEncrypt = ItemWord(first, kOnOff);
  return doc.fetched();
}

int CloudRowDecoder::DecodeImageCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                           const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  ImageCapability& c = row->caps.image;
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "image_capability", group, comm, index);
  const int32_t lamps = doc.Count({"supplement_lamp", "supplement_lamp_type"});
  for (int32_t k = 0; k < lamps; ++k) {
    // Each lamp type has its own flag, so a list naming both lamps sets both, in whatever order
    // they come. A result other than 0 or 1 sets neither.
    const int32_t type = ItemWord(doc.Child({"supplement_lamp", "supplement_lamp_type"}, k), kLampTypes);
    if (type == 0) c.supplement_lamp_type0 = 1;
    if (type == 1) c.supplement_lamp_type1 = 1;
  }
  // The words are those of kNightModes, but this is the range a device offers and may hold
  // several, so each is a bit: "auto" is 0x8 here and position 3 in the image switch, which holds
  // a single mode. The two numberings must not be compared.
  static const SpecWord kNightModeBits[] = {
      {"inf_night_vision", 0x1}, {"md_night_vision", 0x2}, {"wtl_night_vision", 0x4}, {"auto", 0x8}};
  c.night_vision_mode_range = FlagBits(doc, {"supplement_lamp", "night_vision_mode_range"}, kNightModeBits);
  c.clear_licence_supported = IntOr(doc, {"clear_licence", "clear_licence_supported"}, c.clear_licence_supported);
  c.smart_white_lamp_supported =
      IntOr(doc, {"smart_white_lamp", "smart_white_lamp_supported"}, c.smart_white_lamp_supported);
  return doc.fetched();
}

int CloudRowDecoder::DecodeSmartDetection(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                          const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  // A kind's position in this list is its field's position in SmartDetection:
  // "linecrossing_detection" is entry 2, so its flag is the int at byte 8. A new kind must go in
  // at the same place in both.
  static const char* const kKinds[] = {"intrusion_detection",      "people_detection",
                                       "linecrossing_detection",   "regionentrance_detection",
                                       "regionexiting_detection",  "loitering_detection",
                                       "gathering_detection",      "fastmoving_detection",
                                       "parking_detection",        "unattendedbaggage_detection",
                                       "objectremove_detection",   "abandonandtaken_detection",
                                       "face_detection",           "vehicle_detection",
                                       "scenechange_detection",    "defocus_detection",
                                       "audioexception_detection", "cry_detection"};
  // Compares sizes only: 18 kinds of four bytes make 72. It catches a kind added on one side
  // alone, but not two that have changed places.
  static_assert(sizeof kKinds / sizeof kKinds[0] * sizeof(int32_t) == sizeof(SmartDetection), "one flag per kind");
  SmartDetection& c = row->caps.smartDetection;
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "smart_detection", group, comm, index);
  for (size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k) {
    const cJSON* item = doc.At({"capability", kKinds[k]});
    // A kind the row does not mention keeps the 0 from the clear, so unreported reads the same as
    // unsupported.
    if (item == nullptr) continue;
    const int32_t value = ItemInt(item);
    std::memcpy(reinterpret_cast<char*>(&c) + sizeof(int32_t) * k, &value, sizeof value);
  }
  return doc.fetched();
}

int CloudRowDecoder::DecodeAiEnhanceCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                               const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  AICapability& c = row->caps.aiEnhance;
  std::memset(&c, 0, sizeof c);
  // Set after the clear, which would wipe it, and before the document is read, so that a reported
  // number replaces it.
  c.family_face_max_num = 5;  // what a device that does not report it holds
  const RowDocument doc(engine, comm_id, "ai_enhance_capability", group, comm, index);
  c.people_enhance_ver = IntOr(doc, {"traditional_enhance", "people_enhance_ver"}, c.people_enhance_ver);
  c.vehicle_enhance_ver = IntOr(doc, {"traditional_enhance", "vehicle_enhance_ver"}, c.vehicle_enhance_ver);
  const cJSON* family = doc.At({"face_enhance", "family_face_max_num"});
  // The item is fetched directly, not through IntOr, because its presence matters too: the valid
  // flag tells a device that reports 5 from one that reports nothing and is given 5.
  if (family != nullptr) {
    c.family_face_max_num = ItemInt(family);
    c.family_face_max_num_valid = 1;
  }
  TextAt(doc, {"face_enhance", "face_gallery_ver"}, c.face_gallery_ver);
  TextAt(doc, {"face_enhance", "face_compare_ver"}, c.face_compare_ver);
  TextAt(doc, {"people_gallery", "people_gallery_ver"}, c.people_gallery_ver);
  return doc.fetched();
}

int CloudRowDecoder::DecodeImageSwitch(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                       const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  ImageSwitchConfig& c = row->caps.imageSwitch;
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "switch", group, comm, index);
  const cJSON* item = nullptr;
  // Each enumeration is taken as a word or a number, and a missing key leaves the 0 from the
  // clear. The item variable is assigned anew in every condition, so no branch sees the item of
  // the key before it.
  if ((item = doc.At({"switch_mode"})) != nullptr) c.switch_mode = ItemIntOrWord(item, kSwitchModes);
  if ((item = doc.At({"rotate_type"})) != nullptr) c.rotate_type = ItemIntOrWord(item, kRotateTypes);
  if ((item = doc.At({"flip_type"})) != nullptr) c.flip_type = ItemIntOrWord(item, kFlipTypes);
  c.schedule_start_time = IntOr(doc, {"schedule_start_time"}, c.schedule_start_time);
  c.schedule_end_time = IntOr(doc, {"schedule_end_time"}, c.schedule_end_time);
  if ((item = doc.At({"main_scene_mode"})) != nullptr) c.main_scene_mode = ItemIntOrWord(item, kSceneModes);
  if ((item = doc.At({"night_vision_mode"})) != nullptr) c.night_vision_mode = ItemIntOrWord(item, kNightModes);
  c.wtl_intensity_level = IntOr(doc, {"wtl_intensity_level"}, c.wtl_intensity_level);
  if ((item = doc.At({"clear_licence_plate_mode"})) != nullptr)
    c.clear_licence_plate_mode = ItemIntOrWord(item, kOnOff);
  return doc.fetched();
}

int CloudRowDecoder::DecodeAlarmAudioTypeCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                                    const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  HvWAlarmAudioTypeCapability_s& c = row->caps.alarmAudioType;
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "alarm_audio_type_capability", group, comm, index);
  int32_t n = doc.Count({"capability", "alarm_type"});
  // The clamp protects alarm_type, and the stored count is the clamped one. Entries are the
  // device's own type numbers and go in as they are, with no word table.
  if (n > kAlarmAudioTypeMax) n = kAlarmAudioTypeMax;
  c.alarm_type_num = n;
  for (int32_t k = 0; k < n; ++k) c.alarm_type[k] = ItemInt(doc.Child({"capability", "alarm_type"}, k));
  c.event_separate_audio_alarm_support =
      IntOr(doc, {"capability", "event_separate_audio_alarm_support"}, c.event_separate_audio_alarm_support);
  c.usr_def_audio_alarm_support =
      IntOr(doc, {"capability", "usr_def_audio_alarm_support"}, c.usr_def_audio_alarm_support);
  c.usr_def_audio_alarm_max_num =
      IntOr(doc, {"capability", "usr_def_audio_alarm_max_num"}, c.usr_def_audio_alarm_max_num);
  // A device that supports its own alarm sounds but gives no maximum, or gives 0, is taken to
  // allow 3. This must follow both reads above. Without support the maximum stays as reported.
  if (c.usr_def_audio_alarm_support != 0 && c.usr_def_audio_alarm_max_num == 0) c.usr_def_audio_alarm_max_num = 3;
  return doc.fetched();
}

int CloudRowDecoder::DecodeNvrScaleCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                              const char* group, const char* comm, int32_t index, int32_t is_channel) {
  if (!Usable(engine, row)) return -1;
  // The whole array and its count are reset together, so slots after the last decoded one are
  // empty.
  std::memset(row->caps.scale, 0, sizeof row->caps.scale);
  row->caps.scaleNum = 0;
  // The playback speeds of a recorder's channel lie in a different document from those of other
  // rows, but under the same "scale_capability" key, so the rest of the decoder serves both.
  const RowDocument doc(engine, comm_id, is_channel == 1 ? "nvr_scale_capability" : "playback", group, comm, index);
  int32_t n = doc.Count({"scale_capability"});
  if (n > kPlaybackScaleMax) n = kPlaybackScaleMax;
  row->caps.scaleNum = n;
  for (int32_t k = 0; k < n; ++k) {
    const cJSON* element = doc.Child({"scale_capability"}, k);
    // Each list element wraps its record in a named member, so the fields are looked up in the
    // element's first child and the member's name is not used.
    const cJSON* entry = element != nullptr ? element->child : nullptr;
    // A skipped element still counts in scaleNum and leaves a zeroed slot, so slot k always
    // belongs to element k of the list.
    if (entry == nullptr) continue;
    HvWPlaybackScale_s& slot = row->caps.scale[k];
    const cJSON* value = hv_json_get(entry, "value");
    if (cJSON_IsString(value)) {
      // A decoded text is never longer than its source.
      std::string decoded(std::strlen(value->valuestring) + 1, '\0');
      // The buffer is one byte longer than the source, for the terminator: "1%2F2" has five
      // characters, gets six bytes and decodes to "1/2". If decoding fails the slot's value stays
      // empty, but change_pts below is still read.
      if (url_decode(value->valuestring, &decoded[0]) == 0)
        str_copy_bounded(slot.value, sizeof slot.value, decoded.c_str());
    }
    const cJSON* change = hv_json_get(entry, "change_pts");
    if (change != nullptr) slot.change_pts = ItemInt(change);
  }
  return doc.fetched();
}

int CloudRowDecoder::DecodeFishEyeCapability(HVWCOMMUNICATION* engine, int32_t comm_id, HvWRegionDevice_s* row,
                                             const char* group, const char* comm, int32_t index) {
  if (!Usable(engine, row)) return -1;
  HvWFishEyeCapability_s& c = row->caps.fishEye;
  std::memset(&c, 0, sizeof c);
  const RowDocument doc(engine, comm_id, "fish_eye", group, comm, index);
  // The limits 2, 5 and 3 used for the three mode lists equal the word counts of their tables. A
  // word added to a table needs its limit and the block's array to grow with it.
  c.set_mode_num = WordList(doc, {"capability", "set_mode"}, kSetModes, c.set_mode, 2);
  // Without any top mode in the row the count keeps the 0 from the clear; the wall modes below are
  // treated alike.
  if (doc.Count({"capability", "top_display_mode"}) > 0)
    c.top_display_mode_num = WordList(doc, {"capability", "top_display_mode"}, kTopModes, c.top_display_mode, 5);
  if (doc.Count({"capability", "wall_display_mode"}) > 0)
    c.wall_display_mode_num = WordList(doc, {"capability", "wall_display_mode"}, kWallModes, c.wall_display_mode, 3);
  c.osd_in_video = IntOr(doc, {"capability", "osd_in_video"}, c.osd_in_video);
  const cJSON* video_type = doc.At({"capability", "video_type"});
  if (video_type != nullptr) c.video_type = ItemIntOrWord(video_type, kVideoTypes);
  // The default is 1, not the 0 of the clear, so a row without the key counts as centre-calibrated
  // and takes the first branch below.
  c.center_calibration = 1;
  c.center_calibration = IntOr(doc, {"capability", "center_calibration"}, c.center_calibration);
  // Only one set of fields is filled. A row that sends 0 gets the circle's centre and radius and
  // leaves invalid_pixel at 0; otherwise invalid_pixel is read and the circle stays 0, even if the
  // row carries it. Readers must look at center_calibration first.
  if (c.center_calibration != 0) {
    c.invalid_pixel = IntOr(doc, {"capability", "invalid_pixel"}, c.invalid_pixel);
  } else {
    c.circle_center_x = IntOr(doc, {"capability", "circle_center_x"}, c.circle_center_x);
    c.circle_center_y = IntOr(doc, {"capability", "circle_center_y"}, c.circle_center_y);
    c.radius = IntOr(doc, {"capability", "radius"}, c.radius);
  }
  return doc.fetched();
}
