/*
 * Runs UDPCLIENT against real sockets on the loopback interface, with a blocking peer playing the
 * other end. A receive answers the datagram's length, -3 while nothing has arrived, -2 once the
 * time limit has passed and -1 on failure. UdpDrive hides the -3 answers where a datagram is on
 * its way, and the time-out test calls Recv directly where it wants to see them. Sends without an
 * address depend on an earlier receive, which tells the client whom to answer.
 */
#include "net/udp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "support/socket_drive.h"
#include "util/bytestream.h"
#include "util/thread_record.h"

namespace {

// A plain blocking UDP socket on 127.0.0.1 standing in for a device.
class UdpTestPeer {
 public:
  // Binds to port 0, so the system picks a free one. Nobody asks for that port, because the client
  // learns it from the datagram it receives. The five-second receive limit makes a lost reply fail
  // the test instead of hanging it.
  UdpTestPeer() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  }
  ~UdpTestPeer() { close(fd_); }
  bool SendTo(uint16_t port, const char* text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return sendto(fd_, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) ==
           static_cast<ssize_t>(strlen(text));
  }
  int Receive(char* buf, size_t size) { return static_cast<int>(recv(fd_, buf, size, 0)); }

 private:
  int fd_ = -1;
};

// Repeats a receive while it answers "in progress", waiting for the socket to
// turn readable in between.
template <typename Socketed, typename Step>
int UdpDrive(const Socketed* owner, Step step) {
  return testsupport::DriveWhileBlocked(step, [owner] {
    return testsupport::SocketWait{owner->GetSocket(), plat::kReadyRead};
  });
}

TEST(UdpClientTest, RecvThenSendAnswersTheSender) {
  UDPCLIENT client;
  ASSERT_EQ(0, client.Open(0, 0x7F000001u));
  int32_t local_port = client.LocalAddress().port;
  ASSERT_GT(local_port, 0);
  char text[48];
  int32_t port = 0;
  ASSERT_EQ(0, UDPCLIENT::GetLocalAddress(client.GetSocket(), text, sizeof(text), &port));
  EXPECT_STREQ("127.0.0.1", text);
  EXPECT_EQ(local_port, port);

  UdpTestPeer device;
  ASSERT_TRUE(device.SendTo(static_cast<uint16_t>(local_port), "hello"));
  char buf[32] = {};
  ASSERT_EQ(5, UdpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); }));
  EXPECT_STREQ("hello", buf);
  ASSERT_EQ(5, client.Send("reply", 5));
  char answer[32] = {};
  ASSERT_EQ(5, device.Receive(answer, sizeof(answer)));
  EXPECT_STREQ("reply", answer);

  int32_t peer_port = 0;
  ASSERT_EQ(0, client.GetPeer(text, &peer_port));
  EXPECT_STREQ("127.0.0.1", text);
  EXPECT_EQ(-1, client.GetPeer(nullptr, nullptr));
  EXPECT_EQ(-1, client.SendTo("x", 1, "not-an-address", 9));

  // The same exchange through byte streams.
  ASSERT_TRUE(device.SendTo(static_cast<uint16_t>(local_port), "again"));
  bytestream in;
  ASSERT_EQ(0, bytestream_init(nullptr, 0, 0, 32, &in));
  ASSERT_EQ(5, UdpDrive(&client, [&] { return client.RecvIntoStream(&in); }));
  // Flipping turns the five bytes just written into the readable part that SendStream takes.
  // SendStream answers 0 on success, where Send answers the byte count.
  bytestream_flip(&in);
  EXPECT_EQ(5, bytestream_remaining(&in));
  EXPECT_EQ(0, client.SendStream(&in));
  // "reply" is as long as "again", so old bytes are cleared before the next comparison.
  memset(answer, 0, sizeof(answer));
  ASSERT_EQ(5, device.Receive(answer, sizeof(answer)));
  EXPECT_STREQ("again", answer);
  bytestream_release(1, &in);
}

TEST(UdpClientTest, ReceiveTimeoutWithAndWithoutRefresh) {
  plat::FakeClock clock;
  plat::ScopedClockSource use(&clock);
  UDPCLIENT client;
  ASSERT_EQ(0, client.Open(0, 0x7F000001u));
  char buf[16];
  client.SetRecvTimeout(100, 0);
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));
  clock.AdvanceMs(60);
  UdpTestPeer device;
  ASSERT_TRUE(device.SendTo(static_cast<uint16_t>(client.LocalAddress().port), "a"));
  ASSERT_EQ(1, UdpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); }));
  // Without refresh the wait still counts from the first would-block.
  clock.AdvanceMs(50);
  // The wait began at 0 and "a" came at 60 without moving that start, so at 110 the 100 ms are
  // exceeded.
  EXPECT_EQ(-2, client.Recv(buf, sizeof(buf)));
  // The clock restarted at the time-out.
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));

  client.SetRecvTimeout(100, 1);
  clock.AdvanceMs(60);
  ASSERT_TRUE(device.SendTo(static_cast<uint16_t>(client.LocalAddress().port), "b"));
  ASSERT_EQ(1, UdpDrive(&client, [&] { return client.Recv(buf, sizeof(buf)); }));
  clock.AdvanceMs(60);
  // "b" arrived at 170 and restarted the wait. At 230 only 60 ms have passed, whereas counting
  // from the time-out at 110 would give 120 and -2. At 280 it is 110 ms, past the limit.
  EXPECT_EQ(-3, client.Recv(buf, sizeof(buf)));  // counted from the datagram
  clock.AdvanceMs(50);
  EXPECT_EQ(-2, client.Recv(buf, sizeof(buf)));
}

TEST(UdpClientTest, BroadcastSwitchAttachAndDetach) {
  UDPCLIENT client;
  ASSERT_EQ(0, client.Open(0, 0));
  EXPECT_EQ(0, client.IsBroadcastEnabled());
  ASSERT_EQ(0, client.EnableBroadcast());
  EXPECT_EQ(1, client.IsBroadcastEnabled());
  int value = 0;
  ASSERT_EQ(0, client.GetOption(plat::kOptRecvBuffer, &value));
  EXPECT_GT(value, 0);

  int socket = client.Detach(1);
  EXPECT_EQ(-1, client.GetSocket());
  UDPCLIENT other;
  ASSERT_EQ(0, other.Attach(socket));
  // The descriptor number moves unchanged from one object to the other, and the first keeps -1.
  EXPECT_EQ(socket, other.GetSocket());
  EXPECT_EQ(-1, client.Send("x", 1));  // no socket any more
}

}  // namespace
