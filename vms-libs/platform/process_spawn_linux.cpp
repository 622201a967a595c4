/*
 * Starts child programs with posix_spawn and collects them with waitpid. The caller keeps the pid
 * from a successful spawn for a later collecting call, since an ended child stays a zombie until
 * then. A child is collected once: after process_reap has taken it, process_wait on the same pid
 * fails.
 */
#include "platform/process_spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/result.h"

extern char** environ;

namespace plat {

int process_spawn(const char* program, const char* const* argv, const char* workdir, int32_t* pid) {
  return process_spawn_with_environment(program, argv, workdir, environ, pid);
}

int process_spawn_with_environment(const char* program, const char* const* argv, const char* workdir,
                                   const char* const* envp, int32_t* pid) {
  if (program == nullptr || program[0] == '\0' || envp == nullptr || pid == nullptr) return HV_PLAT_FAILED;
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program));
  for (const char* const* a = argv; a != nullptr && *a != nullptr; ++a) {
    args.push_back(const_cast<char*>(*a));
  }
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (workdir != nullptr && workdir[0] != '\0') {
    // Takes effect in the child before the exec, so a relative program path is looked up from
    // workdir, while this process's own folder stays unchanged.
    posix_spawn_file_actions_addchdir_np(&actions, workdir);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group: a terminal's signals to ours do not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t child = 0;
  int rc = posix_spawn(&child, program, &actions, &attr, args.data(), const_cast<char* const*>(envp));
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return HV_PLAT_FAILED;
  *pid = static_cast<int32_t>(child);
  return HV_PLAT_OK;
}

int process_reap(int32_t pid) {
  int n = 0;
  int status = 0;
  // With WNOHANG, 0 means children remain but none has ended, and -1 that there is none to wait
  // for; both end the loop.
  while (waitpid(pid > 0 ? pid : -1, &status, WNOHANG) > 0) {
    ++n;
    if (pid > 0) break;
  }
  return n;
}

int process_wait(int32_t pid, int* exit_code) {
  if (pid <= 0) return HV_PLAT_FAILED;
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got != pid) return HV_PLAT_FAILED;
  // An exit with code 3 gives 3; an end by SIGKILL (9) gives 137.
  if (exit_code != nullptr) {
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return HV_PLAT_OK;
}

}  // namespace plat
