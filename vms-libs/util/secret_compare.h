// Comparing a secret a peer shows (a token, a key) with the one held, in a time
// that does not depend on where the two first differ, so a peer cannot find the
// secret byte by byte by timing its refusals. The lengths are compared openly: a
// secret's length is no secret. Thread-safe (reads only the caller's bytes).
#pragma once
#include <cstddef>

// True when both are the same bytes; an empty held secret matches nothing.
bool secret_equal(const void* shown, size_t shown_len, const void* held, size_t held_len);
