/*
 * Drives the accepting side of TCP over real loopback sockets, from the listening server to the
 * connection object that wraps an accepted socket. The server tests open on port 0, ask for the
 * port the system chose and connect to it, then watch what the accept path does with the
 * connection. That path runs on the server's own thread after Start, or on the test's thread
 * through AcceptOnce, so results from the thread are awaited before they are checked. The fixture
 * tests skip the server: they attach one end of a socket pair to the connection and move a fake
 * clock by hand to reach its time-outs.
 */
#include "net/internal/tcp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "support/wait_for.h"
#include "util/bytestream.h"
#include "util/net_addr.h"
#include "util/ringbuf.h"
#include "util/thread_record.h"

namespace {

// The bytes are copied in memory order, so the value is in network byte order on any host; a
// little-endian machine sees 0x0100007F.
uint32_t TcpServerLoopbackNet() {
  uint8_t b[4] = {127, 0, 0, 1};
  uint32_t v;
  memcpy(&v, b, 4);
  return v;
}

// A blocking client socket connected to 127.0.0.1:port.
int TcpServerConnect(int32_t port) {
  // The connect can succeed once the kernel has queued the connection, before the server accepts
  // it, so callers still wait for the accept. The caller closes the returned socket.
  int fd = -1;
  if (plat::socket_open_stream(plat::kSockInet4, 0, &fd) != HV_PLAT_OK) return -1;
  plat::SocketAddress to;
  to.family = plat::kSockInet4;
  to.port = static_cast<uint16_t>(port);
  net_text_to_addr(NET_FAMILY_IPV4, "127.0.0.1", to.addr);
  if (plat::socket_connect(fd, to) != HV_PLAT_OK) {
    plat::socket_close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes or 5 s pass: true when the peer closed.
bool TcpServerPeerClosed(int fd) {
  // 500 polls of 10 ms make the 5 s. Bytes that arrive are dropped and the loop goes on; only an
  // end of stream or a hard error counts as closed.
  for (int i = 0; i < 500; ++i) {
    int ready = plat::socket_poll(fd, plat::kReadyRead, 10);
    if (ready > 0) {
      char b[16];
      int64_t n = plat::socket_recv(fd, b, sizeof(b));
      if (n == 0) return true;
      if (n < 0 && n != HV_PLAT_WOULD_BLOCK) return true;  // reset counts as closed
    }
  }
  return false;
}

class RefusingServer : public HVTCPSERVER {
 public:
  RefusingServer() : HVTCPSERVER(0, 1) {}
  testsupport::Noted<int> offered{0};
  testsupport::Noted<int> last_socket{-1};
  int OnAccept(int socket, const char* peer) override {
    last_socket.store(socket);
    // Counts only a peer text that matches exactly, so a test waiting for offered to reach 1 also
    // checks the address handed to OnAccept.
    if (strcmp(peer, "127.0.0.1") == 0) offered.fetch_add(1);
    return -1;
  }
};

TEST(TcpServerTest, OnAcceptRefusalClosesTheConnection) {
  RefusingServer server;
  server.SetAddress(0, TcpServerLoopbackNet());
  ASSERT_EQ(0, server.Open());
  int32_t port = server.GetListenPort();
  ASSERT_GT(port, 0);
  ASSERT_EQ(0, server.Start());
  int fd = TcpServerConnect(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return server.offered.load() == 1; }));
  EXPECT_TRUE(TcpServerPeerClosed(fd));
  plat::socket_close(fd);
  EXPECT_EQ(0, server.Stop());
  EXPECT_EQ(-1, server.Stop());  // already joined
}

struct TcpServerCallbackLog {
  testsupport::Noted<int> calls{0};
  testsupport::Noted<int> socket{-1};
  char peer[HV_TCPSERVER_PEER_TEXT_SIZE] = {};
  void* user = nullptr;
};

void TcpServerRecordAccept(int socket, const char* peer, void* user) {
  auto* log = static_cast<TcpServerCallbackLog*>(user);
  strncat(log->peer, peer, sizeof(log->peer) - 1);
  log->user = user;
  log->socket.store(socket);
  // Counted last: the test waits for calls to reach 1 and then reads peer, user and socket, which
  // must be filled in by then.
  log->calls.fetch_add(1);
}

TEST(TcpServerTest, CallbackOwnsTheAcceptedSocket) {
  // Declared before the server so that it is destroyed after it; the accept thread holds a pointer
  // to this log.
  TcpServerCallbackLog log;
  HVTCPSERVER server(0, 1);
  server.SetAddress(0, TcpServerLoopbackNet());
  server.SetAcceptCallback(&TcpServerRecordAccept, &log);
  ASSERT_EQ(0, server.Open());
  ASSERT_EQ(0, server.Start());
  int fd = TcpServerConnect(server.GetListenPort());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return log.calls.load() == 1; }));
  EXPECT_STREQ("127.0.0.1", log.peer);
  EXPECT_EQ(&log, log.user);
  // The server left it open: bytes pass both ways.
  HVTCPSERVERCLIENT conn;
  conn.Attach(log.socket.load());
  EXPECT_EQ(4, static_cast<int>(plat::socket_send(fd, "ping", 4)));
  char buf[8] = {};
  // Without this, Recv could block inside the WaitFor step; non-blocking, it answers -3 until the
  // bytes arrive.
  conn.SetNonBlocking(1);
  int n = -3;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    n = conn.Recv(buf, sizeof(buf));
    return n != -3;
  }));
  EXPECT_EQ(4, n);
  EXPECT_EQ(0, memcmp(buf, "ping", 4));
  EXPECT_EQ(0, server.Stop());
  plat::socket_close(fd);
}

TEST(TcpServerTest, StopReturnsPromptlyInEitherMode) {
  for (int nonblocking : {1, 0}) {
    HVTCPSERVER server(0, nonblocking);
    server.SetAddress(0, TcpServerLoopbackNet());
    ASSERT_EQ(0, server.Open());
    ASSERT_EQ(0, server.Start());
    EXPECT_EQ(-1, server.Start());  // one accept thread at a time
    // Waits until the thread is really running, so that Stop has to end a live accept loop, in
    // blocking mode too, and not one that has yet to begin.
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.IsRunning() == 1; })) << "nonblocking=" << nonblocking;
    // Stop joins the accept thread: returning at all is the check.
    EXPECT_EQ(0, server.Stop());
    EXPECT_EQ(0, server.IsRunning());
  }
}

TEST(TcpServerTest, AcceptOnceAndDestructionWhileRunning) {
  RefusingServer server;
  server.SetAddress(0, TcpServerLoopbackNet());
  EXPECT_EQ(-1, server.AcceptOnce());  // no listening socket yet
  ASSERT_EQ(0, server.Open());
  // Start is not called here, so the accept runs on this thread; -3 means that no connection is
  // waiting.
  EXPECT_EQ(-3, server.AcceptOnce());
  int fd = TcpServerConnect(server.GetListenPort());
  ASSERT_GE(fd, 0);
  int rc = -3;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    rc = server.AcceptOnce();
    return rc != -3;
  }));
  // A connection that OnAccept refused still counts as handled: the result is 0, and the refusal
  // shows only in the close seen by the peer.
  EXPECT_EQ(0, rc);
  EXPECT_EQ(1, server.offered.load());
  EXPECT_TRUE(TcpServerPeerClosed(fd));
  plat::socket_close(fd);

  // A server destroyed while accepting stops its thread first.
  auto* running = new RefusingServer();
  running->SetAddress(0, TcpServerLoopbackNet());
  ASSERT_EQ(0, running->Open());
  ASSERT_EQ(0, running->Start());
  delete running;
}

TEST(TcpServerTest, OpenFailsOnAPortInUse) {
  HVTCPSERVER first(0, 1);
  first.SetAddress(0, TcpServerLoopbackNet());
  ASSERT_EQ(0, first.Open());
  HVTCPSERVER second(static_cast<uint16_t>(first.GetListenPort()), 1);
  second.SetAddress(static_cast<uint16_t>(first.GetListenPort()), TcpServerLoopbackNet());
  EXPECT_EQ(-1, second.Open());
  // A failed Open must not leave a half-made listening socket behind.
  EXPECT_EQ(-1, second.GetListenSocket());
}

// One accepted connection and its client end, both non-blocking.
class TcpServerClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both ends start at -1, and peer_ is set only after the pair exists, so TearDown closes
    // nothing if the setup fails early.
    int pair[2] = {-1, -1};
    ASSERT_EQ(0, net_socketpair(NET_FAMILY_IPV4, NET_SOCK_STREAM, 0, pair));
    conn_.Attach(pair[0]);
    conn_.SetNonBlocking(1);
    peer_ = pair[1];
    plat::socket_set_nonblocking(peer_, 1);
  }
  void TearDown() override {
    if (peer_ >= 0) plat::socket_close(peer_);
  }
  // Retries only on -3. Any other result, errors included, is returned at once, and -3 comes back
  // if nothing happened before WaitFor gave up.
  int RecvSoon(void* buf, int32_t size) {
    int n = -3;
    testsupport::WaitFor([&] {
      n = conn_.Recv(buf, size);
      return n != -3;
    });
    return n;
  }

  // The order matters: use_ needs clock_ to exist first, and conn_, declared after both, is
  // destroyed while the fake clock is still in place.
  plat::FakeClock clock_;
  plat::ScopedClockSource use_{&clock_};
  HVTCPSERVERCLIENT conn_;
  int peer_ = -1;
};

TEST_F(TcpServerClientTest, ReceiveTimeOutRunsOnTheClock) {
  char buf[16];
  EXPECT_EQ(-5, conn_.Recv(buf, 0));
  EXPECT_EQ(60000, conn_.GetRecvTimeout());
  EXPECT_EQ(30000, conn_.GetSendTimeout());
  // This first empty receive starts the wait, at time 0 of the trace below.
  EXPECT_EQ(-3, conn_.Recv(buf, sizeof(buf)));
  clock_.AdvanceMs(60000);
  // Exactly 60000 ms have passed, and the limit must be exceeded, not just reached.
  EXPECT_EQ(-3, conn_.Recv(buf, sizeof(buf)));
  // A shift of the clock base moves the wait start with it.
  conn_.ShiftRecvClock(5000, 0);
  clock_.AdvanceMs(4000);
  // The shift moved the start to 5000 and the clock is at 64000, so 59000 ms count as waited.
  EXPECT_EQ(-3, conn_.Recv(buf, sizeof(buf)));
  clock_.AdvanceMs(1001);
  // Now 65001 - 5000 = 60001 ms, the first value past the limit.
  EXPECT_EQ(-2, conn_.Recv(buf, sizeof(buf)));
  // The clock restarted: the next wait is a fresh one.
  EXPECT_EQ(-3, conn_.Recv(buf, sizeof(buf)));
  conn_.SetRecvNoTimeout(1);
  clock_.AdvanceMs(120000);
  // Twice the limit has gone by, yet with the time-out off the answer stays "in progress".
  EXPECT_EQ(-3, conn_.Recv(buf, sizeof(buf)));
  // Data stops the wait.
  ASSERT_EQ(3, static_cast<int>(plat::socket_send(peer_, "abc", 3)));
  EXPECT_EQ(3, RecvSoon(buf, sizeof(buf)));
}

TEST_F(TcpServerClientTest, StreamsRingsAndPeerClose) {
  unsigned char storage[64];
  bytestream out;
  ASSERT_EQ(0, bytestream_init(storage, 0, 0, sizeof(storage), &out));
  bytestream_put_bytes("hello world", 11, &out);
  // Flipping turns the 11 bytes just written into the unread part, which is what SendFromStream
  // takes.
  bytestream_flip(&out);
  EXPECT_EQ(11, conn_.SendFromStream(&out));
  EXPECT_EQ(0, bytestream_remaining(&out));

  char got[32] = {};
  int total = 0;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    // TCP may deliver the text in pieces, so they are gathered at got + total. The last byte is
    // never offered, which keeps the zeroed buffer terminated for the string compare.
    int64_t n = plat::socket_recv(peer_, got + total, sizeof(got) - 1 - total);
    if (n > 0) total += static_cast<int>(n);
    return total >= 11;
  }));
  EXPECT_STREQ("hello world", got);

  ASSERT_EQ(5, static_cast<int>(plat::socket_send(peer_, "12345", 5)));
  unsigned char in_storage[8];
  bytestream in;
  ASSERT_EQ(0, bytestream_init(in_storage, 0, 0, sizeof(in_storage), &in));
  int n = -3;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    n = conn_.RecvIntoStream(&in);
    return n != -3;
  }));
  EXPECT_EQ(5, n);
  EXPECT_EQ(5, bytestream_pos(&in));
  EXPECT_EQ(0, memcmp(in_storage, "12345", 5));

  RingBuf ring;
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 16, &ring));
  // RecvIntoOwnRing takes no argument; it fills the ring registered here, which must outlive its
  // use by the connection.
  conn_.SetRecvRing(&ring);
  EXPECT_EQ(&ring, conn_.GetRecvRing());
  ASSERT_EQ(3, static_cast<int>(plat::socket_send(peer_, "xyz", 3)));
  ASSERT_TRUE(testsupport::WaitFor([&] {
    n = conn_.RecvIntoOwnRing();
    return n != -3;
  }));
  EXPECT_EQ(3, n);
  EXPECT_EQ(3, ringbuf_used(&ring));
  ringbuf_reset(1, &ring);

  // A stream without free space is refused before any receive.
  bytestream_set_pos(sizeof(in_storage), &in);
  EXPECT_EQ(-5, conn_.RecvIntoStream(&in));

  plat::socket_close(peer_);
  // Marks the end as closed so that TearDown does not close the same descriptor number again.
  peer_ = -1;
  char buf[8];
  EXPECT_EQ(-4, RecvSoon(buf, sizeof(buf)));
}

TEST_F(TcpServerClientTest, SendTimeOutWhenThePeerDoesNotRead) {
  conn_.SetSendBufferSize(4096);
  std::string chunk(65536, 'z');
  int rc = 0;
  // Partial sends are fine, as the aim is only to fill the buffers; the loop stops at the first
  // negative result. The small send buffer set above keeps the number of rounds down.
  for (int i = 0; i < 4096 && rc >= 0; ++i) rc = conn_.Send(chunk.data(), static_cast<int32_t>(chunk.size()));
  ASSERT_EQ(-3, rc);
  clock_.AdvanceMs(30000);
  // The -3 above started the send wait. At exactly 30000 ms it is still within the limit; one more
  // millisecond ends it with -2.
  EXPECT_EQ(-3, conn_.Send(chunk.data(), 16));
  clock_.AdvanceMs(1);
  EXPECT_EQ(-2, conn_.Send(chunk.data(), 16));
}

TEST_F(TcpServerClientTest, SocketOptions) {
  EXPECT_EQ(0, conn_.SetKeepAlive(30, 5));
  EXPECT_EQ(0, conn_.SetRecvBufferSize(65536));
  EXPECT_EQ(0, conn_.SetSendBufferSize(65536));
  // Never attached, so it has no socket: the option setters, Recv and Send fail with -1, while
  // SetNonBlocking still answers 0.
  HVTCPSERVERCLIENT closed;
  EXPECT_EQ(-1, closed.GetSocket());
  EXPECT_EQ(-1, closed.SetKeepAlive(30, 5));
  EXPECT_EQ(-1, closed.SetRecvBufferSize(1024));
  EXPECT_EQ(-1, closed.SetSendBufferSize(1024));
  EXPECT_EQ(0, closed.SetNonBlocking(1));
  char b[4];
  EXPECT_EQ(-1, closed.Recv(b, sizeof(b)));
  EXPECT_EQ(-1, closed.Send(b, sizeof(b)));
  // The lock exists even when no socket was ever attached.
  EXPECT_NE(nullptr, *closed.Lock());
}

}  // namespace
