// Requests end to end as a task makes them: a request API object takes a comm
// id, stores values, submits, waits on its queue for the result message and
// reads the reply, while the comm executor runs on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comm/hv_json.h"
#include "comm/hvwcommhl.h"
#include "comm_road_fixture.h"
#include "platform/clock.h"

namespace {

// A request API class as the cloud classes build theirs.
class RoadCloudApi : public HVWCOMMHL {
 public:
  RoadCloudApi(const CommConfig* schema, const char* host, int32_t port) {
    CreateEngine(schema, host, port, 0x40004, 0);
  }
  int Login(const char* user, const char* password, msgq* queue) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    int rc = engine_->SetValueChar(id, user, "username", "login");
    if (rc < 0) return rc;
    rc = engine_->SetValueChar(id, password, "password", "login");
    if (rc < 0) return rc;
    return engine_->CallPathMethod(0, "api/v1/account", "username password", 5000, queue, "login", id, nullptr);
  }
  int ListDevices(int32_t page, msgq* queue, int32_t timeoutMs) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    int rc = engine_->SetValueInt(id, page, "page", "getDeviceList");
    if (rc < 0) return rc;
    return engine_->CallPathMethod(0, "api/v1/devices", "page", timeoutMs, queue, "getDeviceList", id, nullptr);
  }
};

// Waits on the queue (the executor runs elsewhere) for the result of id.
int RoadAwait(msgq* queue, int32_t id, HVMESSAGE* out) {
  // Woken by each post to the queue.
  const plat::WaitLimit limit(8000);
  for (;;) {
    const uint32_t seen = msgq_post_count(queue);
    if (msgq_fetch_by_id(static_cast<uint32_t>(id), out, 1, queue) == 0) return 0;
    if (limit.LeftMs() == 0) return -1;
    msgq_wait_post(queue, seen, limit.LeftMs());
  }
}

class RoadTask : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttps(roadtest::SharedPki().server));
    api.reset(new RoadCloudApi(&schema, "127.0.0.1", server.port()));
    ASSERT_EQ(1, api->IsCommReady());
    ASSERT_GE(rig.executor.RegisterComm(api->GetComm()), 0);
  }
  void TearDown() override {
    rig.executor.Stop();
    rig.executor.Join();
    rig.executor.UnregisterComm(api->GetComm());
    api.reset();
    server.Stop();
  }
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  std::unique_ptr<RoadCloudApi> api;
};

TEST_F(RoadTask, LoginOnATaskThreadThenSessionExpiry) {
  server.AddCase(roadtest::ReplyCase("{\"errorCode\":0,\"token\":\"tk9\"}"));
  server.AddCase(roadtest::ReplyCase(
      "{\"errorCode\":-2500,\"data\":{\"code\":1,\"time\":2,\"max_time\":3},\"result\":{\"total\":1}}"));
  ASSERT_EQ(0, rig.executor.Start());
  msgq taskQueue{};
  ASSERT_EQ(0, msgq_init(1, 0, 16, 0, &taskQueue));
  HVMESSAGE login{}, expired{};
  int32_t loginId = -1, listId = -1;
  int loginState = -1;
  char token[64] = "";
  std::thread task([&] {
    thread_set_name("road task");
    loginId = api->Login("ann", "pw", &taskQueue);
    if (loginId < 0 || RoadAwait(&taskQueue, loginId, &login) != 0) return;
    loginState = api->GetLoginState();
    api->GetToken(token, sizeof token);
    listId = api->ListDevices(1, &taskQueue, 5000);
    if (listId >= 0) RoadAwait(&taskQueue, listId, &expired);
  });
  task.join();
  ASSERT_GT(loginId, 0);
  EXPECT_EQ(static_cast<uint32_t>(loginId), login.id);
  EXPECT_EQ(0, login.code);
  EXPECT_EQ(0u, login.value);
  EXPECT_EQ(1, loginState);
  EXPECT_STREQ("tk9", token);
  // The caller gets {id, 0, -2500}; the default queue the broadcast {-1, 0, -2500}.
  ASSERT_GT(listId, 0);
  EXPECT_EQ(static_cast<uint32_t>(listId), expired.id);
  EXPECT_EQ(0, expired.code);
  EXPECT_EQ(-2500, static_cast<int32_t>(expired.value));
  HVMESSAGE broadcast{};
  ASSERT_EQ(0, RoadAwait(&rig.defaultQueue, -1, &broadcast));
  EXPECT_EQ(0, broadcast.code);
  EXPECT_EQ(-2500, static_cast<int32_t>(broadcast.value));
  EXPECT_EQ(0, api->GetLoginState());
  int32_t code = 0, time = 0, maxTime = 0;
  api->GetLoginFailInfo(&code, &time, &maxTime);
  EXPECT_EQ(1, code);
  EXPECT_EQ(2, time);
  EXPECT_EQ(3, maxTime);
  api->GetToken(token, sizeof token);
  EXPECT_STREQ("tk9", token);  // the token text stays
  int32_t total = 0;
  EXPECT_EQ(0, api->GetComm()->GetValueInt(&total, "total", listId, "getDeviceList"));
  EXPECT_EQ(1, total);
  msgq_destroy(&taskQueue);
}

// Time-out, cancel and an unreachable server, each with its own result code.
TEST_F(RoadTask, TimeoutCancelAndUnreachable) {
  standin::LoopbackCase slow = roadtest::ReplyCase("{\"errorCode\":0}");
  slow.stall_ms = 1500;
  server.AddCase(slow);
  server.AddCase(slow);
  HVMESSAGE msg{};
  int32_t id = api->ListDevices(1, &rig.callerQueue, 200);
  ASSERT_GT(id, 0);
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(-2, msg.code);

  id = api->ListDevices(1, &rig.callerQueue, 5000);
  for (int i = 0; i < 50; ++i) {
    rig.executor.RunOnce();
    rig.executor.Pause();
  }
  ASSERT_EQ(0, api->CancelMethod(id));
  EXPECT_EQ(-1, api->CancelMethod(id));
  ASSERT_EQ(0, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue));
  EXPECT_EQ(-3, msg.code);
  for (int i = 0; i < 20; ++i) rig.executor.RunOnce();
  EXPECT_EQ(-3, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue));
  EXPECT_EQ(1, api->GetComm()->IsIdle());

  standin::LoopbackServer gone;
  ASSERT_EQ(0, gone.StartHttp());
  int32_t port = gone.port();
  gone.Stop();
  api->SetIPDomain("127.0.0.1", port, "");
  id = api->ListDevices(1, &rig.callerQueue, 2000);
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(-5, msg.code);
}

// Callers submit while the executor thread steps their engine (a submission
// does not wait for the pass): a slot a request ended in the pass stays out of
// reach until the pass lets the engine go (refilled earlier, the pass's last
// writes to it race the new request's, which the thread sanitizer run catches
// in most runs of this test); each caller's reply is its own (the page it asked
// for comes back as the total) and ended slots are reused, not piled up in new
// blocks.
TEST(RoadCallers, SubmittingWhileTheExecutorStepsGivesEachCallerItsOwnReply) {
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  // As the cloud would: only a POST whose body is the device-list call with a
  // page in the schema's range is answered; anything else gets an error code.
  server.SetHandler([](const std::string& request) {
    const std::string head = "{\"method\":\"getDeviceList\",\"params\":{\"page\":";
    const size_t body = request.find("\r\n\r\n");
    int page = -1;
    if (request.rfind("POST ", 0) == 0 && body != std::string::npos &&
        request.compare(body + 4, head.size(), head) == 0) {
      char* end = nullptr;
      page = static_cast<int>(std::strtol(request.c_str() + body + 4 + head.size(), &end, 10));
      if (std::string(end) != "}}") page = -1;
    }
    if (page < 0 || page > 100) return roadtest::JsonReply("{\"errorCode\":-1}");
    return roadtest::JsonReply("{\"errorCode\":0,\"result\":{\"total\":" + std::to_string(page) + "}}");
  });
  ASSERT_EQ(0, server.StartHttps(roadtest::SharedPki().server));
  RoadCloudApi api(&schema, "127.0.0.1", server.port());
  roadtest::Rig rig;
  ASSERT_GE(rig.executor.RegisterComm(api.GetComm()), 0);
  ASSERT_EQ(0, rig.executor.Start());

  constexpr int kCallers = 8, kEach = 12;
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      msgq queue{};
      msgq_init(1, 0, 16, 0, &queue);
      for (int i = 0; i < kEach; ++i) {
        const int32_t page = c * kEach + i + 1;  // the schema takes 0-100
        const int32_t id = api.ListDevices(page, &queue, 8000);
        HVMESSAGE msg{};
        int32_t total = 0;
        if (id <= 0 || RoadAwait(&queue, id, &msg) != 0 || msg.code != 0 ||
            api.GetComm()->GetValueInt(&total, "total", id, "getDeviceList") != 0 || total != page)
          ++wrong;
      }
      msgq_destroy(&queue);
    });
  }
  for (std::thread& t : callers) t.join();
  rig.executor.Stop();
  rig.executor.Join();
  rig.executor.UnregisterComm(api.GetComm());
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(1, api.GetComm()->IsIdle());
  EXPECT_EQ(1, api.GetComm()->QueueBlockCount());
  server.Stop();
}

// A device request tunnelled through the cloud: one message, for the device
// request, on the device request's queue; its reply lands in the device engine.
TEST_F(RoadTask, PassthroughReplyReachesTheDeviceRequest) {
  std::vector<char> deviceTable = roadtest::DeviceTable();
  CommConfig deviceSchema;
  ASSERT_EQ(0, deviceSchema.LoadFromMemory(deviceTable.data(), nullptr, 256, 0));
  HVWCOMMUNICATION device;
  ASSERT_EQ(0, device.Init(&deviceSchema, "10.0.0.9", 80, ""));
  device.SetProtocol(0x20002, 1);
  msgq deviceQueue{};
  ASSERT_EQ(0, msgq_init(1, 0, 16, 0, &deviceQueue));

  CommMethod* nested = comm_method_new();
  ASSERT_EQ(0, device.ParseMethod(nested, "mtu", "network"));
  nested->commId = HVWCOMMUNICATION::NewCommID();
  nested->iMethodType = 1;
  nested->outQueue = &deviceQueue;
  ASSERT_EQ(0, device.Create_JSON(nested));
  std::string param = device.RequestText();
  EXPECT_EQ("{\"method\":\"get\",\"network\":{}}", param);

  server.AddCase(roadtest::ReplyCase(
      "{\"errorCode\":0,\"result\":\"{\\\"error_code\\\":0,\\\"network\\\":{\\\"mtu\\\":\\\"1400\\\"}}\"}"));
  HVWCOMMUNICATION* cloud = api->GetComm();
  int32_t cloudId = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, cloud->SetValueChar(cloudId, param.c_str(), "param", "passthrough"));
  ASSERT_EQ(0, cloud->SetValueInt(cloudId, 15000, "timeout", "passthrough"));
  ASSERT_EQ(cloudId, cloud->CallNestedPathMethod(&device, nested, "param timeout", "api/v1/app/vms/v1/devices/5", 5000,
                                                 &rig.callerQueue, "passthrough", cloudId));
  HVMESSAGE msg{};
  const int32_t deviceId = nested->commId;  // the engine frees the nested request
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &deviceQueue, deviceId, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(0u, msg.value);
  for (int i = 0; i < 5; ++i) rig.executor.RunOnce();
  EXPECT_EQ(1, msgq_is_empty(&rig.callerQueue));
  EXPECT_EQ(1, msgq_is_empty(&deviceQueue));
  int32_t mtu = 0;
  EXPECT_EQ(0, device.GetValueInt(&mtu, "mtu", static_cast<int32_t>(msg.id), "network"));
  EXPECT_EQ(1400, mtu);
  ASSERT_EQ(1u, server.Requests().size());
  const std::string req = server.Requests()[0];
  EXPECT_EQ(0u, req.find("POST /"));
  EXPECT_NE(std::string::npos,
            req.find("{\"method\":\"passthrough\",\"params\":{\"param\":{\"method\":\"get\",\"network\":{}},"
                     "\"timeout\":15000}}"));
  msgq_destroy(&deviceQueue);
}

TEST(RoadCommHl, BaseHelpersAndAccessors) {
  HVWCOMMHL hl;
  EXPECT_EQ(0, hl.IsCommReady());
  EXPECT_EQ(-1, hl.SetDeviceID(nullptr));
  EXPECT_EQ(0, hl.SetDeviceID("dev-1"));
  EXPECT_STREQ("dev-1", hl.GetDeviceID());

  char joined[64] = "";
  const char parts[3][COMMHL_JOIN_TEXT_LEN] = {"a", "bb", "c"};
  EXPECT_EQ(0, HVWCOMMHL::JoinWithBar(joined, sizeof joined, parts, 3));
  EXPECT_STREQ("a|bb|c", joined);
  char small[4] = "";
  EXPECT_EQ(1, HVWCOMMHL::JoinWithBar(small, sizeof small, parts, 3));
  EXPECT_STREQ("a|b", small);

  cJSON* root = hv_json_parse("{\"a\":{\"b\":[\"x\",\"y\"]}}");
  const char* keys[] = {"a", "b"};
  const char* missing[] = {"a", "zz"};
  EXPECT_NE(nullptr, HVWCOMMHL::JsonPathGet(root, 2, keys));
  EXPECT_EQ(nullptr, HVWCOMMHL::JsonPathGet(root, 2, missing));
  const cJSON* y = HVWCOMMHL::JsonPathGetAt(root, 2, keys, 1);
  ASSERT_NE(nullptr, y);
  EXPECT_STREQ("y", y->valuestring);
  EXPECT_EQ(nullptr, HVWCOMMHL::JsonPathGetAt(root, 2, missing, 0));
  EXPECT_EQ(nullptr, HVWCOMMHL::JsonPathGetAt(root, 2, keys, 2));
  EXPECT_EQ(2, HVWCOMMHL::JsonPathChildCount(root, 2, keys));
  EXPECT_EQ(0, HVWCOMMHL::JsonPathChildCount(root, 2, missing));
  cJSON_Delete(root);

  std::vector<char> table = commtest::CloudSchema();
  std::vector<char> messages = commtest::CloudMessages();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), messages.data(), 256, 512));
  RoadCloudApi api(&schema, "127.0.0.1", 443);
  char text[128] = "untouched";
  int32_t level = -1;
  EXPECT_EQ(0, api.GetDataErrorText(HVWCOMMUNICATION::NewCommID(), "login", text, sizeof text, &level));
  EXPECT_STREQ("untouched", text);
  EXPECT_EQ(0, api.GetErrorText(-2500, text, sizeof text, &level));
  EXPECT_STREQ("Session expired", text);
  EXPECT_EQ(2, level);
  EXPECT_EQ(-1, api.GetErrorText(-7, text, sizeof text, &level));
  EXPECT_STREQ("Unknown Error: -7", text);
  EXPECT_EQ(0, api.SetCloudAccessMode(1, 0));
  EXPECT_EQ(1, api.IsCloudAccessMode());
  EXPECT_EQ(0, api.SetVideoPathPrefix(1));
  EXPECT_EQ(1, api.IsVideoPathMode());
  EXPECT_EQ(-1, api.SetToken(nullptr));
}

}  // namespace
