/*
 * Drives an outgoing connection through a state machine that the caller steps by repeating calls.
 * Init records the target and picks the first state: an address literal goes straight to the
 * connect, a name is looked up first. Connect then walks the remaining states, and Send and Recv
 * call it themselves while the client is not yet connected. Raw socket work sits in the virtual
 * SendRaw, RecvRaw and ConnectStep, so a derived class can change the transport and keep the
 * timing and state rules. Connecting, sending and receiving share one clock, op_start_ms_, where
 * zero means nothing is being timed.
 */
#include "net/tcp_client.h"

#include <cstring>

#include "net/internal/dns_cache.h"
#include "net/http_parse.h"
#include "platform/result.h"
#include "platform/socket.h"
#include "util/bounded_copy.h"
#include "util/bytestream.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/ringbuf.h"
#include "util/time_util.h"

namespace {

const int kTcpModule = HVLOG_MODULE_NET;

int64_t tcp_now_ms() { return time_tick_ms(); }

}  // namespace

#define TCP_LOG(fmt, ...) \
  hvwlog_print(kTcpModule, HVLOG_ERROR, "NetClient(0x%p): " fmt, static_cast<const void*>(this), ##__VA_ARGS__)

HV_TCPCLIENT::HV_TCPCLIENT() = default;

// Closes the socket directly: by now the derived part is destroyed, so a virtual Close would reach
// no further than this class.
HV_TCPCLIENT::~HV_TCPCLIENT() {
  if (socket_ >= 0) plat::socket_close(socket_);
  socket_ = -1;
}

// Opens no socket. The early refusals leave an existing connection untouched, while a name that is
// too long is refused only after the old connection has been closed.
int HV_TCPCLIENT::Init(const char* host, int32_t port) {
  if (host == nullptr || host[0] == '\0') {
    TCP_LOG("ip or domain not valid");
    return -1;
  }
  if (net_startup() != 0) {
    TCP_LOG("network start up error");
    return -1;
  }
  op_start_ms_ = 0;
  // 0 or less asks for the default port; above 65535 there is no port to
  // connect to (cutting it to 16 bits would reach another one).
  if (port > 65535) {
    TCP_LOG("[%s] port %d out of range", host, static_cast<int>(port));
    return -1;
  }

  uint32_t version = 1;
  // A literal address is never matched against the current connection: it always closes and starts
  // again. It needs no lookup, so host_ and address_ both hold it and the state skips
  // kStateResolve.
  if (net_ip_version(host, &version)) {
    Close();
    version_ = version;
    port_ = port <= 0 ? 80 : port;
    str_copy_field(address_, host);
    str_copy_field(host_, host);
    state_ = kStateAddress;
    return 0;
  }

  int32_t scheme_port = -1;
  const char* name = url_strip_http_scheme(host, &scheme_port);
  // An explicit port wins over the one the scheme implies; only 0 or less takes the scheme's.
  if (port <= 0) port = scheme_port;
  if (port <= 0) {
    TCP_LOG("[%s] cound not get the default port without prefix(http/https) and port:%d", host, port);
    return -1;
  }
  // Reuse only when both host and port match: a keep-alive connection to
  // another port of the same host must not be handed out. Host names compare
  // without regard to case. A kept connection the server has closed while it
  // lay idle is not reused: a request sent on it would be lost.
  if (state_ != kStateNone && http_equal_nocase(name, host_) != 0 && port == port_) {
    // Only a connected client is probed. One still resolving or connecting to the same target is
    // left to carry on.
    if (state_ != kStateConnected || !IdlePeerGone()) {
      TCP_LOG("%s:%d domain is the same and not close, reuse the client", name, port);
      return 0;
    }
    TCP_LOG("%s:%d kept connection closed by the peer, connect again", name, port);
  }
  Close();
  port_ = port;
  // host_ has 128 bytes, so a name of 127 characters fits with its terminator and one of 128 is
  // refused; a shortened name would be a different host.
  if (strlen(name) >= sizeof(host_)) {
    TCP_LOG("[%s] domain too long", name);
    return -1;
  }
  str_copy_field(host_, name);
  state_ = kStateResolve;
  return 0;
}

// The states are tested one after another rather than in a switch, so a single call can go from a
// finished lookup through opening the socket to issuing the connect.
int HV_TCPCLIENT::Connect() {
  if (state_ == kStateNone) {
    TCP_LOG("before connect you need to init the client");
    return -1;
  }
  if (state_ == kStateResolve) {
    int32_t version = 1;
    int rc = HvHostInfo::Instance()->ResolveAsync(host_, nullptr, address_, &version);
    // -2 from the cache means the lookup is still running. Any other negative result fails this
    // call but leaves the state at kStateResolve, so a further call asks again.
    if (rc == -2) return HV_NET_IN_PROGRESS;
    if (rc < 0) {
      TCP_LOG("gethostbyname error in async, [%s]", host_);
      return -1;
    }
    version_ = static_cast<uint32_t>(version);
    state_ = kStateAddress;
  }
  if (state_ == kStateAddress) {
    // The clock starts after the lookup, so the connect time-out covers one address and not the
    // time spent resolving.
    op_start_ms_ = tcp_now_ms();
    int fd = -1;
    if (plat::socket_open_stream(version_ == 2 ? plat::kSockInet6 : plat::kSockInet4, 1, &fd) != HV_PLAT_OK) {
      int err = plat::socket_last_error();
      char text[128];
      plat::socket_error_text(err, text, sizeof(text));
      TCP_LOG("get socket fd error, connect failed, version:%d, error:(%d), %s", static_cast<int>(version_), err, text);
      return -1;
    }
    // Each message goes out whole in one write; without this a write that
    // follows another before its acknowledgement (a request right behind the
    // TLS handshake's last flight) waits a round trip.
    if (plat::socket_set_option(fd, plat::kOptNoDelay, 1) != HV_PLAT_OK) {
      TCP_LOG("no-delay option refused on socket %d, messages may wait for acknowledgements", fd);
    }
    socket_ = fd;
    state_ = kStateConnecting;
    connect_sub_state_ = kConnectIssue;
  }
  if (state_ == kStateConnecting) {
    int rc = ConnectStep();
    // "In progress" may also mean that ConnectStep has moved the client back to an earlier state
    // to try another address or a new lookup, so state_ must not be assumed unchanged here.
    if (rc != 0) return rc;
    state_ = kStateConnected;
    // Cleared so that the first send or receive starts its own period instead of inheriting the
    // connect's.
    op_start_ms_ = 0;
  }
  if (state_ == kStateConnected) {
    HvHostInfo::Instance()->ReportResult(host_, address_, 1);
    return 0;
  }
  return -1;
}

// Zero means there is no socket event to wait for, as during a lookup or before the connect is
// issued; the caller has to step again on its own.
int HV_TCPCLIENT::WaitEvents() const {
  if (socket_ < 0) return 0;
  if (state_ == kStateConnecting) return connect_sub_state_ == kConnectWait ? HV_WAIT_WRITE : 0;
  return HV_WAIT_READ;
}

int HV_TCPCLIENT::ConnectStep() {
  int failure = 0;
  if (connect_sub_state_ == kConnectIssue) {
    plat::SocketAddress to;
    to.family = version_ == 2 ? plat::kSockInet6 : plat::kSockInet4;
    // Init refuses a caller's port above 65535, so this cast keeps it whole.
    to.port = static_cast<uint16_t>(port_);
    if (net_text_to_addr(version_ == 2 ? NET_FAMILY_IPV6 : NET_FAMILY_IPV4, address_, to.addr) != 1) {
      TCP_LOG("invalid address text [%s]", address_);
      failure = -1;
    } else {
      int rc = plat::socket_connect(socket_, to);
      if (rc == HV_PLAT_OK) return 0;
      if (rc == HV_PLAT_WOULD_BLOCK) {
        // Falls into the poll below within the same call, so a connect that completes quickly is
        // noticed without another step.
        connect_sub_state_ = kConnectWait;
      } else {
        int err = plat::socket_last_error();
        char text[128];
        plat::socket_error_text(err, text, sizeof(text));
        TCP_LOG("client connect failed with error (%d), %s", err, text);
        failure = -1;
      }
    }
  }
  if (failure == 0 && connect_sub_state_ == kConnectWait) {
    int ready = plat::socket_poll(socket_, plat::kReadyWrite, 0);
    if (ready < 0) {
      failure = -1;
    } else if (ready != 0) {
      // Writable (or in error): the connect's outcome is the socket's pending error.
      if (plat::socket_connect_result(socket_) == HV_PLAT_OK) return 0;
      int err = plat::socket_last_error();
      char text[128];
      plat::socket_error_text(err, text, sizeof(text));
      TCP_LOG("client connect failed with error (%d), %s", err, text);
      failure = -1;
    } else if (tcp_now_ms() - op_start_ms_ <= connect_timeout_ms_) {
      // The deadline is looked at only when the socket has no outcome yet, so a connect that
      // succeeded late still counts. With the default 15000 ms, a step at exactly 15000 still
      // waits and one at 15001 gives up.
      return HV_NET_IN_PROGRESS;
    } else {
      TCP_LOG("socket connect timeout");
      failure = -2;
    }
  }
  return OnConnectFailed(failure);
}

// Chooses what follows a failed address: the cache's next address first, then a new lookup while
// retries remain, and only then the failure code. Both recoveries return "in progress", so the
// caller simply keeps stepping.
int HV_TCPCLIENT::OnConnectFailed(int failure) {
  char host[sizeof(host_)];
  char address[sizeof(address_)];
  // Close wipes the host, address and port, so they are copied out first.
  str_copy_field(host, host_);
  str_copy_field(address, address_);
  int32_t port = port_;
  Close();

  HvHostInfo* cache = HvHostInfo::Instance();
  char next[HV_HOST_ADDR_TEXT_SIZE];
  int32_t version = 1;
  if (cache->GetNextAddress(host, next, &version) == 0) {
    cache->ReportResult(host, address, 0);
    TCP_LOG("connect error try to connect with next valid ip, [%s]", next);
    // Init reads the address family from the text itself, so an IPv6 address can follow an IPv4
    // one. It leaves the client in kStateAddress, ready for a new socket.
    if (Init(next, port) != 0) return failure;
    // Init stored the literal address as the host. Putting the name back keeps later cache
    // reports, and the reuse test in Init, working by name.
    str_copy_field(host_, host);
    return HV_NET_IN_PROGRESS;
  }
  // Each retry is used up for good: neither Init nor Close refills the count. A count of 2 allows
  // two further lookups in total.
  if (resolve_retries_ > 0) {
    --resolve_retries_;
    str_copy_field(host_, host);
    port_ = port;
    state_ = kStateResolve;
    return HV_NET_IN_PROGRESS;
  }
  cache->ReportResult(host, address, 0);
  return failure;
}

void HV_TCPCLIENT::CloseSocket() {
  if (socket_ >= 0) plat::socket_close(socket_);
  socket_ = -1;
}

int HV_TCPCLIENT::Close() {
  // Both tests are needed: a client that is still resolving has no socket, yet its target must be
  // cleared.
  if (state_ == kStateNone && socket_ < 0) return 0;
  CloseSocket();
  state_ = kStateNone;
  connect_sub_state_ = kConnectIssue;
  op_start_ms_ = 0;
  host_[0] = '\0';
  address_[0] = '\0';
  port_ = -1;
  return 0;
}

int HV_TCPCLIENT::SendRaw(const void* data, int32_t length) {
  if (socket_ < 0 || length < 0 || (data == nullptr && length > 0)) return -1;
  int64_t n = plat::socket_send(socket_, data, static_cast<size_t>(length));
  if (n >= 0) return static_cast<int>(n);
  if (net_is_would_block(static_cast<int>(n))) {
    TCP_LOG("Not SENT yet, (int)send() iNumBytes= %d, iError =%d ", static_cast<int>(n), plat::socket_last_error());
    return HV_NET_IN_PROGRESS;
  }
  int err = plat::socket_last_error();
  char text[128];
  plat::socket_error_text(err, text, sizeof(text));
  TCP_LOG("client send failed with error (%d), %s", err, text);
  return -1;
}

int HV_TCPCLIENT::RecvRaw(void* buffer, int32_t size) {
  // A size of zero is refused so that a result of 0 can only mean the end of the stream.
  if (socket_ < 0 || buffer == nullptr || size <= 0) return -1;
  int64_t n = plat::socket_recv(socket_, buffer, static_cast<size_t>(size));
  if (n >= 0) return static_cast<int>(n);
  if (net_is_would_block(static_cast<int>(n))) return HV_NET_IN_PROGRESS;
  int err = plat::socket_last_error();
  char text[128];
  plat::socket_error_text(err, text, sizeof(text));
  TCP_LOG("client recv failed with error (%d), %s", err, text);
  return -1;
}

// A time-out leaves the connection open, whereas the peer's close or a socket error closes it and
// forgets the target, so Init is needed before the next use.
int HV_TCPCLIENT::Recv(void* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) {
    TCP_LOG("no availiable buffer, size:%d", static_cast<int>(size));
    return HV_NET_NO_BUFFER;
  }
  if (state_ < kStateConnected) {
    int rc = Connect();
    if (rc != 0) return rc;
  }
  // Data does not clear this clock, so a non-negative recv_timeout_ms_ limits the whole reply and
  // not each piece of it.
  if (op_start_ms_ == 0) {
    op_start_ms_ = tcp_now_ms();
    last_recv_ms_ = op_start_ms_;
  }
  int n = RecvRaw(buffer, size);
  if (n > 0) {
    last_recv_ms_ = tcp_now_ms();
    return n;
  }
  if (n == HV_NET_IN_PROGRESS) {
    if (recv_no_timeout_) return HV_NET_IN_PROGRESS;
    int64_t now = tcp_now_ms();
    // A non-negative total limit is used alone; a negative one switches to the idle limit. With
    // SetRecvTimeout(-1, 5000), a reply that brings data every 4 seconds never expires, but 5001
    // ms of silence does.
    bool expired =
        recv_timeout_ms_ >= 0 ? now - op_start_ms_ > recv_timeout_ms_ : now - last_recv_ms_ > recv_idle_timeout_ms_;
    if (!expired) return HV_NET_IN_PROGRESS;
    // Without this reset the next empty receive would time out at once.
    op_start_ms_ = 0;
    TCP_LOG("socket recv timeout");
    return HV_NET_TIMEOUT;
  }
  if (n == 0) {
    Close();
    return HV_NET_PEER_CLOSED;
  }
  TCP_LOG(" **********  iNumBytesReceived: %d ", n);
  Close();
  return n;
}

int HV_TCPCLIENT::Send(const void* data, int32_t length) {
  if (state_ < kStateConnected) {
    int rc = Connect();
    if (rc != 0) return rc;
  }
  if (op_start_ms_ == 0) op_start_ms_ = tcp_now_ms();
  int n = SendRaw(data, length);
  if (n > 0) {
    // A partial send keeps the clock running, so the limit covers the rest of the message too.
    if (n >= length) op_start_ms_ = 0;
    return n;
  }
  if (n == HV_NET_IN_PROGRESS) {
    if (send_no_timeout_ || send_timeout_ms_ < 0) return HV_NET_IN_PROGRESS;
    if (tcp_now_ms() - op_start_ms_ > send_timeout_ms_) {
      TCP_LOG("socket send timeout");
      return HV_NET_TIMEOUT;
    }
    return HV_NET_IN_PROGRESS;
  }
  if (n == 0) {
    TCP_LOG("client send got socket closed");
    Close();
    return HV_NET_PEER_CLOSED;
  }
  Close();
  return n;
}

int HV_TCPCLIENT::RecvIntoRing(RingBuf* ring) {
  int32_t room = ringbuf_free_contiguous(ring);
  if (room <= 0) return HV_NET_NO_BUFFER;
  // Only the free part up to the ring's physical end is offered, so filling a ring whose free
  // space wraps takes a second call.
  int n = Recv(ringbuf_write_ptr(ring), room);
  if (n > 0) ringbuf_commit_write(n, ring);
  return n;
}

int HV_TCPCLIENT::RecvIntoStream(bytestream* stream) {
  if (stream == nullptr || stream->data == nullptr) return HV_NET_NO_BUFFER;
  int n = Recv(bytestream_cur(stream), bytestream_space(stream));
  if (n > 0) bytestream_skip(n, stream);
  return n;
}

int HV_TCPCLIENT::SendFromStream(bytestream* stream) {
  if (stream == nullptr || stream->data == nullptr) return -1;
  int32_t unread = bytestream_remaining(stream);
  // Returns before Send, which would take a count of 0 for a closed connection.
  if (unread <= 0) return 0;
  int n = Send(bytestream_cur(stream), unread);
  // A full socket buffer is not a failure: the caller steps again.
  if (n == HV_NET_IN_PROGRESS) return HV_NET_IN_PROGRESS;
  // Time-out and peer close both become -1 here; after a time-out the socket is still open.
  if (n <= 0) return -1;
  bytestream_advance(n, stream);
  return bytestream_remaining(stream) > 0 ? HV_NET_IN_PROGRESS : 0;
}

int HV_TCPCLIENT::GetConnectedAddress(char* text, size_t size) const {
  if (text == nullptr || size == 0) return -1;
  str_copy_bounded(text, size, state_ == kStateConnected ? address_ : "");
  return 0;
}

int HV_TCPCLIENT::GetLocalAddress(char* text, size_t size, int32_t* port) const {
  if (text == nullptr || size == 0 || socket_ < 0) return -1;
  plat::SocketAddress local;
  if (plat::socket_local_address(socket_, &local) != HV_PLAT_OK) return -1;
  int family = local.family == plat::kSockInet6 ? NET_FAMILY_IPV6 : NET_FAMILY_IPV4;
  if (net_addr_to_text(family, local.addr, text, size) == nullptr) return -1;
  if (port != nullptr) *port = local.port;
  return 0;
}

bool HV_TCPCLIENT::IdlePeerGone() const {
  if (socket_ < 0 || state_ != kStateConnected) return true;
  // Between requests an HTTP peer sends nothing: anything readable is its
  // close (end of stream or a reset) or bytes no request asked for.
  return PollReadable() != 0;
}

// Makes the receive limits count from this call instead of from the first Recv, which starts the
// clock only when it finds it at zero.
void HV_TCPCLIENT::StartReplyClock() {
  op_start_ms_ = tcp_now_ms();
  last_recv_ms_ = op_start_ms_;
}

int HV_TCPCLIENT::PollReadable() const {
  if (socket_ < 0) return 0;
  int ready = plat::socket_poll(socket_, plat::kReadyRead, 0);
  // A failed poll also answers 1, so the caller goes on to a receive, which reports the error,
  // instead of waiting further.
  return (ready < 0 || (ready & (plat::kReadyRead | plat::kReadyError)) != 0) ? 1 : 0;
}

int HV_TCPCLIENT::PollWritable() const {
  if (socket_ < 0) return 0;
  int ready = plat::socket_poll(socket_, plat::kReadyWrite, 0);
  return (ready < 0 || (ready & (plat::kReadyWrite | plat::kReadyError)) != 0) ? 1 : 0;
}

int HV_TCPCLIENT::SetConnectTimeout(int32_t ms) {
  connect_timeout_ms_ = ms;
  return 0;
}

int HV_TCPCLIENT::SetRecvTimeout(int32_t ms, int32_t idle_ms) {
  recv_timeout_ms_ = ms;
  recv_idle_timeout_ms_ = idle_ms;
  return 0;
}

int HV_TCPCLIENT::SetSendTimeout(int32_t ms) {
  send_timeout_ms_ = ms;
  return 0;
}

int HV_TCPCLIENT::SetRecvNoTimeout(int flag) {
  recv_no_timeout_ = flag;
  return 0;
}

int HV_TCPCLIENT::SetSendNoTimeout(int flag) {
  send_no_timeout_ = flag;
  return 0;
}

int HV_TCPCLIENT::SetResolveRetries(int32_t count) {
  resolve_retries_ = count;
  return 0;
}
