// Readers of the storage, record plan and playback replies: SD card and hard
// disk rows, loops and format progress, record plans, the cloud upload
// strategy, the condensed-video intervals, the playback speeds, the media
// lists and the search results. Texts wider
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
#include "util/time_util.h"

namespace {

// ReadHardDiskRow, the format status and the hard disk list name their module through this one
// constant, so they look in the same part of a reply.
constexpr char kHardDisk[] = "harddisk_manage";
// Scratch for one weekday's plan text, which ParsePlanSchedule turns into segments.
constexpr size_t kDayTextLen = 1024;
// Wider than the nine characters ParseIdleHours accepts, so a text that is too long still shows
// its extra length and is refused instead of being cut down to a valid one.
constexpr size_t kIdleTextLen = 32;
// The position is the day number: index 0 is Sunday, and OnGetRecordPlan uses the same index for
// records[i].days. Reordering the names would shift every plan to another day.
const char* const kPlanDays[kRecordPlanDays] = {"sunday",   "monday", "tuesday", "wednesday",
                                                "thursday", "friday", "saturday"};

// One hard disk row into d (zeroed by the caller): the OR of the reads a row
// needs (name, access, state, both space texts); the rest fills what is there.
int ReadHardDiskRow(HVWCOMMHLIPC* ipc, int32_t comm_id, int32_t row, HvWDiskInfo_s* d) {
  // This reader carries the required keys, and its result alone is returned.
  IpcReply r(ipc, comm_id, kHardDisk);
  r.In("hd_info");
  r.TextAt("disk_name", row, d->disk_name);
  r.IntAt("rw_attr", row, &d->rw_attr);
  r.IntAt("status", row, &d->status);
  r.TextAt("free_space", row, d->free_space);
  r.TextAt("total_space", row, d->total_space);
  // A second reader on the same section keeps failed optional reads out of the row's result, so a
  // device that lacks these keys still yields a usable row.
  IpcReply optional(ipc, comm_id, kHardDisk);
  optional.In("hd_info");
  // Without a figure of its own the video space is taken to be the whole disk's. The fallback
  // copies free_space, so it has to come after the required reads above; the total below works the
  // same way.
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
  // The length is tested first, which makes index 4 here and the indexes up to 8 below valid.
  if (strlen(text) != 9 || text[4] != '-') return false;
  // The parts are collected here and stored only when all four have parsed, which is how a bad
  // text leaves plan untouched.
  uint64_t v[4] = {};
  // Offsets of the four digit pairs around the dash at 4: "0830-1745" gives 08 at 0, 30 at 2, 17
  // at 5 and 45 at 7.
  const size_t at[4] = {0, 2, 5, 7};
  for (int i = 0; i < 4; ++i) {
    char two[3] = {text[at[i]], text[at[i] + 1], '\0'};
    // 99 is the largest value two digits can spell, so this tests for digits and not for the hours
    // of a day.
    if (num_parse_u64(two, 2, 99, &v[i]) != NUM_PARSE_OK) return false;
  }
  plan->start_hour = static_cast<int32_t>(v[0]);
  plan->start_minute = static_cast<int32_t>(v[1]);
  plan->end_hour = static_cast<int32_t>(v[2]);
  plan->end_minute = static_cast<int32_t>(v[3]);
  return true;
}

constexpr int32_t kSearchDateLen = 8;

// "YYYYMMDD" (exactly eight digits, a real calendar day) into its fields.
bool ParseDate(const char* text, int* year, int* month, int* day) {
  // With exactly eight characters the fixed offsets 4 and 6 below stay inside the text.
  if (strlen(text) != kSearchDateLen) return false;
  uint64_t y = 0;
  uint64_t m = 0;
  uint64_t d = 0;
  // "20240229" splits into 2024, 02 and 29. The parser gets only the upper bounds; the lower ones
  // are tested in the next step.
  if (num_parse_u64(text, 4, 9999, &y) != NUM_PARSE_OK || num_parse_u64(text + 4, 2, 12, &m) != NUM_PARSE_OK ||
      num_parse_u64(text + 6, 2, 31, &d) != NUM_PARSE_OK)
    return false;
  // The year and month are tested before days_in_month is reached, so it is not called with month
  // 0. "20240229" passes, while "20230229" fails because 29 is more than that February's 28 days.
  if (y < 1 || m < 1 || d < 1 || static_cast<int>(d) > days_in_month(static_cast<int>(y), static_cast<int>(m)))
    return false;
  *year = static_cast<int>(y);
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
  return true;
}

}  // namespace

// There is no capacity argument: records must have room for kDiskRowsMax rows.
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
    // The card rows carry no separate video figures here, so the general ones are copied and
    // callers can use the video fields for cards and hard disks alike. The copies follow the reads
    // they depend on.
    str_copy_field(d.video_free_space, d.free_space);
    str_copy_field(d.video_total_space, d.total_space);
  }
  // One failed field in any row makes this nonzero, although count and the other rows are already
  // filled.
  return r.result();
}

// Reads the same two values as OnGetFormatProgress, but under the hard disk module, and reports a
// failure of either.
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
  // The capacity limits the disks kept, not the rows looked at, so skipped rows take no room. With
  // types 0, 1, 0 the rows 0 and 2 land in records[0] and records[1]: a position in records is not
  // the device's row number.
  for (int32_t i = 0; i < n && *count < capacity; ++i) {
    // Zeroed anew for each row, so nothing carries over from the row before, and a row without a
    // type counts as type 0 and is kept.
    HvWDiskInfo_s disk{};
    if (ReadHardDiskRow(this, comm_id, i, &disk) != 0) break;  // the rows before it stay
    if (disk.type == 0) records[(*count)++] = disk;            // local disks only
  }
  // A row that could not be read is not reported; the caller only sees a smaller count.
  return 0;
}

// Takes the device's own row number and applies no type filter, unlike OnGetHardDiskInfo. The
// record is passed on as it is, so zeroing it is up to the caller.
int HVWCOMMHLIPC::OnGetHardDiskInfoByIndex(int32_t comm_id, int32_t row, HvWDiskInfo_s* record) {
  if (record == nullptr) return -1;
  return ReadHardDiskRow(this, comm_id, row, record);
}

// records[i] belongs to channels[i], so both arrays need count entries. Null arrays give 0 here,
// not -1.
int HVWCOMMHLIPC::OnGetRecordPlan(int32_t comm_id, const int32_t* channels, int32_t count, HvWRecordPlan_s* records) {
  if (channels == nullptr || records == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    // Channels count from 0 and sections from 1: channel 3 reads "chn4_channel", and a negative
    // channel falls back to "chn1_channel". The sum is done in 64 bits so that the largest channel
    // number cannot overflow.
    const std::string section = "chn" + std::to_string(channels[i] < 0 ? 1 : int64_t{channels[i]} + 1) + "_channel";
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
  // Missing days or sections do not show in the return value, so callers must preset records to
  // notice them.
  return 0;
}

// modes needs capacity entries and schedules capacity times kUploadStrategyDays, laid out flat
// with all days of one channel together.
int HVWCOMMHLIPC::OnGetUploadStrategy(int32_t* modes, HvWPlan_s* schedules, int32_t comm_id, int32_t capacity) {
  if (modes == nullptr || schedules == nullptr) return -1;
  IpcReply r(this, comm_id, "cloud_storage");
  r.In("upload_strategy");
  const int32_t n = r.CountUpTo("upload_mode", capacity);
  for (int32_t c = 0; c < n; ++c) {
    // Mode 0 has its idle hours skipped, which leaves that channel's schedules as the caller set
    // them.
    if (r.IntAt("upload_mode", c, &modes[c]) != 0 || modes[c] == 0) continue;
    // result() gathers every read so far, so after one failure no further idle hours are read, for
    // this channel or later ones, while the remaining modes still are.
    for (int32_t j = 0; j < kUploadStrategyDays && r.result() == 0; ++j) {
      char text[kIdleTextLen];
      // An idle text of another form leaves its schedule as it was and does not count as a failed
      // read.
      if (r.TextInRow("idle_hours", c, j, text, sizeof text) == 0)
        ParseIdleHours(text, &schedules[c * kUploadStrategyDays + j]);
    }
  }
  return r.result();
}

// intervals needs room for kCondenseIntervalsMax values; count may be null.
int HVWCOMMHLIPC::OnGetCondenseVideo(int32_t* intervals, int32_t comm_id, int32_t* count) {
  if (intervals == nullptr) return -1;
  IpcReply r(this, comm_id, "download_capability");
  r.In("condense_video");
  const int32_t n = r.CountUpTo("interval", kCondenseIntervalsMax);
  for (int32_t i = 0; i < n; ++i) r.IntAt("interval", i, &intervals[i]);
  // A negative count from the reader is handed on as 0.
  if (count != nullptr) *count = n > 0 ? n : 0;
  return r.result();
}

int HVWCOMMHLIPC::OnGetScaleCapability(int32_t comm_id, HvWPlaybackScale_s* entries, int32_t* count) {
  if (entries == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "playback");
  r.In("scale_capability");
  const int32_t n = r.CountUpTo("value", kPlaybackScaleMax);
  *count = n;
  // The two keys are parallel lists: entry i joins the i-th value with the i-th change_pts.
  for (int32_t i = 0; i < n; ++i) {
    r.TextAt("value", i, entries[i].value);
    r.IntAt("change_pts", i, &entries[i].change_pts);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetFormatProgress(int32_t comm_id, int32_t* percent, int32_t* result) {
  if (percent == nullptr || result == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.Int("percent", percent);
  // Only the outcome of this last read is handed back.
  return r.Int("result", result);
}

int HVWCOMMHLIPC::OnGetHardDiskLoop(int32_t comm_id, int32_t* loop) {
  if (loop == nullptr) return -1;
  // Named with its module: the loop may come in a reply of several modules.
  return IpcReply(this, comm_id, "harddisk_manage").In("harddisk").Int("loop", loop);
}

int HVWCOMMHLIPC::OnGetSdLoop(int32_t comm_id, int32_t* loop) {
  if (loop == nullptr) return -1;
  return IpcReply(this, comm_id, "sd_manage").In("sd").Int("loop", loop);
}

int HVWCOMMHLIPC::OnGetMediaFileItem(int32_t comm_id, int32_t row, HvWMediaFileItem_s* item) {
  if (item == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.TextAt("file_id", row, item->file_id);
  r.LongFromText("start_time", row, &item->start_time);
  r.LongFromText("end_time", row, &item->end_time);
  r.IntAt("size", row, &item->size);
  r.IntAt("event_type", row, &item->event_type);
  r.IntAt("media_type", row, &item->media_type);
  r.IntAt("channel", row, &item->channel);
  r.IntAt("index", row, &item->index);
  // Failed reads are not reported, so a caller has to preset the item to tell a missing field.
  return 0;
}

int HVWCOMMHLIPC::OnGetRestNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("rest_num", count);
}

int HVWCOMMHLIPC::OnGetTotalNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("total_num", count);
}

int HVWCOMMHLIPC::OnGetEventListItem(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time,
                                     int32_t* event_type, int32_t* channel) {
  if (start_time == nullptr || end_time == nullptr || event_type == nullptr || channel == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("event_list");
  // The times are plain integers here, whereas the media list gives them as text.
  r.IntAt("start_time", row, start_time);
  r.IntAt("end_time", row, end_time);
  r.IntAt("event_type", row, event_type);
  r.IntAt("channel", row, channel);
  return 0;
}

int HVWCOMMHLIPC::OnGetSearchVideoResult(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time,
                                         int32_t* video_type) {
  if (start_time == nullptr || end_time == nullptr || video_type == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("search_video_results");
  r.IntAt("startTime", row, start_time);
  r.IntAt("endTime", row, end_time);
  r.IntAt("vedio_type", row, video_type);  // the protocol's spelling
  return 0;
}

int HVWCOMMHLIPC::OnGetSearchResultDate(int32_t comm_id, int32_t row, int64_t* time) {
  if (time == nullptr) return -1;
  // Room for nine characters and the terminator: a date with one digit too many keeps its length
  // of nine and is refused, rather than being cut to eight valid digits.
  char date[kSearchDateLen + 2] = "";
  int year = 0;
  int month = 0;
  int day = 0;
  // Noon keeps the day whatever the zone; daylight saving is left off, so in
  // summer the time is one hour off the wall clock's noon, as the callers expect.
  if (IpcReply(this, comm_id).In("search_results").TextAt("date", row, date) == 0 &&
      ParseDate(date, &year, &month, &day))
    *time = time_make(year, month, day, 12, 0, 0);
  // A missing or impossible date also ends here with time untouched, so the caller's preset value
  // is the only sign of it.
  return 0;
}
