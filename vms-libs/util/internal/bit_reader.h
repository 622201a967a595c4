// Big-endian bit reader over a byte buffer, for bit-packed headers (fixed-width
// fields and Exp-Golomb prefixes). One reader belongs to one caller. It loads
// whole 4-byte words and checks no bounds: the buffer must allow reading up to
// 4 bytes past the last bit consumed, and callers stop at bit_remaining.
#pragma once
#include <cstdint>

struct bit_reader {
  const uint8_t* start;
  int32_t size;
  const uint8_t* next;  // the next 4 bytes to load
  uint32_t cache;       // current word, first byte in the top bits
  int32_t avail;        // bits of cache not yet consumed (1-32)
};

// 0.
int bit_reader_init(const uint8_t* data, int32_t size, bit_reader* br);
// n = 0-32 bits as an unsigned value; 0 for n = 0.
uint32_t bit_read(int n, bit_reader* br);
// The same value as bit_read without consuming anything.
uint32_t bit_peek(int n, bit_reader* br);
uint32_t bit_read1(bit_reader* br);
// n <= 32.
void bit_skip(int n, bit_reader* br);
// Drops the rest of the current byte.
void bit_align(bit_reader* br);
// Zero bits before the next 1 bit (the 1 bit is consumed too).
int32_t bit_count_leading_zeros(bit_reader* br);
int64_t bit_remaining(const bit_reader* br);
