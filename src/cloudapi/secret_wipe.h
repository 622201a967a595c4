// Overwriting a secret (password, token) held in a caller's buffer once it is no
// longer needed, in a way the compiler may not drop. Pure function.
#pragma once
#include <cstddef>

namespace cloudapi {

inline void WipeSecret(char* text, size_t cap) {
  volatile char* p = text;
  for (size_t i = 0; text != nullptr && i < cap; ++i) p[i] = '\0';
}

}  // namespace cloudapi
