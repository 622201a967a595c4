// Cryptographically strong random bytes from the operating system's generator
// (never a seeded pseudo-random sequence). Thread-safe; the caller owns the buffer.
#pragma once
#include <cstddef>

namespace plat {

// Fills n bytes of buf. HV_PLAT_OK, or HV_PLAT_FAILED (buf untouched in part) when the
// generator is unavailable.
int random_bytes(void* buf, size_t n);

}  // namespace plat
