// The comm executor's sleep: with a period of a minute and a frozen clock (so it
// sleeps after every pass), every step of a request (connect, TLS handshake,
// reply) must wake it through its socket, or the waits below run out; an engine
// waiting on a silent peer lets it sleep. And the bookkeeping that lets passes
// skip idle engines loses no deadline: request time-outs, queue-block expiry on
// the fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm_road_fixture.h"
#include "net/http_client.h"
#include "support/tls_record_peer.h"
#include "support/wait_for.h"

namespace {

// Far longer than any wait of these tests: a sleep that is not cut short by a
// socket or a kick fails them.
constexpr int32_t kLongPeriodMs = 60000;

bool AwaitResult(msgq* queue, int32_t id, HVMESSAGE* msg) {
  return testsupport::WaitFor([&] { return msgq_fetch_by_id(static_cast<uint32_t>(id), msg, 1, queue) == 0; });
}

TEST(CommWake, EachStepOfARequestWakesTheSleepingExecutor) {
  const roadtest::Pki& pki = roadtest::SharedPki();
  ASSERT_TRUE(pki.ca.ok());
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  // Frozen time: no pass looks busy, so the executor sleeps after every one.
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  const struct {
    const char* name;
    uint32_t protocol;
    int32_t serial;
    bool tls;
  } cases[] = {
      {"https, pooled, kept alive", HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_CLOUD, 0, true},
      {"http, serial device engine", HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_BUSINESS_SLP, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin::LoopbackServer server;
    server.KeepRequests();
    ASSERT_EQ(0, c.tls ? server.StartHttps(pki.server) : server.StartHttp());
    for (int i = 0; i < 2; ++i) server.AddCase(roadtest::ReplyCase("{\"errorCode\":0,\"error_code\":0}"));
    roadtest::Rig rig;
    HVWCOMMUNICATION engine;
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(c.protocol, c.serial));
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
    rig.executor.SetPeriod(kLongPeriodMs);
    ASSERT_EQ(0, rig.executor.Start());
    // The second request goes out on the connection the first one left open
    // (HTTPS) or on a new one (HTTP); either way it is woken again.
    for (int i = 0; i < 2; ++i) {
      int32_t id = HVWCOMMUNICATION::NewCommID();
      ASSERT_EQ(id, engine.CallPathMethod(0, "p", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
      HVMESSAGE msg{};
      ASSERT_TRUE(AwaitResult(&rig.callerQueue, id, &msg)) << "request " << i;
      EXPECT_EQ(0, msg.code);
    }
    EXPECT_GT(rig.executor.EarlyWakeCount(), 0);
    EXPECT_EQ(2u, server.Requests().size());
    rig.executor.Stop();
    rig.executor.Join();
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
}

// An HTTPS request of a cloud engine to a TLS peer whose every byte the test
// sends. The test makes the executor's passes itself (the thread is not
// started) and asks after each whether the thread would sleep there. While the
// peer says nothing the engine waits on its socket: within a few passes (those
// that take in what the socket holds, and the one whose sleep would use up the
// submission's kick) the executor would sleep, where an engine that claimed it
// could move on at once would turn the loop without end. Once the peer's bytes
// are in the socket, or held whole by the connection, it would not sleep.
class SilentPeerRequest {
 public:
  static constexpr int kMostPasses = 10;

  explicit SilentPeerRequest(bool hold_hello) {
    const roadtest::Pki& pki = roadtest::SharedPki();
    EXPECT_TRUE(pki.ca.ok());
    ok_ = schema_.LoadFromMemory(table_.data(), nullptr, 256, 0) == 0 &&
          peer_.Start(pki.server.cert_pem, pki.server.key_pem, hold_hello) &&
          engine_.Init(&schema_, "127.0.0.1", peer_.port(), "") == 0 &&
          engine_.SetProtocol(HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_CLOUD, 0) == 0 &&
          rig_.executor.RegisterComm(&engine_) >= 0;
    if (!ok_) return;
    id_ = HVWCOMMUNICATION::NewCommID();
    ok_ = engine_.CallPathMethod(0, "p", "", 5000, &rig_.callerQueue, "getDeviceList", id_, nullptr) == id_;
  }
  ~SilentPeerRequest() { rig_.executor.UnregisterComm(&engine_); }
  // Started, and the request submitted.
  bool ok() const { return ok_; }
  testsupport::TlsRecordPeer& peer() { return peer_; }
  HVWCOMMEXECUTOR& executor() { return rig_.executor; }

  // Passes until the executor would sleep after one; false when it still
  // would not after kMostPasses.
  bool SleepsWithinAFewPasses() {
    for (int i = 0; i < kMostPasses; ++i) {
      rig_.executor.RunOnce();
      if (rig_.executor.WouldSleep()) return true;
    }
    return false;
  }

  // Blocks until the peer's bytes are in the client's socket (bounded). On
  // loopback they are there when the peer's write returns; this makes sure.
  bool AwaitPeerBytes() {
    HV_HTTPCLIENT* client = engine_.GetClientPool()->ClientAt(0);
    const int fd = client != nullptr ? client->Transport()->GetSocket() : -1;
    return fd >= 0 && plat::socket_poll(fd, plat::kReadyRead, 10000) > 0;
  }
  void Send(const std::string& bytes) {
    peer_.SendRaw(bytes);
    ASSERT_TRUE(AwaitPeerBytes());
  }

  // Passes until the peer has shaken hands and read the request head, then
  // hands the connection to the test.
  bool AwaitRequest() {
    return testsupport::WaitFor([&] {
      rig_.executor.RunOnce();
      return peer_.RequestSeen();
    }) && peer_.AwaitRequest();
  }

  // The whole reply the peer sends (in one record, or cut into two).
  static const std::string& Reply() {
    static const std::string reply =
        roadtest::JsonReply("{\"errorCode\":0,\"error_code\":0,\"total\":7,\"name\":\"" + std::string(60, 'n') + "\"}");
    return reply;
  }

  // Every byte of the reply is in the socket or held by the connection: the
  // executor would not sleep before any pass until the reply is read, as a
  // sleep on a socket with nothing more to come would last its whole period.
  void ExpectRepliedWithoutASleep() {
    for (int i = 0; i < kMostPasses; ++i) {
      ASSERT_FALSE(rig_.executor.WouldSleep()) << "before pass " << i;
      rig_.executor.RunOnce();
      HVMESSAGE msg{};
      if (msgq_fetch_by_id(static_cast<uint32_t>(id_), &msg, 1, &rig_.callerQueue) == 0) {
        EXPECT_EQ(0, msg.code);
        return;
      }
    }
    FAIL() << "no reply after " << kMostPasses << " passes";
  }

 private:
  std::vector<char> table_ = roadtest::CloudTable();
  CommConfig schema_;
  plat::FakeClock clock_;
  plat::ScopedClockSource scoped_{&clock_};
  roadtest::Rig rig_;
  testsupport::TlsRecordPeer peer_;
  HVWCOMMUNICATION engine_;
  int32_t id_ = 0;
  bool ok_ = false;
};

// The client's hello is out and the server has not answered: the handshake
// waits to read, even though the request behind it waits to be written. The
// server's flight wakes it.
TEST(CommWake, HandshakeWaitingForTheServerLetsTheExecutorSleep) {
  SilentPeerRequest run(true);
  ASSERT_TRUE(run.ok());
  ASSERT_TRUE(testsupport::WaitFor([&] {
    run.executor().RunOnce();
    return run.peer().HelloSeen();
  }));
  EXPECT_TRUE(run.SleepsWithinAFewPasses());
  run.peer().Release();
  ASSERT_TRUE(run.AwaitPeerBytes());
  EXPECT_FALSE(run.executor().WouldSleep());
  ASSERT_TRUE(run.AwaitRequest());
  EXPECT_EQ(0u, run.peer().request().rfind("POST /", 0)) << run.peer().request();
  EXPECT_TRUE(run.SleepsWithinAFewPasses());
  run.Send(run.peer().Records({SilentPeerRequest::Reply()})[0]);
  run.ExpectRepliedWithoutASleep();
}

// The reply in two TLS records. Half of the second one held by the connection
// is nothing to read yet: the executor would sleep on the socket until the
// rest comes. Both records in one segment are read whole from the
// connection's buffer: the socket has nothing more to say, and a sleep on it
// would last the executor's whole period.
TEST(CommWake, RecordsHeldByTheConnectionAreReadyOnlyWhenWhole) {
  const struct {
    const char* name;
    bool half_second;
  } cases[] = {
      {"one record and a half, then the rest", true},
      {"two whole records in one segment", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SilentPeerRequest run(false);
    ASSERT_TRUE(run.ok());
    ASSERT_TRUE(run.AwaitRequest());
    // Waiting for the reply, with nothing of it come: asleep (and the kick of
    // the submission used up, so that it wakes nothing below).
    ASSERT_TRUE(run.SleepsWithinAFewPasses());
    const std::string& reply = SilentPeerRequest::Reply();
    const size_t cut = reply.size() / 2;
    const std::vector<std::string> records = run.peer().Records({reply.substr(0, cut), reply.substr(cut)});
    if (c.half_second) {
      const size_t half = records[1].size() / 2;
      run.Send(records[0] + records[1].substr(0, half));
      EXPECT_TRUE(run.SleepsWithinAFewPasses());
      run.Send(records[1].substr(half));
    } else {
      run.Send(records[0] + records[1]);
    }
    run.ExpectRepliedWithoutASleep();
  }
}

// A reply that never comes: the request's own time-out still ends it on the
// injected clock (the engine has pending work, so no pass passes over it).
TEST(CommWake, TimeOutFiresOnTheFakeClock) {
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  server.KeepRequests();
  ASSERT_EQ(0, server.StartHttp());
  standin::LoopbackCase silent = roadtest::ReplyCase("{\"errorCode\":0}");
  silent.stall_ms = 30000;
  server.AddCase(silent);
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
  ASSERT_EQ(0, engine.SetProtocol(HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_BUSINESS_CLOUD, 0));
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id, engine.CallPathMethod(0, "p", "", 3000, &rig.callerQueue, "getDeviceList", id, nullptr));
  HVMESSAGE msg{};
  // The request is out and waiting; just before its time-out nothing ends it.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    rig.executor.RunOnce();
    return server.Requests().size() == 1;
  }));
  clock.AdvanceMs(2900);
  for (int i = 0; i < 3; ++i) rig.executor.RunOnce();
  EXPECT_NE(0, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue));
  EXPECT_EQ(0, engine.IsIdle());
  clock.AdvanceMs(200);
  rig.executor.RunOnce();
  ASSERT_EQ(0, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue));
  EXPECT_EQ(HV_COMM_TIMEOUT, msg.code);
  EXPECT_EQ(1, engine.IsIdle());
  rig.executor.UnregisterComm(&engine);
  server.Stop();
}

// The cloud schema, a fake clock and an executor driven by the test.
struct IdleRig {
  IdleRig() : table(roadtest::CloudTable()), loaded(schema.LoadFromMemory(table.data(), nullptr, 256, 0) == 0) {}
  std::vector<char> table;
  CommConfig schema;
  bool loaded;
  plat::FakeClock clock;
  plat::ScopedClockSource scoped{&clock};
  roadtest::Rig rig;
};

// An HTTP cloud engine to a port nothing answers, registered with the rig.
void RegisterIdleEngine(HVWCOMMUNICATION* engine, CommConfig* schema, roadtest::Rig* rig) {
  ASSERT_EQ(0, engine->Init(schema, "127.0.0.1", 9, ""));
  ASSERT_EQ(0, engine->SetProtocol(HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_BUSINESS_CLOUD, 0));
  ASSERT_GE(rig->executor.RegisterComm(engine), 0);
}

// Fills the first queue block and opens a second (which expires sixty seconds
// after it empties), then cancels every request: the engine is idle.
void OpenSecondQueueBlock(HVWCOMMUNICATION* engine) {
  std::vector<int32_t> ids;
  for (int i = 0; i < COMM_METHOD_SLOTS + 1; ++i)
    ids.push_back(engine->CallPathMethod(0, "p", "", 5000, nullptr, "getDeviceList", -1, nullptr));
  ASSERT_EQ(2, engine->QueueBlockCount());
  for (int32_t id : ids) ASSERT_EQ(0, engine->CancelMethod(id));
  ASSERT_EQ(1, engine->IsIdle());
}

// The results a pass ends are all in the caller's queue before the caller is
// woken, once for the pass: a caller woken per result takes one, sleeps again
// and is woken for the next. Three requests that time out in the same pass
// run the queue's post hook (the caller's wake) once.
TEST(CommWake, ResultsEndedInOnePassWakeTheCallerOnce) {
  IdleRig idle;
  ASSERT_TRUE(idle.loaded);
  roadtest::Rig& rig = idle.rig;
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttp());
  for (int i = 0; i < 3; ++i) {
    standin::LoopbackCase silent = roadtest::ReplyCase("{\"errorCode\":0}");
    silent.stall_ms = 30000;  // ended by Stop()
    server.AddCase(silent);
  }
  int wakes = 0;
  msgq_set_post_hook([](void* n) { ++*static_cast<int*>(n); }, &wakes, &rig.callerQueue);
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&idle.schema, "127.0.0.1", server.port(), ""));
  ASSERT_EQ(0, engine.SetProtocol(HVWCOMM_PROTOCOL_HTTP | HVWCOMM_PROTOCOL_BUSINESS_CLOUD, 0));
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(HVWCOMMUNICATION::NewCommID());
    ASSERT_EQ(ids.back(), engine.CallPathMethod(0, "p", "", 3000, &rig.callerQueue, "getDeviceList", ids.back(), nullptr));
  }
  // Every request is out and awaits its answer.
  ClientPool* pool = engine.GetClientPool();
  ASSERT_TRUE(testsupport::WaitFor([&] {
    rig.executor.RunOnce();
    for (int32_t i = 0; i < 3; ++i) {
      HV_HTTPCLIENT* c = pool->ClientAt(i);
      if (c == nullptr || c->Transport()->IsConnected() == 0 || (c->WantedEvents() & 6) != 0) return false;
    }
    return true;
  }));
  EXPECT_EQ(0, wakes);
  idle.clock.AdvanceMs(3100);
  rig.executor.RunOnce();
  for (int32_t id : ids) {
    HVMESSAGE msg{};
    ASSERT_EQ(0, msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue));
    EXPECT_EQ(HV_COMM_TIMEOUT, msg.code);
  }
  EXPECT_EQ(1, wakes);
  msgq_set_post_hook(nullptr, nullptr, &rig.callerQueue);
  rig.executor.UnregisterComm(&engine);
  server.Stop();
}

// An idle engine is passed over, yet its second queue block still goes once
// sixty seconds have passed, and not before.
TEST(CommWake, IdleEngineStillDropsItsExpiredQueueBlock) {
  IdleRig idle;
  ASSERT_TRUE(idle.loaded);
  plat::FakeClock& clock = idle.clock;
  roadtest::Rig& rig = idle.rig;
  CommConfig& schema = idle.schema;
  HVWCOMMUNICATION engine;
  RegisterIdleEngine(&engine, &schema, &rig);
  rig.executor.RunOnce();  // nothing to expire yet: the deadline is set aside
  OpenSecondQueueBlock(&engine);
  if (HasFatalFailure()) return;
  const struct {
    int64_t advanceMs;
    int blocks;
  } steps[] = {{1000, 2}, {58000, 2}, {2000, 1}, {120000, 1}};
  for (const auto& s : steps) {
    clock.AdvanceMs(s.advanceMs);
    rig.executor.RunOnce();
    EXPECT_EQ(s.blocks, engine.QueueBlockCount()) << "after " << s.advanceMs << " ms more";
  }
  rig.executor.UnregisterComm(&engine);
}

// Engines whose sweeps fall due together (304 connections used together
// expire together) sweep a few per pass: after a pass that used up its sweeps
// the rest wait for the gap, and the executor parks until then.
TEST(CommWake, SweepsDueTogetherAreSpreadOverPasses) {
  IdleRig idle;
  ASSERT_TRUE(idle.loaded);
  plat::FakeClock& clock = idle.clock;
  roadtest::Rig& rig = idle.rig;
  CommConfig& schema = idle.schema;
  constexpr int kEngines = COMM_EXECUTOR_SWEEPS_PER_PASS + 6;
  std::vector<std::unique_ptr<HVWCOMMUNICATION>> engines;
  for (int i = 0; i < kEngines; ++i) {
    engines.emplace_back(new HVWCOMMUNICATION());
    RegisterIdleEngine(engines.back().get(), &schema, &rig);
  }
  if (HasFatalFailure()) return;
  // The first sweeps find nothing; they are spread too.
  rig.executor.RunOnce();
  clock.AdvanceMs(COMM_EXECUTOR_SWEEP_GAP_MS);
  rig.executor.RunOnce();
  // Every engine gets a second queue block that expires sixty seconds on.
  for (auto& engine : engines) OpenSecondQueueBlock(engine.get());
  if (HasFatalFailure()) return;
  auto swept = [&] {
    int n = 0;
    for (auto& engine : engines) n += engine->QueueBlockCount() == 1 ? 1 : 0;
    return n;
  };
  clock.AdvanceMs(61000);
  rig.executor.RunOnce();
  EXPECT_EQ(COMM_EXECUTOR_SWEEPS_PER_PASS, swept());
  rig.executor.RunOnce();  // within the gap: no sweep, whatever is due
  EXPECT_EQ(COMM_EXECUTOR_SWEEPS_PER_PASS, swept());
  EXPECT_EQ(clock.MonotonicMs() + COMM_EXECUTOR_SWEEP_GAP_MS, rig.executor.NextDueMs());
  clock.AdvanceMs(COMM_EXECUTOR_SWEEP_GAP_MS);
  rig.executor.RunOnce();
  EXPECT_EQ(kEngines, swept());
  for (auto& engine : engines) rig.executor.UnregisterComm(engine.get());
}

}  // namespace
