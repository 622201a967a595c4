#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/thread.h"
#include "util/worker_pool.h"

namespace {

std::atomic<int> g_detached_runs{0};

TEST(Thread, JoinStoresResultAndSecondJoinFails) {
  HVTHREAD rec;
  ASSERT_EQ(thread_start([](void* a) -> void* { return a; }, reinterpret_cast<void*>(42), 0, &rec), 0);
  EXPECT_EQ(thread_join(&rec), 0);
  EXPECT_EQ(thread_result(&rec), reinterpret_cast<void*>(42));
  EXPECT_EQ(thread_join(&rec), -1);
  EXPECT_EQ(thread_kill(&rec), -1);
}

TEST(Thread, DetachedThreadFreesItsRecord) {
  for (int i = 0; i < 4; ++i) {
    HVTHREAD* rec = thread_record_new();
    ASSERT_EQ(thread_start([](void*) -> void* { g_detached_runs++; return nullptr; }, nullptr, 1, rec), 0);
  }
  for (int i = 0; i < 2000 && g_detached_runs.load() < 4; ++i) sleep_ms(1);
  EXPECT_EQ(g_detached_runs.load(), 4);
  sleep_ms(20);  // let the threads free their records before LSan looks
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

struct JobArg {
  Recorder* rec;
  std::string tag;
  int sleep_ms;
};

void record_job(void* p) {
  JobArg* a = static_cast<JobArg*>(p);
  if (a->sleep_ms) sleep_ms(a->sleep_ms);
  a->rec->Add(a->tag);
}

TEST(WorkerPool, TargetedJobHoldsBackLaterJobs) {
  // At ring level the order is deterministic: the job for worker 1 blocks worker 0.
  jobq ring;
  ASSERT_EQ(jobq_init(&ring), 0);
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
  JobArg a1{&rec, "for-1", 0};
  JobArg a2{&rec, "any", 0};
  HVJOB j1{record_job, &a1};
  HVJOB j2{record_job, &a2};
  ASSERT_EQ(pool_post_to(1, &j1, &pool), 0);
  ASSERT_EQ(pool_post_any(&j2, &pool), 0);
  EXPECT_EQ(pool_post_to(2, &j1, &pool), -5);
  ASSERT_EQ(pool_start(&pool), 0);
  EXPECT_EQ(pool_stop(0, &pool), 0);
  EXPECT_EQ(pool_join(&pool), 0);
  pool_destroy(&pool);
  ASSERT_EQ(rec.seen.size(), 2u);
}

TEST(WorkerPool, StopZeroRunsQueuedJobsAndRingHolds63) {
  worker_pool pool;
  ASSERT_EQ(pool_init(2, &pool), 0);
  Recorder rec;
  std::vector<JobArg> args(10, JobArg{&rec, "job", 1});
  for (auto& a : args) {
    HVJOB j{record_job, &a};
    ASSERT_EQ(pool_post_any(&j, &pool), 0);
  }
  ASSERT_EQ(pool_start(&pool), 0);
  EXPECT_EQ(pool_stop(0, &pool), 0);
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
  EXPECT_EQ(jobq_take(0, &out, &ring), -3);  // belongs to worker 1
  EXPECT_EQ(jobq_take(1, &out, &ring), 0);
  jobq_stop(&ring);
  EXPECT_EQ(jobq_take(0, &out, &ring), -2);
  jobq_destroy(&ring);
}

}  // namespace
