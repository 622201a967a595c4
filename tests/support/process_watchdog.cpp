// Test support: nothing a test process starts outlives it. Linked into every test
// executable; before main() it tags the process environment with a name of its
// own (HV_TEST_PROCESS_TAG, inherited by every child, grandchild and detached
// start, whatever process group they pick) and starts the watchdog program
// (process_watchdog_main.cpp) with the read end of a pipe only the test process
// holds and the descriptors of the test home. When the test process goes, by a
// normal exit, a crash or a kill, the watchdog ends every process that still
// carries the tag, then removes what is left of the home.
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
#include <vector>

#include "support/test_home.h"

extern char** environ;

namespace testsupport {
namespace {

constexpr char kTagName[] = "HV_TEST_PROCESS_TAG";
// Where the watchdog program reads the pipe.
constexpr int kWatchdogPipeFd = 3;

// A test process whose children could outlive it is no test to run: it says why
// and ends before any case starts.
[[noreturn]] void Refuse(const std::string& what, int err) {
  fprintf(stderr, "test watchdog: %s: %s (HV_TEST_NO_WATCHDOG=1 runs without it)\n", what.c_str(), strerror(err));
  _exit(1);
}

struct Watchdog {
  Watchdog() {
    // The home first: the watchdog is handed it and removes it at the end.
    EnsureTestHome();
    if (getenv("HV_TEST_NO_WATCHDOG") != nullptr) return;
    char tag[64];
    snprintf(tag, sizeof tag, "%d-%lld", static_cast<int>(getpid()), static_cast<long long>(time(nullptr)));
    setenv(kTagName, tag, 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Refuse("no pipe", errno);
    // What the watchdog is handed, each at its fixed descriptor: the pipe, and
    // the home's descriptors, through which alone it removes the home.
    int folder_fd = -1;
    int parent_fd = -1;
    const char* home_name = nullptr;
    if (!TestHomeParent(&folder_fd, &parent_fd, &home_name)) Refuse("no test home", ENOENT);
    const int handed[][2] = {{fds[0], kWatchdogPipeFd}, {folder_fd, kTestHomeFolderFd}, {parent_fd, kTestHomeParentFd}};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int copies[3];
    for (int i = 0; i < 3; ++i) {
      // Copies above every target first: a copy onto itself would keep
      // close-on-exec on some C libraries, and one target may be another's
      // source. dup2 clears close-on-exec on the copy at its target.
      copies[i] = fcntl(handed[i][0], F_DUPFD_CLOEXEC, kTestHomeParentFd + 1);
      if (copies[i] < 0) Refuse("no descriptor for the watchdog", errno);
      posix_spawn_file_actions_adddup2(&actions, copies[i], handed[i][1]);
    }
    std::string entry = std::string(kTagName) + "=" + tag;
    std::string parent = home_name;
    char program[] = HV_TEST_WATCHDOG_EXE;
    char* argv[] = {program, &entry[0], &parent[0], nullptr};
    // The watchdog says what it is: a run's leftover check waits for one that
    // is still at its last work (scripts/leftovers).
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    char mark[] = "HV_TEST_WATCHDOG=1";
    env.push_back(mark);
    env.push_back(nullptr);
    pid_t first = 0;
    const int r = posix_spawn(&first, program, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    for (int copy : copies) close(copy);
    close(fds[0]);
    if (r != 0) Refuse("cannot start " + std::string(HV_TEST_WATCHDOG_EXE), r);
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
