// Storage, record plan and playback requests: SD card and hard disk information,
// formatting and loop recording, per-channel record plans, the cloud upload
// strategy, the condensed-video capability, the media list and the playback
// requests (event list, video of one day, the days that hold video, scale,
// suspend, seconds). Channel numbers here are 0-based; a section of channel c
// is named for c + 1. Dates are the local calendar date, eight digits.
#include "devicemodel/hvwcommhlipc.h"

#include <ctime>
#include <string>

#include "devicemodel/storage_records.h"
#include "devicerequests/internal/ipc_request.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Builds one request per call and hands it to the engine, which answers later through the caller's
// queue. Most methods fill an IpcRequest: open a section, add keys, close it, then Send. Plain
// reads go through IpcGetSections, and a few gets write the bracket template themselves and pass
// it to SendRequest. SetRecordPlan differs: it stores its values in the engine under a comm id
// first, and must send under that same id. Unusable arguments return -1 before anything is sent.
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kHardDisk[] = "harddisk_manage";
constexpr char kSdCard[] = "sd_manage";
constexpr char kRecordPlan[] = "record_plan";
constexpr char kPlayback[] = "playback";
constexpr int32_t kSearchVideoTimeoutMs = 10000;
// The engine keeps at most this much of one module's part of a template:
// a longer channel list is refused, never cut.
constexpr size_t kTemplatePartMax = 511;
// Room for one day's segments as text. When FormatWeekSchedule reports a failure, SetRecordPlan
// refuses the whole request rather than sending a shortened day.
constexpr size_t kDayTextLen = 1024;
// An eight-digit date needs 9 bytes with its terminator, so 16 leaves some slack.
constexpr size_t kDateTextLen = 16;
// The position is the day index of a plan: days[0] is stored under "sunday" and days[6] under
// "saturday". Reordering the names would move every plan to another day.
const char* const kPlanDays[kRecordPlanDays] = {"sunday",   "monday", "tuesday", "wednesday",
                                                "thursday", "friday", "saturday"};

// The local calendar date of a time value, "%04d%02d%02d"; false when the
// platform cannot convert it.
bool LocalDate(time_t when, char* out, size_t cap) {
  // localtime_r fills this caller-owned struct, so concurrent calls do not share a result the way
  // they can with localtime. The zone is that of the machine running this code, not one taken from
  // the device.
  struct tm local {};
  if (localtime_r(&when, &local) == nullptr) return false;
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections: tm_year 124, tm_mon 2,
  // tm_mday 5 gives "20240305". A nonzero result of the formatter becomes false, so callers never
  // use a partial date.
  return str_format_bounded(out, cap, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) == 0;
}

// A list key with its values; an empty list is left out (the engine would
// write a named list key without values as []).
IpcRequest& IntList(IpcRequest& r, const char* key, const int32_t* values, int32_t count) {
  // A count of zero or less never touches values, so a null pointer is fine with it. Returning r
  // lets the caller go on with the same chain, and the section stays open until the caller closes
  // it.
  for (int32_t i = 0; i < count; ++i) r.IntAt(key, i, values[i]);
  return r;
}

// The limit is inclusive: 511 characters pass, 512 are refused. For example, a plan set for
// channels 0 to 36 names 37 sections in 508 characters and passes; one channel more makes 522 and
// stops here.
bool WithinPart(const std::string& tmpl, const char* method) {
  if (tmpl.size() <= kTemplatePartMax) return true;
  hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::%s request of %zu characters too long, nothing sent\n", method,
               tmpl.size());
  return false;
}

// The options of a media or playback request: through the cloud it names the
// parent recorder when there is one.
IpcSendOptions ParentOptions(HVWCOMMHLIPC* ipc, int32_t* out_comm_id = nullptr) {
  // Only a positive parent number counts as having a parent. out_comm_id may stay null when the
  // caller does not need to match the reply to this request.
  IpcSendOptions options;
  options.use_parent = ipc->GetParentDeviceNumber() > 0 ? 1 : 0;
  options.out_comm_id = out_comm_id;
  return options;
}

}  // namespace

// ---- storage media ----

int HVWCOMMHLIPC::FormatHardDisk(const char* disk_name, msgq* queue, IpcRequestTarget target) {
  // The disk name is the value of a top-level key here, with no section around it; FormatSdCard
  // instead opens a section and puts the name inside.
  IpcRequest r(this, kHardDisk, target);
  r.Text("format_hd", disk_name);
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::FormatSdCard(const char* disk_name, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kSdCard, target);
  r.Open("format_sd").Text("disk_name", disk_name).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

// Although it only asks for a state, this goes out as a do request, because it passes a disk name
// as an argument. It addresses the hard disk module.
int HVWCOMMHLIPC::GetFormatStatus(const char* disk_name, msgq* queue, IpcRequestTarget target) {
  IpcRequest r(this, kHardDisk, target);
  r.Open("get_format_status").Text("disk_name", disk_name).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetHardDiskInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kHardDisk, {"hd_info"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetSdCardInfo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kSdCard, {"sd_info"}, kIpcShortTimeoutMs, queue, target);
}

// Reads the section that SetHardDiskLoop writes; GetHardDiskInfo reads a different section of the
// same module.
int HVWCOMMHLIPC::GetHardDiskLoop(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kHardDisk, {"harddisk"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::GetSdCardLoop(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kSdCard, {"sd"}, kIpcTimeoutMs, queue, target);
}

// The flags 1, 0 make SetStorageLoop choose the hard disk; SetSdCardLoop passes 0, 1 for the card.
int HVWCOMMHLIPC::SetHardDiskLoop(int32_t loop, msgq* queue, IpcRequestTarget target) {
  return SetStorageLoop(loop, 1, 0, queue, target);
}

int HVWCOMMHLIPC::SetSdCardLoop(int32_t loop, msgq* queue, IpcRequestTarget target) {
  return SetStorageLoop(loop, 0, 1, queue, target);
}

int HVWCOMMHLIPC::SetStorageLoop(int32_t loop, int32_t hard_disk, int32_t camera, msgq* queue,
                                 IpcRequestTarget target) {
  // One call reaches one medium only. The card is chosen just for hard_disk 0 with camera nonzero;
  // both flags set, or both zero, means the hard disk. To change both media, call twice.
  const bool disk = hard_disk != 0 || camera == 0;
  IpcRequest r(this, disk ? kHardDisk : kSdCard, target);
  r.Open(disk ? "harddisk" : "sd").Int("loop", loop).Close();
  return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetStorageInfo(int32_t storage, int32_t hard_disk, msgq* queue, IpcRequestTarget target) {
  // storage is only a gate: zero is refused, and any other value gives the same request. hard_disk
  // alone picks the medium.
  if (storage == 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC::GetStorageInfo nothing to ask for, nothing sent\n");
    return -1;
  }
  // Information and loop setting come back from one get, because the template names both sections.
  // The module name stands inside the template, so the module argument of SendRequest is null.
  const char* tmpl = hard_disk != 0 ? "[harddisk_manage hd_info harddisk " : "[sd_manage sd_info sd ";
  return SendRequest(kIpcKindGet, tmpl, kIpcShortTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}

int HVWCOMMHLIPC::GetStorageAssistantInfo(int32_t hard_disk, int32_t own_video, int32_t first_video, msgq* queue,
                                          IpcRequestTarget target) {
  // The template grows by a second module when stream settings are wanted. With hard_disk 1,
  // own_video 0 and first_video 1 it ends as "[harddisk_manage harddisk [video chn1_main
  // chn1_minor ".
  std::string t = hard_disk != 0 ? "[harddisk_manage harddisk " : "[sd_manage sd ";
  // own_video wins over first_video when both are set: it names the streams of the target's
  // channel, while first_video uses the fixed names of the first one. With both zero only the loop
  // section is asked for.
  if (own_video != 0) {
    t += "[video ";
    for (const char* stream : {"main", "minor"}) {
      char name[COMM_NAME_LEN * 2];
      // A channel that yields no section name stops the whole request, including the storage part
      // already in the template.
      if (ChannelSectionName(name, sizeof name, stream, target.channel, target.device_type) != 0) return -1;
      t += name;
      t += " ";
    }
  } else if (first_video != 0) {
    t += "[video chn1_main chn1_minor ";
  }
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, nullptr, queue, HVWCOMMUNICATION::NewCommID(), target);
}

// ---- record plans, upload strategy, download capability ----

int HVWCOMMHLIPC::GetRecordPlan(const int32_t* channels, int32_t count, msgq* queue, IpcRequestTarget target) {
  if (channels == nullptr || count < 1) return -1;
  std::string t;
  // The length check looks at the finished text, so it has to follow the appending. The module
  // name is not in this text; it goes to SendRequest separately as kRecordPlan.
  if (AppendChannelSections(&t, channels, count, "chn%d_channel ") != 0 || !WithinPart(t, "GetRecordPlan")) return -1;
  return SendRequest(kIpcKindGet, t.c_str(), kIpcTimeoutMs, kRecordPlan, queue, -1, target);
}

int HVWCOMMHLIPC::SetRecordPlan(const HvWRecordPlan_s* plans, const int32_t* channels, int32_t count, msgq* queue,
                                IpcRequestTarget target) {
  // plans and channels run in parallel: plans[i] is the plan of channels[i], so both must hold
  // count entries.
  if (plans == nullptr || channels == nullptr || count < 1) return -1;
  // The id is taken before the loop because each value is stored under it. SendRequest gets the
  // same id at the end; with another one the template would name keys that have no values there.
  const int32_t comm_id = HVWCOMMUNICATION::NewCommID();
  std::string t;
  int rc = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Channel c is section chn<c+1>_channel; a channel the dictionary has no
    // section for is refused by the first day's store (nothing is sent).
    const std::string section = "chn" + std::to_string(static_cast<int64_t>(channels[i]) + 1) + "_channel";
    // Separates section names without leaving a trailing space: channels 0 and 2 give
    // "chn1_channel chn3_channel".
    if (i > 0) t += " ";
    t += section;
    for (int32_t d = 0; d < kRecordPlanDays; ++d) {
      const RecordPlanDay& day = plans[i].days[d];
      char text[kDayTextLen];
      // Keeps the count between 0 and kRecordPlanSegments, so a wrong count cannot make the
      // formatter read past the segments array. A negative count is treated as an empty day.
      const int32_t used = day.count < 0 ? 0 : (day.count > kRecordPlanSegments ? kRecordPlanSegments : day.count);
      if (FormatWeekSchedule(text, sizeof text, day.segments, used) != 0) {
        rc = -1;
      } else {
        // Or-ing keeps the sign bit, so one negative result leaves rc negative whatever follows,
        // while non-negative results cannot make it so. The number itself is a mixture: -4
        // combined with 3 gives -1, so rely only on its sign.
        rc |= engine_->SetValueCharInGroup(comm_id, text, kPlanDays[d], section.c_str(), kRecordPlan);
      }
      if (rc < 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "plan set value error\n");
        return -1;
      }
    }
    // A refusal here is not tested at once. The next channel's first day check catches it, or,
    // after the last channel, the test below the loop.
    rc |= engine_->SetValueIntInGroup(comm_id, plans[i].enabled, "enabled", section.c_str(), kRecordPlan);
  }
  if (rc < 0) return rc;
  if (!WithinPart(t, "SetRecordPlan")) return -1;
  return SendRequest(kIpcKindSet, t.c_str(), kIpcTimeoutMs, kRecordPlan, queue, comm_id, target);
}

int HVWCOMMHLIPC::GetUploadStrategy(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "cloud_storage", {"upload_strategy"}, kIpcTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SetUploadStrategy(const HvWPlan_s* idle_hours, int32_t upload_mode, const int32_t* channels,
                                    int32_t count, msgq* queue, IpcRequestTarget target) {
  // A null channel list is accepted only with count 0, which leaves the channel key out.
  // idle_hours has no count of its own and must hold kUploadStrategyDays entries.
  if (idle_hours == nullptr || count < 0 || (channels == nullptr && count > 0)) return -1;
  IpcRequest r(this, "cloud_storage", target);
  r.Open("set_upload_strategy").Int("upload_mode", upload_mode);
  for (int32_t i = 0; i < kUploadStrategyDays; ++i) {
    const HvWPlan_s& p = idle_hours[i];
    char text[32];
    // Start and end become one text with two digits per part: 22:30 to 6:00 is "2230-0600". The
    // casts give the variadic formatter the int that %d expects.
    if (str_format_bounded(text, sizeof text, "%02d%02d-%02d%02d", static_cast<int>(p.start_hour),
                           static_cast<int>(p.start_minute), static_cast<int>(p.end_hour),
                           static_cast<int>(p.end_minute)) != 0)
      return -1;
    r.TextAt("idle_hours", i, text);
  }
  // video_hours is never given a value, so it is not named.
  IntList(r, "channel", channels, count).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue);
}

int HVWCOMMHLIPC::GetCondenseVideo(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, "download_capability", {"condense_video"}, kIpcTimeoutMs, queue, target);
}

// ---- media list and playback ----

int HVWCOMMHLIPC::GetMediaList(int32_t user_id, int64_t start_time, int64_t end_time, int32_t start_index,
                               int32_t max_num, const int32_t* channels, int32_t channel_count,
                               const int32_t* event_types, int32_t event_count, const int32_t* media_types,
                               int32_t media_count, msgq* queue, IpcRequestTarget target) {
  // Each list may be null as long as its count is not positive; that list is then left out of the
  // request.
  if ((channels == nullptr && channel_count > 0) || (event_types == nullptr && event_count > 0) ||
      (media_types == nullptr && media_count > 0))
    return -1;
  IpcRequest r(this, "media", target);
  // The 64-bit times travel as decimal text, unlike the 32-bit times of GetEventList, which go as
  // integers. The std::to_string temporaries live until the semicolon that ends this chain, so
  // their pointers are valid during each Text call.
  r.Open("get_media_list")
      .Int("user_id", user_id)
      .Text("start_time", std::to_string(start_time).c_str())
      .Text("end_time", std::to_string(end_time).c_str())
      .Int("start_index", start_index)
      .Int("max_num", max_num);
  // The section is still open here. The three lists must be added before the Close on the last of
  // them, or they would fall outside get_media_list.
  IntList(r, "channel", channels, channel_count);
  IntList(r, "event_type", event_types, event_count);
  IntList(r, "media_type", media_types, media_count).Close();
  return r.Send(kIpcKindDo, kIpcTimeoutMs, queue, ParentOptions(this));
}

int HVWCOMMHLIPC::GetEventList(const char* client_id, int32_t start_time, int32_t end_time, const int32_t* channels,
                               int32_t channel_count, int32_t start_index, int32_t max_num, msgq* queue,
                               IpcRequestTarget target, int32_t* out_comm_id) {
  // Stricter than GetMediaList: at least one channel and a page size of at least 1 are required.
  if (channels == nullptr || client_id == nullptr || channel_count < 1 || max_num < 1) return -1;
  IpcRequest r(this, kPlayback, target);
  r.Open("get_event_list").Text("client_id", client_id).Int("start_time", start_time).Int("end_time", end_time);
  IntList(r, "channel", channels, channel_count).Int("start_index", start_index).Int("max_num", max_num).Close();
  // Only the comm id output is set; use_parent keeps its default, so this request does not go
  // through ParentOptions as the other searches do.
  IpcSendOptions options;
  options.out_comm_id = out_comm_id;
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue, options);
}

int HVWCOMMHLIPC::SearchVideoOfDay(int32_t id, int64_t day, int32_t channel, int32_t start_index, int32_t end_index,
                                   msgq* queue, IpcRequestTarget target, int32_t* out_comm_id) {
  char date[kDateTextLen];
  // day is a time value, not a day number: any moment within the wanted local day gives the same
  // date.
  if (!LocalDate(static_cast<time_t>(day), date, sizeof date)) return -1;
  IpcRequest r(this, kPlayback, target);
  r.Open("search_video_utility")
      .Int("id", id)
      .Text("date", date)
      .Int("channel", channel)
      .Int("start_index", start_index)
      .Int("end_index", end_index)
      .Close();
  // Waits up to 10 seconds for the reply, with its own timeout instead of the shared ones, and
  // reports the comm id if the caller passed a place for it.
  return r.Send(kIpcKindDo, kSearchVideoTimeoutMs, queue, ParentOptions(this, out_comm_id));
}

int HVWCOMMHLIPC::SearchVideoDates(const int32_t* channels, int32_t count, int64_t start_time, int64_t end_time,
                                   msgq* queue, IpcRequestTarget target) {
  // count may be 0, which leaves the channel key out, but the pointer must be non-null even then.
  if (channels == nullptr || count < 0) return -1;
  char start_date[kDateTextLen];
  char end_date[kDateTextLen];
  // Both ends are converted before the request is created, so a time that cannot be converted
  // leaves nothing half built.
  if (!LocalDate(static_cast<time_t>(start_time), start_date, sizeof start_date) ||
      !LocalDate(static_cast<time_t>(end_time), end_date, sizeof end_date))
    return -1;
  IpcRequest r(this, kPlayback, target);
  r.Open("search_year_utility");
  for (int32_t i = 0; i < count; ++i) r.IntAt("channel", i, channels[i]);
  r.Text("start_date", start_date).Text("end_date", end_date).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue, ParentOptions(this));
}

int HVWCOMMHLIPC::GetScaleCapability(msgq* queue, IpcRequestTarget target) {
  return IpcGetSections(this, kPlayback, {"scale_capability"}, kIpcShortTimeoutMs, queue, target);
}

int HVWCOMMHLIPC::SuspendPlayback(int32_t suspend, const char* id, msgq* queue, IpcRequestTarget target) {
  // Zero is a valid suspend value and is sent; only negative values are refused.
  if (suspend < 0 || id == nullptr) return -1;
  IpcRequest r(this, kPlayback, target);
  r.Open("suspend").Int("suspend", suspend).Text("id", id).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}

int HVWCOMMHLIPC::PlaybackSeconds(int32_t seconds, const int32_t* channels, int32_t count, int32_t type, const char* id,
                                  msgq* queue, IpcRequestTarget target) {
  // Second 0 is accepted, but an empty channel list is not, unlike in SearchVideoDates.
  if (seconds < 0 || channels == nullptr || id == nullptr || count <= 0) return -1;
  IpcRequest r(this, kPlayback, target);
  r.Open("seconds").Int("seconds", seconds).Int("type", type).Text("id", id);
  IntList(r, "channel", channels, count).Close();
  return r.Send(kIpcKindDo, kIpcShortTimeoutMs, queue);
}
