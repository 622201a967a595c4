/*
 * Checks UDPSERVER over the loopback interface with one or more non-blocking peers. Receiving
 * records the sender as the current peer, and SendTo and SendStream then answer that peer, so each
 * reply test receives first. Time-outs run on a fake clock that the test moves by hand, which lets
 * long limits be checked at once. The last test covers refused arguments, use before opening and a
 * port conflict.
 */
#include "net/internal/udp_server.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "support/socket_drive.h"
#include "util/bytestream.h"
#include "util/net_addr.h"
#include "util/thread_record.h"

namespace {

// Copies the bytes in memory order, which gives the address in network byte order on any machine.
// On a little-endian one the number reads 0x0100007F.
uint32_t UdpServerLoopbackNet() {
  uint8_t b[4] = {127, 0, 0, 1};
  uint32_t v;
  memcpy(&v, b, 4);
  return v;
}

// A non-blocking UDP socket on 127.0.0.1 standing in for a remote sender.
class UdpServerTestPeer {
 public:
  UdpServerTestPeer() {
    plat::socket_open_datagram(plat::kSockInet4, 1, &fd_);
    plat::SocketAddress local;
    net_text_to_addr(NET_FAMILY_IPV4, "127.0.0.1", local.addr);
    plat::socket_bind(fd_, local);
    // Reads the address back after binding, since Port() must report the port the socket really
    // got.
    plat::socket_local_address(fd_, &local_);
  }
  ~UdpServerTestPeer() { plat::socket_close(fd_); }
  uint16_t Port() const { return local_.port; }
  bool SendTo(const plat::SocketAddress& to, const char* text) {
    // Keeps only the port of the given address and always sends to 127.0.0.1.
    plat::SocketAddress dest = to;
    net_text_to_addr(NET_FAMILY_IPV4, "127.0.0.1", dest.addr);
    return plat::socket_send_to(fd_, text, strlen(text), dest) == static_cast<int64_t>(strlen(text));
  }
  // Waits up to timeout_ms for one datagram; its length or -1.
  int Receive(char* buf, size_t size, int timeout_ms) {
    // A time-out and a poll error both come back as -1, so callers expecting silence cannot tell
    // them apart.
    if (plat::socket_poll(fd_, plat::kReadyRead, timeout_ms) <= 0) return -1;
    int64_t n = plat::socket_recv(fd_, buf, size);
    return n < 0 ? -1 : static_cast<int>(n);
  }

 private:
  int fd_ = -1;
  plat::SocketAddress local_;
};

// Repeats a receive while it answers "in progress", waiting for the socket to
// turn readable in between.
template <typename Socketed, typename Step>
int UdpServerDrive(const Socketed* owner, Step step) {
  return testsupport::DriveWhileBlocked(step, [owner] {
    return testsupport::SocketWait{owner->GetSocket(), plat::kReadyRead};
  });
}

TEST(UdpServerTest, AnswersTheLastSenderNotThePresetPeer) {
  UDPSERVER server(0);
  server.SetLocalAddress(0, UdpServerLoopbackNet());
  ASSERT_EQ(0, server.Open());
  ASSERT_GT(server.LocalAddress().port, 0);
  UdpServerTestPeer preset;
  UdpServerTestPeer first;
  UdpServerTestPeer second;
  ASSERT_EQ(0, server.SetPeer(preset.Port(), "127.0.0.1"));

  char buf[64] = {};
  ASSERT_TRUE(first.SendTo(server.LocalAddress(), "one"));
  EXPECT_EQ(3, UdpServerDrive(&server, [&] { return server.RecvFrom(buf, sizeof(buf)); }));
  ASSERT_TRUE(second.SendTo(server.LocalAddress(), "two"));
  EXPECT_EQ(3, UdpServerDrive(&server, [&] { return server.RecvFrom(buf, sizeof(buf)); }));
  // The peer follows the latest datagram: the second sender has replaced both the preset peer and
  // the first sender.
  EXPECT_EQ(second.Port(), server.PeerAddress().port);

  // The 0 says nothing about delivery, as the same call on an unopened server also answers 0. The
  // proof is the datagram reaching the second peer and the silence at the other two.
  EXPECT_EQ(0, server.SendTo("reply", 5));
  char got[16] = {};
  EXPECT_EQ(5, second.Receive(got, sizeof(got), 5000));
  EXPECT_STREQ("reply", got);
  EXPECT_EQ(-1, first.Receive(got, sizeof(got), 50));
  EXPECT_EQ(-1, preset.Receive(got, sizeof(got), 50));
}

TEST(UdpServerTest, StreamReceiveAndSend) {
  UDPSERVER server(0);
  server.SetLocalAddress(0, UdpServerLoopbackNet());
  ASSERT_EQ(0, server.Open());
  UdpServerTestPeer peer;
  unsigned char storage[32];
  bytestream s;
  ASSERT_EQ(0, bytestream_init(storage, 0, 0, sizeof(storage), &s));
  bytestream_put_bytes("stale", 5, &s);  // rewound before receiving
  EXPECT_EQ(-3, server.RecvIntoStream(&s));
  ASSERT_TRUE(peer.SendTo(server.LocalAddress(), "abcd"));
  EXPECT_EQ(4, UdpServerDrive(&server, [&] { return server.RecvIntoStream(&s); }));
  // The position is 4 and not 9, so the five stale bytes were dropped and "abcd" begins at the
  // start of the storage.
  EXPECT_EQ(4, bytestream_pos(&s));
  EXPECT_EQ(0, memcmp(storage, "abcd", 4));

  bytestream_flip(&s);
  EXPECT_EQ(0, server.SendStream(&s));
  char got[16] = {};
  EXPECT_EQ(4, peer.Receive(got, sizeof(got), 5000));
  EXPECT_STREQ("abcd", got);
}

TEST(UdpServerTest, TimeOutOnlyWithTheFlag) {
  plat::FakeClock clock;
  plat::ScopedClockSource use(&clock);
  char buf[8];
  UDPSERVER quiet(0);
  quiet.SetLocalAddress(0, UdpServerLoopbackNet());
  ASSERT_EQ(0, quiet.Open());
  EXPECT_EQ(-3, quiet.RecvFrom(buf, sizeof(buf)));
  clock.AdvanceMs(100000);
  // A server built with 0 keeps answering -3 however long the wait, here 100 seconds.
  EXPECT_EQ(-3, quiet.RecvFrom(buf, sizeof(buf)));

  UDPSERVER timed(1);
  timed.SetLocalAddress(0, UdpServerLoopbackNet());
  ASSERT_EQ(0, timed.Open());
  EXPECT_EQ(-3, timed.RecvFrom(buf, sizeof(buf)));
  clock.AdvanceMs(30000);
  EXPECT_EQ(-3, timed.RecvFrom(buf, sizeof(buf)));
  // Moves the start of the wait 1000 ms later. After the next 1000 ms the elapsed time is again
  // 30000, which still answers -3. One more millisecond makes 30001 and gives -2, so the limit
  // must be exceeded, not just reached.
  timed.ShiftRecvClock(1000, 0);
  clock.AdvanceMs(1000);
  EXPECT_EQ(-3, timed.RecvFrom(buf, sizeof(buf)));
  clock.AdvanceMs(1);
  EXPECT_EQ(-2, timed.RecvFrom(buf, sizeof(buf)));
  // The clock restarted at the time-out.
  EXPECT_EQ(-3, timed.RecvFrom(buf, sizeof(buf)));
  timed.SetRecvTimeout(10);
  clock.AdvanceMs(11);
  // The wait restarted at the time-out just before, so 11 ms have passed against the new limit of
  // 10.
  EXPECT_EQ(-2, timed.RecvFrom(buf, sizeof(buf)));
}

TEST(UdpServerTest, BadArgumentsAndClosedSocket) {
  UDPSERVER server(0);
  char buf[8];
  EXPECT_EQ(-1, server.RecvFrom(buf, sizeof(buf)));  // not open
  EXPECT_EQ(0, server.SendTo("x", 1));               // result not reported
  EXPECT_EQ(-1, server.SetPeer(1234, "not an address"));
  EXPECT_EQ(-1, server.SetPeer(1234, nullptr));
  server.SetLocalAddress(0, UdpServerLoopbackNet());
  ASSERT_EQ(0, server.Open());
  // A buffer of size 0 is refused with -1 even on an open socket, rather than answered as nothing
  // received yet.
  EXPECT_EQ(-1, server.RecvFrom(buf, 0));
  EXPECT_EQ(0, server.Close());
  EXPECT_EQ(-1, server.GetSocket());
  // A port already taken cannot be bound twice.
  UDPSERVER a(0);
  a.SetLocalAddress(0, UdpServerLoopbackNet());
  ASSERT_EQ(0, a.Open());
  UDPSERVER b(0);
  // The first server stays open while the second asks for the same address and port. The failed
  // Open must also leave no descriptor behind, which the last check confirms.
  b.SetLocalAddress(a.LocalAddress().port, UdpServerLoopbackNet());
  EXPECT_EQ(-1, b.Open());
  EXPECT_EQ(-1, b.GetSocket());
}

}  // namespace
