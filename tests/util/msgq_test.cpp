#include "util/msgq.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "util/wake_event.h"

namespace {

std::vector<uint32_t> g_msgq_freed_ids;

void msgq_test_record_freed(HVMESSAGE* msg) { g_msgq_freed_ids.push_back(msg->id); }

HVMESSAGE msgq_test_record(uint32_t id, int32_t length, char fill = 'x') {
  HVMESSAGE m;
  memset(&m, 0, sizeof m);
  m.id = id;
  m.param = id * 10;
  m.code = -(int32_t)id;
  m.value = id + 100;
  m.extra = (int64_t)id << 40;
  m.length = length;
  memset(m.payload, fill, (size_t)length);
  return m;
}

// Drains the queue with plain takes and returns the ids in order.
std::vector<uint32_t> msgq_test_drain(msgq* q) {
  std::vector<uint32_t> ids;
  HVMESSAGE m;
  while (msgq_take(&m, q) == MSGQ_OK) ids.push_back(m.id);
  return ids;
}

class MsgqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_msgq_freed_ids.clear();
    memset(&q_, 0, sizeof q_);
  }
  void TearDown() override { msgq_destroy(&q_); }
  msgq q_;
};

TEST_F(MsgqTest, InitRefusesBadArgumentsAndLeavesAHarmlessRecord) {
  struct Case {
    int locked, overwrite;
    int32_t n, p;
  } cases[] = {
      {1, 0, -1, 16},                        // N < 0
      {1, 0, 2, -1},                         // P < 0
      {0, 1, 2, 16},                         // drop-oldest needs the lock
      {1, 0, 2, HVMESSAGE_PAYLOAD_MAX + 1},  // more payload than a record carries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locked << c.overwrite << " n=" << c.n << " p=" << c.p);
    EXPECT_EQ(msgq_init(c.locked, c.overwrite, c.n, c.p, &q_), MSGQ_ERR_ARGS);
    EXPECT_EQ(q_.ring, nullptr);
    EXPECT_EQ(msgq_post_header(1, 0, 0, 0, 0, &q_), MSGQ_ERR_ARGS);
    EXPECT_EQ(msgq_take(nullptr, &q_), MSGQ_ERR_ARGS);
    EXPECT_EQ(msgq_destroy(&q_), 0);
  }
  EXPECT_EQ(msgq_destroy(nullptr), MSGQ_ERR_ARGS);
}

TEST_F(MsgqTest, SlotSizeRoundsPayloadUpAndAddsTheHeader) {
  ASSERT_EQ(msgq_init(1, 0, 4, 13, &q_), 0);
  EXPECT_EQ(q_.slot_size, 16 + HVMESSAGE_HEADER_SIZE);
  EXPECT_EQ(q_.ring_len, q_.slot_size * 5);
}

TEST_F(MsgqTest, FullQueueRefusesOrDropsOldest) {
  struct Case {
    int overwrite;
    int third_rc;
    std::vector<uint32_t> left;
  } cases[] = {
      {0, MSGQ_ERR_FULL, {1, 2}},
      {1, MSGQ_OK, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overwrite);
    g_msgq_freed_ids.clear();
    ASSERT_EQ(msgq_init(1, c.overwrite, 2, 8, &q_), 0);
    msgq_set_free_callback(msgq_test_record_freed, &q_);
    EXPECT_EQ(msgq_post_header(1, 0, 0, 0, 0, &q_), 0);
    EXPECT_EQ(msgq_post_header(2, 0, 0, 0, 0, &q_), 0);
    EXPECT_EQ(msgq_is_full(&q_), 1);
    EXPECT_EQ(msgq_post_header(3, 0, 0, 0, 0, &q_), c.third_rc);
    EXPECT_EQ(msgq_count(&q_), 2);
    EXPECT_EQ(msgq_test_drain(&q_), c.left);
    EXPECT_EQ(msgq_is_empty(&q_), 1);
    // A record dropped by drop-oldest is not handed to the free callback.
    EXPECT_TRUE(g_msgq_freed_ids.empty());
    msgq_destroy(&q_);
  }
}

TEST_F(MsgqTest, PayloadUpToCapacityIsCopiedAndOneMoreIsRefused) {
  const int32_t p = 20;
  ASSERT_EQ(msgq_init(1, 1, 3, p, &q_), 0);
  HVMESSAGE full = msgq_test_record(1, p, 'a');
  ASSERT_EQ(msgq_post(&full, &q_), 0);
  HVMESSAGE too_long = msgq_test_record(2, p + 1, 'b');
  EXPECT_EQ(msgq_post(&too_long, &q_), MSGQ_ERR_ARGS);
  HVMESSAGE negative = msgq_test_record(3, 0);
  negative.length = -1;
  EXPECT_EQ(msgq_post(&negative, &q_), MSGQ_ERR_ARGS);
  EXPECT_EQ(msgq_count(&q_), 1);

  HVMESSAGE out;
  memset(&out, 0x55, sizeof out);
  ASSERT_EQ(msgq_take(&out, &q_), 0);
  EXPECT_EQ(out.id, 1u);
  EXPECT_EQ(out.param, 10u);
  EXPECT_EQ(out.code, -1);
  EXPECT_EQ(out.value, 101u);
  EXPECT_EQ(out.extra, (int64_t)1 << 40);
  EXPECT_EQ(out.taken, 0u);
  EXPECT_EQ(out.length, p);
  EXPECT_EQ(std::string(out.payload, (size_t)p), std::string((size_t)p, 'a'));
  EXPECT_EQ(out.payload[p], 0x55) << "only the used payload bytes are copied";
  EXPECT_EQ(msgq_take(&out, &q_), MSGQ_ERR_EMPTY);
}

TEST_F(MsgqTest, KeyedTakeDiscardsOlderOnlyWithoutOverwrite) {
  struct Case {
    int overwrite;
    std::vector<uint32_t> left;
    std::vector<uint32_t> freed;
  } cases[] = {
      {0, {}, {5, 6}},
      {1, {5, 6}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overwrite);
    g_msgq_freed_ids.clear();
    ASSERT_EQ(msgq_init(1, c.overwrite, 8, 8, &q_), 0);
    msgq_set_free_callback(msgq_test_record_freed, &q_);
    for (uint32_t id : {5u, 6u, 7u}) ASSERT_EQ(msgq_post_header(id, 0, 0, 0, 0, &q_), 0);
    HVMESSAGE out;
    ASSERT_EQ(msgq_fetch_by_id(7, &out, 1, &q_), 0);
    EXPECT_EQ(out.id, 7u);
    EXPECT_EQ(g_msgq_freed_ids, c.freed);
    EXPECT_EQ(msgq_fetch_by_id(7, &out, 1, &q_), MSGQ_ERR_EMPTY);
    EXPECT_EQ(msgq_test_drain(&q_), c.left);
    msgq_destroy(&q_);
  }
}

TEST_F(MsgqTest, PeekByKeyLeavesTheRecordAndEachKeyFindsTheOldestMatch) {
  ASSERT_EQ(msgq_init(1, 1, 8, 8, &q_), 0);
  ASSERT_EQ(msgq_post_header(1, 70, 3, 0, 0, &q_), 0);
  ASSERT_EQ(msgq_post_header(2, 71, 4, 0, 0, &q_), 0);
  ASSERT_EQ(msgq_post_header(3, 71, 4, 0, 0, &q_), 0);
  HVMESSAGE a, b;
  ASSERT_EQ(msgq_fetch_by_id(2, &a, 0, &q_), 0);
  ASSERT_EQ(msgq_fetch_by_id(2, &b, 0, &q_), 0);
  EXPECT_EQ(a.id, 2u);
  EXPECT_EQ(memcmp(&a, &b, HVMESSAGE_HEADER_SIZE), 0);
  ASSERT_EQ(msgq_fetch_by_param(71, &a, 1, &q_), 0);
  EXPECT_EQ(a.id, 2u);
  ASSERT_EQ(msgq_fetch_by_code(4, &a, 0, &q_), 0);
  EXPECT_EQ(a.id, 3u);
  EXPECT_EQ(msgq_fetch_by_code(99, &a, 0, &q_), MSGQ_ERR_EMPTY);
  EXPECT_EQ(msgq_fetch_by_id(1, nullptr, 0, &q_), 0) << "dst may be null";
  EXPECT_EQ(msgq_test_drain(&q_), (std::vector<uint32_t>{1, 3}));
}

TEST_F(MsgqTest, TakeAtPositionLeavesTheSlotCountedUntilReadPasses) {
  ASSERT_EQ(msgq_init(1, 0, 4, 8, &q_), 0);
  for (uint32_t id : {1u, 2u, 3u}) ASSERT_EQ(msgq_post_header(id, 0, 0, 0, 0, &q_), 0);
  HVMESSAGE out;
  ASSERT_EQ(msgq_fetch_at(&out, 1, 1, &q_), 0);
  EXPECT_EQ(out.id, 2u);
  EXPECT_EQ(msgq_count(&q_), 3);
  // Position 1 among the untaken records is now id 3.
  ASSERT_EQ(msgq_fetch_at(&out, 1, 0, &q_), 0);
  EXPECT_EQ(out.id, 3u);
  EXPECT_EQ(msgq_fetch_at(&out, 2, 0, &q_), MSGQ_ERR_EMPTY);
  ASSERT_EQ(msgq_fetch(&out, 1, &q_), 0);
  EXPECT_EQ(out.id, 1u);
  EXPECT_EQ(msgq_count(&q_), 1) << "the read position passed the taken middle slot";
  ASSERT_EQ(msgq_fetch(nullptr, 0, &q_), 0);
  EXPECT_EQ(msgq_test_drain(&q_), (std::vector<uint32_t>{3}));
}

TEST_F(MsgqTest, RingWrapsManyTimesInOrder) {
  ASSERT_EQ(msgq_init(0, 0, 3, 0, &q_), 0);
  uint32_t next_post = 0, next_take = 0;
  for (int round = 0; round < 50; ++round) {
    while (msgq_post_header(next_post, 0, 0, 0, 0, &q_) == 0) ++next_post;
    HVMESSAGE out;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(msgq_take(&out, &q_), 0);
      ASSERT_EQ(out.id, next_take++);
    }
  }
}

TEST_F(MsgqTest, DestroyHandsOnlyUntakenRecordsToTheFreeCallback) {
  ASSERT_EQ(msgq_init(1, 1, 8, 8, &q_), 0);
  msgq_set_free_callback(msgq_test_record_freed, &q_);
  for (uint32_t id : {1u, 2u, 3u, 4u}) ASSERT_EQ(msgq_post_header(id, 0, 0, 0, 0, &q_), 0);
  HVMESSAGE out;
  ASSERT_EQ(msgq_take(&out, &q_), 0);
  ASSERT_EQ(msgq_fetch_by_id(3, &out, 1, &q_), 0);
  EXPECT_EQ(msgq_destroy(&q_), 0);
  EXPECT_EQ(g_msgq_freed_ids, (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(q_.ring, nullptr);
  EXPECT_EQ(q_.lock, nullptr);
}

TEST_F(MsgqTest, LockIsOnlyForLockedQueues) {
  ASSERT_EQ(msgq_init(0, 0, 2, 8, &q_), 0);
  EXPECT_EQ(msgq_lock(&q_), MSGQ_ERR_ARGS);
  EXPECT_EQ(msgq_unlock(&q_), MSGQ_ERR_ARGS);
  msgq_cursor cur;
  EXPECT_EQ(msgq_cursor_begin(&q_, &cur), MSGQ_ERR_ARGS);
  EXPECT_EQ(msgq_cursor_has_more(&cur), 0);
  EXPECT_EQ(msgq_cursor_end(&cur), 0);
  msgq_destroy(&q_);

  ASSERT_EQ(msgq_init(1, 0, 2, 8, &q_), 0);
  EXPECT_EQ(msgq_lock(&q_), 0);
  EXPECT_EQ(sem_try_wait(&q_.lock), SEM_TIMED_OUT);
  EXPECT_EQ(msgq_unlock(&q_), 0);
  EXPECT_EQ(msgq_unlock(&q_), MSGQ_ERR_ARGS) << "a second release is refused";
}

TEST_F(MsgqTest, CursorWalksUnderOneHoldAndTakesSelectedRecords) {
  ASSERT_EQ(msgq_init(1, 1, 8, 8, &q_), 0);
  for (uint32_t id : {1u, 2u, 3u, 4u}) ASSERT_EQ(msgq_post_header(id, 0, 0, 0, 0, &q_), 0);
  msgq_cursor cur;
  ASSERT_EQ(msgq_cursor_begin(&q_, &cur), 0);
  EXPECT_EQ(sem_try_wait(&q_.lock), SEM_TIMED_OUT) << "the cursor holds the lock";
  std::vector<uint32_t> seen;
  while (msgq_cursor_has_more(&cur)) {
    HVMESSAGE m;
    ASSERT_EQ(msgq_cursor_read(&m, &cur), 0);
    seen.push_back(m.id);
    if (m.id % 2 == 1) {
      EXPECT_EQ(msgq_cursor_take(&cur), 0);
    }
    msgq_cursor_next(&cur);
  }
  HVMESSAGE m;
  EXPECT_EQ(msgq_cursor_read(&m, &cur), MSGQ_ERR_EMPTY);
  EXPECT_EQ(msgq_cursor_end(&cur), 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(msgq_test_drain(&q_), (std::vector<uint32_t>{2, 4}));
}

TEST_F(MsgqTest, CursorTakeInQueueWithoutOverwriteDiscardsOlderRecords) {
  ASSERT_EQ(msgq_init(1, 0, 8, 8, &q_), 0);
  msgq_set_free_callback(msgq_test_record_freed, &q_);
  for (uint32_t id : {1u, 2u, 3u}) ASSERT_EQ(msgq_post_header(id, 0, 0, 0, 0, &q_), 0);
  msgq_cursor cur;
  ASSERT_EQ(msgq_cursor_begin(&q_, &cur), 0);
  msgq_cursor_next(&cur);  // keep 1, take 2
  EXPECT_EQ(msgq_cursor_take(&cur), 0);
  msgq_cursor_next(&cur);
  HVMESSAGE m;
  ASSERT_EQ(msgq_cursor_read(&m, &cur), 0);
  EXPECT_EQ(m.id, 3u);
  EXPECT_EQ(msgq_cursor_end(&cur), 0);
  EXPECT_EQ(g_msgq_freed_ids, (std::vector<uint32_t>{1}));
  EXPECT_EQ(msgq_test_drain(&q_), (std::vector<uint32_t>{3}));
}

TEST(MsgqRegistry, SlotsAreAddressedBySmallNumbers) {
  msgq a, b;
  ASSERT_EQ(msgq_init(1, 1, 2, 8, &a), 0);
  ASSERT_EQ(msgq_init(1, 1, 2, 8, &b), 0);
  msgq_registry reg = {};
  EXPECT_EQ(msgq_registry_put(&a, 3, &reg), 3);
  EXPECT_EQ(msgq_registry_put(&b, 3, &reg), MSGQ_ERR_ARGS) << "occupied";
  for (int bad : {-1, (int)MSGQ_REGISTRY_SLOTS}) {
    EXPECT_EQ(msgq_registry_put(&b, bad, &reg), MSGQ_ERR_ARGS);
    EXPECT_EQ(msgq_registry_get(bad, &reg), nullptr);
    EXPECT_EQ(msgq_registry_take(nullptr, bad, &reg), MSGQ_ERR_NO_QUEUE);
  }
  EXPECT_EQ(msgq_registry_add(&b, &reg), 0);
  EXPECT_EQ(msgq_registry_get(3, &reg), &a);

  HVMESSAGE m = msgq_test_record(9, 4);
  EXPECT_EQ(msgq_registry_post(&m, 5, &reg), MSGQ_ERR_NO_QUEUE);
  EXPECT_EQ(msgq_registry_fetch(&m, 0, 5, &reg), MSGQ_ERR_NO_QUEUE);
  EXPECT_EQ(msgq_registry_post(&m, 3, &reg), 0);
  HVMESSAGE out;
  EXPECT_EQ(msgq_registry_fetch(&out, 0, 3, &reg), 0);
  EXPECT_EQ(msgq_registry_take(&out, 3, &reg), 0);
  EXPECT_EQ(out.id, 9u);
  EXPECT_EQ(msgq_registry_take(&out, 3, &reg), MSGQ_ERR_EMPTY);

  for (int i = 0; i < MSGQ_REGISTRY_SLOTS; ++i) {
    if (!reg.queues[i]) reg.queues[i] = &a;
  }
  EXPECT_EQ(msgq_registry_add(&b, &reg), MSGQ_ERR_ARGS) << "all 64 used";
  msgq_destroy(&a);
  msgq_destroy(&b);
}

// A waiter on the attached monitor, ready once it is inside the wait.
struct MsgqTestWaiter {
  monitor mon;
  std::atomic<bool> ready{false};
  std::atomic<int> rc{1};
  std::thread thread;

  void Start(uint32_t timeout_ms) {
    ASSERT_EQ(monitor_init(&mon), 0);
    thread = std::thread([this, timeout_ms] {
      monitor_lock(&mon);
      ready = true;
      rc = monitor_timed_wait(&mon, timeout_ms);
      monitor_unlock(&mon);
    });
    while (!ready) std::this_thread::yield();
    // Taking the lock once proves the waiter is inside the wait (it counted
    // itself as a waiter before releasing it).
    monitor_lock(&mon);
    monitor_unlock(&mon);
  }
  int Finish() {
    thread.join();
    monitor_destroy(&mon);
    return rc;
  }
};

TEST_F(MsgqTest, EventsAreSignalledAfterAFullPostButNotAfterARefusedPayload) {
  ASSERT_EQ(msgq_init(1, 0, 1, 4, &q_), 0);
  ASSERT_EQ(msgq_post_header(1, 0, 0, 0, 0, &q_), 0);

  MsgqTestWaiter full;
  full.Start(10000);
  msgq_set_events(&full.mon, nullptr, &q_);
  EXPECT_EQ(msgq_post_header(2, 0, 0, 0, 0, &q_), MSGQ_ERR_FULL);
  EXPECT_EQ(full.Finish(), 0) << "woken by the refused post";

  HVMESSAGE out;
  ASSERT_EQ(msgq_take(&out, &q_), 0);
  MsgqTestWaiter refused;
  refused.Start(100);
  msgq_set_events(nullptr, &refused.mon, &q_);
  HVMESSAGE too_long = msgq_test_record(3, 5);
  EXPECT_EQ(msgq_post(&too_long, &q_), MSGQ_ERR_ARGS);
  EXPECT_EQ(refused.Finish(), -2) << "a -1 post signals nothing";
  msgq_set_events(nullptr, nullptr, &q_);
}

TEST_F(MsgqTest, ManyPostersAndOneTakerLoseNothing) {
  ASSERT_EQ(msgq_init(1, 0, 16, 8, &q_), 0);
  const int kPosters = 4, kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kPosters; ++t) {
    posters.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        while (msgq_post_header((uint32_t)(t * kEach + i), 0, 0, 0, 0, &q_) == MSGQ_ERR_FULL) {
          std::this_thread::yield();
        }
      }
    });
  }
  std::set<uint32_t> got;
  std::vector<int> last(kPosters, -1);
  while ((int)got.size() < kPosters * kEach) {
    HVMESSAGE m;
    if (msgq_take(&m, &q_) != 0) {
      std::this_thread::yield();
      continue;
    }
    EXPECT_TRUE(got.insert(m.id).second);
    const int poster = (int)m.id / kEach;
    EXPECT_GT((int)m.id % kEach, last[poster]) << "each poster's records stay in order";
    last[poster] = (int)m.id % kEach;
  }
  for (std::thread& t : posters) t.join();
  EXPECT_EQ(msgq_is_empty(&q_), 1);
}

// A thread waits for the next post without polling: a post after the count was
// read ends the wait, a count that moved already ends it at once, a wait on one
// queue is not ended by posts to another, and without a post it times out.
TEST_F(MsgqTest, WaitPostEndsWithTheNextPostToItsQueue) {
  ASSERT_EQ(msgq_init(1, 1, 8, 0, &q_), 0);
  msgq other{};
  ASSERT_EQ(msgq_init(1, 1, 8, 0, &other), 0);

  const uint32_t seen = msgq_post_count(&q_);
  EXPECT_EQ(msgq_wait_post(&q_, seen, 20), 0) << "nothing posted";
  ASSERT_EQ(msgq_post_header(1, 0, 0, 0, 0, &q_), 0);
  EXPECT_EQ(msgq_wait_post(&q_, seen, -1), 1) << "posted before the wait";

  std::atomic<int> woken{0};
  const uint32_t now_seen = msgq_post_count(&q_);
  std::thread waiter([&] { woken.store(msgq_wait_post(&q_, now_seen, -1)); });
  std::thread other_waiter([&] { msgq_wait_post(&other, msgq_post_count(&other), 20); });
  ASSERT_EQ(msgq_post_header(2, 0, 0, 0, 0, &other), 0);
  other_waiter.join();
  ASSERT_EQ(msgq_post_header(3, 0, 0, 0, 0, &q_), 0);
  waiter.join();
  EXPECT_EQ(woken.load(), 1);
  msgq_destroy(&other);
}

// A wake moves the count on without a record: a waiter returns to look again
// (nothing to take), and a null queue is refused.
TEST_F(MsgqTest, WakeEndsAWaitWithoutPostingARecord) {
  ASSERT_EQ(msgq_init(1, 1, 8, 0, &q_), 0);
  std::atomic<int> woken{-1};
  const uint32_t seen = msgq_post_count(&q_);
  std::thread waiter([&] { woken.store(msgq_wait_post(&q_, seen, -1)); });
  ASSERT_EQ(msgq_wake(&q_), MSGQ_OK);
  waiter.join();
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(msgq_is_empty(&q_), 1);
  EXPECT_EQ(msgq_wake(nullptr), MSGQ_ERR_ARGS);
}

// A test clock that counts the monotonic readings of the threads that ask it
// to, so a test knows when such a thread has set its wait's limit.
thread_local bool t_counted_reader = false;
class CountingClock : public plat::FakeClock {
 public:
  int64_t MonotonicMs() override {
    if (t_counted_reader) readings.fetch_add(1);
    return FakeClock::MonotonicMs();
  }
  std::atomic<int> readings{0};
};

// A wait's limit runs on the installed clock too: a test clock moved past it
// ends a wait that has no post, however long its limit is on the system's clock.
// The clock moves only once the waiter has read it for its limit: a move before
// that would start the limit afterwards and leave the waiter its whole limit.
TEST_F(MsgqTest, WaitPostEndsWhenTheInstalledClockPassesItsLimit) {
  ASSERT_EQ(msgq_init(1, 1, 8, 0, &q_), 0);
  CountingClock clock;
  plat::ScopedClockSource scope(&clock);
  std::atomic<int> woken{-1};
  const uint32_t seen = msgq_post_count(&q_);
  std::thread waiter([&] {
    t_counted_reader = true;
    woken.store(msgq_wait_post(&q_, seen, 600000));
  });
  while (clock.readings.load() == 0) std::this_thread::yield();  // the limit is set
  clock.AdvanceMs(599999);
  EXPECT_EQ(woken.load(), -1) << "ended before its limit";
  clock.AdvanceMs(1);
  // A move that came between the waiter's reading and its sleep is not heard
  // by that sleep: later moves (the limit is passed already) end it.
  while (woken.load() == -1) {
    std::this_thread::yield();
    clock.AdvanceMs(1);
  }
  waiter.join();
  EXPECT_EQ(woken.load(), 0);
}

// Waiters on many queues share one wake-up: pairs of threads passing a record
// back and forth with waits without limit must never lose one (a lost wake
// hangs the pair), however their waits and posts interleave.
TEST_F(MsgqTest, ManyWaitersWithoutLimitNeverMissTheirPost) {
  constexpr int kPairs = 4;
  constexpr int kRounds = 1000;
  msgq there[kPairs]{};
  msgq back[kPairs]{};
  for (int p = 0; p < kPairs; ++p) {
    ASSERT_EQ(msgq_init(1, 0, 4, 0, &there[p]), 0);
    ASSERT_EQ(msgq_init(1, 0, 4, 0, &back[p]), 0);
  }
  // Takes one record from q, waiting for posts without limit.
  auto take = [](msgq* q) {
    HVMESSAGE m;
    for (;;) {
      const uint32_t seen = msgq_post_count(q);
      if (msgq_take(&m, q) == MSGQ_OK) return;
      msgq_wait_post(q, seen, -1);
    }
  };
  std::vector<std::thread> threads;
  for (int p = 0; p < kPairs; ++p) {
    threads.emplace_back([&, p] {
      for (int r = 0; r < kRounds; ++r) {
        msgq_post_header(1, 0, 0, 0, 0, &there[p]);
        take(&back[p]);
      }
    });
    threads.emplace_back([&, p] {
      for (int r = 0; r < kRounds; ++r) {
        take(&there[p]);
        msgq_post_header(2, 0, 0, 0, 0, &back[p]);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int p = 0; p < kPairs; ++p) {
    EXPECT_EQ(msgq_is_empty(&there[p]), 1);
    EXPECT_EQ(msgq_is_empty(&back[p]), 1);
    msgq_destroy(&there[p]);
    msgq_destroy(&back[p]);
  }
}

TEST_F(MsgqTest, PostHookRunsAfterEveryPostOutsideTheLock) {
  ASSERT_EQ(msgq_init(1, 0, 1, 0, &q_), 0);
  struct Seen {
    msgq* q;
    int calls = 0;
    int lockable = 0;  // the hook could take the queue's lock: it was let go
  } seen{&q_};
  msgq_set_post_hook(
      [](void* user) {
        Seen* s = static_cast<Seen*>(user);
        ++s->calls;
        if (msgq_lock(s->q) == 0) {
          ++s->lockable;
          msgq_unlock(s->q);
        }
      },
      &seen, &q_);
  EXPECT_EQ(msgq_post_header(1, 0, 0, 0, 0, &q_), 0);
  EXPECT_EQ(msgq_post_header(2, 0, 0, 0, 0, &q_), MSGQ_ERR_FULL);  // like the events
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.lockable, 2);
  msgq_set_post_hook(nullptr, nullptr, &q_);
  HVMESSAGE out;
  ASSERT_EQ(msgq_take(&out, &q_), 0);
  EXPECT_EQ(msgq_post_header(3, 0, 0, 0, 0, &q_), 0);
  EXPECT_EQ(seen.calls, 2);
}

// Counts the post hook's calls for one queue.
struct MsgqHookCount {
  int calls = 0;
  static void Count(void* user) { ++static_cast<MsgqHookCount*>(user)->calls; }
};

// Posts under a hold store their records at once but wake nobody until the
// outermost release, which wakes each queue posted to once (hook and events);
// a queue the hold's list has no room for is woken at its post, so none is
// ever left unwoken; after the release posts wake at once again.
TEST_F(MsgqTest, HeldPostsWakeEachQueueOnceAtTheOutermostRelease) {
  constexpr int kQueues = 20;  // more than a hold keeps
  msgq queues[kQueues]{};
  MsgqHookCount hooks[kQueues];
  MsgqTestWaiter event;
  event.Start(10000);
  for (int i = 0; i < kQueues; ++i) {
    ASSERT_EQ(msgq_init(1, 0, 8, 0, &queues[i]), 0);
    msgq_set_post_hook(&MsgqHookCount::Count, &hooks[i], &queues[i]);
  }
  msgq_set_events(&event.mon, nullptr, &queues[0]);
  {
    MsgqWakeHold outer;
    for (uint32_t id = 1; id <= 3; ++id) ASSERT_EQ(msgq_post_header(id, 0, 0, 0, 0, &queues[0]), 0);
    {
      MsgqWakeHold inner;
      ASSERT_EQ(msgq_post_header(4, 0, 0, 0, 0, &queues[0]), 0);
      ASSERT_EQ(msgq_post_header(5, 0, 0, 0, 0, &queues[1]), 0);
    }
    EXPECT_EQ(hooks[0].calls, 0) << "an inner release wakes nobody";
    EXPECT_EQ(hooks[1].calls, 0);
    for (int i = 2; i < kQueues; ++i) ASSERT_EQ(msgq_post_header(6, 0, 0, 0, 0, &queues[i]), 0);
    int woken_at_post = 0;
    for (int i = 0; i < kQueues; ++i) woken_at_post += hooks[i].calls;
    EXPECT_EQ(woken_at_post, kQueues - 16) << "the queues past the hold's room";
    EXPECT_EQ(msgq_test_drain(&queues[0]), (std::vector<uint32_t>{1, 2, 3, 4})) << "records are there at once";
  }
  for (int i = 0; i < kQueues; ++i) EXPECT_EQ(hooks[i].calls, 1) << "queue " << i;
  EXPECT_EQ(event.Finish(), 0) << "the queue's event was signalled at the release";
  ASSERT_EQ(msgq_post_header(7, 0, 0, 0, 0, &queues[1]), 0);
  EXPECT_EQ(hooks[1].calls, 2) << "no hold: the post wakes at once";
  for (msgq& q : queues) msgq_destroy(&q);
}

// A poster that releases its held posts just as the reader decides to sleep
// must still wake it: the reader drains its queue and waits on the event its
// post hook sets; the poster posts a batch under a hold, releases it, and waits
// for the reader's acknowledgement of the whole batch before the next one, so
// every batch meets the reader on its way to sleep. A lost wake leaves the
// reader waiting: it gives up after a long limit and the case fails.
TEST_F(MsgqTest, HeldPostsNeverLoseTheWakeOfAReaderGoingToSleep) {
  ASSERT_EQ(msgq_init(1, 0, 8, 0, &q_), 0);
  HvWakeEvent posted;
  HvWakeEvent acked;
  msgq_set_post_hook([](void* e) { static_cast<HvWakeEvent*>(e)->Set(); }, &posted, &q_);
  constexpr int kBatches = 3000;
  constexpr int64_t kLostMs = 20000;  // far past any scheduling delay: only a lost wake reaches it
  std::atomic<bool> reader_gave_up{false};
  std::thread poster([&] {
    for (int b = 0; b < kBatches && !reader_gave_up.load(); ++b) {
      {
        MsgqWakeHold hold;
        for (int k = 0; k <= b % 3; ++k) msgq_post_header(static_cast<uint32_t>(b), 0, 0, 0, 0, &q_);
      }
      while (!reader_gave_up.load() && acked.Wait(kLostMs) == 0) {
      }
    }
  });
  int lost = 0;
  for (int b = 0; b < kBatches && lost == 0; ++b) {
    int taken = 0;
    while (taken <= b % 3) {
      HVMESSAGE m;
      if (msgq_take(&m, &q_) == MSGQ_OK) {
        EXPECT_EQ(m.id, static_cast<uint32_t>(b));
        ++taken;
        continue;
      }
      if (posted.Wait(kLostMs) == 0) {
        lost = b + 1;
        break;
      }
    }
    acked.Set();
  }
  reader_gave_up.store(lost != 0);
  acked.Set();
  poster.join();
  EXPECT_EQ(lost, 0) << "the wake of batch " << lost - 1 << " was lost";
  msgq_set_post_hook(nullptr, nullptr, &q_);
}

}  // namespace
