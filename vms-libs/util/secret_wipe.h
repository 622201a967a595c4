// Overwriting a secret (password, token, key text) held in a buffer once it is no
// longer needed, in a way the compiler may not drop as a dead store. The one wipe
// of the code base: every secret buffer goes through it. Thread-safe (touches only
// the caller's buffer).
#pragma once
#include <cstddef>
#include <cstring>

inline void secret_wipe(void* p, size_t n) {
  if (p != nullptr && n > 0) explicit_bzero(p, n);
}
