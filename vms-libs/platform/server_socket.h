// Server-side socket chores beside socket.h: a listening socket in one call,
// the system's longest accept queue, and keep-alive probe timing. Thread-safe; descriptors belong to the
// caller and are closed with socket_close.
#pragma once
#include <cstdint>

#include "platform/socket.h"

namespace plat {

// How server_socket_listen opens its socket (bits; 0 for none).
enum ListenFlags : int {
  kListenNonBlocking = 1,  // accept never waits
  // A fixed port is taken again at once after an earlier listener on it ended,
  // though the connections it closed still wait out their time.
  kListenReuseAddress = 2,
};

// Opens a stream socket, binds it to local and listens with backlog (flags: a
// mask of ListenFlags). HV_PLAT_OK with *fd, or HV_PLAT_FAILED with nothing
// left open and *sys_error holding the system error.
int server_socket_listen(const SocketAddress& local, int flags, int backlog, int* fd, int* sys_error);

// The longest queue of connections waiting to be accepted that the system
// grants a listening socket (a larger backlog is cut to it), read at each call;
// the system headers' SOMAXCONN when it cannot be read.
int server_socket_max_backlog();

// Keep-alive timing of a stream socket: first probe after idle_ms of silence,
// then every interval_ms (the system counts whole seconds, at least 1).
// HV_PLAT_OK, or HV_PLAT_FAILED with *sys_error.
int socket_set_keepalive_timing(int fd, int32_t idle_ms, int32_t interval_ms, int* sys_error);

}  // namespace plat
