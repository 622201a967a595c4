/*
 * Moves binary fields and text in and out of a linear buffer at one cursor, pos, which readers and
 * writers share. Writers fill the buffer up to capacity, bytestream_flip turns what was written
 * into readable bytes up to limit, and readers then consume it from the front. Multi-byte fields
 * go through read_be, read_le, put_be and put_le, which build values byte by byte and so depend on
 * neither alignment nor host order. Formatted text goes through vappend, which does test the
 * space. Writers leave limit alone, so data just written stays unreadable until a flip.
 */
#include "util/bytestream.h"

#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Takes 64 bits so that callers can add two 32-bit numbers without overflow before the clamp.
int32_t clamp_i32(int64_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return (int32_t)v;
}

uint64_t read_be(bytestream* bs, int bytes) {
  const unsigned char* p = bs->data + bs->pos;
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  bs->pos += bytes;
  return v;
}

// Starts at the last byte, the most significant one: 01 02 reads as 0x0201, where read_be gives
// 0x0102.
uint64_t read_le(bytestream* bs, int bytes) {
  const unsigned char* p = bs->data + bs->pos;
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  bs->pos += bytes;
  return v;
}

// Bits above the given width are dropped: 0x01020304 written as three bytes stores 02 03 04.
void write_be(uint64_t v, int bytes, unsigned char* p) {
  for (int i = bytes - 1; i >= 0; --i) {
    p[i] = (unsigned char)(v & 0xff);
    v >>= 8;
  }
}

void put_be(uint64_t v, int bytes, bytestream* bs) {
  write_be(v, bytes, bs->data + bs->pos);
  bs->pos += bytes;
}

void put_le(uint64_t v, int bytes, bytestream* bs) {
  unsigned char* p = bs->data + bs->pos;
  for (int i = 0; i < bytes; ++i) {
    p[i] = (unsigned char)(v & 0xff);
    v >>= 8;
  }
  bs->pos += bytes;
}

// Declared separately because GCC does not accept the attribute on a definition. The 0 says that
// the arguments come as a va_list, so only the format string is checked.
int vappend(bytestream* bs, const char* fmt, va_list ap) __attribute__((format(printf, 2, 0)));

int vappend(bytestream* bs, const char* fmt, va_list ap) {
  const int32_t space = bytestream_space(bs);
  if (!bs->data || space <= 0) return -1;
  const int n = vsnprintf(reinterpret_cast<char*>(bs->data + bs->pos), (size_t)space, fmt, ap);
  // vsnprintf returns the length without the terminator, so n equal to space is already too long:
  // with 5 bytes of space "abcd" fits and "abcde" does not.
  if (n < 0 || n >= space) {
    bs->data[bs->pos] = 0;  // drop the cut text; pos stays
    return -1;
  }
  // pos stops on the terminator, so the next append overwrites it and the texts join.
  bs->pos += n;
  return n;
}

int append(bytestream* bs, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

int append(bytestream* bs, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vappend(bs, fmt, ap);
  va_end(ap);
  return n;
}

}  // namespace

int bytestream_init(unsigned char* buf, int32_t offset, int32_t n, int32_t capacity, bytestream* bs) {
  // Comes before the checks so that a failed init leaves an empty stream.
  memset(bs, 0, sizeof *bs);
  if (capacity < 0) return -1;
  if (buf) {
    if (offset < 0) return -1;
    bs->data = buf + offset;
    // n counts from buf while limit counts from data: offset 4 and n 20 give limit 16. capacity is
    // stored as given, so it has to describe the room from buf + offset on.
    bs->limit = n > offset ? n - offset : 0;
    bs->capacity = capacity;
    return 0;
  }
  // At least one byte is requested, because calloc may return null for size 0 and that would look
  // like a failed allocation.
  bs->data = static_cast<unsigned char*>(calloc(capacity > 0 ? (size_t)capacity : 1, 1));
  if (!bs->data) return -1;
  bs->capacity = capacity;
  return 0;
}

// owned must be 0 for a wrapped buffer, whose memory belongs to the caller; then only the cursor
// is reset.
void bytestream_release(int owned, bytestream* bs) {
  if (owned) {
    free(bs->data);
    bs->data = nullptr;
    bs->capacity = 0;
  }
  bs->pos = 0;
}

unsigned char* bytestream_cur(bytestream* bs) { return bs->data + bs->pos; }
int32_t bytestream_pos(const bytestream* bs) { return bs->pos; }
void bytestream_set_pos(int32_t n, bytestream* bs) { bs->pos = n; }
void bytestream_rewind(bytestream* bs) { bs->pos = 0; }

// Bounded by capacity, which suits a writer leaving a gap; bytestream_advance stops at limit and
// suits a reader.
void bytestream_skip(int32_t n, bytestream* bs) { bs->pos = clamp_i32((int64_t)bs->pos + n, 0, bs->capacity); }

void bytestream_advance(int32_t n, bytestream* bs) { bs->pos = clamp_i32((int64_t)bs->pos + n, 0, bs->limit); }

int32_t bytestream_remaining(const bytestream* bs) { return bs->limit - bs->pos; }
int32_t bytestream_space(const bytestream* bs) { return bs->capacity - bs->pos; }

void bytestream_flip(bytestream* bs) {
  bs->limit = bs->pos;
  bs->pos = 0;
}

// The terminator lies at limit and is not counted as readable. On -3 pos and limit keep their
// values.
int bytestream_flip_text(bytestream* bs) {
  if (bs->pos >= bs->capacity) return -3;
  bs->data[bs->pos] = 0;
  bytestream_flip(bs);
  return 0;
}

void bytestream_seek_end(bytestream* bs) { bs->pos = bs->limit; }

// With pos 3 and limit 10, seven bytes move to the front and limit becomes 7. pos is then 0, on
// the unread data, so call bytestream_seek_end before appending.
void bytestream_compact(bytestream* bs) {
  const int32_t unread = bs->limit - bs->pos;
  if (unread > 0 && bs->pos > 0) memmove(bs->data, bs->data + bs->pos, (size_t)unread);
  bs->limit = unread > 0 ? unread : 0;
  bs->pos = 0;
}

// Opens a gap when to is greater than from, and closes one when it is smaller: from 4, to 8 and
// limit 10 move six bytes and set limit to 14. Nothing is tested here, so the caller makes sure
// that the new limit stays within capacity.
void bytestream_move(int32_t to, int32_t from, bytestream* bs) {
  const int32_t len = bs->limit - from;
  if (len > 0) memmove(bs->data + to, bs->data + from, (size_t)len);
  bs->limit += to - from;
  bs->pos += to - from;
}

uint8_t bytestream_get_u8(bytestream* bs) { return (uint8_t)read_be(bs, 1); }
uint16_t bytestream_get_be16(bytestream* bs) { return (uint16_t)read_be(bs, 2); }
uint16_t bytestream_get_le16(bytestream* bs) { return (uint16_t)read_le(bs, 2); }
uint32_t bytestream_get_be24(bytestream* bs) { return (uint32_t)read_be(bs, 3); }
uint32_t bytestream_get_le24(bytestream* bs) { return (uint32_t)read_le(bs, 3); }
uint32_t bytestream_get_be32(bytestream* bs) { return (uint32_t)read_be(bs, 4); }
uint32_t bytestream_get_le32(bytestream* bs) { return (uint32_t)read_le(bs, 4); }
uint64_t bytestream_get_be64(bytestream* bs) { return read_be(bs, 8); }
uint64_t bytestream_get_le64(bytestream* bs) { return read_le(bs, 8); }

double bytestream_get_double(bytestream* bs) {
  double v;
  // Copied rather than read through a double pointer, since pos may be unaligned.
  memcpy(&v, bs->data + bs->pos, sizeof v);
  bs->pos += (int32_t)sizeof v;
  return v;
}

void bytestream_get_raw4(unsigned char out[4], bytestream* bs) { bytestream_get_bytes(out, 4, bs); }

void bytestream_get_be16_array(uint16_t* values, int32_t n, bytestream* bs) {
  for (int32_t i = 0; i < n; ++i) values[i] = bytestream_get_be16(bs);
}
void bytestream_get_le16_array(uint16_t* values, int32_t n, bytestream* bs) {
  for (int32_t i = 0; i < n; ++i) values[i] = bytestream_get_le16(bs);
}
void bytestream_get_be32_array(uint32_t* values, int32_t n, bytestream* bs) {
  for (int32_t i = 0; i < n; ++i) values[i] = bytestream_get_be32(bs);
}
void bytestream_get_le32_array(uint32_t* values, int32_t n, bytestream* bs) {
  for (int32_t i = 0; i < n; ++i) values[i] = bytestream_get_le32(bs);
}
void bytestream_get_be32_pairs(bytestream_u32_pair* pairs, int32_t n, bytestream* bs) {
  for (int32_t i = 0; i < n; ++i) {
    pairs[i].first = bytestream_get_be32(bs);
    pairs[i].second = bytestream_get_be32(bs);
  }
}
void bytestream_get_le32_pairs(bytestream_u32_pair* pairs, int32_t n, bytestream* bs) {
  for (int32_t i = 0; i < n; ++i) {
    pairs[i].first = bytestream_get_le32(bs);
    pairs[i].second = bytestream_get_le32(bs);
  }
}

void bytestream_get_bytes(void* out, int32_t n, bytestream* bs) {
  if (n <= 0) return;
  memcpy(out, bs->data + bs->pos, (size_t)n);
  bs->pos += n;
}

int32_t bytestream_get_bytes_checked(void* out, int32_t n, bytestream* bs) {
  // remaining is negative when pos was moved past limit, and then even n = 0 gives -1.
  if (n < 0 || n > bytestream_remaining(bs)) return -1;
  bytestream_get_bytes(out, n, bs);
  return n;
}

int32_t bytestream_get_block_be32(void* out, int32_t out_cap, bytestream* bs) {
  // The length comes from peer data: bound it by what is there and by out.
  if (bytestream_remaining(bs) < 4) return -1;
  const unsigned char* p = bs->data + bs->pos;
  const uint32_t len = ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
  // The first test has shown that at least 4 bytes remain, so the subtraction cannot go below
  // zero. Comparing unsigned keeps a length such as 0xFFFFFFFF from passing as negative. With 8
  // bytes left, a length of 5 fails because only 4 follow the prefix.
  if (len > (uint32_t)(bytestream_remaining(bs) - 4) || out_cap < 0 || len > (uint32_t)out_cap) {
    return -1;
  }
  // pos moves only after every test has passed, so a caller can retry the same block once more
  // data is there.
  bs->pos += 4;
  bytestream_get_bytes(out, (int32_t)len, bs);
  return (int32_t)len;
}

int bytestream_get_cstring(char* out, int32_t size, bytestream* bs) {
  const int32_t avail = bytestream_remaining(bs);
  if (avail <= 0) return -1;
  const unsigned char* p = bs->data + bs->pos;
  const void* nul = memchr(p, 0, (size_t)avail);
  // A text not terminated within limit ends at limit.
  const int32_t len = nul ? (int32_t)(static_cast<const unsigned char*>(nul) - p) : avail;
  // Equality fails too, as the terminator needs a place: size 4 holds three characters.
  if (size <= 0 || len >= size) return -3;
  memcpy(out, p, (size_t)len);
  out[len] = 0;
  // The extra 1 steps over the terminator; where there was none, the clamp in bytestream_advance
  // stops at limit.
  bytestream_advance(len + 1, bs);
  return 0;
}

void bytestream_put_u8(uint8_t v, bytestream* bs) { put_be(v, 1, bs); }
void bytestream_put_be16(uint16_t v, bytestream* bs) { put_be(v, 2, bs); }
void bytestream_put_le16(uint16_t v, bytestream* bs) { put_le(v, 2, bs); }
void bytestream_put_be24(uint32_t v, bytestream* bs) { put_be(v, 3, bs); }
void bytestream_put_le24(uint32_t v, bytestream* bs) { put_le(v, 3, bs); }
void bytestream_put_be32(uint32_t v, bytestream* bs) { put_be(v, 4, bs); }
void bytestream_put_le32(uint32_t v, bytestream* bs) { put_le(v, 4, bs); }
void bytestream_put_be64(uint64_t v, bytestream* bs) { put_be(v, 8, bs); }
void bytestream_put_le64(uint64_t v, bytestream* bs) { put_le(v, 8, bs); }

// Stores the bytes in host order, matching bytestream_get_double.
void bytestream_put_double(double v, bytestream* bs) { bytestream_put_bytes(&v, (int32_t)sizeof v, bs); }

int bytestream_put_raw4(const unsigned char bytes[4], bytestream* bs) {
  bytestream_put_bytes(bytes, 4, bs);
  return 4;
}

// The terminator is written and counted, so the caller needs strlen + 1 bytes of space.
int32_t bytestream_put_cstring(const char* text, bytestream* bs) {
  const int32_t n = (int32_t)strlen(text) + 1;
  bytestream_put_bytes(text, n, bs);
  return n;
}

// Needs 4 + n bytes of space and an n that is not negative, as n itself becomes the prefix that
// bytestream_get_block_be32 reads.
void bytestream_put_block_be32(const void* src, int32_t n, bytestream* bs) {
  bytestream_put_be32((uint32_t)n, bs);
  bytestream_put_bytes(src, n, bs);
}

void bytestream_put_bytes(const void* src, int32_t n, bytestream* bs) {
  if (n <= 0) return;
  memcpy(bs->data + bs->pos, src, (size_t)n);
  bs->pos += n;
}

int32_t bytestream_put_bytes_checked(const void* src, int32_t n, bytestream* bs) {
  // Compared with the space left rather than as pos + n, which could overflow for a large n.
  if (n < 0 || n > bytestream_space(bs)) return -1;
  bytestream_put_bytes(src, n, bs);
  return n;
}

// 01 02 03 is stored as 03 02 01. src must not overlap the target, because bytes are overwritten
// while others are still to be read.
void bytestream_put_bytes_reversed(const void* src, int32_t n, bytestream* bs) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  for (int32_t i = 0; i < n; ++i) bs->data[bs->pos + i] = s[n - 1 - i];
  if (n > 0) bs->pos += n;
}

void bytestream_put_fill(uint8_t value, int32_t n, bytestream* bs) {
  if (n <= 0) return;
  memset(bs->data + bs->pos, value, (size_t)n);
  bs->pos += n;
}

void bytestream_put_zero(bytestream* bs) { bytestream_put_u8(0, bs); }

int32_t bytestream_put_from_file(FILE* file, int32_t n, bytestream* bs) {
  const int32_t room = bytestream_space(bs);
  if (!file || n <= 0 || room <= 0) return 0;
  if (n > room) n = room;
  // Returns less than asked at the end of the file or on a read error; pos moves only by what
  // arrived.
  const size_t got = fread(bs->data + bs->pos, 1, (size_t)n, file);
  bs->pos += (int32_t)got;
  return (int32_t)got;
}

// Serves length fields that are known only later. At pos 10, a call with -1 returns 10 and moves
// pos to 14; once the body is written, a second call with the length and at = 10 fills the field.
// Reserving neither writes the four bytes nor tests the space.
int32_t bytestream_put_be32_at(int64_t value, int32_t at, bytestream* bs) {
  if (value == -1) {
    const int32_t old = bs->pos;
    bs->pos += 4;
    return old;
  }
  // Added in 64 bits so that an offset near the 32-bit maximum cannot wrap around.
  if (at < 0 || (int64_t)at + 4 > bs->capacity) return -1;
  write_be((uint64_t)value & 0xffffffffu, 4, bs->data + at);
  return 4;
}

// Goes by pos, not limit, so call it before a flip, which would leave nothing to write. pos stays,
// and a short write shows in the result.
int32_t bytestream_write_to_file(FILE* file, const bytestream* bs) {
  if (!file || bs->pos <= 0) return 0;
  return (int32_t)fwrite(bs->data, 1, (size_t)bs->pos, file);
}

int bytestream_printf(bytestream* bs, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = vappend(bs, fmt, ap);
  va_end(ap);
  return n;
}

int bytestream_put_text_int(int32_t v, bytestream* bs) { return append(bs, "%" PRId32, v); }
int bytestream_put_text_int64(int64_t v, bytestream* bs) { return append(bs, "%" PRId64, v); }
// "%f" without the process locale: Qt sets LC_NUMERIC from the user's settings.
int bytestream_put_text_double(double v, bytestream* bs) {
  char text[400];  // a fixed "%f" of the largest double is 316 characters
  // Six decimals as "%f" prints them, so 1.5 becomes 1.500000. One byte is held back because
  // to_chars adds no terminator.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return -1;
  *r.ptr = 0;
  // Passed through append for its space test and its unchanged pos on failure.
  return append(bs, "%s", text);
}
