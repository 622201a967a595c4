// Readers of the capability summaries: a device's module summary into the
// ModuleSpec block (plain "module_spec", a multi-sensor camera's common block
// and its per-sensor rows), the multi-sensor reply, and a router's wireless
// summary. The block's fields are written through memcpy: it is a packed record
// that may sit at any address.
#include "devicemodel/hvwcommhlipc.h"

#include <cstddef>
#include <cstring>

#include "devicemodel/capability_records.h"
#include "devicereaders/internal/module_spec_lists.h"
#include "devicereaders/ipc_reply.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr size_t kNameLen = 64;  // the longest list word the summaries carry

// Gives a field's byte position, so the tables can name a field without forming a pointer to an
// int that may be misaligned in the packed record.
#define MS_AT(field) offsetof(ModuleSpec, field)

// Serves both tables below: the offset leads to an int32_t in kIntKeys and to a character array in
// kTextKeys. An entry in the wrong table would write the wrong kind of data.
struct IntKey {
  const char* key;
  size_t offset;
};
// The summary's single numbers, each into the field of its name.
const IntKey kIntKeys[] = {
    {"led", MS_AT(led)},
    {"motor", MS_AT(motor)},
    {"ptz", MS_AT(ptz)},
    {"change_password", MS_AT(change_password)},
    {"local_storage", MS_AT(local_storage)},
    {"max_channels", MS_AT(max_channels)},
    {"record_max_slot_cnt", MS_AT(record_max_slot_cnt)},
    {"msg_push", MS_AT(msg_push)},
    {"fish_eye", MS_AT(fish_eye)},
    {"video_share", MS_AT(video_share)},
    {"stream_max_sessions", MS_AT(stream_max_sessions)},
    {"timing_reboot", MS_AT(timing_reboot)},
    {"backlight_coexistence", MS_AT(backlight_coexistence)},
    {"wireless_hotspot", MS_AT(wireless_hotspot)},
    {"lens_mask", MS_AT(lens_mask)},
    {"target_track", MS_AT(target_track)},
    {"playback_scale", MS_AT(playback_scale)},
    {"msg_alarm", MS_AT(msg_alarm)},
    {"video_detection_digital_sensitivity", MS_AT(video_detection_digital_sensitivity)},
    {"image_capability", MS_AT(image_capability)},
    {"client_info", MS_AT(client_info)},
    {"wifi_connection_info", MS_AT(wifi_connection_info)},
    {"smart_detection", MS_AT(smart_detection)},
    {"smart_msg_push_capability", MS_AT(smart_msg_push_capability)},
    {"video_message", MS_AT(video_message)},
    {"media_encrypt", MS_AT(media_encrypt)},
    {"multi_user", MS_AT(multi_user)},
    {"auth_encrypt", MS_AT(auth_encrypt)},
    {"reonboarding", MS_AT(reonboarding)},
    {"ai_enhance_capability", MS_AT(ai_enhance_capability)},
    {"linkage_capability", MS_AT(linkage_capability)},
    {"verification_change_password", MS_AT(verification_change_password)},
    {"corridor_mode", MS_AT(corridor_mode)},
    {"arming_schedule_max_num", MS_AT(arming_schedule_max_num)},
    {"personalized_audio_alarm", MS_AT(personalized_audio_alarm)},
    {"multi_sensor", MS_AT(multi_sensor)},
    {"custom_area_compensation", MS_AT(custom_area_compensation)},
    {"custom_auto_mode_exposure_level", MS_AT(custom_auto_mode_exposure_level)},
    {"ir_exposure_control", MS_AT(ir_exposure_control)},
    {"smart_ir_exposure_control", MS_AT(smart_ir_exposure_control)},
    {"weather_forecast", MS_AT(weather_forecast)},
    {"audio_lib", MS_AT(audio_lib)},
    {"audio_alarm_clock", MS_AT(audio_alarm_clock)},
    {"hums_config", MS_AT(hums_config)},  // the management-server module's key
    {"smart_codec", MS_AT(smart_codec)},
    {"flicker_support_version", MS_AT(flicker_support_version)},
    {"osd_capability", MS_AT(osd_capability)},
    {"audio_capability", MS_AT(audio_capability)},
};

// The summary's texts (16 characters each); "app_version" is read first, apart.
const IntKey kTextKeys[] = {
    {"storage_api_version", MS_AT(storage_api_version)},
    {"passenger_flow", MS_AT(passenger_flow)},
    {"heatmap", MS_AT(heatmap)},
    {"cpe_version", MS_AT(cpe_version)},
    {"greeter", MS_AT(greeter)},
    {"ssl_cer_version", MS_AT(ssl_cer_version)},
    {"cloud_storage_version", MS_AT(cloud_storage_version)},
    {"ae_weighting_table_resolution", MS_AT(ae_weighting_table_resolution)},
    {"playback_version", MS_AT(playback_version)},
    {"timing_reboot_version", MS_AT(timing_reboot_version)},
};

using devicereaders::kSpecBitsLists;
using devicereaders::kSpecFlagWords;
using devicereaders::kSpecVersionLists;
using devicereaders::SpecBitsList;
using devicereaders::SpecFlagWord;
using devicereaders::SpecVersionList;

// Copies bytes because storing through an int32_t pointer at an unaligned address is undefined
// behaviour.
void Put(ModuleSpec* summary, size_t offset, int32_t value) {
  std::memcpy(reinterpret_cast<char*>(summary) + offset, &value, sizeof value);
}
// The reading side of Put, needed where new bits are added to those a field already holds.
int32_t Peek(const ModuleSpec* summary, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const char*>(summary) + offset, sizeof value);
  return value;
}
// A plain pointer is fine here, as characters need no alignment.
char* TextField(ModuleSpec* summary, size_t offset) { return reinterpret_cast<char*>(summary) + offset; }

// Reads into a local and stores only on success, so an absent key keeps the field's value. That is
// how a sensor row inherits from the common block.
void ReadInt(IpcReply* r, const char* key, int32_t row, ModuleSpec* summary, size_t offset) {
  int32_t value = 0;
  if (r->IntAt(key, row, &value) == 0) Put(summary, offset, value);
}

// Element i of the list key in row (the text); 0, or -1 when absent.
int Element(IpcReply* r, const char* key, int32_t row, int32_t i, char (&word)[kNameLen]) {
  // Emptied first so a failed read can't leave the previous element's word in the shared buffer.
  word[0] = '\0';
  return r->TextInRow(key, row, i, word, sizeof word);
}

// An int list cut to cap (logged once when longer); the stored count.
int32_t ReadIntList(IpcReply* r, const char* key, int32_t row, int32_t cap, ModuleSpec* summary, size_t offset) {
  int32_t n = r->CountInRow(key, row);
  if (n > cap) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "module summary has too many %s\n", key);
    n = cap;
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t value = 0;
    // Each value keeps its position in the list. One that can't be read leaves its slot as it was,
    // yet is included in the returned count.
    if (r->IntInRow(key, row, i, &value) == 0) Put(summary, offset + sizeof(int32_t) * static_cast<size_t>(i), value);
  }
  return n;
}

}  // namespace

// Fills the block from one row of a section, or from a plain section when the row is -1. With
// clear set to 0, values the reply lacks stay as they were, which lets a caller lay one summary
// over another. The result reflects "app_version" alone; other missing keys are not reported.
int HVWCOMMHLIPC::OnGetModuleSpec(int32_t comm_id, ModuleSpec* summary, const char* section, int32_t row,
                                  int32_t clear) {
  if (summary == nullptr || section == nullptr) return -1;
  if (clear != 0) std::memset(summary, 0, sizeof *summary);
  // Reset even when clear is 0, so this value is not inherited from a block copied in beforehand.
  Put(summary, MS_AT(flicker_support_version), 0);
  IpcReply r(this, comm_id);
  r.In(section);
  // Kept as the result of the whole call, since most other keys may be absent without that being
  // an error.
  const int result = r.TextAt("app_version", row, summary->app_version);
  for (const IntKey& k : kIntKeys) ReadInt(&r, k.key, row, summary, k.offset);
  for (const IntKey& k : kTextKeys) r.TextAt(k.key, row, TextField(summary, k.offset), kModuleSpecVersionLen);

  // List words: every element is read once, whichever field it sets.
  char word[kNameLen];
  for (const SpecBitsList& k : kSpecBitsLists) {
    // Starts from the bits already stored, so a row adds to what it inherited: 1 held before and a
    // word worth 4 give 5. It can't take a bit away.
    int32_t bits = Peek(summary, k.offset);
    const int32_t n = r.CountInRow(k.key, row);
    for (int32_t i = 0; i < n; ++i) {
      if (Element(&r, k.key, row, i, word) != 0) continue;
      // The search doesn't stop at a match, so a word listed more than once in the table sets each
      // of its bits.
      for (size_t w = 0; w < k.count; ++w)
        if (std::strcmp(word, k.words[w].name) == 0) bits |= k.words[w].bit;
    }
    Put(summary, k.offset, bits);
  }
  for (const char* list : {"events", "ai_enhance_range"}) {
    const int32_t n = r.CountInRow(list, row);
    for (int32_t i = 0; i < n; ++i) {
      if (Element(&r, list, row, i, word) != 0) continue;
      // The list name is compared too, so a word counts only in the list its entry belongs to.
      // Flags are only ever set to 1 here; a word missing from the list doesn't clear one.
      for (const SpecFlagWord& f : kSpecFlagWords)
        if (std::strcmp(f.key, list) == 0 && std::strcmp(word, f.word) == 0) Put(summary, f.offset, 1);
    }
  }
  for (const SpecVersionList& k : kSpecVersionLists) {
    const int32_t total = r.CountInRow(k.key, row);
    if (total == 0) continue;  // a list the reply lacks leaves its fields
    // Longer lists are cut to the room in the block, and the stored count is the cut one, so
    // readers of the block stay within its texts.
    const int32_t n = total < kModuleSpecVersionCount ? total : kModuleSpecVersionCount;
    Put(summary, k.count_offset, n);
    // The texts lie back to back, kModuleSpecVersionLen bytes each, so element 2 starts two
    // lengths after the first.
    for (int32_t i = 0; i < n; ++i)
      r.TextInRow(k.key, row, i, TextField(summary, k.offset + kModuleSpecVersionLen * static_cast<size_t>(i)),
                  kModuleSpecVersionLen);
  }
  // Without this test an absent list would store a count of 0 over an inherited one.
  if (r.CountInRow("exstreams", row) > 0)
    Put(summary, MS_AT(exstream_count),
        ReadIntList(&r, "exstreams", row, kModuleSpecExstreamMax, summary, MS_AT(exstreams)));
  // The block gets the page values but no count of them, so the returned number is dropped.
  ReadIntList(&r, "support_get_by_page", row, kModuleSpecPageMax, summary, MS_AT(support_get_by_page));
  return result;
}

// Reads the common block first, then one record per sensor, each starting as a copy of that block.
// Sensors are appended to the vector, which is not emptied. The result comes from this function's
// own reads, not from the nested OnGetModuleSpec calls.
int HVWCOMMHLIPC::OnGetMultiSensorInfo(int32_t comm_id, int32_t* sensor_count, int32_t* linkage_bits,
                                       ModuleSpec* common, std::vector<HvWSensorChannelInfo_s>* sensors) {
  if (sensor_count == nullptr || linkage_bits == nullptr || common == nullptr || sensors == nullptr) return -1;
  IpcReply r(this, comm_id, "multi_sensor");
  r.In("capability");
  *linkage_bits = 0;
  char word[kNameLen];
  const int32_t kinds = r.Count("linkage_support_type");
  for (int32_t i = 0; i < kinds; ++i) {
    word[0] = '\0';
    if (r.TextAt("linkage_support_type", i, word) != 0) continue;
    if (std::strcmp(word, "panorama_closeup") == 0) *linkage_bits |= kLinkagePanoramaCloseup;
    if (std::strcmp(word, "panorama_stitching") == 0) *linkage_bits |= kLinkagePanoramaStitching;
    if (std::strcmp(word, "zoom_dual") == 0) *linkage_bits |= kLinkageZoomDual;
  }
  r.Int("sensor_num", sensor_count);
  // Must come before the loop, which copies this block into each sensor. The 1 clears what the
  // caller had in it.
  OnGetModuleSpec(comm_id, common, "common_module_spec", -1, 1);
  r.In("chn_info");
  const int32_t rows = r.Count("sensor_id");
  for (int32_t row = 0; row < rows; ++row) {
    HvWSensorChannelInfo_s sensor{};
    // The copy supplies the defaults: with motor 1 in the common block, a row without "motor"
    // keeps 1 and a row with 0 gets 0.
    sensor.module_spec = *common;
    r.IntAt("sensor_id", row, &sensor.sensor_id);
    r.IntAt("sensor_type", row, &sensor.sensor_type);
    // Passes 0 for clear, as clearing would wipe the common values just copied.
    OnGetModuleSpec(comm_id, &sensor.module_spec, "chn_info", row, 0);
    sensors->push_back(sensor);
  }
  return r.result();
}

namespace {

// Replaces the old modes. An entry that can't be read is pushed all the same, so the vector's size
// equals *count.
void ReadModes(IpcReply* r, const char* key, int32_t* count, std::vector<int32_t>* modes) {
  modes->clear();
  *count = r->Count(key);
  for (int32_t i = 0; i < *count; ++i) {
    int32_t mode = 0;
    r->IntAt(key, i, &mode);
    modes->push_back(mode);
  }
}

int ReadRouterSpec(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* section, HvWRouterWirelessSpec_s* summary) {
  if (summary == nullptr) return -1;
  IpcReply r(ipc, comm_id, "function");
  r.In(section);
  int32_t wlan_bs = 0;
  // Reduced to 0 or 1: a missing key, a failed read or a number such as 2 all give 0.
  summary->wlan_bs = r.Int("wlan_bs", &wlan_bs) == 0 && wlan_bs == 1 ? 1 : 0;
  ReadModes(&r, "wireless5g_mode", &summary->wireless5g_mode_num, &summary->wireless5g_mode);
  ReadModes(&r, "wireless5g_4_mode", &summary->wireless5g_4_mode_num, &summary->wireless5g_4_mode);
  return 0;
}

}  // namespace

int HVWCOMMHLIPC::OnGetRouterModuleSpec(int32_t comm_id, HvWRouterWirelessSpec_s* summary) {
  return ReadRouterSpec(this, comm_id, "module_spec", summary);
}

// Differs from OnGetRouterModuleSpec only in the section it reads; both fill the same record.
int HVWCOMMHLIPC::OnGetRouterNewModuleSpec(int32_t comm_id, HvWRouterWirelessSpec_s* summary) {
  return ReadRouterSpec(this, comm_id, "new_module_spec", summary);
}
