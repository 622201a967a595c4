/*
 * Tests the byte ring and the element ring: how they count space, wrap at the end of storage,
 * convert typed values, search, and move data to and from files. Most byte-ring tests use RingAt
 * to start both indexes near the end, so that the data is split in two pieces. Writes either fit
 * whole or change nothing, and peeks leave the read index alone while reads advance it.
 * RingDiskBudget makes file writes stop part way, to show that unwritten data stays in the ring.
 */
#include "util/ringbuf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace {

// Lets a budget of bytes through, then fails every write (a disk that fills up).
struct RingDiskBudget : plat::WriteFaultSource {
  explicit RingDiskBudget(int64_t bytes) : left(bytes) {}
  // Grants the smaller of the request and what is left, and -1 once nothing is left. With a budget
  // of 4, two requests for 3 bytes get 3 and then 1, and a third fails.
  int64_t Allow(size_t len) override {
    if (left <= 0) return -1;
    int64_t n = static_cast<int64_t>(len) < left ? static_cast<int64_t>(len) : left;
    left -= n;
    return n;
  }
  // Open to the tests so that they can refill the budget while the fault source is installed.
  int64_t left;
};

// Reads from the start whatever the current position, and leaves the file at its end.
std::string RingFileText(FILE* f) {
  rewind(f);
  std::string text;
  char buf[64];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

// A ring of the given size whose read/write indexes start at start, so tests
// can put the wrap point wherever they need it.
struct RingAt {
  // The ring works directly on this object's storage, so a copied RingAt would have a ring that
  // still points into the original.
  explicit RingAt(int32_t size, int32_t start = 0) : storage(static_cast<size_t>(size), 0xEE) {
    ringbuf_init(storage.data(), start, start, size, &ring);
  }
  std::vector<uint8_t> storage;
  RingBuf ring;
};

TEST(RingBufTest, CapacityAndContiguousSpaceTable) {
  struct Case {
    int32_t size, read, write;
    int32_t used, free_space, used_contig, free_contig;
  };
  // Used is (write - read) modulo the size, and free is size - 1 - used, because equal indexes
  // must mean empty. With read 6 and write 2 that is 4 used, of which 2 lie before the end of
  // storage, and 3 free.
  const Case cases[] = {
      {8, 0, 0, 0, 7, 0, 7},  // empty at 0: last slot stays unused
      {8, 0, 7, 7, 0, 7, 0},  // read 0, write size-1: full
      {8, 3, 3, 0, 7, 0, 5},  // empty mid-ring: free to the end of storage
      {8, 6, 2, 4, 3, 2, 3},  // wrapped data
      {8, 2, 6, 4, 3, 4, 2},  // linear data
      {8, 3, 2, 7, 0, 5, 0},  // full, wrapped
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> storage(static_cast<size_t>(c.size));
    RingBuf r;
    ASSERT_EQ(0, ringbuf_init(storage.data(), c.read, c.write, c.size, &r));
    SCOPED_TRACE(testing::Message() << "read " << c.read << " write " << c.write);
    EXPECT_EQ(c.used, ringbuf_used(&r));
    EXPECT_EQ(c.free_space, ringbuf_free_space(&r));
    EXPECT_EQ(c.used_contig, ringbuf_used_contiguous(&r));
    EXPECT_EQ(c.free_contig, ringbuf_free_contiguous(&r));
  }
}

TEST(RingBufTest, SizeEightHoldsSevenAndWritesAreAllOrNothing) {
  RingBuf r;
  // With no buffer given, the ring gets its own storage, which ringbuf_reset(1, ...) gives up at
  // the end.
  ASSERT_EQ(0, ringbuf_init(nullptr, 0, 0, 8, &r));
  const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(-1, ringbuf_write(eight, 8, &r));
  EXPECT_EQ(0, ringbuf_used(&r));
  EXPECT_EQ(0, ringbuf_write(eight, 7, &r));
  EXPECT_EQ(7, ringbuf_used(&r));
  EXPECT_EQ(-1, ringbuf_write_u8(9, &r));
  // Only accepted bytes are counted: the refused writes of 8 bytes and of 1 byte add nothing.
  EXPECT_EQ(7, ringbuf_total_written(&r));
  // Unlike ringbuf_write, this reports how many bytes went in, so a full ring gives 0 and not -1.
  EXPECT_EQ(0, ringbuf_write_some(eight, 3, &r));
  ringbuf_reset(1, &r);
  EXPECT_EQ(0, r.size);
  EXPECT_EQ(nullptr, r.data);
}

TEST(RingBufTest, WriteAcrossTheEndSplitsAndWraps) {
  RingAt a(8, 5);
  const uint8_t in[5] = {'a', 'b', 'c', 'd', 'e'};
  ASSERT_EQ(0, ringbuf_write(in, 5, &a.ring));
  // Three bytes fill slots 5 to 7 and two go to slots 0 and 1, so the next write lands at 2.
  EXPECT_EQ(2, a.ring.write);
  EXPECT_EQ(0, memcmp(a.storage.data() + 5, "abc", 3));
  EXPECT_EQ(0, memcmp(a.storage.data(), "de", 2));
  uint8_t out[5] = {};
  EXPECT_EQ(0, ringbuf_read(out, 5, &a.ring));
  EXPECT_EQ(0, memcmp(out, in, 5));
  EXPECT_EQ(0, ringbuf_used(&a.ring));
  EXPECT_EQ(5, ringbuf_total_read(&a.ring));
  // The wrapped bytes viewed linearly through the scratch area.
  ASSERT_EQ(0, ringbuf_write(in, 5, &a.ring));
  // The offset counts from the read index, not from the start of storage: offset 1 skips the 'a'.
  uint8_t* view = ringbuf_contig_at(1, 4, &a.ring);
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0, memcmp(view, "bcde", 4));
}

TEST(RingBufTest, TypedReadsBigAndLittleEndianAcrossTheWrap) {
  // In eight slots, starts 5, 6 and 7 split the four bytes as 3 + 1, 2 + 2 and 1 + 3; start 0
  // leaves them whole.
  for (int32_t start : {0, 5, 6, 7}) {
    SCOPED_TRACE(start);
    RingAt a(8, start);
    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(0, ringbuf_write(bytes, 4, &a.ring));
    uint32_t peeked = 0, be = 0, le = 0;
    // The peek does not consume, so the big-endian read that follows gets the same four bytes from
    // the same place.
    ringbuf_peek_le32(&peeked, &a.ring);
    EXPECT_EQ(0x78563412u, peeked);
    ringbuf_read_be32(&be, &a.ring);
    EXPECT_EQ(0x12345678u, be);
    EXPECT_EQ(0, ringbuf_used(&a.ring));
    ASSERT_EQ(0, ringbuf_write(bytes, 4, &a.ring));
    ringbuf_read_le32(&le, &a.ring);
    EXPECT_EQ(0x78563412u, le);
    EXPECT_EQ(0, ringbuf_used(&a.ring));
  }
}

TEST(RingBufTest, TypedReadWithTooFewBytesDoesNotMove) {
  RingAt a(8, 6);
  const uint8_t bytes[3] = {1, 2, 3};
  ASSERT_EQ(0, ringbuf_write(bytes, 3, &a.ring));
  uint32_t v = 0;
  // Three stored bytes cannot fill a 32-bit value. The read returns 0 and takes none of them, so a
  // caller can try again when more have arrived.
  EXPECT_EQ(0, ringbuf_read_be32(&v, &a.ring));
  EXPECT_EQ(3, ringbuf_used(&a.ring));
  EXPECT_EQ(0, ringbuf_read_le32(&v, &a.ring));
  EXPECT_EQ(6, a.ring.read);
  // An empty, tiny ring reads nothing outside its storage (ASan watches).
  RingBuf tiny;
  ringbuf_init(nullptr, 0, 0, 2, &tiny);
  uint64_t big = 0;
  EXPECT_EQ(0, ringbuf_read_be64(&big, &tiny));
  ringbuf_reset(1, &tiny);
}

TEST(RingBufTest, TypedWritesRoundTrip) {
  RingBuf r;
  ringbuf_init(nullptr, 0, 0, 64, &r);
  ASSERT_EQ(0, ringbuf_write_u8(0xAB, &r));
  ASSERT_EQ(0, ringbuf_write_be16(0x1234, &r));
  ASSERT_EQ(0, ringbuf_write_le16(0x1234, &r));
  ASSERT_EQ(0, ringbuf_write_be64(0x0102030405060708ull, &r));
  ASSERT_EQ(0, ringbuf_write_le64(0x0102030405060708ull, &r));
  ASSERT_EQ(0, ringbuf_write_be32(0xFFFFFFFEu, &r));
  // Offset 0 is the single byte, 1 and 2 the big-endian pair, 3 and 4 the little-endian one, so
  // the same value shows 0x12 first at 1 and 0x34 first at 3.
  EXPECT_EQ(0x12, ringbuf_byte_at(1, &r));
  EXPECT_EQ(0x34, ringbuf_byte_at(3, &r));
  uint8_t u8 = 0;
  uint16_t be16 = 0, le16 = 0;
  uint64_t be64 = 0, le64 = 0;
  int32_t signed32 = 0;
  ringbuf_read_u8(&u8, &r);
  ringbuf_read_be16(&be16, &r);
  ringbuf_read_le16(&le16, &r);
  ringbuf_read_be64(&be64, &r);
  ringbuf_read_le64(&le64, &r);
  // The same 32 bits read into a signed variable: 0xFFFFFFFE becomes -2.
  ringbuf_read_be32(&signed32, &r);
  EXPECT_EQ(0xAB, u8);
  EXPECT_EQ(0x1234, be16);
  EXPECT_EQ(0x1234, le16);
  EXPECT_EQ(0x0102030405060708ull, be64);
  EXPECT_EQ(0x0102030405060708ull, le64);
  EXPECT_EQ(-2, signed32);
  EXPECT_EQ(0, ringbuf_used(&r));
  ringbuf_reset(1, &r);
}

TEST(RingBufTest, PairsAreConvertedWordByWord) {
  RingBuf r;
  ringbuf_init(nullptr, 0, 0, 32, &r);
  const uint8_t bytes[16] = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
  ASSERT_EQ(0, ringbuf_write(bytes, 16, &r));
  uint32_t words[4] = {};
  // Two pairs are four words, 16 bytes. Each word is converted by itself; swapping a pair as one
  // 64-bit value would exchange its two words.
  ringbuf_read_be32_pairs(words, 2, &r);
  EXPECT_EQ(1u, words[0]);
  EXPECT_EQ(4u, words[3]);
  EXPECT_EQ(0, ringbuf_used(&r));
  ringbuf_reset(1, &r);
}

TEST(RingBufTest, StringsWithAndWithoutNul) {
  RingAt a(8, 6);
  // The length is given by hand because strlen would stop at the embedded NUL and drop "cd".
  ASSERT_EQ(0, ringbuf_write("ab\0cd", 5, &a.ring));
  char out[8];
  memset(out, 'x', sizeof(out));
  // The count includes the NUL. The read below consumes those three bytes as well, leaving only
  // "cd".
  EXPECT_EQ(3, ringbuf_peek_string(out, sizeof(out), &a.ring));
  EXPECT_STREQ("ab", out);
  EXPECT_EQ(0, ringbuf_read_string(out, sizeof(out), &a.ring));
  EXPECT_EQ(2, ringbuf_used(&a.ring));

  RingAt b(8);
  ASSERT_EQ(0, ringbuf_write("abc", 3, &b.ring));
  memset(out, 'x', sizeof(out));
  // Without a stored NUL the result is just the bytes, so the caller must use the count and
  // terminate the text itself.
  EXPECT_EQ(3, ringbuf_peek_string(out, sizeof(out), &b.ring));
  EXPECT_EQ('x', out[3]);  // no NUL written
  // A destination smaller than the stored text is never overrun.
  char small[2];
  EXPECT_EQ(2, ringbuf_peek_string(small, sizeof(small), &b.ring));
}

TEST(RingBufTest, SearchAndTailMatchTable) {
  struct Case {
    const char* stored;
    int32_t start;
    const char* pattern;
    int32_t window;
    int32_t find;
    int32_t tail;
  };
  // find is the offset of the pattern within the first window bytes, or -1. tail is how many bytes
  // at the end of that window match the beginning of the pattern, up to a complete match, as in
  // the row with 4. A reader that gets -1 and 3 knows that a delimiter may have begun three bytes
  // back.
  const Case cases[] = {
      {"xx\r\n\r\nbody", 0, "\r\n\r\n", 10, 2, 0},
      {"x\r\n\r", 0, "\r\n\r\n", 4, -1, 3},   // delimiter split between reads
      {"x\r\n\r", 14, "\r\n\r\n", 4, -1, 3},  // same, across the wrap
      {"ab\r\n\r\n", 13, "\r\n\r\n", 6, 2, 4},
      {"abcd", 0, "abcd", 3, -1, 3},  // window shorter than the pattern: no find, a partial tail
      {"abcd", 0, "cdef", 4, -1, 2},
      {"zzzz", 0, "\r\n", 4, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RingAt a(16, c.start);
    ASSERT_EQ(0, ringbuf_write(c.stored, static_cast<int32_t>(strlen(c.stored)), &a.ring));
    EXPECT_EQ(c.find, ringbuf_find_str_in(c.pattern, c.window, &a.ring));
    EXPECT_EQ(c.tail, ringbuf_tail_match(c.pattern, c.window, &a.ring));
  }
}

TEST(RingBufTest, CopiesBetweenRings) {
  RingAt src(8, 6), dst(8, 3);
  ASSERT_EQ(0, ringbuf_write("hello", 5, &src.ring));
  // The source wraps after "he" while the target holds all five bytes in one piece, so the two
  // sides need different splits.
  EXPECT_EQ(5, ringbuf_copy_to(&src.ring, 5, &dst.ring));
  EXPECT_EQ(5, ringbuf_used(&src.ring));  // source not consumed
  char out[6] = {};
  ringbuf_peek_checked(out, 5, &dst.ring);
  EXPECT_STREQ("hello", out);
  // Five of the target's seven usable slots are taken, so two are free and the copy is refused
  // whole.
  EXPECT_EQ(-1, ringbuf_copy_to(&src.ring, 5, &dst.ring));  // target lacks room

  RingAt tail(16);
  // Takes the target first, the reverse of ringbuf_copy_to, and copies the last three bytes of the
  // source.
  EXPECT_EQ(0, ringbuf_copy_tail_from(3, 3, &tail.ring, &src.ring));
  char t[4] = {};
  ringbuf_peek(t, 3, &tail.ring);
  EXPECT_STREQ("llo", t);
}

TEST(RingBufTest, FileFillAndDrain) {
  FILE* f = tmpfile();
  ASSERT_NE(nullptr, f);
  fputs("0123456789", f);
  rewind(f);
  RingAt a(8, 5);
  // Seven slots are free, so a request for 8 returns 0 without reading from the file: the next
  // call still gets "012345" from the beginning.
  EXPECT_EQ(0, ringbuf_fill_from_file(f, 8, &a.ring));  // more than fits
  EXPECT_EQ(6, ringbuf_fill_from_file(f, 6, &a.ring));
  FILE* out = tmpfile();
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(6, ringbuf_drain_to_file(out, 6, &a.ring));
  EXPECT_EQ(0, ringbuf_used(&a.ring));
  rewind(out);
  char buf[8] = {};
  ASSERT_EQ(6u, fread(buf, 1, 6, out));
  EXPECT_STREQ("012345", buf);
  fclose(out);
  fclose(f);
}

TEST(RingBufTest, AFullDiskKeepsTheUnwrittenBytes) {
  RingAt a(8, 5);  // "abcdef" wraps after three bytes
  ASSERT_EQ(0, ringbuf_write("abcdef", 6, &a.ring));
  FILE* out = tmpfile();
  ASSERT_NE(nullptr, out);
  {
    RingDiskBudget disk(4);  // the write across the wrap is torn
    plat::ScopedWriteFaultSource fault(&disk);
    // The three bytes before the wrap go out whole and the budget allows one of the next three,
    // hence 4. A peek consumes nothing, even what was written.
    EXPECT_EQ(4, ringbuf_peek_to_file(out, 6, &a.ring));
    EXPECT_EQ(6, ringbuf_used(&a.ring));
    // Moves back so that the drain writes over the four peeked bytes instead of adding them a
    // second time.
    rewind(out);
    disk.left = 4;
    EXPECT_EQ(4, ringbuf_drain_to_file(out, 6, &a.ring));
    EXPECT_EQ(2, ringbuf_used(&a.ring));
    EXPECT_EQ(0, ringbuf_drain_to_file(out, 2, &a.ring));  // the disk is full now
    EXPECT_EQ(2, ringbuf_used(&a.ring));
  }
  // The fault source is gone with its scope, so the two kept bytes follow the first four and the
  // file reads "abcdef" with no gap or repeat.
  EXPECT_EQ(2, ringbuf_drain_to_file(out, 2, &a.ring));
  EXPECT_EQ(0, ringbuf_used(&a.ring));
  EXPECT_EQ("abcdef", RingFileText(out));
  fclose(out);

  ElemRing r;
  ASSERT_EQ(0, elemring_init(nullptr, ELEMRING_I16, 2, 0, 0, 8, &r));
  const int16_t in[3] = {1, 2, 3};
  ASSERT_EQ(0, elemring_write(in, 3, &r));
  FILE* eout = tmpfile();
  ASSERT_NE(nullptr, eout);
  {
    RingDiskBudget disk(3);  // one element and half of the next
    plat::ScopedWriteFaultSource fault(&disk);
    // Three bytes hold one whole 16-bit element and half of another. Only whole elements count as
    // drained, so the torn one stays in the ring with the third.
    EXPECT_EQ(1, elemring_drain_to_file(eout, 3, &r));
    EXPECT_EQ(2, elemring_used(&r));
  }
  elemring_reset(1, &r);
  fclose(eout);
}

TEST(ElemRingTest, ShortReadModesAndReset) {
  ElemRing r;
  ASSERT_EQ(0, elemring_init(nullptr, ELEMRING_I16, 2, 0, 0, 8, &r));
  const int16_t in[3] = {-1, 2, -300};
  ASSERT_EQ(0, elemring_write(in, 3, &r));
  int16_t out[5] = {};
  // By default, asking for more than is stored fails outright; with short reads on, the same call
  // returns the three elements there are.
  EXPECT_EQ(-1, elemring_read(out, 5, &r));
  elemring_set_short_read_mode(1, &r);
  EXPECT_EQ(3, elemring_read(out, 5, &r));
  EXPECT_EQ(-300, out[2]);
  EXPECT_EQ(0xFFFFFFFFu, elemring_value_at(0, &r));  // sign-extended
  EXPECT_EQ(static_cast<uint32_t>(-300), elemring_value_at(2, &r));
  // elemring_read leaves elements in place, so three are still stored here; elemring_consume is
  // what removes them.
  EXPECT_EQ(-1, elemring_write(out, 5, &r));  // 3 + 5 > 7
  EXPECT_EQ(0, elemring_consume(3, &r));
  EXPECT_EQ(-1, elemring_consume(1, &r));
  elemring_reset(0, &r);
  EXPECT_EQ(0, r.capacity);
  // A reset clears the capacity but keeps the short-read setting.
  EXPECT_EQ(1, r.shortReadMode);
  EXPECT_EQ(-1, elemring_write(in, 1, &r));  // must be initialised again
  elemring_reset(1, &r);
}

TEST(ElemRingTest, ValueAtByType) {
  struct Case {
    int32_t type;
    int32_t size;
    uint8_t bytes[4];
    uint32_t expected;
  };
  // The same byte 0xF0 widens to 0xF0 as unsigned and to 0xFFFFFFF0 as signed. The wider rows list
  // their low byte first, so the expected values assume a little-endian machine.
  const Case cases[] = {
      {ELEMRING_U8, 1, {0xF0}, 0xF0u},
      {ELEMRING_I8, 1, {0xF0}, 0xFFFFFFF0u},
      {ELEMRING_U16, 2, {0xFE, 0xFF}, 0xFFFEu},
      {ELEMRING_U32, 4, {1, 0, 0, 0}, 1u},
  };
  for (const Case& c : cases) {
    ElemRing r;
    ASSERT_EQ(0, elemring_init(nullptr, c.type, c.size, 0, 0, 4, &r));
    // The count is in elements, not bytes: 1 takes c.size bytes from the row.
    ASSERT_EQ(0, elemring_write(c.bytes, 1, &r));
    EXPECT_EQ(c.expected, elemring_value_at(0, &r)) << c.type;
    elemring_reset(1, &r);
  }
}

}  // namespace
