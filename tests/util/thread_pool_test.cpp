/*
 * Checks the thread wrapper and the worker pool through their return codes and what their threads
 * leave behind. The thread tests follow a joined, a detached and a class-based thread. The pool
 * tests work at two levels: on a bare jobq, where the test itself posts and takes so the order is
 * fixed, and on a started pool, whose workers call record_job. There a JobArg leads to a Recorder,
 * which collects tags under its mutex, and the test reads them after pool_join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "support/gate.h"
#include "support/wait_for.h"
#include "util/thread_record.h"
#include "util/internal/worker_pool.h"

namespace {

// Lives outside the test because the thread function is a lambda without captures, and its one
// argument already carries the id slot.
testsupport::Noted<int> g_detached_runs{0};

TEST(Thread, JoinStoresResultAndSecondJoinFails) {
  HVTHREAD rec;
  ASSERT_EQ(thread_start([](void* a) -> void* { return a; }, reinterpret_cast<void*>(42), 0, &rec), 0);
  EXPECT_EQ(thread_join(&rec), 0);
  EXPECT_EQ(thread_result(&rec), reinterpret_cast<void*>(42));
  EXPECT_EQ(thread_join(&rec), -1);
  EXPECT_EQ(thread_kill(&rec), -1);
}

TEST(Thread, DetachedThreadFreesItsRecord) {
  // Each thread reports its kernel id; it frees its record before it exits, so
  // once the thread is gone from /proc the record is gone (LSan checks that).
  std::atomic<uint32_t> ids[4] = {};
  for (auto& id : ids) {
    // rec must not be touched after thread_start succeeds, since the thread may already have freed
    // it.
    HVTHREAD* rec = thread_record_new();
    ASSERT_EQ(thread_start(
                  [](void* slot) -> void* {
                    g_detached_runs++;
                    static_cast<std::atomic<uint32_t>*>(slot)->store(plat::thread_current_id());
                    return nullptr;
                  },
                  &id, 1, rec),
              0);
  }
  ASSERT_TRUE(testsupport::WaitFor([] { return g_detached_runs.load() == 4; }));
  for (auto& id : ids) {
    // The thread raises the counter before it stores its id, so a count of 4 does not yet mean
    // that every slot is filled.
    ASSERT_TRUE(testsupport::WaitFor([&] { return id.load() != 0; }));
    const std::string task = "/proc/self/task/" + std::to_string(id.load());
    EXPECT_TRUE(testsupport::WaitFor([&] { return !std::filesystem::exists(task); })) << task;
  }
}

struct NamedThread : HvThreadClass {
  std::atomic<int> runs{0};
  void Run() override { runs++; }
};

TEST(Thread, ThreadClassKeeps63CharactersOfName) {
  NamedThread t;
  t.SetName(std::string(100, 'n').c_str());
  EXPECT_EQ(std::strlen(t.GetName()), 63u);
  ASSERT_EQ(t.Start(), 0);
  EXPECT_TRUE(t.IsRunning());
  t.Stop();
  EXPECT_EQ(t.Join(), 0);
  // Stop follows Start at once, yet Run must have been called exactly once by the time Join
  // returns.
  EXPECT_EQ(t.runs.load(), 1);
}

struct Recorder {
  std::mutex mu;
  std::vector<std::string> seen;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> g(mu);
    seen.push_back(s);
  }
};

// Handed to the pool by address, so it has to stay alive and in place until pool_join returns.
struct JobArg {
  Recorder* rec;
  std::string tag;
  testsupport::Gate* hold;  // when set, the job waits for it before it records
};

void record_job(void* p) {
  JobArg* a = static_cast<JobArg*>(p);
  if (a->hold != nullptr) a->hold->Wait();
  a->rec->Add(a->tag);
}

TEST(WorkerPool, TargetedJobHoldsBackLaterJobs) {
  // At ring level the order is deterministic: the job for worker 1 blocks worker 0.
  jobq ring;
  ASSERT_EQ(jobq_init(&ring), 0);
  // The arguments nullptr and 2 are mere markers: jobs taken from the ring here are compared, not
  // called, so record_job does not dereference them.
  HVJOB first{record_job, nullptr};
  HVJOB second{record_job, reinterpret_cast<void*>(2)};
  ASSERT_EQ(jobq_post(1, &first, &ring), 0);
  ASSERT_EQ(jobq_post(-1, &second, &ring), 0);
  HVJOB out{};
  EXPECT_EQ(jobq_take(0, &out, &ring), -3);
  EXPECT_EQ(jobq_take(1, &out, &ring), 0);
  EXPECT_EQ(out.argument, nullptr);
  EXPECT_EQ(jobq_take(0, &out, &ring), 0);
  EXPECT_EQ(out.argument, reinterpret_cast<void*>(2));
  jobq_destroy(&ring);

  // A running pool delivers both, each exactly once.
  worker_pool pool;
  ASSERT_EQ(pool_init(2, &pool), 0);
  Recorder rec;
  JobArg a1{&rec, "for-1", nullptr};
  JobArg a2{&rec, "any", nullptr};
  HVJOB j1{record_job, &a1};
  HVJOB j2{record_job, &a2};
  ASSERT_EQ(pool_post_to(1, &j1, &pool), 0);
  ASSERT_EQ(pool_post_any(&j2, &pool), 0);
  // A pool of 2 has workers 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(pool_post_to(2, &j1, &pool), -5);
  ASSERT_EQ(pool_start(&pool), 0);
  EXPECT_EQ(pool_stop(0, &pool), 0);
  EXPECT_EQ(pool_join(&pool), 0);
  pool_destroy(&pool);
  // Checks the number but not the order, because two workers may record in either order.
  ASSERT_EQ(rec.seen.size(), 2u);
}

TEST(WorkerPool, StopZeroRunsQueuedJobsAndRingHolds63) {
  worker_pool pool;
  ASSERT_EQ(pool_init(2, &pool), 0);
  Recorder rec;
  // The jobs wait until the stop is given, so most of them are still queued
  // when it comes: stop 0 must run them anyway.
  testsupport::Gate hold;
  std::vector<JobArg> args(10, JobArg{&rec, "job", &hold});
  for (auto& a : args) {
    HVJOB j{record_job, &a};
    ASSERT_EQ(pool_post_any(&j, &pool), 0);
  }
  ASSERT_EQ(pool_start(&pool), 0);
  EXPECT_EQ(pool_stop(0, &pool), 0);
  // Must come before pool_join: the workers sit in hold.Wait(), so joining first would hang.
  hold.Open();
  EXPECT_EQ(pool_join(&pool), 0);
  EXPECT_EQ(rec.seen.size(), 10u);
  HVJOB j{record_job, &args[0]};
  EXPECT_EQ(pool_post_any(&j, &pool), -2);  // stopped
  pool_destroy(&pool);

  jobq ring;
  ASSERT_EQ(jobq_init(&ring), 0);
  for (int i = 0; i < 63; ++i) ASSERT_EQ(jobq_post(-1, &j, &ring), 0) << i;
  EXPECT_EQ(jobq_post(-1, &j, &ring), -4);
  EXPECT_EQ(jobq_is_full(&ring, 1), 1);
  jobq_destroy(&ring);
}

TEST(WorkerPool, BadCountsAndTakeResults) {
  worker_pool pool;
  EXPECT_EQ(pool_init(0, &pool), -6);
  EXPECT_EQ(pool_init(33, &pool), -6);
  jobq ring;
  ASSERT_EQ(jobq_init(&ring), 0);
  HVJOB out{};
  EXPECT_EQ(jobq_take(0, &out, &ring), -3);
  HVJOB j{record_job, nullptr};
  ASSERT_EQ(jobq_post(1, &j, &ring), 0);
  // Gives the same -3 as the empty ring above; the caller can't tell the two cases apart.
  EXPECT_EQ(jobq_take(0, &out, &ring), -3);  // belongs to worker 1
  EXPECT_EQ(jobq_take(1, &out, &ring), 0);
  jobq_stop(&ring);
  // Once stopped, the empty ring answers -2 instead of -3, which separates "finished" from
  // "nothing for you now".
  EXPECT_EQ(jobq_take(0, &out, &ring), -2);
  jobq_destroy(&ring);
}

}  // namespace
