/*
 * Reads process facts from /proc and sends signals by pid. A walk takes the numeric directory
 * names, fills one record from each process's stat file and exe link, and hands it to the visitor.
 * A process may end at any point during this, so a failed read leaves its fields empty or zero and
 * the walk goes on.
 */
#include "platform/process_scan.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/result.h"

namespace plat {

namespace {

// readlink does not terminate its result, so one byte of cap is held back for the zero. A longer
// target is cut without an error.
int read_link(const char* link, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return HV_PLAT_FAILED;
  out[0] = '\0';
  ssize_t n = readlink(link, out, cap - 1);
  if (n < 0) return HV_PLAT_FAILED;
  out[n] = '\0';
  return HV_PLAT_OK;
}

// Reads the short name and parent id from /proc/<pid>/stat: "pid (comm) S ppid ...".
// The name may itself hold blanks and ')' so the last ')' ends it.
void read_stat(int32_t pid, ProcessInfo* info) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = fopen(path, "re");
  if (f == nullptr) return;
  char buf[512];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = '\0';
  char* open = strchr(buf, '(');
  char* close = strrchr(buf, ')');
  if (open == nullptr || close == nullptr || close < open) return;
  size_t len = static_cast<size_t>(close - open - 1);
  if (len >= sizeof info->comm) len = sizeof info->comm - 1;
  memcpy(info->comm, open + 1, len);
  info->comm[len] = '\0';
  // After ") " come the state letter and the parent id.
  const char* p = close + 1;
  while (*p == ' ') ++p;
  // Steps over the single state letter: from ") S 41 ..." the digits that follow then give ppid
  // 41.
  if (*p != '\0') ++p;
  while (*p == ' ') ++p;
  int32_t ppid = 0;
  while (*p >= '0' && *p <= '9' && ppid < 100000000) ppid = ppid * 10 + (*p++ - '0');
  info->ppid = ppid;
}

bool parse_pid(const char* name, int32_t* out) {
  if (name[0] == '\0') return false;
  int32_t v = 0;
  for (const char* p = name; *p; ++p) {
    // The size test comes before the multiply: v is at most 100000000 there, so the result is at
    // most 1000000009 and fits in int32_t.
    if (*p < '0' || *p > '9' || v > 100000000) return false;
    v = v * 10 + (*p - '0');
  }
  *out = v;
  return v > 0;
}

}  // namespace

int process_walk(ProcessVisitFn visit, void* user) {
  if (visit == nullptr) return HV_PLAT_FAILED;
  DIR* d = opendir("/proc");
  if (d == nullptr) return HV_PLAT_FAILED;
  // One record serves the whole walk: the next process overwrites it and it is freed at the end,
  // so a visitor must copy whatever it keeps.
  auto info = std::make_unique<ProcessInfo>();
  while (struct dirent* e = readdir(d)) {
    int32_t pid = 0;
    if (!parse_pid(e->d_name, &pid)) continue;
    // Clears the previous process's name, parent and path, which would otherwise show through when
    // a read below fails.
    memset(info.get(), 0, sizeof *info);
    info->pid = pid;
    read_stat(pid, info.get());
    process_exe_path(pid, info->exe, sizeof info->exe);
    if (visit(info.get(), user) == 0) break;
  }
  closedir(d);
  return HV_PLAT_OK;
}

int process_exe_path(int32_t pid, char* out, size_t cap) {
  if (pid <= 0) return HV_PLAT_FAILED;
  char link[64];
  snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
  return read_link(link, out, cap);
}

int process_kill(int32_t pid) {
  if (pid <= 0) return HV_PLAT_FAILED;
  return kill(pid, SIGKILL) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int process_signal(int32_t pid, ProcessSignal how) {
  // Never a group, nor every process (0, -1), nor init.
  if (pid <= 1) return HV_PLAT_FAILED;
  int sig = SIGTERM;
  switch (how) {
    case ProcessSignal::kEnd:
      sig = SIGTERM;
      break;
    case ProcessSignal::kKill:
      sig = SIGKILL;
      break;
    case ProcessSignal::kHold:
      sig = SIGSTOP;
      break;
    case ProcessSignal::kResume:
      sig = SIGCONT;
      break;
  }
  // Success means the signal was sent, not that the process has already ended or stopped.
  return kill(pid, sig) == 0 ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int process_self_exe(char* out, size_t cap) { return read_link("/proc/self/exe", out, cap); }

int32_t process_self_id() { return static_cast<int32_t>(getpid()); }

int32_t process_parent_id() { return static_cast<int32_t>(getppid()); }

int process_end_with_parent(int32_t parent) {
  if (parent <= 1 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return HV_PLAT_FAILED;
  // A parent that ended before the request was set would never send it.
  return getppid() == static_cast<pid_t>(parent) ? HV_PLAT_OK : HV_PLAT_FAILED;
}

int process_is_elevated() { return geteuid() == 0 ? 1 : 0; }

}  // namespace plat
