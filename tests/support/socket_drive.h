// Test support: drives a non-blocking step that answers -3 while it would
// block, waiting between two tries until its socket is ready for what the
// step waits for. A socket that cannot tell (none open yet, a name resolved on
// a thread of its own) is looked at again after a back-off of 1 to 16 ms.
// One thread drives; the socket's owner stays the caller.
#pragma once
#include <algorithm>
#include <cstdint>

#include "net/transport.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace testsupport {

// What the next try waits for: a socket and the readiness bits of
// plat::socket_poll; fd -1: no socket can tell (the back-off); want 0 with a
// socket: the next try can go on at once.
struct SocketWait {
  int fd;
  int want;
};

// What a transport's next step waits for (as the request engine watches it):
// nothing when it holds bytes a receive returns at once; also writable once
// connected while its owner has bytes to send.
inline SocketWait TransportWait(const HvTransport* t, bool sending = false) {
  if (t->PendingBytes() > 0) return SocketWait{t->GetSocket(), 0};
  const int want = transport_ready_wanted(t, sending);
  if (want == 0) return SocketWait{-1, 0};  // no socket can tell
  return SocketWait{t->GetSocket(), want};
}

// Waits at most limit_ms for what w names (the back-off when no socket tells).
inline void AwaitSocket(SocketWait w, int64_t limit_ms, int64_t* back_off_ms) {
  if (w.fd >= 0 && w.want == 0) return;
  if (w.fd >= 0) {
    plat::socket_poll(w.fd, w.want, static_cast<int>(std::min<int64_t>(limit_ms, 1000)));
    return;
  }
  plat::socket_poll(-1, 0, static_cast<int>(std::min(*back_off_ms, limit_ms)));
  *back_off_ms = std::min<int64_t>(*back_off_ms * 2, 16);
}

// Repeats op() while it answers -3, waiting on wait() between tries, for at
// most limit_ms of the system's clock; op's last answer.
template <typename Op, typename Wait>
int DriveWhileBlocked(Op op, Wait wait, int64_t limit_ms = 8000) {
  const int64_t end = plat::steady_ms() + limit_ms;
  int64_t back_off_ms = 1;
  for (;;) {
    const int rc = op();
    const int64_t left = end - plat::steady_ms();
    if (rc != -3 || left <= 0) return rc;
    AwaitSocket(wait(), left, &back_off_ms);
  }
}

}  // namespace testsupport
