/*
 * Checks the small numeric helpers: angles and bearings, bit tests, extremes and selection, sorted
 * insertion, pair sorting and a rounded square root. Most tests run a table of inputs with worked
 * results, and a few compare with a plain computation done on the spot. In the calls that take an
 * order, 0 means ascending and 1 descending. Sorting, selection and insertion work in place, so
 * those tests look at the array as well as at the returned value.
 */
#include "util/internal/math_util.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/hvwlog.h"

namespace {

TEST(MathUtilTest, AngleArithmetic) {
  struct WrapCase {
    float a, b, lo, hi, want;
  };
  // The sum is folded into the range by whole turns, with the upper bound excluded: 360 gives 0,
  // and 170 + 20 gives -170 in the range -180 to 180. The bounds may come in either order, and
  // several turns are removed at once, as -725 + 3 * 360 = 355 shows.
  const WrapCase wraps[] = {
      {350, 20, 0, 360, 10}, {10, -20, 360, 0, 350},     {10, 20, 0, 360, 30}, {0, 0, 0, 360, 0},
      {360, 0, 0, 360, 0},   {170, 20, -180, 180, -170}, {5, 1080, 0, 360, 5}, {-725, 0, 0, 360, 355},
  };
  for (const WrapCase& c : wraps) {
    EXPECT_FLOAT_EQ(c.want, angle_wrap_add(c.a, c.b, c.lo, c.hi)) << c.a << " + " << c.b;
  }
  struct AheadCase {
    float a, b;
    int want;
  };
  // a is ahead when the way forward from b to a is short: from 350 to 10 it is 20 degrees, from 10
  // to 350 it is 340. Equal angles are not ahead, and 181 is already behind.
  const AheadCase ahead[] = {{10, 350, 1}, {350, 10, 0}, {90, 0, 1}, {0, 90, 0}, {45, 45, 0}, {181, 0, 0}};
  for (const AheadCase& c : ahead) {
    EXPECT_EQ(c.want, angle_is_ahead(c.a, c.b, 0, 360)) << c.a << " vs " << c.b;
  }
}

TEST(MathUtilTest, VectorBearing) {
  struct Case {
    int32_t x, y;
    int want;
  };
  // Bearings run clockwise from the positive y axis in whole degrees, rounded: (1000, 1) lies at
  // about 89.94 and gives 90. The zero vector gives 0. The INT32_MIN row matters because its
  // magnitude does not fit in an int32_t.
  const Case cases[] = {
      {0, 5, 0},     {5, 0, 90},     {0, -5, 180},   {-5, 0, 270},      {5, 5, 45},
      {-5, 5, 315},  {5, -5, 135},   {-5, -5, 225},  {0, 0, 0},         {1, 1000, 0},
      {1000, 1, 90}, {100, 173, 30}, {173, 100, 60}, {-100, -173, 210}, {INT32_MIN, INT32_MIN, 225},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, vector_bearing(c.x, c.y)) << c.x << "," << c.y;
  }
}

TEST(MathUtilTest, Bits) {
  const uint32_t values[] = {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0xF0F0F0F0u};
  for (uint32_t v : values) {
    int naive = 0;
    for (int b = 0; b < 32; ++b) naive += (v >> b) & 1u;
    EXPECT_EQ(naive, bit_count(v)) << std::hex << v;
  }
  EXPECT_EQ(1, capability_bit_set(0x80000000ull, 31));
  EXPECT_EQ(0, capability_bit_clear(0x80000000ull, 31));
  // A mask for bit 31 made from a signed 32-bit value would extend its sign into the upper half
  // and match here, although bit 31 is clear.
  EXPECT_EQ(0, capability_bit_set(0xFFFFFFFF00000000ull, 31));
  EXPECT_EQ(1, capability_bit_clear(0xFFFFFFFF00000000ull, 31));
  EXPECT_EQ(1, capability_bit_set(1, 0));
  EXPECT_EQ(0, capability_bit_set(~0ull, 32)) << "only bits 0-31 are tested";
  // A position outside 0 to 31 is neither set nor clear, so the clear test is not simply the
  // opposite of the set test.
  EXPECT_EQ(0, capability_bit_clear(0, -1));
  EXPECT_EQ(1, HvDeviceCapabilityUtil::IsBitSet(4, 2));
  EXPECT_EQ(1, HvDeviceCapabilityUtil::IsBitClear(4, 1));
}

TEST(MathUtilTest, ArraysAndSelection) {
  const float f[] = {3.5f, -1.0f, 9.25f, 0.0f};
  EXPECT_FLOAT_EQ(9.25f, array_max_float(4, f));
  EXPECT_FLOAT_EQ(-1.0f, array_min_float(4, f));
  EXPECT_FLOAT_EQ(3.5f, array_max_float(1, f));
  EXPECT_FLOAT_EQ(3.5f, array_min_float(0, f)) << "n < 2 gives the first element";
  const int32_t i[] = {4, -7, 12, 12, 0};
  EXPECT_EQ(12, array_max_int(5, i));
  EXPECT_EQ(-7, array_min_int(5, i));

  float kth[] = {5, 1, 4, 2, 3};
  // k counts from 0, so in descending order k = 2 asks for the third largest. The elements before
  // it end up in order at the front.
  EXPECT_FLOAT_EQ(3, select_kth_float(2, 1, 5, kth));
  EXPECT_FLOAT_EQ(5, kth[0]);
  EXPECT_FLOAT_EQ(4, kth[1]);
  int32_t kth_i[] = {5, 1, 4, 2, 3};
  EXPECT_EQ(2, select_kth_int(1, 0, 5, kth_i));
  EXPECT_EQ(1, kth_i[0]);
  // k = 9 is brought back to the last index, 4, which in ascending order holds the largest
  // element.
  EXPECT_EQ(5, select_kth_int(9, 0, 5, kth_i)) << "k is kept within the array";
}

TEST(MathUtilTest, SortedInsert) {
  float a[3] = {1, 2, 3};
  int32_t count = 3;
  // The array is full, so putting 0 in front pushes the 3 out and the count stays at 3.
  EXPECT_EQ(0, sorted_insert_float(0, 0, &count, 3, a));
  EXPECT_EQ(3, count);
  EXPECT_FLOAT_EQ(0, a[0]);
  EXPECT_FLOAT_EQ(1, a[1]);
  EXPECT_FLOAT_EQ(2, a[2]);
  EXPECT_EQ(-1, sorted_insert_float(5, 0, &count, 3, a));
  EXPECT_FLOAT_EQ(2, a[2]) << "no change";

  float d[4] = {};
  count = 0;
  const float in[] = {2, 7, 5, 7, 1};
  // In descending order the second 7 goes behind the first, at position 1. The last entry is not
  // compared: by then the array is full and 1 would go past its end, so -1 is expected.
  const int want_pos[] = {0, 0, 1, 1, 4};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(k < 4 ? want_pos[k] : -1, sorted_insert_float(in[k], 1, &count, 4, d)) << in[k];
  }
  EXPECT_EQ(4, count);
  const float want[] = {7, 7, 5, 2};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(want[k], d[k]);
}

TEST(MathUtilTest, SortPairsMovesValuesWithKeys) {
  for (int order = 0; order <= 1; ++order) {
    std::vector<int32_t> keys = {5, 3, 9, 1, 3, 7, -2, 0};
    std::vector<int32_t> values;
    // The value is computed from its key, so a pair torn apart by the sort shows up without
    // remembering the original order.
    for (int32_t k : keys) values.push_back(k * 10 + 1);
    // The bounds are inclusive, so eight elements are 0 to 7.
    ASSERT_EQ(0, sort_pairs(keys.data(), values.data(), order, 0, 7));
    for (size_t n = 0; n < keys.size(); ++n) {
      EXPECT_EQ(keys[n] * 10 + 1, values[n]);
      if (n > 0) {
        EXPECT_TRUE(order == 0 ? keys[n - 1] <= keys[n] : keys[n - 1] >= keys[n]);
      }
    }
  }
}

// A sorted run makes the first-element pivot the worst case: a plain quicksort
// recurses once per element there. On a small stack that overflows within a few
// thousand elements, while the sort's own depth stays logarithmic; the run stays
// short enough that the pivot's quadratic scans cost little.
struct SortedRun {
  std::vector<int32_t> keys;
  // Starts at a value that is neither the 0 of success nor the -1 of a refused order, so a sort
  // that did not run cannot pass for one that did.
  int result = -2;
};

void* SortSortedRunDescending(void* arg) {
  auto* run = static_cast<SortedRun*>(arg);
  // Null values sort the keys alone. The order is the reverse of the ascending run the test fills
  // in.
  run->result = sort_pairs(run->keys.data(), nullptr, 1, 0, static_cast<int32_t>(run->keys.size()) - 1);
  return nullptr;
}

TEST(MathUtilTest, SortPairsOfASortedRunFitsASmallStack) {
  SortedRun run;
  run.keys.resize(6000);
  for (size_t n = 0; n < run.keys.size(); ++n) run.keys[n] = static_cast<int32_t>(n);
  pthread_attr_t attr;
  ASSERT_EQ(0, pthread_attr_init(&attr));
  // 128 KiB shared by 6000 nested calls would leave under 22 bytes for each, so recursion once per
  // element cannot fit.
  ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 128 * 1024));
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(&thread, &attr, SortSortedRunDescending, &run));
  // The join must come before run is read, and it also keeps run alive for as long as the thread
  // uses it.
  ASSERT_EQ(0, pthread_join(thread, nullptr));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(0, run.result);
  EXPECT_EQ(5999, run.keys.front());
  EXPECT_EQ(0, run.keys.back());
  EXPECT_TRUE(std::is_sorted(run.keys.rbegin(), run.keys.rend()));
}

TEST(MathUtilTest, SortPairsRejectsAnUnknownOrder) {
  std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  std::string dir_template = base + "/mathlogXXXXXX";
  // mkdtemp replaces the six X characters in place, so the string holds the real folder name
  // afterwards.
  ASSERT_NE(nullptr, mkdtemp(dir_template.data()));
  const std::string path = dir_template + "/log.txt";
  hvwlog_reset();
  hvwlog_set_module(1, 18);
  hvwlog_set_level(3);
  ASSERT_EQ(0, hvwlog_open_file(path.c_str()));
  int32_t keys[2] = {2, 1};
  EXPECT_EQ(-1, sort_pairs(keys, nullptr, 2, 0, 1));
  EXPECT_EQ(2, keys[0]);
  // Closed before the file is read back, so the check does not depend on when log lines reach the
  // disk.
  hvwlog_close();
  hvwlog_reset();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("wrong order.\n")) << text.str();
  std::filesystem::remove_all(dir_template);
}

TEST(MathUtilTest, RoundedSquareRoot) {
  struct Case {
    uint32_t n;
    int want;
  };
  // Below 1024 the root is rounded to nearest: 6 gives 2 and 7 gives 3. From there it is taken at
  // a coarser point, so 1087 gives 32, the root of 1024, though its own root is nearer 33. From
  // 262144 on the result is 0.
  const Case cases[] = {
      {0, 0},       {1, 1},       {2, 1},        {3, 2},      {4, 2},           {6, 2},
      {7, 3},       {1023, 32},   {1024, 32},    {1087, 32},  {4095, 63},       {4096, 64},
      {16383, 127}, {65535, 255}, {262143, 511}, {262144, 0}, {0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, isqrt_round(c.n)) << c.n;
  // Above 1,024 the result is the root of the sample point below n.
  for (uint32_t n = 1024; n < 262144; n += 97) {
    // The spacing of the sample points doubles each time the range grows fourfold. For n = 4095
    // the step is 64 and the point 4032, whose root of about 63.498 rounds to 63.
    const uint32_t step = n < 4096 ? 64 : n < 16384 ? 128 : n < 65536 ? 256 : 512;
    const uint32_t s = n - n % step;
    EXPECT_EQ(static_cast<int>(std::lround(std::sqrt(static_cast<double>(s)))), isqrt_round(n)) << n;
  }
}

}  // namespace
