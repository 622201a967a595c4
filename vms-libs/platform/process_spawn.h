// Starting a program with an argument list (never one command string) in a
// folder of its choosing. posix_spawn runs no code of ours between the fork and
// the exec, so it is safe from a process with many threads. The started
// program is our child: process_reap collects it once it has ended, or
// process_wait waits for its end.
// Thread-safe.
#pragma once
#include <cstdint>

namespace plat {

// argv: the program's arguments after its name, null-terminated (may be null).
// HV_PLAT_OK with the child's pid, or HV_PLAT_FAILED when it cannot be started.
int process_spawn(const char* program, const char* const* argv, const char* workdir, int32_t* pid);
// As process_spawn, with the environment envp ("NAME=value" entries,
// null-terminated) in place of this process's.
int process_spawn_with_environment(const char* program, const char* const* argv, const char* workdir,
                                   const char* const* envp, int32_t* pid);
// Collects ended children without waiting (any pid when pid <= 0). Returns the
// number collected.
int process_reap(int32_t pid);
// Waits until the child pid has ended and collects it. HV_PLAT_OK with its exit
// code in exit_code (may be null; 128 + the signal's number when a signal ended
// it), HV_PLAT_FAILED when pid is not a child of this process.
int process_wait(int32_t pid, int* exit_code);

}  // namespace plat
