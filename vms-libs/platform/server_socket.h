// Server-side socket chores beside socket.h: an IPv4 listening socket in one
// call and keep-alive probe timing. Thread-safe; descriptors belong to the
// caller and are closed with socket_close.
#pragma once
#include <cstdint>

#include "platform/socket.h"

namespace plat {

// Opens a stream socket (non-blocking when asked), binds it to local and
// listens with backlog. HV_PLAT_OK with *fd, or HV_PLAT_FAILED with nothing left open and
// *sys_error holding the system error.
int server_socket_listen(const SocketAddress& local, int nonblocking, int backlog, int* fd, int* sys_error);

// Keep-alive timing of a stream socket: first probe after idle_ms of silence,
// then every interval_ms (the system counts whole seconds, at least 1).
// HV_PLAT_OK, or HV_PLAT_FAILED with *sys_error.
int socket_set_keepalive_timing(int fd, int32_t idle_ms, int32_t interval_ms, int* sys_error);

}  // namespace plat
