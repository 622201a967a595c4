/*
 * Reads bit fields, most significant bit first, through a 32-bit cache filled from big-endian
 * words. The low avail bits of cache are unread and next points at the first byte not yet loaded.
 * Readers refill as soon as the cache is used up, so avail stays within 1-32 between calls. Loads
 * are not checked against size: the caller keeps four readable bytes beyond the last word
 * consumed.
 */
#include "util/internal/bit_reader.h"

namespace {

uint32_t load_be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// 2^k - 1 for k = 0-32 without shifting by 32.
uint32_t low_mask(int k) { return k >= 32 ? 0xFFFFFFFFu : ((1u << k) - 1u); }

void refill(bit_reader* br) {
  br->cache = load_be32(br->next);
  br->next += 4;
}

}  // namespace

int bit_reader_init(const uint8_t* data, int32_t size, bit_reader* br) {
  br->start = data;
  br->size = size;
  br->cache = load_be32(data);
  br->next = data + 4;
  br->avail = 32;
  return 0;
}

// n is at most 32. With avail 4 and n 12, the 4 cached bits become the high part, 8 come from the
// top of the next word, and avail ends at 24.
uint32_t bit_read(int n, bit_reader* br) {
  if (n <= 0) return 0;
  if (n < br->avail) {
    const uint32_t v = (br->cache >> (br->avail - n)) & low_mask(n);
    br->avail -= n;
    return v;
  }
  const uint32_t high = br->cache & low_mask(br->avail);
  // Handled apart because rest would be 0 and the shift by 32 - rest undefined.
  if (n == br->avail) {
    refill(br);
    br->avail = 32;
    return high;
  }
  const int rest = n - br->avail;
  refill(br);
  const uint32_t v = (high << rest) | (br->cache >> (32 - rest));
  br->avail = 32 - rest;
  return v;
}

uint32_t bit_peek(int n, bit_reader* br) {
  if (n <= 0) return 0;
  if (n < br->avail) return (br->cache >> (br->avail - n)) & low_mask(n);
  const uint32_t high = br->cache & low_mask(br->avail);
  if (n == br->avail) return high;
  const int rest = n - br->avail;
  return (high << rest) | (load_be32(br->next) >> (32 - rest));
}

uint32_t bit_read1(bit_reader* br) {
  br->avail -= 1;
  const uint32_t v = (br->cache >> br->avail) & 1u;
  if (br->avail == 0) {
    refill(br);
    br->avail = 32;
  }
  return v;
}

// Crosses at most one word, so n must not exceed avail + 31. With avail 5 and n 8, avail goes to
// -3 and then to 29.
void bit_skip(int n, bit_reader* br) {
  br->avail -= n;
  if (br->avail <= 0) {
    refill(br);
    br->avail += 32;
  }
}

// Words start at multiples of four bytes from data, so a multiple of 8 in avail is a byte
// boundary: 13 becomes 8.
void bit_align(bit_reader* br) {
  br->avail &= ~7;
  if (br->avail == 0) {
    refill(br);
    br->avail = 32;
  }
}

// Also consumes the 1 bit that ends the run: 001 returns 2 and moves three bits. A set bit must
// lie ahead.
int32_t bit_count_leading_zeros(bit_reader* br) {
  int32_t zeros = 0;
  while (bit_read1(br) == 0) ++zeros;
  return zeros;
}

// Unloaded bytes plus cached bits: 10 bytes give 6 * 8 + 32 = 80 right after init.
int64_t bit_remaining(const bit_reader* br) {
  return static_cast<int64_t>(br->start + br->size - br->next) * 8 + br->avail;
}
