/*
 * Accepts incoming connections on a background thread and gives each accepted one non-blocking,
 * timed receive and send. The listening side sleeps in a poller until a connection arrives or
 * another thread wakes it, then passes the new socket to the callback or, without one, to
 * OnAccept. Open and StopThread change state that the accept thread reads and then wake it, in
 * that order. The connection side takes over a socket through Attach and keeps separate clocks for
 * receiving and sending, each running only while that direction is blocked.
 */
#include "net/internal/tcp_server.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "net/transport.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "util/bytestream.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/ringbuf.h"
#include "util/time_util.h"

namespace {

const int kServerModule = HVLOG_MODULE_SERVER;
const int kClientModule = HVLOG_MODULE_NET;
// The accept thread sleeps until a connection is pending or Stop wakes it; a
// failing wait is retried after this pause.
const int kAcceptRetryMs = 10;

}  // namespace

HVTCPSERVER::HVTCPSERVER(uint16_t port, int nonblocking) : nonblocking_(nonblocking ? 1 : 0) {
  bind_address_.family = plat::kSockInet4;
  bind_address_.port = port;
}

HVTCPSERVER::~HVTCPSERVER() {
  // The accept thread reads this object: it must be gone before the fields are.
  if (running_.load() || thread_.closed.load() == 0) StopThread();
  CloseListen();
}

// The address is copied byte for byte, so it must already be in network order. A listener that is
// already open keeps its old address until the next Open.
void HVTCPSERVER::SetAddress(uint16_t port, uint32_t address_net_order) {
  bind_address_.family = plat::kSockInet4;
  bind_address_.port = port;
  memcpy(bind_address_.addr, &address_net_order, 4);
}

// Closes the old listener first so the same port can be bound again; if listening then fails, the
// server has no listener. Open and Start may come in either order, because the thread also waits
// without a socket.
int HVTCPSERVER::Open() {
  CloseListen();
  if (net_startup() != 0) return -1;
  int fd = -1;
  int err = 0;
  if (plat::server_socket_listen(bind_address_, nonblocking_, HV_TCPSERVER_BACKLOG, &fd, &err) != HV_PLAT_OK) {
    char text[128];
    plat::socket_error_text(err, text, sizeof(text));
    hvwlog_print(kServerModule, HVLOG_ERROR, "HVTCPSERVER listen on port %d failed with error (%d), %s",
                 static_cast<int>(bind_address_.port), err, text);
    return -1;
  }
  listen_socket_ = fd;
  accept_wait_.Wake();  // a running accept thread waits on the new socket
  return 0;
}

// The accept thread reads both fields with no lock taken here, so set them before Start.
void HVTCPSERVER::SetAcceptCallback(HvTcpAcceptCallback callback, void* user_data) {
  callback_ = callback;
  user_data_ = user_data;
}

int HVTCPSERVER::Start() {
  // One accept thread at a time: a second would overwrite the first one's record.
  if (thread_.closed.load() == 0) return -1;
  // Set before the thread exists: its loop tests this flag first and would otherwise end at once.
  running_.store(1);
  if (thread_start(&HVTCPSERVER::AcceptThread, this, 0, &thread_) != 0) {
    running_.store(0);
    return -1;
  }
  return 0;
}

int HVTCPSERVER::Stop() { return StopThread(); }

// The flag has to be cleared before the wake, or the thread could wake, find it still set and go
// back to sleep, leaving the join waiting. Don't call this from the accept callback, which runs on
// the very thread being joined.
int HVTCPSERVER::StopThread() {
  running_.store(0);
  accept_wait_.Wake();
  return thread_join(&thread_) == 0 ? 0 : -1;
}

int HVTCPSERVER::OnAccept(int socket, const char* peer_address) {
  (void)socket;
  (void)peer_address;
  // Nobody takes the connection here, so the server closes it rather than
  // leaking the socket.
  return -1;
}

// Asks the socket and not bind_address_, so after binding to port 0 it gives the port the system
// chose.
int32_t HVTCPSERVER::GetListenPort() const {
  plat::SocketAddress local;
  if (listen_socket_ < 0 || plat::socket_local_address(listen_socket_, &local) != HV_PLAT_OK) return -1;
  return local.port;
}

void HVTCPSERVER::Deliver(int socket, const plat::SocketAddress& peer) {
  char text[HV_TCPSERVER_PEER_TEXT_SIZE];
  if (net_addr_to_text(NET_FAMILY_IPV4, peer.addr, text, sizeof(text)) == nullptr) text[0] = '\0';
  // The callback takes over the socket completely, whatever it does with it. OnAccept is asked
  // only when there is no callback, and any result but -1 means that the override has kept the
  // socket.
  if (callback_ != nullptr) {
    callback_(socket, text, user_data_);
    return;
  }
  if (OnAccept(socket, text) == -1) plat::socket_close(socket);
}

int HVTCPSERVER::AcceptOnce() {
  if (listen_socket_ < 0) return -1;
  int accepted = -1;
  plat::SocketAddress peer;
  int rc = plat::socket_accept(listen_socket_, &accepted, &peer);
  // Not an error: the pending connection may have gone between the wait and the accept.
  if (rc == HV_PLAT_WOULD_BLOCK) return HV_NET_IN_PROGRESS;
  if (rc != HV_PLAT_OK) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "HVTCPSERVER accept failed with error (%d)", plat::socket_last_error());
    return -1;
  }
  Deliver(accepted, peer);
  return 0;
}

int HVTCPSERVER::CloseListen() {
  if (listen_socket_ >= 0) plat::socket_close(listen_socket_);
  listen_socket_ = -1;
  return 0;
}

void* HVTCPSERVER::AcceptThread(void* self) {
  thread_set_name("hv-tcp-accept");
  auto* server = static_cast<HVTCPSERVER*>(self);
  plat::Poller& wait = server->accept_wait_;
  while (server->running_.load()) {
    // The wait set is rebuilt on each round because Open may have replaced the socket. With no
    // listener it stays empty and only a wake ends the wait.
    wait.Clear();
    const int fd = server->listen_socket_;
    if (fd >= 0) wait.Add(fd, plat::kReadyRead);
    const int ready = wait.Wait(-1);
    // Tested again after the wait, so a stop is not followed by one more accept.
    if (!server->running_.load()) break;
    if (ready > 0 && fd >= 0) {
      server->AcceptOnce();
    } else if (ready < 0) {
      sleep_ms(kAcceptRetryMs);
    }
  }
  return nullptr;
}

HVTCPSERVERCLIENT::HVTCPSERVERCLIENT() { sem_create_mutex(&lock_); }

HVTCPSERVERCLIENT::~HVTCPSERVERCLIENT() {
  Close();
  sem_close(&lock_);
}

// Takes ownership of the socket. The Close also zeroes both wait clocks, so time spent waiting on
// the former peer is not charged to the new one.
void HVTCPSERVERCLIENT::Attach(int socket) {
  Close();
  socket_ = socket;
}

int HVTCPSERVERCLIENT::RecvRaw(void* buffer, int32_t size) {
  if (socket_ < 0 || buffer == nullptr || size < 0) return -1;
  int64_t n = plat::socket_recv(socket_, buffer, static_cast<size_t>(size));
  if (n >= 0) return static_cast<int>(n);
  if (net_is_would_block(static_cast<int>(n))) return HV_NET_IN_PROGRESS;
  hvwlog_print(kServerModule, HVLOG_ERROR, "TCP OnRecv() failed with error (%d)", plat::socket_last_error());
  return -1;
}

// Only silence is timed: the clock starts at the first empty receive and any data clears it. If
// the first empty receive comes at 1000 and the limit is 5000, one at 6000 still waits and one at
// 6001 times out. The socket is not closed here on a time-out, an error or the peer's close; that
// is left to the caller.
int HVTCPSERVERCLIENT::Recv(void* buffer, int32_t size) {
  if (size == 0) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "TCPCLIENT Recv() buffer size is 0");
    return HV_NET_NO_BUFFER;
  }
  int rc = RecvRaw(buffer, size);
  if (rc == HV_NET_IN_PROGRESS) {
    int64_t now = time_tick_ms();
    if (recv_wait_start_ms_ == 0) recv_wait_start_ms_ = now;
    if (!recv_no_timeout_ && now - recv_wait_start_ms_ > recv_timeout_ms_) {
      hvwlog_print(kServerModule, HVLOG_ERROR, "TCP socket recv timeout");
      recv_wait_start_ms_ = 0;
      return HV_NET_TIMEOUT;
    }
    return HV_NET_IN_PROGRESS;
  }
  recv_wait_start_ms_ = 0;
  if (rc == 0) {
    hvwlog_print(kClientModule, HVLOG_ERROR, "TCP Recv() socket closed. pcBuffer=[0x%" PRIxPTR "], iSize=%d",
                 reinterpret_cast<uintptr_t>(buffer), static_cast<int>(size));
    return HV_NET_PEER_CLOSED;
  }
  return rc;
}

int HVTCPSERVERCLIENT::Send(const void* data, int32_t length) {
  if (socket_ < 0 || length < 0 || (data == nullptr && length > 0)) return -1;
  int64_t n = plat::socket_send(socket_, data, static_cast<size_t>(length));
  if (n >= 0) {
    // Any accepted bytes end the blocked period, so the limit applies to each stall and not to the
    // message as a whole.
    send_wait_start_ms_ = 0;
    return static_cast<int>(n);
  }
  if (net_is_would_block(static_cast<int>(n))) {
    int64_t now = time_tick_ms();
    if (send_wait_start_ms_ == 0) send_wait_start_ms_ = now;
    if (now - send_wait_start_ms_ > send_timeout_ms_) {
      hvwlog_print(kServerModule, HVLOG_ERROR, "TCP socket send timeout");
      send_wait_start_ms_ = 0;
      return HV_NET_TIMEOUT;
    }
    return HV_NET_IN_PROGRESS;
  }
  int err = plat::socket_last_error();
  // EPIPE only says that the peer has already closed, so it is returned as a failure without a log
  // entry.
  if (err != EPIPE) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "Failed to send TCP data, ret %d, error = %d", static_cast<int>(n), err);
  }
  send_wait_start_ms_ = 0;
  return -1;
}

int HVTCPSERVERCLIENT::RecvIntoStream(bytestream* stream) {
  if (stream == nullptr || stream->data == nullptr) return HV_NET_NO_BUFFER;
  // A full stream gives a space of 0, which Recv answers with HV_NET_NO_BUFFER, so it cannot be
  // mistaken for a closed peer.
  int n = Recv(bytestream_cur(stream), bytestream_space(stream));
  if (n > 0) {
    bytestream_skip(n, stream);
    return n;
  }
  if (n == HV_NET_NO_BUFFER || n == HV_NET_IN_PROGRESS || n == HV_NET_TIMEOUT || n == HV_NET_PEER_CLOSED) {
    return n;
  }
  return n < 0 ? -1 : n;
}

int HVTCPSERVERCLIENT::RecvIntoRing(RingBuf* ring) {
  if (ring == nullptr || ring->data == nullptr) return HV_NET_NO_BUFFER;
  int32_t room = ringbuf_free_contiguous(ring);
  if (room <= 0) return HV_NET_NO_BUFFER;
  int n = Recv(ringbuf_write_ptr(ring), room);
  if (n > 0) ringbuf_commit_write(n, ring);
  return n;
}

// With no ring set, the null test in RecvIntoRing answers HV_NET_NO_BUFFER.
int HVTCPSERVERCLIENT::RecvIntoOwnRing() { return RecvIntoRing(recv_ring_); }

int HVTCPSERVERCLIENT::SendFromStream(bytestream* stream) {
  if (stream == nullptr || stream->data == nullptr) return -1;
  int32_t unread = bytestream_remaining(stream);
  if (unread <= 0) return 0;
  int n = Send(bytestream_cur(stream), unread);
  if (n < 0) return n == HV_NET_IN_PROGRESS ? HV_NET_IN_PROGRESS : -1;
  bytestream_advance(n, stream);
  // Success is the size of the last piece, not the total. With 1000 bytes unread and 600 accepted,
  // this call returns HV_NET_IN_PROGRESS, and the next one sends the other 400 and returns 400.
  // Zero means there was nothing to send.
  return bytestream_remaining(stream) > 0 ? HV_NET_IN_PROGRESS : n;
}

int HVTCPSERVERCLIENT::SetKeepAlive(int32_t idle_seconds, int32_t interval_seconds) {
  if (plat::socket_set_option(socket_, plat::kOptKeepAlive, 1) != HV_PLAT_OK) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "Failed to set SO_KEEPALIVE");
    return -1;
  }
  int err = 0;
  // The timing is passed in milliseconds, so 30 seconds becomes 30000, and arguments must not
  // exceed 2147483 for the product to fit 32 bits. If this step fails, keep-alive itself stays
  // switched on.
  if (plat::socket_set_keepalive_timing(socket_, idle_seconds * 1000, interval_seconds * 1000, &err) != HV_PLAT_OK) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "Failed to set SIO_KEEPALIVE_VALS");
    return -1;
  }
  return 0;
}

int HVTCPSERVERCLIENT::SetRecvBufferSize(int32_t bytes) {
  if (plat::socket_set_option(socket_, plat::kOptRecvBuffer, bytes) != HV_PLAT_OK) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "Failed to set SO_RCVBUF");
    return -1;
  }
  return 0;
}

int HVTCPSERVERCLIENT::SetSendBufferSize(int32_t bytes) {
  if (plat::socket_set_option(socket_, plat::kOptSendBuffer, bytes) != HV_PLAT_OK) {
    hvwlog_print(kServerModule, HVLOG_ERROR, "Failed to set SO_SNDBUF");
    return -1;
  }
  return 0;
}

int HVTCPSERVERCLIENT::SetNonBlocking(int flag) {
  if (socket_ >= 0) plat::socket_set_nonblocking(socket_, flag);
  return 0;
}

int HVTCPSERVERCLIENT::Close() {
  if (socket_ >= 0) plat::socket_close(socket_);
  socket_ = -1;
  recv_wait_start_ms_ = 0;
  send_wait_start_ms_ = 0;
  return 0;
}

// Moves a running wait onto a new time base while keeping its length: a wait begun at 900, with
// old base 1000 and new base 5000, becomes 4900 and is still 100 ms old. Zero means that no wait
// is running, so it must stay zero.
void HVTCPSERVERCLIENT::ShiftRecvClock(int64_t new_base, int64_t old_base) {
  if (recv_wait_start_ms_ != 0) recv_wait_start_ms_ += new_base - old_base;
}
