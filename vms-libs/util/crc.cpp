/*
 * Computes CRC-16 and CRC-32 a byte at a time from tables built at compile time. The 16-bit sum
 * can be fed in pieces: init, then updates, then value; the 32-bit one takes a whole buffer.
 */
#include "util/internal/crc.h"

#include <array>

namespace {

template <typename T>
constexpr std::array<T, 256> crc_make_table(T poly) {
  std::array<T, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    // One step per bit, low bit first; entry 1 of the 16-bit table comes out as 0xC0C1.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<T>((c >> 1) ^ poly) : static_cast<T>(c >> 1);
    t[i] = c;
  }
  return t;
}

// Reflected forms of 0x8005 (CRC-16/ARC) and 0x04C11DB7 (CRC-32).
constexpr std::array<uint16_t, 256> kCrc16Table = crc_make_table<uint16_t>(0xA001);
constexpr std::array<uint32_t, 256> kCrc32Table = crc_make_table<uint32_t>(0xEDB88320u);

}  // namespace

int crc16_init(uint16_t* state) {
  *state = 0;
  return 0;
}

void crc16_update(uint16_t* state, const void* data, size_t len) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  uint16_t s = *state;
  for (size_t i = 0; i < len; ++i) s = static_cast<uint16_t>((s >> 8) ^ kCrc16Table[(s ^ in[i]) & 0xFF]);
  *state = s;
}

uint16_t crc16_value(const uint16_t* state) { return *state; }

uint16_t crc16(const void* data, size_t len) {
  uint16_t s;
  crc16_init(&s);
  crc16_update(&s, data, len);
  return crc16_value(&s);
}

uint32_t crc32(const void* data, size_t len) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < len; ++i) c = (c >> 8) ^ kCrc32Table[(c ^ in[i]) & 0xFF];
  // The inversion cancels the all-ones start when there is no input, so len 0 gives 0.
  return ~c;
}
