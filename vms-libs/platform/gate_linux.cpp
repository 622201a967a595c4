/*
 * Pairs a counter with a condition variable under one mutex: gate_open changes the counter and
 * broadcasts while holding the lock, so gate_wait cannot miss a change between its test and its
 * sleep.
 */
#include "platform/gate.h"

#include <pthread.h>

#include <cerrno>
#include <new>

#include "platform/internal/time_internal.h"

namespace plat {

struct Gate {
  pthread_mutex_t mu;
  pthread_cond_t cv;
  uint64_t generation;
};

Gate* gate_create() {
  Gate* g = new (std::nothrow) Gate;
  if (!g) return nullptr;
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must match the clock of monotonic_deadline, or the deadline would be measured against the wall
  // clock.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_mutex_init(&g->mu, nullptr);
  pthread_cond_init(&g->cv, &attr);
  pthread_condattr_destroy(&attr);
  g->generation = 0;
  return g;
}

void gate_destroy(Gate* g) {
  if (!g) return;
  pthread_cond_destroy(&g->cv);
  pthread_mutex_destroy(&g->mu);
  delete g;
}

uint64_t gate_generation(Gate* g) {
  pthread_mutex_lock(&g->mu);
  uint64_t n = g->generation;
  pthread_mutex_unlock(&g->mu);
  return n;
}

int gate_wait(Gate* g, uint64_t seen, int64_t timeout_ms) {
  pthread_mutex_lock(&g->mu);
  if (timeout_ms < 0) {
    while (g->generation == seen) pthread_cond_wait(&g->cv, &g->mu);
  } else if (g->generation == seen) {
    // The deadline is absolute and computed once, so spurious wakeups do not lengthen the wait.
    const timespec deadline = monotonic_deadline(timeout_ms);
    while (g->generation == seen) {
      if (pthread_cond_timedwait(&g->cv, &g->mu, &deadline) == ETIMEDOUT) break;
    }
  }
  // Tested again after a timeout: an open that slipped in before the lock was retaken still
  // returns 1.
  const int moved = g->generation != seen ? 1 : 0;
  pthread_mutex_unlock(&g->mu);
  return moved;
}

void gate_open(Gate* g) {
  pthread_mutex_lock(&g->mu);
  ++g->generation;
  pthread_cond_broadcast(&g->cv);
  pthread_mutex_unlock(&g->mu);
}

}  // namespace plat
