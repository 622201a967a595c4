// The SDK's lock: a binary semaphore used as a mutex. Any thread may release
// it, it is not re-entrant, and a second release is refused. Objects embed an
// HVSEM handle and pass its address; whoever creates it closes it.
#pragma once
#include <cstdint>

#include "platform/mutex.h"

namespace plat {
struct BinarySem;
}

typedef plat::BinarySem* HVSEM;

// Results of the wait operations.
enum {
  SEM_OBTAINED = 0,
  SEM_TIMED_OUT = 1,
  SEM_FAILED = -1,
};

// 0, or -1 when the semaphore cannot be created (the handle is then null).
int sem_create_mutex(HVSEM* handle);
// Waits without limit: SEM_OBTAINED, or SEM_FAILED for a null handle.
int sem_wait(HVSEM* handle);
// Tests without waiting: SEM_OBTAINED or SEM_TIMED_OUT.
int sem_try_wait(HVSEM* handle);
// Waits at most ms milliseconds: SEM_OBTAINED or SEM_TIMED_OUT.
int sem_timed_wait(HVSEM* handle, uint32_t ms);
// 0, or -1 when the semaphore is not held (a second release).
int sem_release(HVSEM* handle);
// Closes the handle and clears it; 0.
int sem_close(HVSEM* handle);

int sock_close(int socket);

// Takes the lock for a scope: a semaphore, or a plain mutex (which the taking
// thread must release, as a scope does).
class SemGuard {
 public:
  explicit SemGuard(HVSEM* handle) : handle_(handle) { sem_wait(handle_); }
  explicit SemGuard(plat::Mutex* mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~SemGuard() {
    if (mutex_ != nullptr)
      mutex_->Unlock();
    else
      sem_release(handle_);
  }
  SemGuard(const SemGuard&) = delete;
  SemGuard& operator=(const SemGuard&) = delete;

 private:
  HVSEM* handle_ = nullptr;
  plat::Mutex* mutex_ = nullptr;
};
