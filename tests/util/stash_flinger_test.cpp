#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "util/error_stash.h"
#include "util/event_flinger_base.h"
#include "util/executor_thread.h"
#include "util/msgq.h"

#include "support/wait_for.h"

namespace exec_stash_flinger_test {

class TestStash : public HVERRORMESSAGESTASH {
 public:
  int GetCodeMessage(char* text, int32_t code) override {
    std::snprintf(text, HV_STASH_TEXT_MAX, "standard text %d", static_cast<int>(code));
    return 7;
  }
  void GetDefaultMessage(char* text, int32_t* code_out) override {
    std::snprintf(text, HV_STASH_TEXT_MAX, "default text");
    *code_out = -99;
  }
};

TEST(ErrorStash, InitLimits) {
  struct Case {
    int32_t n, max_len;
    int expect;
  } cases[] = {{32, 512, 0}, {1, 1, 0}, {0, 512, -1}, {-1, 512, -1}, {32, 513, -1}, {32, -1, -1}};
  for (const Case& c : cases) {
    TestStash stash;
    EXPECT_EQ(stash.Init(c.n, c.max_len), c.expect) << c.n << " " << c.max_len;
  }
}

TEST(ErrorStash, TextLengthLimitAndRepeatedLookups) {
  TestStash stash;
  ASSERT_EQ(stash.Init(32, 512), 0);
  std::string fits(511, 'a'), too_long(512, 'b');
  int32_t id = stash.PutMessage(-10, 40209, fits.c_str());
  ASSERT_GT(id, 0);
  EXPECT_EQ(stash.PutMessage(0, 0, too_long.c_str()), -1);
  for (int round = 0; round < 2; ++round) {
    int32_t code = 1;
    uint32_t value = 1;
    char text[HV_STASH_TEXT_MAX];
    EXPECT_EQ(stash.GetMessage(&code, &value, text, sizeof text, id), 0);
    EXPECT_EQ(code, -10);
    EXPECT_EQ(value, 40209u);
    EXPECT_EQ(std::string(text), fits);
  }
  EXPECT_EQ(stash.GetMessage(nullptr, nullptr, nullptr, 0, id), 0);
}

TEST(ErrorStash, OldestTextDroppedAfterCapacityAndNegativeIdsAreCodes) {
  TestStash stash;
  ASSERT_EQ(stash.Init(32, 512), 0);
  std::vector<int32_t> ids;
  for (int i = 0; i < 33; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "text %d", i);
    ids.push_back(stash.PutMessage(i, static_cast<uint32_t>(i), text));
    ASSERT_GT(ids.back(), 0);
  }
  int32_t code = 0;
  uint32_t value = 5;
  char text[HV_STASH_TEXT_MAX];
  EXPECT_EQ(stash.GetMessage(&code, &value, text, sizeof text, ids[0]), -3);
  EXPECT_STREQ(text, "default text");
  EXPECT_EQ(code, -99);
  EXPECT_EQ(value, 0u);
  for (int i = 1; i < 33; ++i) {
    ASSERT_EQ(stash.GetMessage(&code, &value, text, sizeof text, ids[i]), 0) << i;
    EXPECT_EQ(code, i);
    EXPECT_EQ(value, static_cast<uint32_t>(i));
    EXPECT_EQ(std::string(text), "text " + std::to_string(i));
  }

  code = 3;
  value = 3;
  EXPECT_EQ(stash.GetMessage(&code, &value, text, sizeof text, -2), 7);
  EXPECT_STREQ(text, "standard text -2");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, 0u);
}

// Heap buffers of exactly the given size: the text is cut to fit and always
// terminated, the copy's result tells the cut, and the lookup's own result,
// code and value stay what they are with a big buffer. ASan sees any byte past.
TEST(ErrorStash, SmallTextBufferCutsAndTellsTheCut) {
  TestStash stash;
  ASSERT_EQ(stash.Init(8, 512), 0);
  std::string long_text(511, 'q');
  int32_t stored = stash.PutMessage(-4, 77, long_text.c_str());
  int32_t short_id = stash.PutMessage(5, 6, "hello");
  ASSERT_GT(stored, 0);
  ASSERT_GT(short_id, 0);
  struct Case {
    int32_t id;
    size_t size;
    int expect_rc;
    int expect_copy;
    std::string expect_text;
    int32_t expect_code;
    uint32_t expect_value;
  } cases[] = {
      {stored, 512, 0, 0, long_text, -4, 77},
      {stored, 100, 0, 1, std::string(99, 'q'), -4, 77},
      {stored, 1, 0, 1, "", -4, 77},
      {short_id, 6, 0, 0, "hello", 5, 6},
      {short_id, 5, 0, 1, "hell", 5, 6},
      {-2, 9, 7, 1, "standard", 0, 0},  // negative id: the code's text
      {-2, 17, 7, 0, "standard text -2", 0, 0},
      {999999, 8, -3, 1, "default", -99, 0},  // unknown id: the default text
  };
  for (const Case& c : cases) {
    std::unique_ptr<char[]> text(new char[c.size]);
    std::memset(text.get(), '#', c.size);
    int32_t code = 123;
    uint32_t value = 123;
    int copy = 55;
    EXPECT_EQ(stash.GetMessage(&code, &value, text.get(), c.size, c.id, &copy), c.expect_rc) << c.id << " " << c.size;
    EXPECT_EQ(copy, c.expect_copy) << c.id << " " << c.size;
    EXPECT_EQ(std::string(text.get()), c.expect_text) << c.id << " " << c.size;
    EXPECT_EQ(code, c.expect_code) << c.id << " " << c.size;
    EXPECT_EQ(value, c.expect_value) << c.id << " " << c.size;
  }
  // No text buffer (or size 0): nothing is written, the copy reports -1, the
  // lookup still answers.
  char untouched = '#';
  int copy = 55;
  EXPECT_EQ(stash.GetMessage(nullptr, nullptr, &untouched, 0, short_id, &copy), 0);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(copy, -1);
  EXPECT_EQ(stash.GetMessage(nullptr, nullptr, nullptr, 64, short_id, &copy), 0);
  EXPECT_EQ(copy, -1);
}

TEST(ErrorStash, ConcurrentPutsAndLookups) {
  TestStash stash;
  ASSERT_EQ(stash.Init(32, 64), 0);
  testsupport::Noted<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "t%d-%d", t, i);
        int32_t id = stash.PutMessage(t, static_cast<uint32_t>(i), text);
        char got[HV_STASH_TEXT_MAX];
        int32_t code = 0;
        uint32_t value = 0;
        int rc = stash.GetMessage(&code, &value, got, sizeof got, id);
        // Another thread may already have pushed it out; if found, it is ours.
        if (rc == 0 && (std::strcmp(got, text) != 0 || code != t)) mismatches.fetch_add(1);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Collects what the flinger hands out.
struct Delivered {
  std::mutex lock;
  std::vector<std::pair<int32_t, uint32_t>> items;  // queue id, message id
  testsupport::Noted<int> count{0};
  testsupport::Noted<int> enters{0}, exits{0}, runs{0};
};

void sf_on_message(int32_t queue_id, HVMESSAGE* message, void* user) {
  auto* d = static_cast<Delivered*>(user);
  std::lock_guard<std::mutex> guard(d->lock);
  d->items.emplace_back(queue_id, message->id);
  d->count.fetch_add(1);
}
void sf_on_enter(void* user) { static_cast<Delivered*>(user)->enters.fetch_add(1); }
void sf_on_exit(void* user) { static_cast<Delivered*>(user)->exits.fetch_add(1); }
void sf_on_run(msgq_registry*, void* user) { static_cast<Delivered*>(user)->runs.fetch_add(1); }

// Two queues in slots 3 and 7 of a registry.
struct SfQueues {
  SfQueues() {
    std::memset(&registry, 0, sizeof registry);
    msgq_init(1, 1, 16, 0, &a);
    msgq_init(1, 1, 16, 0, &b);
    msgq_registry_put(&a, 3, &registry);
    msgq_registry_put(&b, 7, &registry);
  }
  ~SfQueues() {
    msgq_destroy(&a);
    msgq_destroy(&b);
  }
  msgq a{}, b{};
  msgq_registry registry;
};

TEST(EventFlinger, WatchesAtMost64Queues) {
  HvEventFlinger f;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(f.AddQueue(i), i + 1);
  EXPECT_EQ(f.AddQueue(64), -1);
  EXPECT_EQ(f.GetQueueCount(), 64);
  EXPECT_EQ(f.IsStarted(), 0u);
  EXPECT_EQ(f.IsIdle(), 1);  // no registry: nothing to do
}

TEST(EventFlinger, OwnLoopDeliversEveryMessageOnce) {
  SfQueues q;
  Delivered d;
  {
    HvEventFlinger f;
    f.SetRegistry(&q.registry);
    ASSERT_EQ(f.AddQueue(3), 1);
    ASSERT_EQ(f.AddQueue(7), 2);
    ASSERT_EQ(f.AddQueue(9), 3);  // empty slot: skipped
    f.SetCallbacks(sf_on_message, sf_on_enter, sf_on_exit, &d);
    ASSERT_EQ(f.Start(), 0);
    EXPECT_EQ(f.IsStarted(), 1u);
    for (uint32_t i = 1; i <= 10; ++i) {
      ASSERT_EQ(msgq_post_header(i, 0, 0, 0, 0, &q.a), 0);
      ASSERT_EQ(msgq_post_header(100 + i, 0, 0, 0, 0, &q.b), 0);
    }
    ASSERT_TRUE(testsupport::WaitFor([&] { return d.count.load() == 20; }));
    f.Stop();
    EXPECT_EQ(f.Join(), 0);
  }
  EXPECT_EQ(d.count.load(), 20);
  EXPECT_EQ(d.enters.load(), 1);
  EXPECT_EQ(d.exits.load(), 1);
  uint32_t next_a = 1, next_b = 101;
  for (auto& item : d.items) {
    if (item.first == 3) {
      EXPECT_EQ(item.second, next_a++);
    } else {
      EXPECT_EQ(item.second, next_b++);
    }
  }
  EXPECT_EQ(next_a, 11u);
  EXPECT_EQ(next_b, 111u);
}

TEST(EventFlinger, RunCallbackReplacesPolling) {
  SfQueues q;
  Delivered d;
  HvEventFlinger f;
  f.SetRegistry(&q.registry);
  f.AddQueue(3);
  f.SetRunCallbacks(sf_on_run, sf_on_enter, sf_on_exit, &d);
  ASSERT_EQ(msgq_post_header(1, 0, 0, 0, 0, &q.a), 0);
  ASSERT_EQ(f.Start(), 0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return d.runs.load() >= 3; }));
  f.Stop();
  f.Join();
  EXPECT_EQ(d.count.load(), 0);
  EXPECT_EQ(msgq_is_empty(&q.a), 0);  // nobody polled it
  EXPECT_EQ(d.exits.load(), 1);

  HVMESSAGE m;
  EXPECT_EQ(f.DispatchFromQueue(&m, 3), 1);  // no message callback in run mode
  EXPECT_EQ(m.id, 1u);
  EXPECT_EQ(f.DispatchFromQueue(&m, 3), 0);
}

// A watcher driven by the parking loop of its base and woken by the task
// executor while its queues hold messages.
class QueueWatcher : public HvEventFlinger {
 public:
  ~QueueWatcher() override {
    Stop();
    Join();
  }
  int Start() override { return HVTASKEXECUTOR::Start(); }
  void Stop() override { HVTASKEXECUTOR::Stop(); }
  int Join() override { return HVTASKEXECUTOR::Join(); }
  void OnRun() override {
    turns.fetch_add(1);
    HvEventFlinger::OnRun();
  }
  // The executor asks before every turn: each question is a look it took.
  int IsIdle() override {
    int idle = HvEventFlinger::IsIdle();
    if (idle == 1) idle_looks.fetch_add(1);
    return idle;
  }
  testsupport::Noted<int> turns{0};
  testsupport::Noted<int> idle_looks{0};
};

TEST(EventFlinger, QueueWatcherParksAndDeliversEachMessageOnce) {
  plat::FakeClock clock;
  plat::ScopedClockSource scope(&clock);
  SfQueues q;
  Delivered d;
  HVEXECUTORTHREAD ex;
  ASSERT_EQ(ex.Init(4, 1, 1), 0);
  {
    QueueWatcher w;
    w.SetRegistry(&q.registry);
    w.AddQueue(3);
    w.AddQueue(7);
    w.SetCallbacks(sf_on_message, sf_on_enter, sf_on_exit, &d);
    w.SetPeriod(0);
    // The executor sleeps between events: the queues tell it of their posts.
    msgq_set_post_hook(&HVEXECUTORTHREAD::NotifyPosted, &ex, &q.a);
    msgq_set_post_hook(&HVEXECUTORTHREAD::NotifyPosted, &ex, &q.b);
    ASSERT_EQ(ex.AddHandler(&w), 0);
    ASSERT_EQ(w.Start(), 0);
    ASSERT_EQ(ex.Start(), 0);
    // Several looks at the empty queues, none of them a turn: parked.
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.idle_looks.load() >= 3; }));
    EXPECT_EQ(w.turns.load(), 0);

    for (uint32_t i = 1; i <= 5; ++i) ASSERT_EQ(msgq_post_header(i, 0, 0, 0, 0, &q.a), 0);
    for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(msgq_post_header(50 + i, 0, 0, 0, 0, &q.b), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return d.count.load() == 8; }));
    // The turns above show a message makes it run; once the queues are empty
    // again, more looks bring no further turn. The executor looks only when
    // told something happened (it does not poll): each notification here is
    // a tick that finds the watcher idle.
    ASSERT_TRUE(testsupport::WaitFor([&] { return w.IsIdle() == 1; }));
    auto threeLooks = [&] {
      const int looks = w.idle_looks.load();
      return testsupport::WaitFor([&] {
        ex.Notify();
        return w.idle_looks.load() >= looks + 3;
      });
    };
    // A wake the executor decided on while a message was still queued may
    // reach the watcher after the queues emptied (one more turn, which finds
    // nothing): the count is taken once three looks leave it unchanged.
    int turns = -1;
    for (int tries = 0; tries < 20 && turns != w.turns.load(); ++tries) {
      turns = w.turns.load();
      ASSERT_TRUE(threeLooks());
    }
    ASSERT_TRUE(threeLooks());
    EXPECT_EQ(w.turns.load(), turns);

    // The stop ends the watcher (Join returns). The turns it takes on the way
    // are not counted: whether the stop finds it parked, or between a late
    // wake and its next look, is the scheduler's choice.
    ex.Stop();
    ex.Join();
    ASSERT_EQ(ex.RemoveHandler(&w), 0);
    w.Stop();
    w.Join();
  }
  EXPECT_EQ(d.count.load(), 8);
  EXPECT_EQ(d.exits.load(), 1);
  EXPECT_EQ(d.enters.load(), 0);  // the base loop's enter step only logs
  std::vector<uint32_t> a_ids, b_ids;
  for (auto& item : d.items) (item.first == 3 ? a_ids : b_ids).push_back(item.second);
  EXPECT_EQ(a_ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(b_ids, (std::vector<uint32_t>{51, 52, 53}));
}

}  // namespace exec_stash_flinger_test
