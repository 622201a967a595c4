/*
 * Checks device_password_scramble through its text results and against the key, table and filler
 * it is built on. sc_run makes the call with a buffer of exactly the expected size, and
 * sc_alnum_only then shows that the output holds just table symbols. The tests go from the
 * constants' shape to length, independence of positions, the index formula and fixed answers.
 */
#include "util/scramble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "util/internal/scramble_constants.h"

namespace {

std::string sc_run(const std::string& clear) {
  // The shorter side is padded, so the output has max(length, 15) characters plus the terminator.
  // The '#' fill is not alphanumeric, so a position left unwritten shows up in sc_alnum_only.
  std::string out(std::max<size_t>(clear.size(), 15) + 1, '#');
  EXPECT_EQ(0, device_password_scramble(clear.c_str(), &out[0]));
  // The terminator must land on the last byte: for "admin" that is index 15 of 16.
  EXPECT_EQ('\0', out.back());
  out.pop_back();
  return out;
}

bool sc_alnum_only(const std::string& s) {
  for (char c : s) {
    if (!isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

TEST(ScrambleTest, ConstantsHaveTheirShape) {
  EXPECT_EQ(15u, strlen(scramble_constants::kKey));
  EXPECT_EQ(255u, strlen(scramble_constants::kTable));
  EXPECT_TRUE(sc_alnum_only(scramble_constants::kKey));
  EXPECT_TRUE(sc_alnum_only(scramble_constants::kTable));
  std::set<char> symbols(scramble_constants::kTable, scramble_constants::kTable + 255);
  // 255 entries share 58 symbols, so different bytes can give the same character.
  EXPECT_EQ(58u, symbols.size());
}

TEST(ScrambleTest, LengthIsLargerOfPasswordAndKey) {
  struct Case {
    std::string clear;
    size_t len;
  } cases[] = {{"", 15},
               {"a", 15},
               {std::string(15, 'x'), 15},
               {std::string(16, 'x'), 16},
               {std::string(20, 'p'), 20},
               {std::string(300, 'q'), 300}};
  for (const Case& c : cases) {
    std::string out = sc_run(c.clear);
    EXPECT_EQ(c.len, out.size());
    EXPECT_TRUE(sc_alnum_only(out));
  }
}

TEST(ScrambleTest, PositionsAreIndependent) {
  std::string a = sc_run("password1234");
  std::string b = sc_run("passwOrd1234");
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Only index 5 differs ('o' against 'O'). It is left unchecked because the table repeats
    // symbols.
    if (i != 5) {
      EXPECT_EQ(a[i], b[i]) << i;
    }
  }
  EXPECT_EQ(a, sc_run("password1234"));  // deterministic
  // Past the key, a position depends only on the password byte and the filler.
  std::string x = sc_run("AAAAAAAAAAAAAAAxyzuv");
  std::string y = sc_run("BBBBBBBBBBBBBBBxyzuv");
  EXPECT_EQ(x.substr(15), y.substr(15));
  EXPECT_EQ(x.substr(15, 1), sc_run(std::string(15, 'C') + "x").substr(15));
}

TEST(ScrambleTest, EveryByteValueStaysInTheTable) {
  std::string all;
  // Starts at 1 because a zero byte would end the C string, which leaves 255 bytes.
  for (int v = 1; v < 256; ++v) all.push_back(static_cast<char>(v));
  std::string out = sc_run(all);
  EXPECT_EQ(255u, out.size());
  EXPECT_TRUE(sc_alnum_only(out));
  // The transform itself, on bytes above 127: table[(byte ^ filler) % 255].
  for (size_t i = 15; i < all.size(); ++i) {
    // The cast keeps a signed char from giving a negative value. With filler 0x5A, byte 0xA5 gives
    // 255, which wraps to index 0.
    unsigned idx = (static_cast<unsigned char>(all[i]) ^ scramble_constants::kFiller) % 255;
    EXPECT_EQ(scramble_constants::kTable[idx], out[i]) << i;
  }
}

// Worked out by hand from the key, the table and the filler: out[i] is
// table[(clear[i] ^ key[i]) % 255], with 0x5A for the shorter side's missing
// bytes (for the empty text, 'B' ^ 0x5A = 24 and table[24] = 'b').
TEST(ScrambleTest, KnownAnswers) {
  // From the end of the text up to index 14 the answers repeat the empty text's: "admin" changes
  // five characters and keeps "Fyz5ovxw33".
  const struct {
    const char* clear;
    const char* scrambled;
  } cases[] = {
      {"", "bULzEFyz5ovxw33"},
      {"admin", "KWRQRFyz5ovxw33"},
      {"secret pw", "cpDtLzkqKovxw33"},
      {"Omnel-2026-pass-word", "NVbhP7HLLrpxBqqL22LU"},
      {"\xc3\xa9t\xc3\xa9", "mWMSdFyz5ovxw33"},  // bytes above 127
  };
  for (const auto& c : cases) {
    char out[64];
    ASSERT_EQ(0, device_password_scramble(c.clear, out));
    EXPECT_STREQ(c.scrambled, out) << c.clear;
  }
}

TEST(ScrambleTest, NullCountsAsEmpty) {
  char out[16];
  EXPECT_EQ(0, device_password_scramble(nullptr, out));
  EXPECT_EQ(sc_run(""), std::string(out));
}

}  // namespace
