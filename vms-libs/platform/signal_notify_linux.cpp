/*
 * Hands termination signals to an event loop through a non-blocking pipe whose write end is kept
 * process-wide, so a second install fails.
 */
#include "platform/signal_notify.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

#include "platform/result.h"

namespace plat {
namespace {

int g_write_fd = -1;

void on_signal(int sig) {
  // write may change errno, which the interrupted code could be about to read.
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (g_write_fd >= 0) (void)!write(g_write_fd, &b, 1);
  errno = saved;
}

}  // namespace

int signal_notify_install() {
  if (g_write_fd >= 0) return HV_PLAT_FAILED;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return HV_PLAT_FAILED;
  // Set before the handlers go in, so the first signal already finds the pipe.
  g_write_fd = fds[1];
  struct sigaction sa {};
  sa.sa_handler = &on_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  return fds[0];
}

int signal_notify_take(int fd) {
  unsigned char b = 0;
  return read(fd, &b, 1) == 1 ? b : 0;
}

}  // namespace plat
