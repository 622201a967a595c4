// Test support: finding and ending the processes whose environment carries an
// entry ("NAME=TAG"), as the watchdog program does once its test process has
// gone. A process is held by a pidfd taken before its environment is read and
// is ended through that pidfd, never by its number: a process that goes after it
// was found, and a new one that takes its number, are told apart. Header-only,
// no state; callable from any thread.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// The pidfd calls by number: the C library's wrappers come without C linkage
// on some systems.
inline int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
inline int PidfdSignal(int pidfd, int sig) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

// True when the environment text (entries ended by '\0') holds exactly the entry.
inline bool EnvironHolds(const std::string& env, const std::string& entry) {
  size_t at = 0;
  while (at < env.size()) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

// A pidfd of process pid when it carries the entry, else -1 (also when it has
// gone or cannot be read). The caller closes it, or hands it to EndHeld.
inline int HoldCarrier(pid_t pid, const std::string& entry) {
  const int pidfd = PidfdOpen(pid);
  if (pidfd < 0) return -1;
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  std::string env;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) env.append(buf, static_cast<size_t>(n));
    close(fd);
  }
  // Still there after the read: the number was still its own, so the
  // environment read was this process's.
  if (EnvironHolds(env, entry) && PidfdSignal(pidfd, 0) == 0) return pidfd;
  close(pidfd);
  return -1;
}

// SIGKILL through a held pidfd, which is closed. True when the process was
// still there to get it.
inline bool EndHeld(int pidfd) {
  const bool hit = PidfdSignal(pidfd, SIGKILL) == 0;
  close(pidfd);
  return hit;
}

}  // namespace testsupport
