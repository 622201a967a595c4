// The watchdog program the test executables start before their main(): it waits
// for the test process to go (the end of a pipe only the test process holds, on
// descriptor 3), ends every process that still carries the test process's tag
// (argv[1], "HV_TEST_PROCESS_TAG=<tag>"), and then removes what is left of the
// test home through the descriptors it was handed (the folder holding the
// home's parent, the parent; its name in argv[2]). A program of its own
// rather than a fork of the test process: a forked copy that stays alive makes
// every page the (sanitized, large) test process writes afterwards a copy, which
// cost each test case about half a second of processor time.
//
// It forks once and the starter waits for the first process, so the watchdog is
// nobody's child; it lives in a session of its own and ignores the terminal's
// signals, so a killed run's group signal does not take it along before it has
// done its job.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "support/tag_carriers.h"
#include "support/test_home.h"
#include "support/test_home_removal.h"

namespace {

constexpr int kPipeFd = 3;

// One sweep: SIGKILL to every other process carrying the entry, each through a
// pidfd taken before its environment was read (a number freed and taken again
// meanwhile is not hit); the number hit.
int KillCarriers(const std::string& entry) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  int hit = 0;
  const pid_t self = getpid();
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 1 || pid == self) continue;
    const int held = testsupport::HoldCarrier(static_cast<pid_t>(pid), entry);
    if (held >= 0 && testsupport::EndHeld(held)) ++hit;
  }
  closedir(proc);
  return hit;
}

// The test process's home (test_home.cpp), once nothing of the test runs any
// more: a process that ended without its exit handlers leaves it behind. Never
// by its path: once the test process has removed it, its name in the shared
// folder may be another user's.
void RemoveTestHome(const char* parent_name) {
  testsupport::RemoveTestHomeAt(testsupport::kTestHomeFolderFd, parent_name, testsupport::kTestHomeParentFd);
}

[[noreturn]] void Watch(const std::string& entry, const char* parent_name) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_IGN);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
  }
  // Holding the runner's output pipes or other descriptors would keep it waiting.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != kPipeFd && fd != testsupport::kTestHomeFolderFd && fd != testsupport::kTestHomeParentFd) close(fd);
  }
  char b;
  for (;;) {
    ssize_t n = read(kPipeFd, &b, 1);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) break;
  }
  // A process may fork while a sweep runs: sweep until one finds nobody.
  for (int round = 0; round < 50 && KillCarriers(entry) > 0; ++round) {
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  RemoveTestHome(parent_name);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || strchr(argv[1], '=') == nullptr || argv[2][0] == '\0' || strchr(argv[2], '/') != nullptr ||
      fcntl(kPipeFd, F_GETFD) < 0 || fcntl(testsupport::kTestHomeFolderFd, F_GETFD) < 0 ||
      fcntl(testsupport::kTestHomeParentFd, F_GETFD) < 0) {
    fprintf(stderr,
            "test watchdog: usage: %s NAME=TAG HOME_PARENT, with the watched pipe on descriptor 3 and the test "
            "home's folder and parent on 4 and 5\n",
            argv[0]);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "test watchdog: fork failed: %s\n", strerror(errno));
    return 1;
  }
  if (child > 0) return 0;
  setsid();
  Watch(argv[1], argv[2]);
}
