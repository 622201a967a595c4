/*
 * Implements two first-in first-out rings over a fixed array: RingBuf for bytes and ElemRing for
 * fixed-size elements. In both, equal read and write indices mean empty, and one slot stays free
 * so that a full ring looks different. Data enters by a copying write, or by filling the space at
 * the write pointer and committing it; it leaves by a read, or by a peek followed by a consume.
 * RingBuf also counts its traffic and signals optional monitors after moving an index. The indices
 * are changed without a lock here, so callers must serialise threads that share a ring.
 */
#include "util/ringbuf.h"

#include <cstdlib>
#include <cstring>

#include "platform/fs.h"
#include "util/cond.h"

// Every index is kept in [0, size); a ring without storage (size 0) behaves as
// an empty ring that refuses every write.

namespace {

// The 64-bit argument leaves room for sums and differences of 32-bit indices. C++ gives a negative
// remainder for a negative position, hence the correction: with size 8, -4 becomes 4.
int32_t rb_wrap(int64_t position, int32_t size) {
  if (size <= 0) return 0;
  int64_t m = position % size;
  return static_cast<int32_t>(m < 0 ? m + size : m);
}

bool rb_usable(const RingBuf* r) { return r != nullptr && r->data != nullptr && r->size > 0; }

// Copies n bytes starting offset bytes after the read index, across the end of
// storage; n must not exceed the storage size.
void rb_copy_out(const RingBuf* r, int32_t offset, void* destination, int32_t n) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (!rb_usable(r)) {
    memset(out, 0, static_cast<size_t>(n));
    return;
  }
  // With size 8, read 6, offset 0 and n 5, two bytes come from index 6 and three from index 0. The
  // amount stored is not looked at: past the write index old storage contents are copied.
  int32_t pos = rb_wrap(static_cast<int64_t>(r->read) + offset, r->size);
  int32_t first = r->size - pos < n ? r->size - pos : n;
  memcpy(out, r->data + pos, static_cast<size_t>(first));
  if (n > first) memcpy(out + first, r->data, static_cast<size_t>(n - first));
}

// n must already be checked against the stored amount. The signal comes last, when the index shows
// the new free space.
void rb_advance_read(int32_t n, RingBuf* r) {
  r->totalRead += n;
  r->read = rb_wrap(static_cast<int64_t>(r->read) + n, r->size);
  if (r->readEvent != nullptr) monitor_signal(r->readEvent);
}

// Reads width bytes from the front (consuming them when all are stored) into bytes.
void rb_take(RingBuf* r, uint8_t* bytes, int32_t width, bool consume) {
  // A null ring keeps the full width, and rb_copy_out then supplies zeros.
  int32_t n = (r != nullptr && r->size < width) ? r->size : width;
  memset(bytes, 0, static_cast<size_t>(width));
  if (n > 0) rb_copy_out(r, 0, bytes, n);
  if (consume && r != nullptr && ringbuf_used(r) >= width) rb_advance_read(width, r);
}

uint64_t rb_be(const uint8_t* b, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b[i];
  return v;
}

// Starts from the last byte: 0x34 0x12 gives 0x1234, where rb_be gives 0x3412.
uint64_t rb_le(const uint8_t* b, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

// Returns 0 even when the ring holds fewer than sizeof(T) bytes, in which case nothing is
// consumed, so callers check ringbuf_used first. T may have at most 8 bytes; the final cast gives
// signed types their sign, 0xFF becoming -1 for int8_t.
template <typename T>
int rb_get(T* out, RingBuf* r, bool consume, bool big) {
  uint8_t b[8];
  const int width = static_cast<int>(sizeof(T));
  rb_take(r, b, width, consume);
  uint64_t v = big ? rb_be(b, width) : rb_le(b, width);
  if (out != nullptr) *out = static_cast<T>(v);
  return 0;
}

template <typename T>
int rb_put(T value, RingBuf* r, bool big) {
  uint8_t b[8];
  const int width = static_cast<int>(sizeof(T));
  uint64_t v = static_cast<uint64_t>(value);
  for (int i = 0; i < width; ++i) {
    // Big-endian puts the top byte first: for 4 bytes the shifts are 24, 16, 8, 0.
    int shift = 8 * (big ? (width - 1 - i) : i);
    b[i] = static_cast<uint8_t>((v >> shift) & 0xff);
  }
  return ringbuf_write(b, width, r);
}

// A null out still consumes, which skips count values.
template <typename T>
int rb_get_array(T* out, int32_t count, RingBuf* r, bool big) {
  for (int32_t i = 0; i < count; ++i) rb_get(out != nullptr ? out + i : nullptr, r, true, big);
  return 0;
}

int32_t rb_min(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

// Storage passed in stays the caller's, and size includes the reserved slot: 7 stored bytes need a
// size of 8. Without storage a zeroed block is allocated; if that fails the result is still 0, but
// size is 0 and later writes return -1. Storage that r held before is not released here.
int ringbuf_init(void* storage, int32_t read, int32_t write, int32_t size, RingBuf* r) {
  if (r == nullptr) return -1;
  r->totalWritten = 0;
  r->totalRead = 0;
  r->writeEvent = nullptr;
  r->readEvent = nullptr;
  r->view = nullptr;
  if (storage != nullptr) {
    if (size <= 0 || read < 0 || read >= size || write < 0 || write >= size) return -1;
    r->data = static_cast<uint8_t*>(storage);
    r->ownsData = 0;
    r->size = size;
    r->read = read;
    r->write = write;
    return 0;
  }
  r->read = 0;
  r->write = 0;
  r->data = size > 0 ? static_cast<uint8_t*>(calloc(static_cast<size_t>(size), 1)) : nullptr;
  r->ownsData = r->data != nullptr ? 1 : 0;
  r->size = r->data != nullptr ? size : 0;
  return 0;
}

// Without freeStorage the ring is just emptied and can be used on. Storage the ring does not own
// is dropped but not freed. The events stay attached and are not signalled.
int ringbuf_reset(int freeStorage, RingBuf* r) {
  if (r == nullptr) return -1;
  r->read = 0;
  r->write = 0;
  r->totalWritten = 0;
  r->totalRead = 0;
  if (freeStorage) {
    if (r->ownsData) free(r->data);
    r->data = nullptr;
    r->ownsData = 0;
    r->size = 0;
    r->view = nullptr;
  }
  return 0;
}

int ringbuf_set_write_event(monitor* m, RingBuf* r) {
  if (r == nullptr) return -1;
  r->writeEvent = m;
  return 0;
}

int ringbuf_set_read_event(monitor* m, RingBuf* r) {
  if (r == nullptr) return -1;
  r->readEvent = m;
  return 0;
}

int32_t ringbuf_used(const RingBuf* r) {
  if (r == nullptr || r->size <= 0) return 0;
  return rb_wrap(static_cast<int64_t>(r->write) - r->read, r->size);
}

int32_t ringbuf_used_contiguous(const RingBuf* r) {
  if (r == nullptr || r->size <= 0) return 0;
  // In a wrapped ring the first run ends with the storage; the rest starts at index 0.
  return r->write >= r->read ? r->write - r->read : r->size - r->read;
}

int32_t ringbuf_free_space(const RingBuf* r) {
  if (r == nullptr || r->size <= 0) return 0;
  return r->size - ringbuf_used(r) - 1;
}

int32_t ringbuf_free_contiguous(const RingBuf* r) {
  if (r == nullptr || r->size <= 0) return 0;
  if (r->write < r->read) return r->read - r->write - 1;
  // With read at 0 the run must stop one byte short of the end, or write would wrap onto read and
  // the full ring would look empty.
  return r->read != 0 ? r->size - r->write : r->size - r->write - 1;
}

int32_t ringbuf_total_written(const RingBuf* r) { return r != nullptr ? r->totalWritten : 0; }
int32_t ringbuf_total_read(const RingBuf* r) { return r != nullptr ? r->totalRead : 0; }

uint8_t* ringbuf_read_ptr(RingBuf* r) {
  if (!rb_usable(r) || ringbuf_used(r) == 0) return nullptr;
  return r->data + r->read;
}

// To write in place, fill at most ringbuf_free_contiguous bytes from here and then call
// ringbuf_commit_write; a full ring gives a pointer too.
uint8_t* ringbuf_write_ptr(RingBuf* r) { return rb_usable(r) ? r->data + r->write : nullptr; }

// offset is not checked against the stored amount; ringbuf_contiguous_at for the same offset tells
// how many bytes may be read from the result.
uint8_t* ringbuf_ptr_at(int32_t offset, RingBuf* r) {
  if (!rb_usable(r)) return nullptr;
  return r->data + rb_wrap(static_cast<int64_t>(r->read) + offset, r->size);
}

// n of 1 is the byte written last.
uint8_t* ringbuf_ptr_back(int32_t n, RingBuf* r) {
  if (!rb_usable(r)) return nullptr;
  return r->data + rb_wrap(static_cast<int64_t>(r->write) - n, r->size);
}

int32_t ringbuf_contiguous_at(int32_t offset, const RingBuf* r) {
  if (!rb_usable(r) || offset < 0 || offset >= ringbuf_used(r)) return 0;
  int32_t pos = rb_wrap(static_cast<int64_t>(r->read) + offset, r->size);
  // With size 8, read 6 and write 3, offset 1 is index 7 with 1 byte up to the end, and offset 2
  // is index 0 with 3 bytes up to write.
  if (r->write >= r->read || pos < r->write) return r->write - pos;
  return r->size - pos;
}

int32_t ringbuf_offset_of(int32_t index, const RingBuf* r) {
  if (r == nullptr || r->size <= 0) return -1;
  int32_t off = rb_wrap(static_cast<int64_t>(index) - r->read, r->size);
  // An offset equal to the used count is accepted: it is the write index itself, the end of the
  // data.
  return off <= ringbuf_used(r) ? off : -1;
}

// Takes all n bytes or none. The copy is split where the storage ends, and the index moves after
// the bytes are in place and before the signal.
int ringbuf_write(const void* source, int32_t n, RingBuf* r) {
  if (!rb_usable(r) || n < 0 || ringbuf_free_space(r) < n) return -1;
  if (n > 0 && source == nullptr) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  int32_t first = rb_min(n, r->size - r->write);
  if (first > 0) memcpy(r->data + r->write, in, static_cast<size_t>(first));
  if (n > first) memcpy(r->data, in + first, static_cast<size_t>(n - first));
  r->totalWritten += n;
  r->write = rb_wrap(static_cast<int64_t>(r->write) + n, r->size);
  if (r->writeEvent != nullptr) monitor_signal(r->writeEvent);
  return 0;
}

int32_t ringbuf_write_some(const void* source, int32_t n, RingBuf* r) {
  int32_t count = rb_min(n, ringbuf_free_space(r));
  if (count <= 0) return 0;
  return ringbuf_write(source, count, r) == 0 ? count : 0;
}

// n is not checked here; the caller keeps it within the free space, or write would run past read.
int ringbuf_commit_write(int32_t n, RingBuf* r) {
  if (r == nullptr || r->size <= 0) return -1;
  r->totalWritten += n;
  r->write = rb_wrap(static_cast<int64_t>(r->write) + n, r->size);
  if (r->writeEvent != nullptr) monitor_signal(r->writeEvent);
  return 0;
}

// n must not exceed the used count: with 3 bytes stored, taking back 4 would leave a ring that
// looks full. totalWritten still includes the bytes taken back.
int ringbuf_unwrite(int32_t n, RingBuf* r) {
  if (r == nullptr || r->size <= 0) return -1;
  r->write = rb_wrap(static_cast<int64_t>(r->write) - n, r->size);
  return 0;
}

int ringbuf_consume(int32_t n, RingBuf* r) {
  if (r == nullptr || n < 0 || ringbuf_used(r) < n) return -1;
  if (n > 0) rb_advance_read(n, r);
  return 0;
}

int ringbuf_peek(void* destination, int32_t n, const RingBuf* r) { return ringbuf_peek_at(destination, n, 0, r); }

// Checks n against size, not against what is stored; ringbuf_peek_checked is the form that insists
// on n stored bytes.
int ringbuf_peek_at(void* destination, int32_t n, int32_t offset, const RingBuf* r) {
  if (!rb_usable(r) || destination == nullptr || n < 0 || n > r->size) return -1;
  rb_copy_out(r, offset, destination, n);
  return 0;
}

int ringbuf_peek_checked(void* destination, int32_t n, const RingBuf* r) {
  if (r == nullptr || n < 0 || ringbuf_used(r) < n) return -1;
  return ringbuf_peek_at(destination, n, 0, r);
}

// Returns 0 whatever happens, so check ringbuf_used beforehand; with fewer than n bytes stored
// nothing is consumed.
int ringbuf_read(void* destination, int32_t n, RingBuf* r) {
  if (ringbuf_peek_at(destination, n, 0, r) != 0) return 0;
  if (ringbuf_used(r) >= n) ringbuf_consume(n, r);
  return 0;
}

uint8_t ringbuf_byte_at(int32_t offset, const RingBuf* r) {
  if (!rb_usable(r)) return 0;
  return r->data[rb_wrap(static_cast<int64_t>(r->read) + offset, r->size)];
}

// The count includes the terminator: "ab" gives 3. If capacity or the stored data ends first,
// destination gets no terminator.
int32_t ringbuf_peek_string(char* destination, int32_t capacity, const RingBuf* r) {
  int32_t used = ringbuf_used(r);
  if (destination == nullptr || capacity <= 0) return 0;
  for (int32_t k = 0; k < used; ++k) {
    if (k >= capacity) return capacity;
    char c = static_cast<char>(ringbuf_byte_at(k, r));
    destination[k] = c;
    if (c == '\0') return k + 1;
  }
  return used;
}

// Consumes what was copied, so the rest of a string longer than capacity is left for the next
// call.
int ringbuf_read_string(char* destination, int32_t capacity, RingBuf* r) {
  int32_t n = ringbuf_peek_string(destination, capacity, r);
  if (n > 0 && ringbuf_used(r) >= n) ringbuf_consume(n, r);
  return 0;
}

uint8_t* ringbuf_view(int32_t n, RingBuf* r) { return ringbuf_view_at(0, n, r); }

// The result is a copy in the ring's one scratch buffer: the next view overwrites it, and changes
// made to it do not reach the ring.
uint8_t* ringbuf_view_at(int32_t offset, int32_t n, RingBuf* r) {
  if (!rb_usable(r) || n < 0 || n > RINGBUF_SCRATCH_SIZE || n > r->size) return nullptr;
  rb_copy_out(r, offset, r->scratch, n);
  r->view = r->scratch;
  return r->scratch;
}

uint8_t* ringbuf_contig_at(int32_t offset, int32_t n, RingBuf* r) {
  if (!rb_usable(r) || n < 0) return nullptr;
  // With more than n bytes in one run the result points into the ring itself and holds until that
  // space is written again; otherwise it is the scratch copy, limited to RINGBUF_SCRATCH_SIZE.
  if (n < ringbuf_contiguous_at(offset, r)) return r->data + rb_wrap(static_cast<int64_t>(r->read) + offset, r->size);
  return ringbuf_view_at(offset, n, r);
}

int ringbuf_copy_at(int32_t offset, int32_t n, void* destination, const RingBuf* r) {
  return ringbuf_peek_at(destination, n, offset, r);
}

// Returns the offset from the read index of the first match lying wholly within window: "abc" in
// "xxabc" is found at 2 with window 5, and not at all with window 4.
int32_t ringbuf_find(const void* pattern, int32_t length, int32_t window, const RingBuf* r) {
  if (pattern == nullptr || length <= 0 || window < length) return -1;
  int32_t used = ringbuf_used(r);
  if (window > used) window = used;
  const uint8_t* p = static_cast<const uint8_t*>(pattern);
  for (int32_t start = 0; start + length <= window; ++start) {
    int32_t k = 0;
    while (k < length && ringbuf_byte_at(start + k, r) == p[k]) ++k;
    if (k == length) return start;
  }
  return -1;
}

int32_t ringbuf_find_all(const void* pattern, int32_t length, const RingBuf* r) {
  return ringbuf_find(pattern, length, ringbuf_used(r), r);
}

int32_t ringbuf_find_str(const char* text, const RingBuf* r) {
  if (text == nullptr) return -1;
  return ringbuf_find(text, static_cast<int32_t>(strlen(text)), ringbuf_used(r), r);
}

int32_t ringbuf_find_str_in(const char* text, int32_t window, const RingBuf* r) {
  if (text == nullptr) return -1;
  return ringbuf_find(text, static_cast<int32_t>(strlen(text)), window, r);
}

// Measures how much of the start of text stands at the end of the window: data ending in "EN"
// gives 2 for "END", and a whole "END" gives 3. Candidates run from the longest to the shortest,
// so the longest overlap wins.
int32_t ringbuf_tail_match(const char* text, int32_t window, const RingBuf* r) {
  if (text == nullptr || window <= 0) return 0;
  int32_t used = ringbuf_used(r);
  if (window > used) window = used;
  int32_t length = static_cast<int32_t>(strlen(text));
  // Starting no earlier than length bytes before the end also keeps text[k] below within text.
  int32_t start = window - length > 0 ? window - length : 0;
  for (int32_t s = start; s < window; ++s) {
    int32_t k = 0;
    while (s + k < window && ringbuf_byte_at(s + k, r) == static_cast<uint8_t>(text[k])) ++k;
    if (s + k == window) return window - s;
  }
  return 0;
}

// Consumes nothing from source. Room for the whole of n is checked first, so that a copy in two
// parts does not stop halfway.
int32_t ringbuf_copy_to(const RingBuf* source, int32_t n, RingBuf* target) {
  if (!rb_usable(source) || n < 0 || n > ringbuf_used(source) || ringbuf_free_space(target) < n) return -1;
  int32_t first = rb_min(n, source->size - source->read);
  if (ringbuf_write(source->data + source->read, first, target) != 0) return -1;
  if (n > first && ringbuf_write(source->data, n - first, target) != 0) return -1;
  return n;
}

// Starts back bytes before the source's write index: back 5 with n 3 copies the fifth, fourth and
// third byte from the end. back must lie within the used count and n within back, or old storage
// contents are copied. A full target ends the copy early, still with 0, so compare the target's
// used count.
int ringbuf_copy_tail_from(int32_t back, int32_t n, RingBuf* target, const RingBuf* source) {
  if (!rb_usable(source) || !rb_usable(target) || n <= 0) return 0;
  int32_t pos = rb_wrap(static_cast<int64_t>(source->write) - back, source->size);
  int32_t remaining = n;
  while (remaining > 0) {
    int32_t room = ringbuf_free_contiguous(target);
    if (room <= 0) break;
    int32_t chunk = rb_min(rb_min(remaining, room), source->size - pos);
    memcpy(ringbuf_write_ptr(target), source->data + pos, static_cast<size_t>(chunk));
    ringbuf_commit_write(chunk, target);
    pos = rb_wrap(static_cast<int64_t>(pos) + chunk, source->size);
    remaining -= chunk;
  }
  return 0;
}

// Needs room for all n bytes before reading any; a file that ends early gives a smaller count.
int32_t ringbuf_fill_from_file(FILE* file, int32_t n, RingBuf* r) {
  if (file == nullptr || !rb_usable(r) || n <= 0 || feof(file) || ringbuf_free_space(r) < n) return 0;
  int32_t done = 0;
  while (done < n) {
    // Stopping at the end of storage is enough here, since room for n was checked above.
    int32_t chunk = rb_min(n - done, r->size - r->write);
    size_t got = fread(r->data + r->write, 1, static_cast<size_t>(chunk), file);
    // Only bytes really read are committed, so a short file never adds stale bytes.
    if (got > 0) ringbuf_commit_write(static_cast<int32_t>(got), r);
    done += static_cast<int32_t>(got);
    if (static_cast<int32_t>(got) < chunk) break;
  }
  return done;
}

int32_t ringbuf_drain_to_file(FILE* file, int32_t n, RingBuf* r) {
  if (file == nullptr || !rb_usable(r) || n <= 0) return 0;
  n = rb_min(n, ringbuf_used(r));
  int32_t done = 0;
  while (done < n) {
    // Ends at the storage end, so wrapped data takes a second round from index 0.
    int32_t chunk = rb_min(n - done, r->size - r->read);
    size_t put = plat::fs_file_write(file, r->data + r->read, static_cast<size_t>(chunk));
    // Only bytes the file took leave the ring; the rest stays for a later try.
    rb_advance_read(static_cast<int32_t>(put), r);
    done += static_cast<int32_t>(put);
    if (static_cast<int32_t>(put) < chunk) break;
  }
  return done;
}

int32_t ringbuf_peek_to_file(FILE* file, int32_t n, const RingBuf* r) {
  if (file == nullptr || !rb_usable(r) || n <= 0) return 0;
  n = rb_min(n, ringbuf_used(r));
  int32_t first = rb_min(n, r->size - r->read);
  size_t put = plat::fs_file_write(file, r->data + r->read, static_cast<size_t>(first));
  // The second part follows only a complete first one, so no bytes are left out in between.
  if (static_cast<int32_t>(put) < first || n == first) return static_cast<int32_t>(put);
  return first + static_cast<int32_t>(plat::fs_file_write(file, r->data, static_cast<size_t>(n - first)));
}

// The typed reads and peeks return 0 throughout; signed and unsigned overloads differ in the final
// cast, and for one byte the order flag has no effect.
int ringbuf_read_u8(uint8_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_u8(int8_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_be16(uint16_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_be16(int16_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_le16(uint16_t* out, RingBuf* r) { return rb_get(out, r, true, false); }
int ringbuf_read_le16(int16_t* out, RingBuf* r) { return rb_get(out, r, true, false); }
int ringbuf_read_be32(uint32_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_be32(int32_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_le32(uint32_t* out, RingBuf* r) { return rb_get(out, r, true, false); }
int ringbuf_read_le32(int32_t* out, RingBuf* r) { return rb_get(out, r, true, false); }
int ringbuf_read_be64(uint64_t* out, RingBuf* r) { return rb_get(out, r, true, true); }
int ringbuf_read_le64(uint64_t* out, RingBuf* r) { return rb_get(out, r, true, false); }
int ringbuf_read_be16_array(uint16_t* out, int32_t count, RingBuf* r) { return rb_get_array(out, count, r, true); }
int ringbuf_read_le16_array(uint16_t* out, int32_t count, RingBuf* r) { return rb_get_array(out, count, r, false); }
int ringbuf_read_be32_array(uint32_t* out, int32_t count, RingBuf* r) { return rb_get_array(out, count, r, true); }
int ringbuf_read_le32_array(uint32_t* out, int32_t count, RingBuf* r) { return rb_get_array(out, count, r, false); }
// A pair is two 32-bit values, so out needs room for 2 * count.
int ringbuf_read_be32_pairs(uint32_t* out, int32_t count, RingBuf* r) { return rb_get_array(out, 2 * count, r, true); }
int ringbuf_read_le32_pairs(uint32_t* out, int32_t count, RingBuf* r) { return rb_get_array(out, 2 * count, r, false); }

// The const_cast is possible because consume is false, and rb_take then changes nothing in the
// ring.
int ringbuf_peek_u8(uint8_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_u8(int8_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_be16(uint16_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_be16(int16_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_le16(uint16_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, false); }
int ringbuf_peek_le16(int16_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, false); }
int ringbuf_peek_be32(uint32_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_be32(int32_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_le32(uint32_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, false); }
int ringbuf_peek_le32(int32_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, false); }
int ringbuf_peek_be64(uint64_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, true); }
int ringbuf_peek_le64(uint64_t* out, const RingBuf* r) { return rb_get(out, const_cast<RingBuf*>(r), false, false); }

int ringbuf_peek_be32_at(uint32_t* out, int32_t offset, const RingBuf* r) {
  uint8_t b[4] = {0, 0, 0, 0};
  // A ring smaller than 4 bytes leaves the zeros; otherwise offset is not checked against the
  // stored amount.
  if (rb_usable(r) && r->size >= 4) rb_copy_out(r, offset, b, 4);
  if (out != nullptr) *out = static_cast<uint32_t>(rb_be(b, 4));
  return 0;
}

int ringbuf_peek_u8_at(uint8_t* out, int32_t offset, const RingBuf* r) {
  if (out != nullptr) *out = ringbuf_byte_at(offset, r);
  return 0;
}

// A value goes in whole or, with too little room, not at all and the result is -1.
int ringbuf_write_u8(uint8_t value, RingBuf* r) { return rb_put(value, r, true); }
int ringbuf_write_be16(uint16_t value, RingBuf* r) { return rb_put(value, r, true); }
int ringbuf_write_le16(uint16_t value, RingBuf* r) { return rb_put(value, r, false); }
int ringbuf_write_be32(uint32_t value, RingBuf* r) { return rb_put(value, r, true); }
int ringbuf_write_le32(uint32_t value, RingBuf* r) { return rb_put(value, r, false); }
int ringbuf_write_be64(uint64_t value, RingBuf* r) { return rb_put(value, r, true); }
int ringbuf_write_le64(uint64_t value, RingBuf* r) { return rb_put(value, r, false); }

// ---- ElemRing ----

namespace {

bool er_usable(const ElemRing* r) { return r != nullptr && r->data != nullptr && r->capacity > 0 && r->elemSize > 0; }

// Wraps an element index and scales it to bytes: with capacity 4 and elemSize 2, index 5 is slot 1
// at byte 2.
uint8_t* er_slot(const ElemRing* r, int64_t index) {
  return r->data + static_cast<size_t>(rb_wrap(index, r->capacity)) * static_cast<size_t>(r->elemSize);
}

// Copies n elements starting at element index from, across the end of storage.
void er_copy_out(const ElemRing* r, int32_t from, int32_t n, uint8_t* out) {
  // Expects from in [0, capacity) and n of at most capacity, so that two pieces are enough.
  int32_t first = rb_min(n, r->capacity - from);
  size_t es = static_cast<size_t>(r->elemSize);
  memcpy(out, r->data + static_cast<size_t>(from) * es, static_cast<size_t>(first) * es);
  if (n > first) memcpy(out + static_cast<size_t>(first) * es, r->data, static_cast<size_t>(n - first) * es);
}

}  // namespace

// Unlike ringbuf_init, a failed allocation or a capacity of 0 gives -1. Storage passed in must
// hold capacity * elemSize bytes and stays the caller's. shortReadMode is not set here.
int elemring_init(void* storage, int32_t type, int32_t elemSize, int32_t read, int32_t write, int32_t capacity,
                  ElemRing* r) {
  if (r == nullptr || elemSize <= 0 || capacity <= 0) return -1;
  if (storage != nullptr) {
    if (read < 0 || read >= capacity || write < 0 || write >= capacity) return -1;
    r->data = static_cast<uint8_t*>(storage);
    r->ownsData = 0;
    r->read = read;
    r->write = write;
  } else {
    r->data = static_cast<uint8_t*>(calloc(static_cast<size_t>(capacity), static_cast<size_t>(elemSize)));
    if (r->data == nullptr) return -1;
    r->ownsData = 1;
    r->read = 0;
    r->write = 0;
  }
  r->type = type;
  r->elemSize = elemSize;
  r->capacity = capacity;
  return 0;
}

// The capacity goes to 0 with or without freeStorage, so the ring refuses data until elemring_init
// is called again.
int elemring_reset(int freeStorage, ElemRing* r) {
  if (r == nullptr) return -1;
  if (freeStorage) {
    if (r->ownsData) free(r->data);
    r->data = nullptr;
    r->ownsData = 0;
  }
  r->type = 0;
  r->elemSize = 0;
  r->capacity = 0;
  r->read = 0;
  r->write = 0;
  return 0;
}

// Decides what elemring_read does when too few elements are stored: 0 fails, 1 shortens the count,
// other values keep the count asked for.
int elemring_set_short_read_mode(int32_t mode, ElemRing* r) {
  if (r == nullptr) return -1;
  r->shortReadMode = mode;
  return 0;
}

int32_t elemring_used(const ElemRing* r) {
  if (r == nullptr || r->capacity <= 0) return 0;
  return rb_wrap(static_cast<int64_t>(r->write) - r->read, r->capacity);
}

int32_t elemring_used_contiguous(const ElemRing* r) {
  if (r == nullptr || r->capacity <= 0) return 0;
  return r->write >= r->read ? r->write - r->read : r->capacity - r->read;
}

int32_t elemring_free_space(const ElemRing* r) {
  if (r == nullptr || r->capacity <= 0) return 0;
  return r->capacity - elemring_used(r) - 1;
}

int32_t elemring_free_contiguous(const ElemRing* r) {
  if (r == nullptr || r->capacity <= 0) return 0;
  if (r->write < r->read) return r->read - r->write - 1;
  // As for bytes, with read at 0 the last slot stays free so that write cannot wrap onto it.
  return r->read != 0 ? r->capacity - r->write : r->capacity - r->write - 1;
}

int32_t elemring_contiguous_at(int32_t offset, const ElemRing* r) {
  if (!er_usable(r) || offset < 0 || offset >= elemring_used(r)) return 0;
  int32_t pos = rb_wrap(static_cast<int64_t>(r->read) + offset, r->capacity);
  if (r->write >= r->read || pos < r->write) return r->write - pos;
  return r->capacity - pos;
}

// Takes all n elements or none; unlike ringbuf_write it signals no monitor and keeps no totals.
int elemring_write(const void* source, int32_t n, ElemRing* r) {
  if (!er_usable(r) || n < 0 || elemring_free_space(r) < n) return -1;
  if (n == 0) return 0;
  if (source == nullptr) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  size_t es = static_cast<size_t>(r->elemSize);
  int32_t first = rb_min(n, r->capacity - r->write);
  memcpy(r->data + static_cast<size_t>(r->write) * es, in, static_cast<size_t>(first) * es);
  if (n > first) memcpy(r->data, in + static_cast<size_t>(first) * es, static_cast<size_t>(n - first) * es);
  r->write = rb_wrap(static_cast<int64_t>(r->write) + n, r->capacity);
  return 0;
}

// n is not checked; the caller keeps it within elemring_free_space.
int elemring_commit_write(int32_t n, ElemRing* r) {
  if (r == nullptr || r->capacity <= 0) return -1;
  r->write = rb_wrap(static_cast<int64_t>(r->write) + n, r->capacity);
  return 0;
}

int elemring_unwrite(int32_t n, ElemRing* r) {
  if (r == nullptr || r->capacity <= 0) return -1;
  r->write = rb_wrap(static_cast<int64_t>(r->write) - n, r->capacity);
  return 0;
}

int elemring_consume(int32_t n, ElemRing* r) {
  if (r == nullptr || n < 0 || elemring_used(r) < n) return -1;
  if (n > 0) r->read = rb_wrap(static_cast<int64_t>(r->read) + n, r->capacity);
  return 0;
}

// Consumes nothing; call elemring_consume to move on. With capacity 8, 3 elements stored and n 5,
// mode 0 gives -1, mode 1 gives 3, and another mode gives 5, the last two being old storage
// contents.
int32_t elemring_read(void* destination, int32_t n, const ElemRing* r) {
  if (!er_usable(r) || destination == nullptr || n < 0) return -1;
  int32_t used = elemring_used(r);
  int32_t count = n;
  if (used < n) {
    if (r->shortReadMode == 0) return -1;
    if (r->shortReadMode == 1) count = used;
  }
  // Never copy more than the storage holds, whatever the mode asks.
  count = rb_min(count, r->capacity);
  er_copy_out(r, r->read, count, static_cast<uint8_t*>(destination));
  return count;
}

uint8_t* elemring_write_ptr(ElemRing* r) { return er_usable(r) ? er_slot(r, r->write) : nullptr; }

uint8_t* elemring_read_ptr(ElemRing* r) {
  if (!er_usable(r) || elemring_used(r) == 0) return nullptr;
  return er_slot(r, r->read);
}

uint8_t* elemring_ptr_at(int32_t offset, ElemRing* r) {
  return er_usable(r) ? er_slot(r, static_cast<int64_t>(r->read) + offset) : nullptr;
}

// n of 1 is the element written last.
uint8_t* elemring_ptr_back(int32_t n, ElemRing* r) {
  return er_usable(r) ? er_slot(r, static_cast<int64_t>(r->write) - n) : nullptr;
}

// Signed types are sign-extended before the cast, so an I8 byte 0xFF gives 0xFFFFFFFF and a U8 one
// gives 255. Elements are read in the machine's byte order; an unknown type, or an elemSize too
// small for a 16- or 32-bit type, gives 0.
uint32_t elemring_value_at(int32_t offset, const ElemRing* r) {
  if (!er_usable(r)) return 0;
  const uint8_t* p = er_slot(r, static_cast<int64_t>(r->read) + offset);
  switch (r->type) {
    case ELEMRING_U8:
      return p[0];
    case ELEMRING_I8:
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[0])));
    case ELEMRING_U16:
    case ELEMRING_I16: {
      if (r->elemSize < 2) return 0;
      uint16_t v;
      // memcpy, because the slot need not be aligned for the type.
      memcpy(&v, p, 2);
      if (r->type == ELEMRING_U16) return v;
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    }
    case ELEMRING_I32:
    case ELEMRING_U32: {
      if (r->elemSize < 4) return 0;
      uint32_t v;
      memcpy(&v, p, 4);
      return v;
    }
    default:
      return 0;
  }
}

int32_t elemring_fill_from_file(FILE* file, int32_t n, ElemRing* r) {
  if (file == nullptr || !er_usable(r) || n <= 0 || feof(file) || elemring_free_space(r) < n) return 0;
  int32_t done = 0;
  size_t es = static_cast<size_t>(r->elemSize);
  while (done < n) {
    int32_t chunk = rb_min(n - done, r->capacity - r->write);
    // fread counts complete elements, so a partial one at the end of the file is not committed.
    size_t got = fread(er_slot(r, r->write), es, static_cast<size_t>(chunk), file);
    elemring_commit_write(static_cast<int32_t>(got), r);
    done += static_cast<int32_t>(got);
    if (static_cast<int32_t>(got) < chunk) break;
  }
  return done;
}

// The bytes written are turned back into elements: with elemSize 4, a write of 10 bytes out of 12
// consumes 2 elements and ends the loop.
int32_t elemring_drain_to_file(FILE* file, int32_t n, ElemRing* r) {
  if (file == nullptr || !er_usable(r) || n <= 0) return 0;
  n = rb_min(n, elemring_used(r));
  const size_t es = static_cast<size_t>(r->elemSize);
  int32_t done = 0;
  while (done < n) {
    int32_t chunk = rb_min(n - done, r->capacity - r->read);
    size_t put = plat::fs_file_write(file, er_slot(r, r->read), es * static_cast<size_t>(chunk));
    // Whole elements the file took leave the ring; a torn one stays.
    int32_t whole = static_cast<int32_t>(put / es);
    elemring_consume(whole, r);
    done += whole;
    if (whole < chunk) break;
  }
  return done;
}

// Consumes nothing; the part at the start of storage is written only after the first part went out
// completely.
int32_t elemring_peek_to_file(FILE* file, int32_t n, const ElemRing* r) {
  if (file == nullptr || !er_usable(r) || n <= 0) return 0;
  n = rb_min(n, elemring_used(r));
  int32_t first = rb_min(n, r->capacity - r->read);
  const size_t es = static_cast<size_t>(r->elemSize);
  int32_t whole =
      static_cast<int32_t>(plat::fs_file_write(file, er_slot(r, r->read), es * static_cast<size_t>(first)) / es);
  if (whole < first || n == first) return whole;
  return first + static_cast<int32_t>(plat::fs_file_write(file, r->data, es * static_cast<size_t>(n - first)) / es);
}
