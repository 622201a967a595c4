/*
 * Hands one token between threads: take waits until the flag is 1 and clears it, release sets it
 * and wakes a waiter. Both change the flag only under the mutex, so one release lets one taker
 * through.
 */
#include "platform/binary_sem.h"

#include <pthread.h>

#include <cerrno>
#include <new>

#include "platform/result.h"
#include "platform/internal/time_internal.h"

namespace plat {

// Mutex + condition + flag: unlike a pthread mutex, any thread may release it.
struct BinarySem {
  pthread_mutex_t mu;
  pthread_cond_t cv;
  int available;
};

BinarySem* binary_sem_create(int available) {
  BinarySem* s = new (std::nothrow) BinarySem;
  if (!s) return nullptr;
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // The deadline in take is monotonic too; setting the wall clock must not stretch or cut a wait.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_mutex_init(&s->mu, nullptr);
  pthread_cond_init(&s->cv, &attr);
  pthread_condattr_destroy(&attr);
  s->available = available ? 1 : 0;
  return s;
}

// No thread may still be waiting or inside a call.
void binary_sem_destroy(BinarySem* s) {
  if (!s) return;
  pthread_cond_destroy(&s->cv);
  pthread_mutex_destroy(&s->mu);
  delete s;
}

int binary_sem_take(BinarySem* s, int64_t timeout_ms) {
  if (!s) return HV_PLAT_FAILED;
  pthread_mutex_lock(&s->mu);
  int rc = HV_PLAT_OK;
  if (timeout_ms < 0) {
    while (!s->available) pthread_cond_wait(&s->cv, &s->mu);
  } else if (!s->available) {
    // Computed once, so spurious wake-ups do not extend the wait.
    timespec deadline = monotonic_deadline(timeout_ms);
    while (!s->available) {
      int e = pthread_cond_timedwait(&s->cv, &s->mu, &deadline);
      if (e == ETIMEDOUT) break;
    }
    // The flag decides, not ETIMEDOUT: a release that arrives just at the deadline is still taken.
    if (!s->available) rc = HV_PLAT_TIMEOUT;
  }
  if (rc == HV_PLAT_OK) s->available = 0;
  pthread_mutex_unlock(&s->mu);
  return rc;
}

int binary_sem_release(BinarySem* s) {
  if (!s) return HV_PLAT_FAILED;
  pthread_mutex_lock(&s->mu);
  if (s->available) {
    pthread_mutex_unlock(&s->mu);
    return HV_PLAT_FAILED;
  }
  s->available = 1;
  pthread_cond_signal(&s->cv);
  pthread_mutex_unlock(&s->mu);
  return HV_PLAT_OK;
}

}  // namespace plat
