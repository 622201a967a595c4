// The playback-connection log service against a loopback log server: the log
// context is stepped on the test thread (as the executor would) with its engine
// registered on a started context's comm executor, and the log server answers
// each path from the test's script and records what it was sent. Waits for the
// 3-s pause move a fake clock.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/zevuzevidoradoz.h"
#include "cloudtasks_fixture.h"
#include "media/media_codec_caps.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "statistics/log_service_context.h"
#include "support/wait_for.h"

namespace cloudtasks_test {
namespace log_service_test {

constexpr char kToken[] = "log-tok-5d1e";

std::string Closing(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string PathOf(const std::string& request) {
  const size_t start = request.find(' ') + 1;
  const std::string path = request.substr(start, request.find(' ', start) - start);
  return path.substr(0, path.find('?'));
}

// An event record as a player posts it: type at 0, version at 20, fields after.
struct EventRecord {
  uint8_t bytes[512] = {};
  EventRecord(const char* type, const char* version) {
    std::memcpy(bytes, type, std::strlen(type));
    std::memcpy(bytes + 20, version, std::strlen(version));
  }
  void U32(size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void U64(size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  int Post(msgq* queue, int64_t activity, int32_t length) const {
    HVMESSAGE m{};
    m.id = kLogEventMessageId;
    m.extra = activity;
    m.length = length;
    std::memcpy(m.payload, bytes, static_cast<size_t>(length));
    return msgq_post(&m, queue);
  }
};

class LogService : public Rig {
 protected:
  void SetUp() override {
    StartContext({}, "");
    server_.SetHandler([this](const std::string& request) {
      const std::string path = PathOf(request);
      {
        std::lock_guard<std::mutex> lock(mu_);
        sent_.push_back(request);
      }
      return Closing(answer_(path));
    });
    ASSERT_EQ(server_.StartHttps(ServerIdentity()), 0);
    IPCLogServiceLinks links;
    HVWCOMMEXECUTOR* executor = ctx_.GetCommExecutor();
    links.register_comm = [executor](HVWCOMMUNICATION* e) { return executor->RegisterComm(e); };
    links.unregister_comm = [executor](HVWCOMMUNICATION* e) { executor->UnregisterComm(e); };
    links.cloud_token = [](char* out, size_t cap) {
      std::snprintf(out, cap, "%s", kToken);
      return 0;
    };
    log_ = std::make_unique<IPCAppLogServiceContext>(links);
    ASSERT_EQ(log_->SetupLogComm("127.0.0.1", server_.port()), 0);
  }
  void TearDown() override {
    log_.reset();
    plat::clock_set_source(nullptr);
    server_.Stop();
    Rig::TearDown();
  }
  // The requests sent to a path so far.
  std::vector<std::string> Sent(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const auto& r : sent_) {
      if (PathOf(r) == path) out.push_back(r);
    }
    return out;
  }
  // Steps until the condition holds (20 s at most; the engine's thread and
  // the server notify nothing the test can wait on: looked at with a back-off).
  bool StepUntil(const std::function<bool()>& done) {
    return testsupport::WaitFor(
        [&] {
          log_->Step();
          return done();
        },
        std::chrono::seconds(20));
  }
  // Enables the service and lets the first switch query finish.
  void EnableAndSettle() {
    log_->SetEnabled(1);
    ASSERT_TRUE(StepUntil([&] { return !Sent("/querySwitch").empty(); }));
    // The engine posts the reply before it counts the request done; a later
    // step takes it.
    ASSERT_TRUE(StepUntil([&] { return log_->GetLogComm()->GetComm()->IsIdle() == 1; }));
    for (int i = 0; i < 3; ++i) log_->Step();
  }
  static QJsonObject Body(const std::string& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(BodyOf(request))).object();
  }

  std::function<std::string(const std::string&)> answer_ = [](const std::string&) {
    return std::string(R"({"errCode":0})");
  };
  std::mutex mu_;
  std::vector<std::string> sent_;
  standin::LoopbackServer server_;
  std::unique_ptr<IPCAppLogServiceContext> log_;
  // Installed by the tests that move time; removed in TearDown before it goes.
  plat::FakeClock clock_;
};

TEST_F(LogService, TheFirstEnabledStepAsksForTheSwitchesWithTheAppToken) {
  // Disabled: nothing goes out.
  for (int i = 0; i < 50; ++i) log_->Step();
  EXPECT_TRUE(Sent("/querySwitch").empty());
  int64_t id = 0;
  EXPECT_EQ(log_->RegisterActivity(&id, "owner", "p2p", nullptr, 0), 1);
  log_->SetEnabled(1);
  ASSERT_TRUE(StepUntil([&] { return !Sent("/querySwitch").empty(); }));
  const std::string request = Sent("/querySwitch")[0];
  EXPECT_EQ(request.rfind("POST /querySwitch", 0), 0u) << request;
  EXPECT_NE(request.find(std::string("X-Token: ") + kToken + ";tokenType=appToken\r\n"), std::string::npos);
}

TEST_F(LogService, OnlyTheNamedSwitchOfAKnownTypeChanges) {
  answer_ = [](const std::string& path) -> std::string {
    if (path == "/querySwitch") {
      return R"({"errCode":0,"switch":[{"type":"p2p","status":"disable"},{"type":"unknown","status":"enable"}]})";
    }
    return R"({"errCode":0})";
  };
  log_->SetEnabled(1);
  ASSERT_TRUE(StepUntil([&] { return log_->GetSwitches().p2p == 0; }));
  const LogServiceSwitches sw = log_->GetSwitches();
  EXPECT_EQ(sw.firstPlayTime + sw.finish + sw.punch + sw.relay + sw.cloudStorage + sw.changeType + sw.networkChange, 7);
  int64_t id = 0;
  EXPECT_EQ(log_->RegisterActivity(&id, "owner", "p2p", nullptr, 0), 0);
  // A day passes before the switches are asked again.
  for (int i = 0; i < 200; ++i) log_->Step();
  EXPECT_EQ(Sent("/querySwitch").size(), 1u);
}

TEST_F(LogService, AServerThatRefusesActivitiesStopsTheirRegistration) {
  answer_ = [](const std::string&) { return std::string(R"({"errCode":-80001})"); };
  log_->SetEnabled(1);
  ASSERT_TRUE(StepUntil([&] { return log_->GetServiceFlag() == 0; }));
  int64_t id = 0;
  EXPECT_EQ(log_->RegisterActivity(&id, "owner", "p2p", nullptr, 0), 1);
  EXPECT_EQ(log_->GetActivityCount(), 0);
}

TEST_F(LogService, MobileInfoWithoutAGainSetsTheDefault) {
  answer_ = [](const std::string& path) -> std::string {
    if (path == "/queryMobileInfo") {
      return R"({"errCode":0,"mobileInfo":{"h264Dec":true,"h264DecMaxSupportedWidth":3840,)"
             R"("h264DecMaxSupportedHeight":2160,"h264DecMinUnsupportedWidth":7680,"h264DecMinUnsupportedHeight":4320}})";
    }
    return R"({"errCode":0})";
  };
  media_codec_caps_set_audio_out_gain(50);
  log_->SetEnabled(1);
  log_->SetMobileInfo("desk-1", "Linux 6", "build-9", "app", "pc");
  ASSERT_TRUE(StepUntil([&] { return media_codec_caps_audio_out_gain() == 180; }));
  const std::string request = Sent("/queryMobileInfo").at(0);
  EXPECT_EQ(request.find("X-Token"), std::string::npos);
  EXPECT_EQ(Body(request).value("deviceModel").toString(), "desk-1");
  CodecLimit limit{};
  ASSERT_EQ(media_codec_caps_limit(MEDIA_CODEC_H264_DECODE, &limit), 0);
  EXPECT_EQ(limit.maxSupportedWidth, 3840);
  media_codec_caps_reset();
}

// The context hands the client facts in as it sets the service up, before the
// service is enabled and so before it has the session's token: the codec-facts
// query, which carries no token, still goes to the log server's own path.
TEST_F(LogService, TheCodecFactsAskedBeforeTheServiceHasATokenGoToTheirOwnPath) {
  answer_ = [](const std::string& path) -> std::string {
    if (path == "/queryMobileInfo") return R"({"errCode":0,"mobileInfo":{"audioOutGain":120}})";
    return R"({"errCode":-1})";
  };
  media_codec_caps_set_audio_out_gain(50);
  log_->SetMobileInfo("desk-2", "Linux 6", "build-10", "app", "pc");
  ASSERT_TRUE(StepUntil([&] {
    std::lock_guard<std::mutex> lock(mu_);
    return !sent_.empty();
  }));
  ASSERT_TRUE(StepUntil([&] { return media_codec_caps_audio_out_gain() == 120; }))
      << (Sent("/").empty() ? std::string("nothing at /") : Sent("/")[0]);
  ASSERT_EQ(Sent("/queryMobileInfo").size(), 1u);
  const std::string request = Sent("/queryMobileInfo")[0];
  EXPECT_EQ(request.rfind("POST /queryMobileInfo ", 0), 0u) << request;
  EXPECT_EQ(request.find("X-Token"), std::string::npos);
  EXPECT_EQ(Body(request).value("buildNumber").toString(), "build-10");
  // The service is still off: nothing else went out.
  EXPECT_TRUE(Sent("/querySwitch").empty());
  media_codec_caps_reset();
}

TEST_F(LogService, APunchEventIsSentWithItsPortsAndTimesFromTheStart) {
  plat::clock_set_source(&clock_);
  EnableAndSettle();
  LogDeviceRow row;
  std::snprintf(row.devId, sizeof row.devId, "%s", "dev-1");
  int64_t id = 0;
  ASSERT_EQ(log_->RegisterActivity(&id, "owner", "live", &row, 1), 0);
  const uint64_t start = static_cast<uint64_t>(plat::monotonic_ms());
  EventRecord punch("punch", "1.0");
  for (uint32_t p = 0; p < 7; ++p) punch.U32(204 + 4 * p, p + 1);
  punch.U64(112, start + 250);  // startTime
  punch.U64(120, start - 40);   // readyTime, before the start
  punch.U32(192, 0x0403020Au);  // 10.2.3.4 in memory order
  ASSERT_EQ(punch.Post(log_->GetEventQueue(), id, 280), 0);
  // An event of an activity nobody registered is dropped.
  EventRecord stray("punch", "1.0");
  ASSERT_EQ(stray.Post(log_->GetEventQueue(), id + 1, 280), 0);
  ASSERT_TRUE(StepUntil([&] { return !Sent("/stat").empty(); }));
  const QJsonObject body = Body(Sent("/stat")[0]);
  EXPECT_EQ(body.value("version").toString(), "1.2");
  const QJsonObject data = body.value("data").toObject();
  const QJsonObject info = data.value("activityInfo").toObject();
  EXPECT_EQ(info.value("activityID").toString().toStdString(), std::to_string(id));
  EXPECT_EQ(info.value("activityType").toString(), "live");
  EXPECT_EQ(info.value("devices").toArray().at(0).toObject().value("devID").toString(), "dev-1");
  EXPECT_EQ(data.value("clientInfo").toObject().value("appCategory").isUndefined(), false);
  const QJsonObject event = info.value("events").toArray().at(0).toObject();
  EXPECT_EQ(event.value("type").toString(), "punch");
  EXPECT_EQ(event.value("startTime").toInt(), 250);
  EXPECT_EQ(event.value("readyTime").toInt(), 0);
  EXPECT_EQ(event.value("stunServerIP").toString(), "10.2.3.4");
  EXPECT_EQ(QJsonDocument(event.value("publicPorts").toArray()).toJson(QJsonDocument::Compact), "[1,2,3,4,5,6,7]");
  EXPECT_NE(Sent("/stat")[0].find("\"publicPorts\":[1,2,3,4,5,6,7]"), std::string::npos);
  // Only the one event went out; the activity stays for its next event.
  for (int i = 0; i < 200; ++i) log_->Step();
  EXPECT_EQ(Sent("/stat").size(), 1u);
  EXPECT_EQ(log_->GetActivityCount(), 1);
}

TEST_F(LogService, AFailedSendIsRepeatedAfterThreeSecondsAtMostThreeTimes) {
  plat::clock_set_source(&clock_);
  answer_ = [](const std::string& path) -> std::string {
    return path == "/stat" ? R"({"errCode":-1})" : R"({"errCode":0})";
  };
  EnableAndSettle();
  int64_t id = 0;
  ASSERT_EQ(log_->RegisterActivity(&id, "owner", "live", nullptr, 0), 0);
  EventRecord finish("finish", "1.0");
  ASSERT_EQ(finish.Post(log_->GetEventQueue(), id, 72), 0);
  for (size_t sends = 1; sends <= 3; ++sends) {
    // The send went out and its refusal came back.
    ASSERT_TRUE(StepUntil([&] { return Sent("/stat").size() == sends && log_->GetSendResultTick() != 0; })) << sends;
    // Nothing more goes out before 3000 ms have passed since the reply.
    clock_.AdvanceMs(2999);
    for (int i = 0; i < 50; ++i) log_->Step();
    EXPECT_EQ(Sent("/stat").size(), sends);
    clock_.AdvanceMs(1);
  }
  // After the third failure the finished activity is let go, unsent.
  ASSERT_TRUE(StepUntil([&] { return log_->GetActivityCount() == 0; }));
  EXPECT_EQ(Sent("/stat").size(), 3u);
}

TEST_F(LogService, ActivitiesRegisteredFromAnotherThreadMeetTheStepsUnderTheLock) {
  EnableAndSettle();
  std::atomic<bool> done{false};
  std::atomic<int> registered{0};
  // A player thread: each activity posts one event for an activity nobody
  // registered and one finish of its own, which the steps send and let go.
  std::thread player([&] {
    for (int i = 0; i < 40; ++i) {
      int64_t id = 0;
      if (log_->RegisterActivity(&id, "owner", "live", nullptr, 0) == 0) ++registered;
      EventRecord("finish", "1.0").Post(log_->GetEventQueue(), id + 1, 72);
      EventRecord("finish", "1.0").Post(log_->GetEventQueue(), id, 72);
    }
    done = true;
  });
  ASSERT_TRUE(StepUntil([&] { return done.load() && log_->GetActivityCount() == 0; }));
  player.join();
  EXPECT_EQ(registered.load(), 40);
  EXPECT_EQ(Sent("/stat").size(), 40u);
}

TEST_F(LogService, TheContextRunsTheServiceTheStatAddressNames) {
  // No stat server named: nothing starts.
  EXPECT_EQ(ctx_.SetupLogServiceTask(), -1);
  EXPECT_EQ(ctx_.EnableLogService(), -1);
  IPCServiceUrls_s urls = ctx_.CopyServerInfo(kServerInfoDefault);
  std::snprintf(urls.stat, sizeof urls.stat, "https://127.0.0.1:%d/", server_.port());
  ctx_.StoreServerInfo(kServerInfoDefault, urls);
  ctx_.GetComm(kCommCloud)->SetToken(kToken);
  ASSERT_EQ(ctx_.SetupLogServiceTask(), 0);
  IPCAppLogServiceContext* running = ctx_.GetLogServiceContext();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(ctx_.SetupLogServiceTask(), 0);
  EXPECT_EQ(ctx_.GetLogServiceContext(), running);
  ASSERT_EQ(ctx_.EnableLogService(), 0);
  // The executor steps it: the switch query goes out with the session's token.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !Sent("/querySwitch").empty(); }));
  EXPECT_NE(Sent("/querySwitch")[0].find(std::string("X-Token: ") + kToken + ";"), std::string::npos);
  ctx_.StopLogService();
  EXPECT_EQ(ctx_.GetLogServiceContext(), nullptr);
}

TEST_F(LogService, ClientFactsSetLaterReachTheRunningService) {
  IPCServiceUrls_s urls = ctx_.CopyServerInfo(kServerInfoDefault);
  std::snprintf(urls.stat, sizeof urls.stat, "https://127.0.0.1:%d/", server_.port());
  ctx_.StoreServerInfo(kServerInfoDefault, urls);
  ctx_.GetComm(kCommCloud)->SetToken(kToken);
  // Before a service runs the facts are only kept.
  EXPECT_EQ(ctx_.SetNetType(2, nullptr), 0);
  ASSERT_EQ(ctx_.SetupLogServiceTask(), 0);
  IPCAppLogServiceContext* running = ctx_.GetLogServiceContext();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->GetNetworkType(), "wifi");
  struct Case {
    int32_t type;
    const char* name;
    const char* text;
  } cases[] = {{5, "carrier", "4G carrier"}, {0, "x", "none"}, {1, nullptr, "unknow"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ctx_.SetNetType(c.type, c.name), 0);
    EXPECT_EQ(running->GetNetworkType(), c.text) << c.type;
  }
  // A new model is asked about once the pending query has its reply.
  ASSERT_EQ(ctx_.EnableLogService(), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] {
    ctx_.SetAppInfo("Model-Z", "12", nullptr, "Omnel", "1.2.3", "0", "guid-1", nullptr, nullptr);
    for (const std::string& r : Sent("/queryMobileInfo"))
      if (r.find("Model-Z") != std::string::npos) return true;
    return false;
  }));
  ctx_.StopLogService();
  EXPECT_EQ(ctx_.SetNetType(5, "later"), 0);  // no service: nothing to tell
}

}  // namespace log_service_test
}  // namespace cloudtasks_test
