/*
 * Refuses nulls, unequal lengths and an empty held secret before CRYPTO_memcmp compares the bytes.
 */
#include "util/secret_compare.h"

#include <openssl/crypto.h>

bool secret_equal(const void* shown, size_t shown_len, const void* held, size_t held_len) {
  if (held_len == 0 || shown_len != held_len || shown == nullptr || held == nullptr) return false;
  return CRYPTO_memcmp(shown, held, held_len) == 0;
}
