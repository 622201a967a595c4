/*
 * Keeps a queue of variable-length media frames, each with a header, in a fixed ring of slots
 * addressed by a read and a write index. In copy mode the frame bytes live in one circular byte
 * buffer and a slot holds start and end offsets; in reference mode a slot holds just a pointer and
 * a length, and the bytes stay with the caller. A writer puts a frame, then sets the header of the
 * newest slot; a reader looks at the front frame, consumes or pops it, and the optional events are
 * signalled as the indexes move. The ring also carries two pairs of time bases, set by the first
 * timed header, with which timestamps are mapped onto one continuous timeline when a header is
 * read rebased. No function here takes a lock.
 */
#include "media/internal/frame_ring.h"

#include <cstdlib>
#include <cstring>

#include "util/cond.h"
#include "util/ringbuf.h"

namespace {

// Masking replaces a modulo, so FRAMERING_SLOTS must be a power of two. It also makes negative
// differences come out right: with read at the last slot and write at 1, the masked difference is
// 2.
const int32_t kSlotMask = FRAMERING_SLOTS - 1;
const int64_t kWrapGranule = int64_t{1} << 27;  // counters wrap at multiples of 2^27 ticks

int32_t fr_slot(int32_t i) { return i & kSlotMask; }
int32_t fr_count(const FrameRing* r) { return fr_slot(r->write - r->read); }
bool fr_empty(const FrameRing* r) { return r->read == r->write; }
// One slot is kept free, because read == write already means empty. The ring therefore holds at
// most FRAMERING_SLOTS - 1 frames.
bool fr_full(const FrameRing* r) { return fr_slot(r->write + 1) == r->read; }
int32_t fr_newest(const FrameRing* r) { return fr_slot(r->write - 1); }
int32_t fr_min(int32_t a, int32_t b) { return a < b ? a : b; }

void fr_signal(monitor* m) {
  if (m != nullptr) monitor_signal(m);
}

// The slot must be filled in before this call: moving write is what makes the frame visible, and
// the signal follows so that a woken reader finds it counted.
void fr_advance_write(FrameRing* r) {
  r->write = fr_slot(r->write + 1);
  fr_signal(r->writeEvent);
}

// With all four bases equal, both the main and the alternate pair map a timestamp to itself. -1
// marks the bases as not yet set.
void fr_set_bases(FrameRing* r, int64_t value) {
  r->inBase = value;
  r->outBase = value;
  r->altIn = value;
  r->altOut = value;
}

// Gives the stored length of a slot. In reference mode it ignores frontOffset, so for a partly
// consumed front frame framering_front_remaining is the one to use.
int32_t fr_frame_len(const FrameRing* r, int32_t slot) {
  return r->referenceMode != 0 ? r->frameLens[slot] : r->ends[slot] - r->starts[slot];
}

// ts x to / from, exact for any stored value; -1 (unknown) stays -1.
int64_t fr_rescale(int64_t ts, int32_t to, int32_t from) {
  if (ts == -1) return -1;
  // The product of a 64-bit time and a 32-bit scale can exceed 64 bits, hence the 128-bit step.
  // The division truncates toward zero: 90001 ticks from 90000 to 1000 give 1000.
  return static_cast<int64_t>(static_cast<__int128>(ts) * to / from);
}

// Stores the pointer without copying, so the caller must keep the bytes alive until the frame has
// left the ring. Here commit decides only whether the event is signalled: even with commit 0 the
// piece takes a slot of its own.
int fr_put_reference(const void* source, int32_t length, int commit, FrameRing* r) {
  if (fr_full(r)) return -1;  // advancing would make the ring look empty
  r->framePtrs[r->write] = static_cast<const uint8_t*>(source);
  r->frameLens[r->write] = length;
  r->write = fr_slot(r->write + 1);
  if (commit != 0) fr_signal(r->writeEvent);
  return 0;
}

// With commit, adds a new frame behind the newest one; without it, appends the bytes to the newest
// frame, which keeps its slot. A frame is always contiguous in the buffer, so one that doesn't fit
// in the tail goes to the front.
int fr_put_copy(const void* source, int32_t length, int commit, FrameRing* r) {
  const int32_t h = commit != 0 ? r->headroom : 0;
  if (framering_free_space(commit, r) < length) return -1;
  if (commit != 0 && fr_full(r)) return -1;
  if (commit == 0 && fr_empty(r)) return -1;  // nothing to append to
  const int32_t newest = fr_newest(r);
  const int32_t slot = commit != 0 ? r->write : newest;
  int32_t n = 0;
  if (!fr_empty(r)) {
    n = r->ends[newest];
    // The first test holds when the stored frames do not wrap, so the tail is usable. With bufSize
    // 1000, newest end 900, no headroom and length 200, the tail has 100 bytes and the frame goes
    // to offset 0. The free-space check has already made sure that the front has room.
    if (r->ends[newest] >= r->starts[r->read] && r->bufSize - n < h + length) {
      if (commit != 0) {
        n = 0;  // start again at the beginning; the tail stays empty
      } else {
        // The growing frame no longer fits behind itself: move it to the front.
        const int32_t len = r->ends[newest] - r->starts[newest];
        // The old and new places may overlap when the frame is the only one stored, so this has to
        // be memmove.
        memmove(r->data, r->data + r->starts[newest], static_cast<size_t>(len));
        r->starts[newest] = 0;
        r->ends[newest] = len;
        n = len;
      }
    }
  }
  if (length > 0) memcpy(r->data + n + h, source, static_cast<size_t>(length));
  r->ends[slot] = n + h + length;
  if (commit == 0) return 0;
  r->starts[slot] = n;  // the headroom belongs to the frame
  fr_advance_write(r);
  return 0;
}

// Writes up to n bytes of the front frame, starting offset bytes into what remains of it. Too
// large an n is cut to the end of the frame, while an offset beyond the end is an error. The frame
// is not consumed.
int fr_write_front(FILE* file, int32_t offset, int32_t n, const FrameRing* r) {
  if (file == nullptr || fr_empty(r)) return -1;
  const int32_t remaining = framering_front_remaining(r);
  if (offset < 0 || offset > remaining || n < 0) return -1;
  n = fr_min(n, remaining - offset);
  if (n == 0) return 0;
  const uint8_t* p = framering_front_ptr(r) + offset;
  return fwrite(p, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n) ? 0 : -1;
}

// Rebases a copy, so the stored header keeps its original times. The ring's bases do move, which
// is why the ring isn't const here.
int fr_rebased_copy(int32_t slot, FrameHeader* out, FrameRing* r) {
  if (out == nullptr) return -1;
  *out = r->headers[slot];
  return framering_rebase(out, r);
}

}  // namespace

// ---- set-up

int framering_init(void* storage, int32_t size, FrameRing* r) {
  if (r == nullptr) return -1;
  memset(r, 0, sizeof *r);
  r->timescale = FRAMERING_TIMESCALE;
  fr_set_bases(r, -1);
  if (size < 0) return -1;
  if (size == 0) {
    r->referenceMode = 1;
    return 0;
  }
  if (storage != nullptr) {
    r->data = static_cast<uint8_t*>(storage);
  } else {
    r->data = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (r->data == nullptr) return -1;  // a copy ring without room: every put fails
    r->ownsData = 1;
  }
  r->bufSize = size;
  return 0;
}

// Empties the ring and forgets the time bases, but keeps timescale, headroom and events. Storage
// supplied by the caller is only let go, not freed. Once storage is released bufSize is 0, and
// framering_init is needed before bytes can be stored again.
int framering_reset(int freeStorage, FrameRing* r) {
  if (r == nullptr) return -1;
  if (r->referenceMode == 0 && freeStorage != 0) {
    if (r->ownsData != 0) free(r->data);
    r->data = nullptr;
    r->ownsData = 0;
    r->bufSize = 0;
  }
  r->read = 0;
  r->write = 0;
  r->frontOffset = 0;
  fr_set_bases(r, -1);
  return 0;
}

// Makes the slots from 0 up to write the stored frames again, so popped frames can be read once
// more. This works only while write has not gone round past slot 0. In copy mode a frame used up
// by framering_consume comes back empty, since its start offset was moved.
int framering_rewind(FrameRing* r) {
  if (r == nullptr) return -1;
  r->read = 0;
  return 0;
}

int framering_set_timescale(int32_t ticks, FrameRing* r) {
  // 16 x timescale (the rebase window) must fit in 32 bits.
  if (r == nullptr || ticks <= 0 || ticks > INT32_MAX / 16) return -1;
  r->timescale = ticks;
  return 0;
}

int32_t framering_get_timescale(const FrameRing* r) { return r != nullptr ? r->timescale : -1; }

// Applies to later additions; frames already stored keep their layout.
int framering_set_headroom(int32_t bytes, FrameRing* r) {
  if (r == nullptr || bytes < 0) return -1;
  r->headroom = bytes;
  return 0;
}

int framering_set_write_event(monitor* m, FrameRing* r) {
  if (r == nullptr) return -1;
  r->writeEvent = m;
  return 0;
}

int framering_set_read_event(monitor* m, FrameRing* r) {
  if (r == nullptr) return -1;
  r->readEvent = m;
  return 0;
}

int framering_set_extra(int32_t value, FrameRing* r) {
  if (r == nullptr) return -1;
  r->lastExtra = value;
  return 0;
}

// ---- adding frames

int framering_put(const void* source, int32_t length, int commit, FrameRing* r) {
  if (r == nullptr || length < 0 || (length > 0 && source == nullptr)) return -1;
  if (r->referenceMode != 0) return fr_put_reference(source, length, commit, r);
  return fr_put_copy(source, length, commit, r);
}

int framering_put_untimed(const void* source, int32_t length, FrameRing* r) {
  if (framering_put(source, length, 1, r) != 0) return -1;
  FrameHeader* h = &r->headers[fr_newest(r)];
  h->length = static_cast<uint32_t>(length);
  h->flags = static_cast<uint32_t>(FRAMEHEADER_TYPE_UNTIMED) << 29;
  h->timestamp = -1;
  h->timestamp2 = -1;
  h->extra = 0;
  if (r->inBase == -1) fr_set_bases(r, -1);
  return 0;
}

// Copies what remains of the source's front frame, with its header, and leaves it in the source.
// If the destination is in reference mode it shares the source's bytes, so these must not be
// overwritten or freed while the frame is queued.
int framering_copy_from(int commit, const FrameRing* source, FrameRing* r) {
  if (source == nullptr || r == nullptr || source == r || fr_empty(source)) return -1;
  // Reduced to 0 or 1 because it enters the slot check below as a number: a new frame needs a free
  // slot, an append in copy mode doesn't.
  commit = commit != 0 ? 1 : 0;
  const uint8_t* bytes = framering_front_ptr(source);
  const int32_t count = framering_front_remaining(source);
  if (fr_count(r) >= FRAMERING_SLOTS - commit) return -1;
  if (r->referenceMode == 0 && framering_free_space(commit, r) < count) return -1;

  FrameHeader h = source->headers[source->read];
  if (r->timescale != source->timescale && source->timescale > 0) {
    h.timestamp = fr_rescale(h.timestamp, r->timescale, source->timescale);
    h.timestamp2 = fr_rescale(h.timestamp2, r->timescale, source->timescale);
  }
  if (framering_put(bytes, count, commit, r) != 0) return -1;
  // With commit 0 this replaces the header of the frame that was appended to.
  r->headers[fr_newest(r)] = h;
  if (r->inBase == -1 && frameheader_type(&h) != FRAMEHEADER_TYPE_UNBASED) {
    fr_set_bases(r, h.timestamp);
  }
  return 0;
}

int framering_set_newest_header(const FrameHeader* header, FrameRing* r) {
  if (header == nullptr || r == nullptr || fr_empty(r)) return -1;
  r->headers[fr_newest(r)] = *header;
  // The first timed header fixes the bases, so that frame's rebased time equals its own timestamp.
  if (r->inBase == -1 && frameheader_type(header) != FRAMEHEADER_TYPE_UNBASED) {
    fr_set_bases(r, header->timestamp);
  }
  return 0;
}

int framering_set_newest_flag28(int value, FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  frameheader_set_flag(&r->headers[fr_newest(r)], 28, value);
  return 0;
}

// Publishes a frame whose bytes and ends entry were placed in the write slot directly, without a
// put. The next slot is then opened as an empty range at the same end, so another frame can be
// built right behind this one.
int framering_commit_in_place(FrameRing* r) {
  if (r == nullptr || fr_full(r)) return -1;
  const int32_t end = r->ends[r->write];
  if (r->referenceMode == 0 && (end < 0 || end > r->bufSize)) return -1;
  r->write = fr_slot(r->write + 1);
  r->starts[r->write] = end;
  r->ends[r->write] = end;
  fr_signal(r->writeEvent);
  return 0;
}

// Divides the newest frame without moving bytes: it keeps the first n, and a new slot takes the
// rest. A frame at 100 to 400 split at 120 becomes 100 to 220 and 220 to 400. The new slot's
// header is not written here, so the caller must set it.
int framering_split_newest(int32_t n, FrameRing* r) {
  if (r == nullptr || n < 0 || fr_empty(r) || fr_full(r)) return -1;
  const int32_t newest = fr_newest(r);
  const int32_t cut = fr_min(n, fr_frame_len(r, newest));
  if (r->referenceMode != 0) {
    r->framePtrs[r->write] = r->framePtrs[newest] + cut;
    r->frameLens[r->write] = r->frameLens[newest] - cut;
    r->frameLens[newest] = cut;
  } else {
    r->starts[r->write] = r->starts[newest] + cut;
    // The tail's end has to be taken before the newest frame is shortened on the next line.
    r->ends[r->write] = r->ends[newest];
    r->ends[newest] = r->starts[newest] + cut;
  }
  fr_advance_write(r);
  return 0;
}

// Empties the newest frame; with drop set its slot is given back too, otherwise a frame of length
// 0 stays queued.
int framering_discard_newest(int drop, FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  const int32_t newest = fr_newest(r);
  if (r->referenceMode != 0) {
    r->frameLens[newest] = 0;
  } else {
    r->ends[newest] = r->starts[newest];
  }
  if (drop != 0) r->write = newest;
  return 0;
}

int framering_trim_newest_front(int32_t n, FrameRing* r) {
  if (r == nullptr || n < 0 || fr_empty(r)) return -1;
  const int32_t newest = fr_newest(r);
  const int32_t cut = fr_min(n, fr_frame_len(r, newest));
  if (r->referenceMode != 0) {
    r->framePtrs[newest] += cut;
    r->frameLens[newest] -= cut;
  } else {
    r->starts[newest] += cut;
  }
  return 0;
}

// Reads straight into the ring. A short read still makes a frame, of the size actually read.
int framering_read_from_file(FILE* file, int32_t length, FrameRing* r) {
  if (file == nullptr || r == nullptr || length < 0 || fr_full(r)) return -1;
  if (r->referenceMode != 0) {
    // The slot's buffer was set by an earlier put and holds length bytes.
    auto* buffer = const_cast<uint8_t*>(r->framePtrs[r->write]);
    if (buffer == nullptr) return -1;
    const size_t got = fread(buffer, 1, static_cast<size_t>(length), file);
    if (got == 0 && length > 0) return -1;
    r->frameLens[r->write] = static_cast<int32_t>(got);
    fr_advance_write(r);
    return 0;
  }
  if (framering_free_space(1, r) < length) return -1;
  int32_t end = 0;
  bool wrapped = false;
  if (!fr_empty(r)) {
    end = r->ends[fr_newest(r)];
    wrapped = end < r->starts[r->read];
  }
  // Wrapped frames leave one gap, right behind the newest. Otherwise the tail is tried first: with
  // bufSize 1000, headroom 20, end 900 and length 100, only 80 bytes are left there, so the frame
  // starts at 20. The headroom lies before the frame here, not inside it as in fr_put_copy.
  const int32_t pos = (wrapped || r->bufSize - r->headroom - end >= length) ? r->headroom + end : r->headroom;
  const size_t got = fread(r->data + pos, 1, static_cast<size_t>(length), file);
  if (got == 0 && length > 0) return -1;  // nothing read: no frame
  r->starts[r->write] = pos;
  r->ends[r->write] = pos + static_cast<int32_t>(got);
  fr_advance_write(r);
  return 0;
}

// Moves n bytes from the byte ring into one frame. The run may be split by the byte ring's wrap,
// so it can take two puts, the second with commit 0; in reference mode the second part becomes a
// separate slot.
int32_t ringbuf_to_framering(RingBuf* bytes, int commit, int32_t n, FrameRing* r) {
  if (bytes == nullptr || r == nullptr || n < 0 || n > ringbuf_used(bytes)) return -1;
  const int32_t first = fr_min(n, ringbuf_used_contiguous(bytes));
  const int32_t rest = n - first;
  const bool was_empty = fr_empty(r);
  const int32_t old_write = r->write;
  const int32_t old_len = was_empty ? 0 : fr_frame_len(r, fr_newest(r));
  if (framering_put(ringbuf_read_ptr(bytes), first, commit, r) != 0) return -1;
  if (rest > 0 && framering_put(ringbuf_ptr_at(first, bytes), rest, 0, r) != 0) {
    // Undo the first part so that a frame never holds half of the run.
    if (commit != 0 || r->referenceMode != 0) {
      r->write = old_write;
    } else {
      const int32_t newest = fr_newest(r);
      // Counted from the current start, not from the old end, because the first put may have moved
      // the frame to the front.
      r->ends[newest] = r->starts[newest] + old_len;
    }
    return -1;
  }
  // Taken out only after both puts succeeded, so on failure the byte ring still holds the whole
  // run.
  ringbuf_consume(n, bytes);
  return n;
}

// ---- reading frames

int32_t framering_count(const FrameRing* r) { return r != nullptr ? fr_count(r) : 0; }

int framering_is_full(const FrameRing* r) { return r != nullptr && fr_full(r) ? 1 : 0; }

int32_t framering_count_type0(const FrameRing* r) {
  if (r == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = r->read; i != r->write; i = fr_slot(i + 1)) {
    if (frameheader_type(&r->headers[i]) == 0) ++n;
  }
  return n;
}

// Returns the longest frame that can be stored now, not the total of free bytes. Reference mode
// gives 0, so callers must check the mode before relying on it.
int32_t framering_free_space(int commit, const FrameRing* r) {
  if (r == nullptr || r->referenceMode != 0) return 0;
  int32_t room;
  if (fr_empty(r)) {
    room = r->bufSize;
  } else {
    const int32_t newest = fr_newest(r);
    int32_t c = r->starts[r->read];
    const int32_t d = r->ends[newest];
    if (d < c) {
      room = c - d;  // the stored frames wrap: the gap between them
    } else {
      // Without commit the newest frame would move to the front first.
      if (commit == 0) c -= r->ends[newest] - r->starts[newest];
      // The tail and the front can't be joined for one frame. With bufSize 1000, oldest start 300
      // and newest end 900, the room is 300, not 400.
      room = r->bufSize - d > c ? r->bufSize - d : c;
    }
  }
  // The byte held back keeps a wrapped end strictly below the oldest start; if they were equal,
  // the frames would look unwrapped. With a gap from 100 to 300 and headroom 16 the result is 183,
  // and such a frame ends at 299.
  return room > r->headroom ? room - r->headroom - 1 : 0;
}

const uint8_t* framering_front_ptr(const FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return nullptr;
  if (r->referenceMode != 0) {
    return r->framePtrs[r->read] != nullptr ? r->framePtrs[r->read] + r->frontOffset : nullptr;
  }
  return r->data + r->starts[r->read];
}

int32_t framering_front_remaining(const FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return 0;
  if (r->referenceMode != 0) return r->frameLens[r->read] - r->frontOffset;
  return r->ends[r->read] - r->starts[r->read];
}

// Advances within the front frame and never into the next one. Of 100 bytes, consuming 40 leaves
// 60; asking for 80 more takes those 60 and pops the frame, which signals the read event.
int framering_consume(int32_t n, FrameRing* r) {
  if (r == nullptr || n < 0 || fr_empty(r)) return -1;
  n = fr_min(n, framering_front_remaining(r));
  if (r->referenceMode != 0) {
    r->frontOffset += n;
    if (r->frontOffset >= r->frameLens[r->read]) return framering_pop(r);
  } else {
    r->starts[r->read] += n;
    if (r->starts[r->read] >= r->ends[r->read]) return framering_pop(r);
  }
  return 0;
}

// Moving read is all it takes to free the bytes, since free space is measured from the oldest
// frame's start.
int framering_pop(FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  r->read = fr_slot(r->read + 1);
  if (r->referenceMode != 0) r->frontOffset = 0;
  fr_signal(r->readEvent);
  return 0;
}

// Points into the ring, so changes reach the stored header, and the pointer is good only until the
// slot is reused.
FrameHeader* framering_front_header(FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return nullptr;
  return &r->headers[r->read];
}

FrameHeader* framering_newest_header(FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return nullptr;
  return &r->headers[fr_newest(r)];
}

FrameHeader* framering_second_newest_header(FrameRing* r) {
  if (r == nullptr || fr_count(r) < 2) return nullptr;
  return &r->headers[fr_slot(r->write - 2)];
}

int framering_front_header_rebased(FrameHeader* out, FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  return fr_rebased_copy(r->read, out, r);
}

int framering_newest_header_rebased(FrameHeader* out, FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  return fr_rebased_copy(fr_newest(r), out, r);
}

int framering_second_newest_header_rebased(FrameHeader* out, FrameRing* r) {
  if (r == nullptr || fr_count(r) < 2) return -1;
  return fr_rebased_copy(fr_slot(r->write - 2), out, r);
}

// Maps a header's times in place from the input's clock to a continuous output timeline. The main
// pair follows times close to the last one, the alternate pair those that jump. Repeating the call
// for a fresh copy of the same header gives the same result.
int framering_rebase(FrameHeader* h, FrameRing* r) {
  if (h == nullptr || r == nullptr) return -1;
  if (frameheader_type(h) == FRAMEHEADER_TYPE_UNBASED) return 0;
  const int64_t a = h->timestamp;
  if (a == -1) return 0;  // an unknown time maps to nothing and moves nothing
  const int64_t w = static_cast<int32_t>(16 * r->timescale);

  // The input counter wrapped: continue from the pre-wrap timeline.
  if (a < r->inBase && a < w) {
    // Rounds down to a multiple of the granule; the wrap is accepted only if one lies above inBase
    // and within the window. With timescale 1000, w is 16000; for inBase and outBase 134217000 and
    // a = 500, d is 134217728 and the output becomes 134218228.
    const int64_t d = (r->inBase + w) & ~(kWrapGranule - 1);
    if (d != 0 && r->inBase < d) {
      // Late frames from before the wrap are now outside the window, and the saved pair still maps
      // them correctly.
      r->altIn = r->inBase;
      r->altOut = r->outBase;
      r->outBase = r->outBase - r->inBase + d + a;
      r->inBase = a;
    }
  }
  const int64_t delta = a - r->inBase;
  if (delta >= -w && delta <= w) {
    const int64_t mapped = r->outBase + delta;
    // Both times are shifted by the same offset, so the distance between them is kept.
    if (h->timestamp2 != -1) h->timestamp2 += r->outBase - r->inBase;
    h->timestamp = mapped;
    if (a != r->inBase) {
      // The base follows every accepted frame, so the window limits the step between frames, not
      // the length of the stream.
      r->inBase = a;
      r->outBase = mapped;
    }
  } else {
    // A jump beyond the window goes through the alternate pair.
    const int64_t mapped = r->altOut + (a - r->altIn);
    if (h->timestamp2 != -1) h->timestamp2 += r->altOut - r->altIn;
    h->timestamp = mapped;
    r->altIn = a;
    r->altOut = mapped;
  }
  return 0;
}

int32_t framering_newest_length(const FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return 0;
  return fr_frame_len(r, fr_newest(r));
}

const uint8_t* framering_newest_ptr(const FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return nullptr;
  const int32_t newest = fr_newest(r);
  return r->referenceMode != 0 ? r->framePtrs[newest] : r->data + r->starts[newest];
}

int32_t framering_newest_index(const FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  return fr_newest(r);
}

// The search starts at the frame after the front one. On failure *out may still have been
// overwritten, so callers must go by the return value.
int framering_find_type0(FrameHeader* out, const FrameRing* r) {
  if (out == nullptr || r == nullptr || fr_empty(r)) return -1;
  // Only stored frames are searched; slots past the newest hold stale headers.
  const int32_t count = fr_count(r);
  for (int32_t i = 1; i < count; ++i) {
    const FrameHeader& h = r->headers[fr_slot(r->read + i)];
    if (frameheader_type(&h) == 0) {
      *out = h;
      return 0;
    }
  }
  *out = r->headers[fr_slot(r->read + 1)];
  return -1;
}

int framering_take_extra(FrameRing* r) {
  if (r == nullptr || fr_empty(r)) return -1;
  const FrameHeader& h = r->headers[r->read];
  // Without the flag lastExtra keeps its earlier value.
  if (frameheader_flag(&h, FRAMEHEADER_FLAG_EXTRA32) != 1) return -1;
  r->lastExtra = frameheader_extra32(&h);
  return 0;
}

// Returns -1, not 1, when the address lies in the range from the second-oldest frame to the
// newest; the front frame doesn't count.
int framering_addr_in_use(const void* address, const FrameRing* r) {
  if (address == nullptr || r == nullptr || r->referenceMode != 0 || r->data == nullptr) return 0;
  if (fr_count(r) < 2) return 0;  // no second-oldest frame
  const auto a = reinterpret_cast<uintptr_t>(address);
  const auto base = reinterpret_cast<uintptr_t>(r->data);
  if (a < base || a - base >= static_cast<uintptr_t>(r->bufSize)) return 0;
  const auto offset = static_cast<int32_t>(a - base);
  const int32_t lo = r->starts[fr_slot(r->read + 1)];
  const int32_t hi = r->ends[fr_newest(r)];
  // When the range wraps, it covers both ends of the buffer: with lo 700 and hi 200, offsets 750
  // and 100 are inside and 400 is not.
  const bool inside = lo <= hi ? (offset >= lo && offset < hi) : (offset >= lo || offset < hi);
  return inside ? -1 : 0;
}

int framering_pop_to_file(FILE* file, FrameRing* r) {
  if (file == nullptr || r == nullptr || fr_empty(r)) return -1;
  // A failed write keeps the frame, so nothing is lost.
  if (fr_write_front(file, 0, framering_front_remaining(r), r) != 0) return -1;
  return framering_pop(r);
}

int framering_front_to_file(FILE* file, int32_t n, const FrameRing* r) {
  if (r == nullptr) return -1;
  return fr_write_front(file, 0, n, r);
}

// Takes n before offset, the reverse of fr_write_front.
int framering_front_to_file_at(FILE* file, int32_t n, int32_t offset, const FrameRing* r) {
  if (r == nullptr) return -1;
  return fr_write_front(file, offset, n, r);
}

int framering_front_to_file_from(FILE* file, int32_t offset, const FrameRing* r) {
  if (r == nullptr) return -1;
  return fr_write_front(file, offset, INT32_MAX, r);
}

// Writes the high byte first whatever the host's byte order: 0x01020304 goes out as 01 02 03 04.
// Success is 4, the byte count, not 0.
int file_write_be32(uint32_t value, FILE* file) {
  if (file == nullptr) return -1;
  const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return fwrite(b, 1, 4, file) == 4 ? 4 : -1;
}

// ---- header accessors

int32_t frameheader_type(const FrameHeader* h) { return static_cast<int32_t>(h->flags >> 29); }

void frameheader_set_type(FrameHeader* h, int32_t type) {
  h->flags = (h->flags & 0x1FFFFFFFu) | (static_cast<uint32_t>(type & 7) << 29);
}

// A bit outside the flag range gives -1, which is true in a condition, so callers compare with 1.
int frameheader_flag(const FrameHeader* h, int bit) {
  if (bit < FRAMEHEADER_FLAG_FIRST || bit > FRAMEHEADER_FLAG_LAST) return -1;
  return static_cast<int>((h->flags >> bit) & 1u);
}

void frameheader_set_flag(FrameHeader* h, int bit, int value) {
  if (bit < FRAMEHEADER_FLAG_FIRST || bit > FRAMEHEADER_FLAG_LAST) return;
  const uint32_t mask = 1u << bit;
  h->flags = value != 0 ? (h->flags | mask) : (h->flags & ~mask);
}

// Returns the low half of extra. -1 can mean a missing flag or a stored -1; only the flag tells
// them apart.
int32_t frameheader_extra32(const FrameHeader* h) {
  if (frameheader_flag(h, FRAMEHEADER_FLAG_EXTRA32) != 1) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(h->extra)));
}

int64_t frameheader_extra64(const FrameHeader* h) {
  if (frameheader_flag(h, FRAMEHEADER_FLAG_EXTRA64) != 1) return -1;
  return h->extra;
}

// Replaces the low half and keeps the high one. The flag is not set here, and until it is
// frameheader_extra32 returns -1.
void frameheader_set_extra32(FrameHeader* h, int32_t value) {
  const uint64_t high = static_cast<uint64_t>(h->extra) & 0xFFFFFFFF00000000ull;
  h->extra = static_cast<int64_t>(high | static_cast<uint32_t>(value));
}

void frameheader_set_extra64(FrameHeader* h, int64_t value) { h->extra = value; }
