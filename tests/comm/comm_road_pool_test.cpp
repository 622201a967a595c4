// Comm executor registration, client pool shapes and keep-alive expiry on the
// injected clock, with the HTTPS stand-in as the endpoint.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm_road_fixture.h"
#include "net/http_client.h"

namespace {

TEST(RoadExecutor, RegistersAtMost368EnginesAndUnregistersOnlyKnownOnes) {
  HVWCOMMEXECUTOR ex;
  EXPECT_EQ(-1, ex.InitSlots(0));
  ASSERT_EQ(0, ex.InitSlots(COMM_EXECUTOR_SLOTS));
  EXPECT_EQ(-1, ex.SetOutQueue(nullptr));
  std::vector<std::unique_ptr<HVWCOMMUNICATION>> engines;
  for (int i = 0; i < COMM_EXECUTOR_SLOTS; ++i) {
    engines.emplace_back(new HVWCOMMUNICATION());
    ASSERT_EQ(i, ex.RegisterComm(engines.back().get()));
  }
  HVWCOMMUNICATION extra;
  EXPECT_EQ(-1, ex.RegisterComm(&extra));
  EXPECT_EQ(-1, ex.RegisterComm(nullptr));
  EXPECT_EQ(-1, ex.UnregisterComm(&extra));
  EXPECT_EQ(-1, ex.UnregisterComm(nullptr));
  ASSERT_EQ(0, ex.UnregisterComm(engines[7].get()));
  EXPECT_EQ(7, ex.RegisterComm(&extra));
  EXPECT_EQ(1, ex.IsIdle());
  EXPECT_STREQ("comm executor", ex.GetName());
  ex.UnregisterComm(&extra);
}

TEST(RoadPool, ShapeFollowsTheProtocolWordAndTheFirstSetUpStays) {
  struct Case {
    uint32_t word;
    int32_t serial;
    bool pool;
    int32_t type;
    int32_t size;
    int32_t keepAlive;
  };
  const Case cases[] = {
      {0x40004, 0, true, CLIENT_POOL_TYPE_HTTPS, 10, 1}, {0x40002, 1, true, CLIENT_POOL_TYPE_HTTPS, 10, 1},
      {0x20002, 1, true, CLIENT_POOL_TYPE_HTTP, 1, 0},   {0x20008, 0, true, CLIENT_POOL_TYPE_HTTP, 128, 0},
      {0x60004, 0, true, CLIENT_POOL_TYPE_HTTPS, 10, 1}, {0x10001, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    HVWCOMMUNICATION engine;
    ASSERT_EQ(0, engine.SetProtocol(c.word, c.serial));
    ClientPool* pool = engine.GetClientPool();
    if (!c.pool) {
      EXPECT_EQ(nullptr, pool);
      continue;
    }
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(c.type, pool->Type());
    EXPECT_EQ(c.size, pool->Size());
    EXPECT_EQ(c.keepAlive, pool->IsKeepAlive());
    // A second set-up keeps the first pool.
    engine.SetProtocol(c.type == CLIENT_POOL_TYPE_HTTPS ? 0x20002 : 0x40004, 1);
    EXPECT_EQ(pool, engine.GetClientPool());
    EXPECT_EQ(c.size, pool->Size());
    EXPECT_EQ(c.type, pool->Type());
  }
}

TEST(RoadPool, BorrowRecycleAndForeignClients) {
  ClientPool pool;
  EXPECT_EQ(-1, pool.Init(2, 4));
  ASSERT_EQ(0, pool.Init(CLIENT_POOL_TYPE_HTTP, 2));
  EXPECT_EQ(-1, pool.Init(CLIENT_POOL_TYPE_HTTP, 2));
  HV_HTTPCLIENT* a = pool.GetAvaliableClient();
  HV_HTTPCLIENT* b = pool.GetAvaliableClient();
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(nullptr, pool.GetAvaliableClient());
  EXPECT_EQ(0, pool.HasAvaliableClient());
  HV_HTTPCLIENT foreign;
  EXPECT_EQ(-1, pool.Recycle(&foreign));
  EXPECT_EQ(0, pool.Recycle(nullptr));
  EXPECT_EQ(0, pool.Recycle(b));
  EXPECT_EQ(1, pool.HasAvaliableClient());
  EXPECT_EQ(b, pool.GetAvaliableClient());
}

// A client back in its pool holds no reply buffer: after a reply far larger
// than the buffer's first size, and after a small one on the same kept
// connection, the pooled client's buffer is gone while each reply was read whole.
TEST(RoadPool, ReturnedClientsGiveTheirReplyBufferUp) {
  const roadtest::Pki& pki = roadtest::SharedPki();
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttps(pki.server));
  const std::string pad(300000, 'p');
  server.AddCase(roadtest::ReplyCase("{\"errorCode\":0,\"result\":{\"pad\":\"" + pad + "\",\"total\":7}}"));
  server.AddCase(roadtest::ReplyCase("{\"errorCode\":0,\"result\":{\"total\":8}}"));
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
  engine.SetProtocol(0x40004, 0);
  rig.executor.RegisterComm(&engine);
  for (int32_t want : {7, 8}) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    ASSERT_EQ(id, engine.CallPathMethod(0, "p", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
    HVMESSAGE msg{};
    ASSERT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
    EXPECT_EQ(0, msg.code);
    int32_t total = -1;
    EXPECT_EQ(0, engine.GetValueInt(&total, "total", id, "getDeviceList"));
    EXPECT_EQ(want, total);
    ASSERT_NE(nullptr, engine.GetClientPool()->ClientAt(0));
    EXPECT_EQ(0, engine.GetClientPool()->ClientAt(0)->ResponseCapacity());
    EXPECT_EQ(1, engine.GetClientPool()->IsConnected(0));
  }
  EXPECT_EQ(1, server.Connections());
  rig.executor.UnregisterComm(&engine);
  server.Stop();
}

// An HTTPS cloud engine on the injected clock (t0 = 1700000000 s) with its
// loopback server; unregistered and stopped when it goes.
struct ClockedCloudEngine {
  int Start() {
    if (schema.LoadFromMemory(table.data(), nullptr, 256, 0) != 0) return -1;
    if (server.StartHttps(roadtest::SharedPki().server) != 0) return -1;
    if (engine.Init(&schema, "127.0.0.1", server.port(), "") != 0) return -1;
    engine.SetProtocol(0x40004, 0);
    rig.executor.RegisterComm(&engine);
    return 0;
  }
  ~ClockedCloudEngine() {
    rig.executor.UnregisterComm(&engine);
    server.Stop();
  }
  plat::FakeClock clock{5000, 1700000000000LL};
  plat::ScopedClockSource scoped{&clock};
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  standin::LoopbackServer server;
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
};

// One HTTPS connection: closed by the first pass after 20 s idle; a reuse at
// t = 10 s moves its expiry to t = 30 s.
TEST(RoadPool, KeepAliveExpiryOnTheInjectedClock) {
  ClockedCloudEngine setup;
  ASSERT_EQ(0, setup.Start());
  plat::FakeClock& clock = setup.clock;
  standin::LoopbackServer& server = setup.server;
  roadtest::Rig& rig = setup.rig;
  HVWCOMMUNICATION& engine = setup.engine;
  for (int i = 0; i < 3; ++i) server.AddCase(roadtest::ReplyCase("{\"errorCode\":0}"));
  ClientPool* pool = engine.GetClientPool();
  const int64_t t0 = 1700000000;
  auto request = [&]() {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    EXPECT_EQ(id, engine.CallPathMethod(0, "p", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr));
    HVMESSAGE msg{};
    EXPECT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
    EXPECT_EQ(0, msg.code);
  };

  request();  // t = 0
  EXPECT_EQ(t0 + 20, pool->ExpiryOf(0));
  EXPECT_EQ(1, pool->IsConnected(0));
  clock.AdvanceMs(10000);
  request();  // t = 10: reused
  EXPECT_EQ(1, server.Connections());
  EXPECT_EQ(t0 + 30, pool->ExpiryOf(0));
  clock.AdvanceMs(15000);  // t = 25
  rig.executor.RunOnce();
  EXPECT_EQ(1, pool->IsConnected(0));
  clock.AdvanceMs(6000);  // t = 31
  rig.executor.RunOnce();
  EXPECT_EQ(0, pool->IsConnected(0));
  EXPECT_EQ(0, pool->ExpiryOf(0));

  // A fresh connection used at t = 31 is gone after 20 s without reuse.
  request();
  EXPECT_EQ(2, server.Connections());
  clock.AdvanceMs(20000);
  rig.executor.RunOnce();
  EXPECT_EQ(1, pool->IsConnected(0));  // t = 51 is not past the expiry yet
  clock.AdvanceMs(1000);
  rig.executor.RunOnce();
  EXPECT_EQ(0, pool->IsConnected(0));
}

// Servers close kept connections after a few idle seconds, well inside the
// pool's 20 s: a request after that goes out on a new connection (the pool
// client looks before reusing), never fails as a network failure.
TEST(RoadPool, KeptConnectionTheServerClosedIsNotReused) {
  ClockedCloudEngine setup;
  ASSERT_EQ(0, setup.Start());
  standin::LoopbackServer& server = setup.server;
  HVWCOMMUNICATION& engine = setup.engine;
  standin::LoopbackCase first = roadtest::ReplyCase("{\"errorCode\":0,\"result\":{\"total\":1}}");
  first.close_after = true;  // the idle close, at once instead of after 5 s
  server.AddCase(first);
  server.AddCase(roadtest::ReplyCase("{\"errorCode\":0,\"result\":{\"total\":2}}"));
  ClientPool* pool = engine.GetClientPool();
  for (int32_t want : {1, 2}) {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    ASSERT_EQ(id, engine.CallPathMethod(0, "p", "", 5000, &setup.rig.callerQueue, "getDeviceList", id, nullptr));
    HVMESSAGE msg{};
    ASSERT_EQ(0, roadtest::DriveUntil(&setup.rig.executor, &setup.rig.callerQueue, id, &msg));
    EXPECT_EQ(0, msg.code) << want;
    int32_t total = -1;
    EXPECT_EQ(0, engine.GetValueInt(&total, "total", id, "getDeviceList"));
    EXPECT_EQ(want, total);
    if (want == 1) {
      ASSERT_EQ(1, pool->IsConnected(0));
      setup.clock.AdvanceMs(6000);
      // Wait on the kept socket (no sleep) until the server's close is there.
      const int fd = pool->ClientAt(0)->Transport()->GetSocket();
      ASSERT_GT(plat::socket_poll(fd, plat::kReadyRead, 5000), 0);
    }
  }
  EXPECT_EQ(2, server.Connections());
}

// A host change closes keep-alive clients; the next request connects anew.
TEST(RoadPool, HostChangeAndConnectivityResetCloseKeepAliveClients) {
  const roadtest::Pki& pki = roadtest::SharedPki();
  std::vector<char> table = roadtest::CloudTable();
  CommConfig schema;
  ASSERT_EQ(0, schema.LoadFromMemory(table.data(), nullptr, 256, 0));
  standin::LoopbackServer server;
  ASSERT_EQ(0, server.StartHttps(pki.server));
  for (int i = 0; i < 3; ++i) server.AddCase(roadtest::ReplyCase("{\"errorCode\":0}"));
  roadtest::Rig rig;
  HVWCOMMUNICATION engine;
  ASSERT_EQ(0, engine.Init(&schema, "127.0.0.1", server.port(), ""));
  engine.SetProtocol(0x40004, 0);
  rig.executor.RegisterComm(&engine);
  auto request = [&]() {
    int32_t id = HVWCOMMUNICATION::NewCommID();
    engine.CallPathMethod(0, "p", "", 5000, &rig.callerQueue, "getDeviceList", id, nullptr);
    HVMESSAGE msg{};
    EXPECT_EQ(0, roadtest::DriveUntil(&rig.executor, &rig.callerQueue, id, &msg));
  };
  request();
  EXPECT_EQ(1, engine.GetClientPool()->IsConnected(0));
  engine.SetIPDomain("127.0.0.1", server.port(), "");
  EXPECT_EQ(0, engine.GetClientPool()->IsConnected(0));
  request();
  rig.executor.ResetConnections();
  EXPECT_EQ(0, engine.GetClientPool()->IsConnected(0));
  request();
  EXPECT_EQ(3, server.Connections());
  rig.executor.UnregisterComm(&engine);
  server.Stop();
}

}  // namespace
