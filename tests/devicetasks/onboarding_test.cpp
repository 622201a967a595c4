// The onboarding tasks against the device stand-in: the device being onboarded
// is the context's onboarding device pointed at the stand-in (a camera; the
// bridge requests reach the stand-in's bridge peer). Steps that wait on the
// wall clock run under a fixed wall clock the test moves, and the test moves it
// only after the task has shown (a request at the stand-in, or a progress
// record) that it took the time it counts from.
#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/onboard_context.h"
#include "util/bounded_copy.h"
#include "util/encoding.h"
#include "util/num_parse.h"
#include "util/rsa_util.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

namespace {

using devtasks_test::DeviceTaskRig;
using devtasks_test::FixedWallClock;

constexpr char kDefaultPassword[] = "ABC123456789012";
constexpr char kLoginUser[] = "login";
constexpr uint32_t kNoText = 0xFFFFFFFFu;  // a progress record carries no text

// The device's scan row i (1-based) of a camera.
std::string ApRow(int i, int rssi) {
  char row[256];
  snprintf(row, sizeof row,
           R"({"ap_list_%d":{"ssid":"net%02d","bssid":"00-11-22-33-44-%02X","auth":"4","encryption":"3","rssi":"%d"}})",
           i, i, i, rssi);
  return row;
}

// A bridge scan row with the keys the list reader takes.
std::map<std::string, std::string> BridgeRow(const std::string& ssid, int mac, int rssi, const std::string& name) {
  char bssid[32];
  snprintf(bssid, sizeof bssid, "00-AA-BB-CC-DD-%02X", mac);
  return {{"ssid", ssid},       {"bssid", bssid},    {"rssi", std::to_string(rssi)},
          {"snr", "30"},        {"noise", "-90"},    {"signal", "-40"},
          {"tdma_enable", "1"}, {"encryption", "3"}, {"device_name", name}};
}

class OnboardRig : public DeviceTaskRig {
 protected:
  void PrepareDataFolder() override {
    DeviceTaskRig::PrepareDataFolder();
    if (with_default_password_)
      std::ofstream(data.Sub("deployment.ini"), std::ios::app)
          << "device.onboard_password = " << kDefaultPassword << "\n";
  }
  void SetUp() override {
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    device.SetAccount(kLoginUser, kDefaultPassword);
    ASSERT_EQ(0, ctx.ResetOnboard("127.0.0.1", device.port(), 0));
  }

  standin::DeviceStandin* Peer() { return device.BridgePeer(); }

  // The onboarding record keeps the account a login left in it.
  void KeepAccount(const char* user, const char* password) {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    ctx.GetOnboardContext()->GetDevice()->SetUsername(user);
    ctx.GetOnboardContext()->GetDevice()->SetPassword(password);
    list->Unlock();
  }
  std::string OnboardAddress() {
    IPCDeviceListContext* list = ctx.GetDeviceListContext();
    list->Lock();
    HVWCOMMHLIPC* comm = ctx.GetOnboardContext()->GetDevice()->GetComm();
    std::string out = comm != nullptr ? comm->GetIPDomain() : "";
    list->Unlock();
    return out;
  }

  // The requests whose bodies hold text, at s.
  static size_t Count(standin::DeviceStandin* s, const std::string& text) {
    size_t n = 0;
    for (const standin::DeviceRequest& r : s->Requests()) n += r.body.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Waits (up to a minute) until s got at least n requests holding text.
  static bool WaitCount(standin::DeviceStandin* s, const std::string& text, size_t n) {
    return s->WaitForBodyCount(text, n, std::chrono::seconds(60));
  }

  // The task's final result message (its progress records skipped).
  HVMESSAGE Final(int32_t task) {
    HVMESSAGE m{};
    do {
      m = Result(task);
    } while (m.code == 0 && m.value == kNoText);
    return m;
  }

  std::vector<HvWOnboardWifiInfo> Scanned() {
    HvArrayList<HvWOnboardWifiInfo> list;
    EXPECT_EQ(0, ctx.GetScannedWifiList(&list));
    std::vector<HvWOnboardWifiInfo> out;
    for (int32_t i = 0; i < list.count(); ++i) out.push_back(*list.get(i));
    list.free(1);
    return out;
  }

  // Three requests to the device and back through the handler thread and the
  // engine: a task that asked again at once after each answer would have
  // asked again meanwhile (a handshake in place of a wait).
  void RoundTrips() {
    for (int i = 0; i < 3; ++i) {
      int32_t id = 0;
      ASSERT_EQ(0, ctx.OnboardGetWanStatus(&id));
      Result(id);
    }
  }

  bool with_default_password_ = true;
};

using onboarding = OnboardRig;

// ---------------------------------------------------------------- login

TEST_F(onboarding, LoginChecksTheVersionAndTellsWhichPasswordWasUsed) {
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
  device.SetRequireLogin(true);
  device.SetValue("function", "module_spec", "app_version", "2.0.1");
  device.SetValue("system", "sys", "hostname", "cpe-host");
  device.SetValue("system", "sys", "dev_alias", "roof");
  device.SetValue("system", "sys", "quickset_done", "1");
  device.SetValue("system", "sys", "is_factory", "0");
  const struct {
    const char* version;
    int32_t flag;
    const char* given;  // the caller's password
    int32_t result;
    const char* payload;
  } cases[] = {
      {"1.0", 1, "not-the-password", 0, "0"},  // the deployment's password goes instead
      {"1.0", 0, kDefaultPassword, 0, "1"},
      {"0.12", 0, kDefaultPassword, 0, "1"},  // 0 * 10 + 12
      {"0.9", 0, kDefaultPassword, HV_RESULT_DEVICE_TOO_OLD, "1"},
      {"0.9", 1, "", HV_RESULT_DEVICE_TOO_OLD, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " flag " + std::to_string(c.flag));
    device.SetValue("function", "module_spec", "cpe_version", c.version);
    const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.OnboardLogin(id, c.given, "second", c.flag); });
    EXPECT_EQ(c.result, m.code);
    EXPECT_EQ(std::string(c.payload), std::string(m.payload));
    if (c.result == 0) {
      EXPECT_EQ(1, m.extra);  // quickset_done
      EXPECT_TRUE(AnyBodyHas("\"sys\""));
    } else {
      EXPECT_EQ(Text(186), TextOf(m));
      EXPECT_FALSE(AnyBodyHas("\"sys\""));
    }
  }
  // A wrong password fails at the login and asks for nothing more.
  const HVMESSAGE wrong = PostAndWait([&](int32_t* id) { return ctx.OnboardLogin(id, "wrong-password", "", 0); });
  EXPECT_NE(0, wrong.code);
  EXPECT_EQ("1", std::string(wrong.payload));
  EXPECT_FALSE(AnyBodyHas("module_spec"));
  // The passwords went to the device, never into the log.
  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("IPCAppExecutor"));  // the log did record the run
  for (const char* secret : {kDefaultPassword, "not-the-password", "wrong-password"})
    EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
}

class onboarding_without_default : public OnboardRig {
 protected:
  onboarding_without_default() { with_default_password_ = false; }
};

TEST_F(onboarding_without_default, ALoginThatNeedsTheDefaultPasswordSendsNothing) {
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.OnboardLogin(id, kDefaultPassword, "", 1); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ("0", std::string(m.payload));
  EXPECT_EQ(0u, device.RequestCount());
}

// ---------------------------------------------------------------- camera scan and hand-over

TEST_F(onboarding, CameraScanKeepsTheFirst64RowsSortedByStrength) {
  std::string rows;
  for (int i = 1; i <= 80; ++i) rows += (i > 1 ? "," : "") + ApRow(i, (i * 37) % 101);
  device.ScriptReply("onboarding", R"({"error_code":0,"onboarding":{"ap_list":[)" + rows + "]}}");
  std::vector<std::string> bodies;
  HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.OnboardScanWifi(id); }, &bodies);
  ASSERT_EQ(0, m.code);
  EXPECT_EQ(Text(429), TextOf(m));
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find(R"("onboarding":{"scan":{}})")) << bodies[0];
  const std::vector<HvWOnboardWifiInfo> list = Scanned();
  ASSERT_EQ(64u, list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    int32_t row = 0;
    ASSERT_EQ(0, std::strncmp(list[i].ssid, "net", 3)) << list[i].ssid;
    ASSERT_EQ(0, num_parse_i32_text(list[i].ssid + 3, 1, 80, &row)) << list[i].ssid;
    EXPECT_LE(row, 64);  // rows past the 64th are not read
    EXPECT_EQ((row * 37) % 101, list[i].rssi);
    EXPECT_EQ(0x001122334400LL + row, list[i].bssid);
    if (i > 0) {
      EXPECT_GE(list[i - 1].rssi, list[i].rssi);
    }
  }
  // A reply the reader refuses (a row without its rssi) leaves the list alone.
  device.ScriptReply("onboarding",
                     R"({"error_code":0,"onboarding":{"ap_list":[{"ap_list_1":{"ssid":"x","bssid":"00-11-22-33-44-01",)"
                     R"("auth":"1","encryption":"1"}}]}})");
  m = PostAndWait([&](int32_t* id) { return ctx.OnboardScanWifi(id); });
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(Text(430), TextOf(m));
  EXPECT_EQ(64u, Scanned().size());
}

// The password of the network is encrypted afresh for each send: the resend
// after the re-login carries the password, not a ciphertext of the ciphertext.
TEST_F(onboarding, AResendAfterReloginEncryptsThePasswordOnce) {
  KeepAccount(kLoginUser, kDefaultPassword);
  device.ScriptError("onboarding", standin::kDeviceSessionExpired);
  device.ScriptReply(
      "onboarding",
      R"({"error_code":0,"onboarding":{"connect_time":"30001","support_ap":"1","mac":"00-11-22-33-44-55"}})");
  HvWOnboardWifiInfo wifi{};
  str_copy_field(wifi.ssid, "home");
  str_copy_field(wifi.password, "wifi-secret-1");
  wifi.auth = 4;
  wifi.encryption = 3;
  std::vector<std::string> bodies;
  const HVMESSAGE m = PostAndWait([&](int32_t* id) { return ctx.OnboardSendWifiInfo(id, &wifi); }, &bodies);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(432), TextOf(m));
  std::vector<std::string> passwords;
  size_t logins = 0;
  for (const std::string& b : bodies) {
    logins += b.find("\"username\"") != std::string::npos ? 1 : 0;
    cJSON* root = cJSON_Parse(b.c_str());
    const cJSON* connect = cJSON_GetObjectItem(cJSON_GetObjectItem(root, "onboarding"), "connect");
    const cJSON* password = cJSON_GetObjectItem(connect, "password");
    if (cJSON_IsString(password)) passwords.push_back(password->valuestring);
    EXPECT_EQ(nullptr, cJSON_GetObjectItem(connect, "ipaddr"));  // no address given: the short form
    cJSON_Delete(root);
  }
  EXPECT_EQ(1u, logins);
  ASSERT_EQ(2u, passwords.size());
  for (const std::string& sent : passwords) {
    std::vector<char> b64(sent.size() + 1);
    url_decode(sent.c_str(), b64.data());
    unsigned char plain[256] = {};
    const int n =
        rsa_private_decrypt_b64(device_keys[0].c_str(), b64.data(), static_cast<int>(strlen(b64.data())), plain);
    ASSERT_GT(n, 0) << sent;
    EXPECT_EQ("wifi-secret-1", std::string(reinterpret_cast<char*>(plain), static_cast<size_t>(n)));
  }
  // The camera's connect time sets the onboarding time-out, rounded up.
  int32_t support_ap = 0, connect_time = 0;
  char mac[32] = {};
  ASSERT_EQ(0, ctx.GetOnboardConnectInfo(&support_ap, &connect_time, mac, sizeof mac));
  EXPECT_EQ(30001, connect_time);
  EXPECT_EQ(1, support_ap);
  EXPECT_STREQ("00-11-22-33-44-55", mac);
  EXPECT_EQ(31, ctx.GetOnboardContext()->GetTaskTimeout());
}

TEST_F(onboarding, ConnectStatusEndsAtZeroOrAfterTheOnboardingTimeout) {
  FixedWallClock clock(static_cast<int64_t>(time(nullptr)));
  plat::ScopedClockSource use(&clock);
  int64_t start = static_cast<int64_t>(time(nullptr));
  clock.Set(start);
  // A status of 0 or below ends the task at once; a positive one is asked
  // again 3 s after the last ask.
  ctx.GetOnboardContext()->SetConnectInfo(60000, 1, 0);
  device.ScriptReply("onboarding", R"({"error_code":0,"onboarding":{"status":"1"}})");
  device.ScriptReply("onboarding", R"({"error_code":0,"onboarding":{"status":"0"}})");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.OnboardGetConnectStatus(&task));
  ASSERT_TRUE(WaitCount(&device, "get_connect_status", 1));
  clock.Set(start + 3);
  HVMESSAGE m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(Text(435), TextOf(m));
  EXPECT_EQ(2u, Count(&device, "get_connect_status"));
  int32_t status = -9;
  ASSERT_EQ(0, ctx.GetOnboardConnectStatus(&status));
  EXPECT_EQ(0, status);

  // A positive status is asked again until the onboarding time-out (31 s from
  // a connect time of 30001 ms), past the usual 15 s of a task, one ask per
  // pause: while the clock stands still the device is not asked again.
  start += 10;
  clock.Set(start);
  ctx.GetOnboardContext()->SetConnectInfo(30001, 1, 0);
  device.ClearRequests();
  device.ScriptReply("onboarding", R"({"error_code":0,"onboarding":{"status":"3"}})");
  ASSERT_EQ(0, ctx.OnboardGetConnectStatus(&task));
  ASSERT_TRUE(WaitCount(&device, "get_connect_status", 1));
  clock.Set(start + 2);
  clock.Set(start + 3);
  ASSERT_TRUE(WaitCount(&device, "get_connect_status", 2));
  clock.Set(start + 6);
  ASSERT_TRUE(WaitCount(&device, "get_connect_status", 3));
  RoundTrips();
  EXPECT_EQ(3u, Count(&device, "get_connect_status"));
  clock.Set(start + 30);  // still asking at 30 s
  ASSERT_TRUE(WaitCount(&device, "get_connect_status", 4));
  clock.Set(start + 31);
  m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);  // the last answer had no status
  EXPECT_EQ(Text(436), TextOf(m));
  EXPECT_EQ(4u, Count(&device, "get_connect_status"));  // none after the time-out
  ASSERT_EQ(0, ctx.GetOnboardConnectStatus(&status));
  EXPECT_EQ(3, status);
}

// ---------------------------------------------------------------- bridge link

TEST_F(onboarding, CpeLinkFollowsTheSearchUntilItsWaitTime) {
  FixedWallClock clock(static_cast<int64_t>(time(nullptr)));
  plat::ScopedClockSource use(&clock);
  const int64_t start = static_cast<int64_t>(time(nullptr));
  clock.Set(start);
  const struct {
    const char* name;
    const char* password;
    const char* search_result;
    int32_t result;
    int64_t error_code;
  } cases[] = {
      {"found", "bridge-key", "0", 0, 100},
      {"open network, refused", "", "-3", HV_RESULT_SERVER_CODE, -3},
      {"still searching at its wait time", "bridge-key", "-50243", HV_RESULT_TIMEOUT, 0},
  };
  int64_t now = start;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Peer()->ClearRequests();
    Peer()->SetValue("wireless", "motor_search_result_5g", "monitor_search_res", c.search_result);
    Peer()->ScriptReply("wireless", R"({"error_code":0,"wait_time":"0"})");   // the uplink: no connect wait
    Peer()->ScriptReply("wireless", R"({"error_code":0,"wait_time":"90"})");  // the search
    HvWOnboardWifiInfo wifi{};
    str_copy_field(wifi.ssid, "uplink");
    str_copy_field(wifi.password, c.password);
    int32_t task = 0;
    ASSERT_EQ(0, ctx.OnboardConnectWifi(&task, &wifi));
    HVMESSAGE m = Result(task);  // the uplink's progress
    ASSERT_EQ(kNoText, m.value);
    EXPECT_EQ(0, m.extra);
    if (c.result == HV_RESULT_TIMEOUT) {
      m = Result(task);  // the search has started: its phase counts from now
      ASSERT_EQ(kNoText, m.value);
      EXPECT_EQ(0, m.extra);
      m = Result(task);  // the answer to its first ask, at the start: still searching
      ASSERT_EQ(kNoText, m.value);
      EXPECT_EQ(0, m.extra);
      RoundTrips();
      EXPECT_EQ(1u, Count(Peer(), "motor_search_result_5g"));  // not asked again while the clock stands
      // The search is asked again and again; the clock moves 10 s at a time (a
      // request in flight is not overdue) once a poll of the last time was seen.
      // 60 s into the search the progress is 50 (a 120 s scale); at 90 s it ends.
      for (int s = 10; s <= 80; s += 10) {
        SCOPED_TRACE(s);
        clock.Set(now + s);
        const int64_t percent = s * 100 / 120;
        bool seen = false;
        for (int look = 0; look < 100000 && !seen; ++look) {
          m = Result(task);
          ASSERT_EQ(0, m.code);
          seen = m.extra == percent;
        }
        ASSERT_TRUE(seen);
        if (s == 60) {
          EXPECT_EQ(50, m.extra);
        }
      }
      now += 90;
      clock.Set(now);
    }
    m = Final(task);
    EXPECT_EQ(c.result, m.code);
    EXPECT_EQ(c.error_code, m.extra);
    const std::vector<standin::DeviceRequest> sent = Peer()->Requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(std::string::npos, sent[0].body.find("\"wlan_wds_5g\"")) << sent[0].body;
    if (c.password[0] == '\0') {
      EXPECT_NE(std::string::npos, sent[0].body.find("\"encryption\":\"0\"")) << sent[0].body;
      EXPECT_EQ(std::string::npos, sent[0].body.find("\"key\"")) << sent[0].body;
    }
    EXPECT_EQ(1u, Count(Peer(), "wlan_motor_search_5g"));
    // The result is asked once at the start of the search and then once per
    // pause the clock moved past: never again while it stands still.
    EXPECT_EQ(c.result == HV_RESULT_TIMEOUT ? 10u : 1u, Count(Peer(), "motor_search_result_5g"));
  }
}

// ---------------------------------------------------------------- bridge scan

TEST_F(onboarding, CpeScanTakesTheListsAndReportsItsProgress) {
  FixedWallClock clock(static_cast<int64_t>(time(nullptr)));
  plat::ScopedClockSource use(&clock);
  const int64_t start = static_cast<int64_t>(time(nullptr));
  clock.Set(start);
  Peer()->ScriptReply("wireless", R"({"error_code":0,"wait_time":"60"})");
  Peer()->AddRow("wireless", "wlan_motor_scan_5g", BridgeRow("first", 1, 40, ""));
  Peer()->AddRow("wireless", "wlan_motor_scan_5g", BridgeRow("second", 2, 20, "cpe-2"));
  Peer()->AddRow("wireless", "wlan_fresh_scanlist_5g", BridgeRow("weak", 3, 10, ""));
  Peer()->AddRow("wireless", "wlan_fresh_scanlist_5g", BridgeRow("strong", 4, 90, ""));
  Peer()->AddRow("wireless", "wlan_fresh_scanlist_5g", BridgeRow("named", 5, 5, "cpe-5"));
  int32_t task = 0;
  ASSERT_EQ(0, ctx.OnboardCpeScanWifi(&task));
  HVMESSAGE m = Result(task);  // the motor scan's list
  ASSERT_EQ(0, m.code);
  ASSERT_EQ(kNoText, m.value);
  EXPECT_EQ(0, m.extra);
  std::vector<HvWOnboardWifiInfo> list = Scanned();
  ASSERT_EQ(2u, list.size());
  EXPECT_STREQ("second", list[0].ssid);  // named first
  EXPECT_EQ(0u, Count(Peer(), "wlan_fresh_scanlist_5g"));
  // One fresh list per 3 s the clock moves, each with its progress.
  for (int s = 3; s <= 60; s += 3) {
    SCOPED_TRACE(s);
    clock.Set(start + s);
    ASSERT_TRUE(WaitCount(Peer(), "wlan_fresh_scanlist_5g", static_cast<size_t>(s / 3)));
    m = Result(task);
    ASSERT_EQ(0, m.code);
    ASSERT_EQ(kNoText, m.value);
    EXPECT_EQ(s * 100 / 60, m.extra);  // 30 s into 60: 50
  }
  m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(100, m.extra);
  EXPECT_NE(kNoText, m.value);
  EXPECT_EQ(20u, Count(Peer(), "wlan_fresh_scanlist_5g"));
  list = Scanned();
  ASSERT_EQ(3u, list.size());
  EXPECT_STREQ("named", list[0].ssid);
  EXPECT_STREQ("strong", list[1].ssid);
  EXPECT_STREQ("weak", list[2].ssid);
  EXPECT_EQ(1u, Count(Peer(), "wlan_motor_start_scan_5g"));
}

TEST_F(onboarding, CpeScanEndsEarlyOrWithoutDividingByZero) {
  FixedWallClock clock(static_cast<int64_t>(time(nullptr)));
  plat::ScopedClockSource use(&clock);
  int64_t now = static_cast<int64_t>(time(nullptr));
  clock.Set(now);
  Peer()->AddRow("wireless", "wlan_motor_scan_5g", BridgeRow("first", 1, 40, ""));

  // A wait time of 0 counts as done: 100 %, and the first fresh list ends it.
  Peer()->AddRow("wireless", "wlan_fresh_scanlist_5g", BridgeRow("fresh", 2, 50, ""));
  Peer()->ScriptReply("wireless", R"({"error_code":0,"wait_time":"0"})");
  int32_t task = 0;
  ASSERT_EQ(0, ctx.OnboardCpeScanWifi(&task));
  HVMESSAGE m = Result(task);
  ASSERT_EQ(kNoText, m.value);
  EXPECT_EQ(100, m.extra);
  clock.Set(now += 3);
  m = Result(task);
  ASSERT_EQ(kNoText, m.value);
  EXPECT_EQ(100, m.extra);
  m = Result(task);
  EXPECT_EQ(0, m.code);
  EXPECT_NE(kNoText, m.value);

  // An empty fresh list ends the scan at once, long before its wait time.
  Peer()->ClearRequests();
  Peer()->ScriptReply("wireless", R"({"error_code":0,"wait_time":"60"})");
  ASSERT_EQ(0, ctx.OnboardCpeScanWifi(&task));
  m = Result(task);  // the motor scan's list has been asked for
  ASSERT_EQ(kNoText, m.value);
  Peer()->ScriptReply("wireless", R"({"error_code":0,"wireless":{"wlan_fresh_scanlist_5g":[]}})");
  clock.Set(now += 3);
  m = Final(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(100, m.extra);
  EXPECT_EQ(1u, Count(Peer(), "wlan_fresh_scanlist_5g"));

  // Failed fresh lists are asked again every 3 s until the wait time has passed.
  Peer()->ClearRequests();
  Peer()->ScriptReply("wireless", R"({"error_code":0,"wait_time":"60"})");
  const int64_t scan_start = now;
  ASSERT_EQ(0, ctx.OnboardCpeScanWifi(&task));
  m = Result(task);
  ASSERT_EQ(kNoText, m.value);
  for (size_t k = 1; k <= 3; ++k) {
    Peer()->ScriptError("wireless", standin::kDeviceSystemError);
    clock.Set(now += 3);
    ASSERT_TRUE(WaitCount(Peer(), "wlan_fresh_scanlist_5g", k));
  }
  // A reply may still be on its way when the wait time passes: then the task
  // ends with it, else one more list (the stand-in's) ends it.
  clock.Set(now = scan_start + 60);
  m = Final(task);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(100, m.extra);
  EXPECT_GE(Count(Peer(), "wlan_fresh_scanlist_5g"), 3u);
  EXPECT_LE(Count(Peer(), "wlan_fresh_scanlist_5g"), 4u);

  // A start whose wait time cannot be read ends the scan with -1.
  Peer()->ClearRequests();
  Peer()->ScriptReply("wireless", R"({"error_code":0})");
  ASSERT_EQ(0, ctx.OnboardCpeScanWifi(&task));
  m = Result(task);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  EXPECT_EQ(0u, Count(Peer(), "wlan_motor_scan_5g"));
}

// ---------------------------------------------------------------- address change

TEST_F(onboarding, AddressChangeLogsInAgainThroughTheDeviceLogin) {
  FixedWallClock clock(static_cast<int64_t>(time(nullptr)));
  plat::ScopedClockSource use(&clock);
  int64_t now = static_cast<int64_t>(time(nullptr));
  clock.Set(now);
  KeepAccount(kLoginUser, kDefaultPassword);
  const IPCDeviceKey none{-1, -1, -1};
  const struct {
    const char* name;
    const char* account_password;  // the device's account when the login comes
    bool ok;
  } cases[] = {{"same account", kDefaultPassword, true}, {"account changed meanwhile", "changed-123", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.ClearRequests();
    device.SetAccount(kLoginUser, kDefaultPassword);
    int32_t task = 0;
    ASSERT_EQ(0, ctx.OnboardModifyIP(&task, "192.168.0.20", "255.255.255.0", 0, none));
    ASSERT_TRUE(WaitCount(&device, "\"static\"", 1));
    // The task turns the engine to the new address once the device's reply is read.
    ASSERT_TRUE(testsupport::WaitFor([&] { return OnboardAddress() == "192.168.0.20"; })) << OnboardAddress();
    // The device now answers where the test reaches it.
    ASSERT_EQ(0, ctx.SetOnboardDeviceAddress("127.0.0.1", device.port()));
    device.SetAccount(kLoginUser, c.account_password);
    EXPECT_EQ(0u, Count(&device, "\"username\""));  // no login before 15 s have passed
    clock.Set(now += 16);
    const HVMESSAGE m = Result(task);
    EXPECT_EQ(c.ok, m.code == 0) << m.code;
    EXPECT_EQ(1u, Count(&device, "\"username\""));
    ASSERT_EQ(0, ctx.SetOnboardDeviceAddress("127.0.0.1", device.port()));
  }
  // Texts that are no addresses send nothing.
  device.ClearRequests();
  const HVMESSAGE refused =
      PostAndWait([&](int32_t* id) { return ctx.OnboardModifyIP(id, "192.168.0.300", "255.255.255.0", 0, none); });
  EXPECT_EQ(HV_RESULT_FAILED, refused.code);
  EXPECT_EQ(0u, device.RequestCount());
  // A listed device the key does not name is refused at once.
  int32_t id = -77;
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.OnboardModifyIP(&id, "192.168.0.20", "255.255.255.0", 1, IPCDeviceKey{5, 1, -1}));
  EXPECT_EQ(-77, id);
}

// ---------------------------------------------------------------- one-request tasks

TEST_F(onboarding, OneRequestTasksSendTheirValues) {
  const struct {
    const char* name;
    std::function<int(int32_t*)> post;
    bool to_peer;
    const char* sent;
  } cases[] = {
      {"WAN status", [&](int32_t* id) { return ctx.OnboardGetWanStatus(id); }, false, "\"wan_status\""},
      {"stop scan", [&](int32_t* id) { return ctx.OnboardStopScan(id); }, true, "\"wlan_motor_stop_scan_5g\""},
      {"device name", [&](int32_t* id) { return ctx.OnboardModifyDeviceName(id, "porch"); }, false,
       "\"dev_alias\":\"porch\""},
      {"distance", [&](int32_t* id) { return ctx.OnboardModifyDistance(id, 0, 27); }, true, "\"ack_number\":\"27\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Peer()->ClearRequests();
    const HVMESSAGE m = PostAndWait(c.post);
    EXPECT_EQ(0, m.code);
    EXPECT_EQ(Text(537), TextOf(m));
    EXPECT_EQ(1u, Count(c.to_peer ? Peer() : &device, c.sent));
  }
}

// ---------------------------------------------------------------- lifetimes

// The request object the tasks use is replaced by a reset only under the
// device-list lock the tasks hold while they use it.
TEST_F(onboarding, ResetReplacesTheRequestObjectOnlyWhereNoTaskUsesIt) {
  // A request that went with a replaced object is never answered: its task
  // waits out its reply limit, which the test passes on its clock.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  std::atomic<bool> done{false};
  std::atomic<int> resets{0};
  std::thread resetter([&] {
    while (!done.load()) {
      ctx.ResetOnboard("127.0.0.1", device.port(), 0);
      ++resets;
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(testsupport::WaitFor([&] { return resets.load() > 0; }));
  std::vector<int32_t> tasks(4, 0);
  for (int32_t& t : tasks) ASSERT_EQ(0, ctx.OnboardGetWanStatus(&t));
  for (int32_t t : tasks) {
    const HVMESSAGE m = ResultPassingTime(&clock, t);
    EXPECT_NE(-999, m.code);  // every task reports (sent, refused or cut off)
  }
  done = true;
  resetter.join();
  EXPECT_GT(resets.load(), 0);
}

// The account router's request object is built on the cloud engine: the stop
// drops it before that engine goes.
class onboarding_router : public OnboardRig {
 protected:
  void PrepareDataFolder() override {
    OnboardRig::PrepareDataFolder();
    // A cloud address nothing is sent to: the cloud request object exists.
    std::ofstream(data.Sub("deployment.ini"), std::ios::app)
        << "server.cloud.host = 127.0.0.1\nserver.cloud.port = 9\n";
  }
};

TEST_F(onboarding_router, StopDropsTheRouterObjectBeforeTheCloudEngineItIsBuiltOn) {
  ASSERT_NE(nullptr, ctx.GetCloudComm());
  ctx.GetCloudComm()->SetLoginState(1);
  ASSERT_EQ(0, ctx.GetOnboardContext()->SetRouterDevice("router-1"));
  ASSERT_NE(nullptr, ctx.GetOnboardContext()->GetRouterInfo()->comm);
  ctx.StopApp(nullptr, 1);
  EXPECT_EQ(nullptr, ctx.GetOnboardContext()->GetRouterInfo()->comm);
  EXPECT_STREQ("router-1", ctx.GetOnboardContext()->GetRouterInfo()->device_id);
}

}  // namespace
