/*
 * Runs posted jobs on worker threads fed from a fixed ring under one lock. Posters write at
 * write_index, and workers poll the front slot and take it when it is addressed to them or to
 * anyone. Order is strict: a job for one worker holds back those behind it until that worker takes
 * it. The call order is init, start, post, stop, join, destroy, since a join without a stop would
 * wait on loops that do not end.
 */
#include "util/internal/worker_pool.h"

#include <cstdio>
#include <cstring>

namespace {

int ring_next(int32_t i) { return (i + 1) % JOBQ_SLOTS; }

bool ring_empty(const jobq* r) { return r->read_index == r->write_index; }
// One slot stays unused, because equal indexes already mean empty; the ring holds at most
// JOBQ_SLOTS - 1 jobs.
bool ring_full(const jobq* r) { return ring_next(r->write_index) == r->read_index; }

void* worker_loop(void* arg) {
  worker* w = static_cast<worker*>(arg);
  jobq* r = w->ring;
  char name[16];
  snprintf(name, sizeof name, "worker-%d", w->id);
  thread_set_name(name);
  while (w->stop_code.load() == 0) {
    sem_wait(&r->lock);
    if (ring_empty(r)) {
      uint32_t stopped = r->stopped;
      sem_release(&r->lock);
      // The stop flag counts only once the ring is empty, so jobs posted before the stop still
      // run. A non-zero stop_code ends the loop earlier, before the next job.
      if (stopped) break;
      sleep_ms(1);
      continue;
    }
    HVJOBSLOT& s = r->jobs[r->read_index];
    if (s.target == -1 || s.target == w->id) {
      // Copied while locked: once read_index moves on, a poster may overwrite the slot that s
      // refers to.
      HVJOBSLOT job = s;
      r->read_index = ring_next(r->read_index);
      // Released before the job runs, so a long job does not hold up posters or the other workers.
      sem_release(&r->lock);
      if (job.function) job.function(job.argument);
      continue;
    }
    sem_release(&r->lock);
    sleep_ms(1);
  }
  return nullptr;
}

}  // namespace

int jobq_init(jobq* ring) {
  if (!ring) return -1;
  std::memset(static_cast<void*>(ring), 0, sizeof *ring);
  return sem_create_mutex(&ring->lock);
}

void jobq_destroy(jobq* ring) {
  if (ring) sem_close(&ring->lock);
}

// A non-zero locked makes this function take the lock; 0 is for a caller that holds it already.
int jobq_is_empty(jobq* ring, int locked) {
  if (locked) sem_wait(&ring->lock);
  int e = ring_empty(ring) ? 1 : 0;
  if (locked) sem_release(&ring->lock);
  return e;
}

int jobq_is_full(jobq* ring, int locked) {
  if (locked) sem_wait(&ring->lock);
  int f = ring_full(ring) ? 1 : 0;
  if (locked) sem_release(&ring->lock);
  return f;
}

int jobq_post(int32_t target, const HVJOB* job, jobq* ring) {
  if (!ring || !job) return -1;
  SemGuard g(&ring->lock);
  // Tested before the full ring, so a ring both stopped and full reports -2, not -4.
  if (ring->stopped) return -2;
  if (ring_full(ring)) return -4;
  ring->jobs[ring->write_index] = HVJOBSLOT{target, job->argument, job->function};
  ring->write_index = ring_next(ring->write_index);
  return 0;
}

int jobq_take(int32_t worker_id, HVJOB* job, jobq* ring) {
  if (!ring || !job) return -1;
  SemGuard g(&ring->lock);
  if (ring_empty(ring)) return ring->stopped ? -2 : -3;
  const HVJOBSLOT& s = ring->jobs[ring->read_index];
  // The same -3 as for an empty ring: nothing for this worker now, though a job for another one
  // may be waiting.
  if (s.target != -1 && s.target != worker_id) return -3;
  job->function = s.function;
  job->argument = s.argument;
  ring->read_index = ring_next(ring->read_index);
  return 0;
}

void jobq_stop(jobq* ring) {
  if (!ring) return;
  SemGuard g(&ring->lock);
  ring->stopped = 1;
}

int worker_start(int32_t id, jobq* ring, worker* w) {
  if (!ring || !w) return -1;
  w->id = id;
  w->stop_code.store(0);
  w->ring = ring;
  // The thread reads id, stop_code and ring from w at once, so they are set first, and w must
  // outlive the thread.
  return thread_start(worker_loop, w, 0, &w->thread);
}

int worker_post(const HVJOB* job, worker* w) { return jobq_post(w->id, job, w->ring); }

void worker_stop(int32_t code, worker* w) {
  if (!w) return;
  if (code != 0) {
    int32_t expected = 0;
    // Only a change from 0 succeeds, so the first code stays: 3 followed by 7 leaves 3.
    w->stop_code.compare_exchange_strong(expected, code);
  }
  // This stops the ring itself, and with it every worker that shares it.
  jobq_stop(w->ring);
}

int worker_join(worker* w) {
  if (!w || !w->thread.entry) return 0;
  int rc = thread_join(&w->thread) == 0 ? 0 : -1;
  // Clearing entry makes a second join return 0 without touching the thread again.
  w->thread.entry = nullptr;
  return rc;
}

int pool_init(int32_t count, worker_pool* pool) {
  if (!pool) return -1;
  if (count < 1 || count > POOL_MAX_WORKERS) return -6;
  // Stays 0 until the ring's lock exists, so pool_destroy skips a ring whose creation failed.
  pool->count = 0;
  for (worker& w : pool->workers) {
    w.id = 0;
    w.stop_code.store(0);
    w.ring = nullptr;
    w.thread.entry = nullptr;
  }
  if (jobq_init(&pool->ring) != 0) return -1;
  pool->count = count;
  return 0;
}

int pool_start(worker_pool* pool) {
  int rc = 0;
  for (int32_t i = 0; i < pool->count; ++i) {
    // A failed start does not end the loop; after -1 the other workers may be running and still
    // need stop and join.
    if (worker_start(i, &pool->ring, &pool->workers[i]) != 0) rc = -1;
  }
  return rc;
}

int pool_post_any(const HVJOB* job, worker_pool* pool) { return jobq_post(-1, job, &pool->ring); }

int pool_post_to(int32_t index, const HVJOB* job, worker_pool* pool) {
  if (index < 0 || index >= pool->count) return -5;
  return jobq_post(index, job, &pool->ring);
}

int pool_stop(int32_t code, worker_pool* pool) {
  if (code != 0) {
    for (int32_t i = 0; i < pool->count; ++i) {
      int32_t expected = 0;
      pool->workers[i].stop_code.compare_exchange_strong(expected, code);
    }
  }
  jobq_stop(&pool->ring);
  return 0;
}

int pool_join(worker_pool* pool) {
  int rc = 0;
  for (int32_t i = 0; i < pool->count; ++i) {
    if (worker_join(&pool->workers[i]) != 0) rc = -1;
  }
  return rc;
}

void pool_destroy(worker_pool* pool) {
  // Workers use this lock until they exit, so join them first.
  if (pool && pool->count > 0) jobq_destroy(&pool->ring);
}
