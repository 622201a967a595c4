/*
 * Checks the 32-bit id generator, the time formatting and calendar helpers, the clock readings and
 * the UUID text against literal results, mostly held in tables. A test with its own generator
 * brackets its draws between idgen_init and idgen_destroy, while the generators shared by the
 * process are drawn from without either call. Formatting tests get their time from local calendar
 * fields, so the expected text holds in any time zone. Tests that depend on the current time put a
 * fake clock in place first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "util/idgen.h"
#include "util/time_util.h"

namespace exec_idgen_time_test {

// An id carries the prefix in its top 8 bits and the low 24 bits of the counter below it, so a
// generator has 2^24 different ids before it repeats.
TEST(Idgen, FirstIdsCountUpFromPrefixAndWrapAfter2To24) {
  idgen gen;
  idgen_init(&gen, 1);
  EXPECT_EQ(idgen_next(&gen), 0x01000000u);
  EXPECT_EQ(idgen_next(&gen), 0x01000001u);
  // Fast-forward: 2^24 - 2 issues so far would leave the counter here.
  gen.counter = 0x00FFFFFEu;
  // The counter holds the number used last: this draw steps it to 0x00FFFFFF, and the next one to
  // 0x01000000, whose low 24 bits are zero again.
  EXPECT_EQ(idgen_next(&gen), 0x01FFFFFFu);
  EXPECT_EQ(idgen_next(&gen), 0x01000000u);  // the (2^24 + 1)th id repeats the first
  EXPECT_EQ(idgen_next(&gen), 0x01000001u);
  // The 32-bit counter itself wraps silently too.
  gen.counter = 0xFFFFFFFEu;
  // The counter is now 0xFFFFFFFF. Its upper 8 bits must be masked off, or they would turn prefix
  // 1 into 255.
  EXPECT_EQ(idgen_next(&gen), 0x01FFFFFFu);
  EXPECT_EQ(idgen_next(&gen), 0x01000000u);
  EXPECT_EQ(idgen_reset(&gen), 0);
  EXPECT_EQ(idgen_next(&gen), 0x01000000u);
  idgen_destroy(&gen);
}

// A prefix wider than 8 bits loses its upper bits: 0x1FF becomes 0xFF, the same as 255.
TEST(Idgen, PrefixIsEightBitsAndPrefixOfReadsItBack) {
  struct Case {
    uint32_t prefix;
    uint32_t first;
  } cases[] = {{0, 0x00000000u}, {5, 0x05000000u}, {255, 0xFF000000u}, {0x1FF, 0xFF000000u}};
  for (const Case& c : cases) {
    idgen gen;
    idgen_init(&gen, c.prefix);
    uint32_t first = idgen_next(&gen);
    EXPECT_EQ(first, c.first) << c.prefix;
    // The second id has a counter part of 1, for example 0x05000001, so this also shows that the
    // low bits do not disturb the prefix read back.
    EXPECT_EQ(idgen_prefix_of(idgen_next(&gen)), c.prefix & 0xFFu);
    idgen_destroy(&gen);
  }
}

TEST(Idgen, ConcurrentDrawsAreDistinct) {
  idgen gen;
  idgen_init(&gen, 6);
  const int kThreads = 4, kEach = 2000;
  std::vector<std::vector<uint32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. A thread appends to its own
    // vector, which leaves the generator as the one object they all modify.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(idgen_next(&gen));
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  // 8000 distinct ids whose lowest is 0x06000000 and highest 0x06001F3F (7999 further on) leave no
  // room for a gap, so no draw was lost or doubled.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), 0x06000000u);
  EXPECT_EQ(*all.rbegin(), 0x06000000u + kThreads * kEach - 1);
  idgen_destroy(&gen);
}

TEST(Idgen, ProcessGeneratorsCarryTheirPrefixes) {
  // Just the prefix is compared, since the counter part depends on what else has drawn from these
  // generators in the process. Three of them share prefix 1, so equal ids can come from different
  // generators.
  EXPECT_EQ(idgen_prefix_of(idgen_next(idgen_error_texts())), 1u);
  EXPECT_EQ(idgen_prefix_of(idgen_next(idgen_requests())), 1u);
  EXPECT_EQ(idgen_prefix_of(idgen_next(idgen_tasks())), 1u);
  EXPECT_EQ(idgen_prefix_of(idgen_next(idgen_broadcasts())), 255u);
  EXPECT_EQ(idgen_prefix_of(idgen_next(idgen_shares())), 5u);
  EXPECT_NE(idgen_requests(), idgen_tasks());
}

// Local fields to t with daylight saving decided by the library, so the table
// reads back the same fields in any time zone.
int64_t exec_local_t(int y, int mo, int d, int h, int mi, int s) {
  plat::CalendarTime c{};
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return time_from_local_fields(c);
}

TEST(TimeFormat, ConversionTable) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* format;
    const char* expect;
  } cases[] = {
      {2021, 3, 4, 5, 6, 7, "%Y%m%d_%H%M%S.log", "20210304_050607.log"},
      {2021, 3, 4, 5, 6, 7, "%c", "2021-03-04 05:06:07"},
      {2021, 3, 4, 5, 6, 7, "%x", "2021-03-04"},
      {2021, 3, 4, 5, 6, 7, "%a %A %b %B", "Thur Thursday Mar March"},
      {2021, 9, 7, 5, 6, 7, "%a %A %b %B", "Tues Tuesday Sept September"},
      {2021, 3, 7, 5, 6, 7, "%w %a", "0 Sun"},
      {2021, 1, 1, 0, 30, 0, "%I:%M %p %j", "00:30 AM 0"},
      {2021, 1, 1, 12, 30, 0, "%I:%M %p", "00:30 PM"},
      {2021, 12, 31, 13, 5, 0, "%I %H %j", "01 13 364"},
      {2020, 12, 31, 23, 0, 0, "%j", "365"},
      {2021, 3, 4, 5, 6, 7, "100%% done%", "100% done"},
  };
  for (const Case& c : cases) {
    char out[128];
    // With the buffer full of 'x', a missing terminator would show up as extra characters in the
    // comparison.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(time_format(exec_local_t(c.y, c.mo, c.d, c.h, c.mi, c.s), c.format, out, sizeof out), 0) << c.format;
    EXPECT_STREQ(out, c.expect) << c.format;
  }
}

TEST(TimeFormat, UnknownConversionStopsWithMinusOneAndNullArgumentsRefused) {
  char out[64];
  int64_t t = exec_local_t(2021, 3, 4, 5, 6, 7);
  EXPECT_EQ(time_format(t, "ab%Qcd", out, sizeof out), -1);
  // Text written before the unknown conversion stays, unlike the too small buffer, which leaves an
  // empty text.
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(time_format(t, nullptr, out, sizeof out), -1);
  EXPECT_EQ(time_format(t, "%Y", nullptr, sizeof out), -1);
  out[0] = 'x';
  EXPECT_EQ(time_format(t, "%Y", out, 0), -1);
  EXPECT_EQ(out[0], 'x');  // size 0: not a byte written
}

// Each text written into a heap buffer of exactly its size fits; one byte
// less gives -1 and an empty text, never a cut one. ASan sees any byte past.
TEST(TimeFormat, TooSmallBufferGivesEmptyTextAndMinusOne) {
  struct Case {
    const char* format;
    const char* expect;
  } cases[] = {
      {"%Y%m%d_%H%M%S.log", "20210304_050607.log"},
      {"%c", "2021-03-04 05:06:07"},
      {"%B", "March"},    // cut inside a named conversion
      {"abc", "abc"},     // cut inside plain characters
      {"100%%", "100%"},  // the escaped '%' is the last byte
      {"x%A", "xThursday"},
      {"", ""},
  };
  int64_t t = exec_local_t(2021, 3, 4, 5, 6, 7);
  for (const Case& c : cases) {
    size_t need = std::strlen(c.expect) + 1;
    std::vector<char> exact(need, '#');
    EXPECT_EQ(time_format(t, c.format, exact.data(), exact.size()), 0) << c.format;
    EXPECT_STREQ(exact.data(), c.expect) << c.format;
    // The empty text needs one byte for its terminator, so there is no smaller buffer to try.
    if (need < 2) continue;
    // For "abc" this gives three bytes: the characters fit but the terminator does not, which must
    // count as too small.
    std::vector<char> small(need - 1, '#');
    EXPECT_EQ(time_format(t, c.format, small.data(), small.size()), -1) << c.format;
    EXPECT_STREQ(small.data(), "") << c.format;
  }
  char one[1] = {'#'};
  EXPECT_EQ(time_format(t, "%Y", one, sizeof one), -1);
  EXPECT_EQ(one[0], '\0');
}

// A time the calendar cannot hold is refused instead of printing garbage fields.
TEST(TimeFormat, TimeBeyondTheCalendarGivesMinusOne) {
  // The last two are the first second counts on either side whose value in milliseconds no longer
  // fits in 64 bits.
  const int64_t cases[] = {INT64_MAX, INT64_MIN, INT64_MAX / 1000 + 1, -(INT64_MAX / 1000) - 1};
  for (int64_t t : cases) {
    char out[64];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(time_format(t, "%Y-%m-%d", out, sizeof out), -1) << t;
    EXPECT_STREQ(out, "") << t;
  }
}

// Century years are leap only when divisible by 400, and a month outside 1 to 12 gives -1. Year -4
// counts as a common year although 4 divides it.
TEST(Calendar, LeapYearsAndMonthLengths) {
  struct Case {
    int year, month, days;
  } cases[] = {{2000, 2, 29}, {1900, 2, 28},  {2024, 2, 29},  {2023, 2, 28}, {2023, 1, 31},
               {2023, 4, 30}, {2023, 12, 31}, {2023, 13, -1}, {2023, 0, -1}, {-4, 2, 28}};
  for (const Case& c : cases) {
    EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
  EXPECT_EQ(days_in_year(2100), 365);
  EXPECT_EQ(days_in_year(2000), 366);
  EXPECT_EQ(is_leap_year(1900), 0);
  EXPECT_EQ(is_leap_year(2400), 1);
}

TEST(Calendar, DayBoundsAndSameDayFollowTheHourOffset) {
  const int64_t t = 1614834367;  // 2021-03-04 05:06:07 UTC
  EXPECT_EQ(time_day_start(t, 8), time_make(2021, 3, 4, 0, 0, 0));
  EXPECT_EQ(time_day_end(t, 8), time_make(2021, 3, 4, 23, 59, 59));
  // Six hours back from 05:06:07 is 23:06:07 on the day before, so the day start moves to 3 March.
  EXPECT_EQ(time_day_start(t, -6), time_make(2021, 3, 3, 0, 0, 0));

  const int64_t t2 = t + 19 * 3600;  // 2021-03-05 00:06:07 UTC
  EXPECT_EQ(time_same_day(t, t2, 0), 0);
  // One hour back, the two times are 04:06:07 and 23:06:07 on 4 March: the same day, but not the
  // same hour.
  EXPECT_EQ(time_same_day(t, t2, -1), 1);
  EXPECT_EQ(time_same_month(t, t2, 0), 1);
  EXPECT_EQ(time_same_year(t, t2, 0), 1);
  EXPECT_EQ(time_same_hour(t, t + 60, 0), 1);
  EXPECT_EQ(time_same_hour(t, t2, -1), 0);
  // 28 days after 4 March is 1 April.
  EXPECT_EQ(time_same_month(t, t + 28 * 86400, 0), 0);
}

TEST(Clock, ReadsThroughTheInjectableClock) {
  plat::FakeClock fake(5000, 1700000000123LL);
  // Declared after the fake clock and so destroyed before it, which keeps the pointer valid for as
  // long as the scope holds it.
  plat::ScopedClockSource scope(&fake);
  EXPECT_EQ(time_now(), 1700000000);
  int64_t stored = 0;
  EXPECT_EQ(time_now_into(&stored), 1700000000);
  EXPECT_EQ(stored, 1700000000);
  EXPECT_EQ(time_now_into(nullptr), 1700000000);
  EXPECT_EQ(time_tick_ms(), 5000);
  EXPECT_EQ(time_monotonic_us(), 5000000);
  EXPECT_EQ(time_local_ms(), 1700000000123LL);
  // -1500 ms is -1.5 s and must give -2; plain integer division would cut towards zero and give
  // -1.
  fake.SetWallMs(-1500);  // before 1970: seconds round down
  EXPECT_EQ(time_now(), -2);
}

TEST(Uuid4, LayoutAndSizeCheck) {
  char out[64];
  std::memset(out, 'x', sizeof out);
  // The hyphenated form has 36 characters and needs 37 bytes. A refused call leaves the buffer
  // untouched.
  EXPECT_EQ(uuid4_text(out, 36, 1), -1);
  EXPECT_EQ(out[0], 'x');

  ASSERT_EQ(uuid4_text(out, 37, 1), 0);
  // The length is settled first because strchr also finds the terminator, so a text cut short
  // could pass the character checks below.
  ASSERT_EQ(std::strlen(out), 36u);
  EXPECT_EQ(out[14], '4');
  // This digit holds the variant: its top two bits are 10, which leaves 8, 9, a or b.
  EXPECT_NE(std::strchr("89ab", out[19]), nullptr) << out;
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(out[i], '-') << out;
    } else {
      EXPECT_NE(std::strchr("0123456789abcdef", out[i]), nullptr) << out;
    }
  }

  ASSERT_EQ(uuid4_text(out, 37, 0), 0);
  ASSERT_EQ(std::strlen(out), 32u);
  // Without hyphens the version digit moves from 14 to 12 and the variant digit from 19 to 16, by
  // the two and three hyphens before them.
  EXPECT_EQ(out[12], '4');
  EXPECT_NE(std::strchr("89ab", out[16]), nullptr) << out;
}

TEST(Uuid4, CallsWithinOneSecondDiffer) {
  // The wall clock is pinned: every call happens "in the same second".
  plat::FakeClock fake;
  plat::ScopedClockSource scope(&fake);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    char out[40];
    // The form alternates between 36 and 32 characters, and texts of different length never match,
    // so the real comparison is among the 100 of either form.
    ASSERT_EQ(uuid4_text(out, sizeof out, i % 2), 0);
    seen.insert(out);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace exec_idgen_time_test
