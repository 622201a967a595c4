// Mutex: a plain lock for code where the thread that takes it also releases it
// (scoped guards). Not re-entrant. Cheaper than the binary semaphore of
// binary_sem.h, which any thread may release and which therefore carries a
// condition and a flag beside its own lock.
#pragma once
#include <cstddef>

namespace plat {

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();
  // 1 taken, 0 held elsewhere.
  int TryLock();

 private:
  // Room for the system's mutex without its header here (checked in the .cpp).
  alignas(8) unsigned char storage_[64];
};

}  // namespace plat
