/*
 * Sends and receives IPv4 datagrams on one socket with a remembered peer. Open or Attach supplies
 * the socket. Recv makes the sender of the latest datagram the peer, so a following Send answers
 * it. The receive time-out is no timer: it is measured across repeated receives that find nothing,
 * so the caller has to keep calling for it to be reported.
 */
#include "net/udp_client.h"
#include "net/transport.h"

#include <cstdio>

#include "util/bytestream.h"
#include "platform/result.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/time_util.h"

namespace {

const int kUdpModule = HVLOG_MODULE_NET;
const int kUdpRecvBufferBytes = 10485760;

// Parses into a local first, so a text that is not an IPv4 address leaves *out as it was; SetPeer
// then keeps the earlier peer.
bool udp_address_from_text(const char* text, uint16_t port, plat::SocketAddress* out) {
  plat::SocketAddress a;
  if (net_text_to_addr(NET_FAMILY_IPV4, text, a.addr) != 1) return false;
  a.family = plat::kSockInet4;
  a.port = port;
  *out = a;
  return true;
}

}  // namespace

UDPCLIENT::~UDPCLIENT() { Close(); }

int UDPCLIENT::Open(uint16_t local_port, uint32_t local_address) {
  Close();
  int fd = -1;
  bool ok = net_startup() == 0 && plat::socket_open_datagram(plat::kSockInet4, 1, &fd) == HV_PLAT_OK;
  if (ok) {
    // Stored before the steps that can still fail, so that Close on the failure path releases it.
    socket_ = fd;
    plat::SocketAddress bind_to;
    bind_to.port = local_port;
    // The highest byte goes first: 0xC0A80102 fills addr with 192, 168, 1, 2.
    for (int i = 0; i < 4; ++i) bind_to.addr[i] = static_cast<uint8_t>(local_address >> (24 - 8 * i));
    int buffer = 0;
    // The address is read back only after the bind, since with local_port 0 the system picks the
    // port then.
    ok = plat::socket_bind(fd, bind_to) == HV_PLAT_OK && plat::socket_local_address(fd, &local_) == HV_PLAT_OK &&
         plat::socket_set_option(fd, plat::kOptRecvBuffer, kUdpRecvBufferBytes) == HV_PLAT_OK &&
         plat::socket_get_option(fd, plat::kOptRecvBuffer, &buffer) == HV_PLAT_OK;
  }
  if (!ok) {
    fputs("error haapen when construct udp client\n", stdout);
    Close();
    return -1;
  }
  return 0;
}

int UDPCLIENT::SetPeer(uint16_t port, const char* ipv4_text) {
  return udp_address_from_text(ipv4_text, port, &peer_) ? 0 : -1;
}

int UDPCLIENT::GetPeer(char* text, int32_t* port) const {
  if (text == nullptr && port == nullptr) return -1;
  // The text buffer must hold NET_ADDR_TEXT_SIZE bytes; no size is passed in to check it.
  if (text != nullptr && net_addr_to_text(NET_FAMILY_IPV4, peer_.addr, text, NET_ADDR_TEXT_SIZE) == nullptr) {
    text[0] = '\0';
  }
  if (port != nullptr) *port = peer_.port;
  return 0;
}

int UDPCLIENT::GetLocalAddress(int socket, char* text, size_t length, int32_t* port) {
  if (socket < 0 || text == nullptr || length == 0) return -1;
  plat::SocketAddress local;
  if (plat::socket_local_address(socket, &local) != HV_PLAT_OK) return -1;
  if (net_addr_to_text(NET_FAMILY_IPV4, local.addr, text, length) == nullptr) return -1;
  if (port != nullptr) *port = local.port;
  return 0;
}

int UDPCLIENT::EnableBroadcast() {
  return plat::socket_set_option(socket_, plat::kOptBroadcast, 1) == HV_PLAT_OK ? 0 : -1;
}

int UDPCLIENT::IsBroadcastEnabled() const {
  int value = 0;
  if (plat::socket_get_option(socket_, plat::kOptBroadcast, &value) != HV_PLAT_OK) return 0;
  return value != 0 ? 1 : 0;
}

int UDPCLIENT::Send(const void* data, int32_t length) {
  char text[NET_ADDR_TEXT_SIZE];
  if (net_addr_to_text(NET_FAMILY_IPV4, peer_.addr, text, sizeof(text)) == nullptr) return -1;
  return SendTo(data, length, text, peer_.port);
}

int UDPCLIENT::SendTo(const void* data, int32_t length, const char* ipv4_text, uint16_t port) {
  plat::SocketAddress to;
  // Null data is accepted with length 0, which asks for an empty datagram.
  if (socket_ < 0 || length < 0 || (data == nullptr && length > 0) || !udp_address_from_text(ipv4_text, port, &to)) {
    return -1;
  }
  int64_t n = plat::socket_send_to(socket_, data, static_cast<size_t>(length), to);
  if (n >= 0) return static_cast<int>(n);
  // A full send buffer is no failure and is not logged; the caller can offer the same datagram
  // again.
  if (net_is_would_block(static_cast<int>(n))) return HV_NET_IN_PROGRESS;
  hvwlog_print(kUdpModule, HVLOG_ERROR, "UDPCLIENT sendto() failed with error (%d)", plat::socket_last_error());
  return -1;
}

// The first empty receive starts the clock, 0 meaning not started. With a time-out of 500 and a
// start at 1000, a call at 1500 is still in progress, and one at 1501 returns -2 and restarts the
// clock from there, so the next time-out comes at 2002 at the earliest.
int UDPCLIENT::OnWouldBlock() {
  int64_t now = time_tick_ms();
  if (wait_start_ms_ == 0) wait_start_ms_ = now;
  if (now - wait_start_ms_ > recv_timeout_ms_) {
    wait_start_ms_ = now;
    return -2;
  }
  return HV_NET_IN_PROGRESS;
}

int UDPCLIENT::RecvFrom(void* buffer, int32_t size, char* source_text, int32_t* source_port) {
  if (socket_ < 0 || buffer == nullptr || size <= 0) return -1;
  plat::SocketAddress from;
  int64_t n = plat::socket_recv_from(socket_, buffer, static_cast<size_t>(size), &from);
  if (n >= 0) {
    // Without refresh, arriving datagrams do not move the clock: the time-out then counts from the
    // first empty receive or the last time-out, however much came in between.
    if (refresh_on_recv_) wait_start_ms_ = time_tick_ms();
    if (source_text != nullptr &&
        net_addr_to_text(NET_FAMILY_IPV4, from.addr, source_text, NET_ADDR_TEXT_SIZE) == nullptr) {
      source_text[0] = '\0';
    }
    if (source_port != nullptr) *source_port = from.port;
    return static_cast<int>(n);
  }
  if (net_is_would_block(static_cast<int>(n))) return OnWouldBlock();
  hvwlog_print(kUdpModule, HVLOG_ERROR, "UDPCLIENT OnRecv() failed with error (%d)", plat::socket_last_error());
  return -1;
}

int UDPCLIENT::Recv(void* buffer, int32_t size) {
  char text[NET_ADDR_TEXT_SIZE];
  int32_t port = 0;
  int n = RecvFrom(buffer, size, text, &port);
  if (n >= 0) udp_address_from_text(text, static_cast<uint16_t>(port), &peer_);
  return n;
}

int UDPCLIENT::RecvIntoStream(bytestream* stream) {
  if (stream == nullptr || stream->data == nullptr) return -1;
  bytestream_rewind(stream);
  stream->limit = 0;
  int n = Recv(bytestream_cur(stream), bytestream_space(stream));
  if (n == HV_NET_IN_PROGRESS || n == HV_NET_TIMEOUT) return n;
  // A received length of 0 becomes -1 here, although Recv itself passes it on as 0.
  if (n <= 0) return -1;
  bytestream_skip(n, stream);
  return n;
}

int UDPCLIENT::SendStream(bytestream* stream) {
  if (stream != nullptr && stream->data != nullptr && bytestream_remaining(stream) > 0) {
    Send(bytestream_cur(stream), bytestream_remaining(stream));
  }
  return 0;
}

// A wait already running keeps its start, so a new limit applies to the time that has already
// passed.
int UDPCLIENT::SetRecvTimeout(int32_t ms, int refresh) {
  recv_timeout_ms_ = ms;
  refresh_on_recv_ = refresh;
  return 0;
}

int UDPCLIENT::SetNonBlocking(int flag) { return plat::socket_set_nonblocking(socket_, flag) == HV_PLAT_OK ? 0 : -1; }

int UDPCLIENT::SetOption(plat::SocketOption option, int value) {
  return plat::socket_set_option(socket_, option, value) == HV_PLAT_OK ? 0 : -1;
}

int UDPCLIENT::GetOption(plat::SocketOption option, int* value) const {
  return plat::socket_get_option(socket_, option, value) == HV_PLAT_OK ? 0 : -1;
}

int UDPCLIENT::Close() {
  if (socket_ >= 0) plat::socket_close(socket_);
  socket_ = -1;
  // Back to not started, so a socket opened next gets its full time-out. The peer and the time-out
  // settings survive a close.
  wait_start_ms_ = 0;
  return 0;
}

// The object takes the socket over and closes it later, in Close or the destructor. It is used as
// it stands: no bind, option or buffer size is set here.
int UDPCLIENT::Attach(int socket) {
  Close();
  socket_ = socket;
  return 0;
}

// With clear set, the caller becomes the owner and must close the socket; with 0 this is only a
// look, and the object still closes it.
int UDPCLIENT::Detach(int clear) {
  int s = socket_;
  if (clear) socket_ = -1;
  return s;
}
