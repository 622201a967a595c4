// Operating-system threads: create, join, detach, name. A ThreadHandle is a
// plain value; whoever created a joinable thread joins it exactly once.
#pragma once
#include <cstdint>

namespace plat {

struct ThreadHandle {
  uint64_t native = 0;
};

using ThreadEntry = void* (*)(void* arg);

// detached = 1 lets the thread clean up after itself. HV_PLAT_OK or HV_PLAT_FAILED.
int thread_create(ThreadHandle* out, ThreadEntry entry, void* arg, int detached);
int thread_join(ThreadHandle handle, void** result);
int thread_detach(ThreadHandle handle);
// Forcing a thread to end has no safe form here: always HV_PLAT_FAILED.
int thread_kill(ThreadHandle handle);
uint32_t thread_current_id();
// Names the calling thread (the first 15 characters reach the system).
int thread_set_current_name(const char* name);

}  // namespace plat
