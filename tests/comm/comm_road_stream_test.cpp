// The stream transports end to end: TCP with the engine's command client against
// a plain TCP peer the test opens on 127.0.0.1 (exact request bytes, a reply in
// pieces), and the system buffer's two rings with its time-out on the injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "comm_road_fixture.h"
#include "support/wait_for.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "util/ringbuf.h"

namespace {

std::vector<char> RoadStreamTable() {
  return commtest::MakeTable(
      {
          "start comm 2 4 4 4",
          "status 0 300",
          "end comm",
          "start comm status",
          "a 3 i 0 100",
          "end comm status",
      },
      256);
}

// How the peer hands one piece of the reply to the engine: send() writes it;
// true once the engine has taken it (so the next piece arrives on its own),
// false when it has not within the wait's limit.
using HandOver = std::function<bool(const std::function<void()>& send)>;

// Accepts one connection, reads `expectBytes`, then hands over each reply piece.
class RoadTcpPeer {
 public:
  ~RoadTcpPeer() { Stop(); }
  bool Start(size_t expectBytes, std::vector<std::string> pieces, HandOver handOver) {
    handOver_ = std::move(handOver);
    return peer_.Listen([this, expectBytes, pieces](int conn) {
      char buf[512];
      size_t got = 0;
      while (!peer_.stopping() && got < expectBytes) {
        if (!(plat::socket_poll(conn, plat::kReadyRead, 10) & plat::kReadyRead)) continue;
        int64_t n = plat::socket_recv(conn, buf, sizeof buf);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        std::lock_guard<std::mutex> lock(mu_);
        received_.append(buf, static_cast<size_t>(n));
      }
      for (const std::string& p : pieces) {
        EXPECT_TRUE(handOver_([&] { plat::socket_send(conn, p.data(), p.size()); })) << "not taken: " << p;
      }
      while (!peer_.stopping()) plat::socket_poll(conn, plat::kReadyRead, 10);
    });
  }
  void Stop() { peer_.Stop(); }
  uint16_t port() const { return peer_.port(); }
  std::string received() {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
  }

 private:
  std::mutex mu_;
  std::string received_;
  HandOver handOver_;
  roadtest::OnePeer peer_;
};

// The executor's thread sleeps now: nothing but a socket, a kick or the
// period can end the sleep it is in.
bool Sleeping(const HVWCOMMEXECUTOR& executor) {
  const int64_t begun = executor.SleepsBegun();
  return begun > executor.SleepsEnded();
}

TEST(RoadStream, TcpCommandClientSendsTheJsonAndReadsABalancedReply) {
  std::vector<char> table = RoadStreamTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  const std::string body = "{\"msg_id\":300,\"a\":5}";
  roadtest::Rig rig;
  RoadTcpPeer peer;
  // The test's thread makes the passes and sleeps (DriveUntil): a piece is
  // taken once a pass has begun after it came, that is once the second sleep
  // after it has begun.
  const HandOver takenByTheNextPass = [&rig](const std::function<void()>& send) {
    const int64_t sleeps = rig.executor.SleepsBegun();
    send();
    return testsupport::WaitFor([&] { return rig.executor.SleepsBegun() >= sleeps + 2; });
  };
  ASSERT_TRUE(peer.Start(body.size(), {"{\"rval\":-7,\"a\":7,\"x\":{", "\"y\":1}}"}, takenByTheNextPass));
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", peer.port(), ""));
  ASSERT_EQ(0, engine.SetProtocol(0x10001, 0));
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueInt(id, 5, "a", "status"));
  ASSERT_EQ(id, engine.CallCommandMethod("a", 5000, &rig.callerQueue, "status", id));
  // A second request waits until the first has left the command client.
  int32_t id2 = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id2, engine.CallCommandMethod("a", 300, &rig.callerQueue, "status", id2));
  HVMESSAGE msg{};
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(-7, static_cast<int32_t>(msg.value));
  EXPECT_EQ(body, peer.received());
  int32_t a = 0;
  EXPECT_EQ(0, engine.GetValueInt(&a, "a", id, "status"));
  EXPECT_EQ(7, a);
  // The peer answers only once: the second request times out on its own.
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id2, &msg));
  EXPECT_EQ(-2, msg.code);
  EXPECT_EQ(1, engine.IsIdle());
  rig.executor.UnregisterComm(&engine);
  peer.Stop();
}

// With the executor thread sleeping a minute between passes, each piece of the
// reply, sent while it sleeps with nothing else to wake it, wakes it through
// the command client's socket: a piece that did not would wait out the minute.
TEST(RoadStream, TcpReplyPiecesWakeTheSleepingExecutor) {
  std::vector<char> table = RoadStreamTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  const std::string body = "{\"msg_id\":300,\"a\":5}";
  roadtest::Rig rig;
  RoadTcpPeer peer;
  const HandOver wakesTheSleeper = [&rig](const std::function<void()>& send) {
    // Whatever came before is taken, and the thread sleeps again.
    if (!testsupport::WaitFor([&] { return Sleeping(rig.executor); })) return false;
    const int64_t wakes = rig.executor.EarlyWakeCount();
    const int64_t sleeps = rig.executor.SleepsBegun();
    send();
    // Woken before the minute, and asleep again after the pass that took it.
    return testsupport::WaitFor(
        [&] { return rig.executor.EarlyWakeCount() > wakes && rig.executor.SleepsBegun() > sleeps; });
  };
  ASSERT_TRUE(peer.Start(body.size(), {"{\"rval\":0,", "\"a\":", "9}"}, wakesTheSleeper));
  // Frozen time: no pass looks busy, so the executor sleeps after every one.
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", peer.port(), ""));
  ASSERT_EQ(0, engine.SetProtocol(0x10001, 0));
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  rig.executor.SetPeriod(60000);
  ASSERT_EQ(0, rig.executor.Start());
  // The submission's kick ends the sleep the thread is in now, and no later one.
  ASSERT_TRUE(testsupport::WaitFor([&] { return Sleeping(rig.executor); }));
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueInt(id, 5, "a", "status"));
  ASSERT_EQ(id, engine.CallCommandMethod("a", 5000, &rig.callerQueue, "status", id));
  HVMESSAGE msg{};
  ASSERT_TRUE(testsupport::WaitFor(
      [&] { return msgq_fetch_by_id(static_cast<uint32_t>(id), &msg, 1, &rig.callerQueue) == 0; }));
  EXPECT_EQ(0, msg.code);
  rig.executor.Stop();
  rig.executor.Join();
  EXPECT_EQ(body, peer.received());
  int32_t a = 0;
  EXPECT_EQ(0, engine.GetValueInt(&a, "a", id, "status"));
  EXPECT_EQ(9, a);
  rig.executor.UnregisterComm(&engine);
  peer.Stop();
}

TEST(RoadStream, TcpWithoutAClientOfItsOwnFailsWithMinusFive) {
  std::vector<char> table = RoadStreamTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", 9, ""));
  ASSERT_EQ(0, engine.SetProtocol(0x100001, 0));
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id, engine.CallCommandMethod("a", 1000, &rig.callerQueue, "status", id));
  HVMESSAGE msg{};
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(-5, msg.code);
  rig.executor.UnregisterComm(&engine);
}

// Requests go to the send ring as id + text + zero; a reply taken whole from the
// receive ring finishes them; a full send ring times out on the injected clock.
TEST(RoadStream, SystemBufferRingsCarryRequestAndReply) {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped(&clock);
  std::vector<char> table = RoadStreamTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", 0, ""));
  ASSERT_EQ(0, engine.SetProtocol(0x80001, 0));
  RingBuf recvRing, sendRing;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 256, &recvRing));
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 256, &sendRing));
  engine.SetSysBuffer(1000, &recvRing, &sendRing);
  ASSERT_GE(rig.executor.RegisterComm(&engine), 0);

  int32_t id = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(0, engine.SetValueInt(id, 5, "a", "status"));
  ASSERT_EQ(id, engine.CallCommandMethod("a", 1000, &rig.callerQueue, "status", id));
  for (int i = 0; i < 3; ++i) rig.executor.RunOnce();
  const std::string body = "{\"msg_id\":300,\"a\":5}";
  ASSERT_EQ(static_cast<int32_t>(4 + body.size() + 1), ringbuf_used(&sendRing));
  int32_t sentId = 0;
  ringbuf_read(&sentId, 4, &sendRing);
  EXPECT_EQ(id, sentId);
  std::string text(body.size() + 1, '?');
  ringbuf_read(&text[0], static_cast<int32_t>(text.size()), &sendRing);
  EXPECT_EQ(body + std::string(1, '\0'), text);
  EXPECT_EQ(1, msgq_is_empty(&rig.callerQueue));

  const std::string reply = "{\"rval\":-3,\"a\":9}";
  ringbuf_write(&id, 4, &recvRing);
  ringbuf_write(reply.c_str(), static_cast<int32_t>(reply.size() + 1), &recvRing);
  HVMESSAGE msg{};
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(0, msg.code);
  EXPECT_EQ(-3, static_cast<int32_t>(msg.value));
  int32_t a = 0;
  EXPECT_EQ(0, engine.GetValueInt(&a, "a", id, "status"));
  EXPECT_EQ(9, a);
  EXPECT_EQ(0, ringbuf_used(&recvRing));

  // No room in the send ring: retried each pass, -2 once the time-out has passed.
  std::vector<char> filler(250, 'f');
  ringbuf_write(filler.data(), static_cast<int32_t>(filler.size()), &sendRing);
  int32_t id2 = HVWCOMMUNICATION::NewCommID();
  ASSERT_EQ(id2, engine.CallCommandMethod("a", 1000, &rig.callerQueue, "status", id2));
  for (int i = 0; i < 3; ++i) rig.executor.RunOnce();
  clock.AdvanceMs(900);
  rig.executor.RunOnce();
  EXPECT_EQ(-3, msgq_fetch_by_id(static_cast<uint32_t>(id2), &msg, 1, &rig.callerQueue));
  clock.AdvanceMs(200);
  rig.executor.RunOnce();
  ASSERT_EQ(0, msgq_fetch_by_id(static_cast<uint32_t>(id2), &msg, 1, &rig.callerQueue));
  EXPECT_EQ(-2, msg.code);
  EXPECT_EQ(250, ringbuf_used(&sendRing));
  rig.executor.UnregisterComm(&engine);
  ringbuf_reset(1, &recvRing);
  ringbuf_reset(1, &sendRing);
}

}  // namespace
