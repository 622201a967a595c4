// Media transfer of a device engine end to end: the "getmediadata" request goes
// to the HTTP stand-in, the media bytes come from a plain TCP peer the test opens
// on 127.0.0.1; results reach the caller's queue under the request's comm id.
// Also: the reply types read for the first comm only, and the table-entry writer
// for groups of named instances.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "comm_road_fixture.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "util/ringbuf.h"

namespace {

// Accepts one connection, writes the bytes, then holds the connection open (or
// closes it at once) until stopped.
class RoadMediaPeer {
 public:
  ~RoadMediaPeer() { Stop(); }
  bool Start(const std::string& bytes, bool closeAfterSend) {
    return peer_.Listen([this, bytes, closeAfterSend](int conn) {
      while (!peer_.stopping() && held_.load()) plat::socket_poll(conn, plat::kReadyRead, 10);
      size_t sent = 0;
      while (!peer_.stopping() && sent < bytes.size()) {
        int64_t n = plat::socket_send(conn, bytes.data() + sent, bytes.size() - sent);
        if (n > 0)
          sent += static_cast<size_t>(n);
        else
          plat::socket_poll(conn, plat::kReadyWrite, 10);
      }
      while (!peer_.stopping() && !closeAfterSend) plat::socket_poll(conn, plat::kReadyRead, 10);
    });
  }
  void Stop() { peer_.Stop(); }
  // Holds the bytes back until Release, so a test can see the transfer running.
  void Hold() { held_ = true; }
  void Release() { held_ = false; }
  uint16_t port() const { return peer_.port(); }
  int accepted() const { return peer_.accepted(); }

 private:
  roadtest::OnePeer peer_;
  std::atomic<bool> held_{false};
};

class RoadMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
    server.KeepRequests();
    ASSERT_EQ(0, server.StartHttp());
    ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
    ASSERT_EQ(0, engine.SetProtocol(0x20002, 1));
    ASSERT_GE(rig.executor.RegisterComm(&engine), 0);
  }
  void TearDown() override {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  // Submits "getmediadata" and waits for the request's own result {id, 0, 0}.
  int32_t StartTransfer(int32_t remSize) {
    server.AddCase(roadtest::ReplyCase("{\"error_code\":0,\"rem_size\":" + std::to_string(remSize) + "}"));
    int32_t id = HVWCOMMUNICATION::NewCommID();
    EXPECT_EQ(0, engine.SetValueChar(id, "clip.mp4", "file", "getmediadata"));
    EXPECT_EQ(id, engine.CallTypedMethod(5, "file", 5000, &rig.callerQueue, "getmediadata", id));
    HVMESSAGE msg{};
    EXPECT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
    EXPECT_EQ(0, msg.code);
    EXPECT_EQ(0u, msg.value);
    return id;
  }
  static std::string Drain(RingBuf* ring) {
    std::string out(static_cast<size_t>(ringbuf_used(ring)), '\0');
    if (!out.empty()) ringbuf_read(&out[0], static_cast<int32_t>(out.size()), ring);
    return out;
  }
  std::vector<char> table = roadtest::MediaDeviceTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
};

TEST_F(RoadMedia, TransferFillsTheRingAndEndsWithTransferDone) {
  std::string data;
  for (int i = 0; i < 40; ++i) data += static_cast<char>('A' + i % 26);
  RoadMediaPeer peer;
  peer.Hold();
  ASSERT_TRUE(peer.Start(data, false));
  engine.SetMediaPort(peer.port());
  RingBuf ring;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 64, &ring));
  ringbuf_write("stale", 5, &ring);  // emptied when the transfer starts
  engine.SetMediaRing(&ring);

  int32_t id = StartTransfer(40);
  EXPECT_EQ(7, engine.GetMediaState());
  peer.Release();
  HVMESSAGE msg{};
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(1, msg.code);
  EXPECT_EQ(0u, msg.value);
  EXPECT_EQ(8, engine.GetMediaState());
  EXPECT_EQ(data, Drain(&ring));
  EXPECT_EQ(1, peer.accepted());
  const std::string body = "{\"method\":\"do\",\"getmediadata\":{\"file\":\"clip.mp4\"}}";
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_NE(std::string::npos, server.Requests()[0].find("\r\n\r\n" + body));
  for (int i = 0; i < 5; ++i) rig.executor.RunOnce();
  EXPECT_EQ(1, msgq_is_empty(&rig.callerQueue));
  peer.Stop();
  ringbuf_reset(1, &ring);
}

// A ring smaller than the transfer: -4 once per full ring, the transfer stays
// active and resumes when the caller has read the ring.
TEST_F(RoadMedia, FullRingReportsMinusFourAndResumesAfterTheCallerReads) {
  std::string data;
  for (int i = 0; i < 40; ++i) data += static_cast<char>('a' + i % 26);
  RoadMediaPeer peer;
  ASSERT_TRUE(peer.Start(data, false));
  engine.SetMediaPort(peer.port());
  RingBuf ring;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 16, &ring));
  engine.SetMediaRing(&ring);

  int32_t id = StartTransfer(40);
  std::string got;
  int fullReports = 0;
  HVMESSAGE msg{};
  for (;;) {
    ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
    if (msg.code != -4) break;
    ++fullReports;
    EXPECT_EQ(7, engine.GetMediaState());
    // Nothing more is posted while the ring stays full.
    for (int i = 0; i < 10; ++i) rig.executor.RunOnce();
    EXPECT_EQ(1, msgq_is_empty(&rig.callerQueue));
    got += Drain(&ring);
    ASSERT_LT(fullReports, 10);
  }
  EXPECT_EQ(1, msg.code);
  EXPECT_GE(fullReports, 1);
  got += Drain(&ring);
  EXPECT_EQ(data, got);
  EXPECT_EQ(8, engine.GetMediaState());
  peer.Stop();
  ringbuf_reset(1, &ring);
}

// The peer closes before the announced size: {id, -2, 0} and the engine idles.
TEST_F(RoadMedia, PeerClosingEarlyEndsWithMinusTwo) {
  RoadMediaPeer peer;
  ASSERT_TRUE(peer.Start("0123456789", true));
  engine.SetMediaPort(peer.port());
  RingBuf ring;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 64, &ring));
  engine.SetMediaRing(&ring);
  int32_t id = StartTransfer(40);
  HVMESSAGE msg{};
  ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  EXPECT_EQ(-2, msg.code);
  EXPECT_EQ(8, engine.GetMediaState());
  EXPECT_EQ("0123456789", Drain(&ring));
  peer.Stop();
  ringbuf_reset(1, &ring);
}

// Reply types 1-6 are read for the first comm of a combined request only.
TEST(RoadReplyTypes, ParamRepliesAreReadForTheFirstCommOnly) {
  std::vector<char> table = roadtest::MediaDeviceTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  HVWCOMMUNICATION device;
  ASSERT_EQ(0, device.Init(&schema, "10.0.0.9", 80, ""));
  device.SetProtocol(0x20002, 1);
  CommMethod* m = comm_method_new();
  ASSERT_EQ(0, device.ParseMethod(m, "a [beta b", "alpha"));
  ASSERT_EQ(2, m->iRequestCommNum);
  m->commId = HVWCOMMUNICATION::NewCommID();
  m->iMethodType = 1;
  ASSERT_EQ(0, device.ParseResponse("{\"error_code\":0,\"param\":{\"a\":5,\"b\":6}}", m));
  int32_t v = 0;
  EXPECT_EQ(0, device.GetValueInt(&v, "a", m->commId, "alpha"));
  EXPECT_EQ(5, v);
  EXPECT_EQ(-1, device.GetValueInt(&v, "b", m->commId, "beta"));
  comm_method_delete(m);
}

// Table entries: named instances become "<entry>_<n>" members, in instance
// order and only for the instances stored; a plain table group an array.
TEST(RoadBodies, TableEntryOnNamedInstanceGroup) {
  std::vector<char> table = commtest::SuffixTableSchema();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  HVWCOMMUNICATION device;
  ASSERT_EQ(0, device.Init(&schema, "10.0.0.9", 80, ""));
  device.SetProtocol(0x20002, 1);
  struct Case {
    bool store;
    const char* body;
  };
  const Case cases[] = {
      {true,
       "{\"method\":\"set\",\"forwarding\":{\"rules_1\":{\"proto\":\"udp\",\"port\":\"53\"},"
       "\"rules_3\":{\"proto\":\"tcp\",\"port\":\"80\"},\"acl\":[{\"host\":\"pc1\"}]}}"},
      {false, "{\"method\":\"set\",\"forwarding\":{\"acl\":[]}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CommMethod* m = comm_method_new();
    ASSERT_EQ(0, device.ParseMethod(m, "rules acls", "forwarding"));
    m->commId = HVWCOMMUNICATION::NewCommID();
    m->iMethodType = 2;
    if (c.store) {
      // Stored out of order, and instance 3 with one subkey before instance 1.
      ASSERT_EQ(0, device.SetValueCharInGroupByIndex(m->commId, "tcp", 3, "proto", "rule", "forwarding"));
      ASSERT_EQ(0, device.SetValueIntInGroupByIndex(m->commId, 53, 1, "port", "rule", "forwarding"));
      ASSERT_EQ(0, device.SetValueCharInGroupByIndex(m->commId, "udp", 1, "proto", "rule", "forwarding"));
      ASSERT_EQ(0, device.SetValueIntInGroupByIndex(m->commId, 80, 3, "port", "rule", "forwarding"));
      ASSERT_EQ(0, device.SetValueCharInGroupByIndex(m->commId, "pc1", 0, "host", "acl", "forwarding"));
    }
    ASSERT_EQ(0, device.Create_JSON(m));
    EXPECT_STREQ(c.body, device.RequestText());
    comm_method_delete(m);
  }
}

}  // namespace
