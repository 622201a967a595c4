// Settings-record computations (record plan, recording time) and the IPCDevice
// accessors of the smart-event blocks and settings records.
#include "devicemodel/settings_records.h"

#include <cmath>
#include <cstring>

#include "devicemodel/device.h"
#include "util/bounded_copy.h"
#include "util/str_util.h"

namespace {
// Bounds a reported count to a fixed array: with cap 8, -3 becomes 0 and 12 becomes 8.
int32_t settings_clamp(int32_t n, int32_t cap) { return n < 0 ? 0 : (n > cap ? cap : n); }

// The end must be written as 24:00; a segment ending at 23:59 does not count as all day.
int settings_segment_all_day(const RecordPlanSegment& s) {
  return s.start_hour == 0 && s.start_minute == 0 && s.end_hour == 24 && s.end_minute == 0;
}

// Slot of a region-set event type in the record's region sets, -1 for others.
int32_t settings_region_slot(int32_t type) {
  // The result indexes regions_, so each type needs a number of its own; two types with one number
  // would share a region set.
  switch (type) {
    case SMART_EVENT_INTRUSION:
      return 0;
    case SMART_EVENT_PEOPLE:
      return 1;
    case SMART_EVENT_REGIONENTRANCE:
      return 2;
    case SMART_EVENT_REGIONEXITING:
      return 3;
    case SMART_EVENT_LOITERING:
      return 4;
    case SMART_EVENT_GATHERING:
      return 5;
    case SMART_EVENT_FASTMOVING:
      return 6;
    case SMART_EVENT_PARKING:
      return 7;
    case SMART_EVENT_UNATTENDEDBAGGAGE:
      return 8;
    case SMART_EVENT_OBJECTREMOVE:
      return 9;
    case SMART_EVENT_ABANDONANDTAKEN:
      return 10;
    default:
      return -1;
  }
}
}  // namespace

// Sums up a plan in one code: 0 is type 1 all day, 1 is type 2 all day, 2 and 3 are the same two
// types with other hours, 4 is both types, and 5 is neither or no plan. If each day has one
// 00:00-24:00 segment of type 2 the result is 1; ending one of them at 23:00 makes it 3.
int32_t record_plan_mode(const RecordPlan* plan) {
  if (plan == nullptr) return 5;
  int timing = 0;
  int motion = 0;
  int all_day = 1;
  for (const RecordPlanDay& day : plan->days) {
    int32_t n = settings_clamp(day.count, kRecordPlanSegments);
    // Needs exactly one segment each day, so a day without segments, or one split into 00:00-12:00
    // and 12:00-24:00, makes the whole plan not all day.
    if (n != 1 || !settings_segment_all_day(day.segments[0])) all_day = 0;
    for (int32_t i = 0; i < n; ++i) {
      const RecordPlanSegment& s = day.segments[i];
      // An empty segment adds no type but was still counted in n above, so a full-day segment
      // followed by an empty one is not all day.
      if (s.start_hour == s.end_hour && s.start_minute == s.end_minute) continue;  // empty
      if (s.type == 1) timing = 1;
      if (s.type == 2) motion = 1;
    }
  }
  // Also reached when segments exist but have a type other than 1 or 2.
  if (!timing && !motion) return 5;
  if (timing && motion) return 4;
  if (motion) return all_day ? 1 : 3;
  return all_day ? 0 : 2;
}

// Averages two estimates, one with the main bitrate weighted 0.3 and one with it in full, each
// plus the sub bitrate. On any refusal after the null check *days is 0.
int record_days_for(int64_t capacity_bytes, int64_t main_bitrate, int32_t sub_bitrate, double* days) {
  if (days == nullptr) return -1;
  *days = 0.0;
  if (capacity_bytes <= 0) return -1;
  double a = static_cast<double>(main_bitrate);
  double b = static_cast<double>(sub_bitrate);
  double d1 = 0.3 * a + b;
  double d2 = a + b;
  // A zero or negative bitrate sum would give inf/nan text: refuse it.
  if (!(d1 > 0.0) || !(d2 > 0.0)) return -1;
  // Capacity in units of 1024 bits; divided by a bitrate in the same unit per second it gives
  // seconds. For 1099511627776 bytes, main 4096 and sub 512, x is 8589934592, d1 is 1740.8 and d2
  // is 4608, and the result is about 39.3 days.
  double x = static_cast<double>(capacity_bytes) / 1024.0 * 8.0;
  double d = (x / d1 + x / d2) / 3600.0 / 24.0 * 0.5;
  if (!std::isfinite(d)) return -1;
  *days = d;
  return 0;
}

// Picks the largest unit whose value is above 1: 2.5 days prints 2.5 with the day unit, 0.5 prints
// 12.0 with the hour unit, and 0.02 prints 28.8 with the minute unit. The tests are strict, so
// exactly 1 day prints as 24.0 hours. A null unit prints as nothing.
int record_time_text(double days, const char* day_unit, const char* hour_unit, const char* minute_unit, char* out,
                     size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  if (days > 1.0) return str_format_bounded(out, cap, "%.1f%s", days, day_unit != nullptr ? day_unit : "") < 0 ? -1 : 0;
  if (days * 24.0 > 1.0) {
    return str_format_bounded(out, cap, "%.1f%s", days * 24.0, hour_unit != nullptr ? hour_unit : "") < 0 ? -1 : 0;
  }
  return str_format_bounded(out, cap, "%.1f%s", days * 1440.0, minute_unit != nullptr ? minute_unit : "") < 0 ? -1 : 0;
}

// ---------------------------------------------------------------- smart-event blocks

RegionSet* IPCDevice::GetRegionSet(int32_t event_type) {
  int32_t slot = settings_region_slot(event_type);
  // Event types without a slot give null, which the region methods below turn into -1.
  return slot >= 0 ? regions_[slot].get() : nullptr;
}

EventAlarmEnable* IPCDevice::GetEventAlarmEnableInfo(int32_t kind) {
  static const int32_t kSlotOfKind[kAlarmEnableKinds] = {0, 1, 4, 2, 3};  // stored as 0, 1, 3, 4, 2
  // Checked before kind is used as an index into the slot table; callers get null for a kind
  // outside it.
  if (kind < 0 || kind >= kAlarmEnableKinds) return nullptr;
  return &alarm_enable_[kSlotOfKind[kind]];
}

int IPCDevice::SetRegions(int32_t event_type, const RegionRecord* regions, int32_t count) {
  RegionSet* set = GetRegionSet(event_type);
  if (set == nullptr) return -1;
  region_set_store(set, regions, count);
  return 0;
}

int IPCDevice::SetDetectionRegions(int32_t event_type, const HvWSmartRegion_s* regions, int32_t count) {
  // A null array is refused only when it claims entries; null with count 0 goes on and stores zero
  // regions, which is the way to clear them.
  if (GetRegionSet(event_type) == nullptr || (regions == nullptr && count > 0)) return -1;
  // Regions past kRegionMax are dropped without an error, which also keeps the local array in
  // bounds.
  const int32_t n = count < 0 ? 0 : (count > kRegionMax ? kRegionMax : count);
  RegionRecord records[kRegionMax] = {};
  for (int32_t i = 0; i < n; ++i) records[i] = region_from_protocol(regions[i]);
  return SetRegions(event_type, records, n);
}

int IPCDevice::ExportRegions(int32_t event_type, RegionRecord out[kRegionMax]) {
  RegionSet* set = GetRegionSet(event_type);
  if (set == nullptr || out == nullptr) return -1;
  // A multi-sensor device keeps its device-wide capabilities in common_module_spec_, so the
  // fish-eye flag must be read from there.
  const ModuleSpec& ms = module_spec_.multi_sensor != 0 ? common_module_spec_ : module_spec_;
  region_set_export(set, ms.fish_eye != 0, out);
  return 0;
}

// ---------------------------------------------------------------- plans

int IPCDevice::SetMsgAlarmPlan(int32_t value, const MsgAlarmPlanEntry* entries, int32_t count) {
  SwitchStatusInfo* status = switch_status_.get();
  if (status == nullptr) return -1;
  MsgPlan& plan = status->alarm_plan;
  // The whole table is cleared first so that a shorter plan leaves no entries of the previous one
  // behind its count.
  memset(plan.entries, 0, sizeof(plan.entries));
  // A null array stores an empty plan whatever count says; value is still taken over.
  int32_t n = entries == nullptr ? 0 : settings_clamp(count, kPlanEntryMax);
  for (int32_t i = 0; i < n; ++i) plan.entries[i] = entries[i];
  plan.count = n;
  plan.value = value;
  return 0;
}

int IPCDevice::SetMessagePushPlan(const int32_t* values, const MsgAlarmPlanEntry* entries, const int32_t* counts,
                                  const int32_t* channel_indexes, int32_t n) {
  if (n <= 0) return 0;
  if (values == nullptr || entries == nullptr || counts == nullptr || channel_indexes == nullptr) return -1;
  for (int32_t i = 0; i < n; ++i) {
    int32_t count = settings_clamp(counts[i], kPlanEntryMax);
    // The entries form one flat array with a fixed stride: row 2 starts at 2 * kPlanEntryMax even
    // when counts[0] is 1. The caller must lay out full rows and not pack them.
    const MsgAlarmPlanEntry* plan = entries + static_cast<size_t>(i) * kPlanEntryMax;
    // A camera ignores the channel indexes, so each of its rows overwrites the device's push plan
    // and the last one stays. On other devices only index -1 addresses the device's plan.
    if (base_.Type != DEVICE_TYPE_CAMERA && channel_indexes[i] != -1) {
      IPCChannel* c = channels_.get(channel_indexes[i]);
      // An index with no channel is skipped, and the call can still return 0.
      if (c != nullptr) c->SetMessagePushPlan(values[i], plan, count);
      continue;
    }
    SwitchStatusInfo* status = switch_status_.get();
    // Rows handled before this failure stay applied.
    if (status == nullptr) return -1;
    MsgPlan& dev = status->push_plan;
    memset(dev.entries, 0, sizeof(dev.entries));
    for (int32_t k = 0; k < count; ++k) dev.entries[k] = plan[k];
    dev.count = count;
    dev.value = values[i];
  }
  return 0;
}

int IPCDevice::SetWeatherForecastPlan(const HvWWeatherPlan_s* entries, int32_t count) {
  SwitchStatusInfo* status = switch_status_.get();
  if (status == nullptr) return -1;
  // Clears all entries, so those past the new count read as zero.
  memset(status->weather_plans, 0, sizeof(status->weather_plans));
  int32_t n = entries == nullptr ? 0 : settings_clamp(count, kWeatherPlanMax);
  for (int32_t i = 0; i < n; ++i) status->weather_plans[i] = entries[i];
  status->weather_plan_count = n;
  return 0;
}

void IPCDevice::SetRecordPlan(const RecordPlan& plan) {
  RecordPlan* mine = record_plan_.get();
  if (mine == nullptr) return;
  *mine = plan;
  // The slot maximum belongs to the spec that speaks for the whole device, which for a
  // multi-sensor one is the common spec.
  ModuleSpec& ms = module_spec_.multi_sensor != 0 ? common_module_spec_ : module_spec_;
  for (const RecordPlanDay& day : mine->days) {
    // Only ever raised here: a plan with 6 segments on one day lifts a maximum of 4 to 6, and a
    // later plan with 2 leaves it at 6.
    if (day.count > ms.record_max_slot_cnt) ms.record_max_slot_cnt = day.count;
  }
}

// ---------------------------------------------------------------- storage

const StorageEntry* IPCDevice::DisksOrZeroes() const {
  // A shared zeroed table stands in when the device has none, so const readers can scan all
  // kRecorderDiskEntries rows without a null test.
  static const DiskTable kNone = {};
  return disks_.peek() != nullptr ? disks_.peek()->entries : kNone.entries;
}

// Chooses the table by device type and bounds the reported count to its size; other device types
// get null and a count of 0.
StorageEntry* IPCDevice::StorageTable(int32_t* count) {
  if (base_.Type == DEVICE_TYPE_CAMERA) {
    *count = settings_clamp(sd_count_, kCameraStorageEntries);
    return SdCards();
  }
  if (base_.Type == DEVICE_TYPE_RECORDER) {
    *count = settings_clamp(disk_count_, kRecorderDiskEntries);
    return Disks();
  }
  *count = 0;
  return nullptr;
}

int64_t IPCDevice::GetStorageCapacity(int32_t index, int which) {
  int32_t count = 0;
  StorageEntry* table = StorageTable(&count);
  // Only rows the device reported can be read; others give -1, as does a type without a table.
  if (table == nullptr || index < 0 || index >= count) return -1;
  // Capacities are kept as text and parsed on each call; which 0 means the total, any other value
  // the free space.
  return str_parse_size(which == 0 ? table[index].total_capacity : table[index].free_capacity);
}

namespace {
int settings_record_time(IPCDevice* dev, StorageEntry* table, int32_t cap_entries, int32_t index, int free_side,
                         const int64_t main_bitrate, int32_t sub_bitrate, char* out, size_t cap,
                         const char* const units[3]) {
  (void)dev;
  if (out == nullptr || cap == 0) return -1;
  // Emptied before the remaining checks, so a refused index or bitrate leaves an empty string
  // instead of old text.
  out[0] = '\0';
  // The bound is the table's size, not the number of rows the device reported.
  if (index < 0 || index >= cap_entries) return -1;
  const StorageEntry& e = table[index];
  int64_t size = str_parse_size(free_side ? e.free_capacity : e.total_capacity);
  double days = 0.0;
  if (record_days_for(size, main_bitrate, sub_bitrate, &days) != 0) return -1;
  const char* none[3] = {"", "", ""};
  // Without a unit array the number is printed bare.
  const char* const* u = units != nullptr ? units : none;
  return record_time_text(days, u[0], u[1], u[2], out, cap);
}
}  // namespace

int IPCDevice::GetRecordTimeText(char* out, size_t cap, int32_t index, const char* const units[3]) {
  bool camera = base_.Type == DEVICE_TYPE_CAMERA;
  // Everything that is not a camera uses the disk table here, while StorageTable serves recorders
  // only.
  StorageEntry* table = camera ? SdCards() : Disks();
  // Returns before out is touched, so the caller's buffer keeps its old content in this case.
  if (table == nullptr) return -1;
  return settings_record_time(this, table, camera ? kCameraStorageEntries : kRecorderDiskEntries, index, 0,
                              main_stream_.bitrate, sub_stream_bitrate_, out, cap, units);
}

int IPCDevice::GetFreeRecordTimeText(char* out, size_t cap, int32_t index, const char* const units[3]) {
  bool camera = base_.Type == DEVICE_TYPE_CAMERA;
  StorageEntry* table = camera ? SdCards() : Disks();
  if (table == nullptr) return -1;
  // Same bitrates as the total-time text; only the free_side argument of 1 differs and selects
  // free_capacity.
  return settings_record_time(this, table, camera ? kCameraStorageEntries : kRecorderDiskEntries, index, 1,
                              main_stream_.bitrate, sub_stream_bitrate_, out, cap, units);
}

int IPCDevice::IsDiskUsable(int32_t index) {
  if (base_.Type != DEVICE_TYPE_RECORDER) return 0;
  // Rows past the reported count are rejected even though the table has room for them.
  if (index < 0 || index >= settings_clamp(disk_count_, kRecorderDiskEntries)) return 0;
  const StorageEntry& e = DisksOrZeroes()[index];
  if (e.status != 2 && e.status != 3) return 0;
  int64_t total = str_parse_size(e.total_capacity);
  return (total > 0 && total < (int64_t{1} << 31)) ? 1 : 0;
}

int32_t IPCDevice::FindDiskStatus(const char* name) const {
  if (name == nullptr) return -1;
  const StorageEntry* disks = DisksOrZeroes();
  // Scans the whole table, not just the reported rows, and the first equal name wins. The compare
  // is bounded by the field size, so a longer name matches on that many characters.
  for (int32_t i = 0; i < kRecorderDiskEntries; ++i) {
    if (strncmp(disks[i].name, name, sizeof(disks[i].name)) == 0) return disks[i].status;
  }
  return -1;
}

int IPCDevice::IsAnyDiskChanging() const {
  const StorageEntry* disks = DisksOrZeroes();
  for (int32_t i = 0; i < kRecorderDiskEntries; ++i) {
    // FillEntry stores the video free space in text2 and the video total in text3. A row with
    // status 2 counts when the two texts differ; they are compared as text, not as sizes. Unused
    // rows are zeroed, so their status keeps them out.
    if (disks[i].status == 2 && strncmp(disks[i].text2, disks[i].text3, sizeof(disks[i].text2)) != 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- switches and others

void IPCDevice::SetImageWords(int32_t a, int32_t b) {
  SwitchStatusInfo* status = switch_status_.get();
  if (status == nullptr) return;
  status->image_words[0] = a;
  status->image_words[1] = b;
}

void IPCDevice::SetFaceGallerySwitch(int flag, int32_t value) {
  // Any nonzero flag selects slot 1; without a status record the value is dropped.
  if (SwitchStatusInfo* status = switch_status_.get()) status->face_gallery_switch[flag != 0 ? 1 : 0] = value;
}

void IPCDevice::SetFaceComparisonStatus(int32_t a, int32_t b) {
  SwitchStatusInfo* status = switch_status_.get();
  if (status == nullptr) return;
  status->face_comparison_status[0] = a;
  status->face_comparison_status[1] = b;
}

void IPCDevice::SetUpnpPort(int32_t port, int32_t type) {
  switch (type) {
    case 0:
      upnp_.mappings[0].ext_port = port;
      break;
    case 1:
      upnp_.mappings[1].ext_port = port;
      break;
    // Types are not array positions: type 3 is kept in mappings[2].
    case 3:
      upnp_.mappings[2].ext_port = port;
      break;
    default:
      break;  // type 2 and others change nothing
  }
}

void IPCDevice::SetSSID(const char* ssid) { str_copy_field(wlan_ap_.ssid, ssid); }

void IPCDevice::SetFirewallEntries(const FirewallConfig& v) {
  FirewallConfig* f = firewall_.get();
  if (f == nullptr) return;
  // The on/off state and filter mode are saved around the assignment, so only the rest of v takes
  // effect and a caller need not fill those two fields.
  const int32_t enabled = f->enabled;
  const int32_t mode = f->filter_mode;
  *f = v;
  f->enabled = enabled;
  f->filter_mode = mode;
}

void IPCDevice::SetMulticastConfig(int32_t index, const MulticastConfig& v) {
  // An index for which the getter gives null changes nothing, and the caller is not told.
  if (MulticastConfig* mine = GetMulticastConfig(index)) *mine = v;
}

void IPCDevice::SetGreeterVolume(int32_t volume) {
  // One volume sets both the enter and the leave sound.
  greeter_audio_.enter_volume = volume;
  greeter_audio_.leave_volume = volume;
}

void IPCDevice::SetGreeterPlan(const GreeterPlan& plan, int32_t mode) {
  greeter_plan_ = plan;
  greeter_plan_mode_ = mode;
}

int32_t IPCDevice::GetPreviewWord(int32_t which, int32_t slot) const {
  // A recorder reads as 0 whatever is stored; SetPreviewWord has no such test.
  if (base_.Type == DEVICE_TYPE_RECORDER) return 0;
  if (which < 0 || which > 2 || (slot != 1 && slot != 2)) return 0;
  // slot counts from 1, so which 2 and slot 1 read preview_words_[2][0]. The checks above keep
  // both indexes inside the array.
  return preview_words_[which][slot - 1];
}

void IPCDevice::SetPreviewWord(int32_t which, int32_t value, int32_t slot) {
  if (which < 0 || which > 2 || (slot != 1 && slot != 2)) return;
  preview_words_[which][slot - 1] = value;
}

void IPCDevice::SetOfflineTime(const char* text) { str_copy_field(offline_time_, text); }

void IPCDevice::SetShareOwner(const char* owner) { str_copy_field_utf8(share_owner_, owner != nullptr ? owner : ""); }

void IPCDevice::SetImageOption(int32_t index, const ImageOption& v) {
  if (ImageOption* mine = GetImageOption(index)) *mine = v;
}

void IPCDevice::SetWideDynamic(const int32_t words[3]) {
  // A non-null words must point to three readable values; null leaves the settings as they are.
  if (words == nullptr) return;
  for (int i = 0; i < 3; ++i) wide_dynamic_[i] = words[i];
}
