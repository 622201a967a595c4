// Smaller rules of the request road, each against the HTTPS stand-in: session
// expiry codes, error-field fallback, the account v2 path, logout when the client
// cannot start, the fixed feedback and pre-release endpoints; the executor's
// pause rule on the injected clock; engines leaving the executor when destroyed;
// secrets masked in the JSON path helpers' output.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/hv_json.h"
#include "comm/hvwcommhl.h"
#include "comm_road_fixture.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

namespace {

using roadtest::ReplyCase;

class RoadRulesCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttps(roadtest::SharedPki().server));
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(0x40004, 0));
    engine.SetClientInfo("appver=1.2&os=linux");
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  }
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  // Submits comm on path and returns its result message.
  HVMESSAGE Call(const char* path, const char* comm) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    EXPECT_EQ(id, engine.CallPathMethod(0, path, "", 5000, &rig.callerQueue, comm, id, nullptr));
    HVMESSAGE msg{};
    EXPECT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
    EXPECT_EQ(static_cast<uint32_t>(id), msg.id);
    return msg;
  }
  static std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }
  std::string Token() {
    char token[64] = "?";
    engine.GetToken(token, sizeof token);
    return token;
  }

  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
};

// Both expiry codes reach the caller as sent, broadcast {-1, 0, -2500}, clear
// the login flag and keep the token text.
TEST_F(RoadRulesCloud, SessionExpiryCodesBroadcastAndKeepTheToken) {
  for (int32_t code : {-2500, -20651}) {
    SCOPED_TRACE(code);
    engine.SetToken("tk1");
    engine.SetLoginState(1);
    server.AddCase(ReplyCase("{\"errorCode\":" + std::to_string(code) + "}"));
    HVMESSAGE msg = Call("api/v1/devices", "getDeviceList");
    EXPECT_EQ(0, msg.code);
    EXPECT_EQ(code, static_cast<int32_t>(msg.value));
    HVMESSAGE broadcast{};
    ASSERT_EQ(0, msgq_fetch_by_id(static_cast<uint32_t>(-1), &broadcast, 1, &rig.defaultQueue));
    EXPECT_EQ(0, broadcast.code);
    EXPECT_EQ(-2500, static_cast<int32_t>(broadcast.value));
    EXPECT_EQ(1, msgq_is_empty(&rig.defaultQueue));
    EXPECT_EQ(0, engine.GetLoginState());
    EXPECT_EQ("tk1", Token());
  }
}

// The cloud reads "errorCode", then "error_code"; other fields are not its own.
TEST_F(RoadRulesCloud, ErrorFieldFallsBackFromErrorCodeToErrorUnderscoreCode) {
  struct Case {
    const char* reply;
    int32_t rval;
  };
  const Case cases[] = {
      {"{\"errorCode\":-3,\"error_code\":-4}", -3},
      {"{\"error_code\":-4}", -4},
      {"{\"errCode\":-9,\"rval\":-8}", 0},
      {"{}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server.AddCase(ReplyCase(c.reply));
    HVMESSAGE msg = Call("api/v1/devices", "getDeviceList");
    EXPECT_EQ(0, msg.code);
    EXPECT_EQ(c.rval, static_cast<int32_t>(msg.value));
  }
}

// With the method path "/api/v2/account" the comm name follows the path and the
// token query is dropped; other paths keep it.
TEST_F(RoadRulesCloud, AccountV2PathCarriesTheCommInsteadOfTheToken) {
  engine.SetToken("tk7");
  struct Case {
    const char* path;
    const char* comm;
    const char* line;
  };
  const Case cases[] = {
      {"/api/v2/account", "getDeviceList", "POST /api/v2/account/getDeviceList?appver=1.2&os=linux HTTP/1.1"},
      {"/api/v2/account", "login", "POST /api/v2/account/login?appver=1.2&os=linux HTTP/1.1"},
      {"api/v1/devices", "getDeviceList", "POST /api/v1/devices?token=tk7&appver=1.2&os=linux HTTP/1.1"},
  };
  for (const Case& c : cases) {
    server.AddCase(ReplyCase("{\"errorCode\":0,\"token\":\"tk7\"}"));
    Call(c.path, c.comm);
  }
  std::vector<std::string> got = server.Requests();
  ASSERT_EQ(3u, got.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(cases[i].line, RequestLine(got[i]));
}

// A client that cannot start ends the request with -5; for "logout" the session
// is dropped all the same, any other comm keeps it.
TEST_F(RoadRulesCloud, LogoutDropsTheSessionEvenWhenTheClientCannotStart) {
  engine.SetIPDomain("", server.port(), "");
  struct Case {
    const char* comm;
    const char* token;
    int login;
  };
  const Case cases[] = {
      {"getDeviceList", "tk9", 1},
      {"logout", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comm);
    engine.SetToken("tk9");
    engine.SetLoginState(1);
    HVMESSAGE msg = Call("api/v1/account", c.comm);
    EXPECT_EQ(-5, msg.code);
    EXPECT_EQ(c.token, Token());
    EXPECT_EQ(c.login, engine.GetLoginState());
  }
  EXPECT_TRUE(server.Requests().empty());
}

// Feedback and pre-release comms go to their configured servers; unset, they go
// to the engine's own host like every other comm.
TEST_F(RoadRulesCloud, FeedbackAndPreReleaseCommsGoToTheirConfiguredServers) {
  standin::LoopbackServer feedback, preRelease;
  feedback.KeepRequests();
  ASSERT_EQ(0, feedback.StartHttps(roadtest::SharedPki().server));
  preRelease.KeepRequests();
  ASSERT_EQ(0, preRelease.StartHttps(roadtest::SharedPki().server));
  engine.SetToken("tk5");
  for (int i = 0; i < 3; ++i) server.AddCase(ReplyCase("{\"errorCode\":0}"));
  feedback.AddCase(ReplyCase("{\"errorCode\":0}"));
  preRelease.AddCase(ReplyCase("{\"errorCode\":0}"));

  EXPECT_EQ(0, Call("api/v1/fb", "sendFeedback").code);  // not configured yet
  ASSERT_EQ(0, engine.SetFeedbackEndpoint("127.0.0.1", feedback.port()));
  ASSERT_EQ(0, engine.SetPreReleaseEndpoint("127.0.0.1", preRelease.port()));
  EXPECT_EQ(0, Call("api/v1/fb", "sendFeedback").code);
  EXPECT_EQ(0, Call("api/v1/url", "requestUrl").code);
  EXPECT_EQ(0, Call("api/v1/devices", "getDeviceList").code);
  ASSERT_EQ(0, engine.SetFeedbackEndpoint("", 0));  // back to the engine's host
  EXPECT_EQ(0, Call("api/v1/fb", "sendFeedback").code);

  std::vector<std::string> own = server.Requests();
  ASSERT_EQ(3u, own.size());
  EXPECT_EQ("POST /feedback/?token=tk5&appver=1.2&os=linux HTTP/1.1", RequestLine(own[0]));
  EXPECT_EQ("POST /api/v1/devices?token=tk5&appver=1.2&os=linux HTTP/1.1", RequestLine(own[1]));
  EXPECT_EQ("POST /feedback/?token=tk5&appver=1.2&os=linux HTTP/1.1", RequestLine(own[2]));
  ASSERT_EQ(1u, feedback.Requests().size());
  EXPECT_EQ("POST /feedback/?token=tk5&appver=1.2&os=linux HTTP/1.1", RequestLine(feedback.Requests()[0]));
  ASSERT_EQ(1u, preRelease.Requests().size());
  EXPECT_EQ("POST /ipcservice/?token=tk5&appver=1.2&os=linux HTTP/1.1", RequestLine(preRelease.Requests()[0]));
  // A host that does not fit is refused, not cut to another name.
  EXPECT_EQ(-1, engine.SetPreReleaseEndpoint(std::string(400, 'h').c_str(), 443));
  feedback.Stop();
  preRelease.Stop();
}

// After a pass of 1 ms or more the executor skips up to 11 sleeps in a row.
TEST(RoadRulesExecutor, PauseSkipsUpToElevenSleepsAfterABusyPass) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  HVWCOMMEXECUTOR ex;
  ASSERT_EQ(0, ex.InitSlots(4));
  ex.SetPeriod(1);
  ex.RunOnce();
  ex.Pause();  // a quick pass: sleeps
  EXPECT_EQ(1, ex.SleepCount());
  EXPECT_EQ(0, ex.SkipCount());

  ex.RunOnce();
  clock.AdvanceMs(1);  // the pass took 1 ms
  for (int i = 1; i <= 11; ++i) {
    ex.Pause();
    EXPECT_EQ(i, ex.SkipCount());
    EXPECT_EQ(1, ex.SleepCount());
  }
  ex.Pause();  // the twelfth loop sleeps and starts counting again
  EXPECT_EQ(2, ex.SleepCount());
  EXPECT_EQ(0, ex.SkipCount());
  ex.Pause();
  EXPECT_EQ(1, ex.SkipCount());
  EXPECT_EQ(2, ex.SleepCount());
}

class RoadRulesApi : public HVWCOMMHL {
 public:
  RoadRulesApi(const CommConfig* schema, int32_t port) { CreateEngine(schema, "127.0.0.1", port, 0x40004, 0); }
};

// An engine or request API object destroyed while registered leaves the
// executor first: its slot is free and later passes do not touch it.
TEST(RoadRulesLifetime, DestroyedEnginesLeaveTheExecutor) {
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  HVWCOMMEXECUTOR ex;
  ASSERT_EQ(0, ex.InitSlots(1));
  {
    std::unique_ptr<HVWCOMMUNICATION> engine(new HVWCOMMUNICATION());
    ASSERT_EQ(0, engine->Init(&schema, "127.0.0.1", 443, ""));
    engine->SetProtocol(0x40004, 0);
    ASSERT_EQ(0, ex.RegisterComm(engine.get()));
  }
  ex.RunOnce();
  {
    RoadRulesApi api(&schema, 443);
    ASSERT_EQ(0, ex.RegisterComm(api.GetComm()));
  }
  ex.RunOnce();
  HVWCOMMUNICATION last;
  EXPECT_EQ(0, ex.RegisterComm(&last));
  EXPECT_EQ(0, ex.UnregisterComm(&last));

  // The same with the executor thread running and requests pending.
  ASSERT_EQ(0, ex.Start());
  for (int i = 0; i < 20; ++i) {
    RoadRulesApi api(&schema, 1);
    ASSERT_EQ(0, ex.RegisterComm(api.GetComm()));
    // A first request the thread's passes take to its end (nothing listens on
    // port 1), then one left pending as the engine goes.
    int32_t id = HVWCOMMUNICATION::NewCommID();
    api.GetComm()->CallPathMethod(0, "p", "", 1000, nullptr, "getDeviceList", id, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return api.GetComm()->IsIdle() == 1; }));
    id = HVWCOMMUNICATION::NewCommID();
    api.GetComm()->CallPathMethod(0, "p", "", 1000, nullptr, "getDeviceList", id, nullptr);
  }
  ex.Stop();
  ex.Join();
  EXPECT_EQ(0, ex.RegisterComm(&last));
  ex.UnregisterComm(&last);
}

// The JSON path helpers log what they found at the engine's detail level, never
// on standard output; secrets are masked.
TEST(RoadRulesCommHl, JsonPathOutputMasksSecrets) {
  cJSON* root = hv_json_parse(
      "{\"a\":{\"token\":\"s3cr3t\",\"name\":\"cam\",\"urls\":[\"https://h/x?token=s3cr3t\",\"plain\"]}}");
  ASSERT_NE(nullptr, root);
  const char* tokenKeys[] = {"a", "token"};
  const char* nameKeys[] = {"a", "name"};
  const char* urlKeys[] = {"a", "urls"};
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, 4);
  testing::internal::CaptureStdout();
  EXPECT_NE(nullptr, HVWCOMMHL::JsonPathGet(root, 2, tokenKeys));
  EXPECT_NE(nullptr, HVWCOMMHL::JsonPathGet(root, 2, nameKeys));
  EXPECT_NE(nullptr, HVWCOMMHL::JsonPathGetAt(root, 2, urlKeys, 0));
  EXPECT_NE(nullptr, HVWCOMMHL::JsonPathGetAt(root, 2, urlKeys, 1));
  const char* missingKeys[] = {"a", "nope"};
  EXPECT_EQ(nullptr, HVWCOMMHL::JsonPathGet(root, 2, missingKeys));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  std::string out = log.Text();
  EXPECT_EQ(std::string::npos, out.find("s3cr3t")) << out;
  EXPECT_NE(std::string::npos, out.find("[Failed][Get]:a:nope[0]")) << out;
  EXPECT_NE(std::string::npos, out.find("[Get]:a:token[0] = ***")) << out;
  EXPECT_NE(std::string::npos, out.find("[Get]:a:name[0] = cam")) << out;
  EXPECT_NE(std::string::npos, out.find("[Get]:a:urls[1] = plain")) << out;
  cJSON_Delete(root);
}

}  // namespace
