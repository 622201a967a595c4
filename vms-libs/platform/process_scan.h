// Running processes as the system lists them (/proc): walk, look up the
// executable of one, end one, and the facts of the calling process.
// Thread-safe; nothing is cached. Reading another user's executable link needs
// the rights to do so, otherwise the entry comes without one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

struct ProcessInfo {
  int32_t pid;
  int32_t ppid;
  char comm[64];   // the kernel's short name (at most 15 characters)
  char exe[4096];  // full executable path, empty when it cannot be read
};

// Called once per process; return 0 to stop the walk.
typedef int (*ProcessVisitFn)(const ProcessInfo* info, void* user);
// HV_PLAT_OK after the walk (also when stopped early), HV_PLAT_FAILED when /proc cannot be read.
int process_walk(ProcessVisitFn visit, void* user);

// HV_PLAT_OK with the executable path of pid (terminated, cut to cap), else HV_PLAT_FAILED.
int process_exe_path(int32_t pid, char* out, size_t cap);
// Ends pid at once (SIGKILL). HV_PLAT_OK or HV_PLAT_FAILED.
int process_kill(int32_t pid);

// What process_signal asks of a process: to end (a request it may handle or
// ignore), to end at once, to hold (it stops running and starts no process
// until resumed) and to go on.
enum class ProcessSignal { kEnd, kKill, kHold, kResume };
// HV_PLAT_OK when the signal was sent; HV_PLAT_FAILED when pid is not above 1,
// is gone or may not be signalled by the caller.
int process_signal(int32_t pid, ProcessSignal how);
// The calling process's executable path; HV_PLAT_OK or HV_PLAT_FAILED.
int process_self_exe(char* out, size_t cap);
int32_t process_self_id();
// The id of the process that started the calling one (or of the process that
// took it over when that one has ended).
int32_t process_parent_id();
// Ends the calling process (a termination request) when parent, the process
// that started it, ends. HV_PLAT_OK; HV_PLAT_FAILED when it cannot be arranged
// or parent has already ended (the process is no longer its child).
int process_end_with_parent(int32_t parent);
// 1 when the process runs with the system administrator's rights (uid 0).
int process_is_elevated();

}  // namespace plat
