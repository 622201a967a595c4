// FrameRing: a queue of up to 127 media frames with headers (length, type and
// flags, two timestamps in ticks of the ring's timescale, an extra value), in
// copy mode (frames copied into one buffer, each contiguous) or reference mode
// (the producer's pointers kept). No lock inside: producer and consumer share
// their own lock and the two event monitors. The ring owns a buffer it allocated.
#pragma once
#include <cstdint>
#include <cstdio>

struct monitor;
struct RingBuf;

enum {
  FRAMERING_SLOTS = 128,  // one slot always stays empty
  FRAMERING_TIMESCALE = 90000,
  FRAMEHEADER_TYPE_UNTIMED = 1,
  FRAMEHEADER_TYPE_UNBASED = 2,  // exempt from rebasing; never sets the base
  FRAMEHEADER_FLAG_FIRST = 20,
  FRAMEHEADER_FLAG_LAST = 28,
  FRAMEHEADER_FLAG_EXTRA32 = 24,
  FRAMEHEADER_FLAG_EXTRA64 = 25,
};

struct FrameHeader {
  uint32_t length;
  uint32_t flags;      // bits 29-31 type, bits 20-28 flags
  int64_t timestamp;   // ticks; -1 unknown
  int64_t timestamp2;  // ticks; -1 none
  int64_t extra;       // low 32 bits: the 32-bit extra; whole: the 64-bit extra
};

struct FrameRing {
  int32_t referenceMode;
  const uint8_t* framePtrs[FRAMERING_SLOTS];  // reference mode
  int32_t frameLens[FRAMERING_SLOTS];
  int32_t frontOffset;
  uint8_t* data;  // copy mode
  int32_t starts[FRAMERING_SLOTS];
  int32_t ends[FRAMERING_SLOTS];
  int32_t bufSize;
  FrameHeader headers[FRAMERING_SLOTS];
  int32_t timescale;
  int64_t inBase;  // main mapping input -> output; -1 unset
  int64_t outBase;
  int64_t altIn;  // alternate mapping for far jumps and after a wrap
  int64_t altOut;
  int32_t read;   // slot of the oldest frame
  int32_t write;  // slot of the next frame
  int32_t headroom;
  int32_t lastExtra;
  monitor* writeEvent;  // signalled when a frame is added
  monitor* readEvent;   // signalled when a frame is removed
  int32_t ownsData;     // 1 when init allocated data
};

// Results 0 / -1 unless noted; the ring comes last.

// size > 0: copy mode over storage (the caller's, kept alive by it) or a new
// buffer of size bytes; size 0: reference mode. -1 for a negative size or when
// the buffer cannot be allocated (the ring then has no room and refuses puts).
int framering_init(void* storage, int32_t size, FrameRing* r);
// Empties the ring and unsets the mapping; freeStorage releases a buffer the
// ring allocated (a caller's buffer is only forgotten) and leaves bufSize 0.
int framering_reset(int freeStorage, FrameRing* r);
int framering_rewind(FrameRing* r);                        // read = 0: slots 0..write-1 readable again
int framering_set_timescale(int32_t ticks, FrameRing* r);  // 1..134217727
int32_t framering_get_timescale(const FrameRing* r);
int framering_set_headroom(int32_t bytes, FrameRing* r);
int framering_set_write_event(monitor* m, FrameRing* r);
int framering_set_read_event(monitor* m, FrameRing* r);
int framering_set_extra(int32_t value, FrameRing* r);

// Adding. commit 1 starts a new frame, commit 0 appends to the newest one.
int framering_put(const void* source, int32_t length, int commit, FrameRing* r);
int framering_put_untimed(const void* source, int32_t length, FrameRing* r);
// Copies the source's oldest unconsumed bytes (not consuming them) with its
// header, timestamps rescaled to this ring's timescale.
int framering_copy_from(int commit, const FrameRing* source, FrameRing* r);
int framering_set_newest_header(const FrameHeader* header, FrameRing* r);
int framering_set_newest_flag28(int value, FrameRing* r);
int framering_commit_in_place(FrameRing* r);
int framering_split_newest(int32_t n, FrameRing* r);
int framering_discard_newest(int drop, FrameRing* r);
int framering_trim_newest_front(int32_t n, FrameRing* r);
int framering_read_from_file(FILE* file, int32_t length, FrameRing* r);
// Moves n bytes from the front of a byte ring into the frame ring (a wrapped
// run becomes one frame); n, or -1 with both rings unchanged.
int32_t ringbuf_to_framering(RingBuf* bytes, int commit, int32_t n, FrameRing* r);

// Reading.
int32_t framering_count(const FrameRing* r);
int framering_is_full(const FrameRing* r);
int32_t framering_count_type0(const FrameRing* r);
int32_t framering_free_space(int commit, const FrameRing* r);
const uint8_t* framering_front_ptr(const FrameRing* r);
int32_t framering_front_remaining(const FrameRing* r);
int framering_consume(int32_t n, FrameRing* r);
int framering_pop(FrameRing* r);
FrameHeader* framering_front_header(FrameRing* r);
FrameHeader* framering_newest_header(FrameRing* r);
FrameHeader* framering_second_newest_header(FrameRing* r);
int framering_front_header_rebased(FrameHeader* out, FrameRing* r);
int framering_newest_header_rebased(FrameHeader* out, FrameRing* r);
int framering_second_newest_header_rebased(FrameHeader* out, FrameRing* r);
// Maps header's timestamps onto the continuous output timeline and moves the
// mapping along. Headers of type 2 or with an unknown timestamp stay as they are.
int framering_rebase(FrameHeader* header, FrameRing* r);
int32_t framering_newest_length(const FrameRing* r);
const uint8_t* framering_newest_ptr(const FrameRing* r);
int32_t framering_newest_index(const FrameRing* r);  // -1 when empty
// The first type 0 frame after the oldest: 0 and its header; else -1 and the
// header of the slot after the oldest.
int framering_find_type0(FrameHeader* out, const FrameRing* r);
int framering_take_extra(FrameRing* r);
// -1 when address lies in the data from the second-oldest frame's start to the
// newest frame's end (wrapping), else 0.
int framering_addr_in_use(const void* address, const FrameRing* r);
int framering_pop_to_file(FILE* file, FrameRing* r);
// Write n bytes, n bytes from offset, or offset..end of the oldest frame's
// unconsumed bytes (n is cut to what is there); nothing consumed.
int framering_front_to_file(FILE* file, int32_t n, const FrameRing* r);
int framering_front_to_file_at(FILE* file, int32_t n, int32_t offset, const FrameRing* r);
int framering_front_to_file_from(FILE* file, int32_t offset, const FrameRing* r);
int file_write_be32(uint32_t value, FILE* file);  // 4, or -1 when the write fails

// One header.
int32_t frameheader_type(const FrameHeader* h);
void frameheader_set_type(FrameHeader* h, int32_t type);
// Flag bits 20-28: 0 or 1 (-1 for another bit).
int frameheader_flag(const FrameHeader* h, int bit);
void frameheader_set_flag(FrameHeader* h, int bit, int value);
int32_t frameheader_extra32(const FrameHeader* h);  // -1 unless flag 24
int64_t frameheader_extra64(const FrameHeader* h);  // -1 unless flag 25
// These store the value only; flags 24 and 25 are set separately.
void frameheader_set_extra32(FrameHeader* h, int32_t value);
void frameheader_set_extra64(FrameHeader* h, int64_t value);
