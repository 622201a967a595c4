#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/internal/dns_cache.h"
#include "platform/clock.h"
#include "support/socket_drive.h"
#include "util/bytestream.h"
#include "util/net_addr.h"
#include "util/ringbuf.h"
#include "util/thread_record.h"

namespace {

// A blocking TCP listener on a loopback address, port chosen by the system.
class TcpTestListener {
 public:
  explicit TcpTestListener(const char* ip) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip, &a.sin_addr);
    a.sin_port = 0;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd_, 8) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TcpTestListener() {
    if (fd_ >= 0) close(fd_);
  }
  int Accept() { return accept(fd_, nullptr, nullptr); }
  bool ok() const { return fd_ >= 0; }
  int32_t port() const { return port_; }

 private:
  int fd_ = -1;
  int32_t port_ = 0;
};

// Answers one name with a fixed list of addresses.
class TcpTestResolver : public HvResolver {
 public:
  TcpTestResolver(std::string host, std::vector<std::string> addresses)
      : host_(std::move(host)), addresses_(std::move(addresses)) {}
  int Resolve(const char* host, const char*, plat::ResolvedAddress* out, int max, int* count) override {
    *count = 0;
    if (host_ != host) return -1;
    for (const std::string& a : addresses_) {
      if (*count >= max) break;
      plat::ResolvedAddress r;
      net_text_to_addr(NET_FAMILY_IPV4, a.c_str(), r.addr);
      out[(*count)++] = r;
    }
    return 0;
  }

 private:
  std::string host_;
  std::vector<std::string> addresses_;
};

// Repeats a stepped call of the transport while it answers "in progress",
// waiting for its socket in between.
template <typename Step>
int TcpDrive(const HvTransport* transport, Step step) {
  return testsupport::DriveWhileBlocked(step, [transport] { return testsupport::TransportWait(transport); });
}

class TcpClientTest : public testing::Test {
 protected:
  void SetUp() override { HvHostInfo::Instance()->Clear(); }
  void TearDown() override {
    HvHostInfo::Instance()->SetResolver(nullptr);
    HvHostInfo::Instance()->Clear();
  }
  void UseResolver(const char* host, std::vector<std::string> addresses) {
    HvHostInfo::Instance()->SetResolver(std::make_shared<TcpTestResolver>(host, std::move(addresses)));
  }
  // Connects client to a fresh listener on 127.0.0.1 and returns the server side.
  int ConnectPair(HV_TCPCLIENT* client, TcpTestListener* listener) {
    if (client->Init("127.0.0.1", listener->port()) != 0) return -1;
    if (TcpDrive(client, [&] { return client->Connect(); }) != 0) return -1;
    return listener->Accept();
  }
};

TEST_F(TcpClientTest, ConnectsToLoopbackListenerAndExchangesBytes) {
  TcpTestListener listener("127.0.0.1");
  ASSERT_TRUE(listener.ok());
  HV_TCPCLIENT client;
  int server = ConnectPair(&client, &listener);
  ASSERT_GE(server, 0);
  EXPECT_EQ(1, client.IsConnected());
  char peer[48];
  client.GetConnectedAddress(peer, sizeof(peer));
  EXPECT_STREQ("127.0.0.1", peer);

  EXPECT_EQ(4, client.Send("ping", 4));
  char buf[16] = {};
  ASSERT_EQ(4, recv(server, buf, sizeof(buf), 0));
  EXPECT_STREQ("ping", buf);
  ASSERT_EQ(4, send(server, "pong", 4, 0));
  memset(buf, 0, sizeof(buf));
  EXPECT_EQ(4, TcpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); }));
  EXPECT_STREQ("pong", buf);

  // Into a ring's free space; a full ring offers no buffer.
  ASSERT_EQ(3, send(server, "abc", 3, 0));
  RingBuf ring;
  ringbuf_init(nullptr, 0, 0, 4, &ring);
  EXPECT_EQ(3, TcpDrive(&client, [&] { return client.RecvIntoRing(&ring); }));
  EXPECT_EQ(3, ringbuf_used(&ring));
  ringbuf_write_u8(0, &ring);
  EXPECT_EQ(-5, client.RecvIntoRing(&ring));
  EXPECT_EQ(-5, client.Recv(buf, 0));
  ringbuf_reset(1, &ring);

  // Byte streams: the unread bytes go out and are consumed; received bytes advance pos.
  bytestream out;
  ASSERT_EQ(0, bytestream_init(nullptr, 0, 0, 16, &out));
  bytestream_put_bytes("stream", 6, &out);
  bytestream_flip(&out);
  EXPECT_EQ(0, TcpDrive(&client, [&] { return client.SendFromStream(&out); }));
  EXPECT_EQ(0, bytestream_remaining(&out));
  memset(buf, 0, sizeof(buf));
  ASSERT_EQ(6, recv(server, buf, sizeof(buf), 0));
  EXPECT_STREQ("stream", buf);
  bytestream in;
  ASSERT_EQ(0, bytestream_init(nullptr, 0, 0, 16, &in));
  ASSERT_EQ(2, send(server, "zz", 2, 0));
  EXPECT_EQ(2, TcpDrive(&client, [&] { return client.RecvIntoStream(&in); }));
  EXPECT_EQ(2, bytestream_pos(&in));
  bytestream_release(1, &out);
  bytestream_release(1, &in);
  close(server);
}

// A request written right behind another small write (the TLS handshake's
// last flight) must not wait for the peer's acknowledgement: the client's
// socket sends every write at once.
TEST_F(TcpClientTest, ConnectedSocketSendsSmallWritesAtOnce) {
  TcpTestListener listener("127.0.0.1");
  ASSERT_TRUE(listener.ok());
  HV_TCPCLIENT client;
  int server = ConnectPair(&client, &listener);
  ASSERT_GE(server, 0);
  int on = 0;
  socklen_t len = sizeof on;
  ASSERT_EQ(0, getsockopt(client.GetSocket(), IPPROTO_TCP, TCP_NODELAY, &on, &len));
  EXPECT_NE(0, on);
  close(server);
}

TEST_F(TcpClientTest, RefusedFirstAddressFallsOverToTheNext) {
  TcpTestListener listener("127.0.0.2");
  ASSERT_TRUE(listener.ok());
  UseResolver("fallover.example", {"127.0.0.1", "127.0.0.2"});
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("fallover.example", listener.port()));
  EXPECT_EQ(0, TcpDrive(&client, [&] { return client.Connect(); }));
  char peer[48];
  client.GetConnectedAddress(peer, sizeof(peer));
  EXPECT_STREQ("127.0.0.2", peer);
  EXPECT_STREQ("fallover.example", client.HostText());
  char good[HV_HOST_ADDR_TEXT_SIZE];
  ASSERT_EQ(0, HvHostInfo::Instance()->GetLastGoodAddress("fallover.example", good));
  EXPECT_STREQ("127.0.0.2", good);
  int server = listener.Accept();
  EXPECT_GE(server, 0);
  close(server);
}

TEST_F(TcpClientTest, EveryAddressRefusingEndsClosed) {
  int32_t dead_port = 0;
  {
    TcpTestListener gone("127.0.0.1");
    dead_port = gone.port();
  }
  UseResolver("dead.example", {"127.0.0.1"});
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("dead.example", dead_port));
  EXPECT_EQ(-1, TcpDrive(&client, [&] { return client.Connect(); }));
  EXPECT_EQ(HV_TCPCLIENT::kStateNone, client.State());

  // With one resolve retry the client starts over with a fresh lookup first.
  ASSERT_EQ(0, client.Init("dead.example", dead_port));
  client.SetResolveRetries(1);
  EXPECT_EQ(-1, TcpDrive(&client, [&] { return client.Connect(); }));
}

TEST_F(TcpClientTest, IdleTimeoutTrickleVersusSilence) {
  plat::FakeClock clock;
  plat::ScopedClockSource use(&clock);
  TcpTestListener listener("127.0.0.1");
  HV_TCPCLIENT client;
  int server = ConnectPair(&client, &listener);
  ASSERT_GE(server, 0);
  char buf[8];

  // Negative receive time-out: the idle time-out counts from the last data.
  client.SetRecvTimeout(-1, 200);
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceMs(150);
    ASSERT_EQ(1, send(server, "x", 1, 0));
    EXPECT_EQ(1, TcpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); })) << i;
  }
  clock.AdvanceMs(150);
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));
  clock.AdvanceMs(60);
  EXPECT_EQ(-2, client.Recv(buf, sizeof(buf)));
  EXPECT_EQ(1, client.IsConnected());  // a receive time-out leaves it open

  // A receive time-out of 0 or more runs from the first Recv, trickle or not.
  client.SetRecvTimeout(300, 200);
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));
  clock.AdvanceMs(200);
  ASSERT_EQ(1, send(server, "y", 1, 0));
  EXPECT_EQ(1, TcpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); }));
  clock.AdvanceMs(150);
  EXPECT_EQ(-2, client.Recv(buf, sizeof(buf)));

  // Without a time-out the client just waits.
  client.SetRecvNoTimeout(1);
  clock.AdvanceMs(100000);
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));
  close(server);
}

TEST_F(TcpClientTest, SendTimeoutOnAFullSocketStaysUntilClosed) {
  plat::FakeClock clock;
  plat::ScopedClockSource use(&clock);
  TcpTestListener listener("127.0.0.1");
  HV_TCPCLIENT client;
  int server = ConnectPair(&client, &listener);
  ASSERT_GE(server, 0);
  client.SetSendTimeout(100);
  // The server reads nothing, so the socket buffers fill up.
  std::vector<char> chunk(64 * 1024, 'q');
  int rc = 0;
  for (int i = 0; i < 10000; ++i) {
    rc = client.Send(chunk.data(), static_cast<int32_t>(chunk.size()));
    if (rc == -3) break;
    ASSERT_GT(rc, 0);
  }
  ASSERT_EQ(-3, rc);
  clock.AdvanceMs(101);
  EXPECT_EQ(-2, client.Send(chunk.data(), 1));
  EXPECT_EQ(-2, client.Send(chunk.data(), 1));  // the clock is not cleared
  EXPECT_EQ(1, client.IsConnected());           // the caller decides to close
  client.SetSendNoTimeout(1);
  EXPECT_EQ(-3, client.Send(chunk.data(), 1));
  close(server);
}

TEST_F(TcpClientTest, PeerCloseIsMinusFourAndClosesTheClient) {
  TcpTestListener listener("127.0.0.1");
  HV_TCPCLIENT client;
  int server = ConnectPair(&client, &listener);
  ASSERT_GE(server, 0);
  close(server);
  char buf[8];
  EXPECT_EQ(-4, TcpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); }));
  EXPECT_EQ(HV_TCPCLIENT::kStateNone, client.State());
  EXPECT_EQ(-1, client.GetSocket());

  // A send answered 0 (nothing to send) also counts as a peer close.
  server = ConnectPair(&client, &listener);
  ASSERT_GE(server, 0);
  EXPECT_EQ(-4, client.Send("", 0));
  close(server);
}

TEST_F(TcpClientTest, SameHostInitReusesTheOpenConnection) {
  TcpTestListener listener("127.0.0.1");
  UseResolver("reuse.example", {"127.0.0.1"});
  HV_TCPCLIENT client;
  ASSERT_EQ(0, client.Init("reuse.example", listener.port()));
  ASSERT_EQ(0, TcpDrive(&client, [&] { return client.Connect(); }));
  int server = listener.Accept();
  ASSERT_GE(server, 0);
  int socket = client.GetSocket();

  EXPECT_EQ(0, client.Init("http://reuse.example", listener.port()));
  EXPECT_EQ(HV_TCPCLIENT::kStateConnected, client.State());
  EXPECT_EQ(socket, client.GetSocket());

  // Another port of the same host is a new target, not the open connection.
  EXPECT_EQ(0, client.Init("reuse.example", listener.port() + 1));
  EXPECT_EQ(HV_TCPCLIENT::kStateResolve, client.State());
  EXPECT_EQ(-1, client.GetSocket());

  // After Close the same Init starts afresh.
  client.Close();
  EXPECT_EQ(0, client.Init("reuse.example", listener.port()));
  EXPECT_EQ(HV_TCPCLIENT::kStateResolve, client.State());
  close(server);
}

TEST_F(TcpClientTest, InitTargetsTable) {
  struct Case {
    const char* host;
    int32_t port;
    int rc;
    int state;
    int32_t stored_port;
    const char* stored_host;
  };
  const std::string long_name(128, 'a');
  const Case cases[] = {
      {"https://cloud.example", 0, 0, HV_TCPCLIENT::kStateResolve, 443, "cloud.example"},
      {"HTTP://cloud.example", 0, 0, HV_TCPCLIENT::kStateResolve, 80, "cloud.example"},
      {"http://cloud.example", 8080, 0, HV_TCPCLIENT::kStateResolve, 8080, "cloud.example"},
      {"cloud.example", 0, -1, HV_TCPCLIENT::kStateNone, -1, ""},
      {"", 80, -1, HV_TCPCLIENT::kStateNone, -1, ""},
      {"10.0.0.9", 0, 0, HV_TCPCLIENT::kStateAddress, 80, "10.0.0.9"},
      {"::1", 554, 0, HV_TCPCLIENT::kStateAddress, 554, "::1"},
      {long_name.c_str(), 80, -1, HV_TCPCLIENT::kStateNone, 80, ""},
      {"10.0.0.9", 65535, 0, HV_TCPCLIENT::kStateAddress, 65535, "10.0.0.9"},
      // No port beyond 65535: never cut to 16 bits (99999 would reach 34463).
      {"10.0.0.9", 99999, -1, HV_TCPCLIENT::kStateNone, -1, ""},
      {"10.0.0.9", 65536, -1, HV_TCPCLIENT::kStateNone, -1, ""},
      {"https://cloud.example", 99999, -1, HV_TCPCLIENT::kStateNone, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    HV_TCPCLIENT client;
    EXPECT_EQ(c.rc, client.Init(c.host, c.port));
    EXPECT_EQ(c.state, client.State());
    EXPECT_EQ(c.stored_port, client.Port());
    EXPECT_STREQ(c.stored_host, client.HostText());
  }
  HV_TCPCLIENT idle;
  EXPECT_EQ(-1, idle.Connect());
  EXPECT_EQ(0, idle.PollReadable());
}

}  // namespace
