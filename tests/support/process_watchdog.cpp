// Test support: nothing a test process starts outlives it. Linked into every test
// executable; before main() it tags the process environment with a name of its
// own (HV_TEST_PROCESS_TAG, inherited by every child, grandchild and detached
// start, whatever process group they pick) and leaves a watchdog process behind
// that waits for the test process to go (the end of a pipe only the test process
// holds). When it goes, by a normal exit, a crash or a kill, the watchdog ends
// every process that still carries the tag. The watchdog lives in a session of
// its own and ignores the terminal's signals, so a killed run's group signal does
// not take it along before it has done its job.
#include "support/process_watchdog.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace testsupport {
namespace {

constexpr char kTagName[] = "HV_TEST_PROCESS_TAG";

// True when /proc/<pid>/environ holds exactly "name=value".
bool CarriesEntry(const char* pid, const std::string& entry) {
  std::string path = std::string("/proc/") + pid + "/environ";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string env;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) env.append(buf, static_cast<size_t>(n));
  close(fd);
  size_t at = 0;
  while (at < env.size()) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    if (env.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

// One sweep: SIGKILL to every other process carrying the entry; the number hit.
int KillCarriers(const std::string& entry) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  int hit = 0;
  const pid_t self = getpid();
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 1 || pid == self) continue;
    if (CarriesEntry(e->d_name, entry) && kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++hit;
  }
  closedir(proc);
  return hit;
}

[[noreturn]] void Watch(int read_end, const std::string& entry) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
  }
  // Holding the runner's output pipes or other descriptors would keep it waiting.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != read_end) close(fd);
  }
  char b;
  for (;;) {
    ssize_t n = read(read_end, &b, 1);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) break;
  }
  // A process may fork while a sweep runs: sweep until one finds nobody.
  for (int round = 0; round < 50 && KillCarriers(entry) > 0; ++round) {
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  _exit(0);
}

struct Watchdog {
  Watchdog() {
    if (getenv("HV_TEST_NO_WATCHDOG") != nullptr) return;
    char tag[64];
    snprintf(tag, sizeof tag, "%d-%lld", static_cast<int>(getpid()), static_cast<long long>(time(nullptr)));
    setenv(kTagName, tag, 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_t first = fork();
    if (first == 0) {
      setsid();
      if (fork() != 0) _exit(0);
      Watch(fds[0], std::string(kTagName) + "=" + tag);
    }
    close(fds[0]);
    if (first > 0) waitpid(first, nullptr, 0);
    // fds[1] stays open for the life of the process; close-on-exec keeps it
    // out of the programs the tests start.
  }
};

Watchdog watchdog;

}  // namespace

const char* ProcessTag() { return getenv(kTagName); }

}  // namespace testsupport
