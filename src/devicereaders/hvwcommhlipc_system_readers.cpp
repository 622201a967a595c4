// Readers of the system, clock, timed-reboot, device information,
// user-management, IoT, LED, weather-forecast and device-log replies. Packed blocks
// (the basic information) are filled through locals, never through pointers to
// their fields.
#include "devicemodel/hvwcommhlipc.h"

#include <cstdint>
#include <cstring>

#include "devicemodel/cloud_side_records.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/status_records.h"
#include "devicemodel/system_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
// Module name shared by the clock, daylight saving, sys and channel amount readers.
constexpr char kSystem[] = "system";
// The scratch a plan's type text is read into.
constexpr size_t kPlanTypeTextLen = 288;

// A log line as the device writes it: "<tag>number[source]text", possibly
// followed by the closing quote or brace of its JSON form.
constexpr size_t kLogLineLen = 200;

// The number between the first '>' and the next '[' (0 when there is none or
// it is not a number), and the text after the first ']' up to the next '"' or
// '}' into text (left as it was when the line has no ']').
void SplitLogLine(const char* line, int32_t* number, char* text, size_t cap) {
  *number = 0;
  // For the line <6>1700000000[app]started"} the number is 1700000000 and the text is "started".
  // The bracket is looked for only after the '>', so an earlier '[' does not count.
  const char* gt = strchr(line, '>');
  const char* bracket = gt != nullptr ? strchr(gt + 1, '[') : nullptr;
  int64_t n = 0;
  // The length excludes both delimiters: with '>' at 2 and '[' at 7 it is 4. The int32 bounds make
  // the cast below lossless.
  if (bracket != nullptr &&
      num_parse_i64(gt + 1, static_cast<size_t>(bracket - gt - 1), INT32_MIN, INT32_MAX, &n) == NUM_PARSE_OK)
    *number = static_cast<int32_t>(n);
  // Searched from the start of the line, independently of the number, so a line without '>' gives
  // number 0 but still yields its text.
  const char* close = strchr(line, ']');
  if (close == nullptr) return;
  const char* start = close + 1;
  // strcspn returns the whole remaining length when neither character occurs, so an unclosed line
  // is taken to its end. A quote or brace inside the message ends the text early.
  str_copy_bounded_n(text, cap, start, strcspn(start, "\"}"));
}

}  // namespace

// One reader walks three sections. Each In applies to the reads after it, so a key must stay below
// its own section when lines are moved. The result covers all three sections.
int HVWCOMMHLIPC::OnGetClockInfo(int32_t comm_id, HvWClockInfo_s* clock) {
  if (clock == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("clock_status");
  r.Int("seconds_from_1970", &clock->seconds_from_1970);
  r.Text("local_time", clock->local_time);
  r.In("basic");
  r.Int("timing_mode", &clock->timing_mode);
  r.Text("timezone", clock->timezone);
  r.Text("zone_id", clock->zone_id);
  r.In("ntp");
  r.Text("server", clock->server);
  return r.result();
}

// All eleven keys count towards the result, so a reply lacking any one of them is reported as
// failed even though the others are stored.
int HVWCOMMHLIPC::OnGetDstConfig(int32_t comm_id, HvWDstConfig_s* config) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("dst_manual");
  r.Int("enabled", &config->enabled);
  r.Int("dst_savings", &config->dst_savings);
  r.Int("start_month", &config->start_month);
  r.Int("start_week", &config->start_week);
  r.Int("start_day", &config->start_day);
  r.Int("start_hour", &config->start_hour);
  r.Int("end_month", &config->end_month);
  r.Int("end_week", &config->end_week);
  r.Int("end_day", &config->end_day);
  r.Int("end_hour", &config->end_hour);
  r.Int("synced", &config->synced);
  return r.result();
}

int HVWCOMMHLIPC::OnGetSystemSys(HvWSystemSys_s* sys, int32_t full, int32_t comm_id) {
  if (sys == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("sys");
  r.Text("dev_alias", sys->dev_alias);
  // Leaving here keeps the other keys out of the result: a caller that wants just the alias gets
  // no failure for a reply without them.
  if (full == 0) return r.result();
  r.Int("is_factory", &sys->is_factory);
  r.Int("quickset_done", &sys->quickset_done);
  r.Text("hostname", sys->hostname);
  return r.result();
}

int HVWCOMMHLIPC::OnGetChannelAmount(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  IpcReply r(this, comm_id, kSystem);
  r.In("basic_info");
  r.Int("chan_amount", count);
  // A missing amount is not reported; callers preset count to recognise it.
  return 0;
}

int HVWCOMMHLIPC::OnGetDeviceBasicInfo(int32_t comm_id, HvWDeviceBasicInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("basic_info");
  r.Text("device_model", info->device_model);
  r.Text("device_type", info->device_type);
  r.Text("device_name", info->device_name);
  r.Text("fw_cur_id", info->fw_cur_id);
  r.Text("device_info", info->device_info);
  r.Text("hw_id", info->hw_id);
  // A pointer to a field of a packed block may be misaligned, hence the local. Copying it only
  // after a good read keeps the block's earlier value otherwise. The text fields are character
  // arrays, which have no alignment needs.
  int64_t mac = 0;
  if (r.Long("mac", &mac) == 0) info->mac = mac;
  r.Text("sw_version", info->sw_version);
  r.Text("dev_id", info->dev_id);
  r.Text("barcode", info->barcode);
  r.Text("hw_version", info->hw_version);
  int32_t features = 0;
  if (r.Int("features", &features) == 0) info->features = features;
  r.Text("manufacturer_name", info->manufacturer_name);
  // The device allows a longer alias than the block keeps: cut to 64.
  char alias[513] = "";
  // Read in full into the larger scratch first, then cut to the size of the block's own field.
  if (r.Text("device_alias", alias) == 0) str_copy_bounded(info->device_alias, sizeof info->device_alias, alias);
  return 0;
}

// Fills the same block as OnGetDeviceBasicInfo from another section and with fewer keys. Fields
// not named here, such as mac or barcode, keep what the block already held.
int HVWCOMMHLIPC::OnGetDeviceInfo(int32_t comm_id, HvWDeviceBasicInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("info");
  r.Text("device_model", info->device_model);
  r.Text("device_info", info->device_info);
  r.Text("sw_version", info->sw_version);
  r.Text("hw_version", info->hw_version);
  // Shared by the three numbers below. Each is stored only if its own read succeeded, so a value
  // left from the previous key cannot slip into the next field.
  int32_t value = 0;
  if (r.Int("features", &value) == 0) info->features = value;
  if (r.Int("md_reg_num", &value) == 0) info->md_reg_num = value;
  if (r.Int("roi_reg_num", &value) == 0) info->roi_reg_num = value;
  return 0;
}

int HVWCOMMHLIPC::OnGetIotDeviceInfo(int32_t comm_id, HvWIotDeviceInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "iot_control");
  r.In("iot_device_info");
  r.Text("type", info->type);
  r.Text("uuid", info->uuid);
  r.Text("alias", info->alias);
  r.Text("device_model", info->device_model);
  r.Text("sw_version", info->sw_version);
  r.Text("hw_version", info->hw_version);
  r.Text("qr_code", info->qr_code);
  return r.result();
}

int HVWCOMMHLIPC::OnGetLedConfig(int32_t comm_id, int32_t* enabled) {
  if (enabled == nullptr) return -1;
  IpcReply r(this, comm_id, "led");
  r.In("config");
  return r.Int("enabled", enabled);
}

// The -1 stands where list reads pass a row, because plan_num is a single value.
int HVWCOMMHLIPC::OnGetWeatherForecastCapability(int32_t* plan_count, int32_t comm_id) {
  if (plan_count == nullptr) return -1;
  IpcReply r(this, comm_id, "weather_forecast_capability");
  r.In("capability");
  // The dictionary keeps the count as text: read as a whole decimal number.
  return r.IntFromText("plan_num", -1, plan_count);
}

// cap is the size of city_id in bytes. Both values are read even if the first fails, and either
// failure shows in the result.
int HVWCOMMHLIPC::OnGetWeatherForecastInfo(int32_t* enabled, char* city_id, size_t cap, int32_t comm_id) {
  if (enabled == nullptr || city_id == nullptr) return -1;
  IpcReply r(this, comm_id, "weather_forecast");
  r.In("weather_forecast_info");
  r.Int("enabled", enabled);
  r.Text("city_id", city_id, cap);
  return r.result();
}

int HVWCOMMHLIPC::OnGetWeatherForecastPlans(HvWWeatherPlan_s* plans, int32_t capacity, int32_t comm_id,
                                            int32_t* count) {
  if (plans == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id, "weather_forecast");
  r.In("plan");
  *count = r.CountUpTo("enabled", capacity);
  // The number of "enabled" values decides how many plans there are; time and type are then read
  // by the same index.
  for (int32_t i = 0; i < *count; ++i) {
    r.IntAt("enabled", i, &plans[i].enabled);
    r.TextAt("time", i, plans[i].time);
    // The type arrives as text: a text that is no number is logged and leaves
    // the field; only a missing text is a failed read.
    char type[kPlanTypeTextLen] = "";
    // The parse runs only when the text was read. A type of "abc" therefore gives a log line but
    // does not make the result nonzero, while a missing type does.
    if (r.TextAt("type", i, type) == 0 &&
        num_parse_i32_text(type, INT32_MIN, INT32_MAX, &plans[i].type) != NUM_PARSE_OK)
      hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLIPC:: weather plan %d type [%s] is no number\n",
                   static_cast<int>(i), type);
  }
  return r.result();
}

// Reads the same key as OnGetClockInfo but names no module and always returns 0 for a valid
// pointer, so a caller must preset seconds to notice a missing clock.
int HVWCOMMHLIPC::OnGetDeviceTime(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  IpcReply(this, comm_id).In("clock_status").Int("seconds_from_1970", seconds);
  return 0;
}

// cap is the size of time in bytes. A failure of any of the three reads shows in the result, while
// the others are still stored.
int HVWCOMMHLIPC::OnGetRebootInfo(int32_t comm_id, int32_t* enabled, int32_t* day, char* time, size_t cap) {
  if (enabled == nullptr || day == nullptr || time == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("reboot");
  r.Int("enabled", enabled);
  r.Int("day", day);
  r.Text("time", time, cap);
  return r.result();
}

int HVWCOMMHLIPC::OnGetRootPassword(int32_t comm_id, char* password, size_t cap) {
  if (password == nullptr) return -1;
  IpcReply(this, comm_id, "user_management").In("root").Text("passwd", password, cap);
  return 0;
}

int HVWCOMMHLIPC::OnGetLogUrl(int32_t comm_id, char* url, size_t cap) {
  if (url == nullptr) return -1;
  return IpcReply(this, comm_id).Text("url", url, cap);
}

// Pages count from 1. The entries array is filled from slot 0 for whichever page was asked for,
// and log->total covers all pages.
int HVWCOMMHLIPC::OnGetDeviceLog(HvWDeviceLogInfo_s* log, int32_t page, int32_t comm_id) {
  if (log == nullptr || page < 1) return -1;
  IpcReply r(this, comm_id);
  const int total_read = r.Int("total", &log->total);
  // Lines remaining from this page on. With 20 lines a page, for example, a total of 45 leaves 5
  // for page 3 and -15 for page 4. The 64-bit arithmetic keeps a large page number from
  // overflowing.
  const int64_t left = static_cast<int64_t>(log->total) - static_cast<int64_t>(kDeviceLogEntriesPerPage) * (page - 1);
  // An empty log or a page past the end is no error in itself: the entries stay untouched and only
  // the outcome of the total read is returned.
  if (left <= 0) return total_read;
  // A full page, or the shorter remainder on the last one; the cast is reached only for values
  // below the page size.
  const int32_t entries = left < kDeviceLogEntriesPerPage ? static_cast<int32_t>(left) : kDeviceLogEntriesPerPage;
  for (int32_t i = 0; i < entries; ++i) {
    HvWDeviceLogEntry_s& entry = log->entries[i];
    char line[kLogLineLen] = "";
    // A missing line does not stop the page. Its time of 0 marks the slot, its text is left alone,
    // and the failure still shows in the final result.
    if (r.TextAt("syslog", i, line) != 0) {
      entry.time = 0;
      continue;
    }
    // The number in front of the bracket becomes the entry's time. A line without ']' leaves the
    // entry's text as the caller had it.
    SplitLogLine(line, &entry.time, entry.text, sizeof entry.text);
  }
  return r.result();
}

// Nothing is taken from the reply to this set request, so the answer is 0 for every id;
// OnSetTimeZone does the same.
int HVWCOMMHLIPC::OnSetDstManual(int32_t /*comm_id*/) { return 0; }

int HVWCOMMHLIPC::OnSetTimeZone(int32_t /*comm_id*/) { return 0; }
