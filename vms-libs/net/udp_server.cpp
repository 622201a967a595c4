/*
 * Runs a datagram socket that answers whoever spoke last. Open binds the local address; RecvFrom
 * takes one datagram and stores its sender as the peer, which SendTo and SendStream then address.
 * An empty poll asks the caller to call again or, with the time-out flag set, gives -2 once the
 * wait has run too long. Nothing here locks, so calls on one object must not overlap.
 */
#include "net/internal/udp_server.h"
#include "net/transport.h"

#include <cstring>

#include "platform/result.h"
#include "util/bytestream.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/time_util.h"

namespace {

const int kUdpServerModule = HVLOG_MODULE_NET;

}  // namespace

UDPSERVER::UDPSERVER(int timeout_flag) : timeout_flag_(timeout_flag) {
  local_.family = plat::kSockInet4;
  peer_.family = plat::kSockInet4;
}

UDPSERVER::~UDPSERVER() { Close(); }

void UDPSERVER::SetLocalAddress(uint16_t port, uint32_t address_net_order) {
  local_.family = plat::kSockInet4;
  local_.port = port;
  // Already in network order, so the bytes go in unchanged; they count from the next Open.
  memcpy(local_.addr, &address_net_order, 4);
}

int UDPSERVER::Open() {
  Close();
  int fd = -1;
  if (net_startup() != 0 || plat::socket_open_datagram(plat::kSockInet4, 1, &fd) != HV_PLAT_OK) return -1;
  socket_ = fd;
  plat::SocketAddress bound;
  if (plat::socket_bind(fd, local_) != HV_PLAT_OK || plat::socket_local_address(fd, &bound) != HV_PLAT_OK) {
    // Logged before Close, whose own system call could replace the last error.
    hvwlog_print(kUdpServerModule, HVLOG_ERROR, "UDPSERVER bind failed with error (%d)", plat::socket_last_error());
    Close();
    return -1;
  }
  // After a request for port 0 this holds the port the system picked.
  local_ = bound;
  return 0;
}

int UDPSERVER::SetPeer(uint16_t port, const char* ipv4_text) {
  plat::SocketAddress a;
  if (ipv4_text == nullptr || net_text_to_addr(NET_FAMILY_IPV4, ipv4_text, a.addr) != 1) return -1;
  a.family = plat::kSockInet4;
  a.port = port;
  peer_ = a;
  return 0;
}

int UDPSERVER::RecvFrom(void* buffer, int32_t size) {
  if (socket_ < 0 || buffer == nullptr || size <= 0) return -1;
  plat::SocketAddress from;
  int64_t n = plat::socket_recv_from(socket_, buffer, static_cast<size_t>(size), &from);
  if (n >= 0) {
    // An empty datagram (n = 0) also changes the peer.
    peer_ = from;
    if (timeout_flag_) wait_start_ms_ = time_tick_ms();
    return static_cast<int>(n);
  }
  if (!net_is_would_block(static_cast<int>(n))) {
    hvwlog_print(kUdpServerModule, HVLOG_ERROR, "UDP Recv() failed with error (%d)", plat::socket_last_error());
    return -1;
  }
  // Nothing waiting: "call again", as the other clients answer.
  if (!timeout_flag_) return HV_NET_IN_PROGRESS;
  int64_t now = time_tick_ms();
  // Zero means no wait is running. With a limit of 10000 and a start at 5000, a poll at 15000
  // still says call again; one at 15001 returns -2 and starts a new wait.
  if (wait_start_ms_ == 0) wait_start_ms_ = now;
  if (now - wait_start_ms_ > recv_timeout_ms_) {
    wait_start_ms_ = now;
    return -2;
  }
  return HV_NET_IN_PROGRESS;
}

int UDPSERVER::RecvIntoStream(bytestream* stream) {
  if (stream == nullptr || stream->data == nullptr) return -1;
  bytestream_rewind(stream);
  stream->limit = 0;
  int n = RecvFrom(bytestream_cur(stream), bytestream_space(stream));
  if (n <= 0) return n;
  bytestream_skip(n, stream);
  return n;
}

int UDPSERVER::SendTo(const void* data, int32_t length) {
  if (socket_ >= 0 && length >= 0 && (data != nullptr || length == 0)) {
    plat::socket_send_to(socket_, data, static_cast<size_t>(length), peer_);
  }
  return 0;
}

int UDPSERVER::SendStream(bytestream* stream) {
  if (stream != nullptr && stream->data != nullptr && bytestream_remaining(stream) > 0) {
    SendTo(bytestream_cur(stream), bytestream_remaining(stream));
  }
  return 0;
}

int UDPSERVER::Close() {
  if (socket_ >= 0) plat::socket_close(socket_);
  socket_ = -1;
  wait_start_ms_ = 0;
  return 0;
}

void UDPSERVER::ShiftRecvClock(int64_t new_base, int64_t old_base) {
  // Keeps the wait's distance from its base: start 5000 with base 4000 moved to 9000 becomes
  // 10000.
  if (wait_start_ms_ != 0) wait_start_ms_ += new_base - old_base;
}
