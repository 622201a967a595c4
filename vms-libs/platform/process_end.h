// Ending a process we started, named by a pid from a file: the pid text is
// parsed strictly and the process is ended only when its executable lies in the
// folder we expect, so a reused pid never hits an unrelated program. Thread-safe;
// process_end_in_folder blocks up to its wait.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// The first line of a pid file: decimal digits only (a trailing "\r" or blanks
// allowed), value above 1 and within 32 bits. HV_PLAT_OK with the pid, else HV_PLAT_FAILED.
int pid_parse_strict(const char* text, size_t len, int32_t* pid);

// The one reader of a pid file (the back end's server/app.pid): the first line
// of the file, at most 32 bytes, by pid_parse_strict's rules. HV_PLAT_OK with the
// pid; HV_PLAT_FAILED when the file is absent, unreadable or holds no such pid.
int pid_file_read(const char* path, int32_t* pid);

// 1 when pid runs (not a zombie) and its executable lies in folder (a path
// prefix ending at a separator, the folder taken with its links resolved),
// else 0.
int process_runs_from(int32_t pid, const char* folder);

// When pid runs from folder: SIGTERM, then SIGKILL after wait_ms if it is still
// there, then up to wait_ms more for it to go. HV_PLAT_OK when it is gone, HV_PLAT_FAILED
// when it is not ours (nothing sent) or did not end.
int process_end_in_folder(int32_t pid, const char* folder, int wait_ms);

}  // namespace plat
