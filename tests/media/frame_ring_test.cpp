// Lock order (the threaded case): the ring lock, then an event monitor's mutex.
#include "media/internal/frame_ring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/cond.h"
#include "media/media_codec_caps.h"
#include "util/ringbuf.h"
#include "util/sem.h"
#include "util/thread_record.h"

namespace {

// A copy-mode ring over its own heap buffer (the ring struct is ~10 KB).
struct FrCopyRing {
  // A null buffer with a positive size makes the ring allocate its own storage; size 0 would
  // select reference mode instead.
  explicit FrCopyRing(int32_t size) : ring(new FrameRing) { EXPECT_EQ(0, framering_init(nullptr, size, ring.get())); }
  // The destructor body runs before the unique_ptr member is destroyed, so the ring struct still
  // exists while it is being reset.
  ~FrCopyRing() { framering_reset(1, ring.get()); }
  FrameRing* operator->() { return ring.get(); }
  FrameRing* get() { return ring.get(); }
  std::unique_ptr<FrameRing> ring;
};

std::vector<uint8_t> fr_bytes(int32_t n, uint8_t fill) { return std::vector<uint8_t>(static_cast<size_t>(n), fill); }

// Returns only the unread part of the oldest frame, so consumed bytes are missing from it. Call it
// on a non-empty ring, since an empty one has a null front pointer.
std::string fr_front_text(const FrameRing* r) {
  return std::string(reinterpret_cast<const char*>(framering_front_ptr(r)),
                     static_cast<size_t>(framering_front_remaining(r)));
}

// The length stays 0. Tests that look at a header's length must set it themselves before storing
// the header.
FrameHeader fr_header(int64_t ts, int64_t ts2, int32_t type) {
  FrameHeader h{};
  h.timestamp = ts;
  h.timestamp2 = ts2;
  frameheader_set_type(&h, type);
  return h;
}

TEST(FrameRingTest, FreeSpaceKeepsOneByteBack) {
  FrCopyRing r(100);
  // The first argument selects the kind of write: 1 asks for a new frame, 0 for an append to the
  // newest one. The same flag is used by framering_put.
  EXPECT_EQ(99, framering_free_space(1, r.get()));
  const auto big = fr_bytes(100, 1);
  EXPECT_EQ(-1, framering_put(big.data(), 100, 1, r.get()));
  EXPECT_EQ(0, framering_count(r.get()));
  EXPECT_EQ(0, framering_put(big.data(), 99, 1, r.get()));
  EXPECT_EQ(1, framering_count(r.get()));
  EXPECT_EQ(99, framering_front_remaining(r.get()));

  // Headroom is reserved in front of each new frame and counts against the room.
  FrCopyRing h(100);
  ASSERT_EQ(0, framering_set_headroom(8, h.get()));
  // From 100 bytes, one is held back and 8 are headroom, which leaves 91 for the caller's data.
  EXPECT_EQ(91, framering_free_space(1, h.get()));
  ASSERT_EQ(0, framering_put("abc", 3, 1, h.get()));
  EXPECT_EQ(h->data, framering_front_ptr(h.get())) << "the headroom belongs to the frame";
  // The three bytes of data lie behind the 8 reserved ones, and the frame's length covers both
  // parts.
  EXPECT_EQ(11, framering_front_remaining(h.get()));
  EXPECT_EQ(0, memcmp("abc", h->data + 8, 3));
}

TEST(FrameRingTest, NewFrameWrapsToTheStartWhenTheTailIsShort) {
  FrCopyRing r(100);
  const auto a = fr_bytes(40, 'a');
  const auto b = fr_bytes(40, 'b');
  const auto c = fr_bytes(30, 'c');
  ASSERT_EQ(0, framering_put(a.data(), 40, 1, r.get()));  // [0, 40)
  ASSERT_EQ(0, framering_put(b.data(), 40, 1, r.get()));  // [40, 80)
  // The tail has 20 bytes left, and the oldest frame still begins at 0, so nothing can be placed
  // ahead of it. A frame is kept in one piece and is not split across the end.
  EXPECT_EQ(-1, framering_put(c.data(), 30, 1, r.get())) << "neither the tail nor the front has room";
  ASSERT_EQ(0, framering_pop(r.get()));  // the oldest now starts at 40
  ASSERT_EQ(0, framering_put(c.data(), 30, 1, r.get()));
  EXPECT_EQ(r->data, framering_newest_ptr(r.get())) << "placed at the start of the buffer";
  EXPECT_EQ(30, framering_newest_length(r.get()));
  // Wrapped: the only room left is between the new frame and the oldest.
  EXPECT_EQ(9, framering_free_space(1, r.get()));
  EXPECT_EQ("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", fr_front_text(r.get()));
  ASSERT_EQ(0, framering_pop(r.get()));
  EXPECT_EQ(std::string(30, 'c'), fr_front_text(r.get()));
}

TEST(FrameRingTest, AppendMovesAGrowingFrameToTheStart) {
  FrCopyRing r(100);
  const auto a = fr_bytes(30, 'a');
  const auto b = fr_bytes(40, 'b');
  ASSERT_EQ(0, framering_put(a.data(), 30, 1, r.get()));  // [0, 30)
  ASSERT_EQ(0, framering_put(b.data(), 40, 1, r.get()));  // [30, 70)
  ASSERT_EQ(0, framering_pop(r.get()));                   // oldest starts at 30
  ASSERT_EQ(0, framering_put(a.data(), 20, 1, r.get()));  // [70, 90)
  ASSERT_EQ(0, framering_pop(r.get()));                   // oldest starts at 70
  // 15 more bytes do not fit behind [70, 90); the frame moves to [0, 20).
  EXPECT_EQ(49, framering_free_space(0, r.get()));
  ASSERT_EQ(0, framering_put("0123456789ABCDE", 15, 0, r.get()));
  EXPECT_EQ(1, framering_count(r.get()));
  // A pointer to the newest frame taken before an append must not be used after it, because the
  // bytes may have moved, here from offset 70 to 0.
  EXPECT_EQ(r->data, framering_newest_ptr(r.get()));
  EXPECT_EQ(std::string(20, 'a') + "0123456789ABCDE", fr_front_text(r.get()));

  FrCopyRing empty(50);
  EXPECT_EQ(-1, framering_put("x", 1, 0, empty.get())) << "nothing to append to";
}

TEST(FrameRingTest, ConsumePopAndFullRing) {
  // 4096 bytes are far more than the 254 used below, so the ring fills up by frame count and not
  // by space.
  FrCopyRing r(4096);
  EXPECT_EQ(-1, framering_pop(r.get()));
  EXPECT_EQ(nullptr, framering_front_ptr(r.get()));
  EXPECT_EQ(0, framering_front_remaining(r.get()));
  EXPECT_EQ(-1, framering_consume(1, r.get()));
  for (int i = 0; i < 127; ++i) ASSERT_EQ(0, framering_put("ab", 2, 1, r.get())) << i;
  EXPECT_EQ(1, framering_is_full(r.get()));
  EXPECT_EQ(-1, framering_put("ab", 2, 1, r.get()));
  EXPECT_EQ(127, framering_count(r.get()));

  ASSERT_EQ(0, framering_consume(1, r.get()));
  EXPECT_EQ("b", fr_front_text(r.get()));
  // Only one byte is left in this frame. The excess of 4 is not charged to the next frame: the
  // count drops by exactly one.
  ASSERT_EQ(0, framering_consume(5, r.get())) << "past the end pops the frame";
  EXPECT_EQ(126, framering_count(r.get()));
  // Only slot 0 has been popped and nothing has been written since, so its old contents are still
  // there to be read again.
  ASSERT_EQ(0, framering_rewind(r.get()));
  EXPECT_EQ(127, framering_count(r.get())) << "rewind makes slot 0 readable again";
}

TEST(FrameRingTest, SplitDiscardAndTrimTheNewestFrame) {
  FrCopyRing r(64);
  ASSERT_EQ(0, framering_put("headbody", 8, 1, r.get()));
  // The argument is the length of the first half. The 8-byte frame becomes "head", which stays in
  // place, and "body", which is the newest frame from now on.
  ASSERT_EQ(0, framering_split_newest(4, r.get()));
  EXPECT_EQ(2, framering_count(r.get()));
  EXPECT_EQ("head", fr_front_text(r.get()));
  EXPECT_EQ(4, framering_newest_length(r.get()));
  EXPECT_EQ(0, memcmp("body", framering_newest_ptr(r.get()), 4));
  ASSERT_EQ(0, framering_trim_newest_front(2, r.get()));
  EXPECT_EQ(0, memcmp("dy", framering_newest_ptr(r.get()), 2));
  // With 0 the frame loses its bytes but keeps its slot, so the count stays at 2. With 1, below,
  // the slot goes as well.
  ASSERT_EQ(0, framering_discard_newest(0, r.get()));
  EXPECT_EQ(2, framering_count(r.get()));
  EXPECT_EQ(0, framering_newest_length(r.get()));
  ASSERT_EQ(0, framering_discard_newest(1, r.get()));
  EXPECT_EQ(1, framering_count(r.get()));
  ASSERT_EQ(0, framering_pop(r.get()));
  // Nothing is left after the pop, so both operations on the newest frame have to report failure.
  EXPECT_EQ(-1, framering_discard_newest(1, r.get()));
  EXPECT_EQ(-1, framering_split_newest(1, r.get()));
}

TEST(FrameRingTest, ReferenceModeKeepsPointers) {
  std::unique_ptr<FrameRing> r(new FrameRing);
  ASSERT_EQ(0, framering_init(nullptr, 0, r.get()));
  EXPECT_EQ(1, r->referenceMode);
  const char* text = "reference";
  // No bytes are copied in this mode. The caller's memory must outlive the frame, which a string
  // literal does.
  ASSERT_EQ(0, framering_put(text, 9, 1, r.get()));
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(text), framering_front_ptr(r.get()));
  ASSERT_EQ(0, framering_consume(3, r.get()));
  EXPECT_EQ("erence", fr_front_text(r.get()));
  // Consuming exactly what is left also pops the frame. The front offset has to return to 0 with
  // it, or the next frame would be read from its middle.
  ASSERT_EQ(0, framering_consume(6, r.get()));
  EXPECT_EQ(0, framering_count(r.get()));
  EXPECT_EQ(0, r->frontOffset);
  // The limit of 127 frames applies here too, even though no buffer space is used.
  for (int i = 0; i < 127; ++i) ASSERT_EQ(0, framering_put(text, 9, 1, r.get()));
  EXPECT_EQ(-1, framering_put(text, 9, 1, r.get())) << "a full ring refuses instead of emptying";
  EXPECT_EQ(127, framering_count(r.get()));
}

TEST(FrameRingTest, CopyFromRescalesTimestamps) {
  FrCopyRing src(256);
  FrCopyRing dst(256);
  ASSERT_EQ(0, framering_set_timescale(1000, src.get()));
  ASSERT_EQ(0, framering_put("frame", 5, 1, src.get()));
  FrameHeader h = fr_header(1234, -1, 0);
  // Storing a header replaces its length field as well, so the length is set to match the five
  // bytes already in the frame.
  h.length = 5;
  ASSERT_EQ(0, framering_set_newest_header(&h, src.get()));

  ASSERT_EQ(0, framering_copy_from(1, src.get(), dst.get()));
  EXPECT_EQ(1, framering_count(src.get())) << "the source keeps its frame";
  const FrameHeader* got = framering_newest_header(dst.get());
  ASSERT_NE(nullptr, got);
  // The target keeps the default timescale of 90000 while the source uses 1000, so times are
  // multiplied by 90: 1234 becomes 111060.
  EXPECT_EQ(1234 * 90, got->timestamp);
  // -1 means that no time is known, so it must pass through unscaled and not turn into -90.
  EXPECT_EQ(-1, got->timestamp2);
  EXPECT_EQ(5u, got->length);
  EXPECT_EQ("frame", fr_front_text(dst.get()));
  EXPECT_EQ(1234 * 90, dst->inBase) << "the first timed frame sets the bases";
  EXPECT_EQ(1234 * 90, dst->altOut);

  // An unknown time stays unknown; the second timestamp is rescaled too.
  FrameHeader u = fr_header(-1, 2000, 0);
  ASSERT_EQ(0, framering_set_newest_header(&u, src.get()));
  ASSERT_EQ(0, framering_copy_from(1, src.get(), dst.get()));
  EXPECT_EQ(-1, framering_newest_header(dst.get())->timestamp);
  EXPECT_EQ(180000, framering_newest_header(dst.get())->timestamp2);

  FrCopyRing empty(16);
  EXPECT_EQ(-1, framering_copy_from(1, empty.get(), dst.get()));
  // Copying a ring onto itself is refused, although `dst` has frames and would otherwise qualify
  // as a source.
  EXPECT_EQ(-1, framering_copy_from(1, dst.get(), dst.get()));
  FrCopyRing tiny(4);
  // A 4-byte ring can take 3 bytes, too few for the 5-byte frame.
  EXPECT_EQ(-1, framering_copy_from(1, src.get(), tiny.get()));
}

// A ring whose mapping is set by hand, for the rebase cases.
struct FrRebaseCase {
  const char* name;
  // Two pairs that map input time to output time: a pair turns a timestamp into out + (timestamp -
  // in). The alternate pair serves large jumps and keeps the old mapping after a counter wrap.
  int64_t in_base, out_base, alt_in, alt_out;
  FrameHeader header;
  int64_t want_ts, want_ts2;
  // The mapping expected afterwards. Rebasing a frame also moves a pair forward, so the state
  // matters as much as the returned times.
  int64_t want_in, want_out, want_alt_in, want_alt_out;
};

// In the first row, 180000 lies 90000 past the input base, so 500000 becomes 590000, and that
// point is the new base. In the jump row, 1890000 is 1889000 past the alternate input 1000, which
// gives 7000 + 1889000 = 1896000; only the alternate pair moves.
TEST(FrameRingTest, RebaseTable) {
  // Input times behave as a 32-bit counter. From 2^32 - 900 to 100 is a step of 1000, so output
  // 5000 becomes 6000, and the pair from before the wrap goes into the alternate slots.
  const int64_t two32 = int64_t{1} << 32;
  // The last two rows must change nothing: type 2 headers are not rebased, and an unknown time of
  // -1 must not be mistaken for a counter that has just wrapped.
  const FrRebaseCase cases[] = {
      {"one second on", 90000, 500000, -1, -1, fr_header(180000, 190000, 0), 590000, 600000, 180000, 590000, -1, -1},
      {"same time moves nothing", 90000, 500000, 7, 8, fr_header(90000, -1, 0), 500000, -1, 90000, 500000, 7, 8},
      {"20 s jump goes through the alternate pair", 90000, 500000, 1000, 7000,
       fr_header(90000 + 20 * 90000, 90000 + 20 * 90000 + 10, 0), 7000 + 20 * 90000 + 89000, 7000 + 20 * 90000 + 89010,
       90000, 500000, 90000 + 20 * 90000, 7000 + 20 * 90000 + 89000},
      {"counter wraps at 2^32", two32 - 900, 5000, -1, -1, fr_header(100, -1, 0), 6000, -1, 100, 6000, two32 - 900,
       5000},
      {"type 2 unchanged", 90000, 500000, -1, -1, fr_header(180000, 3, 2), 180000, 3, 90000, 500000, -1, -1},
      {"unknown time unchanged", two32 - 900, 5000, -1, -1, fr_header(-1, -1, 1), -1, -1, two32 - 900, 5000, -1, -1},
  };
  for (const FrRebaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ring for each row keeps the mapping left by one case out of the next.
    FrCopyRing r(64);
    r->inBase = c.in_base;
    r->outBase = c.out_base;
    r->altIn = c.alt_in;
    r->altOut = c.alt_out;
    // The header is rebased in place, so a copy is used and the table row stays constant.
    FrameHeader h = c.header;
    ASSERT_EQ(0, framering_rebase(&h, r.get()));
    EXPECT_EQ(c.want_ts, h.timestamp);
    EXPECT_EQ(c.want_ts2, h.timestamp2);
    EXPECT_EQ(c.want_in, r->inBase);
    EXPECT_EQ(c.want_out, r->outBase);
    EXPECT_EQ(c.want_alt_in, r->altIn);
    EXPECT_EQ(c.want_alt_out, r->altOut);
  }
}

TEST(FrameRingTest, RebasedReadersGiveAContinuousTimeline) {
  FrCopyRing r(256);
  const int64_t two32 = int64_t{1} << 32;
  // Steps of 3000 that cross the wrap: from 2^32 - 3000 to 0 is also 3000 when counted modulo
  // 2^32.
  const int64_t in[] = {two32 - 6000, two32 - 3000, 0, 3000};
  for (int64_t ts : in) {
    ASSERT_EQ(0, framering_put("f", 1, 1, r.get()));
    FrameHeader h = fr_header(ts, -1, 0);
    ASSERT_EQ(0, framering_set_newest_header(&h, r.get()));
  }
  int64_t prev = -1;
  for (int i = 0; i < 4; ++i) {
    FrameHeader out;
    // Rebasing happens on reading and moves the ring's mapping forward, so the frames are read
    // oldest first and each one once.
    ASSERT_EQ(0, framering_front_header_rebased(&out, r.get()));
    if (i > 0) {
      EXPECT_EQ(3000, out.timestamp - prev) << "frame " << i;
    }
    prev = out.timestamp;
    ASSERT_EQ(0, framering_pop(r.get()));
  }
  FrameHeader none;
  EXPECT_EQ(-1, framering_front_header_rebased(&none, r.get()));
  EXPECT_EQ(-1, framering_second_newest_header_rebased(&none, r.get()));
}

TEST(FrameRingTest, FindType0AndExtras) {
  FrCopyRing r(256);
  FrameHeader none;
  EXPECT_EQ(-1, framering_find_type0(&none, r.get()));
  // The search skips the oldest frame, so the type 0 at position 0 is passed over and the one at
  // position 3 is found.
  const int32_t types[] = {0, 3, 1, 0, 4};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(0, framering_put("x", 1, 1, r.get()));
    FrameHeader h = fr_header(i, -1, types[i]);
    // The length serves as a label here: 100 + i tells which header came back, while each frame
    // really has one byte.
    h.length = static_cast<uint32_t>(100 + i);
    ASSERT_EQ(0, framering_set_newest_header(&h, r.get()));
  }
  EXPECT_EQ(2, framering_count_type0(r.get()));
  FrameHeader out;
  ASSERT_EQ(0, framering_find_type0(&out, r.get()));
  EXPECT_EQ(103u, out.length) << "the first type 0 after the oldest";
  ASSERT_EQ(0, framering_pop(r.get()));
  ASSERT_EQ(0, framering_pop(r.get()));
  ASSERT_EQ(0, framering_pop(r.get()));
  ASSERT_EQ(0, framering_pop(r.get()));  // only type 4 is left
  EXPECT_EQ(-1, framering_find_type0(&out, r.get()));

  FrCopyRing two(64);
  ASSERT_EQ(0, framering_put("a", 1, 1, two.get()));
  FrameHeader t1 = fr_header(1, -1, 1);
  t1.length = 11;
  ASSERT_EQ(0, framering_set_newest_header(&t1, two.get()));
  ASSERT_EQ(0, framering_put("b", 1, 1, two.get()));
  FrameHeader t2 = fr_header(2, -1, 2);
  t2.length = 22;
  ASSERT_EQ(0, framering_set_newest_header(&t2, two.get()));
  // `out` is written even though the search fails. Callers must test the return value and not take
  // a filled header for a match.
  ASSERT_EQ(-1, framering_find_type0(&out, two.get()));
  EXPECT_EQ(22u, out.length) << "the header of the slot after the oldest";

  // The 32-bit extra of the oldest frame.
  EXPECT_EQ(-1, framering_take_extra(two.get()));
  // This points at the header inside the ring, not at a copy, so the changes below are visible to
  // the ring at once.
  FrameHeader* front = framering_front_header(two.get());
  frameheader_set_extra32(front, -77);
  EXPECT_EQ(-1, frameheader_extra32(front)) << "not valid until flag 24 is set";
  frameheader_set_flag(front, FRAMEHEADER_FLAG_EXTRA32, 1);
  ASSERT_EQ(0, framering_take_extra(two.get()));
  // Taking the extra stores it in the ring's lastExtra; the return value reports only success or
  // failure.
  EXPECT_EQ(-77, two->lastExtra);
  EXPECT_EQ(two.get()->headers + two->read, front);
  EXPECT_EQ(framering_newest_header(two.get()), two->headers + framering_newest_index(two.get()));
  // With two frames in the ring, the second newest is also the oldest.
  EXPECT_EQ(front, framering_second_newest_header(two.get()));
}

TEST(FrameRingTest, HeaderBits) {
  FrameHeader h{};
  frameheader_set_type(&h, 5);
  for (int bit = FRAMEHEADER_FLAG_FIRST; bit <= FRAMEHEADER_FLAG_LAST; ++bit) {
    frameheader_set_flag(&h, bit, 1);
    EXPECT_EQ(1, frameheader_flag(&h, bit));
    EXPECT_EQ(5, frameheader_type(&h)) << "flags leave the type alone";
    frameheader_set_flag(&h, bit, 0);
    EXPECT_EQ(0, frameheader_flag(&h, bit));
  }
  // Bits 19 and 29 lie just outside the flag range. Bit 29 already belongs to the type, so setting
  // it as a flag would change the type.
  EXPECT_EQ(-1, frameheader_flag(&h, 19));
  EXPECT_EQ(-1, frameheader_flag(&h, 29));
  // The type occupies the top three bits: 5 shifted left by 29 is 0xA0000000, and all the flags
  // are clear again.
  EXPECT_EQ(0xA0000000u, h.flags);

  frameheader_set_extra64(&h, 0x1122334455667788LL);
  // As with the 32-bit extra, a stored value reads as -1 until its own flag marks it valid.
  EXPECT_EQ(-1, frameheader_extra64(&h));
  frameheader_set_flag(&h, FRAMEHEADER_FLAG_EXTRA64, 1);
  EXPECT_EQ(0x1122334455667788LL, frameheader_extra64(&h));

  FrCopyRing r(32);
  EXPECT_EQ(-1, framering_set_newest_flag28(1, r.get()));
  ASSERT_EQ(0, framering_put_untimed("u", 1, r.get()));
  const FrameHeader* u = framering_newest_header(r.get());
  EXPECT_EQ(1, frameheader_type(u));
  EXPECT_EQ(-1, u->timestamp);
  // A frame without a time leaves the input base unset, so a later timed frame can still establish
  // the mapping.
  EXPECT_EQ(-1, r->inBase);
  ASSERT_EQ(0, framering_set_newest_flag28(1, r.get()));
  // `u` still points to the live header, so it sees the flag set through the ring.
  EXPECT_EQ(1, frameheader_flag(u, 28));
}

TEST(FrameRingTest, AddressInUseCoversSecondOldestToNewest) {
  FrCopyRing r(100);
  EXPECT_EQ(0, framering_addr_in_use(r->data, r.get()));
  // The temporary vector is gone once this statement ends. That works only because a ring with its
  // own buffer copies the bytes; in reference mode the pointer would dangle.
  ASSERT_EQ(0, framering_put(fr_bytes(20, 1).data(), 20, 1, r.get()));  // [0, 20)
  ASSERT_EQ(0, framering_put(fr_bytes(20, 2).data(), 20, 1, r.get()));  // [20, 40)
  ASSERT_EQ(0, framering_put(fr_bytes(20, 3).data(), 20, 1, r.get()));  // [40, 60)
  EXPECT_EQ(0, framering_addr_in_use(r->data + 5, r.get())) << "the oldest frame may be reused";
  // 0 means free and -1 means in use. The range is half open: 20 to 59 are in use, and 60, just
  // behind the newest frame, is free.
  EXPECT_EQ(-1, framering_addr_in_use(r->data + 20, r.get()));
  EXPECT_EQ(-1, framering_addr_in_use(r->data + 59, r.get()));
  EXPECT_EQ(0, framering_addr_in_use(r->data + 60, r.get()));
  int outside = 0;
  EXPECT_EQ(0, framering_addr_in_use(&outside, r.get()));
}

TEST(FrameRingTest, FilesInAndOut) {
  FrCopyRing r(64);
  char input[] = "0123456789abcdefghij";
  // The size is 20 and not sizeof input, which keeps the terminating zero out of the file.
  FILE* in = fmemopen(input, 20, "rb");
  ASSERT_NE(nullptr, in);
  ASSERT_EQ(0, framering_read_from_file(in, 10, r.get()));
  ASSERT_EQ(0, framering_read_from_file(in, 10, r.get()));
  EXPECT_EQ(-1, framering_read_from_file(in, 10, r.get())) << "end of file: no frame";
  fclose(in);
  EXPECT_EQ(2, framering_count(r.get()));

  char* out_buf = nullptr;
  size_t out_len = 0;
  FILE* out = open_memstream(&out_buf, &out_len);
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(0, framering_front_to_file(out, 3, r.get()));
  // The arguments are a length and then an offset: 2 bytes from offset 5 give "56". These partial
  // writes consume nothing, so the pop further down still writes the whole frame.
  EXPECT_EQ(0, framering_front_to_file_at(out, 2, 5, r.get()));
  EXPECT_EQ(0, framering_front_to_file_from(out, 8, r.get()));
  // Offset 11 is past the end of the 10-byte frame, so the call fails and adds nothing to the
  // output.
  EXPECT_EQ(-1, framering_front_to_file_at(out, 2, 11, r.get()));
  EXPECT_EQ(0, framering_pop_to_file(out, r.get()));
  EXPECT_EQ(0, framering_pop_to_file(out, r.get()));
  EXPECT_EQ(-1, framering_pop_to_file(out, r.get()));
  EXPECT_EQ(4, file_write_be32(0x01020304u, out));
  // The stream has to be closed before its buffer and length are read, because open_memstream
  // brings them up to date only on a flush or close. The buffer then belongs to the caller, who
  // frees it.
  fclose(out);
  const std::string written(out_buf, out_len);
  free(out_buf);
  EXPECT_EQ(std::string("012") + "56" + "89" + "0123456789abcdefghij" + "\x01\x02\x03\x04", written);
}

TEST(FrameRingTest, ByteRingRunBecomesOneFrame) {
  std::vector<uint8_t> storage(16);
  RingBuf bytes;
  // Both positions start at 12 in a 16-byte buffer, so a write of 8 puts 4 bytes at the end and 4
  // at the start.
  ASSERT_EQ(0, ringbuf_init(storage.data(), 12, 12, 16, &bytes));
  ASSERT_EQ(0, ringbuf_write("ABCDEFGH", 8, &bytes));  // wraps after 4 bytes
  FrCopyRing r(64);
  EXPECT_EQ(-1, ringbuf_to_framering(&bytes, 1, 9, r.get())) << "more than stored";
  // These 6 bytes come from two pieces, 4 before the wrap and 2 after it, yet they must form a
  // single frame.
  EXPECT_EQ(6, ringbuf_to_framering(&bytes, 1, 6, r.get()));
  EXPECT_EQ(1, framering_count(r.get()));
  EXPECT_EQ("ABCDEF", fr_front_text(r.get()));
  EXPECT_EQ(2, ringbuf_used(&bytes));

  // The first 4 bytes fit a ring of 8, the other 4 do not: nothing is kept.
  std::vector<uint8_t> storage2(16);
  RingBuf wrapped;
  ASSERT_EQ(0, ringbuf_init(storage2.data(), 12, 12, 16, &wrapped));
  ASSERT_EQ(0, ringbuf_write("IJKLMNOP", 8, &wrapped));
  // A ring of 8 takes 7 bytes: the first piece of 4 leaves room for 3, so the second piece of 4
  // fails.
  FrCopyRing small(8);
  EXPECT_EQ(-1, ringbuf_to_framering(&wrapped, 1, 8, small.get()));
  EXPECT_EQ(0, framering_count(small.get())) << "a refused run leaves no half frame";
  // The byte ring must not lose data on a refusal, so all 8 bytes are still there for another
  // attempt.
  EXPECT_EQ(8, ringbuf_used(&wrapped));
  // Appending: the newest frame goes back to its old length.
  ASSERT_EQ(0, framering_put("Z", 1, 1, small.get()));
  // The frame grows from 1 to 5 bytes with the first piece, then the second does not fit. It has
  // to shrink back to 1, or the reader would see part of a run.
  EXPECT_EQ(-1, ringbuf_to_framering(&wrapped, 0, 8, small.get()));
  EXPECT_EQ(1, framering_newest_length(small.get()));
  EXPECT_EQ(8, ringbuf_used(&wrapped));
}

TEST(FrameRingTest, ResetKeepsACallersBuffer) {
  std::vector<uint8_t> storage(32);
  std::unique_ptr<FrameRing> r(new FrameRing);
  ASSERT_EQ(0, framering_init(storage.data(), 32, r.get()));
  ASSERT_EQ(0, framering_put("abc", 3, 1, r.get()));
  // The ring works directly in the caller's storage, so this memory must live as long as the ring
  // uses it.
  EXPECT_EQ(storage.data(), framering_front_ptr(r.get()));
  ASSERT_EQ(0, framering_reset(1, r.get()));  // must not free the vector's memory
  EXPECT_EQ(0, framering_count(r.get()));
  EXPECT_EQ(nullptr, r->data);
  // Losing the buffer does not turn the ring into one that stores references; a put has to fail.
  EXPECT_EQ(-1, framering_put("abc", 3, 1, r.get())) << "no buffer left";
  EXPECT_EQ(-1, framering_set_timescale(0, r.get()));
  // The refused timescale of 0 leaves the value at 90000.
  EXPECT_EQ(90000, framering_get_timescale(r.get()));
  EXPECT_EQ(-1, framering_init(nullptr, -1, r.get()));
}

// Producer and consumer on two threads: the ring is touched only under one
// lock; each side waits on the other's event monitor without holding it.
struct FrHandoff {
  FrameRing* ring;
  // Guards every access to the ring from either thread. It must be released before waiting on a
  // monitor, or the other side could not make the progress being waited for.
  HVSEM guard;
  monitor written;
  monitor freed;
  // The number of frames to pass over. It is set before the thread starts and only read
  // afterwards, so it needs no lock.
  int frames;
};

void* fr_producer_main(void* arg) {
  thread_set_name("frame-producer");
  auto* h = static_cast<FrHandoff*>(arg);
  // The counter advances only after a put, so a full ring makes the loop try the same frame again.
  for (int i = 0; i < h->frames;) {
    sem_wait(&h->guard);
    const bool full = framering_is_full(h->ring) != 0;
    if (!full) {
      const uint32_t value = static_cast<uint32_t>(i);
      // At most 127 frames of 4 bytes, 508 in all, are queued in the 1024-byte ring, so the frame
      // limit is reached before space runs out.
      framering_put(&value, 4, 1, h->ring);
      FrameHeader hd{};
      hd.timestamp = i;
      // The header is stored under the same hold of the lock as the data. Releasing in between
      // would let the consumer see the frame without its timestamp.
      framering_set_newest_header(&hd, h->ring);
      ++i;
    }
    // `full` was read under the lock and may be out of date after this line. That is harmless, as
    // the loop checks again before it writes.
    sem_release(&h->guard);
    if (full) {
      monitor_lock(&h->freed);
      monitor_timed_wait(&h->freed, 20);  // a lost signal costs one short wait
      monitor_unlock(&h->freed);
    }
  }
  return nullptr;
}

TEST(FrameRingTest, ProducerAndConsumerThreads) {
  FrCopyRing r(1024);
  // 400 frames are more than the 127 the ring can hold, so slots have to be reused while both
  // threads run.
  FrHandoff h{r.get(), nullptr, {}, {}, 400};
  ASSERT_EQ(0, sem_create_mutex(&h.guard));
  ASSERT_EQ(0, monitor_init(&h.written));
  ASSERT_EQ(0, monitor_init(&h.freed));
  // Both events are attached before the producer starts, so no thread is using the ring while they
  // are set.
  framering_set_write_event(&h.written, r.get());
  framering_set_read_event(&h.freed, r.get());
  HVTHREAD producer;
  ASSERT_EQ(0, thread_start(fr_producer_main, &h, 0, &producer));

  int next = 0;
  while (next < h.frames) {
    sem_wait(&h.guard);
    const bool empty = framering_count(r.get()) == 0;
    if (!empty) {
      uint32_t value = 0;
      memcpy(&value, framering_front_ptr(r.get()), 4);
      // EXPECT and not ASSERT inside this loop: an early return would destroy `h` and the ring
      // while the producer still uses them.
      EXPECT_EQ(static_cast<uint32_t>(next), value);
      EXPECT_EQ(next, framering_front_header(r.get())->timestamp);
      // The pop comes after the value and header are read, since it gives the space back to the
      // producer.
      framering_pop(r.get());
      ++next;
    }
    sem_release(&h.guard);
    if (empty) {
      monitor_lock(&h.written);
      monitor_timed_wait(&h.written, 20);
      monitor_unlock(&h.written);
    }
  }
  // The join must come before the monitors and the lock are destroyed, because the producer may
  // still be leaving its last wait or release.
  EXPECT_EQ(0, thread_join(&producer));
  EXPECT_EQ(0, framering_count(r.get()));
  monitor_destroy(&h.written);
  monitor_destroy(&h.freed);
  sem_close(&h.guard);
}

TEST(MediaCodecCapsTest, DefaultsKeysAndTexts) {
  // The capabilities are shared by the whole process, so the defaults can be relied on only after
  // a reset.
  media_codec_caps_reset();
  MediaCodecCaps* caps = media_codec_caps_get();
  ASSERT_NE(nullptr, caps);
  EXPECT_EQ(180, media_codec_caps_audio_out_gain());
  CodecLimit l;
  for (int which = MEDIA_CODEC_H264_DECODE; which <= MEDIA_CODEC_SPARE; ++which) {
    ASSERT_EQ(0, media_codec_caps_limit(which, &l));
    EXPECT_EQ(1, l.supported);
    EXPECT_EQ(0, l.maxSupportedWidth);
    EXPECT_EQ(0, l.maxSupportedHeight);
    EXPECT_EQ(10000, l.minUnsupportedWidth);
    EXPECT_EQ(10000, l.minUnsupportedHeight);
  }
  EXPECT_EQ(-1, media_codec_caps_limit(4, &l));

  struct Case {
    const char* key;
    int32_t value;
    // Points into the live capabilities, so each row shows that its key reaches exactly the
    // intended field.
    const int32_t* field;
  };
  const Case cases[] = {
      {"audioOutGain", 90, &caps->audioOutGain},
      {"h264Dec", 0, &caps->h264Decode.supported},
      {"h264DecMaxSupportedWidth", 3840, &caps->h264Decode.maxSupportedWidth},
      {"h265DecMaxSupportedHeight", 2160, &caps->h265Decode.maxSupportedHeight},
      {"h265DecMinUnsupportedWidth", 4096, &caps->h265Decode.minUnsupportedWidth},
      {"h264EncMinUnsupportedHeight", 1200, &caps->h264Encode.minUnsupportedHeight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, media_codec_caps_set_by_key(c.key, c.value)) << c.key;
    EXPECT_EQ(c.value, *c.field) << c.key;
  }
  // A known prefix is not enough, the rest of the key has to match as well. The spare entry has a
  // number but no key.
  EXPECT_EQ(-1, media_codec_caps_set_by_key("h264DecBogus", 1));
  EXPECT_EQ(-1, media_codec_caps_set_by_key("spare", 1));

  const std::string long_model(100, 'M');
  media_codec_caps_set_texts(long_model.c_str(), "Debian 12");
  char model[64];
  char os[64];
  media_codec_caps_texts(model, os);
  // The text buffers hold 64 bytes, so a 100-character model is cut to 63 characters plus the
  // terminating zero.
  EXPECT_EQ(std::string(63, 'M'), model);
  EXPECT_STREQ("Debian 12", os);

  media_codec_caps_reset();
  // The pointer obtained before the reset is still valid and shows the restored values, so the
  // reset works on the same object.
  EXPECT_EQ(180, caps->audioOutGain);
  EXPECT_EQ(1, caps->h264Decode.supported);
  EXPECT_STREQ("Debian 12", caps->osVersion) << "reset keeps the texts";
}

}  // namespace
