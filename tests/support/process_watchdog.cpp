// Test support: nothing a test process starts outlives it. Linked into every test
// executable; before main() it tags the process environment with a name of its
// own (HV_TEST_PROCESS_TAG, inherited by every child, grandchild and detached
// start, whatever process group they pick) and starts the watchdog program
// (process_watchdog_main.cpp) with the read end of a pipe only the test process
// holds. When the test process goes, by a normal exit, a crash or a kill, the
// watchdog ends every process that still carries the tag.
#include "support/process_watchdog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "support/test_home.h"

extern char** environ;

namespace testsupport {
namespace {

constexpr char kTagName[] = "HV_TEST_PROCESS_TAG";
// Where the watchdog program reads the pipe.
constexpr int kWatchdogPipeFd = 3;

// A test process whose children could outlive it is no test to run: it says why
// and ends before any case starts.
[[noreturn]] void Refuse(const char* what, int err) {
  fprintf(stderr, "test watchdog: %s: %s (HV_TEST_NO_WATCHDOG=1 runs without it)\n", what, strerror(err));
  _exit(1);
}

struct Watchdog {
  Watchdog() {
    // The home first: the watchdog inherits its name and removes it at the end.
    EnsureTestHome();
    if (getenv("HV_TEST_NO_WATCHDOG") != nullptr) return;
    char tag[64];
    snprintf(tag, sizeof tag, "%d-%lld", static_cast<int>(getpid()), static_cast<long long>(time(nullptr)));
    setenv(kTagName, tag, 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Refuse("no pipe", errno);
    if (fds[0] == kWatchdogPipeFd) {
      // A copy onto itself would keep close-on-exec on some C libraries.
      const int moved = fcntl(fds[0], F_DUPFD_CLOEXEC, kWatchdogPipeFd + 1);
      if (moved < 0) Refuse("no pipe", errno);
      close(fds[0]);
      fds[0] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy; the original closes at the exec.
    posix_spawn_file_actions_adddup2(&actions, fds[0], kWatchdogPipeFd);
    std::string entry = std::string(kTagName) + "=" + tag;
    char program[] = HV_TEST_WATCHDOG_EXE;
    char* argv[] = {program, &entry[0], nullptr};
    pid_t first = 0;
    const int r = posix_spawn(&first, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (r != 0) Refuse("cannot start " HV_TEST_WATCHDOG_EXE, r);
    int status = 0;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Refuse("the watchdog did not start", ECHILD);
    // fds[1] stays open for the life of the process; close-on-exec keeps it
    // out of the programs the tests start.
  }
};

Watchdog watchdog;

}  // namespace

const char* ProcessTag() { return getenv(kTagName); }

}  // namespace testsupport
