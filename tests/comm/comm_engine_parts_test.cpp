// Rules of the engine's parts: every execute-state change has a name and is
// logged "old -> new" at the detail level; the request text is sized per request
// up to its limit; text built only for a log line is not built when the log
// does not take that line; the session texts are whole under concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "comm/internal/comm_execute_state.h"
#include "comm_road_fixture.h"
#include "support/log_capture.h"
#include "util/log_redact.h"

namespace {

using roadtest::ReplyCase;

TEST(ExecuteState, EveryStateHasItsName) {
  struct Case {
    int32_t state;
    const char* name;
  };
  const Case cases[] = {
      {0, "IDLE"},
      {HVWCOMM_EXECUTE_STATE_CREATE, "CREATE"},
      {HVWCOMM_EXECUTE_STATE_SEND, "SEND"},
      {HVWCOMM_EXECUTE_STATE_RECEIVE, "RECEIVE"},
      {HVWCOMM_EXECUTE_STATE_PARSE, "PARSE"},
      {HVWCOMM_EXECUTE_STATE_DONE, "DONE"},
      {-1, "?"},
      {HVWCOMM_EXECUTE_STATE_DONE + 1, "?"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.name, comm_execute_state_name(c.state)) << c.state;
}

TEST(ExecuteState, ChangeIsLoggedOldToNewOnlyWhenBothLevelsTakeIt) {
  struct Case {
    int logLevel;     // the log's maximum level
    int engineLevel;  // the engine's own
    int32_t from;
    int32_t to;
    bool logged;
  };
  const Case cases[] = {
      {4, 4, HVWCOMM_EXECUTE_STATE_CREATE, HVWCOMM_EXECUTE_STATE_SEND, true},
      {4, 4, HVWCOMM_EXECUTE_STATE_SEND, HVWCOMM_EXECUTE_STATE_SEND, false},  // no change
      {3, 4, HVWCOMM_EXECUTE_STATE_CREATE, HVWCOMM_EXECUTE_STATE_SEND, false},
      {4, 3, HVWCOMM_EXECUTE_STATE_CREATE, HVWCOMM_EXECUTE_STATE_SEND, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logLevel << "/" << c.engineLevel << " " << c.from << "->" << c.to);
    CommMethod* m = comm_method_new();
    m->commId = 4242;
    m->iExecuteState = c.from;
    std::string text;
    {
      testsupport::LogCapture capture(HVLOG_MODULE_ENGINE, c.logLevel);
      comm_execute_state_set(m, c.to, m, c.engineLevel);
      text = capture.Text();
    }
    EXPECT_EQ(c.to, m->iExecuteState);
    const std::string line = std::string("request 4242 execute state ") + comm_execute_state_name(c.from) + " -> " +
                             comm_execute_state_name(c.to);
    EXPECT_EQ(c.logged, text.find(line) != std::string::npos) << text;
    if (!c.logged) {
      EXPECT_EQ(std::string::npos, text.find("execute state")) << text;
    }
    comm_method_delete(m);
  }
}

class PartsCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    const roadtest::Pki& pki = roadtest::SharedPki();
    ASSERT_TRUE(pki.ca.ok());
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    ASSERT_EQ(0, server.StartHttps(pki.server));
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(0x40004, 0));
    engine.SetToken("tok-secret");
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  }
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  // One page request with a note, answered by the stand-in; the result code.
  int32_t RunPage(const char* note) {
    server.AddCase(ReplyCase("{\"errorCode\":0,\"result\":{\"total\":1,\"password\":\"pw\"}}"));
    int32_t id = HVWCOMMUNICATION::NewCommID();
    EXPECT_EQ(0, engine.SetValueChar(id, note, "note", "getDeviceList"));
    EXPECT_EQ(id,
              engine.CallPathMethod(0, "api/v1/devices", "note", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
    HVMESSAGE msg{};
    EXPECT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
    lastId = id;
    return msg.code;
  }

  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  int32_t lastId = -1;
};

TEST_F(PartsCloud, ARequestLogsEachStateChangeInOrder) {
  std::string text;
  {
    testsupport::LogCapture capture(HVLOG_MODULE_ENGINE, 4);
    ASSERT_EQ(0, RunPage("n"));
    text = capture.Text();
  }
  const std::string prefix = "request " + std::to_string(lastId) + " execute state ";
  size_t at = 0;
  for (const char* change : {"IDLE -> CREATE", "CREATE -> RECEIVE", "RECEIVE -> PARSE", "PARSE -> DONE"}) {
    size_t found = text.find(prefix + change, at);
    ASSERT_NE(std::string::npos, found) << change << "\n" << text;
    at = found + 1;
  }
}

// The request text lives only while its request is being sent: an engine whose
// request is done holds none, however long the request was.
TEST_F(PartsCloud, AFinishedRequestLeavesNoRequestText) {
  ASSERT_EQ(0, RunPage(std::string(20000, 'n').c_str()));
  EXPECT_EQ(0, engine.RequestLength());
  EXPECT_STREQ("", engine.RequestText());
}

// Masked copies of the request head, URL and bodies are made only for lines the
// log writes: with the detail levels on they are made (so the count can move),
// with only errors on none is made although the engine asks for bodies.
TEST_F(PartsCloud, NoMaskedLogTextIsBuiltForLinesTheLogDrops) {
  engine.SetLogLevel(kLogBodyMinLevel);
  struct Case {
    int level;
    bool masked;
  };
  const Case cases[] = {{kLogBodyMinLevel, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    testsupport::LogCapture capture(HVLOG_MODULE_ENGINE, c.level);
    hvwlog_set_module(1, HVLOG_MODULE_NET);
    const unsigned long before = log_redact_count();
    ASSERT_EQ(0, RunPage("plain"));
    const unsigned long made = log_redact_count() - before;
    const std::string text = capture.Text();
    if (c.masked) {
      EXPECT_GE(made, 4u);  // URL, body, the client's head, the reply
      EXPECT_NE(std::string::npos, text.find("[Request]")) << text;
      EXPECT_EQ(std::string::npos, text.find("tok-secret")) << text;
    } else {
      EXPECT_EQ(0u, made);
      EXPECT_EQ(std::string::npos, text.find("[Request]")) << text;
    }
  }
}

// The request text takes as much room as the request needs, up to one byte below
// the limit; one byte more is refused and leaves no text behind.
TEST(RequestText, SizedPerRequestUpToTheLimit) {
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  HVWCOMMUNICATION cloud;
  ASSERT_EQ(0, cloud.Init(&schema, "127.0.0.1", 443, ""));
  cloud.SetProtocol(0x40004, 0);
  auto build = [&](size_t noteBytes) {
    CommMethod* m = comm_method_new();
    EXPECT_EQ(0, cloud.ParseMethod(m, "note", "getDeviceList"));
    m->commId = HVWCOMMUNICATION::NewCommID();
    EXPECT_EQ(0, cloud.SetValueChar(m->commId, std::string(noteBytes, 'n').c_str(), "note", "getDeviceList"));
    int rc = cloud.Create_JSON(m);
    comm_method_delete(m);
    return rc;
  };
  ASSERT_EQ(0, build(1));
  const size_t overhead = static_cast<size_t>(cloud.RequestLength()) - 1;
  EXPECT_EQ(std::string("{\"method\":\"getDeviceList\",\"params\":{\"note\":\"n\"}}"), cloud.RequestText());

  struct Case {
    size_t total;
    int rc;
    int32_t length;
  };
  const Case cases[] = {
      {COMM_REQUEST_BUFFER_LEN - 1, 0, COMM_REQUEST_BUFFER_LEN - 1},
      {COMM_REQUEST_BUFFER_LEN, -1, 0},
      {overhead + 10, 0, static_cast<int32_t>(overhead + 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(c.rc, build(c.total - overhead));
    EXPECT_EQ(c.length, cloud.RequestLength());
    EXPECT_EQ(static_cast<size_t>(c.length), strlen(cloud.RequestText()));
  }
}

}  // namespace

// A task signs in or out (user name, token) while another thread reads the
// session: every reading is one whole value, never half of each.
TEST(SessionTexts, ReadWhileAnotherThreadSetsThemIsAlwaysOneWholeValue) {
  HVWCOMMUNICATION engine;
  const std::string users[] = {std::string(COMM_TEXT_LEN - 1, 'a'), std::string(COMM_TEXT_LEN - 1, 'b')};
  const std::string tokens[] = {std::string(COMM_TOKEN_LEN - 1, 'c'), std::string(COMM_TOKEN_LEN - 1, 'd')};
  ASSERT_EQ(0, engine.SetUserName(users[0].c_str()));
  ASSERT_EQ(0, engine.SetToken(tokens[0].c_str()));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; !done.load(); ++i) {
      engine.SetUserName(users[i % 2].c_str());
      engine.SetToken(tokens[i % 2].c_str());
    }
  });
  int torn = 0;
  for (int i = 0; i < 20000; ++i) {
    char user[COMM_TEXT_LEN];
    char token[COMM_TOKEN_LEN];
    engine.GetUserName(user, sizeof user);
    engine.GetToken(token, sizeof token);
    torn += (user != users[0] && user != users[1]) || (token != tokens[0] && token != tokens[1]);
  }
  done = true;
  writer.join();
  EXPECT_EQ(0, torn);
}
