/*
 * Packs four characters into a 32-bit code, the first in the lowest byte, and prints it back in
 * that order; also compares four raw bytes and reads the wall clock in whole seconds.
 */
#include "util/internal/fourcc.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"

int64_t fourcc_time_now() { return plat::wall_epoch_ms() / 1000; }

uint32_t fourcc_make(char a, char b, char c, char d) {
  // Masked: a sign-extended byte above 0x7f would spill into the other three.
  return (uint32_t)(unsigned char)a | ((uint32_t)(unsigned char)b << 8) | ((uint32_t)(unsigned char)c << 16) |
         ((uint32_t)(unsigned char)d << 24);
}

int fourcc_equal(const void* a, const void* b) {
  // Two nulls also count as unequal.
  if (!a || !b) return 0;
  return memcmp(a, b, 4) == 0 ? 1 : 0;
}

void fourcc_print(uint32_t code) {
  for (int i = 0; i < 4; ++i) putchar((int)((code >> (8 * i)) & 0xff));
}
