/*
 * Exercises the decimal and hex parsers and the clamped arithmetic beside them. Each parser
 * returns a status and writes its number through a pointer, so the tests check both: an
 * out-of-range number stores the nearer limit, while syntax errors and empty text leave the
 * caller's variable as it was. Tables cover the signed forms; the rest is checked call by call.
 */
#include "util/num_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

struct I64Case {
  const char* text;
  int64_t min;
  int64_t max;
  int result;
  int64_t value;  // expected *out when result is OK or RANGE; else the untouched sentinel
};

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kUntouched = 4242;

TEST(NumParse, SignedDecimalTable) {
  // A minus sign counts as a syntax error when min is 0, so "-1" in 0..10 is not reported as a
  // range error, while "-11" in -10..10 is clamped to -10. The twenty-digit 16666666666666666666
  // fits in 64 unsigned bits but not in int64_t, so it must still clamp to kMax.
  const I64Case cases[] = {
      {"0", 0, 10, NUM_PARSE_OK, 0},
      {"10", 0, 10, NUM_PARSE_OK, 10},
      {"11", 0, 10, NUM_PARSE_RANGE, 10},
      {"-5", -10, 10, NUM_PARSE_OK, -5},
      {"-11", -10, 10, NUM_PARSE_RANGE, -10},
      {"-1", 0, 10, NUM_PARSE_SYNTAX, kUntouched},
      {"9223372036854775807", kMin, kMax, NUM_PARSE_OK, kMax},
      {"-9223372036854775808", kMin, kMax, NUM_PARSE_OK, kMin},
      {"9223372036854775808", kMin, kMax, NUM_PARSE_RANGE, kMax},
      {"-9223372036854775809", kMin, kMax, NUM_PARSE_RANGE, kMin},
      {"16666666666666666666", kMin, kMax, NUM_PARSE_RANGE, kMax},
      {"99999999999999999999999999", 0, kMax, NUM_PARSE_RANGE, kMax},
      {"", 0, 10, NUM_PARSE_EMPTY, kUntouched},
      {"-", -10, 10, NUM_PARSE_SYNTAX, kUntouched},
      {"+1", 0, 10, NUM_PARSE_SYNTAX, kUntouched},
      {" 1", 0, 10, NUM_PARSE_SYNTAX, kUntouched},
      {"1 ", 0, 10, NUM_PARSE_SYNTAX, kUntouched},
      {"12abc", 0, 100, NUM_PARSE_SYNTAX, kUntouched},
      {"0x10", 0, 100, NUM_PARSE_SYNTAX, kUntouched},
      {"1.5", 0, 100, NUM_PARSE_SYNTAX, kUntouched},
  };
  for (const I64Case& c : cases) {
    // Reset on each pass, so a value left over from an earlier row cannot pass for the untouched
    // one.
    int64_t v = kUntouched;
    EXPECT_EQ(num_parse_i64_text(c.text, c.min, c.max, &v), c.result) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  int64_t v = kUntouched;
  EXPECT_EQ(num_parse_i64_text(nullptr, 0, 1, &v), NUM_PARSE_EMPTY);
  EXPECT_EQ(v, kUntouched);
}

TEST(NumParse, LengthBoundsTheText) {
  const char* text = "123.456";
  int64_t v = 0;
  // Length 3 stops before the dot and gives 123; length 4 takes in the dot and fails. The text
  // needs no NUL after the counted characters.
  EXPECT_EQ(num_parse_i64(text, 3, 0, 1000, &v), NUM_PARSE_OK);
  EXPECT_EQ(v, 123);
  EXPECT_EQ(num_parse_i64(text, 4, 0, 1000, &v), NUM_PARSE_SYNTAX);
  EXPECT_EQ(num_parse_i64(text + 4, 3, 0, 1000, &v), NUM_PARSE_OK);
  EXPECT_EQ(v, 456);
}

TEST(NumParse, UnsignedAndHex) {
  uint32_t u = 7;
  EXPECT_EQ(num_parse_u32_text("4294967295", UINT32_MAX, &u), NUM_PARSE_OK);
  EXPECT_EQ(u, UINT32_MAX);
  EXPECT_EQ(num_parse_u32_text("4294967296", UINT32_MAX, &u), NUM_PARSE_RANGE);
  EXPECT_EQ(u, UINT32_MAX);
  EXPECT_EQ(num_parse_u32_text("-1", UINT32_MAX, &u), NUM_PARSE_SYNTAX);
  EXPECT_EQ(num_parse_u32_text("256", 255, &u), NUM_PARSE_RANGE);
  uint64_t h = 0;
  // Both letter cases count as digits: 15 * 16 + 15 = 255, exactly the limit. "100" is 256, one
  // above it.
  EXPECT_EQ(num_parse_hex_u64("fF", 2, 255, &h), NUM_PARSE_OK);
  EXPECT_EQ(h, 255u);
  EXPECT_EQ(num_parse_hex_u64("100", 3, 255, &h), NUM_PARSE_RANGE);
  EXPECT_EQ(num_parse_hex_u64("fg", 2, 255, &h), NUM_PARSE_SYNTAX);
  // Seventeen digits make 2^64, one more than UINT64_MAX, so overflow must be caught while digits
  // accumulate.
  EXPECT_EQ(num_parse_hex_u64("10000000000000000", 17, UINT64_MAX, &h), NUM_PARSE_RANGE);
  int32_t i = 0;
  EXPECT_EQ(num_parse_i32_text("-2147483648", INT32_MIN, INT32_MAX, &i), NUM_PARSE_OK);
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_EQ(num_parse_i32_text("2147483648", INT32_MIN, INT32_MAX, &i), NUM_PARSE_RANGE);
  EXPECT_EQ(i, INT32_MAX);
}

TEST(NumParse, ClampedArithmetic) {
  EXPECT_EQ(num_add_clamped(kMax, 1), kMax);
  EXPECT_EQ(num_add_clamped(kMin, -1), kMin);
  EXPECT_EQ(num_add_clamped(2, 3), 5);
  // The true product is about five times kMax; the sign of the result picks the limit it sticks
  // to.
  EXPECT_EQ(num_mul_clamped(kMax / 2, 10), kMax);
  EXPECT_EQ(num_mul_clamped(kMax / 2, -10), kMin);
  EXPECT_EQ(num_mul_clamped(-7, 6), -42);
  EXPECT_EQ(num_clamp_i64(5, 0, 3), 3);
  EXPECT_EQ(num_clamp_i64(-5, 0, 3), 0);
}

}  // namespace

namespace {

TEST(NumParse, PrefixReadsTheLeadingNumberOnly) {
  const struct {
    const char* text;
    int result;
    int64_t value;
    size_t used;
  } cases[] = {{"302 Found", NUM_PARSE_OK, 302, 3},
               {"-7x", NUM_PARSE_OK, -7, 2},
               {"abc", NUM_PARSE_SYNTAX, 99, 0},
               {"", NUM_PARSE_EMPTY, 99, 0},
               {"99999999999 ", NUM_PARSE_RANGE, INT32_MAX, 11}};
  for (const auto& c : cases) {
    // Both outputs start at values no row expects from a successful parse. A failed parse keeps 99
    // but still sets used to 0, and an out-of-range number counts all 11 of its digits as used.
    int64_t v = 99;
    size_t used = 123;
    EXPECT_EQ(c.result, num_parse_i64_prefix(c.text, INT32_MIN, INT32_MAX, &v, &used)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
    EXPECT_EQ(c.used, used) << c.text;
  }
}

}  // namespace
