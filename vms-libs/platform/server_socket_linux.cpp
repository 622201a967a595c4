/*
 * Builds a listening socket from the calls of socket.h, and talks to the kernel directly for the
 * accept queue limit and the TCP probe timing. Failures pass an errno number back through an
 * optional pointer, which success sets to 0. The caller receives the descriptor only after each
 * step has succeeded.
 */
#include "platform/server_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/result.h"

namespace plat {
namespace {

int server_ms_to_seconds(int32_t ms) {
  // The division drops the fraction: 2500 ms gives 2 s, while 400 ms, 0 and negative values end up
  // as 1.
  int32_t s = ms / 1000;
  return s < 1 ? 1 : s;
}

void server_note_error(int* sys_error, int value) {
  if (sys_error != nullptr) *sys_error = value;
}

}  // namespace

int server_socket_listen(const SocketAddress& local, int flags, int backlog, int* fd, int* sys_error) {
  if (fd == nullptr) return HV_PLAT_FAILED;
  *fd = -1;
  int s = -1;
  if (socket_open_stream(local.family, (flags & kListenNonBlocking) != 0 ? 1 : 0, &s) != HV_PLAT_OK) {
    server_note_error(sys_error, socket_last_error());
    return HV_PLAT_FAILED;
  }
  // Address reuse has to be set before bind, which is where the kernel looks at it. The chain
  // stops at the first failing step, so the recorded error belongs to that step.
  if (((flags & kListenReuseAddress) != 0 && socket_set_option(s, kOptReuseAddr, 1) != HV_PLAT_OK) ||
      socket_bind(s, local) != HV_PLAT_OK || socket_listen(s, backlog) != HV_PLAT_OK) {
    server_note_error(sys_error, socket_last_error());
    socket_close(s);
    return HV_PLAT_FAILED;
  }
  server_note_error(sys_error, 0);
  *fd = s;
  return HV_PLAT_OK;
}

int server_socket_max_backlog() {
  int granted = 0;
  if (FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
    char line[32] = {};
    if (std::fgets(line, sizeof(line), f) != nullptr) {
      char* end = nullptr;
      errno = 0;
      const long value = std::strtol(line, &end, 10);
      // "4096\n" passes; "4096x" or an empty line leaves granted at 0, so SOMAXCONN is returned.
      const bool whole = end != line && (*end == '\n' || *end == '\0');
      if (errno == 0 && whole && value > 0 && value <= INT_MAX) granted = static_cast<int>(value);
    }
    std::fclose(f);
  }
  return granted > 0 ? granted : SOMAXCONN;
}

int socket_set_keepalive_timing(int fd, int32_t idle_ms, int32_t interval_ms, int* sys_error) {
  int idle = server_ms_to_seconds(idle_ms);
  int interval = server_ms_to_seconds(interval_ms);
  // If the second option fails, the first stays in force.
  if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0) {
    server_note_error(sys_error, errno);
    return HV_PLAT_FAILED;
  }
  server_note_error(sys_error, 0);
  return HV_PLAT_OK;
}

}  // namespace plat
