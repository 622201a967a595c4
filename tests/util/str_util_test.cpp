/*
 * Pins down the string helpers' results on normal, edge and failing input, mostly with tables of
 * cases run in a loop. Number and size parsing comes first, then text editing, UTF-8 checks and
 * decoding, and last the conversions between UTF-8, the ANSI code page and 16-bit text. The error
 * value differs by family: many text helpers return -1, while the conversions return 0, since
 * their successful counts include the terminator and so are at least 1.
 */
#include "util/str_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace {

// Decimal text is read up to the first other character ("  42abc" gives 42), but a bad digit after
// 0x makes the whole result 0. Overflow differs too: decimal clamps to INT32_MAX, while 0xFFFFFFFF
// keeps its bit pattern and becomes -1.
TEST(StrNumberTest, ToInt) {
  struct Case {
    const char* in;
    int32_t want;
  } cases[] = {{"0x1F", 31},
               {"0X1f", 31},
               {"0x1G", 0},
               {"-12", -12},
               {"0", 0},
               {"  42abc", 42},
               {"+7", 7},
               {"0x", 0},
               {"0xFFFFFFFF", -1},
               {"", 0},
               {"99999999999", INT32_MAX},
               {"x12", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.want, str_to_int(c.in)) << c.in;
  EXPECT_EQ(0, str_to_int(nullptr));
}

// Suffixes are powers of 1024 in either case: 1.5M is 1.5 * 1048576 = 1572864. An unknown suffix
// is ignored, a text without a number gives 0, and too large a value stops at INT64_MAX. Only the
// null pointer gives -1 here.
TEST(StrNumberTest, ParseSize) {
  struct Case {
    const char* in;
    int64_t want;
  } cases[] = {{"1.5M", 1572864}, {"10kb", 10240}, {"512", 512}, {"2g", 2147483648LL},
               {"3 B", 3},        {"K", 0},        {"abc", 0},   {" 0.5k", 512},
               {"1e3", 1000},     {"7x", 7},       {"", 0},      {"99999999999999999999G", INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(c.want, str_parse_size(c.in)) << c.in;
  EXPECT_EQ(-1, str_parse_size(nullptr));
}

// The unit follows from the byte count before rounding. 0xFFFFF is one byte short of a megabyte,
// so it stays in KB and rounds up to 1024.00KB. GB is the largest unit, and negative counts are
// printed as plain bytes.
TEST(StrNumberTest, SizeTextThresholds) {
  struct Case {
    int64_t bytes;
    const char* want;
  } cases[] = {{0, "0B"},
               {1023, "1023B"},
               {1024, "1.00KB"},
               {0xFFFFF, "1024.00KB"},
               {1048576, "1.00MB"},
               {(1LL << 30) - 1, "1024.00MB"},
               {1LL << 30, "1.00GB"},
               {5LL << 40, "5120.00GB"},
               {INT64_MAX, "8589934592.00GB"},
               {-5, "-5B"}};
  for (const Case& c : cases) {
    char out[kStrSizeTextCap];
    EXPECT_EQ(0, str_size_text(c.bytes, out));
    EXPECT_STREQ(c.want, out);
  }
}

TEST(StrNumberTest, SizeTextIgnoresTheProcessLocale) {
  // A decimal comma in the user's locale must not change the texts.
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old != nullptr ? old : "C";
  // A failed setlocale changes nothing, so skipping here needs no restore.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  char out[kStrSizeTextCap];
  str_size_text(1536, out);
  int64_t parsed = str_parse_size("1.5M");
  // Restored before the checks, so that later tests run in the old locale whatever the results.
  setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_STREQ("1.50KB", out);
  EXPECT_EQ(1572864, parsed);
}

// The result is 1 for "at least as new" and -1 for older, so equal versions give 1, not 0. Parts
// compare as numbers (10 is above 9), and when the shared parts are equal the version with fewer
// parts is the older: 1.2 is below 1.2.0.
TEST(StrNumberTest, VersionCompare) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {{"1.10", "1.9", 1},     {"2.0", "2.0", 1}, {"1.1", "2.0", -1}, {"1.2", "1.2.0", -1}, {"1.2.0", "1.2", 1},
               {"3.0.10", "3.0.9", 1}, {"", "", 1},       {"1", "1.0.0", -1}, {"10", "9.9", 1}};
  for (const Case& c : cases) EXPECT_EQ(c.want, str_version_compare(c.a, c.b)) << c.a << " vs " << c.b;
}

TEST(StrNumberTest, IsDecimalAndNotEmpty) {
  EXPECT_EQ(1, str_is_decimal("0123"));
  EXPECT_EQ(0, str_is_decimal(""));
  EXPECT_EQ(0, str_is_decimal("12a"));
  EXPECT_EQ(0, str_is_decimal("-1"));
  EXPECT_EQ(0, str_is_decimal(nullptr));
  EXPECT_EQ(1, str_not_empty("x"));
  EXPECT_EQ(0, str_not_empty(""));
  EXPECT_EQ(0, str_not_empty(nullptr));
}

TEST(StrTextTest, CaseChanges) {
  char buf[] = "MiXed 9\xC3\x84";
  EXPECT_EQ(0, str_to_lower_in_place(buf));
  EXPECT_STREQ("mixed 9\xC3\x84", buf);  // bytes above 127 are left alone
  char out[16];
  EXPECT_EQ(0, str_to_upper(buf, out));
  EXPECT_STREQ("MIXED 9\xC3\x84", out);
  EXPECT_EQ(0, str_to_lower("AbC", out));
  EXPECT_STREQ("abc", out);
  EXPECT_EQ(0, str_to_upper_in_place(buf));
  EXPECT_STREQ("MIXED 9\xC3\x84", buf);
  EXPECT_EQ(-1, str_to_lower_in_place(nullptr));
  EXPECT_EQ(-1, str_to_upper(nullptr, out));
}

TEST(StrTextTest, TokensAdvancePastWhatTheyRead) {
  const char* cursor = "  alpha beta\t\tgamma  ";
  char tok[32];
  EXPECT_EQ(0, str_next_token(&cursor, tok));
  EXPECT_STREQ("alpha", tok);
  EXPECT_EQ(0, str_next_token(&cursor, tok));
  EXPECT_STREQ("beta", tok);
  EXPECT_EQ(0, str_next_token(&cursor, tok));
  EXPECT_STREQ("gamma", tok);  // tabs before it do not leave the cursor short
  // Only trailing spaces remain, which counts as no token.
  EXPECT_EQ(-1, str_next_token(&cursor, tok));
  EXPECT_EQ(-1, str_next_token(nullptr, tok));

  // The result is where the token starts, here after three spaces. As 0 is a valid offset, a
  // missing token has to be -1.
  EXPECT_EQ(3, str_token_offset("   key rest", tok));
  EXPECT_STREQ("key", tok);
  EXPECT_EQ(0, str_token_offset("x", tok));
  EXPECT_EQ(-1, str_token_offset("   ", tok));
  EXPECT_EQ(-1, str_token_offset(nullptr, tok));
}

// Matches are taken from left to right without overlap: in "aaa" the first two letters become
// "xyz" and the last one stays. Inserted text is not searched again, so doubling a quote comes to
// an end. An empty pattern matches nothing and the text is copied as it is.
TEST(StrTextTest, ReplaceAll) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* repl;
    const char* want;
  } cases[] = {{"it's Bob's", "'", "''", "it''s Bob''s"},
               {"aaaa", "aa", "b", "bb"},
               {"aaa", "aa", "xyz", "xyza"},
               {"abc", "", "z", "abc"},
               {"abc", "abcd", "z", "abc"},
               {"a.b.c", ".", "", "abc"}};
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(0, str_replace_all(c.text, out, c.pattern, c.repl));
    EXPECT_STREQ(c.want, out);
  }
  char out[4];
  EXPECT_EQ(-1, str_replace_all("a", out, nullptr, "b"));
}

TEST(StrTextTest, InsertEvery) {
  char out[16];
  // The result "ab:cd:ef" has 8 characters and needs 9 bytes with its terminator, so a size of 8
  // is refused. No separator follows the last group.
  EXPECT_EQ(-1, str_insert_every("abcdef", ":", 2, out, 8));
  EXPECT_EQ(0, str_insert_every("abcdef", ":", 2, out, 9));
  EXPECT_STREQ("ab:cd:ef", out);
  EXPECT_EQ(0, str_insert_every("abcde", "--", 2, out, sizeof out));
  EXPECT_STREQ("ab--cd--e", out);
  // An interval of 0 means no separators, and the terminator still has to fit: "abc" needs 4
  // bytes.
  EXPECT_EQ(0, str_insert_every("abc", ":", 0, out, 4));
  EXPECT_STREQ("abc", out);
  EXPECT_EQ(-1, str_insert_every("abc", ":", 0, out, 3));
  EXPECT_EQ(-1, str_insert_every("abc", ":", 1, out, 0));
  EXPECT_EQ(0, str_insert_every("", ":", 1, out, 1));
  EXPECT_STREQ("", out);
}

TEST(StrTextTest, CopyToDotAndJsonComplete) {
  char out[16];
  // The copy ends at the first dot, not the last, so both extensions go.
  EXPECT_EQ(0, str_copy_to_dot(out, "file.tar.gz"));
  EXPECT_STREQ("file", out);
  EXPECT_EQ(0, str_copy_to_dot(out, "nodot"));
  EXPECT_STREQ("nodot", out);

  const char nested[] = "{\"a\":{\"b\":1}}trailing";
  // The object is complete once its outer brace closes; what follows is ignored.
  EXPECT_EQ(1, str_json_object_complete(nested, strlen(nested)));
  EXPECT_EQ(0, str_json_object_complete(nested, 12));  // cut before the outer '}'
  EXPECT_EQ(0, str_json_object_complete("{", 1));
  EXPECT_EQ(0, str_json_object_complete("}{}", 3));
  EXPECT_EQ(0, str_json_object_complete("{{}", 50));  // stops at the terminator anyway
  EXPECT_EQ(1, str_json_object_complete("{}", 2));
}

// This check is looser than the conversions below: a character cut off by the end still counts,
// and so does a five-byte form led by 0xF8. The literal "\xC3" "a" is split because 'a' is a hex
// digit and would otherwise join the escape.
TEST(StrUtf8Test, CheckCount) {
  struct Case {
    const char* text;
    int ok;
    int count;
  } cases[] = {{"", 1, 0},
               {"a\xC3\xA9", 1, 2},
               {"\x80", 0, -1},
               {"\xE4\xB8\xAD\xE6\x96\x87", 1, 2},
               {"a\xC3", 1, 2},  // cut off by the end: counted
               {"\xC3"
                "a",
                0, -1},
               {"\xFF", 0, -1},
               {"\xF8\x80\x80\x80\x80", 1, 1}};
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(c.ok, str_utf8_check_count(c.text, &count)) << c.text;
    EXPECT_EQ(c.count, count);
  }
}

TEST(StrUtf8Test, Decode) {
  uint32_t cps[8] = {};
  EXPECT_EQ(1, str_utf8_decode("", cps));
  EXPECT_EQ(0u, cps[0]);
  // The result counts characters without a terminator. For 0xE4 0xB8 0xAD the payload bits are
  // 0x4, 0x38 and 0x2D, which join to 0x4E2D.
  EXPECT_EQ(4, str_utf8_decode("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", cps));
  EXPECT_EQ(0x61u, cps[0]);
  EXPECT_EQ(0xE9u, cps[1]);
  EXPECT_EQ(0x4E2Du, cps[2]);
  EXPECT_EQ(0x1F600u, cps[3]);
  // A character cut off by the end is dropped and nothing past the text is read.
  const char cut[] = "b\xE4\xB8";
  // A heap block of exactly the text's size lets a memory checker catch a read past the
  // terminator.
  char* heap = new char[sizeof cut];
  memcpy(heap, cut, sizeof cut);
  EXPECT_EQ(1, str_utf8_decode(heap, cps));
  delete[] heap;
  EXPECT_EQ(0x62u, cps[0]);
}

TEST(StrCodePageTest, ConversionsRoundTrip) {
  const char* text = "caf\xC3\xA9 \xF0\x9F\x98\x80";  // 'é' and one character beyond 16 bits
  char16_t wide[32];
  EXPECT_EQ(8, str_utf8_to_wide(text, wide));  // 4 letters, space, surrogate pair, terminator
  // 0x1F600 - 0x10000 = 0xF600; its upper ten bits (0x3D) go into 0xD83D and its lower ten (0x200)
  // into 0xDE00.
  EXPECT_EQ(0xD83D, wide[5]);
  EXPECT_EQ(0xDE00, wide[6]);
  // The ANSI functions are expected to give the same as the UTF-8 ones, so the ANSI code page is
  // taken to be UTF-8 here.
  EXPECT_EQ(8, str_ansi_to_wide(text, wide));
  char back[32];
  // The count is in bytes with the terminator: 10 + 1 = 11 for this text.
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_wide_to_utf8(wide, back));
  EXPECT_STREQ(text, back);
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_wide_to_ansi(wide, back));
  EXPECT_STREQ(text, back);
  char out[32];
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_ansi_to_utf8(text, out));
  EXPECT_STREQ(text, out);
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_utf8_to_ansi(text, out));
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_local_to_utf8(text, out));
  char in_place[32];
  snprintf(in_place, sizeof in_place, "%s", text);
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_ansi_to_utf8_in_place(in_place));
  EXPECT_EQ(static_cast<int>(strlen(text) + 1), str_utf8_to_ansi_in_place(in_place));
  EXPECT_STREQ(text, in_place);
  // Empty text gives 1 for the terminator alone, which keeps it apart from the 0 of a failure.
  EXPECT_EQ(1, str_utf8_to_wide("", wide));
  EXPECT_EQ(0, wide[0]);
}

TEST(StrCodePageTest, InvalidInputIsRejected) {
  // In order: a cut-off character, an overlong '/', an encoded surrogate (0xD800), a value above
  // 0x10FFFF, a stray continuation byte, and a byte that UTF-8 does not use.
  const char* bad[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80", "\xFF"};
  for (const char* text : bad) {
    char16_t wide[8];
    char out[8] = "keep";
    EXPECT_EQ(0, str_utf8_to_wide(text, wide));
    EXPECT_EQ(0, str_ansi_to_utf8(text, out));
    char buf[8];
    snprintf(buf, sizeof buf, "%s", text);
    EXPECT_EQ(0, str_utf8_to_ansi_in_place(buf));
    EXPECT_STREQ(text, buf);  // a failed conversion leaves the text as it was
    EXPECT_FALSE(plat::utf8_is_valid(text));
  }
  // A surrogate without its partner has no UTF-8 form, so the whole conversion fails instead of
  // dropping it.
  const char16_t lone_high[] = {u'a', 0xD800, u'b', 0};
  const char16_t lone_low[] = {0xDC00, 0};
  char out[16];
  EXPECT_EQ(0, str_wide_to_utf8(lone_high, out));
  EXPECT_EQ(0, str_wide_to_ansi(lone_low, out));
  EXPECT_EQ(0, str_utf8_to_wide(nullptr, nullptr));
}

TEST(StrCodePageTest, SizedConversionsNeverOverrun) {
  char16_t wide[3];
  EXPECT_EQ(0u, plat::utf8_to_utf16("abc", wide, 3));  // needs 4 with the terminator
  EXPECT_EQ(3u, plat::utf8_to_utf16("ab", wide, 3));
  EXPECT_EQ(4u, plat::utf8_to_utf16("abc", nullptr, 0));  // measure only
  char narrow[3];
  const char16_t e_acute[] = {0xE9, 0xE9, 0};
  // Each 0xE9 takes two bytes, so 5 are needed with the terminator. A buffer that is too small
  // gives 0, not a shortened text.
  EXPECT_EQ(0u, plat::utf16_to_utf8(e_acute, narrow, 3));
  EXPECT_EQ(5u, plat::utf16_to_utf8(e_acute, nullptr, 0));
  EXPECT_TRUE(plat::file_names_are_ansi());
}

}  // namespace
