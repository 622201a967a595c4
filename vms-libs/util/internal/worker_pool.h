// A pool of up to 32 worker threads sharing one job ring of 64 slots (63 jobs).
// Jobs leave the ring strictly in order; a job targeted at one worker holds
// back every later job until that worker takes it. Ring operations hold the
// ring's lock only for the update; job functions run without it.
// Posting to a stopped ring: -2; to a full ring: -4. The ring copies jobs.
#pragma once
#include <atomic>
#include <cstdint>

#include "util/sem.h"
#include "util/thread_record.h"

typedef void (*HVJOBFUNC)(void* argument);

enum { JOBQ_SLOTS = 64, POOL_MAX_WORKERS = 32 };

struct HVJOB {
  HVJOBFUNC function;
  void* argument;
};

struct HVJOBSLOT {
  int32_t target;  // -1 = any worker
  void* argument;
  HVJOBFUNC function;
};

struct jobq {
  HVSEM lock;
  uint32_t stopped;
  int32_t read_index;
  int32_t write_index;
  HVJOBSLOT jobs[JOBQ_SLOTS];
};

struct worker {
  int32_t id;
  std::atomic<int32_t> stop_code;
  jobq* ring;
  HVTHREAD thread;
};

struct worker_pool {
  int32_t count;
  jobq ring;
  worker workers[POOL_MAX_WORKERS];
};

int jobq_init(jobq* ring);
void jobq_destroy(jobq* ring);
// locked != 0 reads under the ring's lock.
int jobq_is_empty(jobq* ring, int locked);
int jobq_is_full(jobq* ring, int locked);
int jobq_post(int32_t target, const HVJOB* job, jobq* ring);
// 0 and the job copied out; -3 when empty or the oldest job targets another
// worker; -2 when empty and stopped.
int jobq_take(int32_t worker_id, HVJOB* job, jobq* ring);
void jobq_stop(jobq* ring);

int worker_start(int32_t id, jobq* ring, worker* w);
int worker_post(const HVJOB* job, worker* w);
void worker_stop(int32_t code, worker* w);
int worker_join(worker* w);

// -6 for a count outside 1-32.
int pool_init(int32_t count, worker_pool* pool);
int pool_start(worker_pool* pool);
int pool_post_any(const HVJOB* job, worker_pool* pool);
// -5 for an index outside 0..count-1.
int pool_post_to(int32_t index, const HVJOB* job, worker_pool* pool);
// code 0 lets the workers finish every queued job; non-zero ends each worker
// after its current job.
int pool_stop(int32_t code, worker_pool* pool);
int pool_join(worker_pool* pool);
void pool_destroy(worker_pool* pool);
