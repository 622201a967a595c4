/*
 * XORs the password with a key position by position, padding the shorter with a filler, and maps
 * each result to a table character.
 */
#include "util/scramble.h"

#include <cstring>

#include "util/internal/scramble_constants.h"

int device_password_scramble(const char* clear, char* out) {
  using namespace scramble_constants;
  const size_t n = clear == nullptr ? 0 : strlen(clear);
  const size_t k = sizeof(kKey) - 1;
  const size_t table_len = sizeof(kTable) - 1;
  const size_t m = n > k ? n : k;
  for (size_t i = 0; i < m; ++i) {
    unsigned a = i < n ? static_cast<unsigned char>(clear[i]) : kFiller;
    unsigned b = i < k ? static_cast<unsigned char>(kKey[i]) : kFiller;
    // The remainder keeps the index below table_len, which leaves out the table's terminator.
    out[i] = kTable[(a ^ b) % table_len];
  }
  out[m] = '\0';
  return 0;
}
