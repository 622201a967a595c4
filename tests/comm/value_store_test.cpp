#include "comm/internal/comm_value_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

CommValueTag StoreTag(int comm, int key, int sub = -1, int index = -1, int second = -1) {
  CommValueTag t;
  t.iCommIdx = comm;
  t.iKeyIdx = key;
  t.iSubkeyIdx = sub;
  t.iInstanceIdx = index;
  t.iSecondInstanceIdx = second;
  return t;
}

struct ValueStoreFixture : ::testing::Test {
  plat::FakeClock clock;
  plat::ScopedClockSource scoped{&clock};
  CommValuePage store;
};

TEST_F(ValueStoreFixture, ValuesAreTakenOnce) {
  CommValueTag t = StoreTag(1, 2);
  store.SetInt(7, 42, t);
  store.SetLong(7, 9007199254740993LL, StoreTag(1, 3));
  store.SetByte(7, 0xAB, StoreTag(1, 4));
  int32_t v = 0;
  EXPECT_EQ(0, store.TakeInt(7, &v, t));
  EXPECT_EQ(42, v);
  v = -5;
  EXPECT_EQ(-1, store.TakeInt(7, &v, t));
  EXPECT_EQ(-5, v);
  int64_t l = 0;
  EXPECT_EQ(0, store.TakeLong(7, &l, StoreTag(1, 3)));
  EXPECT_EQ(9007199254740993LL, l);
  uint8_t b = 0;
  EXPECT_EQ(0, store.TakeByte(7, &b, StoreTag(1, 4)));
  EXPECT_EQ(0xAB, b);
  EXPECT_EQ(-1, store.GetCommIndexOf(7));
}

TEST_F(ValueStoreFixture, TagsMatchOnFiveFieldsNotOnThePayload) {
  CommValueTag t = StoreTag(1, 2, 3, 4, 5);
  t.instanceSuffix = 9;
  t.subkeyInstanceIdx = 11;
  store.SetInt(7, 1, t);
  CommValueTag probe = StoreTag(1, 2, 3, 4, 5);
  int32_t out = 0;
  EXPECT_EQ(0, store.PeekInstanceSuffix(7, &out, probe));
  EXPECT_EQ(9, out);
  EXPECT_EQ(0, store.PeekSubkeyInstanceIdx(7, &out, probe));
  EXPECT_EQ(11, out);
  EXPECT_EQ(-1, store.TakeInt(7, &out, StoreTag(1, 2, 3, 4, 6)));
  EXPECT_EQ(-1, store.TakeInt(8, &out, probe));
  EXPECT_EQ(0, store.TakeInt(7, &out, probe));
}

TEST_F(ValueStoreFixture, TheEarlierSlotWins) {
  CommValueTag t = StoreTag(0, 0);
  store.SetInt(1, 10, t);
  store.SetInt(1, 20, t);
  int32_t v = 0;
  ASSERT_EQ(0, store.TakeInt(1, &v, t));
  EXPECT_EQ(10, v);
  // The freed first slot is handed out again and now comes first.
  store.SetInt(1, 30, t);
  ASSERT_EQ(0, store.TakeInt(1, &v, t));
  EXPECT_EQ(30, v);
  ASSERT_EQ(0, store.TakeInt(1, &v, t));
  EXPECT_EQ(20, v);
}

TEST_F(ValueStoreFixture, TextsKeptInTheSlotOrHeld) {
  struct Case {
    size_t length;
  } cases[] = {{0}, {1}, {287}, {288}, {5000}};
  for (const Case& c : cases) {
    std::string text(c.length, 'x');
    if (c.length > 0) text.back() = 'y';
    store.SetString(3, text.c_str(), StoreTag(0, 1));
    std::string out;
    ASSERT_EQ(0, store.TakeString(3, &out, StoreTag(0, 1))) << c.length;
    EXPECT_EQ(text, out) << c.length;
  }
  store.SetString(3, nullptr, StoreTag(0, 1));
  char buf[8] = "zzzz";
  EXPECT_EQ(0, store.TakeChars(3, buf, sizeof buf, StoreTag(0, 1)));
  EXPECT_STREQ("", buf);
  // A caller buffer shorter than the text gets it cut and the cut reported.
  store.SetString(3, std::string(400, 'q').c_str(), StoreTag(0, 1));
  EXPECT_EQ(1, store.TakeChars(3, buf, sizeof buf, StoreTag(0, 1)));
  EXPECT_STREQ("qqqqqqq", buf);
  EXPECT_EQ(-1, store.TakeChars(3, buf, sizeof buf, StoreTag(0, 1)));
  char* block = new char[4];
  block[0] = 'a', block[1] = 'b', block[2] = 'c', block[3] = '\0';
  store.SetHeldString(3, block, StoreTag(0, 2));
  std::string out;
  EXPECT_EQ(0, store.TakeString(3, &out, StoreTag(0, 2)));
  EXPECT_EQ("abc", out);
}

TEST_F(ValueStoreFixture, DeleteCommValuesKeepsOtherIds) {
  store.SetInt(1, 1, StoreTag(0, 0));
  store.SetString(1, std::string(300, 'a').c_str(), StoreTag(0, 1));
  store.SetInt(2, 2, StoreTag(0, 0));
  EXPECT_EQ(0, store.GetCommIndexOf(1));
  store.DeleteCommValues(1);
  int32_t v = 0;
  EXPECT_EQ(-1, store.TakeInt(1, &v, StoreTag(0, 0)));
  EXPECT_EQ(-1, store.GetCommIndexOf(1));
  EXPECT_EQ(0, store.TakeInt(2, &v, StoreTag(0, 0)));
  EXPECT_EQ(2, v);
}

TEST_F(ValueStoreFixture, SecondPageIsPurgedSixtySecondsAfterLastUse) {
  for (int i = 0; i < 256; ++i) store.SetInt(1, i, StoreTag(0, i));
  EXPECT_EQ(1, store.PageCount());
  store.SetInt(2, 256, StoreTag(0, 0));
  EXPECT_EQ(2, store.PageCount());

  clock.AdvanceMs(30000);
  int32_t v = 0;
  // Touching the page through a find keeps it another 60 s.
  EXPECT_EQ(0, store.PeekInstanceSuffix(2, &v, StoreTag(0, 0)));
  clock.AdvanceMs(59000);
  store.Purge();
  EXPECT_EQ(2, store.PageCount());
  clock.AdvanceMs(2000);
  store.Purge();
  EXPECT_EQ(1, store.PageCount());
  EXPECT_EQ(-1, store.TakeInt(2, &v, StoreTag(0, 0)));
  // Values on the first page stay.
  EXPECT_EQ(0, store.TakeInt(1, &v, StoreTag(0, 255)));
  EXPECT_EQ(255, v);
}

TEST_F(ValueStoreFixture, ExpiredSlotsAreHandedOutAgainButStillFound) {
  for (int i = 0; i < 256; ++i) store.SetInt(1, i, StoreTag(0, i));
  clock.AdvanceMs(181000);
  int32_t v = 0;
  // Past its expiry the value is still there until its slot is reused.
  EXPECT_EQ(0, store.PeekInstanceSuffix(1, &v, StoreTag(0, 0)));
  store.SetString(2, std::string(300, 'h').c_str(), StoreTag(5, 5));
  EXPECT_EQ(1, store.PageCount());
  EXPECT_EQ(-1, store.TakeInt(1, &v, StoreTag(0, 0)));
  EXPECT_EQ(0, store.TakeInt(1, &v, StoreTag(0, 1)));
}

TEST_F(ValueStoreFixture, EqualTagsAreTakenInSlotOrderAndFreedSlotsComeFirst) {
  const CommValueTag t = StoreTag(3, 1);
  store.SetInt(1, 10, t);               // slot 0
  store.SetInt(1, 11, StoreTag(3, 2));  // slot 1
  store.SetInt(1, 12, t);               // slot 2
  int32_t v = 0;
  ASSERT_EQ(0, store.TakeInt(1, &v, t));
  EXPECT_EQ(10, v);
  store.SetInt(1, 13, t);  // the freed slot 0 is handed out again, before slot 3
  ASSERT_EQ(0, store.TakeInt(1, &v, t));
  EXPECT_EQ(13, v);
  ASSERT_EQ(0, store.TakeInt(1, &v, t));
  EXPECT_EQ(12, v);
  EXPECT_EQ(-1, store.TakeInt(1, &v, t));
  // Deleting a comm id frees its slots for the next values, in slot order.
  store.SetInt(2, 20, t);
  store.SetInt(2, 21, t);
  EXPECT_EQ(0, store.DeleteCommValues(2));
  EXPECT_EQ(-1, store.TakeInt(2, &v, t));
  ASSERT_EQ(0, store.TakeInt(1, &v, StoreTag(3, 2)));
  EXPECT_EQ(11, v);
  EXPECT_EQ(-1, store.GetCommIndexOf(1));
}

// The store reuses the nodes of its indexes from one value to the next: after
// thousands of mixed stores, takes, deletes and expiries, a take must find a
// value that is still there for that id and tag, find nothing only when none
// is, and never find a value twice or one that was taken or deleted.
TEST_F(ValueStoreFixture, ManyValuesComeAndGoAndEachTakeFindsALiveOne) {
  struct Value {
    int32_t id, key, value;
  };
  std::vector<Value> live;
  // Expired values stay findable until a store takes their slot: either is right.
  std::vector<Value> expired;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto match = [](int32_t id, int32_t key) { return [=](const Value& x) { return x.id == id && x.key == key; }; };
  auto take = [&](int32_t id, int32_t key, int step) {
    int32_t v = 0;
    const int rc = store.TakeInt(id, &v, StoreTag(1, key));
    for (std::vector<Value>* from : {&live, &expired}) {
      auto it = std::find_if(from->begin(), from->end(),
                             [&](const Value& x) { return x.id == id && x.key == key && x.value == v; });
      if (rc == 0 && it != from->end()) {
        from->erase(it);
        return;
      }
    }
    ASSERT_NE(0, rc) << "step " << step << ": took " << v << ", which was not stored or was taken";
    ASSERT_TRUE(std::none_of(live.begin(), live.end(), match(id, key)))
        << "step " << step << ": nothing found though a value is live";
  };
  int32_t stamp = 0;
  for (int step = 0; step < 6000; ++step) {
    const int32_t id = static_cast<int32_t>(next(4)) + 1;
    const int32_t key = static_cast<int32_t>(next(3));
    const uint32_t what = next(10);
    if (what < 5) {
      ASSERT_EQ(0, store.SetInt(id, ++stamp, StoreTag(1, key)));
      live.push_back({id, key, stamp});
    } else if (what < 9) {
      take(id, key, step);
      if (HasFatalFailure()) return;
    } else {
      ASSERT_EQ(0, store.DeleteCommValues(id));
      for (std::vector<Value>* from : {&live, &expired})
        from->erase(std::remove_if(from->begin(), from->end(), [&](const Value& x) { return x.id == id; }),
                    from->end());
    }
    if (step % 1500 == 1499) {
      clock.AdvanceMs(181 * 1000);  // past the values' 180 s
      expired.insert(expired.end(), live.begin(), live.end());
      live.clear();
    }
  }
  for (const Value& v : std::vector<Value>(live)) {
    take(v.id, v.key, -1);
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(live.empty());
}

TEST_F(ValueStoreFixture, IteratorVisitsEveryHeldValueOfEveryPageInOrder) {
  for (int i = 0; i < 300; ++i) store.SetInt(4, i, StoreTag(0, 0, -1, i));
  int32_t v = 0;
  // Freed slots are not visited, on the first page or the second.
  for (int i : {0, 17, 255, 256, 299}) ASSERT_EQ(0, store.TakeInt(4, &v, StoreTag(0, 0, -1, i)));
  store.Lock();
  CommValueIterator it(&store);
  std::vector<int32_t> seen;
  for (; it.Current() != nullptr; it.Next()) {
    EXPECT_EQ(4, it.Current()->commId);
    seen.push_back(it.Current()->value.i32);
  }
  store.Unlock();
  std::vector<int32_t> want;
  for (int i = 0; i < 300; ++i)
    if (i != 0 && i != 17 && i != 255 && i != 256 && i != 299) want.push_back(i);
  EXPECT_EQ(want, seen);
}

TEST_F(ValueStoreFixture, SlotsAreAllocatedSixteenAtATimeAndFreedWhenEmpty) {
  const size_t chunk = COMM_VALUE_CHUNK_SLOTS * sizeof(CommValueSlot);
  EXPECT_EQ(0u, store.SlotBytes());
  for (int i = 0; i < 40; ++i) store.SetInt(1, i, StoreTag(0, i));
  EXPECT_EQ(3 * chunk, store.SlotBytes());
  int32_t v = 0;
  // The first 16 values go: their slots go with them, the others stay put.
  for (int i = 0; i < 16; ++i) ASSERT_EQ(0, store.TakeInt(1, &v, StoreTag(0, i)));
  EXPECT_EQ(2 * chunk, store.SlotBytes());
  // The next value still takes the first slot in page order (allocated again).
  store.SetInt(2, 99, StoreTag(0, 0));
  EXPECT_EQ(3 * chunk, store.SlotBytes());
  store.Lock();
  CommValueIterator it(&store);
  ASSERT_NE(nullptr, it.Current());
  EXPECT_EQ(2, it.Current()->commId);
  store.Unlock();
  // An expired value keeps its slot (it is found until the slot is reused).
  clock.AdvanceMs(181000);
  EXPECT_EQ(3 * chunk, store.SlotBytes());
  EXPECT_EQ(0, store.TakeInt(1, &v, StoreTag(0, 39)));
  EXPECT_EQ(39, v);
  EXPECT_EQ(0, store.DeleteCommValues(1));
  EXPECT_EQ(0, store.DeleteCommValues(2));
  EXPECT_EQ(0u, store.SlotBytes());
  EXPECT_EQ(-1, store.GetCommIndexOf(1));
}

TEST_F(ValueStoreFixture, TextOf287StaysInTheSlotAndOf288IsHeld) {
  store.SetString(1, std::string(287, 'a').c_str(), StoreTag(0, 0));
  store.SetString(1, std::string(288, 'b').c_str(), StoreTag(0, 1));
  int held287 = -1, held288 = -1;
  store.Lock();
  for (CommValueIterator it(&store); it.Current() != nullptr; it.Next()) {
    if (it.Current()->commId != 1) continue;
    if (it.Current()->iKeyIdx == 0) held287 = it.Current()->held;
    if (it.Current()->iKeyIdx == 1) held288 = it.Current()->held;
  }
  store.Unlock();
  EXPECT_EQ(0, held287);
  EXPECT_EQ(1, held288);
}

TEST_F(ValueStoreFixture, LargeUnreadValuesStayWithinTheBoundOldestFirst) {
  // A peer answering every poll with 200 KB texts nobody reads: rounds of
  // values pile up for their lifetime unless the store bounds its bytes.
  const std::string big(200 * 1024, 'x');
  const int rounds = static_cast<int>(kCommValueBytesMax / big.size()) * 2;
  for (int id = 1; id <= rounds; ++id) {
    store.SetString(id, big.c_str(), StoreTag(1, 2));
    store.SetInt(id, id, StoreTag(1, 3));
    ASSERT_LE(store.ValueBytes(), kCommValueBytesMax) << id;
  }
  // The oldest went first; the newest values are all still there to be read.
  EXPECT_EQ(0, store.Contains(1, StoreTag(1, 2)));
  EXPECT_EQ(0, store.Contains(1, StoreTag(1, 3)));
  std::string text;
  EXPECT_EQ(0, store.TakeString(rounds, &text, StoreTag(1, 2)));
  EXPECT_EQ(big.size(), text.size());
  int32_t v = 0;
  EXPECT_EQ(0, store.TakeInt(rounds, &v, StoreTag(1, 3)));
  EXPECT_EQ(rounds, v);
  for (int id = 1; id <= rounds; ++id) store.DeleteCommValues(id);
  EXPECT_EQ(0u, store.ValueBytes());
}

TEST_F(ValueStoreFixture, ALowerBoundDropsExpiredValuesBeforeLiveOnes) {
  store.SetString(1, std::string(1000, 'a').c_str(), StoreTag(1, 2));
  store.SetString(2, std::string(1000, 'b').c_str(), StoreTag(1, 2));
  clock.AdvanceMs((COMM_VALUE_SLOT_TTL_S + 1) * 1000);
  // Takes the first expired slot (value 1's); value 2 stays, expired but held.
  store.SetString(3, std::string(1000, 'c').c_str(), StoreTag(1, 2));
  ASSERT_EQ(1, store.Contains(2, StoreTag(1, 2)));
  store.SetValueBytesMax(store.ValueBytes() - 1);
  EXPECT_EQ(0, store.Contains(2, StoreTag(1, 2)));  // expired: the first to go
  EXPECT_EQ(1, store.Contains(3, StoreTag(1, 2)));
  store.SetValueBytesMax(0);  // nothing fits: every value goes
  EXPECT_EQ(0u, store.ValueBytes());
}

TEST(ValueStoreThreads, ParallelSettersAndTakers) {
  CommValuePage store;
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::thread> threads;
  std::vector<int> taken(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        store.SetString(t + 1, std::string(static_cast<size_t>(i % 2 ? 300 : 10), 'v').c_str(), StoreTag(0, i));
      }
      for (int i = 0; i < kEach; ++i) {
        std::string out;
        if (store.TakeString(t + 1, &out, StoreTag(0, i)) == 0) taken[static_cast<size_t>(t)]++;
      }
      store.Purge();
    });
  }
  for (auto& th : threads) th.join();
  for (int n : taken) EXPECT_EQ(kEach, n);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(-1, store.GetCommIndexOf(t + 1));
}

TEST(ValueStoreIdle, AnUnusedStoreHasNoSlots) {
  CommValuePage store;
  store.Lock();
  CommValueIterator it(&store);
  EXPECT_EQ(nullptr, it.Current());
  store.Unlock();
  int32_t v;
  EXPECT_EQ(-1, store.TakeInt(1, &v, StoreTag(0, 0)));
  EXPECT_EQ(-1, store.GetCommIndexOf(1));
}

}  // namespace
