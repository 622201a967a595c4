// The poller: what Add and Remove keep in the set, readiness of a connected
// loopback pair, and wakes from another thread ending a wait without limit
// (a lost wake would leave the test hanging, not passing).
#include <gtest/gtest.h>

#include <thread>

#include "platform/poller.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"

namespace {

// A connected TCP pair on 127.0.0.1, both ends non-blocking.
struct LoopPair {
  int a = -1;
  int b = -1;
  LoopPair() {
    plat::SocketAddress local;
    local.addr[0] = 127;
    local.addr[3] = 1;
    int listener = -1;
    int err = 0;
    if (plat::server_socket_listen(local, 0, 1, &listener, &err) != HV_PLAT_OK) return;
    plat::SocketAddress to;
    plat::socket_local_address(listener, &to);
    if (plat::socket_open_stream(plat::kSockInet4, 0, &a) == HV_PLAT_OK && plat::socket_connect(a, to) == HV_PLAT_OK)
      plat::socket_accept(listener, &b, nullptr);
    plat::socket_close(listener);
    plat::socket_set_nonblocking(a, 1);
    plat::socket_set_nonblocking(b, 1);
  }
  ~LoopPair() {
    if (a >= 0) plat::socket_close(a);
    if (b >= 0) plat::socket_close(b);
  }
};

TEST(PlatformPoller, AddAndRemoveKeepTheSet) {
  plat::Poller poller;
  EXPECT_EQ(1, poller.CanWake());
  const struct {
    const char* name;
    int fd, want, result, count;
  } adds[] = {{"negative fd", -1, plat::kReadyRead, HV_PLAT_FAILED, 0},
              {"empty mask", 7, 0, HV_PLAT_FAILED, 0},
              {"first", 7, plat::kReadyRead, HV_PLAT_OK, 1},
              {"same fd merges", 7, plat::kReadyWrite, HV_PLAT_OK, 1},
              {"second", 9, plat::kReadyRead, HV_PLAT_OK, 2}};
  for (const auto& c : adds) {
    EXPECT_EQ(c.result, poller.Add(c.fd, c.want)) << c.name;
    EXPECT_EQ(c.count, poller.Count()) << c.name;
  }
  EXPECT_EQ(HV_PLAT_OK, poller.Remove(7));
  EXPECT_EQ(HV_PLAT_FAILED, poller.Remove(7));
  EXPECT_EQ(1, poller.Count());
  poller.Clear();
  EXPECT_EQ(0, poller.Count());
  EXPECT_EQ(HV_PLAT_FAILED, poller.Remove(9));
  // The set is rebuilt before every wait: an fd added again after a clear is
  // new, and removing one from the middle keeps the others findable.
  for (int fd : {9, 7, 11, 300}) EXPECT_EQ(HV_PLAT_OK, poller.Add(fd, plat::kReadyRead)) << fd;
  EXPECT_EQ(4, poller.Count());
  for (int fd : {9, 300, 7, 11}) EXPECT_EQ(HV_PLAT_OK, poller.Remove(fd)) << fd;
  EXPECT_EQ(0, poller.Count());
}

TEST(PlatformPoller, ReportsReadableAndWritableDescriptors) {
  LoopPair pair;
  ASSERT_GE(pair.b, 0);
  plat::Poller poller;
  // Quiet pair: nothing to read, but the sending side has room.
  ASSERT_EQ(HV_PLAT_OK, poller.Add(pair.a, plat::kReadyRead));
  EXPECT_EQ(0, poller.Wait(0));
  EXPECT_EQ(0, poller.ReadyOf(pair.a));
  ASSERT_EQ(HV_PLAT_OK, poller.Add(pair.a, plat::kReadyWrite));  // merged: read and write
  EXPECT_EQ(1, poller.Wait(0));
  EXPECT_EQ(plat::kReadyWrite, poller.ReadyOf(pair.a));

  // Bytes from the peer make the end readable; a wait without limit returns.
  poller.Clear();
  ASSERT_EQ(HV_PLAT_OK, poller.Add(pair.a, plat::kReadyRead));
  ASSERT_EQ(HV_PLAT_OK, poller.Add(pair.b, plat::kReadyRead));
  ASSERT_EQ(1, plat::socket_send(pair.b, "x", 1));
  EXPECT_EQ(1, poller.Wait(-1));
  EXPECT_EQ(plat::kReadyRead, poller.ReadyOf(pair.a));
  EXPECT_EQ(0, poller.ReadyOf(pair.b));
  EXPECT_EQ(0, poller.Woken());

  // Removed, the still readable end is no longer reported.
  ASSERT_EQ(HV_PLAT_OK, poller.Remove(pair.a));
  EXPECT_EQ(0, poller.Wait(0));
  EXPECT_EQ(0, poller.ReadyOf(pair.a));
}

TEST(PlatformPoller, WakeEndsTheCurrentOrTheNextWait) {
  plat::Poller poller;
  // A wake given before the wait ends it at once, and is used up by it.
  poller.Wake();
  poller.Wake();
  EXPECT_EQ(0, poller.Wait(-1));
  EXPECT_EQ(1, poller.Woken());
  EXPECT_EQ(0, poller.Wait(0));
  EXPECT_EQ(0, poller.Woken());

  // A wake from another thread ends a wait without limit; nothing in the set
  // is reported ready.
  LoopPair pair;
  ASSERT_GE(pair.a, 0);
  ASSERT_EQ(HV_PLAT_OK, poller.Add(pair.a, plat::kReadyRead));
  std::thread waker([&] { poller.Wake(); });
  EXPECT_EQ(0, poller.Wait(-1));
  EXPECT_EQ(1, poller.Woken());
  EXPECT_EQ(0, poller.ReadyOf(pair.a));
  waker.join();
}

}  // namespace
