// Test support: starts a program (a probe chain of processes that stay until
// ended, or a program that is awaited) in a process group of its own with its
// output on a pipe, reads the lines it and its children write, and sees a
// process end through a process handle (pidfd), so a test waits on the end
// itself, never on a sleep. Every process of the group is killed and the first
// one reaped when the object goes. Waits are bounded by ten seconds (a
// failure, not a timing). GUI or test thread only.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class ProbeProcess {
 public:
  // A bound on each wait, not a pause: on a loaded machine a probe's sync of
  // a file or folder was seen to take ten seconds.
  static constexpr int kLimitMs = 30000;

  // argv[0] is the program's path; the rest its arguments.
  explicit ProbeProcess(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ) == 0) pid_ = group_ = pid;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~ProbeProcess() {
    if (group_ > 0) kill(-group_, SIGKILL);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (out_ >= 0) close(out_);
  }
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  int pid() const { return group_; }

  // The program's exit code once it has ended; -1 when it was ended by a
  // signal, did not start or did not end within the limit.
  int ExitCode() {
    const int status = EndStatus();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // How the program ended, as waitpid tells it (WIFSIGNALED, WTERMSIG); -1
  // when it did not start or did not end within the limit.
  int EndStatus() {
    if (pid_ <= 0 || !Ended(pid_)) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    pid_ = -1;
    return status;
  }

  // The rest of the output, up to its end (every writer gone) or the limit.
  std::string ReadAll() {
    std::string all;
    all.swap(buffer_);
    char chunk[256];
    ssize_t n;
    while (Readable(out_) && (n = read(out_, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<size_t>(n));
    return all;
  }

  // The next line of the chain's output without its line end; "" at the end of
  // the output or when none comes within the limit.
  std::string ReadLine() {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (!Readable(out_)) return "";
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The pids of n "ready <pid>" lines, in the order they come; fewer when the
  // chain did not get that far.
  std::vector<int> ReadyPids(size_t n) {
    std::vector<int> pids;
    while (pids.size() < n) {
      const std::string line = ReadLine();
      if (line.empty()) break;
      if (line.rfind("ready ", 0) == 0) pids.push_back(std::stoi(line.substr(6)));
    }
    return pids;
  }

  // True once pid has ended (a zombie counts as ended), within the limit.
  static bool Ended(int pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    const bool ended = Readable(fd);
    close(fd);
    return ended;
  }

  // True while pid runs (neither gone nor a zombie); looks once, never waits.
  static bool Running(int pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = fopen(path, "re");
    if (f == nullptr) return false;
    char buf[512];
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    const std::string stat(buf);
    const size_t close_paren = stat.rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < stat.size() && stat[close_paren + 2] != 'Z' &&
           stat[close_paren + 2] != 'X';
  }

 private:
  static bool Readable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    int r;
    while ((r = poll(&p, 1, kLimitMs)) < 0 && errno == EINTR) {
    }
    return r > 0;
  }

  int pid_ = -1;    // until reaped
  int group_ = -1;  // its process group, the first pid
  int out_ = -1;
  std::string buffer_;
};

}  // namespace testsupport
