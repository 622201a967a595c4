// The Wi-Fi strength check against a loopback test server (token line, status
// line, upload, speed lines; time driven by the test clock) and the account
// router's settings through the loopback cloud.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloudtasks/router_setting_task.h"
#include "cloudtasks/wifi_strength_task.h"
#include "cloudtasks_fixture.h"
#include "devicemodel/onboard_context.h"
#include "net/icmp_client.h"
#include "platform/clock.h"
#include "support/wait_for.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {
namespace wifi_router_test {

// A ping client whose socket cannot be opened (echo sockets closed to the user).
class NoEchoSocket : public ICMPClient {
 protected:
  int OpenSocket(int* fd, int* raw, int* sys_error) override {
    *fd = -1;
    *raw = 0;
    *sys_error = 1;
    return -1;
  }
};

TEST(RouterChoice, TheRoutersMacIsItsListedMacOrUpTo3Above) {
  struct Case {
    std::vector<uint64_t> listed;
    int64_t chosen;  // -1 none
  } cases[] = {
      {{0x50C7BF000010}, 0x50C7BF000010},
      {{0x50C7BF00000F}, -1},
      {{0x50C7BF000014}, -1},
      {{0x50C7BF000010, 0x50C7BF000012}, 0x50C7BF000012},
      {{0, 0x50C7BF000013}, 0x50C7BF000013},
  };
  for (const Case& c : cases) {
    std::vector<RouterEntry> entries;
    for (uint64_t mac : c.listed) entries.push_back(RouterEntry{mac, "id"});
    const int32_t at = ChooseRouterEntry(&entries, 0x50C7BF000013);
    EXPECT_EQ(at < 0 ? -1 : static_cast<int64_t>(entries[static_cast<size_t>(at)].mac), c.chosen);
  }
}

class WifiStrength : public Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(wifi_.StartStreamHttps(ServerIdentity()), 0);
    StartContext({});
    IPCServiceUrls_s urls = ctx_.CopyServerInfo(kServerInfoDefault);
    str_copy_field(urls.wifi.host, "127.0.0.1");
    urls.wifi.port = wifi_.port();
    ctx_.StoreServerInfo(kServerInfoDefault, urls);
    ctx_.GetCloudComm()->SetToken("tok-1");
    clock_.reset(new plat::FakeClock(plat::monotonic_ms(), plat::wall_epoch_ms()));
    plat::clock_set_source(clock_.get());
  }
  void TearDown() override {
    // The system clock first: the stop's own waits run on it.
    plat::clock_set_source(nullptr);
    Rig::TearDown();
    wifi_.Stop();
  }
  // Posts a check of seconds whose pings cannot be sent.
  int32_t Post(int32_t seconds) {
    int32_t id = 0;
    auto* task = new IPCCHECKWIFISTRENGTHTASK(&id, &ctx_);
    task->SetTaskTimeout(seconds);
    task->SetPingClient(std::unique_ptr<ICMPClient>(new NoEchoSocket()));
    EXPECT_EQ(ctx_.PostTask(task, 1), 0);
    return id;
  }
  // The next message of the task on appout (code -999 when none came).
  HVMESSAGE Next(int32_t id) { return Result(id); }
  // Pushes the lines and waits until the task has read them (before the test
  // clock moves on, so no receive wait runs out in between).
  bool Serve(int32_t id, const std::string& lines) {
    const int32_t before = LinesRead(id);
    int32_t n = 0;
    for (char c : lines) n += c == '\n' ? 1 : 0;
    wifi_.PushBytes(lines);
    // A task that has ended reads no more.
    return testsupport::WaitFor([&] {
      const int32_t read = LinesRead(id);
      return read < 0 || read >= before + n;
    });
  }
  int32_t LinesRead(int32_t id) {
    IPCEXECUTORTHREAD* executor = ctx_.GetTaskExecutor();
    executor->LockTasks();
    auto* task = dynamic_cast<IPCCHECKWIFISTRENGTHTASK*>(executor->FindTask(static_cast<uint32_t>(id)));
    const int32_t n = task != nullptr ? task->GetLinesRead() : -1;
    executor->UnlockTasks();
    return n;
  }
  std::string FirstLine() {
    std::string line;
    EXPECT_TRUE(wifi_.WaitFrame(10000, &line));
    return line;
  }

  std::unique_ptr<plat::FakeClock> clock_;
  standin::LoopbackServer wifi_;
};

TEST_F(WifiStrength, InterimResultsEverySecondThenOneFinalWithTheAverages) {
  const int32_t id = Post(10);
  EXPECT_EQ(FirstLine(), "tok-1:2:15\n");
  ASSERT_TRUE(Serve(id, "0\n100\n200\n300\n"));
  // The upload starts once the status line was read.
  ASSERT_TRUE(testsupport::WaitFor([&] { return wifi_.StreamedBytes() > 0; }));
  int interim = 0;
  HVMESSAGE m{};
  for (int step = 0; step < 20; ++step) {
    clock_->AdvanceMs(1001);
    m = Next(id);
    ASSERT_NE(m.code, -999);
    // The final result's delay is positive, the interim ones' negative.
    if (static_cast<int32_t>(m.value) >= 0) break;
    ++interim;
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.value, kWifiNoDelayInterim);
    // Keeps the connection from going idle.
    ASSERT_TRUE(Serve(id, "200\n"));
  }
  EXPECT_GE(interim, 9);
  EXPECT_LE(interim, 11);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(m.value, kWifiNoDelayFinal);
  EXPECT_EQ(m.extra, 200);  // 100, 200, 300 and then 200s
}

TEST_F(WifiStrength, SpeedLinesAverageByIntegerDivision) {
  const int32_t id = Post(30);
  EXPECT_EQ(FirstLine(), "tok-1:2:35\n");
  struct Case {
    const char* lines;
    int64_t average;
  } cases[] = {{"0\n100\n", 100}, {"200\n", 150}, {"300\n", 200}, {"x\n", 149}, {"00000000000000000001\n", 119}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Serve(id, c.lines)) << c.lines;
    clock_->AdvanceMs(1001);
    const HVMESSAGE m = Next(id);
    ASSERT_NE(m.code, -999);
    EXPECT_EQ(m.extra, c.average) << c.lines;
  }
  EXPECT_EQ(ctx_.CancelExecutorTask(id), 0);
}

TEST_F(WifiStrength, ANegativeStatusEndsAtOnceWithTheFailureText) {
  const int32_t id = Post(10);
  EXPECT_EQ(FirstLine(), "tok-1:2:15\n");
  wifi_.PushBytes("-1\n");
  const HVMESSAGE m = Next(id);
  EXPECT_EQ(m.code, HV_RESULT_FAILED);
  EXPECT_EQ(TextOf(m), Text(89));
  EXPECT_EQ(wifi_.StreamedBytes(), 0);
}

TEST_F(WifiStrength, CancelEndsWithoutAResultAndBadSecondsStartNothing) {
  const int32_t id = Post(10);
  EXPECT_EQ(FirstLine(), "tok-1:2:15\n");
  EXPECT_EQ(ctx_.CancelExecutorTask(id), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    IPCEXECUTORTHREAD* executor = ctx_.GetTaskExecutor();
    executor->LockTasks();
    const bool gone = executor->FindTask(id) == nullptr;
    executor->UnlockTasks();
    return gone;
  }));
  HVMESSAGE m{};
  EXPECT_NE(msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 0, ctx_.GetAppOutQueue(0)), 0);
  int32_t none = 0;
  EXPECT_EQ(ctx_.CheckWifiStrength(&none, 0), HV_RESULT_FAILED);
  EXPECT_EQ(ctx_.CheckWifiStrength(&none, 86401), HV_RESULT_FAILED);
}

TEST_F(WifiStrength, ATokenOfTheLongestKeptLengthGoesOutWhole) {
  const std::string token(63, 't');  // what a request object keeps at most
  ctx_.GetCloudComm()->SetToken(token.c_str());
  const int32_t id = Post(10);
  EXPECT_EQ(FirstLine(), token + ":2:15\n");
  EXPECT_EQ(ctx_.CancelExecutorTask(id), 0);
}

class RouterSettings : public Rig {
 protected:
  static std::string Routers(const std::vector<std::string>& macs) {
    std::string list;
    for (size_t i = 0; i < macs.size(); ++i) {
      if (!list.empty()) list += ",";
      list += R"({"deviceId":"router-)" + std::to_string(i) + R"(","deviceMac":")" + macs[i] +
              R"(","deviceType":"WIRELESSROUTER","status":1})";
    }
    return R"({"errorCode":0,"result":{"deviceList":[)" + list + R"(],"totalNum":)" + std::to_string(macs.size()) +
           R"(,"currentIndex":0}})";
  }
  // A device reply relayed by the cloud.
  static std::string Relayed(const std::string& module, const std::string& body) {
    std::string inner = R"({"error_code":0,")" + module + R"(":)" + body + "}";
    std::string quoted;
    for (char c : inner) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return R"({"errorCode":0,"result":")" + quoted + R"("})";
  }
  void StartRouter(const std::vector<standin::LoopbackCase>& cases) {
    StartContext(cases);
    ctx_.GetCloudComm()->SetLoginState(1);
  }
  IPCOnboardRouterInfo Router() { return *ctx_.GetOnboardContext()->GetRouterInfo(); }
  void TearDown() override {
    // The router's request object uses the cloud's engine, which the stop
    // deletes before the onboarding context goes: signed out, the router
    // object is dropped first.
    ctx_.GetCloudComm()->SetLoginState(0);
    ctx_.GetOnboardContext()->SetRouterDevice("");
    Rig::TearDown();
  }
};

TEST_F(RouterSettings, WithoutFiveGigahertzOnlyTheHostNetworkIsAskedAndStored) {
  StartRouter({Reply(Routers({"50-C7-BF-00-00-0F", "50-C7-BF-00-00-10"})),
               Reply(Relayed("function", R"({"module_spec":{"wlan_bs":"1"}})")),
               Reply(Relayed("wireless", R"({"wlan_host_2g":{"enable":"1","ssid":"home","encryption":"2",)"
                                         R"("key":"s3cret-key"}})"))});
  int32_t id = 0;
  ASSERT_EQ(ctx_.FetchConnectedHvRouterSetting(&id, "50-C7-BF-00-00-13", "home"), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, 0);
  EXPECT_STREQ(Router().device_id, "router-1");
  EXPECT_STREQ(Router().ssid, "home");
  EXPECT_STREQ(Router().password, "s3cret-key");
  ASSERT_EQ(cloud_.Requests().size(), 3u);
  const QJsonObject first = CloudBody(cloud_.Requests()[0]);
  EXPECT_EQ(first["params"].toObject()["deviceTypeList"].toArray().size(), 2);
  const std::string wireless = BodyOf(cloud_.Requests()[2]);
  EXPECT_NE(wireless.find("wlan_host_2g"), std::string::npos);
  EXPECT_EQ(wireless.find("wlan_bs"), std::string::npos);
}

TEST_F(RouterSettings, NoMatchingRouterEndsWithNoDevice) {
  StartRouter({Reply(Routers({"50-C7-BF-00-00-14"}))});
  int32_t id = 0;
  ASSERT_EQ(ctx_.FetchConnectedHvRouterSetting(&id, "50-C7-BF-00-00-13", "home"), 0);
  EXPECT_EQ(Result(id).code, HV_RESULT_NO_DEVICE);
  EXPECT_EQ(cloud_.Requests().size(), 1u);
  EXPECT_EQ(ctx_.FetchConnectedHvRouterSetting(&id, "not a mac", "home"), HV_RESULT_FAILED);
  EXPECT_EQ(ctx_.FetchConnectedHvRouterSetting(&id, "50-C7-BF-00-00-13", std::string(33, 'n').c_str()),
            HV_RESULT_FAILED);
}

}  // namespace wifi_router_test
}  // namespace cloudtasks_test
