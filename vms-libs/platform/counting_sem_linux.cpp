/*
 * Keeps a count in a POSIX semaphore and checks an upper limit on release, which sem_t has no
 * notion of. Waiting takes one unit, with or without a deadline. The combined step gives up a
 * binary semaphore first and then waits on the counting one.
 */
#include "platform/counting_sem.h"

#include <semaphore.h>

#include <cerrno>
#include <new>

#include "platform/binary_sem.h"
#include "platform/result.h"
#include "platform/internal/time_internal.h"

namespace plat {

struct CountingSem {
  sem_t sem;
  uint32_t maximum;
};

CountingSem* counting_sem_create(uint32_t initial, uint32_t maximum) {
  if (initial > maximum) return nullptr;
  CountingSem* s = new (std::nothrow) CountingSem;
  if (!s) return nullptr;
  if (sem_init(&s->sem, 0, initial) != 0) {
    delete s;
    return nullptr;
  }
  s->maximum = maximum;
  return s;
}

void counting_sem_destroy(CountingSem* s) {
  if (!s) return;
  sem_destroy(&s->sem);
  delete s;
}

int counting_sem_release(CountingSem* s, uint32_t count) {
  if (!s) return HV_PLAT_FAILED;
  int value = 0;
  sem_getvalue(&s->sem, &value);
  if (value < 0) value = 0;
  // The sum is made in 64 bits so that a large count cannot wrap past the check. With maximum 3
  // and value 2, a release of 2 is refused before any unit is posted.
  if (static_cast<uint64_t>(value) + count > s->maximum) return HV_PLAT_FAILED;
  for (uint32_t i = 0; i < count; ++i) {
    if (sem_post(&s->sem) != 0) return result_from_errno(errno);
  }
  return HV_PLAT_OK;
}

int counting_sem_wait(CountingSem* s, int64_t timeout_ms) {
  if (!s) return HV_PLAT_FAILED;
  if (timeout_ms < 0) {
    while (sem_wait(&s->sem) != 0) {
      if (errno != EINTR) return HV_PLAT_FAILED;
    }
    return HV_PLAT_OK;
  }
  timespec deadline = monotonic_deadline(timeout_ms);
  // The deadline is absolute, so a retry after a signal does not lengthen the wait.
  while (sem_clockwait(&s->sem, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno == EINTR) continue;
    return errno == ETIMEDOUT ? HV_PLAT_TIMEOUT : HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int release_and_wait(BinarySem* lock, CountingSem* sem, int64_t timeout_ms) {
  if (binary_sem_release(lock) != HV_PLAT_OK) return HV_PLAT_FAILED;
  return counting_sem_wait(sem, timeout_ms);
}

}  // namespace plat
