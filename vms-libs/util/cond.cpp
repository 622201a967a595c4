/*
 * Builds a waitable condition from a counting semaphore and a count of waiters, and bundles it
 * with a mutex as a monitor. A waiter counts itself in, releases the caller's lock and sleeps on
 * wake; signal and broadcast read the count under count_lock and post units only when it is above
 * zero. The monitor waits pass the monitor's own mutex as the lock, so the caller must hold it.
 */
#include "util/cond.h"

#include "platform/counting_sem.h"
#include "platform/result.h"

int cond_init(cond* c) {
  if (!c) return -1;
  c->wake = plat::counting_sem_create(0, 0x7FFFFFFF);
  if (!c->wake) return -1;
  c->waiters = 0;
  if (sem_create_mutex(&c->count_lock) != 0) {
    // The semaphore exists by now, so a failed mutex has to give it back.
    plat::counting_sem_destroy(c->wake);
    c->wake = nullptr;
    return -1;
  }
  return 0;
}

int cond_destroy(cond* c) {
  if (!c) return 0;
  plat::counting_sem_destroy(c->wake);
  c->wake = nullptr;
  sem_close(&c->count_lock);
  return 0;
}

int cond_signal(cond* c) {
  sem_wait(&c->count_lock);
  int waiting = c->waiters > 0;
  sem_release(&c->count_lock);
  if (waiting) plat::counting_sem_release(c->wake, 1);
  return 0;
}

int cond_broadcast(cond* c) {
  sem_wait(&c->count_lock);
  int32_t waiting = c->waiters;
  sem_release(&c->count_lock);
  // Three counted waiters get three units. Each waiter lowers the count itself after waking, so it
  // is left alone here.
  if (waiting > 0) plat::counting_sem_release(c->wake, static_cast<uint32_t>(waiting));
  return 0;
}

static int wait_common(cond* c, HVSEM* lock, int64_t timeout_ms) {
  sem_wait(&c->count_lock);
  // Counted while the caller still holds lock, so a signaller that takes the same lock afterwards
  // sees this waiter.
  c->waiters += 1;
  sem_release(&c->count_lock);

  int rc = plat::release_and_wait(*lock, c->wake, timeout_ms);

  sem_wait(&c->count_lock);
  c->waiters -= 1;
  sem_release(&c->count_lock);

  sem_wait(lock);
  if (rc == HV_PLAT_OK) return 0;
  return rc == HV_PLAT_TIMEOUT ? -2 : -1;
}

int cond_wait(cond* c, HVSEM* lock) { return wait_common(c, lock, -1); }

// Widening to int64_t keeps 0xFFFFFFFF as 4294967295, so no ms value turns into the -1 that
// cond_wait passes.
int cond_timed_wait(cond* c, HVSEM* lock, uint32_t ms) { return wait_common(c, lock, ms); }

int monitor_init(monitor* m) {
  if (!m) return -1;
  if (sem_create_mutex(&m->mutex) != 0) return -1;
  if (cond_init(&m->condition) != 0) {
    sem_close(&m->mutex);
    return -1;
  }
  return 0;
}

void monitor_destroy(monitor* m) {
  if (!m) return;
  cond_destroy(&m->condition);
  sem_close(&m->mutex);
}

void monitor_lock(monitor* m) { sem_wait(&m->mutex); }
void monitor_unlock(monitor* m) { sem_release(&m->mutex); }

int monitor_signal(monitor* m) {
  sem_wait(&m->mutex);
  cond_signal(&m->condition);
  sem_release(&m->mutex);
  return 0;
}

int monitor_signal_unlocked(monitor* m) { return cond_signal(&m->condition); }

int monitor_broadcast(monitor* m) {
  sem_wait(&m->mutex);
  cond_broadcast(&m->condition);
  sem_release(&m->mutex);
  return 0;
}
int monitor_wait(monitor* m) { return cond_wait(&m->condition, &m->mutex); }
int monitor_timed_wait(monitor* m, uint32_t ms) { return cond_timed_wait(&m->condition, &m->mutex, ms); }
