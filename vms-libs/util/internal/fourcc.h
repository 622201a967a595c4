// Four-character codes: four bytes packed into a 32-bit value, first
// character in the lowest byte, and the clock they are stamped with.
// Stateless and thread-safe.
#pragma once
#include <cstdint>

// Seconds since 1970 (follows the injectable clock).
int64_t fourcc_time_now();
// Each character contributes exactly its own 8 bits.
uint32_t fourcc_make(char a, char b, char c, char d);
// 1 when the four bytes at a and b are equal, else 0 (also for null).
int fourcc_equal(const void* a, const void* b);
// Prints the code's four characters, lowest byte first, to standard output.
void fourcc_print(uint32_t code);
