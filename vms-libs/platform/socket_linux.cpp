/*
 * Wraps the Linux socket calls so that callers see SocketAddress, the enums and HV_PLAT codes
 * instead of system structures. Addresses are converted on the way in and back on the way out, and
 * options go through one switch. A failing system call usually leaves its errno in a thread-local
 * variable that socket_last_error returns; success does not reset it, so it is meaningful only
 * right after a failure on the same thread. A non-blocking connect takes three steps: start it,
 * poll for writable, then fetch its result.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/result.h"

namespace plat {
namespace {

// Separate from the variable of the same name in result_linux.cpp. fail_from_errno sets both for a
// nonzero errno, since result_from_errno records it too; the direct assignments below change only
// this one.
thread_local int t_last_error = 0;

// Records errno for socket_last_error and maps it to a result code.
int fail_from_errno() {
  t_last_error = errno;
  // Codes other than would-block, such as HV_PLAT_TIMEOUT for ETIMEDOUT, are folded into
  // HV_PLAT_FAILED.
  return result_from_errno(errno) == HV_PLAT_WOULD_BLOCK ? HV_PLAT_WOULD_BLOCK : HV_PLAT_FAILED;
}

// Any value but kSockInet6 counts as IPv4.
int to_native_family(int family) { return family == kSockInet6 ? AF_INET6 : AF_INET; }

socklen_t to_native(const SocketAddress& a, sockaddr_storage* out) {
  // Zeroing leaves the IPv6 flow label and scope id at 0, as SocketAddress has no field for them.
  memset(out, 0, sizeof(*out));
  if (a.family == kSockInet6) {
    auto* s6 = reinterpret_cast<sockaddr_in6*>(out);
    s6->sin6_family = AF_INET6;
    // Port 8080 is 0x1F90 and must lie in memory as 1F 90 on any host. The address bytes are in
    // network order already and are copied unchanged.
    s6->sin6_port = htons(a.port);
    memcpy(&s6->sin6_addr, a.addr, 16);
    return sizeof(sockaddr_in6);
  }
  auto* s4 = reinterpret_cast<sockaddr_in*>(out);
  s4->sin_family = AF_INET;
  s4->sin_port = htons(a.port);
  memcpy(&s4->sin_addr, a.addr, 4);
  return sizeof(sockaddr_in);
}

void from_native(const sockaddr_storage& in, SocketAddress* out) {
  *out = SocketAddress();
  if (in.ss_family == AF_INET6) {
    const auto* s6 = reinterpret_cast<const sockaddr_in6*>(&in);
    out->family = kSockInet6;
    out->port = ntohs(s6->sin6_port);
    memcpy(out->addr, &s6->sin6_addr, 16);
  } else {
    const auto* s4 = reinterpret_cast<const sockaddr_in*>(&in);
    out->family = kSockInet4;
    out->port = ntohs(s4->sin_port);
    memcpy(out->addr, &s4->sin_addr, 4);
  }
}

int open_socket(int family, int type, int nonblocking, int* fd) {
  if (fd == nullptr) return HV_PLAT_FAILED;
  *fd = -1;
  // Given to socket() itself, the flags hold from creation on, so a fork and exec in another
  // thread cannot inherit the descriptor in between.
  int flags = SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0);
  int s = ::socket(to_native_family(family), type | flags, 0);
  if (s < 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  *fd = s;
  return HV_PLAT_OK;
}

bool native_option(SocketOption option, int* level, int* name) {
  switch (option) {
    case kOptBroadcast:
      *level = SOL_SOCKET;
      *name = SO_BROADCAST;
      return true;
    case kOptRecvBuffer:
      *level = SOL_SOCKET;
      *name = SO_RCVBUF;
      return true;
    case kOptSendBuffer:
      *level = SOL_SOCKET;
      *name = SO_SNDBUF;
      return true;
    case kOptReuseAddr:
      *level = SOL_SOCKET;
      *name = SO_REUSEADDR;
      return true;
    case kOptNoDelay:
      *level = IPPROTO_TCP;
      *name = TCP_NODELAY;
      return true;
    case kOptKeepAlive:
      *level = SOL_SOCKET;
      *name = SO_KEEPALIVE;
      return true;
  }
  return false;
}

}  // namespace

int socket_open_stream(int family, int nonblocking, int* fd) {
  return open_socket(family, SOCK_STREAM, nonblocking, fd);
}

int socket_open_datagram(int family, int nonblocking, int* fd) {
  return open_socket(family, SOCK_DGRAM, nonblocking, fd);
}

int socket_close(int fd) {
  // A failure here does not change socket_last_error, so an earlier error can still be read after
  // the socket is closed.
  if (fd < 0) return HV_PLAT_FAILED;
  return ::close(fd) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int socket_set_nonblocking(int fd, int on) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  // The flags were read first so that only O_NONBLOCK changes and the other status flags are
  // written back as they were.
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(fd, F_SETFL, flags) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int socket_connect(int fd, const SocketAddress& to) {
  sockaddr_storage ss;
  socklen_t len = to_native(to, &ss);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&ss), len) == 0) return HV_PLAT_OK;
  // EINTR: the connect goes on in the background, as with EINPROGRESS. Any
  // other error (EAGAIN included: no local port left) is a failure here.
  if (errno == EINPROGRESS || errno == EINTR) return HV_PLAT_WOULD_BLOCK;
  // Assigned directly, because fail_from_errno would turn EAGAIN into HV_PLAT_WOULD_BLOCK.
  t_last_error = errno;
  return HV_PLAT_FAILED;
}

int socket_connect_result(int fd) {
  int err = 0;
  socklen_t len = sizeof(err);
  // Reading SO_ERROR also clears it, so a reason is reported once. It is 0 as well while the
  // connect is still running, which is why the caller must first poll for writable.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  if (err == 0) return HV_PLAT_OK;
  t_last_error = err;
  return HV_PLAT_FAILED;
}

int socket_bind(int fd, const SocketAddress& local) {
  sockaddr_storage ss;
  socklen_t len = to_native(local, &ss);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int socket_listen(int fd, int backlog) {
  if (::listen(fd, backlog) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int socket_accept(int fd, int* accepted, SocketAddress* peer) {
  if (accepted == nullptr) return HV_PLAT_FAILED;
  sockaddr_storage ss;
  socklen_t len = sizeof(ss);
  // On Linux the new socket does not take over O_NONBLOCK from the listener, and it is not
  // requested here, so it starts out blocking until socket_set_nonblocking changes that.
  int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
  if (s < 0) return fail_from_errno();
  *accepted = s;
  if (peer != nullptr) from_native(ss, peer);
  return HV_PLAT_OK;
}

int socket_poll(int fd, int want, int timeout_ms) {
  pollfd p;
  p.fd = fd;
  p.events = static_cast<short>(((want & kReadyRead) ? POLLIN : 0) | ((want & kReadyWrite) ? POLLOUT : 0));
  p.revents = 0;
  // A negative timeout, which poll would take as an endless wait, becomes no wait.
  int n = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (n < 0) {
    // An interrupted wait is not restarted: it reports nothing ready, possibly before timeout_ms
    // has passed.
    if (errno == EINTR) return 0;
    {
      fail_from_errno();
      return HV_PLAT_FAILED;
    }
  }
  if (n == 0) return 0;
  int mask = 0;
  if (p.revents & POLLIN) mask |= kReadyRead;
  if (p.revents & POLLOUT) mask |= kReadyWrite;
  // The kernel reports these three without being asked, so kReadyError can come back even when
  // want is 0.
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) mask |= kReadyError;
  return mask;
}

int64_t socket_send(int fd, const void* data, size_t length) {
  ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
  // n can be smaller than length; the caller has to send the rest.
  if (n >= 0) return n;
  // A signal came before any byte moved. The caller's would-block path can try again, and the last
  // error stays as it was.
  if (errno == EINTR) return HV_PLAT_WOULD_BLOCK;
  return fail_from_errno();
}

int64_t socket_recv(int fd, void* buffer, size_t size) {
  ssize_t n = ::recv(fd, buffer, size, 0);
  if (n >= 0) return n;
  if (errno == EINTR) return HV_PLAT_WOULD_BLOCK;
  return fail_from_errno();
}

int64_t socket_send_to(int fd, const void* data, size_t length, const SocketAddress& to) {
  sockaddr_storage ss;
  socklen_t len = to_native(to, &ss);
  ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&ss), len);
  if (n >= 0) return n;
  if (errno == EINTR) return HV_PLAT_WOULD_BLOCK;
  return fail_from_errno();
}

int64_t socket_recv_from(int fd, void* buffer, size_t size, SocketAddress* from) {
  sockaddr_storage ss;
  socklen_t len = sizeof(ss);
  memset(&ss, 0, sizeof(ss));
  ssize_t n = ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&ss), &len);
  if (n < 0) {
    if (errno == EINTR) return HV_PLAT_WOULD_BLOCK;
    return fail_from_errno();
  }
  if (from != nullptr) from_native(ss, from);
  return n;
}

int socket_local_address(int fd, SocketAddress* out) {
  if (out == nullptr) return HV_PLAT_FAILED;
  sockaddr_storage ss;
  socklen_t len = sizeof(ss);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  from_native(ss, out);
  return HV_PLAT_OK;
}

int socket_peer_address(int fd, SocketAddress* out) {
  if (out == nullptr) return HV_PLAT_FAILED;
  sockaddr_storage ss;
  socklen_t len = sizeof(ss);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  from_native(ss, out);
  return HV_PLAT_OK;
}

int socket_set_option(int fd, SocketOption option, int value) {
  int level = 0, name = 0;
  // An unknown option fails before any system call, so socket_last_error keeps its former value.
  if (!native_option(option, &level, &name)) return HV_PLAT_FAILED;
  if (setsockopt(fd, level, name, &value, sizeof(value)) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int socket_get_option(int fd, SocketOption option, int* value) {
  int level = 0, name = 0;
  if (value == nullptr || !native_option(option, &level, &name)) return HV_PLAT_FAILED;
  socklen_t len = sizeof(*value);
  // Linux doubles buffer sizes when they are set, so a receive buffer set to 65536 can read back
  // as 131072.
  if (getsockopt(fd, level, name, value, &len) != 0) {
    fail_from_errno();
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int socket_last_error() { return t_last_error; }

void socket_set_last_error(SocketErrorKind kind) {
  switch (kind) {
    case kSockErrInvalidArgument:
      t_last_error = EINVAL;
      break;
    case kSockErrFamilyNotSupported:
      t_last_error = EAFNOSUPPORT;
      break;
    case kSockErrConnectionAborted:
      t_last_error = ECONNABORTED;
      break;
  }
}

void socket_error_text(int error, char* text, size_t size) {
  if (text == nullptr || size == 0) return;
  char buf[128];
  buf[0] = '\0';
  // GNU strerror_r may return a static text instead of filling buf.
  const char* msg = strerror_r(error, buf, sizeof(buf));
  if (msg == nullptr) msg = "";
  size_t n = strlen(msg);
  // Leaves room for the terminator: with size 5, "Connection refused" becomes "Conn".
  if (n >= size) n = size - 1;
  memcpy(text, msg, n);
  text[n] = '\0';
}

}  // namespace plat
