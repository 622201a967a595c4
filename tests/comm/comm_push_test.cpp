// The push connection against the loopback TLS peer: connecting and logging in,
// pushed frames (split across reads, several in one write, without an id),
// acknowledgements, heartbeats, a dropped peer and the thread's clean end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "support/wait_for.h"
#include "comm_road_fixture.h"
#include "comm/hvwcommhl.h"
#include "platform/clock.h"

namespace {

// Tests an engine's push connection from both ends: the test plays the remote peer through a
// loopback TLS server and the application through message queues. Frames, a two-byte length
// followed by JSON text, are pushed raw by the server; the engine turns them into queue messages,
// whose id then serves to read the values, and writes acknowledgements that the server hands back.
// Most tests have no executor thread, so the engine's steps happen inside the fixture's drive
// loops. A connection has to be up before a login is sent. The tests at the end use no fixture and
// look at starting and ending the connection itself.
std::vector<char> PushTable() {
  return commtest::MakeTable(
      {
          "start comm 4 8 4 8",
          "login 3",
          "heartbeat 3",
          "pushMsg 3",
          "end comm",
          "start comm login",
          "deviceIds 1 c 0 64",
          "token 1 c 0 64",
          "end comm login",
          "start comm heartbeat",
          "end comm heartbeat",
          "start comm pushMsg",
          "id 3 l - -",
          "error_code 3 i - -",
          "title 2 c 0 64",
          "end comm pushMsg",
      },
      256);
}

// Prefixes the text with its length, high byte first, not counting the prefix itself. A 300-byte
// text gets 0x01 0x2C. The two bytes limit a text to 65535.
std::string PushFrame(const std::string& text) {
  std::string f;
  f += static_cast<char>((text.size() >> 8) & 0xFF);
  f += static_cast<char>(text.size() & 0xFF);
  return f + text;
}

// Most tests call Connect, then Login, then push or drop from the server side. Everything runs on
// the test's thread unless the test starts the executor.
class CommPush : public ::testing::Test {
 protected:
  void SetUp() override {
    const roadtest::Pki& pki = roadtest::SharedPki();
    ASSERT_TRUE(pki.ca.ok());
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    ASSERT_EQ(0, server.StartFramedHttps(pki.server));
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_MSGCENTER, 0));
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
    msgq_init(1, 0, 64, 0, &pushQueue);
    msgq_init(1, 0, 64, 0, &initQueue);
  }
  // Undoes the setup from the user inwards: the executor lets go of the engine, push ends, then
  // the peer stops. The queues go last because the engine was given pointers to them.
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    engine.DisablePush();
    server.Stop();
    msgq_destroy(&initQueue);
    msgq_destroy(&pushQueue);
  }

  // One executor pass with the push step, as the comm executor makes it.
  void Pass() {
    rig.executor.RunOnce();
    engine.ExecutePush();
  }
  // Passes until done() holds; false after limitMs of real time.
  bool DriveUntil(const std::function<bool()>& done, int64_t limitMs = 8000) {
    // Measured on the steady clock rather than the platform clock, which a test may have frozen;
    // with frozen time the limit would never be reached.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      Pass();
      // Checked after each pass, so a condition that is never true simply runs the engine for
      // limitMs. Tests use that to let it digest what was sent so far.
      if (done()) return true;
      rig.executor.Pause();  // a socket the engines wait for, at most the period
    }
    return false;
  }
  bool DriveUntilFrame(std::string* frame, int64_t limitMs = 8000) {
    // A wait of 0 only polls. Blocking here would stall the engine, which moves on this same
    // thread.
    return DriveUntil([&] { return server.WaitFrame(0, frame); }, limitMs);
  }
  bool DriveUntilMessage(msgq* queue, HVMESSAGE* msg, int64_t limitMs = 8000) {
    return DriveUntil([&] { return msgq_take(msg, queue) == 0; }, limitMs);
  }

  // Enables push and waits for the connect result on the init queue.
  void Connect(int32_t heartbeatMs) {
    int32_t pushId = engine.EnablePush("127.0.0.1", server.port(), &pushQueue, &initQueue, heartbeatMs);
    ASSERT_GT(pushId, 0);
    HVMESSAGE msg{};
    ASSERT_TRUE(DriveUntilMessage(&initQueue, &msg));
    EXPECT_EQ(static_cast<uint32_t>(pushId), msg.id);
    ASSERT_EQ(0, msg.code);
  }
  // Sends the login notification and answers it with errorCode; the result message.
  HVMESSAGE Login(int32_t errorCode) {
    HVMESSAGE msg{};
    int32_t id = HVWCOMMUNICATION::NewCommID();
    EXPECT_EQ(0, engine.SetValueChar(id, "d1", "deviceIds", "login"));
    EXPECT_EQ(0, engine.SetValueChar(id, "t0", "token", "login"));
    EXPECT_EQ(id, engine.CallNotifyMethod("deviceIds token", 5000, &rig.callerQueue, "login", id));
    std::string frame;
    EXPECT_TRUE(DriveUntilFrame(&frame));
    // Compares the whole frame, so the length prefix, the order of the parameters and the id are
    // all fixed. The reply below must repeat that id to be matched to the request.
    EXPECT_EQ(PushFrame("{\"method\":\"login\",\"params\":{\"deviceIds\":\"d1\",\"token\":\"t0\"},\"id\":" +
                        std::to_string(id) + "}"),
              frame);
    server.PushBytes(PushFrame("{\"id\":" + std::to_string(id) + ",\"error_code\":" + std::to_string(errorCode) +
                               ",\"result\":{}}"));
    EXPECT_TRUE(
        DriveUntil([&] { return msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue) == 0; }));
    return msg;
  }

  // Members are destroyed in reverse order, so the engine goes before the rig, server, schema and
  // table it was set up with.
  std::vector<char> table = PushTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  msgq pushQueue{};
  msgq initQueue{};
};

TEST_F(CommPush, LoginNotificationLogsTheConnectionIn) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  EXPECT_EQ(0, engine.IsPushLoggedIn());
  HVMESSAGE msg = Login(0);
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(0u, msg.value);
  EXPECT_EQ(1, engine.IsPushLoggedIn());
}

TEST_F(CommPush, RefusedLoginStaysLoggedOutAndCarriesTheCode) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  HVMESSAGE msg = Login(-20601);
  EXPECT_EQ(0, msg.code);
  // The two results are separate: code 0 says that the request was answered, value carries the
  // peer's error_code. The value is unsigned, so -20601 is held as 4294946695 and needs the cast.
  EXPECT_EQ(-20601, static_cast<int32_t>(msg.value));
  EXPECT_EQ(0, engine.IsPushLoggedIn());
}

TEST_F(CommPush, SplitFrameIsAssembledAcknowledgedAndAnnounced) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  ASSERT_EQ(0, Login(0).code);
  // The text is 58 bytes, so the frame is 60 and starts 0x00 0x3A. The first write holds only
  // 0x00, the second 0x3A and 19 bytes of text, the third the remaining 39.
  std::string pushed = PushFrame("{\"id\":7,\"method\":\"pushMsg\",\"params\":{\"title\":\"door open\"}}");
  server.PushBytes(pushed.substr(0, 1));  // half of the length field
  // Runs the engine for 100 ms so that it can read this piece on its own before the next one is
  // written.
  DriveUntil([] { return false; }, 100);
  server.PushBytes(pushed.substr(1, 20));
  DriveUntil([] { return false; }, 100);
  HVMESSAGE none{};
  EXPECT_NE(0, msgq_take(&none, &pushQueue)) << "announced before the frame was whole";
  server.PushBytes(pushed.substr(21));

  HVMESSAGE msg{};
  ASSERT_TRUE(DriveUntilMessage(&pushQueue, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(0u, msg.value);
  char title[64] = "";
  ASSERT_EQ(0, engine.GetValueChar(title, sizeof title, "title", static_cast<int32_t>(msg.id), "pushMsg"));
  EXPECT_STREQ("door open", title);

  std::string ack;
  ASSERT_TRUE(DriveUntilFrame(&ack));
  EXPECT_EQ(PushFrame("{\"id\":7,\"error_code\":0}"), ack);
  // Acknowledgements announce nothing.
  DriveUntil([] { return false; }, 50);
  EXPECT_NE(0, msgq_take(&none, &rig.defaultQueue));
}

// The first three frames must leave no trace: the first message taken is "eight" and the first
// acknowledgement is for id 8. The last id is 2^53 + 1, which a double would round to
// 9007199254740992, so the exact echo shows that it is kept as an integer.
TEST_F(CommPush, FramesInOneWriteAreEachHandledAndIdlessOnesDropped) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  ASSERT_EQ(0, Login(0).code);
  server.PushBytes(PushFrame("{\"method\":\"pushMsg\",\"params\":{\"title\":\"no id\"}}") +
                   PushFrame("{\"id\":-1,\"params\":{\"title\":\"negative\"}}") + PushFrame("not json") +
                   PushFrame("{\"id\":8,\"params\":{\"title\":\"eight\"}}") +
                   PushFrame("{\"id\":9007199254740993,\"params\":{\"title\":\"big\"}}"));
  struct Want {
    const char* title;
    std::string ack;
  } wants[] = {
      {"eight", PushFrame("{\"id\":8,\"error_code\":0}")},
      {"big", PushFrame("{\"id\":9007199254740993,\"error_code\":0}")},
  };
  for (const Want& w : wants) {
    HVMESSAGE msg{};
    ASSERT_TRUE(DriveUntilMessage(&pushQueue, &msg)) << w.title;
    char title[64] = "";
    EXPECT_EQ(0, engine.GetValueChar(title, sizeof title, "title", static_cast<int32_t>(msg.id), "pushMsg"));
    EXPECT_STREQ(w.title, title);
    std::string ack;
    ASSERT_TRUE(DriveUntilFrame(&ack)) << w.title;
    EXPECT_EQ(w.ack, ack);
  }
  EXPECT_EQ(1, engine.IsPushLoggedIn());
}

// Two frames in one TLS record: after the first one and its acknowledgement the
// second waits inside the TLS connection, not in the socket. The executor thread,
// sleeping a minute between passes, must count it as ready.
TEST_F(CommPush, FrameHeldInsideTlsIsHandledWithoutWaitingThePeriod) {
  // Frozen time: no pass looks busy, so the executor sleeps after every one.
  plat::FakeClock clock;
  // Installed before Connect so that the login, too, runs on frozen time.
  plat::ScopedClockSource scoped(&clock);
  Connect(COMM_PUSH_HEARTBEAT_MS);
  ASSERT_EQ(0, Login(0).code);
  rig.executor.SetPeriod(60000);
  // Connect and Login step the executor from this thread, so the thread starts only after them.
  // From here on the test just waits and makes no passes of its own.
  ASSERT_EQ(0, rig.executor.Start());
  server.PushBytes(PushFrame("{\"id\":21,\"params\":{\"title\":\"first\"}}") +
                   PushFrame("{\"id\":22,\"params\":{\"title\":\"second\"}}"));
  const char* titles[] = {"first", "second"};
  std::vector<HVMESSAGE> got;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    HVMESSAGE msg{};
    if (msgq_take(&msg, &pushQueue) == 0) got.push_back(msg);
    return got.size() == 2;
  }));
  std::string acks[2];
  for (std::string& ack : acks) ASSERT_TRUE(server.WaitFrame(10000, &ack));
  // The thread is ended before the values are read, so the engine is not used from two threads at
  // once.
  rig.executor.Stop();
  rig.executor.Join();
  for (int i = 0; i < 2; ++i) {
    char title[64] = "";
    EXPECT_EQ(0, engine.GetValueChar(title, sizeof title, "title", static_cast<int32_t>(got[i].id), "pushMsg"));
    EXPECT_STREQ(titles[i], title);
  }
  EXPECT_EQ(PushFrame("{\"id\":21,\"error_code\":0}"), acks[0]);
  EXPECT_EQ(PushFrame("{\"id\":22,\"error_code\":0}"), acks[1]);
}

TEST_F(CommPush, OverlongFrameIsSkippedAndTheStreamStaysInStep) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  ASSERT_EQ(0, Login(0).code);
  // 3030 bytes of text, length prefix 0x0B 0xD6. The skipped body must be consumed to its last
  // byte: otherwise leftover "xx" would be taken for a length of 30840 and the next frame lost.
  std::string big = "{\"id\":5,\"params\":{\"title\":\"" + std::string(3000, 'x') + "\"}}";
  server.PushBytes(PushFrame(big) + PushFrame("{\"id\":6,\"params\":{\"title\":\"after\"}}"));
  HVMESSAGE msg{};
  ASSERT_TRUE(DriveUntilMessage(&pushQueue, &msg));
  char title[64] = "";
  EXPECT_EQ(0, engine.GetValueChar(title, sizeof title, "title", static_cast<int32_t>(msg.id), "pushMsg"));
  EXPECT_STREQ("after", title);
  std::string ack;
  ASSERT_TRUE(DriveUntilFrame(&ack));
  EXPECT_EQ(PushFrame("{\"id\":6,\"error_code\":0}"), ack);
}

TEST_F(CommPush, SilenceForTheIntervalSendsAHeartbeat) {
  Connect(1000);
  ASSERT_EQ(0, Login(0).code);
  // Taken after the login exchange, when the silent interval may already be running, so the time
  // measured can be a little under 1000 ms.
  auto start = std::chrono::steady_clock::now();
  std::string frame;
  ASSERT_TRUE(DriveUntilFrame(&frame, 10000));
  // The explicit length is needed because the first byte is zero: built from the bare literal, the
  // string would be empty.
  EXPECT_EQ(std::string("\x00\x01H", 3), frame);
  // Generous sanity bound only: not long before the interval.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  HVMESSAGE none{};
  EXPECT_NE(0, msgq_take(&none, &pushQueue)) << "a heartbeat announces nothing";
  EXPECT_EQ(1, engine.IsPushLoggedIn());
}

TEST_F(CommPush, PeerDropIsAnnouncedAndDisablesPush) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  ASSERT_EQ(0, Login(0).code);
  // No request is pending, so the announcement carries id 0. Both flags are cleared without the
  // test calling DisablePush.
  server.DropConnection();
  HVMESSAGE msg{};
  ASSERT_TRUE(DriveUntilMessage(&pushQueue, &msg));
  EXPECT_EQ(0u, msg.id);
  EXPECT_EQ(-5, msg.code);
  EXPECT_EQ(0u, msg.value);
  EXPECT_EQ(0, engine.IsPushLoggedIn());
  EXPECT_EQ(0, engine.IsPushEnabled());
}

TEST_F(CommPush, NotificationOnAClosedConnectionFailsWithNetworkError) {
  Connect(COMM_PUSH_HEARTBEAT_MS);
  ASSERT_EQ(0, engine.DisablePush());
  int32_t id = HVWCOMMUNICATION::NewCommID();
  // The call itself is accepted and returns the id; the failure arrives later as that id's result
  // on the caller's queue.
  ASSERT_EQ(id, engine.CallNotifyMethod("deviceIds", 5000, &rig.callerQueue, "login", id));
  HVMESSAGE msg{};
  ASSERT_TRUE(DriveUntil([&] { return msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue) == 0; }));
  EXPECT_EQ(HV_COMM_NETWORK, msg.code);
}

TEST_F(CommPush, EnableRefusesMissingArguments) {
  EXPECT_EQ(-1, engine.EnablePush(nullptr, server.port(), &pushQueue, &initQueue, 1000));
  EXPECT_EQ(-1, engine.EnablePush("127.0.0.1", server.port(), nullptr, &initQueue, 1000));
  EXPECT_EQ(0, engine.IsPushEnabled());
}

// Nobody listens on the port of a stopped server: the connect result is a failure.
TEST(CommPushConnect, RefusedConnectIsReportedOnTheInitQueue) {
  ASSERT_TRUE(roadtest::SharedPki().ca.ok());
  standin::LoopbackServer gone;
  ASSERT_EQ(0, gone.StartHttp());
  uint16_t port = gone.port();
  gone.Stop();
  HVWCOMMUNICATION engine;
  msgq push{}, init{};
  msgq_init(1, 0, 8, 0, &push);
  msgq_init(1, 0, 8, 0, &init);
  // There is no Init, executor or pass here: the connect result is posted without the test driving
  // anything, so waiting on the queue is enough.
  int32_t pushId = engine.EnablePush("127.0.0.1", port, &push, &init, 1000);
  ASSERT_GT(pushId, 0);
  HVMESSAGE msg{};
  // Woken by each post to the queue.
  const plat::WaitLimit limit(8000);
  for (;;) {
    // The count is read before the queue is tried. A post that lands between the failed take and
    // the wait changes the count, so the wait sees it instead of sleeping through it.
    const uint32_t seen = msgq_post_count(&init);
    if (msgq_take(&msg, &init) == 0 || limit.LeftMs() == 0) break;
    msgq_wait_post(&init, seen, limit.LeftMs());
  }
  EXPECT_EQ(static_cast<uint32_t>(pushId), msg.id);
  EXPECT_NE(0, msg.code);
  // Ends push before the queues are destroyed, since the engine outlives them in this scope.
  EXPECT_EQ(0, engine.DisablePush());
  msgq_destroy(&init);
  msgq_destroy(&push);
}

// An engine destroyed or disabled while its connect thread runs joins it (the
// sanitizers see a leak or a race otherwise).
TEST(CommPushConnect, DestructionAndDisableEndAConnectInProgress) {
  // A plain HTTP peer never answers the TLS hello: the handshake stays in progress.
  ASSERT_TRUE(roadtest::SharedPki().ca.ok());
  standin::LoopbackServer silent;
  ASSERT_EQ(0, silent.StartHttp());
  // The first round ends the connect by destruction alone, the second by DisablePush followed by
  // destruction.
  for (int disableFirst = 0; disableFirst < 2; ++disableFirst) {
    msgq push{}, init{};
    msgq_init(1, 0, 8, 0, &push);
    msgq_init(1, 0, 8, 0, &init);
    {
      // The inner block destroys the engine before the init queue is checked and both queues are
      // destroyed.
      HVWCOMMUNICATION engine;
      ASSERT_GT(engine.EnablePush("127.0.0.1", silent.port(), &push, &init, 1000), 0);
      // The peer has accepted the connection: the handshake is under way.
      ASSERT_TRUE(testsupport::WaitFor([&] { return silent.Connections() == disableFirst + 1; }));
      if (disableFirst) {
        EXPECT_EQ(0, engine.DisablePush());
      }
    }
    HVMESSAGE msg{};
    EXPECT_NE(0, msgq_take(&msg, &init)) << "a stopped connect reports nothing, got " << msg.code;
    msgq_destroy(&init);
    msgq_destroy(&push);
  }
  silent.Stop();
}

class PushApi : public HVWCOMMHL {
 public:
  // Only creates the engine; the push peer is named later, in EnablePush.
  explicit PushApi(const CommConfig* schema) { CreateEngine(schema, "127.0.0.1", 1, 0x40010, 0); }
};

TEST(CommPushConnect, RequestApiEnablesWithTheStandardHeartbeat) {
  std::vector<char> table = PushTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartFramedHttps(roadtest::SharedPki().server));
  PushApi api(&schema);
  msgq push{}, init{};
  msgq_init(1, 0, 8, 0, &push);
  msgq_init(1, 0, 8, 0, &init);
  // Passes no interval, so the engine must end up with COMM_PUSH_HEARTBEAT_MS. Push counts as
  // enabled once this returns; the test does not wait for the connect result.
  EXPECT_GT(api.EnablePush("127.0.0.1", server.port(), &push, &init), 0);
  EXPECT_EQ(COMM_PUSH_HEARTBEAT_MS, api.GetComm()->GetPushHeartbeat());
  EXPECT_EQ(1, api.GetComm()->IsPushEnabled());
  EXPECT_EQ(0, api.DisablePush());
  EXPECT_EQ(0, api.GetComm()->IsPushEnabled());
  server.Stop();
  msgq_destroy(&init);
  msgq_destroy(&push);
}

}  // namespace
