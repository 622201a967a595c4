#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/binary_sem.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "platform/counting_sem.h"
#include "platform/result.h"
#include "platform/thread.h"

namespace {

TEST(BinarySem, ReleasedByAnotherThreadAndNotReentrant) {
  plat::BinarySem* s = plat::binary_sem_create(1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(plat::binary_sem_take(s, -1), HV_PLAT_OK);
  EXPECT_EQ(plat::binary_sem_take(s, 0), HV_PLAT_TIMEOUT);  // same thread: not re-entrant
  std::thread other([&] { EXPECT_EQ(plat::binary_sem_release(s), HV_PLAT_OK); });
  other.join();
  EXPECT_EQ(plat::binary_sem_release(s), HV_PLAT_FAILED);  // already available
  EXPECT_EQ(plat::binary_sem_take(s, 0), HV_PLAT_OK);
  plat::binary_sem_destroy(s);
}

TEST(CountingSem, RespectsMaximumAndTimesOut) {
  plat::CountingSem* s = plat::counting_sem_create(0, 2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(plat::counting_sem_wait(s, 5), HV_PLAT_TIMEOUT);
  EXPECT_EQ(plat::counting_sem_release(s, 2), HV_PLAT_OK);
  EXPECT_EQ(plat::counting_sem_release(s, 1), HV_PLAT_FAILED);
  EXPECT_EQ(plat::counting_sem_wait(s, 0), HV_PLAT_OK);
  EXPECT_EQ(plat::counting_sem_wait(s, 0), HV_PLAT_OK);
  EXPECT_EQ(plat::counting_sem_wait(s, 0), HV_PLAT_TIMEOUT);
  plat::counting_sem_destroy(s);
}

TEST(Thread, KillIsRefused) {
  plat::ThreadHandle h;
  ASSERT_EQ(plat::thread_create(
                &h, [](void* a) -> void* { return a; }, nullptr, 0),
            HV_PLAT_OK);
  EXPECT_EQ(plat::thread_kill(h), HV_PLAT_FAILED);
  void* r = reinterpret_cast<void*>(1);
  EXPECT_EQ(plat::thread_join(h, &r), HV_PLAT_OK);
  EXPECT_EQ(r, nullptr);
}

TEST(Clock, FakeSourceDrivesEveryReading) {
  plat::FakeClock fake(5000, 86400000LL);
  {
    plat::ScopedClockSource scope(&fake);
    EXPECT_EQ(plat::monotonic_ms(), 5000);
    fake.AdvanceMs(250);
    EXPECT_EQ(plat::monotonic_ms(), 5250);
    EXPECT_EQ(plat::wall_epoch_ms(), 86400250LL);
    plat::CalendarTime t;
    plat::utc_time_now(&t);
    EXPECT_EQ(t.year, 1970);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.millisecond, 250);
  }
  EXPECT_NE(plat::monotonic_ms(), 5250);
}

// A test clock lives on its test's stack while other threads read the time: once
// the clock is taken away, no reading may still be inside it (the stack is reused).
namespace {
__attribute__((noinline)) void InstallAndTakeAway(int i) {
  plat::FakeClock clock(1000 + i, 2000 + i);
  plat::ScopedClockSource scoped(&clock);
}
__attribute__((noinline)) void WriteTheSameStack(int i) {
  volatile char reuse[2 * sizeof(plat::FakeClock)];
  for (size_t j = 0; j < sizeof reuse; ++j) reuse[j] = static_cast<char>(i + static_cast<int>(j));
}

// Clocks are installed on one stack and taken away while another thread reads
// through read(): a reading left inside a clock that was taken away calls into
// the overwritten stack.
void RaceReadingsWithTakeAways(int64_t (*read)()) {
  std::atomic<bool> done{false};
  std::atomic<int64_t> readings{0};
  std::thread reader([&] {
    while (!done.load()) {
      if (read() != 0) ++readings;
    }
  });
  while (readings.load() == 0) std::this_thread::yield();  // the reader runs
  const int64_t before = readings.load();
  for (int i = 0; i < 2000 || readings.load() < before + 1000; ++i) {
    InstallAndTakeAway(i);
    WriteTheSameStack(i);
  }
  done = true;
  reader.join();
}
}  // namespace

TEST(Clock, NoReadingIsLeftInsideAClockThatWasTakenAway) {
  RaceReadingsWithTakeAways([] { return plat::monotonic_ms() + plat::wall_epoch_ms() + plat::monotonic_us(); });
}

// A wait's limit reads the clock it was set under when it is set and each time
// it is asked: neither reading may be left inside a clock that was taken away.
TEST(Clock, NoWaitLimitIsLeftInsideAClockThatWasTakenAway) {
  RaceReadingsWithTakeAways([] {
    const plat::WaitLimit limit(60000);
    return limit.LeftMs() + limit.LeftMs();
  });
}

// Watchers hear every move of a test clock and nothing after they leave; a
// sleep until a deadline on a test clock ends when the clock is moved past it.
TEST(Clock, WatchersHearTestClockMovesAndSleepsEndWithThem) {
  plat::FakeClock fake;
  plat::ScopedClockSource scope(&fake);
  std::atomic<int> heard{0};
  auto count = [](void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); };
  ASSERT_EQ(plat::clock_watch(count, &heard), HV_PLAT_OK);
  fake.AdvanceMs(10);
  fake.SetWallMs(1);
  EXPECT_EQ(heard.load(), 2);
  plat::clock_unwatch(count, &heard);
  fake.AdvanceMs(10);
  EXPECT_EQ(heard.load(), 2);

  const int64_t deadline = plat::monotonic_ms() + 60000;
  std::atomic<int> woke{0};
  std::thread sleeper([&] {
    plat::sleep_until_ms(deadline);
    woke.store(1);
  });
  fake.AdvanceMs(60000);
  sleeper.join();
  EXPECT_EQ(woke.load(), 1);
  EXPECT_GE(plat::monotonic_ms(), deadline);
}

// A wait limit passes on the installed clock or on the system's, whichever is
// first; a limit set under one test clock is not passed by installing another.
TEST(Clock, WaitLimitPassesOnTheInstalledClockOrTheSystemsWhicheverIsFirst) {
  EXPECT_EQ(plat::WaitLimit(-1).LeftMs(), -1);
  EXPECT_EQ(plat::WaitLimit(0).LeftMs(), 0);
  plat::FakeClock fake;
  plat::ScopedClockSource scope(&fake);
  const plat::WaitLimit limit(15000);
  EXPECT_GT(limit.LeftMs(), 0);
  fake.AdvanceMs(14999);
  EXPECT_EQ(limit.LeftMs(), 1);
  fake.AdvanceMs(1);
  EXPECT_EQ(limit.LeftMs(), 0);

  const plat::WaitLimit under_first(15000);
  plat::FakeClock later(fake.MonotonicMs() + 3600000);
  plat::clock_set_source(&later);
  EXPECT_GT(under_first.LeftMs(), 0) << "only the system's clock counts now";
  plat::clock_set_source(&fake);
  fake.AdvanceMs(15000);
  EXPECT_EQ(under_first.LeftMs(), 0);
}

// The thread that hears wall-clock sets carries its own name, whichever thread
// (a named executor, say) watched first, so a thread listing tells it apart.
TEST(Clock, WallClockWatchThreadHasItsOwnName) {
  std::string caller_name;
  std::thread first([&] {
    plat::thread_set_current_name("first watcher");
    auto ignore = [](void*) {};
    plat::clock_watch(ignore, nullptr);
    plat::clock_unwatch(ignore, nullptr);
  });
  first.join();
  int named = 0, inherited = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named += name == "clock watch";
    inherited += name == "first watcher";
  }
  EXPECT_EQ(named, 1);
  EXPECT_EQ(inherited, 0);
}

}  // namespace
