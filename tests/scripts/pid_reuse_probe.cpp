// A process of a run that goes after it was found, and a new process that
// takes its number before the end is sent: the new one must live. Run inside a
// pid namespace of its own (pid_reuse_test.sh), where /proc/sys/kernel/ns_last_pid
// hands out a chosen number next, so the reuse is forced, not waited for.
//   pid_reuse_probe watchdog            the watchdog's sweep (support/tag_carriers.h)
//   pid_reuse_probe leftovers PROGRAM   scripts/leftovers as a whole program
//   pid_reuse_probe hold                the processes the cases start: prints
//                                       "ready" once it runs, then stays
// In the second case the script's report goes into a full pipe: it stays in its
// first write, after it has found the run's process and before it ends it,
// until the probe has let that process go, given its number to another one and
// drained the pipe.
// Prints "ok ..." or "FAIL ..." lines; exits 0 when every check held.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/tag_carriers.h"
#include "support/wait_for.h"

extern char** environ;

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// This process's environment without any entry named name, plus extra when given.
std::vector<std::string> EnvironmentWithout(const std::string& name, const std::string& extra = "") {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, name.c_str(), name.size()) != 0 || (*e)[name.size()] != '=') env.push_back(*e);
  if (!extra.empty()) env.push_back(extra);
  return env;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd = -1,
            int stderr_fd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string SelfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A process of this program in hold mode, once it runs: a process read just
// after it was started may still be in its exec, its environment not yet there.
// Its pid, or -1.
pid_t Holder(const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Spawn({SelfPath(), "hold"}, env, fds[1]);
  close(fds[1]);
  char ready[6] = {};
  const bool started = pid > 0 && read(fds[0], ready, 5) == 5 && std::strcmp(ready, "ready") == 0;
  close(fds[0]);
  if (started) return pid;
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

// Ends the child pid with SIGTERM and reaps it; true when that ended it, that
// is nothing else had ended it or sent it SIGKILL before (a SIGKILL sent
// earlier ends it whatever comes after).
bool LivedUntilEnded(pid_t pid) {
  if (pid <= 0 || kill(pid, SIGTERM) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
}

void EndAndReap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// A run's process has ended and been reaped; the next process started takes
// its number. That one's pid, or -1.
pid_t TakeFreedNumber(pid_t freed) {
  std::ofstream last("/proc/sys/kernel/ns_last_pid");
  last << (freed - 1);
  last.close();
  if (!last) return -1;
  return Holder(EnvironmentWithout("HV_TEST_RUN"));
}

void WatchdogSweep() {
  const std::string entry = "HV_PID_REUSE_TAG=sweep-" + std::to_string(getpid());
  const pid_t ours = Holder(EnvironmentWithout("HV_PID_REUSE_TAG", entry));
  const int held = testsupport::HoldCarrier(ours, entry);
  Check(held >= 0, "the sweep finds the process that carries the tag");
  Check(LivedUntilEnded(ours), "the process found ends before the sweep sends its end");
  const pid_t other = TakeFreedNumber(ours);
  Check(other == ours, "a new process took the freed number " + std::to_string(ours) + " (a kill by number hits it)");
  Check(testsupport::HoldCarrier(other, entry) < 0, "the new process is not taken for one of the run");
  if (held >= 0) Check(!testsupport::EndHeld(held), "the end sent to the process found reaches nobody");
  Check(LivedUntilEnded(other), "the process that took the freed number lives");
}

// True once the process sits in a write to the pipe whose read end is read_fd
// (a shell writes its standard error through a copy on another descriptor).
bool InWriteTo(pid_t pid, int read_fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  if (!(in >> number >> fd) || number != SYS_write) return false;
  const std::string theirs = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(std::stol(fd, nullptr, 16));
  const std::string ours = "/proc/self/fd/" + std::to_string(read_fd);
  char a[256] = {};
  char b[256] = {};
  return readlink(theirs.c_str(), a, sizeof a - 1) > 0 && readlink(ours.c_str(), b, sizeof b - 1) > 0 &&
         std::strcmp(a, b) == 0;
}

void Leftovers(const std::string& program) {
  const std::string id = "reuse-" + std::to_string(getpid());
  const pid_t ours = Holder(EnvironmentWithout("HV_TEST_RUN", "HV_TEST_RUN=" + id));

  // The report's pipe, full before the script starts.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Check(false, "a pipe for the report");
    EndAndReap(ours);
    return;
  }
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  char block[4096] = {};
  while (write(fds[1], block, sizeof block) > 0) {
  }
  while (write(fds[1], block, 1) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);
  const pid_t script = Spawn({program, id}, EnvironmentWithout("HV_TEST_RUN"), -1, fds[1]);
  close(fds[1]);
  Check(script > 0, "scripts/leftovers started");
  const bool paused =
      script > 0 && testsupport::WaitFor([&] { return InWriteTo(script, fds[0]); }, std::chrono::seconds(60));
  Check(paused, "the script reports what it found before it ends it");
  Check(LivedUntilEnded(ours), "the run's process is found and not yet ended when the report is written");

  const pid_t other = TakeFreedNumber(ours);
  Check(other == ours, "a new process took the freed number " + std::to_string(ours) + " (a kill by number hits it)");

  std::string report;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) report.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (script > 0) waitpid(script, &status, 0);
  Check(WIFEXITED(status) && WEXITSTATUS(status) == 1, "the script reports the run's process and fails the run");
  Check(report.find("  " + std::to_string(ours) + " " + SelfPath() + " hold") != std::string::npos,
        "the report names the run's process");
  Check(LivedUntilEnded(other), "the process that took the freed number lives");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 2) {
    std::fputs("ready", stdout);
    std::fflush(stdout);
    for (;;) pause();
  }
  if (mode == "watchdog" && argc == 2) {
    WatchdogSweep();
  } else if (mode == "leftovers" && argc == 3) {
    Leftovers(argv[2]);
  } else {
    std::fprintf(stderr, "usage: pid_reuse_probe watchdog | leftovers PROGRAM | hold\n");
    return 2;
  }
  return g_failures == 0 ? 0 : 1;
}
