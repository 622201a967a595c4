/*
 * Turns fixed-size memory blocks into lower-case hex text, two characters a byte, and back.
 * Reading accepts only the exact length and valid digits; anything else zeroes the block, is
 * logged and returns -1.
 */
#include "stores/internal/sql_hex_blocks.h"

#include <cinttypes>
#include <cstring>

#include "stores/internal/stores_log.h"
#include "util/encoding.h"

std::string block_to_hex(const void* block, size_t size) {
  std::string out(2 * size + 1, '\0');
  hex_encode_lower(block, size, &out[0]);
  out.resize(2 * size);
  return out;
}

int block_from_hex(const char* text, void* block, size_t size, const char* what, int64_t device_id) {
  // No stored text is a success and leaves the block as the caller filled it.
  if (text == nullptr || text[0] == '\0') return 0;
  // Looks one character past the wanted length: for 16 bytes, a text of 33 or more characters
  // counts as 33 and is refused.
  const size_t len = strnlen(text, 2 * size + 1);
  if (len == 2 * size && hex_decode_strict(text, len, static_cast<unsigned char*>(block)) == 0) return 0;
  memset(block, 0, size);
  stores_log_error("IPCSqlContext:: corrupt %s of device %" PRId64 " (%zu characters for %zu bytes), cleared\n", what,
                   device_id, len, size);
  return -1;
}
