/*
 * Checks a byte buffer with a cursor, and the text scanner that works on the same buffer. Writers
 * put bytes at pos and move it on; a flip turns what was written into the readable part, from 0 up
 * to limit, and readers then move pos towards limit. Two helpers supply the streams: one has a
 * buffer allocated, the other lies over the bytes of a given text. Many checks look at pos as well
 * as at the result, because some refusals leave it alone while others have already moved it.
 */
#include "util/bytestream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "util/text_scanner.h"

namespace {

// An owned stream of the given capacity, released at scope end.
class BytestreamTestOwned {
 public:
  // A null buffer with a capacity makes init allocate one. The check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a constructor.
  explicit BytestreamTestOwned(int32_t capacity) { EXPECT_EQ(bytestream_init(nullptr, 0, 0, capacity, &bs), 0); }
  // The 1 asks for the buffer to be freed; for a stream over somebody else's buffer the tests pass
  // 0.
  ~BytestreamTestOwned() { bytestream_release(1, &bs); }
  bytestream bs;
};

// A stream reading the given text (without its terminator unless asked).
struct BytestreamTestText {
  explicit BytestreamTestText(const std::string& text, bool with_terminator = false) : bytes(text.begin(), text.end()) {
    if (with_terminator) bytes.push_back(0);
    // Taken before the extra byte is added, so limit and capacity both end in front of it: an
    // empty text gives 0 for both.
    const int32_t n = (int32_t)bytes.size();
    bytes.push_back(0xCC);  // never readable: keeps data() non-null for an empty text
    bytestream_init(bytes.data(), 0, n, n, &bs);
  }
  // The stream points into this vector, so it must not grow or go away while bs is in use.
  std::vector<unsigned char> bytes;
  bytestream bs;
};

// The bytes from 0 up to pos. It has to be called before a flip, which sets pos back to 0.
std::vector<unsigned char> bytestream_test_written(const bytestream& bs) {
  return std::vector<unsigned char>(bs.data, bs.data + bs.pos);
}

// Each row writes, compares the raw bytes, flips and reads back. The be24 row also shows that the
// top byte is dropped: 0xFF010203 leaves 1, 2, 3.
TEST(Bytestream, FixedWidthWritersAndReadersInBothByteOrders) {
  struct Case {
    const char* name;
    std::function<void(bytestream*)> put;
    // The expected layout in memory. Without it, a writer and a reader that mixed up the byte
    // order in the same way would still agree with each other.
    std::vector<unsigned char> bytes;
    std::function<uint64_t(bytestream*)> get;
    // Covers only what the reader takes, which may be less than was written: the block row reads
    // just its length, 2, and the cstring row reads 'h' and 'i' as 0x6869.
    uint64_t value;
  } cases[] = {
      {"u8",
       [](bytestream* b) { bytestream_put_u8(0xAB, b); },
       {0xAB},
       [](bytestream* b) { return (uint64_t)bytestream_get_u8(b); },
       0xAB},
      {"be16",
       [](bytestream* b) { bytestream_put_be16(0x0102, b); },
       {1, 2},
       [](bytestream* b) { return (uint64_t)bytestream_get_be16(b); },
       0x0102},
      {"le16",
       [](bytestream* b) { bytestream_put_le16(0x0102, b); },
       {2, 1},
       [](bytestream* b) { return (uint64_t)bytestream_get_le16(b); },
       0x0102},
      {"be24",
       [](bytestream* b) { bytestream_put_be24(0xFF010203u, b); },
       {1, 2, 3},
       [](bytestream* b) { return (uint64_t)bytestream_get_be24(b); },
       0x010203},
      {"le24",
       [](bytestream* b) { bytestream_put_le24(0x010203, b); },
       {3, 2, 1},
       [](bytestream* b) { return (uint64_t)bytestream_get_le24(b); },
       0x010203},
      {"be32",
       [](bytestream* b) { bytestream_put_be32(0x01020304, b); },
       {1, 2, 3, 4},
       [](bytestream* b) { return (uint64_t)bytestream_get_be32(b); },
       0x01020304},
      {"be32 read le",
       [](bytestream* b) { bytestream_put_be32(0x01020304, b); },
       {1, 2, 3, 4},
       [](bytestream* b) { return (uint64_t)bytestream_get_le32(b); },
       0x04030201},
      {"le32",
       [](bytestream* b) { bytestream_put_le32(0x01020304, b); },
       {4, 3, 2, 1},
       [](bytestream* b) { return (uint64_t)bytestream_get_le32(b); },
       0x01020304},
      {"be64",
       [](bytestream* b) { bytestream_put_be64(0x0102030405060708ull, b); },
       {1, 2, 3, 4, 5, 6, 7, 8},
       [](bytestream* b) { return bytestream_get_be64(b); },
       0x0102030405060708ull},
      {"le64",
       [](bytestream* b) { bytestream_put_le64(0x0102030405060708ull, b); },
       {8, 7, 6, 5, 4, 3, 2, 1},
       [](bytestream* b) { return bytestream_get_le64(b); },
       0x0102030405060708ull},
      {"block",
       [](bytestream* b) { bytestream_put_block_be32("ab", 2, b); },
       {0, 0, 0, 2, 'a', 'b'},
       [](bytestream* b) { return (uint64_t)bytestream_get_be32(b); },
       2},
      {"reversed",
       [](bytestream* b) { bytestream_put_bytes_reversed("abc", 3, b); },
       {'c', 'b', 'a'},
       [](bytestream* b) { return (uint64_t)bytestream_get_u8(b); },
       'c'},
      {"fill",
       [](bytestream* b) {
         // The value comes first, then the count: three bytes of 7, not seven bytes of 3.
         bytestream_put_fill(7, 3, b);
         bytestream_put_zero(b);
       },
       {7, 7, 7, 0},
       [](bytestream* b) { return (uint64_t)bytestream_get_be32(b); },
       0x07070700},
      {"cstring",
       [](bytestream* b) { EXPECT_EQ(bytestream_put_cstring("hi", b), 3); },
       {'h', 'i', 0},
       [](bytestream* b) { return (uint64_t)bytestream_get_be16(b); },
       0x6869},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytestreamTestOwned s(16);
    c.put(&s.bs);
    EXPECT_EQ(bytestream_test_written(s.bs), c.bytes);
    bytestream_flip(&s.bs);
    EXPECT_EQ(bytestream_remaining(&s.bs), (int32_t)c.bytes.size());
    EXPECT_EQ(c.get(&s.bs), c.value);
  }
}

// The readers have to take the fields in the order they were written. Nothing remaining at the end
// shows that they consumed as many bytes as the writers produced.
TEST(Bytestream, DoublesArraysAndPairsRoundTrip) {
  BytestreamTestOwned s(64);
  bytestream_put_double(-2.5, &s.bs);
  for (uint32_t v : {1u, 2u, 3u, 4u}) bytestream_put_be32(v, &s.bs);
  for (uint16_t v : {0x0102, 0x0304}) bytestream_put_le16(v, &s.bs);
  const unsigned char raw[4] = {9, 8, 7, 6};
  EXPECT_EQ(bytestream_put_raw4(raw, &s.bs), 4);
  bytestream_flip(&s.bs);
  EXPECT_EQ(bytestream_get_double(&s.bs), -2.5);
  bytestream_u32_pair pairs[2];
  // Four single numbers are read as two pairs, (1, 2) and (3, 4).
  bytestream_get_be32_pairs(pairs, 2, &s.bs);
  EXPECT_EQ(pairs[0].first, 1u);
  EXPECT_EQ(pairs[0].second, 2u);
  EXPECT_EQ(pairs[1].second, 4u);
  uint16_t halves[2];
  bytestream_get_le16_array(halves, 2, &s.bs);
  EXPECT_EQ(halves[1], 0x0304);
  unsigned char back[4];
  bytestream_get_raw4(back, &s.bs);
  EXPECT_EQ(memcmp(back, raw, 4), 0);
  EXPECT_EQ(bytestream_remaining(&s.bs), 0);
}

TEST(Bytestream, ReservedLengthIsFilledInLater) {
  BytestreamTestOwned s(32);
  // Filler moves pos to 10, so the position returned below cannot be confused with the 0 passed
  // in.
  bytestream_put_fill(0xEE, 10, &s.bs);
  // Called with offset 0, it appends four bytes at pos and returns where they begin. The caller
  // keeps that 10 to fill in the real value later; pos moves on to 14.
  EXPECT_EQ(bytestream_put_be32_at(-1, 0, &s.bs), 10);
  EXPECT_EQ(bytestream_pos(&s.bs), 14);
  bytestream_put_u8(1, &s.bs);
  // Now it overwrites bytes 10 to 13, returns the 4 bytes written and leaves pos at 15, so that
  // appending can continue.
  EXPECT_EQ(bytestream_put_be32_at(0xA1B2C3D4, 10, &s.bs), 4);
  EXPECT_EQ(bytestream_pos(&s.bs), 15);
  const std::vector<unsigned char> got = bytestream_test_written(s.bs);
  EXPECT_EQ(std::vector<unsigned char>(got.begin() + 10, got.end()),
            (std::vector<unsigned char>{0xA1, 0xB2, 0xC3, 0xD4, 1}));
  // 29 + 4 = 33, one more than the 32 bytes there are.
  EXPECT_EQ(bytestream_put_be32_at(5, 29, &s.bs), -1) << "would pass the capacity";
  EXPECT_EQ(bytestream_put_be32_at(5, -2, &s.bs), -1);
}

// The checked transfers do all or nothing: when the count does not fit, neither pos nor a single
// byte changes.
TEST(Bytestream, CheckedReadsAndWritesRefuseWithoutMoving) {
  unsigned char data[4] = {1, 2, 3, 4};
  bytestream bs;
  ASSERT_EQ(bytestream_init(data, 0, 4, 4, &bs), 0);
  unsigned char out[8];
  EXPECT_EQ(bytestream_get_bytes_checked(out, 5, &bs), -1);
  EXPECT_EQ(bytestream_pos(&bs), 0);
  EXPECT_EQ(bytestream_get_bytes_checked(out, 4, &bs), 4);
  EXPECT_EQ(bytestream_remaining(&bs), 0);

  bytestream_rewind(&bs);
  EXPECT_EQ(bytestream_put_bytes_checked("abcde", 5, &bs), -1);
  EXPECT_EQ(bytestream_pos(&bs), 0);
  // The refused write would have put 'a' here first.
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(bytestream_put_bytes_checked("abcd", 4, &bs), 4);
  EXPECT_EQ(bytestream_space(&bs), 0);
}

// The length comes from the data itself, so it is held against both the bytes that remain after it
// and the room in the output.
TEST(Bytestream, BlockLengthFromDataIsBounded) {
  struct Case {
    const char* name;
    std::vector<unsigned char> data;
    // The room the call is told about. It must not exceed the 8 bytes of out, and is smaller in
    // some rows to force a refusal.
    int32_t out_cap;
    // The length of the block, or -1. Four bytes of 0xFF are -1 when taken as a signed number, so
    // a check for "not too long" alone would let them through.
    int32_t want;
  } cases[] = {
      {"fits", {0, 0, 0, 3, 'a', 'b', 'c', 'z'}, 8, 3},
      {"empty block", {0, 0, 0, 0}, 0, 0},
      {"exactly the output", {0, 0, 0, 3, 'a', 'b', 'c'}, 3, 3},
      {"longer than remains", {0, 0, 0, 5, 'a', 'b', 'c'}, 8, -1},
      {"longer than the output", {0, 0, 0, 3, 'a', 'b', 'c'}, 2, -1},
      {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 8, -1},
      {"no room for the length", {0, 0, 0}, 8, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    bytestream bs;
    ASSERT_EQ(bytestream_init(c.data.data(), 0, (int32_t)c.data.size(), (int32_t)c.data.size(), &bs), 0);
    char out[8] = {};
    EXPECT_EQ(bytestream_get_block_be32(out, c.out_cap, &bs), c.want);
    if (c.want < 0) {
      // The four length bytes are given back too, so the caller finds the stream as it was before
      // the call.
      EXPECT_EQ(bytestream_pos(&bs), 0);
    } else {
      EXPECT_EQ(bytestream_pos(&bs), 4 + c.want);
      EXPECT_EQ(std::string(out, (size_t)c.want), std::string("abc", (size_t)c.want));
    }
  }
}

TEST(Bytestream, CStringReadsAreBoundedBySizeAndLimit) {
  struct Case {
    const char* name;
    // Rows with a zero byte inside give the length explicitly, since a string made from a plain
    // literal would end at the first zero.
    std::string data;
    // Counts the terminator: "abc" just fits into 4, "abcd" is refused with -3.
    int32_t size;
    int want;
    std::string text;
    // A terminator is consumed along with the text, hence 4 after "abc"; without one the text ends
    // at limit, and pos stops at 3. A text that is too long leaves pos at 0.
    int32_t pos_after;
  } cases[] = {
      {"terminated", std::string("abc\0def", 7), 8, 0, "abc", 4},
      {"exactly size-1", std::string("abc\0", 4), 4, 0, "abc", 4},
      {"too long", std::string("abcd\0", 5), 4, -3, "", 0},
      {"unterminated within limit", "abc", 8, 0, "abc", 3},
      {"at limit", "", 8, -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BytestreamTestText t(c.data);
    char out[8] = {};
    EXPECT_EQ(bytestream_get_cstring(out, c.size, &t.bs), c.want);
    if (c.want == 0) {
      EXPECT_EQ(std::string(out), c.text);
    }
    EXPECT_EQ(bytestream_pos(&t.bs), c.pos_after);
  }
}

// An append needs room for its terminator, but neither the result nor pos counts it, so the next
// append writes over it.
TEST(Bytestream, FormattedAppendsFitOrLeavePosUnchanged) {
  BytestreamTestOwned s(12);
  EXPECT_EQ(bytestream_printf(&s.bs, "%s-%d", "ab", 7), 4);
  EXPECT_EQ(bytestream_pos(&s.bs), 4);
  EXPECT_EQ(bytestream_printf(&s.bs, "%s", "12345678"), -1) << "8 characters and the terminator need 9";
  EXPECT_EQ(bytestream_pos(&s.bs), 4);
  EXPECT_EQ(bytestream_put_text_int(-1234567, &s.bs), -1) << "8 characters, 8 bytes of space";
  // Seven characters and the terminator exactly fill the 8 bytes left after "ab-7". Then pos is 11
  // of 12, and even "1" needs two bytes.
  EXPECT_EQ(bytestream_put_text_int(-123456, &s.bs), 7);
  EXPECT_EQ(bytestream_pos(&s.bs), 11);
  EXPECT_EQ(bytestream_put_text_int(1, &s.bs), -1) << "no room for the terminator";

  BytestreamTestOwned t(64);
  // One more than 2 to the power of 53, a number a double cannot hold, so a conversion by way of
  // double would change the last digit.
  EXPECT_EQ(bytestream_put_text_int64(-9007199254740993LL, &t.bs), 17);
  // Six decimals are written: "1.500000" has 8 characters, which with the 17 before it make the 25
  // checked below.
  EXPECT_EQ(bytestream_put_text_double(1.5, &t.bs), 8);
  ASSERT_EQ(bytestream_flip_text(&t.bs), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(t.bs.data), "-90071992547409931.500000");
  EXPECT_EQ(bytestream_remaining(&t.bs), 25);
}

// flip_text puts a zero byte behind the text before it flips. With 4 of 4 bytes used there is no
// place for it, and the answer is -3 with pos unchanged.
TEST(Bytestream, FlipTextNeedsRoomForTheTerminator) {
  BytestreamTestOwned s(4);
  bytestream_put_bytes("abcd", 4, &s.bs);
  EXPECT_EQ(bytestream_flip_text(&s.bs), -3);
  EXPECT_EQ(bytestream_pos(&s.bs), 4);
  // Gives up the 'd', whose place the terminator then takes.
  bytestream_set_pos(3, &s.bs);
  EXPECT_EQ(bytestream_flip_text(&s.bs), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(s.bs.data), "abc");
  EXPECT_EQ(bytestream_remaining(&s.bs), 3);
}

TEST(Bytestream, CursorMovesStayInBounds) {
  BytestreamTestText t("0123456789");
  bytestream* bs = &t.bs;
  bytestream_advance(4, bs);
  EXPECT_EQ(bytestream_pos(bs), 4);
  // 4 - 10 would be negative, so pos stops at 0; the step of 50 below stops at limit.
  bytestream_advance(-10, bs);
  EXPECT_EQ(bytestream_pos(bs), 0);
  bytestream_advance(50, bs);
  EXPECT_EQ(bytestream_pos(bs), 10);
  bytestream_skip(50, bs);
  EXPECT_EQ(bytestream_pos(bs), 10) << "capacity 10";
  bytestream_set_pos(6, bs);
  EXPECT_EQ(*bytestream_cur(bs), '6');
  // Moves the four unread bytes to the front, so that pos is 0 and limit 4.
  bytestream_compact(bs);
  EXPECT_EQ(bytestream_pos(bs), 0);
  EXPECT_EQ(bytestream_remaining(bs), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bs->data), 4), "6789");
  bytestream_seek_end(bs);
  EXPECT_EQ(bytestream_remaining(bs), 0);
  bytestream_set_pos(1, bs);
  bytestream_move(3, 1, bs);  // "6789" -> "6" + "67" + "89" shifted by two
  EXPECT_EQ(bytestream_pos(bs), 3);
  // The bytes at 1 to 3, "789", now lie at 3 to 5, and limit moves by the same 3 - 1 = 2, from 4
  // to 6. Source and target overlap, so the copy has to allow for that.
  EXPECT_EQ(bs->limit, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bs->data) + 3, 3), "789");

  unsigned char buf[10] = {0, 0, 'x', 'y', 'z'};
  bytestream off;
  // The end is counted from the start of buf, not from the offset: 5 - 2 = 3 readable bytes, and
  // data points at the 'x'.
  ASSERT_EQ(bytestream_init(buf, 2, 5, 8, &off), 0);
  EXPECT_EQ(bytestream_remaining(&off), 3);
  EXPECT_EQ(bytestream_get_u8(&off), 'x');
  bytestream_release(0, &off);
  EXPECT_EQ(off.data, buf + 2) << "a wrapped buffer stays with its owner";
  EXPECT_EQ(bytestream_init(nullptr, 0, 0, -1, &off), -1);
}

TEST(Bytestream, FileTransfersGoThroughTheBuffer) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  BytestreamTestOwned s(8);
  bytestream_put_bytes("hello", 5, &s.bs);
  // No flip comes first: what is written to the file is the part up to pos.
  EXPECT_EQ(bytestream_write_to_file(f, &s.bs), 5);
  // C requires a repositioning between writing to a file and reading from it; this one also goes
  // back to the start.
  rewind(f);
  BytestreamTestOwned in(4);
  EXPECT_EQ(bytestream_put_from_file(f, 10, &in.bs), 4) << "never more than the space left";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in.bs.data), 4), "hell");
  fclose(f);
}

// The patterns aim at the edges: "abd" must get past the partial match at 0, "dab" ends on the
// last byte, "dabx" would run past it, an empty pattern matches at 0, and the last pattern is
// longer than the text.
TEST(TextScanner, MemFindFindsTheFirstWholeOccurrence) {
  const std::string hay = "abcabdab";
  struct Case {
    std::string pattern;
    int want;
  } cases[] = {{"abd", 3}, {"ab", 0}, {"b", 1}, {"dab", 5}, {"abx", -1}, {"dabx", -1}, {"", 0}, {"abcabdabz", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const unsigned char* hit = mem_find(hay.data(), hay.size(), c.pattern.data(), c.pattern.size());
    // Turns the pointer into an offset, with -1 for no match.
    EXPECT_EQ(hit ? (int)(hit - reinterpret_cast<const unsigned char*>(hay.data())) : -1, c.want);
  }
}

TEST(TextScanner, IntegersSkipBlanksAndStopAtFifteenDigits) {
  BytestreamTestText t(" \t 42,7");
  bytestream_set_skip_set(" \t", 2, &t.bs);
  int32_t v = 0;
  ASSERT_EQ(bytestream_scan_int(&v, &t.bs), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(*bytestream_cur(&t.bs), ',');
  EXPECT_EQ(bytestream_scan_int(&v, &t.bs), -1) << "a comma is no digit";
  EXPECT_EQ(v, 42);

  // Twenty digits take two calls: the first stops after 123456789012345, the second reads the five
  // that are left.
  BytestreamTestText big("12345678901234567890");
  ASSERT_EQ(bytestream_scan_int(&v, &big.bs), 0);
  EXPECT_EQ(bytestream_pos(&big.bs), 15);
  EXPECT_EQ(v, INT32_MAX) << "a value beyond 32 bits is saturated";
  ASSERT_EQ(bytestream_scan_int(&v, &big.bs), 0);
  EXPECT_EQ(v, 67890);

  BytestreamTestText hex("  1aF9 zz");
  bytestream_set_skip_set(" ", 1, &hex.bs);
  uint64_t h = 0;
  // Digits in both cases are taken, up to the blank. The second call skips that blank, meets a 'z'
  // and fails.
  ASSERT_EQ(bytestream_scan_hex(&h, &hex.bs), 0);
  EXPECT_EQ(h, 0x1AF9u);
  EXPECT_EQ(bytestream_scan_hex(&h, &hex.bs), -1);

  BytestreamTestText fl(" 3.25x");
  bytestream_set_skip_set(" ", 1, &fl.bs);
  float f = 0;
  ASSERT_EQ(bytestream_scan_float(&f, &fl.bs), 0);
  EXPECT_FLOAT_EQ(f, 3.25f);
  EXPECT_EQ(*bytestream_cur(&fl.bs), 'x');
  // A point without any digit is not a number.
  BytestreamTestText dot(".");
  EXPECT_EQ(bytestream_scan_float(&f, &dot.bs), -1);
}

// The text has to be followed by at least one more byte: "HTTP" at the very end is refused, "HTTP
// " is accepted with pos on the blank.
TEST(TextScanner, ExpectTextIgnoresCaseAndNeedsAByteAfterIt) {
  struct Case {
    std::string data;
    const char* text;
    int want;
    // Compared only for a match. Skipped blanks count: 2 of them and the 5 characters of "http/"
    // make 7.
    int32_t pos_after;
  } cases[] = {
      {"  HTTP/1.1 200", "http/", 0, 7}, {"HTTP", "http", -1, 0}, {"HTTP ", "http", 0, 4},
      {"HTXP ", "http", -1, 0},          {"HT", "http", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    BytestreamTestText t(c.data);
    bytestream_set_skip_set(" ", 1, &t.bs);
    EXPECT_EQ(bytestream_expect_text(c.text, &t.bs), c.want);
    if (c.want == 0) {
      EXPECT_EQ(bytestream_pos(&t.bs), c.pos_after);
    }
  }
}

TEST(TextScanner, DelimitedFieldsAndTextSearches) {
  BytestreamTestText t("Content-Length: 123\r\nHost: a\r\n\r\nbody");
  bytestream* bs = &t.bs;
  bytestream_set_skip_set(" ", 1, bs);
  bytestream_set_delimiter("\r\n", 2, bs);
  // The first line holds 15 characters up to the colon, a blank and three digits, so its "\r\n"
  // begins at 19 and the next line at 21.
  EXPECT_EQ(bytestream_find_delimiter(bs), 19);
  EXPECT_EQ(bytestream_find_before_delimiter("Length", bs), 8);
  EXPECT_EQ(bytestream_find_before_delimiter("Host", bs), -1) << "behind the delimiter";
  int32_t len = 0;
  ASSERT_EQ(bytestream_scan_text_int(&len, "Content-Length:", bs), 0);
  EXPECT_EQ(len, 123);
  bytestream_skip_past_delimiter(bs);
  EXPECT_EQ(bytestream_pos(bs), 21);
  char host[8];
  // "Host: a" and its terminator fill the 8 bytes of host exactly.
  ASSERT_EQ(bytestream_scan_until(host, sizeof host, '\r', bs), 0);
  EXPECT_STREQ(host, "Host: a");
  // scan_until stepped over the '\r' it stopped at; the blank line's pair follows.
  ASSERT_EQ(bytestream_skip_past_text("\r\n", bs), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytestream_cur(bs)), 4), "body");
  EXPECT_EQ(bytestream_skip_past_text("nothere", bs), -1);
  EXPECT_EQ(bytestream_find_delimiter(bs), -1);
  bytestream_skip_past_delimiter(bs);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytestream_cur(bs)), 4), "body") << "stays without a delimiter";
  EXPECT_EQ(bytestream_find_before_delimiter("body", bs), -1) << "no delimiter follows";
  bytestream_set_delimiter("", 0, bs);
  EXPECT_EQ(bytestream_find_delimiter(bs), bytestream_pos(bs)) << "an empty delimiter matches at pos";
  bytestream_seek_end(bs);
  // With nothing left to read there is no field, not even an empty one.
  EXPECT_EQ(bytestream_scan_until(host, sizeof host, '\r', bs), -1);
}

TEST(TextScanner, TextOffsetStopsAtTheTerminatorAndLimit) {
  BytestreamTestText t(std::string("key=1\0key=2", 11));
  EXPECT_EQ(bytestream_find_text_offset("=1", &t.bs), 3);
  EXPECT_EQ(bytestream_find_text_offset("=2", &t.bs), -1) << "behind the terminator";
  char out[8];
  // Steps over "key=" and copies up to the terminator, which it consumes: pos is now 6.
  ASSERT_EQ(bytestream_scan_text_cstring(out, sizeof out, "key=", &t.bs), 0);
  EXPECT_STREQ(out, "1");
  // The result counts from pos, not from the start of the data: the match lies at 9, and 9 - 6 =
  // 3.
  EXPECT_EQ(bytestream_find_text_offset("=2", &t.bs), 3);
  BytestreamTestText unterminated("abc");
  EXPECT_EQ(bytestream_find_text_offset("c", &unterminated.bs), 2);
  // The 'd' would have to come from beyond limit, so the partial match at the end does not count.
  EXPECT_EQ(bytestream_find_text_offset("cd", &unterminated.bs), -1);
}

TEST(TextScanner, ScanUntilCutsAtSizeAndStepsOneMore) {
  BytestreamTestText t("abcdefgh;x");
  char out[4];
  // Three characters and a terminator fill out. The step that normally passes the delimiter passes
  // the 'd' here, which is therefore in neither this field nor the next.
  ASSERT_EQ(bytestream_scan_until(out, sizeof out, ';', &t.bs), 0);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(bytestream_pos(&t.bs), 4) << "past the copied bytes and one more";
  BytestreamTestText stop(";x");
  // An empty field is reported as -1, yet pos has moved past its delimiter, so another call goes
  // on with what follows.
  EXPECT_EQ(bytestream_scan_until(out, sizeof out, ';', &stop.bs), -1);
  EXPECT_EQ(bytestream_pos(&stop.bs), 1);
  BytestreamTestText tail("ab");
  // The text ends without a delimiter and still counts as a field; the extra step would lead to 3
  // and is held at 2.
  ASSERT_EQ(bytestream_scan_until(out, sizeof out, ';', &tail.bs), 0);
  EXPECT_EQ(bytestream_pos(&tail.bs), 2) << "kept within limit";
}

}  // namespace
