// Readers of the storage, record plan and playback replies: SD card and hard
// disk rows, record plans, the cloud upload strategy, the condensed-video
// intervals, the playback speeds and the media encryption switch. Texts wider
// than their field (a space text of 32 characters in a 16-byte field) are cut.
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>
#include <string>

#include "devicemodel/capability_read_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/storage_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"

namespace {

constexpr char kHardDisk[] = "harddisk_manage";
constexpr size_t kDayTextLen = 1024;
constexpr size_t kIdleTextLen = 32;
const char* const kPlanDays[kRecordPlanDays] = {"sunday",   "monday", "tuesday", "wednesday",
                                                "thursday", "friday", "saturday"};

// One hard disk row into d (zeroed by the caller): the OR of the reads a row
// needs (name, access, state, both space texts); the rest fills what is there.
int ReadHardDiskRow(HVWCOMMHLIPC* ipc, int32_t comm_id, int32_t row, HvWDiskInfo_s* d) {
  IpcReply r(ipc, comm_id, kHardDisk);
  r.In("hd_info");
  r.TextAt("disk_name", row, d->disk_name);
  r.IntAt("rw_attr", row, &d->rw_attr);
  r.IntAt("status", row, &d->status);
  r.TextAt("free_space", row, d->free_space);
  r.TextAt("total_space", row, d->total_space);
  IpcReply optional(ipc, comm_id, kHardDisk);
  optional.In("hd_info");
  if (optional.TextAt("video_free_space", row, d->video_free_space) != 0)
    str_copy_field(d->video_free_space, d->free_space);
  if (optional.TextAt("video_total_space", row, d->video_total_space) != 0)
    str_copy_field(d->video_total_space, d->total_space);
  optional.IntAt("detect_status", row, &d->detect_status);
  optional.IntAt("type", row, &d->type);
  optional.LongFromText("record_duration", row, &d->record_duration);
  optional.LongFromText("record_free_duration", row, &d->record_free_duration);
  optional.LongFromText("record_start_time", row, &d->record_start_time);
  optional.IntAt("loop_record_status", row, &d->loop_record_status);
  optional.IntAt("write_protect", row, &d->write_protect);
  return r.result();
}

// "hhmm-hhmm" into the first four values of plan; false leaves it as it was.
bool ParseIdleHours(const char* text, HvWPlan_s* plan) {
  if (strlen(text) != 9 || text[4] != '-') return false;
  uint64_t v[4] = {};
  const size_t at[4] = {0, 2, 5, 7};
  for (int i = 0; i < 4; ++i) {
    char two[3] = {text[at[i]], text[at[i] + 1], '\0'};
    if (num_parse_u64(two, 2, 99, &v[i]) != NUM_PARSE_OK) return false;
  }
  plan->start_hour = static_cast<int32_t>(v[0]);
  plan->start_minute = static_cast<int32_t>(v[1]);
  plan->end_hour = static_cast<int32_t>(v[2]);
  plan->end_minute = static_cast<int32_t>(v[3]);
  return true;
}

}  // namespace

int HVWCOMMHLIPC::OnGetSdCardInfo(int32_t comm_id, HvWDiskInfo_s* records, int32_t* count) {
  if (records == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "sd_manage");
  r.In("sd_info");
  const int32_t n = r.CountUpTo("disk_name", kDiskRowsMax);
  *count = n;
  for (int32_t i = 0; i < n; ++i) {
    HvWDiskInfo_s& d = records[i];
    r.TextAt("disk_name", i, d.disk_name);
    r.IntAt("rw_attr", i, &d.rw_attr);
    r.TextAt("free_space", i, d.free_space);
    r.TextAt("total_space", i, d.total_space);
    r.IntAt("status", i, &d.status);
    str_copy_field(d.video_free_space, d.free_space);
    str_copy_field(d.video_total_space, d.total_space);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetFormatStatus(int32_t comm_id, int32_t* result, int32_t* percent) {
  if (result == nullptr || percent == nullptr) return -1;
  IpcReply r(this, comm_id, kHardDisk);
  r.Int("result", result);
  r.Int("percent", percent);
  return r.result();
}

int HVWCOMMHLIPC::OnGetHardDiskInfo(int32_t comm_id, HvWDiskInfo_s* records, int32_t* count, int32_t capacity) {
  if (records == nullptr || count == nullptr) return -1;
  *count = 0;
  IpcReply r(this, comm_id, kHardDisk);
  r.In("hd_info");
  const int32_t n = r.Count("disk_name");
  for (int32_t i = 0; i < n && *count < capacity; ++i) {
    HvWDiskInfo_s disk{};
    if (ReadHardDiskRow(this, comm_id, i, &disk) != 0) break;  // the rows before it stay
    if (disk.type == 0) records[(*count)++] = disk;            // local disks only
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetHardDiskInfoByIndex(int32_t comm_id, int32_t row, HvWDiskInfo_s* record) {
  if (record == nullptr) return -1;
  return ReadHardDiskRow(this, comm_id, row, record);
}

int HVWCOMMHLIPC::OnGetRecordPlan(int32_t comm_id, const int32_t* channels, int32_t count, HvWRecordPlan_s* records) {
  if (channels == nullptr || records == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::string section = "chn" + std::to_string(channels[i] < 0 ? 1 : channels[i] + 1) + "_channel";
    IpcReply r(this, comm_id, "record_plan");
    r.In(section.c_str());
    for (int32_t d = 0; d < kRecordPlanDays; ++d) {
      char text[kDayTextLen];
      if (r.Text(kPlanDays[d], text) != 0) continue;  // the caller's day stays
      RecordPlanDay& day = records[i].days[d];
      day.count = ParsePlanSchedule(text, day.segments, kRecordPlanSegments);
    }
    r.Int("enabled", &records[i].enabled);
  }
  return 0;
}

int HVWCOMMHLIPC::OnGetUploadStrategy(int32_t* modes, HvWPlan_s* schedules, int32_t comm_id, int32_t capacity) {
  if (modes == nullptr || schedules == nullptr) return -1;
  IpcReply r(this, comm_id, "cloud_storage");
  r.In("upload_strategy");
  const int32_t n = r.CountUpTo("upload_mode", capacity);
  for (int32_t c = 0; c < n; ++c) {
    if (r.IntAt("upload_mode", c, &modes[c]) != 0 || modes[c] == 0) continue;
    for (int32_t j = 0; j < kUploadStrategyDays && r.result() == 0; ++j) {
      char text[kIdleTextLen];
      if (r.TextInRow("idle_hours", c, j, text, sizeof text) == 0)
        ParseIdleHours(text, &schedules[c * kUploadStrategyDays + j]);
    }
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetCondenseVideo(int32_t* intervals, int32_t comm_id, int32_t* count) {
  if (intervals == nullptr) return -1;
  IpcReply r(this, comm_id, "download_capability");
  r.In("condense_video");
  const int32_t n = r.CountUpTo("interval", kCondenseIntervalsMax);
  for (int32_t i = 0; i < n; ++i) r.IntAt("interval", i, &intervals[i]);
  if (count != nullptr) *count = n > 0 ? n : 0;
  return r.result();
}

int HVWCOMMHLIPC::OnGetScaleCapability(int32_t comm_id, HvWPlaybackScale_s* entries, int32_t* count) {
  if (entries == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "playback");
  r.In("scale_capability");
  const int32_t n = r.CountUpTo("value", kPlaybackScaleMax);
  *count = n;
  for (int32_t i = 0; i < n; ++i) {
    r.TextAt("value", i, entries[i].value);
    r.IntAt("change_pts", i, &entries[i].change_pts);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetMediaEncrypt(int32_t comm_id, int32_t* enabled) {
  if (enabled == nullptr) return -1;
  IpcReply r(this, comm_id, GetParentDeviceNumber() > 0 ? "media_server" : "cet");
  r.In("media_encrypt");
  return r.Int("enabled", enabled);
}
