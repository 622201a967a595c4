// Sockets: non-blocking stream and datagram sockets, connect whose result comes
// from the socket's pending error, zero-wait readiness tests, send without
// SIGPIPE. Every call is thread-safe; a descriptor belongs to whoever opened it
// and is closed with socket_close. Would-block is always HV_PLAT_WOULD_BLOCK.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

enum SocketFamily : int {
  kSockInet4 = 4,
  kSockInet6 = 6,
};

// A numeric socket address in our own form (no system structures leak out).
struct SocketAddress {
  int family = kSockInet4;  // kSockInet4 or kSockInet6
  uint8_t addr[16] = {};    // network byte order; IPv4 uses the first 4 bytes
  uint16_t port = 0;        // host byte order
};

// Readiness bits of socket_poll.
enum SocketReady : int {
  kReadyRead = 1,
  kReadyWrite = 2,
  kReadyError = 4,  // error or hang-up reported by the system
};

// Options that can be set and read back as integers.
enum SocketOption : int {
  kOptBroadcast = 1,
  kOptRecvBuffer = 2,
  kOptSendBuffer = 3,
  kOptReuseAddr = 4,
  kOptNoDelay = 5,
  kOptKeepAlive = 6,
};

// Error kinds that callers may record as the thread's last socket error.
enum SocketErrorKind : int {
  kSockErrInvalidArgument = 1,
  kSockErrFamilyNotSupported = 2,
  kSockErrConnectionAborted = 3,
};

// Open a socket of the family (close-on-exec; non-blocking when asked).
// HV_PLAT_OK with *fd set, or HV_PLAT_FAILED.
int socket_open_stream(int family, int nonblocking, int* fd);
int socket_open_datagram(int family, int nonblocking, int* fd);
int socket_close(int fd);
int socket_set_nonblocking(int fd, int on);

// HV_PLAT_OK connected at once, HV_PLAT_WOULD_BLOCK in progress (poll for writable, then read
// socket_connect_result), HV_PLAT_FAILED.
int socket_connect(int fd, const SocketAddress& to);
// The pending error of a connect in progress: HV_PLAT_OK connected, HV_PLAT_FAILED refused
// or unreachable (socket_last_error() then holds the reason).
int socket_connect_result(int fd);

int socket_bind(int fd, const SocketAddress& local);
int socket_listen(int fd, int backlog);
// HV_PLAT_OK with *accepted (and *peer when given), HV_PLAT_WOULD_BLOCK, HV_PLAT_FAILED.
int socket_accept(int fd, int* accepted, SocketAddress* peer);

// A mask of SocketReady bits (0 when nothing is ready within timeout_ms;
// 0 waits not at all), or HV_PLAT_FAILED. want is a mask of kReadyRead/kReadyWrite.
int socket_poll(int fd, int want, int timeout_ms);

// Byte counts, 0 for an orderly close on receive, HV_PLAT_WOULD_BLOCK, or HV_PLAT_FAILED.
// Sending never raises SIGPIPE.
int64_t socket_send(int fd, const void* data, size_t length);
int64_t socket_recv(int fd, void* buffer, size_t size);
int64_t socket_send_to(int fd, const void* data, size_t length, const SocketAddress& to);
int64_t socket_recv_from(int fd, void* buffer, size_t size, SocketAddress* from);

int socket_local_address(int fd, SocketAddress* out);
int socket_peer_address(int fd, SocketAddress* out);

int socket_set_option(int fd, SocketOption option, int value);
// HV_PLAT_OK with *value, or HV_PLAT_FAILED.
int socket_get_option(int fd, SocketOption option, int* value);

// The system error number of the calling thread's last failed socket call
// (0 when none), and its text.
int socket_last_error();
void socket_set_last_error(SocketErrorKind kind);
void socket_error_text(int error, char* text, size_t size);

}  // namespace plat
