// Readers of the device's small replies: wait times, connection and clock
// states, ports, counters, and single rows of the device's lists (log page,
// clients, added cameras, events, media files, scans, search results).
#include "devicemodel/hvwcommhlipc.h"

#include <cstring>

#include "devicemodel/status_records.h"
#include "devicemodel/wifi_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"
#include "util/num_parse.h"
#include "util/time_util.h"

namespace {

// A log line as the device writes it: "<tag>number[source]text", possibly
// followed by the closing quote or brace of its JSON form.
constexpr size_t kLogLineLen = 200;
// Length of "YYYYMMDD"; ParseDate checks against it and OnGetSearchResultDate sizes its buffer
// from it.
constexpr int32_t kSearchDateLen = 8;

// The number between the first '>' and the next '[' (0 when there is none or
// it is not a number), and the text after the first ']' up to the next '"' or
// '}' into text (left as it was when the line has no ']').
void SplitLogLine(const char* line, int32_t* number, char* text, size_t cap) {
  *number = 0;
  // For <6>1700000000[cloud]started"} the number is 1700000000 and the text is started. The
  // bracket is searched from after the '>', so one inside the tag is not taken for the end of the
  // number.
  const char* gt = strchr(line, '>');
  const char* bracket = gt != nullptr ? strchr(gt + 1, '[') : nullptr;
  int64_t n = 0;
  // A number outside the int32_t range is refused by the parser and leaves 0; 2147483648 is the
  // first positive value for which that happens.
  if (bracket != nullptr &&
      num_parse_i64(gt + 1, static_cast<size_t>(bracket - gt - 1), INT32_MIN, INT32_MAX, &n) == NUM_PARSE_OK)
    *number = static_cast<int32_t>(n);
  // Searched from the start of the line, independently of the number, so a line without '>' can
  // still give its text.
  const char* close = strchr(line, ']');
  if (close == nullptr) return;
  const char* start = close + 1;
  // strcspn stops at the terminator when there is neither quote nor brace, so a plain line is
  // taken to its end. cap limits what is written to text.
  str_copy_bounded_n(text, cap, start, strcspn(start, "\"}"));
}

// "YYYYMMDD" (exactly eight digits, a real calendar day) into its fields.
bool ParseDate(const char* text, int* year, int* month, int* day) {
  // The exact length has to be known first, as the parses below read at the fixed offsets 0, 4 and
  // 6.
  if (strlen(text) != kSearchDateLen) return false;
  uint64_t y = 0;
  uint64_t m = 0;
  uint64_t d = 0;
  // "20240229" splits into 2024, 2 and 29. The upper bounds turn down months above 12 and days
  // above 31 here; zeros pass and are caught by the next test.
  if (num_parse_u64(text, 4, 9999, &y) != NUM_PARSE_OK || num_parse_u64(text + 4, 2, 12, &m) != NUM_PARSE_OK ||
      num_parse_u64(text + 6, 2, 31, &d) != NUM_PARSE_OK)
    return false;
  // The month is known to be 1 to 12 by the time days_in_month is called, thanks to the order of
  // the conditions. 20240229 passes, while 20230229 fails because that February has 28 days. The
  // outputs are written after this test, so a refused date leaves them alone.
  if (y < 1 || m < 1 || d < 1 || static_cast<int>(d) > days_in_month(static_cast<int>(y), static_cast<int>(m)))
    return false;
  *year = static_cast<int>(y);
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
  return true;
}

}  // namespace

// ---- wait times ----

int HVWCOMMHLIPC::OnGetWaitTime(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  IpcReply r(this, comm_id);
  // The second key is tried only if the first fails, and then its outcome alone is returned, so
  // the earlier miss does not turn into an error.
  if (r.Int("wait_time", seconds) == 0) return 0;
  // Some firmware spells the key so.
  return r.Int("wati_time", seconds);
}

// Unlike OnGetWaitTime, this reader and the two scan readers below try the one spelling
// "wait_time" and fail without it.
int HVWCOMMHLIPC::OnConnectWifi(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  return IpcReply(this, comm_id).Int("wait_time", seconds);
}

int HVWCOMMHLIPC::OnCpeScanWifi(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  return IpcReply(this, comm_id).Int("wait_time", seconds);
}

int HVWCOMMHLIPC::OnScanWifi(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  return IpcReply(this, comm_id).Int("wait_time", seconds);
}

// ---- single values ----

int HVWCOMMHLIPC::OnAddTour(int32_t comm_id, char* name, size_t cap) {
  if (name == nullptr) return -1;
  // "name" is the tour module's list of row names: the new tour's is its first
  // (and only) element.
  return IpcReply(this, comm_id).TextAt("name", 0, name, cap);
}

// Zero selects the 2.4 GHz section and a nonzero band_5g the 5 GHz one; both hold the result under
// the same key.
int HVWCOMMHLIPC::OnGetMotorSearchResult(int32_t comm_id, int32_t* result, int32_t band_5g) {
  if (result == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In(band_5g != 0 ? "motor_search_result_5g" : "motor_search_result_2g");
  return r.Int("monitor_search_res", result);
}

int HVWCOMMHLIPC::OnGetFirmwareCheckStatus(int32_t comm_id, int32_t* status) {
  if (status == nullptr) return -1;
  return IpcReply(this, comm_id).In("check_fw_ver").Int("action_status", status);
}

// The number is the return value itself and comes from counting the connect_type column of the
// client list. OnGetClientNum instead reads a number the device states in "client_num".
int HVWCOMMHLIPC::OnGetClientCount(int32_t comm_id) {
  return IpcReply(this, comm_id).In("client").Count("connect_type");
}

int HVWCOMMHLIPC::OnGetClientNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("client_num", count);
}

int HVWCOMMHLIPC::OnGetConnectStatus(int32_t comm_id, int32_t* status) {
  if (status == nullptr) return -1;
  return IpcReply(this, comm_id).Int("status", status);
}

// Returns 0 for a non-null pointer even if the clock was not found, so the return value does not
// prove that a time was read.
int HVWCOMMHLIPC::OnGetDeviceTime(int32_t comm_id, int32_t* seconds) {
  if (seconds == nullptr) return -1;
  IpcReply(this, comm_id).In("clock_status").Int("seconds_from_1970", seconds);
  return 0;
}

// One reader for three values: the result reports a miss of any of them, without telling which.
int HVWCOMMHLIPC::OnGetDeviceStatus(int32_t comm_id, int32_t* bind_status, int32_t* login_status,
                                    int32_t* account_status) {
  if (bind_status == nullptr || login_status == nullptr || account_status == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("device_status");
  r.Int("bind_status", bind_status);
  r.Int("login_status", login_status);
  r.Int("account_status", account_status);
  return r.result();
}

int HVWCOMMHLIPC::OnGetVideoPort(int32_t comm_id, int32_t* port, int32_t kind, int32_t rtsp) {
  if (port == nullptr) return -1;
  // A nonzero rtsp wins over kind. Otherwise kind 1 selects "main" and kind 0 "vhttpd"; another
  // kind, such as 2, has no section and gives -1 before the reply is opened.
  const char* section = rtsp != 0 ? "rtsp" : kind == 1 ? "main" : kind == 0 ? "vhttpd" : nullptr;
  if (section == nullptr) return -1;
  return IpcReply(this, comm_id).In(section).Int("port", port);
}

int HVWCOMMHLIPC::OnGetUploadUrl(int32_t comm_id, char* url, size_t cap) {
  if (url == nullptr) return -1;
  return IpcReply(this, comm_id).Text("url", url, cap);
}

// The return reflects the reading of "result" alone, so a missing percentage goes unreported. The
// outcome of formatting is in *result, not in the return value.
int HVWCOMMHLIPC::OnGetFormatProgress(int32_t comm_id, int32_t* percent, int32_t* result) {
  if (percent == nullptr || result == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.Int("percent", percent);
  return r.Int("result", result);
}

int HVWCOMMHLIPC::OnGetHardDiskLoop(int32_t comm_id, int32_t* loop) {
  if (loop == nullptr) return -1;
  // Named with its module: the loop may come in a reply of several modules.
  return IpcReply(this, comm_id, "harddisk_manage").In("harddisk").Int("loop", loop);
}

// The module is named for the same reason as in OnGetHardDiskLoop.
int HVWCOMMHLIPC::OnGetSdLoop(int32_t comm_id, int32_t* loop) {
  if (loop == nullptr) return -1;
  return IpcReply(this, comm_id, "sd_manage").In("sd").Int("loop", loop);
}

int HVWCOMMHLIPC::OnGetLensMask(int32_t comm_id, int32_t* enabled, IpcRequestTarget target) {
  if (enabled == nullptr) return -1;
  return IpcReply(this, comm_id, "lens_mask").InChannel("lens_mask_info", target).Int("enabled", enabled);
}

int HVWCOMMHLIPC::OnGetRestNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("rest_num", count);
}

int HVWCOMMHLIPC::OnGetTotalNum(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("total_num", count);
}

// Numbers and the action_mode text are read from one section, and a missing one of the four counts
// against the result.
int HVWCOMMHLIPC::OnGetParkConfig(int32_t comm_id, HvWParkConfig_s* config, IpcRequestTarget target) {
  if (config == nullptr) return -1;
  IpcReply r(this, comm_id, "ptz");
  r.InOwnChannel("park_config", target);
  r.Int("enabled", &config->enabled);
  r.Int("park_time", &config->park_time);
  r.Text("action_mode", config->action_mode);
  r.Int("action_id", &config->action_id);
  return r.result();
}

// The time is handed over as the device's text, not parsed here; cap is the size of the caller's
// buffer.
int HVWCOMMHLIPC::OnGetRebootInfo(int32_t comm_id, int32_t* enabled, int32_t* day, char* time, size_t cap) {
  if (enabled == nullptr || day == nullptr || time == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("reboot");
  r.Int("enabled", enabled);
  r.Int("day", day);
  r.Text("time", time, cap);
  return r.result();
}

int HVWCOMMHLIPC::OnGetEventCount(int32_t comm_id, int32_t* count) {
  if (count == nullptr) return -1;
  return IpcReply(this, comm_id).Int("event_cnt", count);
}

int HVWCOMMHLIPC::OnGetUserId(int32_t comm_id, int32_t* user_id) {
  if (user_id == nullptr) return -1;
  return IpcReply(this, comm_id).Int("user_id", user_id);
}

// Reads two networks that use the same key names. The section chosen last decides which network
// ssid, encryption and key belong to, so the reads must stay behind their own In call.
int HVWCOMMHLIPC::OnGetRouterWifiSetting(int32_t comm_id, HvWRouterWifiSetting_s* setting) {
  if (setting == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("wlan_host_2g");
  r.Int("enable", &setting->enable);
  r.Text("ssid", setting->ssid);
  r.Int("encryption", &setting->encryption);
  r.Text("key", setting->key);
  // From here on the values go to the bs_ members; moving this line would mix the settings of the
  // two networks.
  r.In("wlan_bs");
  r.Int("bs_enable", &setting->bs_enable);
  r.Int("wifi_enable", &setting->wifi_enable);
  r.Text("ssid", setting->bs_ssid);
  r.Int("encryption", &setting->bs_encryption);
  r.Text("key", setting->bs_key);
  return r.AnyFound();  // a router may have either network
}

// mac is 64 bits wide because a 48-bit address does not fit an int32_t; the other two values are
// plain integers.
int HVWCOMMHLIPC::OnGetOnboardInfo(int32_t comm_id, int32_t* connect_time, int32_t* support_ap, int64_t* mac) {
  if (connect_time == nullptr || support_ap == nullptr || mac == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.Int("connect_time", connect_time);
  r.Int("support_ap", support_ap);
  r.Long("mac", mac);
  return r.result();
}

// Takes the preset's number and name from the reply, and both must be there for a full success.
int HVWCOMMHLIPC::OnSetPreset(int32_t comm_id, int32_t* id, char* name, size_t cap) {
  if (id == nullptr || name == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.Int("id", id);
  r.Text("name", name, cap);
  return r.result();
}

int HVWCOMMHLIPC::OnGetBindUser(int32_t comm_id, char* username, size_t cap) {
  if (username == nullptr) return -1;
  return IpcReply(this, comm_id).In("bind").Text("username", username, cap);
}

int HVWCOMMHLIPC::OnGetLogUrl(int32_t comm_id, char* url, size_t cap) {
  if (url == nullptr) return -1;
  return IpcReply(this, comm_id).Text("url", url, cap);
}

int HVWCOMMHLIPC::OnGetRootPassword(int32_t comm_id, char* password, size_t cap) {
  if (password == nullptr) return -1;
  IpcReply(this, comm_id, "user_management").In("root").Text("passwd", password, cap);
  return 0;
}

// ---- list rows ----

int HVWCOMMHLIPC::OnCheckImagesUploadStatus(int32_t comm_id, int32_t row, HvWImageUploadStatus_s* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("images");
  int rc = r.TextAt("event_id", row, status->event_id);
  // OR keeps a failure of the event_id read; assigning would let a found status hide it.
  rc |= r.IntAt("status", row, &status->status);
  r.TextAt("url", row, status->url);
  r.IntAt("progress", row, &status->progress);
  return rc;
}

int HVWCOMMHLIPC::OnGetAddedDevice(int32_t comm_id, int32_t row, HvWAddedDevice_s* device) {
  if (device == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("added_dev");
  r.IntAt("id", row, &device->id);
  r.IntAt("ip", row, &device->ip);
  r.IntAt("port", row, &device->port);
  r.LongAt("mac", row, &device->mac);
  r.IntAt("vender", row, &device->vender);
  r.IntAt("online", row, &device->online);
  r.IntAt("passwd_strength", row, &device->passwd_strength);
  r.TextAt("connect_prot", row, device->connect_prot);
  r.TextAt("name", row, device->name);
  r.TextAt("preview_policy", row, device->preview_policy);
  r.TextAt("manufacturers", row, device->manufacturers);
  return 0;
}

// The caller says how many rows to read, and clients must have that much room. OnGetClientCount
// counts the same list, so its number suits as count; rows beyond the list would be misses.
int HVWCOMMHLIPC::OnGetClientConnectionInfo(int32_t comm_id, HvWClientConnection_s* clients, int32_t count) {
  if (clients == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("client");
  for (int32_t i = 0; i < count; ++i) {
    r.IntAt("connect_type", i, &clients[i].connect_type);
    r.TextAt("ip", i, clients[i].ip);
    r.TextAt("model", i, clients[i].model);
  }
  return r.result();
}

// Pages are numbered from 1. The log's total is read first, because the number of lines to expect
// on this page is worked out from it; the lines then go through SplitLogLine.
int HVWCOMMHLIPC::OnGetDeviceLog(HvWDeviceLogInfo_s* log, int32_t page, int32_t comm_id) {
  if (log == nullptr || page < 1) return -1;
  IpcReply r(this, comm_id);
  const int total_read = r.Int("total", &log->total);
  // Entries from the start of this page to the end of the log. With a page size of 20, a total of
  // 45 and page 3 this is 45 - 40 = 5. The product is 64-bit so that a large page number cannot
  // overflow.
  const int64_t left = static_cast<int64_t>(log->total) - static_cast<int64_t>(kDeviceLogEntriesPerPage) * (page - 1);
  // A page beyond the end, or an empty log, is not an error: no entry is touched, and the return
  // tells whether the total could be read.
  if (left <= 0) return total_read;
  // The last page may be short, and asking for a full one would count lines that do not exist as
  // misses. Entries after this number keep their old content, so callers must work out the same
  // limit from total.
  const int32_t entries = left < kDeviceLogEntriesPerPage ? static_cast<int32_t>(left) : kDeviceLogEntriesPerPage;
  for (int32_t i = 0; i < entries; ++i) {
    HvWDeviceLogEntry_s& entry = log->entries[i];
    // A fresh empty buffer per row, so that no text of the previous line can be carried over.
    char line[kLogLineLen] = "";
    // A missing line does not end the page: its time is set to 0 and the next row is tried. Its
    // text is not cleared, so time 0 is the sign to go by.
    if (r.TextAt("syslog", i, line) != 0) {
      entry.time = 0;
      continue;
    }
    // A line without a readable number also gets time 0, though its text may be filled. sizeof
    // gives the true capacity because text is an array member, not a pointer.
    SplitLogLine(line, &entry.time, entry.text, sizeof entry.text);
  }
  return r.result();
}

// Reads the row-th element of four parallel columns. With non-null pointers it returns 0 even for
// a row past the end, so the caller must know the number of rows beforehand.
int HVWCOMMHLIPC::OnGetEventListItem(int32_t comm_id, int32_t row, int32_t* start_time, int32_t* end_time,
                                     int32_t* event_type, int32_t* channel) {
  if (start_time == nullptr || end_time == nullptr || event_type == nullptr || channel == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("event_list");
  r.IntAt("start_time", row, start_time);
  r.IntAt("end_time", row, end_time);
  r.IntAt("event_type", row, event_type);
  r.IntAt("channel", row, channel);
  return 0;
}

// In contrast to OnGetEventListItem, the return reports missing columns, so a row past the end can
// be noticed here.
int HVWCOMMHLIPC::OnGetEventItem(int32_t comm_id, int32_t row, HvWEventItem_s* event) {
  if (event == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("events");
  r.TextAt("event_id", row, event->event_id);
  r.IntAt("event_time", row, &event->event_time);
  r.IntAt("event_type", row, &event->event_type);
  r.IntAt("if_read", row, &event->if_read);
  return r.result();
}

// The columns are read without choosing a section first, and missing ones are not reported.
int HVWCOMMHLIPC::OnGetMediaFileItem(int32_t comm_id, int32_t row, HvWMediaFileItem_s* item) {
  if (item == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.TextAt("file_id", row, item->file_id);
  // Both times arrive as text and are converted to 64-bit numbers; the integer columns below need
  // no conversion.
  r.LongFromText("start_time", row, &item->start_time);
  r.LongFromText("end_time", row, &item->end_time);
  r.IntAt("size", row, &item->size);
  r.IntAt("event_type", row, &item->event_type);
  r.IntAt("media_type", row, &item->media_type);
  r.IntAt("channel", row, &item->channel);
  r.IntAt("index", row, &item->index);
  return 0;
}

// The ssid column sets the number of access points, limited to max, which must not exceed the room
// in aps. With 30 networks found and a max of 20, *count is 20 and the rest are left out.
int HVWCOMMHLIPC::OnGetScanWifiList(int32_t comm_id, HvWScanWifiAp_s* aps, int32_t max, int32_t* count) {
  if (aps == nullptr || count == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("ap_list");
  *count = r.CountUpTo("ssid", max);
  for (int32_t i = 0; i < *count; ++i) {
    r.TextAt("ssid", i, aps[i].ssid);
    // The access point's hardware address is 48 bits long, so it takes the 64-bit read.
    r.LongAt("bssid", i, &aps[i].bssid);
    r.IntAt("auth", i, &aps[i].auth);
    r.IntAt("encryption", i, &aps[i].encryption);
    r.IntAt("rssi", i, &aps[i].rssi);
  }
  return r.result();
}

// One search hit, with its start, end and type taken from the same row. The return is 0 even if
// the row does not exist, as in OnGetEventListItem.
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
  // Two bytes more than the date: one for the terminator and one so that a nine-character text
  // still fits and is turned down by ParseDate for its length.
  char date[kSearchDateLen + 2] = "";
  int year = 0;
  int month = 0;
  int day = 0;
  // Noon keeps the day whatever the zone; daylight saving is left off, so in
  // summer the time is one hour off the wall clock's noon, as the callers expect.
  if (IpcReply(this, comm_id).In("search_results").TextAt("date", row, date) == 0 &&
      ParseDate(date, &year, &month, &day))
    *time = time_make(year, month, day, 12, 0, 0);
  // Also reached when the row is missing or its text is not a real date, and *time is then left as
  // the caller set it. Presetting it to a value that cannot occur lets the caller notice.
  return 0;
}
