// The waitable condition (one counting semaphore plus a count of waiters) and
// the monitor (a lock bundled with a condition). A signal with nobody waiting
// is lost, and two quick signals can leave one unit behind: callers re-test
// their own condition after every return. Lock order: the caller's lock is
// released inside the wait and taken again after the count lock.
#pragma once
#include <cstdint>

#include "util/sem.h"

namespace plat {
struct CountingSem;
}

struct cond {
  plat::CountingSem* wake;
  int32_t waiters;
  HVSEM count_lock;
};

struct monitor {
  HVSEM mutex;
  cond condition;
};

// 0, or -1 when the wake semaphore cannot be created.
int cond_init(cond* c);
int cond_destroy(cond* c);
int cond_signal(cond* c);
// Wakes every thread counted as waiting (a late waiter may take one of the
// units and return at once: callers re-test).
int cond_broadcast(cond* c);
// The caller holds lock, and holds it again on return: 0 woken, -2 timed out,
// -1 other failure.
int cond_wait(cond* c, HVSEM* lock);
int cond_timed_wait(cond* c, HVSEM* lock, uint32_t ms);

int monitor_init(monitor* m);
void monitor_destroy(monitor* m);
void monitor_lock(monitor* m);
void monitor_unlock(monitor* m);
int monitor_signal(monitor* m);
int monitor_signal_unlocked(monitor* m);
// Takes the mutex, broadcasts, releases the mutex.
int monitor_broadcast(monitor* m);
int monitor_wait(monitor* m);
int monitor_timed_wait(monitor* m, uint32_t ms);
