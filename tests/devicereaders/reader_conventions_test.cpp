// The reader conventions and the small readers against replies of the device
// stand-in on the delivered dictionary: one read per value, missing values,
// capped lists, per-channel sections, the readers whose result is not the OR
// of their reads, and the conversions (log lines, dates, times as text).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/status_records.h"
#include "devicemodel/system_records.h"
#include "devicemodel/wifi_records.h"
#include "devicereaders/ipc_reply.h"
#include "support/scoped_zone.h"

namespace {

using readtest::DeliveredDevice;

// Each test composes a device reply with R, gets back an id and hands that id to a reader on ipc;
// ipc, queue and Device() are inherited from the base. Reading uses a reply's values up, so a test
// that needs the same data twice has to call R again instead of reusing the id.
class Readers : public DeliveredDevice {
 protected:
  // The comm id of a reply whose module object is body.
  int32_t R(const char* module, const char* tmpl, const std::string& body,
            IpcRequestTarget target = IpcRequestTarget(0, -1, 0)) {
    // The body is pasted in as raw JSON, so the caller does the escaping. R("cloud_config",
    // "bind", "{}") yields {"error_code":0,"cloud_config":{}}: a successful reply whose module
    // object exists but holds nothing, which is how the tests below produce missing values.
    return Reply(module, tmpl, "{\"error_code\":0,\"" + std::string(module) + "\":" + body + "}", target);
  }
};

// Checks the convention behind the other readers: a value can be taken from a reply once, a miss
// turns the result to -1, and a miss does not write to its output.
TEST_F(Readers, EachValueIsReadOnceAndMissingValuesLeaveTheirFields) {
  // The three values differ so that a reader storing one into the wrong output is noticed.
  const char* status = "{\"device_status\":{\"bind_status\":\"1\",\"login_status\":\"2\",\"account_status\":\"3\"}}";
  int32_t id = R("cloud_config", "device_status", status);
  // 77 occurs in no reply here, so finding it afterwards proves the reader did not write to that
  // output.
  int32_t bind = 77, login = 77, account = 77;
  EXPECT_EQ(0, ipc->OnGetDeviceStatus(id, &bind, &login, &account));
  EXPECT_EQ(1, bind);
  EXPECT_EQ(2, login);
  EXPECT_EQ(3, account);
  // The second reader of the same reply finds nothing at all.
  bind = login = account = 77;
  EXPECT_EQ(-1, ipc->OnGetDeviceStatus(id, &bind, &login, &account));
  EXPECT_EQ(77, bind);
  EXPECT_EQ(77, login);
  EXPECT_EQ(77, account);

  HvWParkConfig_s park{};
  id = R("ptz", "park_config",
         "{\"park_config\":{\"enabled\":\"1\",\"park_time\":\"30\",\"action_mode\":\"preset\",\"action_id\":\"4\"}}");
  EXPECT_EQ(0, ipc->OnGetParkConfig(id, &park, Device()));
  EXPECT_EQ(30, park.park_time);
  EXPECT_STREQ("preset", park.action_mode);
  // Every field starts with a recognisable value, because a zeroed record could not show whether
  // the second read left the fields alone or cleared them.
  HvWParkConfig_s again{9, 9, "kept", 9};
  EXPECT_EQ(-1, ipc->OnGetParkConfig(id, &again, Device()));
  EXPECT_EQ(9, again.enabled);
  EXPECT_EQ(9, again.park_time);
  EXPECT_STREQ("kept", again.action_mode);
  EXPECT_EQ(9, again.action_id);

  // One key missing: the result is negative, every other field is filled.
  id = R("cloud_config", "device_status", "{\"device_status\":{\"bind_status\":\"1\",\"account_status\":\"3\"}}");
  bind = login = account = 77;
  EXPECT_EQ(-1, ipc->OnGetDeviceStatus(id, &bind, &login, &account));
  EXPECT_EQ(1, bind);
  EXPECT_EQ(77, login);
  EXPECT_EQ(3, account);
  EXPECT_EQ(-1, ipc->OnGetDeviceStatus(id, nullptr, &login, &account));
  EXPECT_EQ(-1, ipc->OnGetParkConfig(id, nullptr, Device()));
}

// IpcReply keeps a running result over its reads, so the order of the checks matters: the
// successful conversions come first, and result() is checked before the first failure makes it -1.
TEST_F(Readers, NumbersSentAsTextConvertOnlyWhenWhole) {
  // The reads below address this list by position from 0: "42" is index 3, "4x" is index 6 and the
  // empty text is index 8. Index 7 is percent-encoded; it decodes to "+2.5" before conversion, so
  // a leading plus sign is accepted.
  IpcReply r(ipc, R("system", "clock_status",
                    "{\"syslog\":[\"-65534.5\",\"1e3\",\"12,5\",\"42\",\"-7\",\"99999999999\",\"4x\","
                    "\"%2B2.5\",\"\"]}"));
  double real = -1;
  EXPECT_EQ(0, r.DoubleFromText("syslog", 0, &real));
  EXPECT_EQ(-65534.5, real);
  EXPECT_EQ(0, r.DoubleFromText("syslog", 1, &real));
  EXPECT_EQ(1000.0, real);
  EXPECT_EQ(0, r.DoubleFromText("syslog", 7, &real));
  EXPECT_EQ(2.5, real);
  // Has to stand before the failing reads below, since one miss is enough to turn it negative.
  EXPECT_EQ(0, r.result());
  EXPECT_EQ(-1, r.DoubleFromText("syslog", 2, &real));  // a decimal comma is no number
  // Still the value from index 7: a failed conversion does not store the part it could parse, such
  // as the 12 of "12,5".
  EXPECT_EQ(2.5, real);
  int32_t n = -1;
  EXPECT_EQ(0, r.IntFromText("syslog", 3, &n));
  EXPECT_EQ(42, n);
  EXPECT_EQ(0, r.IntFromText("syslog", 4, &n));
  EXPECT_EQ(-7, n);
  // 99999999999 is above the int32 maximum of 2147483647, and 20 lies past the nine entries. n
  // keeps the -7 from index 4 through all four failures.
  for (int32_t index : {5, 6, 8, 20}) {  // out of range, not a number, empty, absent
    SCOPED_TRACE(index);
    EXPECT_EQ(-1, r.IntFromText("syslog", index, &n));
    EXPECT_EQ(-7, n);
  }
  // Five reads succeeded and five failed; a single failure would have been enough for -1.
  EXPECT_EQ(-1, r.result());
  // The opposite view of the same reads: 0 as soon as one value was found, whatever failed besides
  // it. Readers that tolerate missing keys need this instead of result().
  EXPECT_EQ(0, r.AnyFound());
  // Index 3 converted to 42 above. Entries of a list are used up one by one, so this second read
  // of the same index misses.
  EXPECT_EQ(-1, r.IntFromText("syslog", 3, &n));  // taken before
}

TEST_F(Readers, PerChannelSectionsAsTheRequestNamedThem) {
  // The two sections hold opposite values, so the number read tells which section was used: "on"
  // gives 1 from the chn3_ copy, "off" gives 0 from the plain one.
  const char* body = "{\"lens_mask_info\":{\"enabled\":\"off\"},\"chn3_lens_mask_info\":{\"enabled\":\"on\"}}";
  const struct {
    int32_t channel;
    int32_t enabled;
  } cases[] = {{3, 1}, {1, 0}};  // copies exist for channels 2 to 4
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    // The same target goes to the reply and to the reader, because the channel decides the section
    // name on both sides. Channel 3 selects chn3_lens_mask_info, while channel 1 has no copy and
    // uses lens_mask_info.
    const IpcRequestTarget camera(0, c.channel, 0);
    int32_t enabled = -1;
    EXPECT_EQ(0, ipc->OnGetLensMask(R("lens_mask", "lens_mask_info", body, camera), &enabled, camera));
    EXPECT_EQ(c.enabled, enabled);
  }
  // Channel 6 has no copy: its request is refused, and a reply holding the
  // plain section (channel 1's) gives it nothing.
  const IpcRequestTarget sixth(0, 6, 0);
  // The refusal shows in the return value of the request call itself, before any reply is
  // involved.
  EXPECT_EQ(-1, ipc->GetLensMask(&queue, sixth));
  int32_t enabled = -1;
  EXPECT_EQ(-1, ipc->OnGetLensMask(R("lens_mask", "lens_mask_info", body), &enabled, sixth));
  EXPECT_EQ(-1, enabled);
}

// wait_time is preferred and wati_time is used when it is absent, so a reply with both gives 40
// and not 30. With neither key the result is -1.
TEST_F(Readers, WaitTimeFallsBackToTheOtherSpelling) {
  int32_t seconds = -1;
  EXPECT_EQ(0, ipc->OnGetWaitTime(R("cloud_config", "bind", "{\"wati_time\":30}"), &seconds));
  EXPECT_EQ(30, seconds);
  EXPECT_EQ(0, ipc->OnGetWaitTime(R("cloud_config", "bind", "{\"wait_time\":40,\"wati_time\":30}"), &seconds));
  EXPECT_EQ(40, seconds);
  EXPECT_EQ(-1, ipc->OnGetWaitTime(R("cloud_config", "bind", "{}"), &seconds));
  // These three readers take wait_time alone. Wrapping them in one signature lets a single loop
  // show that each ignores the other spelling, so the fallback must not be moved into code they
  // share with OnGetWaitTime.
  const std::function<int(int32_t, int32_t*)> others[] = {
      [this](int32_t id, int32_t* out) { return ipc->OnConnectWifi(id, out); },
      [this](int32_t id, int32_t* out) { return ipc->OnCpeScanWifi(id, out); },
      [this](int32_t id, int32_t* out) { return ipc->OnScanWifi(id, out); },
  };
  for (const auto& read : others) {
    seconds = -1;
    EXPECT_EQ(-1, read(R("cloud_config", "bind", "{\"wati_time\":30}"), &seconds));
    EXPECT_EQ(-1, seconds);
    // The number arrives as text here and as a bare JSON number in the replies above; both forms
    // are accepted.
    EXPECT_EQ(0, read(R("wireless", "wlan_host_2g", "{\"wait_time\":\"12\"}"), &seconds));
    EXPECT_EQ(12, seconds);
  }
}

TEST_F(Readers, DeviceLogPages) {
  // A line is "<level>time[source]text". The second line contains an escaped double quote and the
  // third has a time that is no number, to exercise the two irregular cases checked at the end of
  // the loop.
  const char* body =
      "{\"total\":\"11\",\"syslog\":[\"<6>1588888800[kernel]: link up\",\"<4>17[app]quoted\\\" tail\","
      "\"<3>x[daemon]not a number\"]}";
  const struct {
    int32_t page;
    int result;
    int entries;
  } cases[] = {{2, 0, 3}, {3, 0, 0}, {1, -1, 8}};  // page 1 wants 8 lines, the reply has 3
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    HvWDeviceLogInfo_s log{};
    // The marks separate three outcomes: an entry that was not asked for keeps -5, one asked for
    // but missing gets time 0 and keeps its text, and one that was read has both replaced.
    for (auto& e : log.entries) {
      e.time = -5;
      snprintf(e.text, sizeof e.text, "untouched");
    }
    EXPECT_EQ(c.result, ipc->OnGetDeviceLog(&log, c.page, R("system", "clock_status", body)));
    EXPECT_EQ(11, log.total);
    for (int i = 0; i < kDeviceLogEntriesPerPage; ++i) {
      SCOPED_TRACE(i);
      // On page 2 these are entries 3 and up, on page 3 all of them, and on page 1 none, because
      // there every entry was asked for.
      if (i >= c.entries) {
        EXPECT_EQ(-5, log.entries[i].time);
      } else if (i >= 3) {  // asked for, not in the reply
        EXPECT_EQ(0, log.entries[i].time);
        EXPECT_STREQ("untouched", log.entries[i].text);
      }
    }
    // Page 2 is the case where the lines wanted and the lines sent agree, so its three entries can
    // be compared in full.
    if (c.entries == 3) {
      EXPECT_EQ(1588888800, log.entries[0].time);
      // The text starts directly after the closing bracket, so the colon and the space stay in it.
      EXPECT_STREQ(": link up", log.entries[0].text);
      EXPECT_EQ(17, log.entries[1].time);
      // The text ends at the double quote; the rest of that line is dropped.
      EXPECT_STREQ("quoted", log.entries[1].text);
      // An unreadable time becomes 0 instead of keeping the -5, and the text of the line is still
      // taken.
      EXPECT_EQ(0, log.entries[2].time);
      EXPECT_STREQ("not a number", log.entries[2].text);
    }
  }
  HvWDeviceLogInfo_s log{};
  // Pages count from 1, so page 0 is refused, as is a null log.
  EXPECT_EQ(-1, ipc->OnGetDeviceLog(&log, 0, R("system", "clock_status", body)));
  EXPECT_EQ(-1, ipc->OnGetDeviceLog(nullptr, 1, R("system", "clock_status", body)));
}

TEST_F(Readers, SearchDateIsLocalNoonWithoutDaylightSaving) {
  // The dates carry no zone, so the expected seconds hold for one zone only. This rule means
  // UTC+1, with summer time from the last Sunday of March to the last Sunday of October.
  testsupport::ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Row keys count from 1 while the reader's row index counts from 0, so row 0 is
  // search_results_1. One id serves all the cases because each asks for a different row.
  const int32_t id = R("playback", "search_results",
                       "{\"search_results\":[{\"search_results_1\":{\"date\":\"20200229\"}},"
                       "{\"search_results_2\":{\"date\":\"20200701\"}},{\"search_results_3\":{\"date\":\"20201301\"}},"
                       "{\"search_results_4\":{\"date\":\"20190229\"}}]}");
  // Summer time must be switched off explicitly in the conversion: noon CEST on 1 July would be
  // 10:00 UTC, or 1593597600, which is 3600 less than the value expected here.
  const struct {
    int32_t row;
    int64_t time;
  } cases[] = {
      {0, 1582974000},  // 2020-02-29 12:00 CET = 11:00 UTC
      {1, 1593601200},  // 2020-07-01 12:00 taken as CET: 13:00 on the summer wall clock
      {2, -7},          // no month 13: left as it was
      {3, -7},          // 2019 has no 29 February
      {9, -7},          // no such row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    int64_t time = -7;
    // The result is 0 even for an impossible date or an absent row. A caller recognises those only
    // by the output keeping its old value, so it has to set one beforehand.
    EXPECT_EQ(0, ipc->OnGetSearchResultDate(id, c.row, &time));
    EXPECT_EQ(c.time, time);
  }
  // Row 0 has been read already, but a missing date still gives 0, so the -1 can only come from
  // the null output.
  EXPECT_EQ(-1, ipc->OnGetSearchResultDate(id, 0, nullptr));
}

TEST_F(Readers, ListRowsAndCappedCounts) {
  std::string rows;
  // Builds five rows, ap_list_1 to ap_list_5, with values derived from i so that a row can be
  // recognised: row 3 has the ssid "net%203", which decodes to "net 3", and the rssi 53.
  for (int i = 1; i <= 5; ++i) {
    rows += std::string(i > 1 ? "," : "") + "{\"ap_list_" + std::to_string(i) + "\":{\"ssid\":\"net%20" +
            std::to_string(i) + "\",\"bssid\":\"00:11:22:33:44:0" + std::to_string(i) +
            "\",\"auth\":\"3\",\"encryption\":\"2\",\"rssi\":\"" + std::to_string(50 + i) + "\"}}";
  }
  const std::string body = "{\"ap_list\":[" + rows + "]}";
  HvWScanWifiAp_s aps[8] = {};
  int32_t count = -1;
  // With room for 3 of the 5 rows the reader still succeeds, and count tells how many were stored,
  // not how many the device sent.
  EXPECT_EQ(0, ipc->OnGetScanWifiList(R("onboarding", "ap_list", body), aps, 3, &count));
  EXPECT_EQ(3, count);
  EXPECT_STREQ("net 3", aps[2].ssid);
  // The address text becomes one integer with its first octet highest, so the last octet, 03, ends
  // up in the lowest byte.
  EXPECT_EQ(0x001122334403, aps[2].bssid);
  EXPECT_EQ(53, aps[2].rssi);
  // Still zeroed from the initialiser: nothing is written past the capacity passed in.
  EXPECT_STREQ("", aps[3].ssid);
  EXPECT_EQ(0, ipc->OnGetScanWifiList(R("onboarding", "ap_list", body), aps, 8, &count));
  EXPECT_EQ(5, count);
  EXPECT_EQ(-1, ipc->OnGetScanWifiList(R("onboarding", "ap_list", body), nullptr, 8, &count));

  const int32_t clients = R("client_info", "client",
                            "{\"client\":[{\"client_1\":{\"connect_type\":\"1\",\"ip\":\"10.0.0.2\",\"model\":\"pc\"}},"
                            "{\"client_2\":{\"connect_type\":\"2\",\"ip\":\"10.0.0.3\"}}]}");
  // Counting does not use the rows up, so the connection reader can still take them from the same
  // id. The order of these three calls is what is being checked.
  EXPECT_EQ(2, ipc->OnGetClientCount(clients));
  HvWClientConnection_s conn[2] = {};
  // One missing key makes the whole call negative, yet both rows are filled with what was there. A
  // caller must not discard the records on -1 alone.
  EXPECT_EQ(-1, ipc->OnGetClientConnectionInfo(clients, conn, 2));  // the second has no model
  EXPECT_EQ(2, conn[1].connect_type);
  EXPECT_STREQ("10.0.0.3", conn[1].ip);
  EXPECT_STREQ("pc", conn[0].model);
  EXPECT_EQ(0, ipc->OnGetClientCount(clients));  // read: nothing left to count

  // Event list rows, and media files as rows of the module's top-level lists.
  const int32_t events =
      R("playback", "search_results",
        "{\"event_list\":[{\"event_list_1\":{\"start_time\":\"100\",\"end_time\":\"160\",\"event_type\":\"2\","
        "\"channel\":\"1\"}},{\"event_list_2\":{\"start_time\":\"200\",\"end_time\":\"260\",\"event_type\":\"4\","
        "\"channel\":\"3\"}}]}");
  int32_t start = 0, end = 0, type = 0, channel = 0;
  EXPECT_EQ(0, ipc->OnGetEventListItem(events, 1, &start, &end, &type, &channel));
  EXPECT_EQ(200, start);
  EXPECT_EQ(260, end);
  EXPECT_EQ(4, type);
  EXPECT_EQ(3, channel);
  // Row 0 has not been read yet, so the -1 is due to the null end time and not to a used-up row.
  EXPECT_EQ(-1, ipc->OnGetEventListItem(events, 0, &start, nullptr, &type, &channel));

  // Here an item is spread over parallel lists: item 1 is made of the second element of each,
  // hence "b2", size 20 and channel 2. The two totals are single values beside the lists.
  const int32_t media =
      R("media", "get_media_list",
        "{\"file_id\":[\"a1\",\"b2\"],\"start_time\":[\"1600000000\",\"1700000000000\"],"
        "\"end_time\":[\"1600000060\",\"soon\"],\"size\":[\"10\",\"20\"],\"event_type\":[\"1\",\"2\"],"
        "\"media_type\":[\"0\",\"1\"],\"channel\":[\"1\",\"2\"],\"index\":[\"0\",\"1\"],"
        "\"total_num\":\"2\",\"rest_num\":\"0\"}");
  HvWMediaFileItem_s item{};
  item.end_time = -3;
  EXPECT_EQ(0, ipc->OnGetMediaFileItem(media, 1, &item));
  EXPECT_STREQ("b2", item.file_id);
  // Far above the 32-bit range, so this checks that the start time is converted and stored with 64
  // bits.
  EXPECT_EQ(1700000000000, item.start_time);
  EXPECT_EQ(-3, item.end_time);  // not a number
  EXPECT_EQ(20, item.size);
  EXPECT_EQ(2, item.channel);
  EXPECT_EQ(1, item.index);
  int32_t total = 0, rest = -1;
  // Reading an item leaves the totals in the reply, so they can be fetched from the same id
  // afterwards.
  EXPECT_EQ(0, ipc->OnGetTotalNum(media, &total));
  EXPECT_EQ(0, ipc->OnGetRestNum(media, &rest));
  EXPECT_EQ(2, total);
  EXPECT_EQ(0, rest);
}

// For these readers a result of 0 does not mean that every field was filled, and -1 does not mean
// that none was. Each group below fixes one such rule, which callers depend on.
TEST_F(Readers, ReadersWhoseResultIsNotTheOrOfTheirReads) {
  // Wi-Fi of a router: found as soon as one value is.
  HvWRouterWifiSetting_s wifi{};
  // The reply has no value for bs_ssid, which stays empty without making the result negative.
  EXPECT_EQ(0,
            ipc->OnGetRouterWifiSetting(
                R("wireless", "wlan_host_2g",
                  "{\"wlan_host_2g\":{\"enable\":\"1\",\"ssid\":\"home\",\"encryption\":\"2\",\"key\":\"k3y-k3y-\"}}"),
                &wifi));
  EXPECT_STREQ("home", wifi.ssid);
  EXPECT_STREQ("", wifi.bs_ssid);
  EXPECT_EQ(-1, ipc->OnGetRouterWifiSetting(R("wireless", "wlan_host_2g", "{}"), &wifi));
  // Format progress: the result read decides.
  int32_t percent = -1, result = -1;
  // The text "success" becomes 1. The percentage is absent and keeps its -1, which does not affect
  // the result.
  EXPECT_EQ(0,
            ipc->OnGetFormatProgress(R("harddisk_manage", "harddisk", "{\"result\":\"success\"}"), &percent, &result));
  EXPECT_EQ(1, result);
  EXPECT_EQ(-1, percent);
  // The reverse case: without a result the call gives -1, but the percentage is stored all the
  // same.
  EXPECT_EQ(-1, ipc->OnGetFormatProgress(R("harddisk_manage", "harddisk", "{\"percent\":\"40\"}"), &percent, &result));
  EXPECT_EQ(40, percent);
  // Image upload: the event id and status decide; url and progress do not.
  HvWImageUploadStatus_s upload{};
  EXPECT_EQ(0, ipc->OnCheckImagesUploadStatus(
                   R("event_push", "images", "{\"images\":[{\"images_1\":{\"event_id\":\"e7\",\"status\":\"2\"}}]}"), 0,
                   &upload));
  EXPECT_STREQ("e7", upload.event_id);
  EXPECT_EQ(2, upload.status);
  // Always 0 whatever was found.
  const int32_t empty = R("system", "clock_status", "{}");
  int32_t seconds = -4;
  EXPECT_EQ(0, ipc->OnGetDeviceTime(empty, &seconds));
  EXPECT_EQ(-4, seconds);
  char password[65] = "kept";
  EXPECT_EQ(0, ipc->OnGetRootPassword(R("user_management", "root", "{}"), password, sizeof password));
  EXPECT_STREQ("kept", password);
  HvWAddedDevice_s added{};
  EXPECT_EQ(0, ipc->OnGetAddedDevice(R("chm", "added_dev", "{}"), 0, &added));
  HvWMediaFileItem_s item{};
  EXPECT_EQ(0, ipc->OnGetMediaFileItem(R("media", "get_media_list", "{}"), 0, &item));
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(0, ipc->OnGetSearchVideoResult(R("playback", "search_video_results", "{}"), 0, &a, &b, &c));
  // Weather plans: the OR of the enabled, time and type reads; a type text
  // that is no number was still read (the field keeps its value).
  HvWWeatherPlan_s plans[3] = {};
  // 9 is no type in the replies, so it shows whether a type was stored.
  for (HvWWeatherPlan_s& p : plans) p.type = 9;
  int32_t plan_count = 0;
  EXPECT_EQ(0, ipc->OnGetWeatherForecastPlans(
                   plans, 3,
                   R("weather_forecast", "plan",
                     "{\"plan\":[{\"plan_1\":{\"enabled\":\"on\",\"time\":\"07:00\",\"type\":\"3\"}},"
                     "{\"plan_2\":{\"enabled\":\"off\",\"time\":\"19:30\",\"type\":\"rain\"}}]}"),
                   &plan_count));
  ASSERT_EQ(2, plan_count);
  EXPECT_EQ(3, plans[0].type);
  EXPECT_EQ(9, plans[1].type);
  EXPECT_STREQ("19:30", plans[1].time);
  // Here the type key is absent altogether. Unlike the unreadable "rain", that counts as a missed
  // read and makes the result -1.
  EXPECT_EQ(-1, ipc->OnGetWeatherForecastPlans(
                    plans, 3,
                    R("weather_forecast", "plan", "{\"plan\":[{\"plan_1\":{\"enabled\":\"on\",\"time\":\"07:00\"}}]}"),
                    &plan_count));
  // Acknowledgements read nothing.
  EXPECT_EQ(0, ipc->OnSetDstManual(empty));
  // The id is not looked at, so even -1 is acknowledged with 0.
  EXPECT_EQ(0, ipc->OnSetUnusualDetection(-1));
}

TEST_F(Readers, SingleValueReaders) {
  // One row per reader: module, tmpl and body build the reply, read calls the reader, and value is
  // the number expected. Switches sent as "on" and "off" are expected as 1 and 0.
  const struct {
    const char* name;
    const char* module;
    const char* tmpl;
    const char* body;
    // Gives readers with extra arguments a common signature. The lambdas fix those arguments: 1 or
    // 0 picks the 5g or 2g motor search section, and the pair after the port output picks rtsp (0,
    // 1), main (1, 0) or vhttpd (0, 0).
    std::function<int(HVWCOMMHLIPC*, int32_t, int32_t*)> read;
    int32_t value;
  } cases[] = {
      {"pwd_status", "wlan", "get_ap_pwd_status", "{\"pwd_status\":\"1\"}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetPwdStatus(id, v); }, 1},
      {"motor search 5g", "wireless", "motor_search_result_5g",
       "{\"motor_search_result_5g\":{\"monitor_search_res\":\"2\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetMotorSearchResult(id, v, 1); }, 2},
      {"motor search 2g", "wireless", "motor_search_result_2g",
       "{\"motor_search_result_2g\":{\"monitor_search_res\":\"3\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetMotorSearchResult(id, v, 0); }, 3},
      {"firmware check", "cloud_status", "check_fw_ver", "{\"check_fw_ver\":{\"action_status\":\"1\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetFirmwareCheckStatus(id, v); }, 1},
      {"client number", "client_info", "client", "{\"client_num\":\"4\"}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetClientNum(id, v); }, 4},
      {"connect status", "onboarding", "get_connect_status", "{\"status\":\"3\"}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetConnectStatus(id, v); }, 3},
      {"device time", "system", "clock_status", "{\"clock_status\":{\"seconds_from_1970\":1600000000}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetDeviceTime(id, v); }, 1600000000},
      {"rtsp port", "cet", "rtsp", "{\"rtsp\":{\"port\":\"554\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetVideoPort(id, v, 0, 1); }, 554},
      {"media port", "media_server", "main", "{\"main\":{\"port\":\"8000\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetVideoPort(id, v, 1, 0); }, 8000},
      {"vhttpd port", "cet", "vhttpd", "{\"vhttpd\":{\"port\":\"8080\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetVideoPort(id, v, 0, 0); }, 8080},
      {"disk loop", "harddisk_manage", "harddisk", "{\"harddisk\":{\"loop\":\"on\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetHardDiskLoop(id, v); }, 1},
      {"sd loop", "sd_manage", "sd", "{\"sd\":{\"loop\":\"off\"}}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetSdLoop(id, v); }, 0},
      {"event count", "event_push", "events", "{\"event_cnt\":\"5\"}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetEventCount(id, v); }, 5},
      {"user id", "system", "clock_status", "{\"user_id\":\"7\"}",
       [](HVWCOMMHLIPC* o, int32_t id, int32_t* v) { return o->OnGetUserId(id, v); }, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Differs from every expected value, so a reader that reports success without storing anything
    // fails the comparison.
    int32_t value = -99;
    EXPECT_EQ(0, c.read(ipc, R(c.module, c.tmpl, c.body), &value));
    EXPECT_EQ(c.value, value);
    // Uses a newly composed reply, so the -1 comes from the null output and not from values the
    // call above has used up.
    EXPECT_EQ(-1, c.read(ipc, R(c.module, c.tmpl, c.body), nullptr));
  }
  int32_t port = 0;
  // The reply does hold a vhttpd port, but 2 is no known choice, so the reader refuses instead of
  // falling back to that section.
  EXPECT_EQ(-1, ipc->OnGetVideoPort(R("cet", "vhttpd", "{\"vhttpd\":{\"port\":\"8080\"}}"), &port, 2, 0));
}

TEST_F(Readers, TextAndRecordReaders) {
  char text[64] = "";
  // Text is percent-decoded before it is copied: %2F, %3F and %3D become the slash, question mark
  // and equals sign.
  EXPECT_EQ(0, ipc->OnGetUploadUrl(R("system", "clock_status", "{\"url\":\"%2Fupload%3Fa%3D1\"}"), text, sizeof text));
  EXPECT_STREQ("/upload?a=1", text);
  EXPECT_EQ(0, ipc->OnGetLogUrl(R("system", "clock_status", "{\"url\":\"/logs.tar\"}"), text, sizeof text));
  EXPECT_STREQ("/logs.tar", text);
  EXPECT_EQ(0, ipc->OnGetBindUser(R("cloud_config", "bind", "{\"bind\":{\"username\":\"me%40example.com\"}}"), text,
                                  sizeof text));
  EXPECT_STREQ("me@example.com", text);
  char small[6] = "";
  // The size includes the terminator, so 6 bytes leave room for five characters of "tour_12345".
  EXPECT_EQ(0, ipc->OnAddTour(R("tour", "tour_info", "{\"name\":\"tour_12345\"}"), small, sizeof small));
  EXPECT_STREQ("tour_", small);  // cut to the buffer, still found
  char root[65] = "";
  EXPECT_EQ(0,
            ipc->OnGetRootPassword(R("user_management", "root", "{\"root\":{\"passwd\":\"abc\"}}"), root, sizeof root));
  EXPECT_STREQ("abc", root);

  int32_t id = -1;
  char name[33] = "";
  EXPECT_EQ(0, ipc->OnSetPreset(R("preset", "set_preset", "{\"id\":\"3\",\"name\":\"gate\"}"), &id, name, sizeof name));
  EXPECT_EQ(3, id);
  EXPECT_STREQ("gate", name);
  int32_t connect_time = 0, support_ap = 0;
  int64_t mac = 0;
  // The address is written with dashes here and with colons in the access point list; both forms
  // are read. Its 48 bits need the 64-bit output.
  EXPECT_EQ(0,
            ipc->OnGetOnboardInfo(R("onboarding", "connect",
                                    "{\"connect_time\":\"9000\",\"support_ap\":\"1\",\"mac\":\"AA-BB-CC-DD-EE-0F\"}"),
                                  &connect_time, &support_ap, &mac));
  EXPECT_EQ(9000, connect_time);
  EXPECT_EQ(0xAABBCCDDEE0F, mac);
  int32_t enabled = -1, day = -1;
  char time[17] = "";
  // One record mixes three forms: a switch as a word, a number as text, and a time whose colon
  // arrives encoded as %3A.
  EXPECT_EQ(0, ipc->OnGetRebootInfo(
                   R("timing_reboot", "reboot", "{\"reboot\":{\"enabled\":\"on\",\"day\":\"7\",\"time\":\"03%3A00\"}}"),
                   &enabled, &day, time, sizeof time));
  EXPECT_EQ(1, enabled);
  EXPECT_EQ(7, day);
  EXPECT_STREQ("03:00", time);

  HvWAddedDevice_s added{};
  EXPECT_EQ(0, ipc->OnGetAddedDevice(
                   R("chm", "added_dev",
                     "{\"added_dev\":[{\"added_dev_1\":{\"id\":\"2\",\"ip\":\"192.168.1.20\",\"port\":\"80\","
                     "\"mac\":\"00-11-22-33-44-55\",\"name\":\"door\",\"passwd_strength\":\"2\"}}]}"),
                   0, &added));
  EXPECT_EQ(2, added.id);
  EXPECT_EQ(static_cast<int32_t>(0xC0A80114), added.ip);
  EXPECT_EQ(0x001122334455, added.mac);
  EXPECT_STREQ("door", added.name);
  HvWEventItem_s event{};
  // Row index 0 selects events_1, the same shift between index and key as in the other row lists.
  EXPECT_EQ(0, ipc->OnGetEventItem(R("event_push", "events",
                                     "{\"events\":[{\"events_1\":{\"event_id\":\"e1\",\"event_time\":\"100\","
                                     "\"event_type\":\"2\",\"if_read\":\"0\"}}]}"),
                                   0, &event));
  EXPECT_STREQ("e1", event.event_id);
  EXPECT_EQ(100, event.event_time);
}

}  // namespace
