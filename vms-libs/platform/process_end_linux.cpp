/*
 * Turns a pid read from a file into a process that may be ended. The file's first line goes
 * through one strict parser, and the pid is then matched by its executable's path against a folder
 * before any signal is sent. Whether the process has gone is polled from /proc, since the target
 * need not be our child and so may be out of waitpid's reach.
 */
#include "platform/process_end.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/process_scan.h"
#include "platform/result.h"
#include "platform/sleep.h"

namespace plat {
namespace {

// 1 running, 0 gone or a zombie (ended, waiting for its parent).
int process_alive(int32_t pid) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return 0;
  char buf[512];
  size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* close_paren = std::strrchr(buf, ')');  // the name may hold blanks
  if (close_paren == nullptr || close_paren[1] != ' ') return 0;
  char state = close_paren[2];
  return (state == 'Z' || state == 'X') ? 0 : 1;
}

// Looks before each sleep, so a wait_ms of 0 means one look and no sleep; with 25 it looks at
// about 0, 10, 20 and 30 ms and then gives up.
bool wait_gone(int32_t pid, int wait_ms) {
  for (int waited = 0; process_alive(pid); waited += 10) {
    if (waited >= wait_ms) return false;
    sleep_ms(10);
  }
  return true;
}

}  // namespace

int pid_parse_strict(const char* text, size_t len, int32_t* pid) {
  if (text == nullptr || pid == nullptr) return HV_PLAT_FAILED;
  while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n' || text[len - 1] == ' ')) --len;
  // INT32_MAX (2147483647) has ten digits, so nothing longer can be valid and the int64_t sum
  // below cannot overflow before its range check.
  if (len == 0 || len > 10) return HV_PLAT_FAILED;
  int64_t v = 0;
  for (size_t i = 0; i < len; ++i) {
    if (text[i] < '0' || text[i] > '9') return HV_PLAT_FAILED;
    v = v * 10 + (text[i] - '0');
  }
  if (v <= 1 || v > INT32_MAX) return HV_PLAT_FAILED;
  *pid = static_cast<int32_t>(v);
  return HV_PLAT_OK;
}

int pid_file_read(const char* path, int32_t* pid) {
  if (path == nullptr || pid == nullptr) return HV_PLAT_FAILED;
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return HV_PLAT_FAILED;
  char buf[33];
  const size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  std::fclose(f);
  size_t line = 0;
  while (line < n && buf[line] != '\n') ++line;
  return pid_parse_strict(buf, line, pid);
}

int process_runs_from(int32_t pid, const char* folder) {
  if (pid <= 1 || folder == nullptr || folder[0] == '\0' || pid == process_self_id()) return 0;
  if (!process_alive(pid)) return 0;
  char exe[4096];
  if (process_exe_path(pid, exe, sizeof(exe)) != HV_PLAT_OK) return 0;
  // The executable's link is resolved; so is the folder it is compared with.
  char resolved[PATH_MAX];
  if (realpath(folder, resolved) != nullptr) folder = resolved;
  size_t n = std::strlen(folder);
  while (n > 1 && folder[n - 1] == '/') --n;
  // The character after the prefix must be a separator: /opt/app matches /opt/app/bin/x but not
  // /opt/app2/x, where exe[8] is '2'.
  return (std::strncmp(exe, folder, n) == 0 && exe[n] == '/') ? 1 : 0;
}

int process_end_in_folder(int32_t pid, const char* folder, int wait_ms) {
  if (!process_runs_from(pid, folder)) return HV_PLAT_FAILED;
  // ESRCH means the process ended between the check and the signal, which is the outcome wanted.
  if (kill(pid, SIGTERM) != 0) return errno == ESRCH ? HV_PLAT_OK : HV_PLAT_FAILED;
  if (wait_gone(pid, wait_ms)) return HV_PLAT_OK;
  if (kill(pid, SIGKILL) != 0 && errno != ESRCH) return HV_PLAT_FAILED;
  return wait_gone(pid, wait_ms) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

}  // namespace plat
